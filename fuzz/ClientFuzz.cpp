// The player side's handling of what a host sends: welcomes, states, chat, unknown codes,
// cut into reads anywhere and glued together. Whatever comes, a player must never fire or
// start for a slot the host's welcome did not give it, and may only be offered to fire with a
// gun of its own. The window's recorder, fed the same reads, keeps its games one at a time:
// every message it keeps lies between a start and its end, and each is a recordable one.
//
// Script, byte by byte, each step one byte s and what it needs:
//   s < 0xF0   a read of s bytes (fewer at the end of the input)
//   0xFE       "Start" is pressed, if it is shown
//   0xFF       "Feuer" is pressed, if it is shown
//   otherwise  the aim preview is drawn

#include "fuzz/FuzzCheck.h"

#include "client/ClientHandler.h"
#include "client/PlayerRecorder.h"
#include "protocol/Recording.h"
#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "toolkit/ErrorReport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace krachberg;

namespace {

constexpr std::uint8_t PressStart = 0xFE;
constexpr std::uint8_t PressFire = 0xFF;
constexpr std::uint8_t LongestRead = 0xF0;

class TFuzzView : public TClientView {
public:
    void showStart(bool visible) override { startShown = visible; }
    void showAiming(bool visible) override { aimingShown = visible; }
    void setStatusText(const QString&) override {}
    void appendChatLine(const QString&) override {}
    QString nickName() const override { return QStringLiteral("Fuzz"); }
    // Each message is looked at as it is sent, with the handler as it is then.
    void send(const QByteArray& message) override;

    bool startShown = false;
    bool aimingShown = false;
    const TClientHandler* handler = nullptr;
};

bool hasOwnGun(const TClientHandler& handler)
{
    return handler.PlayerNo() >= 1 && handler.PlayerNo() <= SlotCount;
}

// What the player sends carries the welcome's prefix, and a start or a shot names the slot
// the welcome gave.
void checkSent(QByteArrayView message, const TClientHandler& handler)
{
    FUZZ_CHECK(!handler.isGameFull());
    FUZZ_CHECK(message.startsWith(handler.Prefix()));
    const QByteArrayView rest = message.sliced(handler.Prefix().size());
    FUZZ_CHECK(rest.size() >= 4 && rest[3] == ':');
    const std::int32_t code = StrToInt(rest.first(3));
    const QByteArrayView payload = rest.sliced(4);
    const QByteArray slot = QByteArray::number(handler.PlayerNo());
    if (code == PlayerCode::Start) {
        // A welcome sets the prefix, whatever its slot.
        FUZZ_CHECK(!handler.Prefix().isEmpty());
        FUZZ_CHECK(payload == slot);
    }
    if (code == PlayerCode::Shot) {
        FUZZ_CHECK(hasOwnGun(handler));
        FUZZ_CHECK(payload.startsWith(slot + ','));
    }
}

void TFuzzView::send(const QByteArray& message)
{
    checkSent(message, *handler);
}

class TFuzzSink : public TPlayedGameSink {
public:
    void gameStarted(std::int64_t) override
    {
        FUZZ_CHECK(!open);
        open = true;
    }
    void sentToAll(std::int64_t, QByteArrayView message) override
    {
        FUZZ_CHECK(open);
        FUZZ_CHECK(isRecordableMessage(message));
    }
    void gameEnded(std::int64_t) override
    {
        FUZZ_CHECK(open);
        open = false;
    }
    bool open = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setErrorSink([](const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzView view;
    TClientHandler handler(view, nullptr);
    view.handler = &handler;
    TFuzzSink sink;
    TPlayerRecorder recorder(sink);
    std::int64_t now = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t step = data[at++];
        if (step < LongestRead) {
            const std::size_t length = std::min<std::size_t>(step, size - at);
            const QByteArrayView bytes(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
            handler.read(bytes);
            recorder.read(bytes, ++now);
            FUZZ_CHECK(recorder.isRecording() == sink.open);
            at += length;
        } else if (step == PressStart) {
            if (view.startShown)
                handler.start();
        } else if (step == PressFire) {
            if (view.aimingShown)
                runHandler([&] { handler.fire(QStringLiteral("45"), QStringLiteral("50")); });
        } else {
            runHandler([&] { handler.drawPreview(QStringLiteral("45"), QStringLiteral("50")); });
        }
        if (at == size) {
            recorder.connectionEnded(++now);
            FUZZ_CHECK(!sink.open);
        }
        // The aiming controls show exactly while this player may fire with its own gun.
        if (view.aimingShown) {
            FUZZ_CHECK(hasOwnGun(handler));
            FUZZ_CHECK(handler.mayFire());
        }
    }
    return 0;
}
