#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// build/krachberg --server as a process of its own, its stdout taken line by line. With a
// descriptor limit, the process may hold no descriptor from that number on (RLIMIT_NOFILE).
class THostProcess {
public:
    explicit THostProcess(const QStringList& options, int descriptorLimit = 0);
    ~THostProcess();

    // The line that matches, waiting for it up to timeoutMs; empty when none came.
    QString waitForLine(const QString& pattern, int timeoutMs = DefaultWaitMs);
    QStringList linesMatching(const QString& pattern) const;
    quint16 port();
    bool sendSignal(int signal);
    bool waitFinished();

    QProcess& process() { return m_process; }
    QStringList lines;

    static constexpr int DefaultWaitMs = 5000;

private:
    QProcess m_process;
    QByteArray m_out;
};
