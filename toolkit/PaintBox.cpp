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

// So many different texts are never written by the game; a cache this full starts again.
constexpr std::size_t MaxCachedAdvances = 1024;

void setUpTextPainter(QPainter& painter, const QFont& font)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
}

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), textMetrics(font())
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

void TPaintBox::SetPixels(std::span<const TPixelPos> pixels, TColor colour)
{
    followSize();
    const QRgb rgb = toRgb(colour);
    const int w = canvas.width();
    const int h = canvas.height();
    uchar* const bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    for (const TPixelPos& p : pixels)
        if (p.X >= 0 && p.Y >= 0 && p.X < w && p.Y < h)
            reinterpret_cast<QRgb*>(bits + p.Y * stride)[p.X] = rgb;
    changed();
}

// The image is made the painter's own before the painter starts: nothing may detach it while
// the painter is open, so image() hands it out only by reference.
void TPaintBox::BeginDrawing()
{
    followSize();
    if (drawingPainter || canvas.isNull())
        return;
    canvas.bits();
    drawingPainter.emplace(&canvas);
    setUpTextPainter(*drawingPainter, textFont);
}

void TPaintBox::EndDrawing()
{
    drawingPainter.reset();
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
    fillClipped(x, y, x + advance(text), y + textMetrics.height(), fillColour);

    const QString s = QString::fromUtf8(text);
    const QPoint baseline(x, y + textMetrics.ascent());
    if (drawingPainter) {
        drawingPainter->setPen(QColor(toRgb(fontColour)));
        drawingPainter->drawText(baseline, s);
        return;
    }
    QPainter painter(&canvas);
    setUpTextPainter(painter, textFont);
    painter.setPen(QColor(toRgb(fontColour)));
    painter.drawText(baseline, s);
}

int TPaintBox::TextWidth(const std::string& text)
{
    return advance(text);
}

int TPaintBox::TextHeight(const std::string&)
{
    return textMetrics.height();
}

int TPaintBox::advance(const std::string& text)
{
    const auto known = advances.find(text);
    if (known != advances.end())
        return known->second;
    if (advances.size() >= MaxCachedAdvances)
        advances.clear();
    const int width = textMetrics.horizontalAdvance(QString::fromUtf8(text));
    advances.emplace(text, width);
    return width;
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
    drawingPainter.reset();
    canvas = QImage(size(), QImage::Format_RGB32);
    canvas.fill(toRgb(background));
    textMetrics = QFontMetrics(textFont, &canvas);
    advances.clear();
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
    textMetrics = QFontMetrics(textFont, &canvas);
    advances.clear();
    if (drawingPainter)
        drawingPainter->setFont(textFont);
}

TColor TPaintBox::ownFontColour() const
{
    const QColor c = palette().color(QPalette::WindowText);
    return TColor{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                  static_cast<std::uint8_t>(c.blue())};
}

} // namespace krachberg
