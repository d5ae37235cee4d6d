#include "toolkit/PaintBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace krachberg {

namespace {

QRgb toRgb(TColor colour)
{
    return qRgb(colour.R, colour.G, colour.B);
}

// So many different texts are never written by the game; a cache this full starts again.
constexpr std::size_t MaxCachedTexts = 512;

// Images from this size on are mapped pages of their own.
constexpr int LargeAllocationBytes = 256 * 1024;

// Once a large block is freed, glibc raises its threshold for mapping blocks and serves the
// next images from the heap, at alignments that make copying them to the screen several times
// slower on some processors (measured: 3.4 instead of 0.6 ms for a 1920x1080 repaint). A fixed
// threshold keeps every battlefield image and backing store on its own pages.
void keepLargeImagesMapped()
{
    static const bool kept = [] {
#ifdef __GLIBC__
        return mallopt(M_MMAP_THRESHOLD, LargeAllocationBytes) == 1;
#else
        return false;
#endif
    }();
    (void)kept;
}

void setUpTextPainter(QPainter& painter, const QFont& font)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
}

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), m_textMetrics(font())
{
    keepLargeImagesMapped();
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_fontColour = ownFontColour();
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

void TPaintBox::setPixel(int x, int y, TColor colour)
{
    followSize();
    if (x < 0 || y < 0 || x >= m_canvas.width() || y >= m_canvas.height())
        return;
    reinterpret_cast<QRgb*>(m_canvas.scanLine(y))[x] = toRgb(colour);
    changed();
}

void TPaintBox::setPixels(std::span<const TPixelPos> pixels, TColor colour)
{
    followSize();
    const QRgb rgb = toRgb(colour);
    const int w = m_canvas.width();
    const int h = m_canvas.height();
    uchar* const bits = m_canvas.bits();
    const qsizetype stride = m_canvas.bytesPerLine();
    for (const TPixelPos& p : pixels)
        if (p.X >= 0 && p.Y >= 0 && p.X < w && p.Y < h)
            reinterpret_cast<QRgb*>(bits + p.Y * stride)[p.X] = rgb;
    changed();
}

void TPaintBox::clear()
{
    followSize();
    m_canvas.fill(toRgb(m_background));
    m_fillColour = m_background;
    m_fontColour = ownFontColour();
    changed();
}

void TPaintBox::setFillColour(TColor colour)
{
    m_fillColour = colour;
}

void TPaintBox::setFontColour(TColor colour)
{
    m_fontColour = colour;
}

void TPaintBox::fillRect(int left, int top, int right, int bottom)
{
    followSize();
    fillClipped(left, top, right, bottom, m_fillColour);
}

void TPaintBox::frameRect(int left, int top, int right, int bottom, TColor colour)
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
void TPaintBox::textOut(int x, int y, const std::string& text)
{
    followSize();
    const TTextPicture& picture = textPicture(text);
    fillClipped(x, y, x + picture.advance, y + m_textMetrics.height(), m_fillColour);

    const QRgb rgb = toRgb(m_fontColour);
    const int w = m_canvas.width();
    const int h = m_canvas.height();
    uchar* const bits = m_canvas.bits();
    const qsizetype stride = m_canvas.bytesPerLine();
    for (const QPoint& glyph : picture.glyphs) {
        const int px = x + glyph.x();
        const int py = y + glyph.y();
        if (px >= 0 && py >= 0 && px < w && py < h)
            reinterpret_cast<QRgb*>(bits + py * stride)[px] = rgb;
    }
}

int TPaintBox::textWidth(const std::string& text)
{
    return textPicture(text).advance;
}

int TPaintBox::textHeight(const std::string&)
{
    return m_textMetrics.height();
}

// The glyphs are drawn once, with a margin of a line height all round for overhangs, into a
// transparent image; every pixel the painter set belongs to them.
const TPaintBox::TTextPicture& TPaintBox::textPicture(const std::string& text)
{
    const auto known = m_textPictures.find(text);
    if (known != m_textPictures.end())
        return known->second;
    if (m_textPictures.size() >= MaxCachedTexts)
        m_textPictures.clear();

    const QString s = QString::fromUtf8(text);
    TTextPicture picture;
    picture.advance = m_textMetrics.horizontalAdvance(s);
    const int margin = std::max(m_textMetrics.height(), 1);
    const int maxWidth = std::max(m_textMetrics.boundingRect(s).width(), picture.advance);
    QImage glyphs(maxWidth + 2 * margin, m_textMetrics.height() + 2 * margin,
                  QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    {
        QPainter painter(&glyphs);
        setUpTextPainter(painter, m_textFont);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(margin, margin + m_textMetrics.ascent()), s);
    }
    for (int gy = 0; gy < glyphs.height(); ++gy) {
        const QRgb* line = reinterpret_cast<const QRgb*>(glyphs.constScanLine(gy));
        for (int gx = 0; gx < glyphs.width(); ++gx)
            if (qAlpha(line[gx]) != 0)
                picture.glyphs.emplace_back(gx - margin, gy - margin);
    }
    return m_textPictures.emplace(text, std::move(picture)).first->second;
}

void TPaintBox::forgetTexts()
{
    m_textMetrics = QFontMetrics(m_textFont, &m_canvas);
    m_textPictures.clear();
}

const QImage& TPaintBox::image()
{
    followSize();
    return m_canvas;
}

void TPaintBox::setBackgroundColour(TColor colour)
{
    m_background = colour;
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    m_repaintRequested = false;
    followSize();
    QPainter painter(this);
    // On a scaled desktop each pixel of the drawing becomes a block of screen pixels, sharp,
    // never blended with its neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(event->rect(), m_canvas, event->rect());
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
    if (m_canvasSize == size())
        return;
    m_canvas = QImage(size(), QImage::Format_RGB32);
    m_canvasSize = m_canvas.size();
    m_canvasStride = m_canvas.bytesPerLine();
    m_canvas.fill(toRgb(m_background));
    forgetTexts();
    changed();
}

// A drawing makes hundreds of changes; one request covers them all until the next paint event.
void TPaintBox::changed()
{
    if (m_repaintRequested)
        return;
    m_repaintRequested = true;
    update();
}

void TPaintBox::fillClipped(int left, int top, int right, int bottom, TColor colour)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_canvasSize.width());
    bottom = std::min(bottom, m_canvasSize.height());
    if (right <= left || bottom <= top)
        return;
    const QRgb rgb = toRgb(colour);
    // One detach for the whole rectangle; scanLine would check for one on every row.
    const qsizetype stride = m_canvasStride;
    uchar* row = m_canvas.bits() + top * stride + left * sizeof(QRgb);
    const int n = right - left;
    const int rows = bottom - top;
    // The ground's columns are two to three pixels wide in a window of the usual size and many
    // rows high; two pixels go in one 64-bit store.
    const std::uint64_t pair = (std::uint64_t{rgb} << 32) | rgb;
    auto store = [](uchar* at, auto value) { std::memcpy(at, &value, sizeof value); };
    if (n == 2 || n == 3) {
        const bool third = n == 3;
        for (int y = 0; y < rows; ++y, row += stride) {
            store(row, pair);
            if (third)
                store(row + 2 * sizeof(QRgb), rgb);
        }
    } else {
        for (int y = 0; y < rows; ++y, row += stride) {
            int x = 0;
            for (; x + 2 <= n; x += 2)
                store(row + x * sizeof(QRgb), pair);
            if (x < n)
                store(row + x * sizeof(QRgb), rgb);
        }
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
    m_textFont = font();
    m_textFont.setStyleStrategy(QFont::StyleStrategy(m_textFont.styleStrategy() | QFont::NoAntialias));
    forgetTexts();
}

TColor TPaintBox::ownFontColour() const
{
    const QColor c = palette().color(QPalette::WindowText);
    return TColor{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                  static_cast<std::uint8_t>(c.blue())};
}

} // namespace krachberg
