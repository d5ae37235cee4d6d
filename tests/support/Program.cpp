/*
 * Runs the program as a child process and turns its stdout into lines that a test can search and
 * wait for. The ready signal calls takeOutput, which fills m_lines, and the waiting methods run
 * the event loop until a line matches or the process has ended. The functions at the end build
 * what the constructor's prepare callback applies to the process.
 */
#include "tests/support/Program.h"

#include <csignal>
#include <sys/resource.h>

namespace krachberg::test {

TProgram::TProgram(const QStringList& args, const std::function<void(QProcess&)>& prepare)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { takeOutput(); });
    // Called before start, because a limit or an environment set later would not reach this child.
    if (prepare)
        prepare(m_process);
    m_process.start(programPath(), args);
}

TProgram::~TProgram()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(DefaultWaitMs);
}

void TProgram::takeOutput()
{
    m_output += m_process.readAllStandardOutput();
    qsizetype end;
    // m_lineStart stays at the first byte not yet part of a complete line: "ab\ncd" gives the line
    // "ab" and leaves it at 3, so "cd" waits for its newline. Decoding whole lines also keeps a
    // UTF-8 character that was split between two reads in one piece.
    while ((end = m_output.indexOf('\n', m_lineStart)) >= 0) {
        m_lines.append(QString::fromUtf8(m_output.sliced(m_lineStart, end - m_lineStart)));
        m_lineStart = end + 1;
    }
}

QStringList TProgram::linesMatching(const QRegularExpression& pattern) const
{
    return m_lines.filter(pattern);
}

int TProgram::count(const QRegularExpression& pattern) const
{
    return static_cast<int>(linesMatching(pattern).size());
}

QString TProgram::waitForLine(const QRegularExpression& pattern, int ms)
{
    QString found;
    waitUntil(
        [&] {
            // Lines taken before the call count too, and the earliest match wins.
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
    // Without a line, captured(1) is empty and toUInt makes 0 of it.
    return static_cast<std::uint16_t>(listening.match(line).captured(1).toUInt());
}

bool TProgram::sendSignal(int signal)
{
    return ::kill(static_cast<pid_t>(m_process.processId()), signal) == 0;
}

bool TProgram::waitFinished(int ms)
{
    return waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, ms);
}

QString TProgram::errorOutput()
{
    m_errorOutput += m_process.readAllStandardError();
    return QString::fromUtf8(m_errorOutput);
}

int TProgram::exitCode() const
{
    // A process that never started is also NotRunning with NormalExit, so its error has to be
    // asked as well.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit ||
        m_process.error() == QProcess::FailedToStart)
        return -1;
    return m_process.exitCode();
}

QString programPath()
{
    return QStringLiteral(KRACHBERG_PROGRAM);
}

std::function<void(QProcess&)> descriptorLimit(int limit)
{
    return [limit](QProcess& process) {
        // The modifier runs in the child before the program is executed, so the test keeps its own
        // limit.
        process.setChildProcessModifier([limit] {
            const rlimit bound = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_NOFILE, &bound);
        });
    };
}

std::function<void(QProcess&)> environment(const QProcessEnvironment& variables)
{
    return [variables](QProcess& process) { process.setProcessEnvironment(variables); };
}

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        variables.remove(QLatin1String(name));
    return variables;
}

} // namespace krachberg::test
