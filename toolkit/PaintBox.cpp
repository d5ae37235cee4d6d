#include "toolkit/PaintBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace krachberg {

namespace {

QRgb toRgb(TColor colour)
{
    return qRgb(colour.R, colour.G, colour.B);
}

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fontColour = ownFontColour();
    followFont();
    followSize();
}

int TPaintBox::Width() const
{
    return width();
}

int TPaintBox::Height() const
{
    return height();
}

void TPaintBox::SetPixel(int x, int y, TColor colour)
{
    followSize();
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height())
        return;
    reinterpret_cast<QRgb*>(canvas.scanLine(y))[x] = toRgb(colour);
    changed();
}

void TPaintBox::Clear()
{
    followSize();
    canvas.fill(toRgb(background));
    fillColour = background;
    fontColour = ownFontColour();
    changed();
}

void TPaintBox::SetFillColour(TColor colour)
{
    fillColour = colour;
}

void TPaintBox::SetFontColour(TColor colour)
{
    fontColour = colour;
}

void TPaintBox::FillRect(int left, int top, int right, int bottom)
{
    followSize();
    fillClipped(left, top, right, bottom, fillColour);
}

void TPaintBox::FrameRect(int left, int top, int right, int bottom, TColor colour)
{
    followSize();
    if (right <= left || bottom <= top)
        return;
    fillClipped(left, top, right, top + 1, colour);
    fillClipped(left, bottom - 1, right, bottom, colour);
    fillClipped(left, top, left + 1, bottom, colour);
    fillClipped(right - 1, top, right, bottom, colour);
}

// The text's cell, its advance wide and its font's height high, takes the fill colour first;
// the glyphs then stand on the baseline one ascent below the top.
void TPaintBox::TextOut(int x, int y, const std::string& text)
{
    followSize();
    const QString s = QString::fromUtf8(text);
    const QFontMetrics metrics(textFont, &canvas);
    fillClipped(x, y, x + metrics.horizontalAdvance(s), y + metrics.height(), fillColour);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(textFont);
    painter.setPen(QColor(toRgb(fontColour)));
    painter.drawText(x, y + metrics.ascent(), s);
}

int TPaintBox::TextWidth(const std::string& text)
{
    return QFontMetrics(textFont, &canvas).horizontalAdvance(QString::fromUtf8(text));
}

int TPaintBox::TextHeight(const std::string&)
{
    return QFontMetrics(textFont, &canvas).height();
}

const QImage& TPaintBox::image()
{
    followSize();
    return canvas;
}

void TPaintBox::setBackgroundColour(TColor colour)
{
    background = colour;
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    repaintRequested = false;
    followSize();
    QPainter painter(this);
    painter.drawImage(event->rect(), canvas, event->rect());
}

void TPaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followSize();
}

// The widget's size can change before its resize event arrives (a hidden window is laid out
// without one), so every drawing first makes the image follow it.
void TPaintBox::followSize()
{
    if (canvas.size() == size())
        return;
    canvas = QImage(size(), QImage::Format_RGB32);
    canvas.fill(toRgb(background));
    changed();
}

// A drawing makes hundreds of changes; one request covers them all until the next paint event.
void TPaintBox::changed()
{
    if (repaintRequested)
        return;
    repaintRequested = true;
    update();
}

void TPaintBox::fillClipped(int left, int top, int right, int bottom, TColor colour)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, canvas.width());
    bottom = std::min(bottom, canvas.height());
    if (right <= left || bottom <= top)
        return;
    const QRgb rgb = toRgb(colour);
    // One detach for the whole rectangle; scanLine would check for one on every row.
    uchar* const bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(line + left, line + right, rgb);
    }
    changed();
}

void TPaintBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        followFont();
}

void TPaintBox::followFont()
{
    textFont = font();
    textFont.setStyleStrategy(QFont::StyleStrategy(textFont.styleStrategy() | QFont::NoAntialias));
}

TColor TPaintBox::ownFontColour() const
{
    const QColor c = palette().color(QPalette::WindowText);
    return TColor{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                  static_cast<std::uint8_t>(c.blue())};
}

} // namespace krachberg
