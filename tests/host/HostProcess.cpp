#include "HostProcess.h"

#include "tests/support/Wait.h"

#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

THostProcess::THostProcess(const QStringList& options, int descriptorLimit)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        m_out += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_out.indexOf('\n')) >= 0) {
            lines.append(QString::fromUtf8(m_out.first(end)));
            m_out.remove(0, end + 1);
        }
    });
    if (descriptorLimit > 0)
        m_process.setChildProcessModifier([descriptorLimit] {
            const rlimit limit = {static_cast<rlim_t>(descriptorLimit), static_cast<rlim_t>(descriptorLimit)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    m_process.start(QStringLiteral(KRACHBERG_PROGRAM), QStringList{"--server"} + options);
}

THostProcess::~THostProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(DefaultWaitMs);
}

QString THostProcess::waitForLine(const QString& pattern, int timeoutMs)
{
    const QRegularExpression re(pattern);
    QString found;
    [[maybe_unused]] const bool matched = krachberg::waitUntil(
        [&] {
            for (const QString& line : lines)
                if (re.match(line).hasMatch()) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

QStringList THostProcess::linesMatching(const QString& pattern) const
{
    const QRegularExpression re(pattern);
    QStringList found;
    for (const QString& line : lines)
        if (re.match(line).hasMatch())
            found.append(line);
    return found;
}

quint16 THostProcess::port()
{
    const QString line = waitForLine(QStringLiteral("^listening on port \\d+$"));
    return static_cast<quint16>(line.section(' ', -1).toUInt());
}

bool THostProcess::sendSignal(int signal)
{
    return ::kill(static_cast<pid_t>(m_process.processId()), signal) == 0;
}

bool THostProcess::waitFinished()
{
    return krachberg::waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, DefaultWaitMs);
}
