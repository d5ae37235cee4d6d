#pragma once

#include "model/ViewSize.h"

#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QStatusBar;

namespace krachberg {

class TPaintBox;

// What the player window and the replay window share: on the sky-blue ground the battlefield
// (Anzeige) above, the panel (Panel1) for each window's own controls with the chat memo
// (M_Chat) in it, the status bar (sb) along the bottom. At the design size the battlefield is
// the view size; the panel and the status bar keep their heights whatever the window's size.
class TPlayerFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int PanelHeight = 147;
    static constexpr int StatusBarHeight = 24;
    static constexpr int DesignWidth = ViewWidth;
    static constexpr int DesignHeight = ViewHeight + PanelHeight + StatusBarHeight;

    QStatusBar* sb;
    TPaintBox* Anzeige;
    QFrame* Panel1;
    QPlainTextEdit* M_Chat;

protected:
    explicit TPlayerFrame(QWidget* parent);

    // Anzeige takes what the panel and the status bar leave; the panel keeps to the bottom,
    // above the status bar.
    void placeFrame();
    void setStatusText(const QString& text);
    // Each chat line is a line of its own, the newest last, with no line break after it: the
    // memo then shows as many of the latest lines as fit, the newest at the bottom. Text the
    // player typed into the memo stays on its own line above the new one.
    void appendChatLine(const QString& line);

private:
    // The chat lines shown so far; the first may be empty and still be a line.
    int m_chatLines = 0;
};

} // namespace krachberg
