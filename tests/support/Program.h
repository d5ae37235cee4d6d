#pragma once

#include "tests/support/Wait.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace krachberg::test {

// build/krachberg as a process of its own (a dedicated host or a computer player), its stdout
// taken line by line. Killed when it goes.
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

    QProcess& process() { return m_process; }
    const QStringList& lines() const { return m_lines; }

private:
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

// The program under test.
QString programPath();

// Sets a process up so that it may hold no descriptor from limit on (RLIMIT_NOFILE).
std::function<void(QProcess&)> descriptorLimit(int limit);

} // namespace krachberg::test
