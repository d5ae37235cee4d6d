#pragma once

#include "model/Surface.h"

#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

namespace krachberg {

// The battlefield view (the windows' Anzeige). The model draws into an image of the widget's
// size; the widget shows the last drawing whenever Qt repaints it, so an uncovered window shows
// the battlefield again. A resize starts a new image of the new size in the background colour.
// Texts are written in the widget's font, without antialiasing; each text is laid out and
// rasterised once and then only copied, as the glyphs fall the same at every whole-pixel
// position.
class TPaintBox : public QWidget, public TSurface {
    Q_OBJECT

public:
    explicit TPaintBox(QWidget* parent = nullptr);

    int Width() const override;
    int Height() const override;
    void setPixel(int x, int y, TColor colour) override;
    void setPixels(std::span<const TPixelPos> pixels, TColor colour) override;
    void clear() override;
    void setFillColour(TColor colour) override;
    void setFontColour(TColor colour) override;
    void fillRect(int left, int top, int right, int bottom) override;
    void frameRect(int left, int top, int right, int bottom, TColor colour) override;
    void textOut(int x, int y, const std::string& text) override;
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;

    // The last drawing, as large as the widget.
    const QImage& image();

    void setBackgroundColour(TColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followSize();
    void followFont();
    void changed();
    void fillClipped(int left, int top, int right, int bottom, TColor colour);
    TColor ownFontColour() const;
    // A text as this font writes it: its advance and the pixels of its glyphs, relative to the
    // text's top-left corner.
    struct TTextPicture {
        int advance = 0;
        std::vector<QPoint> glyphs;
    };
    const TTextPicture& textPicture(const std::string& text);
    void forgetTexts();

    QImage m_canvas;
    // The canvas's size and line length, asked for by every fill.
    QSize m_canvasSize;
    qsizetype m_canvasStride = 0;
    // The widget's font without antialiasing: every glyph pixel is the font colour.
    QFont m_textFont;
    // The font's metrics and the texts written so far, kept from drawing to drawing until the
    // font changes.
    QFontMetrics m_textMetrics;
    std::unordered_map<std::string, TTextPicture> m_textPictures;
    bool m_repaintRequested = false;
    TColor m_background = clSkyBlue;
    TColor m_fillColour = clSkyBlue;
    TColor m_fontColour = clBlack;
};

} // namespace krachberg
