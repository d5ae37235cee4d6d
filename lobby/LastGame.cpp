/*
 * Keeps the last joined game in QSettings, so that a restarted lobby can offer the way back.
 * saveLastGame and loadLastGame mirror each other key by key, and mayHoldGun then judges by the
 * clock whether coming back is still worthwhile.
 */
#include "lobby/LastGame.h"

#include "protocol/Rejoin.h"

#include <QFile>
#include <QSettings>

namespace krachberg {

// Both ends count: with a rejoin time of 90 seconds, 0 and 90 pass and 91 fails. A time in the
// future, as after the clock was set back, gives a negative value and fails too.
bool TLastGame::mayHoldGun(const QDateTime& now) const
{
    if (!seen.isValid() || server.isEmpty() || nick.isEmpty())
        return false;
    const qint64 ago = seen.secsTo(now);
    return ago >= 0 && ago <= DefaultRejoinTimeS;
}

std::optional<TLastGame> loadLastGame()
{
    const QSettings settings;
    if (!settings.contains(QLatin1String(LastGameServerSetting)))
        return std::nullopt;
    TLastGame game;
    game.server = settings.value(QLatin1String(LastGameServerSetting)).toString();
    const int port = settings.value(QLatin1String(LastGamePortSetting)).toInt();
    // A missing or unreadable port arrives as 0 and is refused. The upper bound must come before
    // the cast, which would turn 65537 into 1.
    if (port <= 0 || port > 65535)
        return std::nullopt;
    game.port = static_cast<std::uint16_t>(port);
    game.nick = settings.value(QLatin1String(LastGameNickSetting)).toString();
    game.seen = settings.value(QLatin1String(LastGameSeenSetting)).toDateTime();
    bool isNumber = false;
    // Base 16 as in saveLastGame: 255 is stored as "ff". A missing or malformed text leaves the
    // token unset, but the game is still returned.
    const std::uint64_t token = settings.value(QLatin1String(LastGameTokenSetting)).toString().toULongLong(&isNumber, 16);
    if (isNumber)
        game.rejoinToken = token;
    return game;
}

void saveLastGame(const TLastGame& game)
{
    QSettings settings;
    settings.setValue(QLatin1String(LastGameServerSetting), game.server);
    settings.setValue(QLatin1String(LastGamePortSetting), game.port);
    settings.setValue(QLatin1String(LastGameNickSetting), game.nick);
    settings.setValue(QLatin1String(LastGameSeenSetting), game.seen);
    // Without a token the old key is removed, or the token of an earlier game would be loaded with
    // this one.
    if (game.rejoinToken)
        settings.setValue(QLatin1String(LastGameTokenSetting), QString::number(*game.rejoinToken, 16));
    else
        settings.remove(QLatin1String(LastGameTokenSetting));
    // A crash right after must still find it.
    settings.sync();
    // Whoever reads the token may take the gun: other users of the machine may not.
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void forgetLastGame()
{
    QSettings settings;
    for (const char* key :
         {LastGameServerSetting, LastGamePortSetting, LastGameNickSetting, LastGameSeenSetting, LastGameTokenSetting})
        settings.remove(QLatin1String(key));
    settings.sync();
}

} // namespace krachberg
