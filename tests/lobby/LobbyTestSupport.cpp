/*
 * Builds lobbies that stay on the loopback address, reads the state of player windows from their
 * controls, and plays games by itself. The reading helpers change nothing, so they can be polled
 * inside waitUntil. playToTheEnd rests on them: it finds the window that may aim, lets pickShot
 * try shots on copies of the game, fires through aimAndFire and waits until the windows agree
 * again.
 */
#include "LobbyTestSupport.h"

#include "client/FormClient.h"
#include "model/Spiel.h"
#include "toolkit/ErrorReport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include <cstdio>

namespace krachberg {

// With port 0 the system chooses a free port, which a test then reads from the host.
TLobbyOptions loopbackOptions(std::uint16_t port, std::uint32_t seed)
{
    TLobbyOptions options;
    options.port = port;
    options.seed = seed;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    // The host's answers to searches on a port of its own, not the one all hosts share.
    options.discoveryPort = 0;
    return options;
}

std::unique_ptr<TFormServer> newLobby(const TLobbyOptions& options, const QString& nick)
{
    auto lobby = std::make_unique<TFormServer>(options);
    lobby->E_Address->setText(QStringLiteral("127.0.0.1"));
    lobby->E_NickName->setText(nick);
    lobby->show();
    return lobby;
}

QString statusOf(const TFormClient& form)
{
    return form.sb->currentMessage();
}

// Either text will do, because the window may have gone on to the invitation before the first
// poll.
bool waitTillNamed(const TFormClient& form)
{
    return waitUntil([&] { return statusOf(form) == WaitForPlayersText || statusOf(form) == InviteText; });
}

// isHidden() asks about the button itself, so the answer does not depend on whether its window is
// on the screen.
bool aimingShown(const TFormClient& form)
{
    return !form.B_Feuern->isHidden();
}

bool startShown(const TFormClient& form)
{
    return !form.B_Starten->isHidden();
}

// Empty lines are dropped; callers compare whole lines with contains().
QStringList chatLines(const TFormClient& form)
{
    return form.M_Chat->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Compares each window with the first. An empty list counts as equal, since front() is called only
// inside the loop.
bool sameStateEverywhere(const QList<TFormClient*>& forms)
{
    for (const TFormClient* form : forms) {
        if (form->session().Spiel().StateToString() != forms.front()->session().Spiel().StateToString())
            return false;
    }
    return true;
}

// Tries every second angle and speed on a copy without a paint box, so neither the real game nor
// its window changes.
TAim pickShot(const TSpiel& spiel, int slot)
{
    TAim best;
    // Below zero, so that even a harmless shot replaces it; it stays -1 if each trial hurts the
    // shooter.
    best.damageDone = -1;
    for (int angle = 0; angle <= MaxAimAngle; angle += 2) {
        for (int speed = 20; speed <= MaxAimSpeed; speed += 2) {
            TSpiel trial = spiel;
            trial.PaintBox = nullptr;
            trial.Fire(MakeShot(slot, angle, speed, spiel.Wind));
            // A shot that changes the shooter's own damage is out, however much it does to the
            // others.
            if (trial.Players[slot].Damage != spiel.Players[slot].Damage)
                continue;
            int done = 0;
            for (int k = 1; k <= SlotCount; ++k)
                done += trial.Players[k].Damage - spiel.Players[k].Damage;
            // On a tie the earlier trial stays, that is the smaller angle, then the smaller speed.
            if (done > best.damageDone)
                best = TAim{angle, speed, done};
        }
    }
    return best;
}

void aimAndFire(TFormClient& form, const TAim& aim)
{
    // The track bar runs against the angle: angle 0 sets it to MaxAimAngle, and MaxAimAngle sets
    // it to 0.
    form.tb_winkel->setValue(MaxAimAngle - aim.Angle);
    form.tb_speed->setValue(aim.Speed);
    form.B_Feuern->click();
}

TGameResult playToTheEnd(const QList<TFormClient*>& forms, int maxShots)
{
    TGameResult result;
    auto allOver = [&] {
        for (const TFormClient* form : forms) {
            if (statusOf(*form) != GameOverText)
                return false;
        }
        return true;
    };
    qsizetype last = -1;
    while (!allOver()) {
        // Checked before firing, so a game that ends with exactly maxShots shots still counts as
        // over.
        if (result.shots == maxShots) {
            result.failure = QStringLiteral("no end after %1 shots").arg(maxShots);
            return result;
        }
        TFormClient* shooter = nullptr;
        for (qsizetype step = 1; step <= forms.size() && shooter == nullptr; ++step) {
            // The search starts after the last shooter and comes to that one last: with two
            // windows and last 0 it looks at 1, then 0. The initial -1 makes it start at 0.
            const qsizetype k = (last + step) % forms.size();
            if (aimingShown(*forms[k])) {
                shooter = forms[k];
                last = k;
            }
        }
        if (shooter == nullptr) {
            result.failure = QStringLiteral("nobody may fire and the game is not over");
            return result;
        }
        const TAim aim = pickShot(shooter->session().Spiel(), shooter->session().PlayerNo());
        if (aim.damageDone <= 0) {
            result.failure = QStringLiteral("no shot hits");
            return result;
        }
        aimAndFire(*shooter, aim);
        ++result.shots;
        // The controls must go at once; if they stayed, the wait below could take the old turn for
        // the host's answer.
        if (aimingShown(*shooter)) {
            result.failure = QStringLiteral("the aiming controls stayed after firing");
            return result;
        }
        const bool answered = waitUntil([&] {
            if (allOver())
                return true;
            if (!sameStateEverywhere(forms))
                return false;
            for (const TFormClient* form : forms) {
                if (aimingShown(*form))
                    return true;
            }
            return false;
        });
        if (!answered) {
            result.failure = QStringLiteral("the host did not answer shot %1").arg(result.shots);
            return result;
        }
    }
    result.over = true;
    return result;
}

} // namespace krachberg
