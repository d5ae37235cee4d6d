#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "client/FormReplay.h"

class QListWidget;
class QPushButton;

namespace krachberg {



// "Aufnahmen": the games that the lobby's host recorded, the newest first, each shown by the
// time it started; "Abspielen" (or a double click) opens a replay window for it.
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
