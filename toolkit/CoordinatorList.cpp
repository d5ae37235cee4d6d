/*
 * Asks a coordinator for its list of games over a socket made for that one question, and gives the
 * result to the done callback. Lines collect in m_games until the end line, an error or the
 * deadline leads to finish, which closes the socket and reports either the games with an empty
 * failure text or no games with a German reason.
 */
#include "toolkit/CoordinatorList.h"

#include "toolkit/HostAndPort.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace krachberg {

TCoordinatorList::~TCoordinatorList()
{
    // Destroying the list drops a running question without calling done. The socket is deleted at
    // once, so this must not happen inside one of its handlers, and done can run in one.
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        delete m_socket;
    }
}

void TCoordinatorList::ask(const QString& coordinator, TDone done)
{
    // A new question replaces a running one, whose done is never called.
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_done = std::move(done);
    m_games.clear();
    m_reader = TLineReader();
    const std::optional<THostAndPort> where = parseHostAndPort(coordinator, DefaultCoordinatorPort);
    if (!where) {
        finish(QStringLiteral("Die Adresse der Vermittlung lässt sich nicht lesen"));
        return;
    }
    auto* socket = new QTcpSocket();
    socket->setProxy(QNetworkProxy::NoProxy);
    m_socket = socket;
    // The socket is the context, so this connection goes with it and repeated questions do not
    // pile up handlers on the timer.
    QObject::connect(&m_deadline, &QTimer::timeout, socket, [this] { finish(QStringLiteral("Die Vermittlung antwortet nicht")); });
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket] { socket->write(coordinationLine(TListRequest{})); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        m_reader.append(socket->readAll());
        // finish clears m_socket, which ends this loop and skips the overflow check below.
        while (m_socket == socket) {
            const std::optional<QByteArray> line = m_reader.nextLine();
            if (!line)
                break;
            const std::optional<TFromCoordinator> message = parseFromCoordinator(*line);
            if (message && std::holds_alternative<TListedGame>(*message) && m_games.size() < MaxListedGamesShown) {
                m_games.append(std::get<TListedGame>(*message));
                continue;
            }
            finish(message && std::holds_alternative<TListEnd>(*message)
                       ? QString()
                       : QStringLiteral("Die Vermittlung hat die Liste verweigert"));
        }
        if (m_socket == socket && m_reader.overflowed())
            finish(QStringLiteral("Die Vermittlung sendet Unlesbares"));
    });
    // A close after the end line is no longer heard; one before it counts as a failure, even if
    // games had arrived.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] {
        if (m_socket == socket)
            finish(QStringLiteral("Die Vermittlung ist nicht erreichbar"));
    });
    m_deadline.setSingleShot(true);
    m_deadline.start(LookupMs);
    const QHostAddress literal(where->host);
    if (!literal.isNull())
        socket->connectToHost(literal, where->port);
    else
        socket->connectToHost(where->host, where->port);
}

void TCoordinatorList::finish(const QString& failure)
{
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // A list that broke off is not shown in part.
    const QList<TListedGame> games = failure.isEmpty() ? m_games : QList<TListedGame>();
    if (m_done)
        m_done(games, failure);
}

} // namespace krachberg
