#pragma once

#include "tests/netfault/NetNamespace.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>

namespace krachberg::netfault {

// build/krachberg as a process of its own (a dedicated host or a computer player), optionally
// inside a network namespace, its stdout taken line by line. Killed when it goes.
class TProgram {
public:
    explicit TProgram(const QStringList& args, const TNetNamespace* in = nullptr);
    ~TProgram();

    // The lines so far that match.
    int count(const QRegularExpression& pattern) const;
    // Waits up to ms for a line that matches; the line, or empty when none came.
    QString waitForLine(const QRegularExpression& pattern, int ms);
    // The port of a host's "listening on port N"; 0 when it did not listen within ms.
    std::uint16_t listeningPort(int ms);
    bool waitFinished(int ms);

    QProcess& process() { return m_process; }
    const QStringList& lines() const { return m_lines; }

private:
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

// The program under test.
QString programPath();

} // namespace krachberg::netfault
