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
    QString WaitForLine(const QString& pattern, int timeoutMs = DefaultWaitMs);
    QStringList LinesMatching(const QString& pattern) const;
    quint16 port();
    bool Signal(int signal);
    bool WaitFinished();

    QProcess& Process() { return m_process; }
    QStringList lines;

    static constexpr int DefaultWaitMs = 5000;

private:
    QProcess m_process;
    QByteArray m_out;
};
