/*
 * Turns the bytes a host sends into a local copy of the game, calls on a view and answers to the
 * host. Bytes pass through the framer to handleMessage, which picks the reaction by code; states
 * replace the copy in takeState, and mayFire judges the turn from that copy. What the player does
 * goes out through send, which drops everything while the game is full, the host is lost or the
 * player has left. A welcome has to come first, since it gives the prefix that each message
 * carries.
 */
#include "client/ClientHandler.h"

#include "protocol/Convert.h"
#include "protocol/RejoinToken.h"
#include "protocol/Wire.h"
#include "toolkit/ErrorReport.h"

namespace krachberg {

// The view is kept by reference, so it must outlive the handler.
TClientHandler::TClientHandler(TClientView& view, TSurface* paintBox) : m_view(view), m_spiel(paintBox)
{
}

void TClientHandler::read(QByteArrayView bytes)
{
    for (const QByteArray& message : m_framer.take(bytes))
        runHandler([&] { handleMessage(message); });
}

void TClientHandler::handleMessage(QByteArrayView message)
{
    // Tested for each message, not once per read: a view may leave from a callback, and the
    // messages behind it in the same read are then dropped.
    if (m_hostLost || m_left)
        return;
    const THostMessage m = parseHostMessage(message);
    // There is no default: a code without a case here changes nothing.
    switch (m.code) {
    case HostCode::Welcome:
    case HostCode::WelcomeRunning:
        welcome(m.code, m.payload);
        m_view.welcomed(m.code == HostCode::WelcomeRunning);
        return;
    case HostCode::WaitForPlayers:
        m_view.showStart(false);
        m_view.showAiming(false);
        m_view.setStatusText(QStringLiteral("Warten auf Mitspieler..."));
        takeState(m.payload);
        m_view.waitingForPlayers();
        return;
    case HostCode::InviteToStart:
        m_view.setStatusText(QStringLiteral("Bitte starten Sie das Spiel"));
        m_view.showStart(true);
        m_view.showAiming(false);
        takeState(m.payload);
        m_view.invitedToStart();
        return;
    case HostCode::StartedBy:
        m_state = TPlayState::Waiting;
        m_view.showStart(false);
        m_view.showAiming(false);
        m_view.setStatusText(QStringLiteral("Spiel wurde gestartet von ") + fromWire(m.payload));
        m_view.gameStarted();
        return;
    case HostCode::NextMove:
        nextMove(m.payload);
        m_view.nextMove();
        return;
    case HostCode::GameOver:
        // The turn ends before the payload is read, so it stays ended even if reading the state
        // throws.
        m_state = TPlayState::Idle;
        takeState(m.payload);
        m_view.showStart(true);
        m_view.showAiming(false);
        m_view.setStatusText(QStringLiteral("Spielende ist erreicht. Starten Sie ein neues Spiel."));
        m_view.gameOver();
        return;
    case HostCode::Chat:
        // The host's line with our rejoin token is kept, not shown.
        if (const std::optional<std::uint64_t> token = rejoinTokenOf(m.payload)) {
            // The token outlives connectionOpened, so the next welcome can present it.
            m_rejoinToken = token;
            return;
        }
        m_view.appendChatLine(fromWire(m.payload));
        return;
    case HostCode::NewLandscape:
        takeState(m.payload);
        // Comes after takeState because mayFire reads the new copy. Example: slot 1 may fire with
        // Turn 0; a state with Turn 2 takes that away.
        withdrawAimingUnlessMayFire();
        return;
    }
}

void TClientHandler::welcome(std::int32_t code, QByteArrayView payload)
{
    // Set before anything is answered, because send puts the prefix in front of the token line and
    // the nick name.
    m_prefix = welcomePrefix(payload);
    // Stays false if welcomeSlot throws. With slot 4 from an earlier welcome, ownSlot() then gives
    // 0 while m_playerNo is still 4, and no nick name is sent.
    m_slotRead = false;
    m_playerNo = welcomeSlot(payload);
    m_slotRead = true;
    withdrawAimingUnlessMayFire();
    // A host without a free slot registers nothing for us and could not read our id back:
    // anything we sent would only raise errors there.
    m_gameFull = m_playerNo == -1;
    if (m_gameFull) {
        m_view.setStatusText(QString::fromUtf8(GameFullNotice));
        m_view.showStart(false);
        m_view.showAiming(false);
        return;
    }
    const std::int32_t answer = code == HostCode::Welcome ? PlayerCode::NickName : PlayerCode::NickNameRunning;
    // Coming back, the proof that the gun waiting under our name is ours goes first.
    if (m_rejoinToken)
        send(PlayerCode::Chat, rejoinTokenLine(*m_rejoinToken));
    send(answer, toWire(m_view.nickName()));
    if (code != HostCode::WelcomeRunning)
        return;
    m_view.setStatusText(QStringLiteral("Spiel läuft bereits. Warten Sie bis zum nächsten Spiel."));
    m_view.showStart(false);
    m_view.showAiming(false);
}

void TClientHandler::takeState(QByteArrayView payload)
{
    // The copy is taken before the state is overwritten, so that the view can show the way from
    // the old state to the new one.
    const TSpiel before = m_spiel;
    m_spiel.StateFromString(std::string_view(payload.data(), static_cast<std::size_t>(payload.size())));
    if (!m_view.showChange(before))
        draw();
}

void TClientHandler::nextMove(QByteArrayView payload)
{
    m_view.showStart(false);
    // The state must be taken before mayFire is asked, or the turn would be judged by the previous
    // move.
    takeState(payload);
    if (mayFire()) {
        m_state = TPlayState::MayFire;
        m_view.setStatusText(QStringLiteral("Machen Sie Ihren Zug..."));
        m_view.showAiming(true);
        return;
    }
    m_state = TPlayState::Waiting;
    m_view.setStatusText(QStringLiteral("Mitspieler macht seinen Zug..."));
    m_view.showAiming(false);
}

void TClientHandler::withdrawAimingUnlessMayFire()
{
    // Only a next move gives the turn; what else changes the slot or the state may take it
    // away, and then the aiming controls must not stay offered.
    if (m_state != TPlayState::MayFire || mayFire())
        return;
    m_state = TPlayState::Waiting;
    m_view.showAiming(false);
}

bool TClientHandler::hasOwnSlot() const
{
    return isSlotNumber(m_playerNo);
}

std::int32_t TClientHandler::ownSlot() const
{
    return m_slotRead && hasOwnSlot() ? m_playerNo : 0;
}

bool TClientHandler::mayFire() const
{
    // Guards the index below: m_playerNo is 0 before the first welcome and -1 for a full game.
    if (!hasOwnSlot())
        return false;
    const TPlayerSlot& own = m_spiel.Players[m_playerNo];
    return own.Damage < OutDamage && (m_spiel.Turn == 0 || m_spiel.Turn == m_playerNo);
}

void TClientHandler::send(std::int32_t code, const QByteArray& payload)
{
    if (m_gameFull || m_hostLost || m_left)
        return;
    m_view.send(playerMessage(m_prefix, code, payload));
}

void TClientHandler::start()
{
    // Before the welcome there is no slot to name, nor an id the host could match.
    if (m_prefix.isEmpty())
        return;
    // A new connection clears the prefix, so after coming back this also waits for the new
    // welcome.
    send(PlayerCode::Start, QByteArray::number(m_playerNo));
}

void TClientHandler::fire(const QString& angleText, const QString& speedText)
{
    m_view.showAiming(false);
    // The turn is given up before anything can throw; only another next move brings MayFire back.
    m_state = TPlayState::Waiting;
    const QByteArray angle = toWire(angleText);
    const QByteArray speed = toWire(speedText);
    // The payload is slot, angle, speed: slot 3 with angle 45 and speed 60 sends "3,45,60". It
    // goes out before the texts are read as numbers, so a text that StrToInt rejects has been sent
    // but is not flown on the own copy.
    send(PlayerCode::Shot, QByteArray::number(m_playerNo) + ',' + angle + ',' + speed);
    const std::int32_t speedValue = StrToInt(speed);
    const std::int32_t angleValue = StrToInt(angle);
    if (!hasOwnSlot())
        return;
    const TSpiel before = m_spiel;
    m_spiel.Fire(MakeShot(m_playerNo, angleValue, speedValue, m_spiel.Wind));
    if (!m_view.showChange(before))
        draw();
}

void TClientHandler::chat(const QString& text)
{
    // Nothing is shown here; the player's own line appears when the host relays it.
    send(PlayerCode::Chat, toWire(m_view.nickName()) + ": " + toWire(text));
}

void TClientHandler::leave()
{
    // Must come before m_left is set, since send drops everything after that.
    send(PlayerCode::Leave, "Bye");
    m_left = true;
}

void TClientHandler::hostLost()
{
    // A failed connection attempt has set m_hostLost too, so its notice is not overwritten here.
    if (m_hostLost || m_left)
        return;
    m_hostLost = true;
    m_state = TPlayState::Idle;
    m_view.showAiming(false);
    m_view.showStart(false);
    // A full host closes the connection right after its welcome; why it did says more.
    if (!m_gameFull)
        m_view.setStatusText(QString::fromUtf8(HostLostNotice));
}

void TClientHandler::connectionOpened()
{
    if (m_left)
        return;
    m_hostLost = false;
    m_gameFull = false;
    // A fresh framer, because half a state message left from the old connection would otherwise be
    // joined to the first bytes of the new one.
    m_framer = THostMessageFramer();
    m_prefix.clear();
    m_state = TPlayState::Idle;
}

void TClientHandler::connectFailed(const QString& notice)
{
    if (m_left)
        return;
    // Unlike hostLost, this does not return when the host is already lost, so each further failed
    // attempt shows its own notice.
    m_hostLost = true;
    m_state = TPlayState::Idle;
    m_view.showAiming(false);
    m_view.showStart(false);
    m_view.setStatusText(notice);
}

QString connectFailedNotice(const QString& target, TConnectFailure failure, const QString& reason)
{
    if (reason.isEmpty())
        return connectFailedNotice(target, failure);
    // Both texts go into one arg call, which fills the places in a single pass: a "%2" inside the
    // target stays as it is.
    return QStringLiteral("Keine Verbindung zu %1: %2.").arg(target, reason);
}

QString connectFailedNotice(const QString& target, TConnectFailure failure)
{
    const auto why = [failure] {
        switch (failure) {
        case TConnectFailure::NoAddress:
            return QStringLiteral("keine Adresse angegeben");
        case TConnectFailure::BadAddress:
            return QStringLiteral("Adresse nicht lesbar");
        case TConnectFailure::NameNotFound:
            return QStringLiteral("Name nicht gefunden");
        case TConnectFailure::Refused:
            return QStringLiteral("abgelehnt");
        case TConnectFailure::NoRoute:
            return QStringLiteral("nicht erreichbar");
        case TConnectFailure::NoAnswer:
            return QStringLiteral("keine Antwort");
        case TConnectFailure::Other:
            return QStringLiteral("Fehler");
        }
        // Reached only for a value outside the named ones.
        return QStringLiteral("Fehler");
    }();
    if (failure == TConnectFailure::NoAddress)
        return QStringLiteral("Keine Verbindung: %1.").arg(why);
    return QStringLiteral("Keine Verbindung zu %1: %2.").arg(target, why);
}

void TClientHandler::draw() const
{
    if (m_spiel.PaintBox == nullptr)
        return;
    m_spiel.Draw(m_playerNo);
}

void TClientHandler::drawPreview(const QString& angleText, const QString& speedText) const
{
    // The battlefield is drawn first so the preview lies on top and the last one disappears. If a
    // text is no number, the throw below leaves the battlefield without a preview.
    draw();
    const std::int32_t speed = StrToInt(toWire(speedText));
    const std::int32_t angle = StrToInt(toWire(angleText));
    if (!hasOwnSlot())
        return;
    const TShot shot = MakeShot(m_playerNo, angle, speed, m_spiel.Wind);
    if (m_showFullPath == 1) {
        m_spiel.DrawFlightPath(shot);
        return;
    }
    m_spiel.DrawAimHint(shot);
}

} // namespace krachberg
