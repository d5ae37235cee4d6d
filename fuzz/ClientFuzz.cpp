// The player's session as it takes what a host sends: welcomes, states, chat, unknown codes,
// cut into reads anywhere and glued together, with the player's actions, the connection lost
// and back, and time passing in between. Whatever comes, a player must never fire or start for
// a slot the host's welcome did not give it, may only be offered to fire with a gun of its own,
// sends nothing while no connection stands, and always names a wake-up that is still to come.
// The window's recorder, fed the same reads, keeps its games one at a time: every message it
// keeps lies between a start and its end, and each is a recordable one.
//
// Script, byte by byte, each step one byte s and what it needs:
//   s < 0xF0   a read of s bytes (fewer at the end of the input)
//   0xF0       the connection is lost
//   0xF1       a connection is made
//   0xF2       an attempt to connect fails (refused)
//   0xF3       "Neu verbinden"
//   0xF4       the next byte times 100 ms pass
//   0xF5       the wake-up the session asked for comes
//   0xF6       a chat line is sent
//   0xFE       "Start" is pressed, if it is shown
//   0xFF       "Feuer" is pressed, if it is shown
//   otherwise  the aim preview is drawn

#include "fuzz/FuzzCheck.h"

#include "client/PlayerRecorder.h"
#include "client/PlayerSession.h"
#include "protocol/Convert.h"
#include "protocol/Messages.h"
#include "protocol/Recording.h"
#include "protocol/RejoinToken.h"
#include "toolkit/ErrorReport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <variant>

using namespace krachberg;

namespace {

constexpr std::uint8_t LongestRead = 0xF0;
constexpr std::uint8_t Lost = 0xF0;
constexpr std::uint8_t Opened = 0xF1;
constexpr std::uint8_t Failed = 0xF2;
constexpr std::uint8_t ReconnectNow = 0xF3;
constexpr std::uint8_t PassTime = 0xF4;
constexpr std::uint8_t WakeUp = 0xF5;
constexpr std::uint8_t Chat = 0xF6;
constexpr std::uint8_t PressStart = 0xFE;
constexpr std::uint8_t PressFire = 0xFF;
constexpr std::int64_t TimeStepMs = 100;

// Aims straight up, and waits no reaction time.
class TFuzzAim : public TAutoAim {
public:
    TShot aim(const TSpiel& spiel, std::int32_t slot) override { return MakeShot(slot, 90, 50, spiel.Wind); }
    std::int64_t reactionMs(TGameMode) override { return 0; }
};

bool hasOwnGun(const TPlayerSession& session)
{
    return session.PlayerNo() >= 1 && session.PlayerNo() <= SlotCount;
}

// What the player sends carries the welcome's prefix, and a start or a shot names the slot
// the welcome gave. A read may hold several welcomes, so what it sends (the answers to them,
// a farewell) is checked for its form only; every other call sends with the session as it is
// afterwards.
void checkSent(QByteArrayView message, const TPlayerSession& session, bool fromRead)
{
    if (fromRead) {
        const QByteArray nick = "-" + codeText(TPlayerCode::NickName) + ":Fuzz";
        const QByteArray nickRunning = "-" + codeText(TPlayerCode::NickNameRunning) + ":Fuzz";
        const QByteArray farewell = "-" + codeText(TPlayerCode::Leave) + ":" + LeavePayload;
        const QByteArray chat = "-" + codeText(TPlayerCode::Chat) + ":";
        const qsizetype code = message.lastIndexOf(chat);
        // The rejoin token a host gave goes back before the nick name.
        const bool token = code >= 0 && rejoinTokenOf(message.sliced(code + chat.size())).has_value();
        FUZZ_CHECK(message.endsWith(nick) || message.endsWith(nickRunning) || message.endsWith(farewell) || token);
        return;
    }
    FUZZ_CHECK(!session.isGameFull());
    FUZZ_CHECK(message.startsWith(session.Prefix()));
    const QByteArrayView rest = message.sliced(session.Prefix().size());
    // The code and its colon follow the prefix, however long a prefix the welcome gave.
    const std::optional<std::int32_t> field = headerFieldAt(rest, 0);
    FUZZ_CHECK(field.has_value() && rest.size() > HeaderFieldDigits && rest[HeaderFieldDigits] == ':');
    const auto code = static_cast<TPlayerCode>(*field);
    const QByteArrayView payload = rest.sliced(HeaderFieldDigits + 1);
    const QByteArray slot = QByteArray::number(session.PlayerNo());
    if (code == TPlayerCode::Start) {
        // A welcome sets the prefix, whatever its slot.
        FUZZ_CHECK(!session.Prefix().isEmpty());
        FUZZ_CHECK(payload == slot);
    }
    if (code == TPlayerCode::Shot) {
        FUZZ_CHECK(hasOwnGun(session));
        FUZZ_CHECK(payload.startsWith(slot + ','));
    }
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

// The player as the window shows it, and the connection as the socket has it.
struct TFuzzPlayer {
    TPlayerSession session;
    bool startShown = false;
    bool aimingShown = false;
    bool connected = true;
    TPlayerTime now = 0;
    std::optional<TPlayerTime> wakeUp;

    // After its wake-up the session asks for a later one: an owner whose timer came at once
    // again would never get on.
    void take(const TPlayerOutput& output, bool woken = false, bool fromRead = false)
    {
        for (const player::TEffect& effect : output.effects) {
            if (const auto* send = std::get_if<player::TSend>(&effect)) {
                FUZZ_CHECK(connected);
                checkSent(send->message, session, fromRead);
            } else if (const auto* start = std::get_if<player::TShowStart>(&effect)) {
                startShown = start->visible;
            } else if (const auto* aiming = std::get_if<player::TShowAiming>(&effect)) {
                aimingShown = aiming->visible;
            }
        }
        FUZZ_CHECK(!output.wakeUp || *output.wakeUp >= now);
        FUZZ_CHECK(!woken || !output.wakeUp || *output.wakeUp > now);
        wakeUp = output.wakeUp;
    }

    // One step of the script that is no read.
    void act(std::uint8_t step, std::uint8_t argument)
    {
        const QString target = QStringLiteral("127.0.0.1:5000");
        if (step == Lost) {
            connected = false;
            take(session.connectionLost(target, now));
        } else if (step == Opened) {
            connected = true;
            take(session.connectionOpened(now));
        } else if (step == Failed) {
            take(session.connectFailed(target, TConnectFailure::Refused, now));
        } else if (step == ReconnectNow) {
            take(session.reconnectNow(target, now));
        } else if (step == PassTime) {
            now += TimeStepMs * argument;
            if (wakeUp && *wakeUp <= now)
                take(session.timePassed(now), true);
        } else if (step == WakeUp) {
            if (wakeUp) {
                now = *wakeUp;
                take(session.timePassed(now), true);
            }
        } else if (step == Chat) {
            take(session.chat(QStringLiteral("hallo"), now));
        } else if (step == PressStart) {
            if (startShown)
                take(session.start(now));
        } else if (step == PressFire) {
            if (aimingShown)
                take(session.fire(QStringLiteral("45"), QStringLiteral("50"), now));
        } else {
            runHandler([&] { session.drawPreview(QStringLiteral("45"), QStringLiteral("50")); });
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setErrorSink([](const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzAim aim;
    TFuzzPlayer p;
    TFuzzSink sink;
    TPlayerRecorder recorder(sink);
    std::int64_t recorderNow = 0;
    p.session.setNickName(QStringLiteral("Fuzz"));
    // The first byte chooses a player that plays by itself.
    if (size > 0 && (data[0] & 1) != 0)
        p.session.setAutoPlay({.start = true, .delayMs = 300, .games = data[0] >> 5}, aim);
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t step = data[at++];
        if (step < LongestRead) {
            const std::size_t length = std::min<std::size_t>(step, size - at);
            const QByteArrayView bytes(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
            p.take(p.session.read(bytes, p.now), false, true);
            recorder.read(bytes, ++recorderNow);
            FUZZ_CHECK(recorder.isRecording() == sink.open);
            at += length;
        } else {
            // A step that lets time pass takes the next byte: so many times 100 ms.
            const std::uint8_t argument = step == PassTime && at < size ? data[at++] : 1;
            p.act(step, argument);
        }
        if (at == size) {
            recorder.connectionEnded(++recorderNow);
            FUZZ_CHECK(!sink.open);
        }
        // The aiming controls show exactly while this player may fire with its own gun.
        if (p.aimingShown) {
            FUZZ_CHECK(hasOwnGun(p.session));
            FUZZ_CHECK(p.session.mayFire());
        }
    }
    return 0;
}
