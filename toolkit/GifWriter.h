#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct GifFileType;

namespace krachberg {

// An animated GIF written frame by frame with giflib, looping for ever. Every frame is the
// whole picture; only the rectangle that changed since the frame before is stored, in a
// colour table that holds each of its colours exactly (no dithering, no nearest colour): the
// battlefield's few colours come first in the global table, any other colour goes into a
// table of the frame's own.
class TGifWriter {
public:
    TGifWriter(const QString& path, int width, int height);
    ~TGifWriter();
    TGifWriter(const TGifWriter&) = delete;
    TGifWriter& operator=(const TGifWriter&) = delete;

    // False once anything failed; error() says what.
    bool isOk() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // One frame of width x height pixels, 0xRRGGBB in the low 24 bits, rows stride pixels
    // apart, shown for delayCs hundredths of a second.
    bool addFrame(const std::uint32_t* pixels, int stride, int delayCs);
    // Ends the file; the writer takes no more frames.
    bool close();

    int frames() const { return m_frames; }

private:
    bool fail(const QString& what, int giflibError);

    GifFileType* m_gif = nullptr;
    int m_width = 0;
    int m_height = 0;
    // The frame before and the one being written, swapped after each frame.
    std::vector<std::uint32_t> m_previous;
    std::vector<std::uint32_t> m_frame;
    int m_frames = 0;
    QString m_error;
};

} // namespace krachberg
