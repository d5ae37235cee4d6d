#include "tests/support/PlayerWindowFixture.h"
#include "model/Random.h"

#include "client/FlightAnimation.h"
#include "client/LabeledEdit.h"
#include "model/Replay.h"
#include "model/ViewMapping.h"
#include "tests/support/ShotAt.h"
#include "toolkit/PaintBox.h"

#include <QCheckBox>
#include <QPushButton>

namespace krachberg::test {
namespace {

// What a frame of the flight of `shot` over `before` shows with `shown` points of the path
// drawn: the old state, the path so far in the shooter's colour where DrawFlightPath puts
// it, and the shell's square over the newest point.
QImage frameOf(const TFormClient& form, const TSpiel& before, const TShot& shot, std::size_t shown, int shellRadius)
{
    return drawingOf(form, before, 1, [&](const TSpiel& copy) {
        TSurface& box = *copy.PaintBox;
        const TViewAxis xAxis(box.Width());
        const TViewAxis yAxis(box.Height());
        const std::vector<TPathPoint> path = flightPath(before, shot);
        for (std::size_t i = 0; i < shown; ++i)
            box.setPixel(xAxis.pixel(path[i].X), yAxis.pixel(path[i].Y), SlotColours[shot.Player]);
        if (shown == 0)
            return;
        const int cx = xAxis.pixel(path[shown - 1].X);
        const int cy = yAxis.pixel(path[shown - 1].Y);
        if (cx < 0 || cy < 0)
            return;
        for (int y = cy - shellRadius; y <= cy + shellRadius; ++y)
            for (int x = cx - shellRadius; x <= cx + shellRadius; ++x)
                box.setPixel(x, y, TFlightAnimation::ShellColour);
    });
}

// Slot 1 watches slot 2 fire at slot 3 in a take-turns game of three; slot 3 is on turn next.
class FlightTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        m_form->setClock([this] { return m_nowMs; });
        m_form->CB_Flug->setChecked(true);
        welcome(1, 1);
        m_before = hostGame(3, 2);
        deliver(stateMessage(THostCode::NextMove, m_before));
        m_shot = shotAt(m_before, 2, 3, 2);
        m_after = m_before;
        m_after.Fire(m_shot);
        m_after.Turn = 3;
        TRandom generator(1);
        m_after.ChangeWind(generator);
        ASSERT_TRUE(isReplayOf(m_before, m_after));
        ASSERT_GT(flightPath(m_before, m_shot).size(), 400U) << "a flight long enough to see several frames of";
    }

    // The flights' clock; it moves only when the test moves it.
    std::int64_t m_nowMs = 0;
    TSpiel m_before;
    TSpiel m_after;
    TShot m_shot;
};

TEST_F(FlightTest, TheShellFliesAlongItsExactPathThenTheNewStateIsShown)
{
    deliver(stateMessage(THostCode::NextMove, m_after));
    EXPECT_EQ(m_form->session().Spiel().StateToString(), m_after.StateToString()) << "the state is taken at once";
    TFlightAnimation* flight = m_form->flightAnimation();
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->shot(), m_shot);
    const std::size_t points = flight->path().size();

    // Every frame on the way is the old state with the path so far.
    int frames = 0;
    std::size_t last = 0;
    for (m_nowMs = 0; m_nowMs < flight->flightMs(); m_nowMs += 40) {
        m_form->animationFrame();
        ASSERT_EQ(flight->phase(), TFlightAnimation::TPhase::Flight);
        SCOPED_TRACE(testing::Message() << "at " << m_nowMs << " ms, points shown " << flight->pointsShown() << " of "
                                        << points);
        ASSERT_EQ(shownBy(*m_form), frameOf(*m_form, m_before, m_shot, flight->pointsShown(), flight->shellRadius()));
        frames += flight->pointsShown() > last ? 1 : 0;
        last = flight->pointsShown();
    }
    EXPECT_GE(frames, 3) << "the flight takes several frames";
    EXPECT_LT(last, points) << "no frame is the whole flight at once";
    EXPECT_LE(flight->flightMs(), TFlightAnimation::MaxFlightMs);

    // The window's own timer takes it to the end.
    m_nowMs += TFlightAnimation::MaxFlightMs + TFlightAnimation::ExplosionMs;
    ASSERT_TRUE(waitUntil([&] { return m_form->flightAnimation() == nullptr; }));
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_after, 1));
}

TEST_F(FlightTest, TheWholePathIsTheOneTheBattlefieldReplotsAndTheExplosionFollows)
{
    deliver(stateMessage(THostCode::NextMove, m_after));
    TFlightAnimation* flight = m_form->flightAnimation();
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->frameAt(flight->flightMs() - 1), TFlightAnimation::TPhase::Flight);
    // With the shell gone the picture is the old state with the shot's path as Draw replots it.
    EXPECT_EQ(flight->frameAt(flight->flightMs()), TFlightAnimation::TPhase::Explosion);
    EXPECT_EQ(flight->pointsShown(), flight->path().size());
    const QImage exploding = shownBy(*m_form);
    const QImage withPath =
        drawingOf(*m_form, m_before, 1, [&](const TSpiel& copy) { copy.DrawFlightPath(m_shot); });
    int changed = 0;
    for (int y = 0; y < withPath.height(); ++y)
        for (int x = 0; x < withPath.width(); ++x)
            changed += exploding.pixel(x, y) != withPath.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 0) << "the explosion shows";
    EXPECT_LT(changed, withPath.width() * withPath.height() / 20) << "and only around the impact";
    EXPECT_EQ(flight->frameAt(flight->flightMs() + TFlightAnimation::ExplosionMs), TFlightAnimation::TPhase::Done);
    m_nowMs = flight->flightMs() + TFlightAnimation::ExplosionMs;
    ASSERT_TRUE(waitUntil([&] { return m_form->flightAnimation() == nullptr; }));
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_after, 1));
}

// The flash of a shot that hits a gun covers that gun's damage number: the number would
// otherwise stand out in the middle of it, and the flash would hardly show.
TEST_F(FlightTest, TheExplosionIsDrawnOverTheDamageNumberOfTheGunItHits)
{
    ASSERT_GT(m_after.Players[3].Damage, m_before.Players[3].Damage);
    deliver(stateMessage(THostCode::NextMove, m_after));
    TFlightAnimation* flight = m_form->flightAnimation();
    ASSERT_NE(flight, nullptr);
    // The number's glyphs: white on the gun's square, as the battlefield shows it before.
    const QImage before = drawingOf(*m_form, m_before, 1);
    const TPlayerSlot& gun = m_before.Players[3];
    const TViewAxis xAxis(before.width());
    const TViewAxis yAxis(before.height());
    std::vector<QPoint> glyphs;
    for (int y = yAxis.edge(gun.Y - 5); y < yAxis.edge(gun.Y + 5); ++y)
        for (int x = xAxis.edge(gun.X - 5); x < xAxis.edge(gun.X + 5); ++x)
            if (before.valid(x, y) && before.pixel(x, y) == qRgb(255, 255, 255))
                glyphs.emplace_back(x, y);
    ASSERT_GT(glyphs.size(), 5U) << "the gun shows its damage number";

    ASSERT_EQ(flight->frameAt(flight->flightMs() + TFlightAnimation::ExplosionMs - 1), TFlightAnimation::TPhase::Explosion);
    const QImage exploding = shownBy(*m_form);
    int stillWhite = 0;
    for (const QPoint& p : glyphs)
        stillWhite += exploding.pixel(p) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_EQ(stillWhite, 0) << "of " << glyphs.size() << " pixels of the number";
}

TEST_F(FlightTest, ANewStateEndsTheFlightAtOnceAndTheTurnShowsWithoutDelay)
{
    deliver(stateMessage(THostCode::NextMove, m_after));
    ASSERT_NE(m_form->flightAnimation(), nullptr);
    EXPECT_TRUE(aimingHidden());
    // Slot 3 is skipped: the same field and shot, the turn passes to us with a new wind.
    TSpiel skipped = m_after;
    skipped.Turn = 1;
    TRandom generator(1);
    skipped.ChangeWind(generator);
    deliver(stateMessage(THostCode::NextMove, skipped));
    EXPECT_EQ(m_form->flightAnimation(), nullptr);
    EXPECT_TRUE(aimingVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Machen Sie Ihren Zug..."));
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, skipped, 1));
}

TEST_F(FlightTest, StatesThatNoShotLeadsToAreShownAtOnce)
{
    struct TCase {
        const char* name;
        std::function<void(TSpiel&)> change;
    };
    for (const TCase& c : {
             TCase{"a new landscape", [](TSpiel& s) { TRandom generator(1); s.NewLandscape(generator); }},
             TCase{"a start", [](TSpiel& s) { s.ResetRound(); }},
             TCase{"a shot that was not fired as told", [this](TSpiel& s) {
                       s.Fire(m_shot);
                       s.Players[3].Damage = 7;
                   }},
         }) {
        SCOPED_TRACE(c.name);
        TSpiel next = m_form->session().Spiel();
        c.change(next);
        deliver(stateMessage(THostCode::NextMove, next));
        EXPECT_EQ(m_form->flightAnimation(), nullptr);
        EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, next, 1));
    }
}

TEST_F(FlightTest, TurnedOffTheStateIsShownAtOnceAndTheChoiceIsKept)
{
    m_form->CB_Flug->click();
    EXPECT_FALSE(m_form->CB_Flug->isChecked());
    deliver(stateMessage(THostCode::NextMove, m_after));
    EXPECT_EQ(m_form->flightAnimation(), nullptr);
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, m_after, 1));
    EXPECT_FALSE(TFormClient().CB_Flug->isChecked()) << "the next window remembers";
    m_form->CB_Flug->click();
    EXPECT_TRUE(TFormClient().CB_Flug->isChecked());
}

// The own shot flies at once; the host's state of the same shot lets it fly on to its end.
TEST_F(FlightTest, TheOwnShotFliesAndTheHostsStateOfItDoesNotCutItShort)
{
    TSpiel ours = m_after;
    ours.Turn = 1;
    deliver(stateMessage(THostCode::NextMove, ours));
    deliver(stateMessage(THostCode::NextMove, ours)); // told again, it ends slot 2's flight
    ASSERT_EQ(m_form->flightAnimation(), nullptr);
    ASSERT_TRUE(aimingVisible());
    const TShot own = shotAt(ours, 1, 2, 2);
    m_form->E_Winkel->setText(QString::number(own.Angle));
    m_form->E_Speed->setText(QString::number(own.Speed));
    m_form->B_Feuern->click();
    expectFromWindow(QByteArray("001-020:1,") + QByteArray::number(own.Angle) + ',' + QByteArray::number(own.Speed));
    ASSERT_NE(m_form->flightAnimation(), nullptr);
    EXPECT_EQ(m_form->flightAnimation()->shot(), own);

    m_nowMs = 100;
    m_form->animationFrame();
    TSpiel host = ours;
    host.Fire(own);
    host.Turn = 2;
    TRandom generator(1);
    host.ChangeWind(generator);
    deliver(stateMessage(THostCode::NextMove, host));
    ASSERT_NE(m_form->flightAnimation(), nullptr) << "the same shot flies on";
    EXPECT_EQ(m_form->flightAnimation()->shot(), own);
    EXPECT_GT(m_form->flightAnimation()->pointsShown(), 0U);
    m_nowMs += TFlightAnimation::MaxFlightMs + TFlightAnimation::ExplosionMs;
    ASSERT_TRUE(waitUntil([&] { return m_form->flightAnimation() == nullptr; }));
    EXPECT_EQ(shownBy(*m_form), drawingOf(*m_form, host, 1));
}

} // namespace
} // namespace krachberg::test
