/*
 * Builds the child widgets once in the constructor, lays them out from the window's current size
 * and writes status and chat text into them. The constructor gives the children no geometry, so a
 * derived window has to call placeFrame() first and again after each resize.
 */
#include "client/PlayerFrame.h"

#include "model/Spiel.h"
#include "toolkit/Fonts.h"
#include "toolkit/Named.h"
#include "toolkit/PaintBox.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>

#include <algorithm>

namespace krachberg {

namespace {

// The chat memo's margin around its text: with Qt's 4 pixels only three lines fit into the
// player window's 57 pixels, with 1 there are four.
constexpr int ChatTextMargin = 1;

} // namespace

TPlayerFrame::TPlayerFrame(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setFont(msSansSerifFont());
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(clSkyBlue.R, clSkyBlue.G, clSkyBlue.B));
    setPalette(sky);
    setAutoFillBackground(true);
    resize(DesignWidth, DesignHeight);

    sb = named(new QStatusBar(this), "sb");

    Anzeige = named(new TPaintBox(this), "Anzeige");
    Anzeige->setFont(arialFont());
    Anzeige->setBackgroundColour(clSkyBlue);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    // Qt hands the window's palette down to its children, so without a colour of its own the panel
    // would be sky blue too.
    QPalette face = Panel1->palette();
    face.setColor(QPalette::Window, style()->standardPalette().color(QPalette::Button));
    Panel1->setPalette(face);
    Panel1->setAutoFillBackground(true);

    M_Chat = named(new QPlainTextEdit(Panel1), "M_Chat");
    M_Chat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Chat->document()->setDocumentMargin(ChatTextMargin);
}

void TPlayerFrame::placeFrame()
{
    const int w = width();
    const int h = height();
    sb->setGeometry(0, h - StatusBarHeight, w, StatusBarHeight);
    Panel1->setGeometry(0, h - StatusBarHeight - PanelHeight, w, PanelHeight);
    // In a window 150 high, 150 - 24 - 147 gives -21, so the height is held at 0.
    Anzeige->setGeometry(0, 0, w, std::max(0, h - StatusBarHeight - PanelHeight));
}

void TPlayerFrame::setStatusText(const QString& text)
{
    sb->showMessage(text);
}

void TPlayerFrame::appendChatLine(const QString& line)
{
    // A separate cursor puts the line at the end wherever the player's own cursor stands.
    QTextCursor end(M_Chat->document());
    end.movePosition(QTextCursor::End);
    // An empty document already has one block, which the first line fills. After an empty first
    // line isEmpty() still holds, and only the count starts a new block.
    if (m_chatLines > 0 || !M_Chat->document()->isEmpty())
        end.insertBlock();
    end.insertText(line);
    ++m_chatLines;
    M_Chat->verticalScrollBar()->setValue(M_Chat->verticalScrollBar()->maximum());
}

} // namespace krachberg
