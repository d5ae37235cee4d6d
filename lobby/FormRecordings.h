#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "client/FormReplay.h"

class QListWidget;
class QPushButton;

namespace krachberg {



// The list's only line while it has no recording.
inline constexpr const char* NoRecordingsNotice =
    "Noch keine Aufnahmen. Jedes Spiel, das Sie spielen oder anbieten, wird hier aufgenommen.";

// "Aufnahmen": the games that the lobby's host and its player windows recorded, the newest
// first, each shown by the time it started, its players, winner and shots; "Abspielen" (or a
// double click) opens a replay window for it.
class TFormRecordings : public QWidget {
    Q_OBJECT

public:
    TFormRecordings(QString folder, QWidget* parent = nullptr);

    // Reads the folder again.
    void refresh();
    // The replay window opened last, null before the first.
    TFormReplay* lastReplay() const { return m_lastReplay.data(); }

    QListWidget* LB_Aufnahmen;
    QPushButton* B_Abspielen;

private:
    void B_AbspielenClick();

    QString m_folder;
    // Each replay window deletes itself when closed.
    QPointer<TFormReplay> m_lastReplay;
};

} // namespace krachberg
