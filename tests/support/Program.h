#pragma once

#include "tests/support/Wait.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace krachberg::test {

// build/krachberg as a process of its own (a dedicated host, a computer player, the lobby, or
// just --help), its stdout kept whole and line by line and its stderr apart. Every test that
// runs the program runs it as one of these. Killed when it goes.
class TProgram {
public:
    // prepare, when given, sets the process up before it starts: a descriptor limit, a network
    // namespace.
    explicit TProgram(const QStringList& args, const std::function<void(QProcess&)>& prepare = {});
    ~TProgram();

    // The lines so far that match, and how many.
    QStringList linesMatching(const QRegularExpression& pattern) const;
    QStringList linesMatching(const QString& pattern) const { return linesMatching(QRegularExpression(pattern)); }
    int count(const QRegularExpression& pattern) const;
    // Waits up to ms for a line that matches; the line, or empty when none came.
    QString waitForLine(const QRegularExpression& pattern, int ms = DefaultWaitMs);
    QString waitForLine(const QString& pattern, int ms = DefaultWaitMs)
    {
        return waitForLine(QRegularExpression(pattern), ms);
    }
    // The port of a host's "listening on port N"; 0 when it did not listen within ms.
    std::uint16_t listeningPort(int ms = DefaultWaitMs);
    bool sendSignal(int signal);
    bool waitFinished(int ms = DefaultWaitMs);
    // Its exit status once it has ended by itself; -1 while it runs, and after a crash or a
    // kill.
    int exitCode() const;

    QProcess& process() { return m_process; }
    const QProcess& process() const { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    // The complete lines of stdout so far.
    const QStringList& lines() const { return m_lines; }
    // Everything it wrote to stdout so far, as it wrote it.
    QString output() const { return QString::fromUtf8(m_output); }
    // Everything it wrote to stderr so far; what process() has read of it is gone from here.
    QString errorOutput();

private:
    void takeOutput();

    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errorOutput;
    qsizetype m_lineStart = 0;
    QStringList m_lines;
};

// The program under test.
QString programPath();

// Sets a process up so that it may hold no descriptor from limit on (RLIMIT_NOFILE).
std::function<void(QProcess&)> descriptorLimit(int limit);
// Starts a process with the given environment in place of the test's own.
std::function<void(QProcess&)> environment(const QProcessEnvironment& variables);
// The test's own environment with the display's variables taken out: what a program started
// over ssh or in a service sees.
QProcessEnvironment withoutDisplay();

} // namespace krachberg::test
