// The aim preview in the real player window: one change of the angle track bar, the drawing
// it makes and the window's repaint, against a clear of the battlefield and the repaint it
// needs. The window plays against a host on loopback: welcomed into slot 1, its move, every
// aiming control shown.
//
// KRACHBERG_COUNT_PAINTS=1 prints which widgets one change of angle repaints.

#include "client/FormClient.h"
#include "model/Random.h"
#include "model/Spiel.h"
#include "protocol/Messages.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/PaintBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace krachberg;

namespace {

// The panel and the status bar below the battlefield.
constexpr int BelowBattlefield = 147 + 24;
constexpr int WaitMs = 10000;

bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(WaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Counts paint events per widget while it is installed.
class TPaintCounter : public QObject {
public:
    QMap<QString, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                     : watched->objectName()];
        return false;
    }
};

// A player window whose battlefield is width x height, in slot 1 of a game of ten guns, with
// its move.
class TAimingWindow {
public:
    TAimingWindow(int width, int height)
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            fail("cannot listen on loopback");
        form.resize(width, height + BelowBattlefield);
        form.show();
        form.cs->setAddress(QStringLiteral("127.0.0.1"));
        form.cs->setPort(m_server.serverPort());
        form.cs->open();
        form.setWindowTitle(QStringLiteral("Anna"));
        if (!waitUntil([&] { return m_server.hasPendingConnections() && form.cs->isConnected(); }))
            fail("the window did not connect");
        m_host = m_server.nextPendingConnection();

        TRandom generator(2024);
        TSpiel game;
        game.NewLandscape(generator);
        for (int j = 1; j <= SlotCount; ++j) {
            game.AddPlayer();
            game.Players[j].Damage = 10 * (j - 1);
        }
        game.Turn = 1;
        game.LastShot = MakeShot(2, 60, 70, game.Wind);
        const std::string state = game.StateToString();
        say(hostMessage(THostCode::Welcome, welcomePayload(1, 1)));
        say(hostMessage(THostCode::NextMove, QByteArrayView(state.data(), qsizetype(state.size()))));
        if (!form.tb_winkel->isVisible() || form.Anzeige->size() != QSize(width, height))
            fail("the window does not aim at the expected size");
        QCoreApplication::processEvents();
    }

    // One change of angle, as a drag of the track bar makes it, and the repaint it causes.
    void changeAngle()
    {
        m_angle = m_angle == 60 ? 61 : 60;
        form.tb_winkel->setValue(MaxAimAngle - m_angle);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void clearAndRepaint()
    {
        form.Anzeige->clear();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    TFormClient form;

private:
    static void fail(const char* why)
    {
        std::fprintf(stderr, "bench_client: %s\n", why);
        std::exit(EXIT_FAILURE);
    }

    void say(const QByteArray& message)
    {
        bool read = false;
        const auto connection = QObject::connect(form.cs, &TClientSocket::read, [&read] { read = true; });
        m_host->write(message);
        m_host->flush();
        if (!waitUntil([&read] { return read; }))
            fail("the window did not follow the game");
        QObject::disconnect(connection);
    }

    QTcpServer m_server;
    QTcpSocket* m_host = nullptr;
    int m_angle = 60;
};

void previewInWindow(benchmark::State& state)
{
    TAimingWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        window.changeAngle();
}

void clearAndRepaint(benchmark::State& state)
{
    TAimingWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        window.clearAndRepaint();
}

BENCHMARK(previewInWindow)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(clearAndRepaint)->Args({458, 272})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void countPaints()
{
    for (const QSize size : {QSize(458, 272), QSize(1920, 1080)}) {
        TAimingWindow window(size.width(), size.height());
        TPaintCounter counter;
        for (QWidget* w : window.form.findChildren<QWidget*>())
            w->installEventFilter(&counter);
        window.form.installEventFilter(&counter);
        window.changeAngle();
        std::printf("one change of angle at %dx%d repaints:", size.width(), size.height());
        for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it)
            std::printf(" %s x%d", qPrintable(it.key()), it.value());
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("KRACHBERG_COUNT_PAINTS")) {
        countPaints();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
