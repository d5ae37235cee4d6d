/*
 * Plays one player's side of a connection for the host tests and prints received messages readably
 * when a check fails. Whatever arrives is cut into messages and sorted as it comes in: rejoin
 * tokens and lines on comings and goings are set aside, and the rest queues up for next(). The
 * waiting calls poll the state that the socket's signals change.
 */
#include "TestClient.h"
#include "ComingAndGoing.h"
#include "tests/support/Wait.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTest>

TTestClient::TTestClient(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] {
        // Returning before readAll leaves the bytes in the socket, so neither the byte count nor
        // the queue grows once reading has stopped.
        if (!m_reading)
            return;
        const QByteArray bytes = m_socket.readAll();
        m_receivedBytes += bytes.size();
        for (const QByteArray& message : m_framer.take(bytes)) {
            if (const auto token = rejoinTokenLineOf(message)) {
                rejoinToken = token;
                continue;
            }
            (isComingAndGoing(message) ? m_comingAndGoing : m_received).append(message);
        }
    });
    QObject::connect(&m_socket, &QTcpSocket::disconnected, &m_socket, [this] { m_closed = true; });
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // The test sees a failed connect through IsConnected.
    [[maybe_unused]] const bool connected = krachberg::waitUntil([this] { return isConnected(); }, WaitMs);
}

void TTestClient::send(QByteArrayView bytes)
{
    s_sentBytes += bytes.size();
    m_socket.write(bytes.data(), bytes.size());
    m_socket.flush();
}

QByteArray TTestClient::next()
{
    if (!krachberg::waitUntil([this] { return pending() > 0; }, WaitMs))
        return {};
    // Messages stay in the list and only the index moves on, which is why pending() subtracts
    // m_taken from the size.
    return m_received.at(m_taken++);
}

bool TTestClient::waitClosedByHost()
{
    return krachberg::waitUntil([this] { return m_closed; }, WaitMs);
}

void PrintTo(const QByteArray& message, std::ostream* out)
{
    if (message.size() != krachberg::StateMessageLength) {
        *out << '"' << message.toStdString() << '"';
        return;
    }
    // Four characters of code and 200 heights make 204, where the loop over the remaining bytes
    // begins.
    const QByteArray heights = message.sliced(4, 200);
    *out << message.first(4).toStdString() << " heights "
         << QCryptographicHash::hash(heights, QCryptographicHash::Md5).toHex().first(8).toStdString()
         << " rest";
    // The cast through an unsigned byte prints 200 as 200 and not as -56.
    for (qsizetype i = 204; i < message.size(); ++i)
        *out << ' ' << static_cast<int>(static_cast<std::uint8_t>(message.at(i)));
}
