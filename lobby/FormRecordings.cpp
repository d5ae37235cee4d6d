/*
 * Lists the recordings found in one folder and opens a replay window for the chosen one. refresh()
 * rebuilds the list and stores each file's path in its entry; B_AbspielenClick() takes the path
 * from the current entry and reads the file anew. The Play button follows whether there is a
 * current entry, so it is off while the list shows only its notice.
 */
#include "lobby/FormRecordings.h"

#include "client/FormReplay.h"
#include "client/RecordingSummary.h"
#include "host/FileRecorder.h"
#include "protocol/Recording.h"
#include "toolkit/DesignLayout.h"
#include "toolkit/ErrorReport.h"
#include "toolkit/Fonts.h"

#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace krachberg {

namespace {

constexpr int FormWidth = 420;
constexpr int FormHeight = 300;

// "game-20261224-163729-2.krb" as "24.12.2026 16:37:29 (2)".
QString caption(const QString& name)
{
    const QDateTime start = QDateTime::fromString(name.mid(5, 15), QStringLiteral("yyyyMMdd-HHmmss"));
    // The start time fills positions 5 to 19, so a dash from 20 on begins the counter. In the
    // example the dash is at 20 and the name has 26 characters: 26 - 20 - 5 leaves one, "2", the 5
    // being the dash and ".krb".
    const qsizetype dash = name.indexOf(QLatin1Char('-'), 20);
    const QString more = dash < 0 ? QString() : QStringLiteral(" (%1)").arg(name.mid(dash + 1, name.size() - dash - 5));
    return start.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + more;
}

} // namespace

TFormRecordings::TFormRecordings(QString folder, QWidget* parent) : QWidget(parent, Qt::Window), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("FormRecordings"));
    setWindowTitle(QStringLiteral("Aufnahmen"));
    setFont(msSansSerifFont());
    resize(FormWidth, FormHeight);
    LB_Aufnahmen = new QListWidget(this);
    LB_Aufnahmen->setObjectName(QStringLiteral("LB_Aufnahmen"));
    // The list ends at 8 + 251 = 259, eight pixels above the button at 267.
    LB_Aufnahmen->setGeometry(8, 8, FormWidth - 16, FormHeight - 49);
    B_Abspielen = new QPushButton(QStringLiteral("Abspielen"), this);
    B_Abspielen->setObjectName(QStringLiteral("B_Abspielen"));
    B_Abspielen->setGeometry(8, FormHeight - 33, 97, 25);
    setAnchors(LB_Aufnahmen, {.growX = 1, .growY = 1});
    setAnchors(B_Abspielen, {.shiftY = 1});
    followDesignLayout(this, QSize(FormWidth, FormHeight));
    connect(B_Abspielen, &QPushButton::clicked, this, &TFormRecordings::B_AbspielenClick);
    connect(LB_Aufnahmen, &QListWidget::itemDoubleClicked, this, &TFormRecordings::B_AbspielenClick);
}

void TFormRecordings::refresh()
{
    QStringList names;
    for (const QString& name : QDir(m_folder).entryList(QDir::Files))
        if (TFileRecorder::isRecordingName(name))
            names << name;
    // The time in the name has a fixed width and starts with the year, so descending names put
    // later seconds first.
    std::sort(names.begin(), names.end(), std::greater<>());
    LB_Aufnahmen->clear();
    for (const QString& name : names) {
        const QString path = QDir(m_folder).filePath(name);
        // Each file is read whole once per refresh; the folder keeps only the last games,
        // and a file is read only up to MaxRecordingBytes.
        const TRecordingRead read = readRecordingFile(path);
        // An unreadable file stays in the list, with its error in place of the summary.
        const QString details = read.error.isEmpty() ? summaryText(summarize(read.recording)) : read.error;
        const QString text = caption(name) + QStringLiteral(" – ") + details;
        auto* item = new QListWidgetItem(text, LB_Aufnahmen);
        item->setToolTip(text);
        item->setData(Qt::UserRole, path);
    }
    if (LB_Aufnahmen->count() > 0) {
        LB_Aufnahmen->setCurrentRow(0);
    } else {
        // An empty list says why.
        auto* none = new QListWidgetItem(QString::fromUtf8(NoRecordingsNotice), LB_Aufnahmen);
        // Without flags the notice can be neither selected nor activated, so it does not pass for
        // a recording.
        none->setFlags(Qt::NoItemFlags);
    }
    B_Abspielen->setEnabled(LB_Aufnahmen->currentItem() != nullptr);
}

void TFormRecordings::B_AbspielenClick()
{
    const QListWidgetItem* item = LB_Aufnahmen->currentItem();
    // Nothing is current while only the notice is shown.
    if (item == nullptr)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    // The file may have changed or vanished since refresh(), so its error is checked again here.
    TRecordingRead read = readRecordingFile(path);
    if (!read.error.isEmpty()) {
        reportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), read.error));
        return;
    }
    // The timeline is a temporary that ends with this condition, before the recording is moved
    // into the replay window.
    if (TReplayTimeline(read.recording).firstState() < 0) {
        reportError(QStringLiteral("%1: holds no game state").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Earlier replay windows stay open; only the pointer moves on to the newest. As children of
    // this window they are destroyed with it at the latest.
    m_lastReplay = new TFormReplay(std::move(read.recording), item->text(), this);
    m_lastReplay->show();
}

} // namespace krachberg
