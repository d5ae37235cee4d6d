// What a spectator costs the host per message: the spectators' port sending one state to 50
// spectators, against the floor of any fan-out, the same bytes written to 50 connections as
// the host writes them to its players. Both include the loopback's delivery and the
// spectators' reading, which run on the same event loop; the per-connection time is
// items_per_second inverted.

#include "host/Spectators.h"
#include "protocol/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace krachberg;

namespace {

constexpr int Spectators = 50;
// A loop that has not delivered by then is broken, not slow.
constexpr qint64 DeliveryLimitMs = 10000;

QByteArray stateMessage()
{
    return hostMessage(THostCode::NextMove, QByteArray(StateMessageLength - HostHeaderLength, 'x'));
}

// Readers that take everything as it comes and count the bytes.
struct TReaders {
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    qint64 bytes = 0;

    void connect(quint16 port, int count)
    {
        for (int k = 0; k < count; ++k) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket* s = socket.get();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { bytes += s->readAll().size(); });
            s->connectToHost(QHostAddress::LocalHost, port);
            sockets.push_back(std::move(socket));
        }
    }

    // Runs the event loop until the readers have taken so many bytes in all.
    bool await(qint64 total)
    {
        QElapsedTimer clock;
        clock.start();
        while (bytes < total && clock.elapsed() < DeliveryLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return bytes >= total;
    }
};

void fanOutFloor(benchmark::State& state)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    TReaders readers;
    readers.connect(server.serverPort(), Spectators);
    std::vector<QTcpSocket*> senders;
    QElapsedTimer clock;
    clock.start();
    while (static_cast<int>(senders.size()) < Spectators && clock.elapsed() < DeliveryLimitMs) {
        QCoreApplication::processEvents();
        while (QTcpSocket* s = server.nextPendingConnection())
            senders.push_back(s);
    }
    if (static_cast<int>(senders.size()) < Spectators) {
        state.SkipWithError("the connections were not made");
        return;
    }
    const QByteArray message = stateMessage();
    qint64 expected = 0;
    for (auto _ : state) {
        for (QTcpSocket* s : senders)
            s->write(message);
        expected += message.size() * Spectators;
        if (!readers.await(expected)) {
            state.SkipWithError("the bytes did not arrive");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Spectators);
}

void spectatorSend(benchmark::State& state)
{
    TSpectatorServer server;
    server.listen(QHostAddress::LocalHost, 0);
    TReaders readers;
    readers.connect(server.port(), Spectators);
    // Each gets the header first.
    if (!readers.await(qint64{20} * Spectators) || server.count() != Spectators) {
        state.SkipWithError("the spectators did not come");
        return;
    }
    const QByteArray message = stateMessage();
    server.gameStarted(0);
    qint64 expected = readers.bytes;
    std::int64_t now = 0;
    for (auto _ : state) {
        server.sentToAll(++now, message);
        // The record's head and the message.
        expected += (8 + message.size()) * Spectators;
        if (!readers.await(expected)) {
            state.SkipWithError("the bytes did not arrive");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Spectators);
}

// Five runs each; bench/spectators interleaves them, so that a busy machine weighs on both alike.
BENCHMARK(fanOutFloor)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(spectatorSend)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
