#pragma once

#include "protocol/Coordination.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace krachberg {

// Asks a coordinator once for its public games ("LIST 1") without blocking; the answer, or
// an empty list with the German reason, comes to done within LookupMs.
class TCoordinatorList {
public:
    static constexpr int LookupMs = 10000;
    // A coordinator sends at most its own limit of games; a stranger's is cut here.
    static constexpr qsizetype MaxListedGamesShown = 500;

    using TDone = std::function<void(const QList<TListedGame>& games, const QString& failure)>;
    TCoordinatorList() = default;
    TCoordinatorList(const TCoordinatorList&) = delete;
    TCoordinatorList& operator=(const TCoordinatorList&) = delete;
    ~TCoordinatorList();

    // coordinator: "HOST" or "HOST:PORT". A list still on its way is given up.
    void ask(const QString& coordinator, TDone done);
    bool isAsking() const { return !m_socket.isNull(); }

private:
    void finish(const QString& failure);

    QPointer<QTcpSocket> m_socket;
    TLineReader m_reader;
    QList<TListedGame> m_games;
    TDone m_done;
    QTimer m_deadline;
};

} // namespace krachberg
