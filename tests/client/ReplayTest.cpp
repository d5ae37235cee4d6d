/*
 * Checks the two ways a recorded game is replayed, the exported GIF and the replay window, by
 * comparing their pixels with pictures the model draws itself. A TReplayTimeline finds the states
 * and shots in a recording. The export tests decode the written file with giflib and walk through
 * recording and frames in step; the window tests press the form's buttons and compare its paint
 * box. Both take their expected pictures from shared off-screen paint boxes, so a drawing is
 * copied out before the next one of that size replaces it.
 */
#include "client/FormReplay.h"
#include "client/ReplayExport.h"
#include "protocol/Messages.h"
#include "tests/support/RecordedGame.h"
#include "tests/support/Wait.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaintBox.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace krachberg::test {
namespace {

// A game of three to a dozen shots between two computer players that ends in a game over.
TRecording shortGame()
{
    // Seed 11, level 2 and a limit of 40 shots, which the game stays well below.
    return playRecordedGame(11, 2, 40);
}

// The caller has to pass a state message; the code in front is not looked at here.
TSpiel stateIn(const TRecordedMessage& m)
{
    TSpiel spiel;
    // A host message opens with three digits and a colon, as in "050:", so the state string starts
    // at index 4.
    spiel.StateFromString(std::string_view(m.message.constData() + 4, StateStringLength));
    return spiel;
}

// The player window's paint box, off the screen, one for each size a test asks for.
TPaintBox& paintBox(int width, int height)
{
    // A size asked for again gets the same box, still holding its last drawing.
    static std::map<std::pair<int, int>, std::unique_ptr<TPaintBox>> boxes;
    std::unique_ptr<TPaintBox>& box = boxes[{width, height}];
    if (!box) {
        box = std::make_unique<TPaintBox>();
        // Font and background show in the compared pixels, so they are set before anything is
        // drawn.
        box->setFont(arialFont());
        box->setBackgroundColour(clSkyBlue);
        box->resize(width, height);
    }
    return *box;
}

// The model's own drawing of a state as a spectator sees it.
QImage drawingOf(const TSpiel& state, int width, int height)
{
    // Works on a copy, because drawing needs the paint box set in the game and the caller's state
    // is const.
    TSpiel spiel = state;
    spiel.PaintBox = &paintBox(width, height);
    spiel.Draw(0);
    return paintBox(width, height).image().copy();
}

// The callers count flight frames from 1; in a TReplayStep, 0 marks a step that is not part of a
// flight.
QImage flightDrawing(const TReplayTimeline& timeline, const TReplayShot& shot, int frame, int width, int height)
{
    timeline.drawFlight(shot, frame, paintBox(width, height));
    return paintBox(width, height).image().copy();
}

// An animated GIF decoded with giflib: every frame as the whole picture it makes, each
// stored rectangle drawn over the picture before it.
struct TDecodedGif {
    int width = 0;
    int height = 0;
    std::vector<QImage> frames;
    QString error;
};

// On failure the result carries the error text and no frames; callers check the error first.
TDecodedGif decodeGif(const QString& path)
{
    TDecodedGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
    if (gif == nullptr) {
        out.error = QString::fromUtf8(GifErrorString(error));
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // The error code is read before the close, which frees the structure it is in.
        out.error = QString::fromUtf8(GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    QImage canvas(out.width, out.height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& frame = gif->SavedImages[k];
        const GifImageDesc& d = frame.ImageDesc;
        // A frame's own colour table takes precedence over the one for the whole file.
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(d.Top + y));
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[frame.RasterBits[y * d.Width + x]];
                line[d.Left + x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
        out.frames.push_back(canvas.copy());
    }
    DGifCloseFile(gif, &error);
    return out;
}

class ReplayExportTest : public ::testing::Test {
protected:
    // Takes the options by value, so setting the output path leaves the caller's copy alone. An
    // export error is recorded without ending the test, and the path is returned even then.
    QString exported(const TReplayTimeline& timeline, TExportOptions options, TExportResult* result = nullptr)
    {
        options.out = m_dir.filePath(QStringLiteral("game.gif"));
        const TExportResult r = exportGif(timeline, options);
        EXPECT_EQ(r.error, QString());
        if (result != nullptr)
            *result = r;
        return options.out;
    }

    // Every frame of the picture against the model: a state's frame is its Draw, a flight's
    // frame the state before the shot with the path flown so far.
    void expectFramesAreTheModelsDrawings(const TReplayTimeline& timeline, std::int32_t first, std::int32_t last,
                                          const QString& path, int width, int height)
    {
        const TDecodedGif gif = decodeGif(path);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(gif.error, QString());
        EXPECT_EQ(gif.width, width);
        EXPECT_EQ(gif.height, height);
        const auto& messages = timeline.recording().messages;
        // Index of the next expected frame, carried on across all messages of the range.
        std::size_t frame = 0;
        std::int32_t states = 0;
        for (std::int32_t k = first; k <= last; ++k) {
            // Other messages, such as chat lines, have no frame of their own.
            if (!isStateCode(parseHostMessage(messages[k].message).code))
                continue;
            SCOPED_TRACE(testing::Message() << "message " << k);
            const TReplayShot* shot = timeline.shotAt(k);
            // The range opens with a state as it stands, so the flight that led to its first
            // message is not expected.
            if (shot != nullptr && k != first) {
                // Every step of the flight is in some frame, each frame FlightStepsPerFrame more.
                const std::int32_t flightFrames = (shot->steps + FlightStepsPerFrame - 1) / FlightStepsPerFrame;
                // The division rounds up: if FlightStepsPerFrame were 4, a flight of 10 steps
                // would need (10 + 3) / 4 = 3 frames, the last one adding the 2 steps left over.
                EXPECT_GT(flightFrames, 0);
                for (std::int32_t f = 1; f <= flightFrames; ++f, ++frame) {
                    ASSERT_LT(frame, gif.frames.size());
                    EXPECT_TRUE(gif.frames[frame] == flightDrawing(timeline, *shot, f, width, height))
                        << "flight frame " << f;
                }
            }
            ASSERT_LT(frame, gif.frames.size());
            EXPECT_TRUE(gif.frames[frame] == drawingOf(stateIn(messages[k]), width, height));
            ++frame;
            ++states;
        }
        // Fails when the file holds frames beyond the expected ones.
        EXPECT_EQ(frame, gif.frames.size());
        // Keeps a range with hardly any states from passing without a real comparison.
        EXPECT_GT(states, 1);
    }

    // Each test has its own directory, which is removed together with its files when the fixture
    // goes.
    QTemporaryDir m_dir;
};

TEST_F(ReplayExportTest, EveryStateFrameIsTheModelsDrawingAndEveryFlightIsDrawnStepByStep)
{
    const TReplayTimeline timeline(shortGame());
    ASSERT_GE(timeline.shots().size(), 2u);
    struct TSize {
        int width;
        int height;
    };
    // The default, a small one, and one whose columns are not all of a width.
    for (const TSize size : {TSize{458, 272}, TSize{200, 120}, TSize{611, 301}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        TExportOptions options;
        options.width = size.width;
        options.height = size.height;
        TExportResult result;
        const QString path = exported(timeline, options, &result);
        EXPECT_EQ(result.shots, static_cast<std::int32_t>(timeline.shots().size()));
        // The expected pictures are drawn at the size under test, so the export has to match the
        // model's layout for that size, not a scaled picture.
        expectFramesAreTheModelsDrawings(timeline, 0, timeline.messageCount() - 1, path, size.width, size.height);
    }
}

TEST_F(ReplayExportTest, AShotRangeRunsFromTheStateBeforeItsFirstShotToTheStateAfterItsLast)
{
    const TReplayTimeline timeline(shortGame());
    const auto count = static_cast<std::int32_t>(timeline.shots().size());
    // With three shots or more, shot 2 is neither the first nor the last, so the range of shot 2
    // alone is cut at both ends.
    ASSERT_GE(count, 3);
    // from and to are the options as given, where 0 leaves that end open; firstShot and lastShot
    // are the shots they should come to, counted from 1. So {2, 0, 2, count} asks for shot 2 to
    // the end and expects count - 1 shots.
    struct TRange {
        std::int32_t from;
        std::int32_t to;
        std::int32_t firstShot;
        std::int32_t lastShot;
    };
    for (const TRange r : {TRange{2, 2, 2, 2}, TRange{LastShotOfRecording, LastShotOfRecording, count, count},
                           TRange{0, 2, 1, 2}, TRange{2, 0, 2, count}}) {
        SCOPED_TRACE(testing::Message() << "--from " << r.from << " --to " << r.to);
        TExportOptions options;
        options.fromShot = r.from;
        options.toShot = r.to;
        TExportResult result;
        const QString path = exported(timeline, options, &result);
        EXPECT_EQ(result.shots, r.lastShot - r.firstShot + 1);
        // An open start begins with the first message, otherwise with the state before the shot.
        // Shot numbers count from 1 and the vector from 0, hence the - 1.
        const std::int32_t first = r.from == 0 ? 0 : timeline.shots()[r.firstShot - 1].before;
        // An open end takes in whatever follows the last shot; otherwise the range stops at the
        // state that the shot led to.
        const std::int32_t last = r.to == 0 ? timeline.messageCount() - 1 : timeline.shots()[r.lastShot - 1].message;
        expectFramesAreTheModelsDrawings(timeline, first, last, path, 458, 272);
    }
}

TEST_F(ReplayExportTest, AShotTheRecordingDoesNotHoldIsAnErrorOfOneLine)
{
    const TReplayTimeline timeline(shortGame());
    const auto count = static_cast<std::int32_t>(timeline.shots().size());
    // A start past the last shot, an end past it, and a range that starts at the last shot but
    // ends at the first.
    for (const auto& [from, to] : {std::pair{count + 1, 0}, std::pair{0, count + 1}, std::pair{LastShotOfRecording, 1}}) {
        SCOPED_TRACE(testing::Message() << "--from " << from << " --to " << to);
        TExportOptions options;
        options.out = m_dir.filePath(QStringLiteral("none.gif"));
        options.fromShot = from;
        options.toShot = to;
        const TExportResult result = exportGif(timeline, options);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(result.error.contains(QLatin1Char('\n')));
    }
}

// A host that stopped in the middle leaves a file that ends inside a record.
TEST_F(ReplayExportTest, AFileCutInTheMiddleExportsUpToTheCut)
{
    const TRecording whole = shortGame();
    const QByteArray bytes = recordingBytes(whole);
    const TRecordingRead cut = readRecording(QByteArrayView(bytes).first(bytes.size() / 2));
    // A cut end is no read error: the messages before it are returned and the cut flag tells of
    // it.
    ASSERT_EQ(cut.error, QString());
    EXPECT_TRUE(cut.recording.cut);
    ASSERT_LT(cut.recording.messages.size(), whole.messages.size());
    ASSERT_GE(cut.recording.messages.size(), 3u);
    for (std::size_t k = 0; k < cut.recording.messages.size(); ++k)
        EXPECT_EQ(cut.recording.messages[k], whole.messages[k]);

    const TReplayTimeline timeline(cut.recording);
    const QString path = exported(timeline, {});
    expectFramesAreTheModelsDrawings(timeline, 0, timeline.messageCount() - 1, path, 458, 272);
}

// A game that ends before anybody fires (all left, the host stopped) holds states and no
// shot: it exports its states, one picture each.
TEST_F(ReplayExportTest, ARecordingWithoutAShotExportsItsStates)
{
    const TRecording game = shortGame();
    const TReplayTimeline played(game);
    ASSERT_FALSE(played.shots().empty());
    TRecording noShot;
    // A shot's message is the state it led to, so stopping just before the first one keeps the
    // states and chat that came earlier.
    for (std::int32_t k = 0; k < played.shots().front().message; ++k)
        noShot.messages.push_back(game.messages[k]);
    // A second state without a shot: a turn passed on.
    noShot.messages.push_back(game.messages[played.firstState()]);
    // The repeated first state also makes sure of the second state that
    // expectFramesAreTheModelsDrawings insists on.
    const TReplayTimeline timeline(noShot);
    ASSERT_TRUE(timeline.shots().empty());

    TExportResult result;
    const QString path = exported(timeline, {}, &result);
    EXPECT_EQ(result.shots, 0);
    expectFramesAreTheModelsDrawings(timeline, 0, timeline.messageCount() - 1, path, 458, 272);
    // Asking for a shot of it is still an error of one line.
    TExportOptions options;
    options.out = m_dir.filePath(QStringLiteral("none.gif"));
    options.toShot = 1;
    EXPECT_EQ(exportGif(timeline, options).error, QStringLiteral("the recording holds no shot"));
}

// The pictures are counted before the first is drawn: an export over the bound draws nothing
// and writes no file; at the bound it is whole.
TEST_F(ReplayExportTest, AnExportOverItsFrameBoundIsRefusedBeforeItDraws)
{
    const TReplayTimeline timeline(shortGame());
    TExportResult whole;
    // This export with default options measures how many frames the game needs; the bounds below
    // are set around that number.
    exported(timeline, {}, &whole);
    // With only two frames the cases "one below" and "one" would be the same bound.
    ASSERT_GT(whole.frames, 10);
    // If the whole export took 50 frames, a bound of 50 would write the file, while 49 and 1 would
    // be refused.
    struct TCase {
        const char* name;
        std::int32_t maxFrames;
        bool refused;
    };
    for (const TCase& c : {TCase{"at the bound", whole.frames, false}, TCase{"one below", whole.frames - 1, true},
                           TCase{"one", 1, true}}) {
        SCOPED_TRACE(c.name);
        TExportOptions options;
        options.out = m_dir.filePath(QStringLiteral("bounded.gif"));
        // All cases share one file name, so the file from the case at the bound has to go before a
        // refused case checks that none exists.
        QFile::remove(options.out);
        options.maxFrames = c.maxFrames;
        const TExportResult result = exportGif(timeline, options);
        EXPECT_EQ(!result.error.isEmpty(), c.refused) << result.error.toStdString();
        EXPECT_EQ(QFile::exists(options.out), !c.refused);
        if (c.refused) {
            EXPECT_EQ(result.frames, 0);
            // The refusal has to name the number of frames needed and the option that raises the
            // bound.
            EXPECT_TRUE(result.error.contains(QString::number(whole.frames))) << result.error.toStdString();
            EXPECT_TRUE(result.error.contains(QStringLiteral("--max-frames"))) << result.error.toStdString();
        } else {
            EXPECT_EQ(result.frames, whole.frames);
        }
    }
}

class ReplayWindowTest : public ::testing::Test {
protected:
    // The recording is moved into the form; a test that needs it afterwards passes a copy.
    void open(TRecording recording)
    {
        m_form = std::make_unique<TFormReplay>(std::move(recording), QStringLiteral("Test"));
        m_form->show();
    }

    QImage shown() const { return m_form->Anzeige->image().copy(); }

    std::unique_ptr<TFormReplay> m_form;
};

TEST_F(ReplayWindowTest, StepsThroughTheShotsAndShowsTheFinalState)
{
    const TRecording recording = shortGame();
    open(recording);
    // Paused first, so that the window moves on by the clicks alone and not by its own playback.
    m_form->B_Pause->click();
    ASSERT_TRUE(m_form->isPaused());
    EXPECT_EQ(m_form->B_Pause->text(), QStringLiteral("Weiter"));
    const TReplayTimeline& timeline = m_form->timeline();
    // The expected pictures are drawn at the size the paint box has in the window.
    const int w = m_form->Anzeige->Width();
    const int h = m_form->Anzeige->Height();

    for (const TReplayShot& shot : timeline.shots()) {
        SCOPED_TRACE(testing::Message() << "shot at message " << shot.message);
        m_form->B_NaechsterSchuss->click();
        EXPECT_TRUE(shown() == drawingOf(stateIn(recording.messages[shot.message]), w, h));
        // The state strings are compared too, since two states may differ in something the picture
        // does not show.
        EXPECT_EQ(m_form->session().Spiel().StateToString(), stateIn(recording.messages[shot.message]).StateToString());
    }
    EXPECT_EQ(m_form->sb->currentMessage(), QStringLiteral("Spielende ist erreicht. Starten Sie ein neues Spiel."));
    // What came after the last shot: the host's line on the winner.
    m_form->B_NaechsterSchuss->click();
    // The click after the last shot runs through the remaining messages to the end, where no
    // further shot can be asked for.
    EXPECT_TRUE(m_form->isFinished());
    EXPECT_FALSE(m_form->B_NaechsterSchuss->isEnabled());
    EXPECT_EQ(m_form->M_Chat->toPlainText(),
              QStringLiteral("Krachberg: Jeder hat 60 Sekunden für seinen Schuss.\nKrachberg: Spieler hat gewonnen."));
    // The chat line changes no state, so the picture is still the one after the last shot.
    EXPECT_TRUE(shown() == drawingOf(stateIn(recording.messages[timeline.shots().back().message]), w, h));
}

TEST_F(ReplayWindowTest, PlaysByItselfToTheEndWithTheFlightsBetweenTheStates)
{
    // Four shots 200 ms apart, played four times as fast.
    const TRecording recording = playRecordedGame(11, 2, 4, 200);
    open(recording);
    m_form->B_Tempo->click();
    m_form->B_Tempo->click();
    EXPECT_EQ(m_form->speed(), 4);
    EXPECT_EQ(m_form->B_Tempo->text(), QStringLiteral("×4"));
    const TReplayTimeline& timeline = m_form->timeline();
    // The same kind of step list as the window plays, used to look up what its position stands
    // for.
    const std::vector<TReplayStep> steps = timeline.steps(0, timeline.messageCount() - 1, false);
    const int w = m_form->Anzeige->Width();
    const int h = m_form->Anzeige->Height();

    // Stopped in a flight, the window shows the path flown so far over the state before.
    ASSERT_TRUE(waitUntil([&] {
        // The position counts the steps already shown, so the latest is steps[at - 1], and at 0
        // there is none to look at.
        const std::size_t at = m_form->position();
        if (at == 0 || steps[at - 1].flightFrame == 0)
            return false;
        // Pausing inside the condition stops playback as soon as a flight frame is seen; after the
        // wait it could already have moved on.
        m_form->B_Pause->click();
        return true;
    }));
    const TReplayStep in = steps[m_form->position() - 1];
    EXPECT_TRUE(shown() == flightDrawing(timeline, *timeline.shotAt(in.message), in.flightFrame, w, h));

    // The second click resumes from the paused flight.
    m_form->B_Pause->click();
    ASSERT_TRUE(waitUntil([&] { return m_form->isFinished(); }));
    // The limit of four shots leaves this game unfinished, so its last message is a state with a
    // turn still to come, and the status line says so.
    EXPECT_TRUE(shown() == drawingOf(stateIn(recording.messages.back()), w, h));
    EXPECT_EQ(m_form->sb->currentMessage(), QStringLiteral("Mitspieler macht seinen Zug..."));
}

TEST_F(ReplayWindowTest, AFileCutInTheMiddleReplaysUpToTheCut)
{
    const QByteArray bytes = recordingBytes(shortGame());
    const TRecordingRead cut = readRecording(QByteArrayView(bytes).first(bytes.size() / 2));
    ASSERT_EQ(cut.error, QString());
    open(cut.recording);
    m_form->B_Pause->click();
    // The limit of 100 clicks makes a window that never finishes fail the test instead of hanging
    // it.
    for (int k = 0; k < 100 && !m_form->isFinished(); ++k)
        m_form->B_NaechsterSchuss->click();
    ASSERT_TRUE(m_form->isFinished());
    const TReplayTimeline& timeline = m_form->timeline();
    // The cut may fall after a chat line, so the search goes back from the last message to the
    // last state, which is what the window still shows.
    std::int32_t lastState = timeline.messageCount() - 1;
    while (!timeline.isState(lastState))
        --lastState;
    EXPECT_TRUE(shown() == drawingOf(stateIn(cut.recording.messages[lastState]), m_form->Anzeige->Width(),
                                     m_form->Anzeige->Height()));
}

} // namespace
} // namespace krachberg::test
