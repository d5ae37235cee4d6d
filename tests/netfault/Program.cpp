/*
 * Runs the program under test as a child process and turns its output into a list of lines that
 * tests search. The read handler is the one place that fills the list, and no line is ever removed
 * from it. count looks at the list as it stands, while the waiting methods look again until a
 * match or the time limit.
 */
#include "tests/netfault/Program.h"

#include "tests/support/Wait.h"

namespace krachberg::netfault {

TProgram::TProgram(const QStringList& args, const TNetNamespace* in)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        // One read may bring several lines or part of one: "a\nb" stores "a" and keeps "b" until
        // its newline comes.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_pending.first(end)));
            m_pending.remove(0, end + 1);
        }
    });
    if (in)
        in->placeIn(m_process);
    m_process.start(programPath(), args);
}

TProgram::~TProgram()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(DefaultWaitMs);
}

int TProgram::count(const QRegularExpression& pattern) const
{
    int n = 0;
    for (const QString& line : m_lines)
        n += pattern.match(line).hasMatch() ? 1 : 0;
    return n;
}

QString TProgram::waitForLine(const QRegularExpression& pattern, int ms)
{
    QString found;
    waitUntil(
        [&] {
            // Starts at the first line each time, so a line printed before the call counts too.
            for (const QString& line : m_lines)
                if (pattern.match(line).hasMatch()) {
                    found = line;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

std::uint16_t TProgram::listeningPort(int ms)
{
    static const QRegularExpression listening(QStringLiteral("^listening on port (\\d+)$"));
    const QString line = waitForLine(listening, ms);
    // Without a line the match fails, its capture is empty and toUInt gives 0.
    return static_cast<std::uint16_t>(listening.match(line).captured(1).toUInt());
}

bool TProgram::waitFinished(int ms)
{
    return waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, ms);
}

QString programPath()
{
    return QStringLiteral(KRACHBERG_PROGRAM);
}

} // namespace krachberg::netfault
