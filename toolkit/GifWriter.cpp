#include "toolkit/GifWriter.h"

#include "model/Colours.h"

#include <QFile>

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace krachberg {

namespace {

// A GIF's colour table holds at most this many colours.
constexpr int MaxTableColours = 256;

constexpr std::uint32_t rgbOf(TColor c)
{
    return (std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B;
}

// The colours of the battlefield (Colours.h), the black of texts first: 14, in a table of 16.
constexpr int GlobalColourCount = 14;
// The last two entries only fill the table up to a power of two and are never looked up.
constexpr std::array<std::uint32_t, 16> GlobalColours{
    rgbOf(clBlack),  rgbOf(clWhite), rgbOf(clSkyBlue), rgbOf(clMaroon), rgbOf(clGray),    rgbOf(clGreen),
    rgbOf(clRed),    rgbOf(clPurple), rgbOf(clBlue),   rgbOf(clOlive),  rgbOf(clAqua),    rgbOf(clFuchsia),
    rgbOf(clTeal),   rgbOf(clNavy),  rgbOf(clBlack),   rgbOf(clBlack)};

// A GIF colour table's size is a power of two, so the list is padded with black: 5 colours give a
// table of 8, the last 3 black.
ColorMapObject* makeMap(const std::vector<std::uint32_t>& colours)
{
    int size = 2;
    while (size < static_cast<int>(colours.size()))
        size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (map == nullptr)
        return nullptr;
    for (int k = 0; k < size; ++k) {
        const std::uint32_t c = k < static_cast<int>(colours.size()) ? colours[k] : 0;
        map->Colors[k] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                      static_cast<GifByteType>(c)};
    }
    return map;
}

// Colour to table index, for the 256 colours a table can hold at most: open addressing in a
// table four times as large, so a look-up takes a probe or two.
class TColourIndex {
public:
    TColourIndex() { m_keys.fill(Empty); }

    // The caller keeps to 256 different colours, so at least three quarters of the slots stay
    // Empty and the probing here and in find() comes to an end. Adding a colour again replaces its
    // index.
    void add(std::uint32_t colour, int index)
    {
        std::size_t k = slot(colour);
        while (m_keys[k] != Empty && m_keys[k] != colour)
            k = (k + 1) % Size;
        m_keys[k] = colour;
        m_values[k] = static_cast<std::int16_t>(index);
    }

    // The colour's index, or -1.
    int find(std::uint32_t colour) const
    {
        for (std::size_t k = slot(colour);; k = (k + 1) % Size) {
            if (m_keys[k] == colour)
                return m_values[k];
            if (m_keys[k] == Empty)
                return -1;
        }
    }

private:
    static constexpr std::size_t Size = 4 * MaxTableColours;
    // No colour has a bit above the low 24.
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    // The product wraps at 32 bits and its top 10 bits are the slot, 0..1023, which fits Size =
    // 1024; changing Size means changing the shift. Colour 1 lands in slot 632.
    static std::size_t slot(std::uint32_t colour) { return (colour * 2654435761u) >> 22; }

    std::array<std::uint32_t, Size> m_keys;
    std::array<std::int16_t, Size> m_values{};
};

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

} // namespace

TGifWriter::TGifWriter(const QString& path, int width, int height) : m_width(width), m_height(height)
{
    // Opened here rather than by giflib, which makes its files readable by their owner only:
    // a picture is made to be shared, and the user's umask says how far.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    int error = 0;
    // Once this succeeds the descriptor belongs to giflib, and EGifCloseFile closes it.
    m_gif = EGifOpenFileHandle(fd, &error);
    if (m_gif == nullptr) {
        ::close(fd);
        fail(QStringLiteral("cannot write %1").arg(path), error);
        return;
    }
    // Extensions need GIF89; this has to come before the screen descriptor, since the version is
    // written with it.
    EGifSetGifVersion(m_gif, true);
    ColorMapObject* global = makeMap(std::vector<std::uint32_t>(GlobalColours.begin(), GlobalColours.end()));
    const int put = EGifPutScreenDesc(m_gif, width, height, 8, 2, global);
    // giflib keeps a copy of its own, so this one is freed whether or not the call succeeded.
    GifFreeMapObject(global);
    if (put != GIF_OK) {
        fail(QStringLiteral("cannot write %1").arg(path), m_gif->Error);
        return;
    }
    // The application extension that makes viewers loop the animation for ever.
    const GifByteType loop[3] = {1, 0, 0};
    // The data block is 1 followed by a 16-bit loop count, low byte first; a count of 0 means
    // without end.
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(m_gif, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(m_gif, 3, loop) != GIF_OK ||
        EGifPutExtensionTrailer(m_gif) != GIF_OK)
        fail(QStringLiteral("cannot write %1").arg(path), m_gif->Error);
}

TGifWriter::~TGifWriter()
{
    close();
}

// Only the first error is kept, as later ones tend to follow from it. The result is false so that
// callers can return it directly.
bool TGifWriter::fail(const QString& what, int giflibError)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(GifErrorString(giflibError)));
    return false;
}

namespace {

// The rectangle where `now` differs from `before` (both width x height); the whole picture
// when there is no frame before, one pixel for a frame that changed nothing.
TRect changedRect(const std::vector<std::uint32_t>& now, const std::vector<std::uint32_t>& before, int width,
                  int height)
{
    if (before.empty())
        return {0, 0, width, height};
    const auto w = static_cast<std::size_t>(width);
    TRect r{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* a = now.data() + y * w;
        const std::uint32_t* b = before.data() + y * w;
        if (std::equal(a, a + w, b))
            continue;
        int left = 0;
        while (a[left] == b[left])
            ++left;
        int right = width;
        while (a[right - 1] == b[right - 1])
            --right;
        r.left = std::min(r.left, left);
        r.right = std::max(r.right, right);
        r.top = std::min(r.top, y);
        r.bottom = y + 1;
    }
    if (r.right == 0)
        return {0, 0, 1, 1};
    return r;
}

// Indices into the global table where it has every colour of the rectangle (local stays
// empty), else into a table of the frame's own, which local holds. False when the rectangle
// has more colours than a table holds.
bool indexColours(const std::vector<std::uint32_t>& frame, std::size_t width, const TRect& r, TColourIndex& index,
                  std::vector<std::uint32_t>& local)
{
    for (int k = 0; k < GlobalColourCount; ++k)
        index.add(GlobalColours[k], k);
    bool global = true;
    for (int y = r.top; y < r.bottom && global; ++y)
        for (int x = r.left; x < r.right && global; ++x)
            global = index.find(frame[y * width + x]) >= 0;
    if (global)
        return true;
    index = TColourIndex();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t c = frame[y * width + x];
            if (index.find(c) >= 0)
                continue;
            if (static_cast<int>(local.size()) == MaxTableColours)
                return false;
            index.add(c, static_cast<int>(local.size()));
            local.push_back(c);
        }
    return true;
}

// Writes the rectangle of the frame with its delay; false when giflib failed (its error is on
// the file).
bool putFrame(GifFileType* gif, const std::vector<std::uint32_t>& frame, std::size_t width, const TRect& r,
              const TColourIndex& index, const std::vector<std::uint32_t>& local, int delayCs)
{
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
        return false;
    ColorMapObject* map = local.empty() ? nullptr : makeMap(local);
    const int put = EGifPutImageDesc(gif, r.left, r.top, r.right - r.left, r.bottom - r.top, false, map);
    if (map != nullptr)
        GifFreeMapObject(map);
    if (put != GIF_OK)
        return false;
    std::vector<GifPixelType> line(static_cast<std::size_t>(r.right - r.left));
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            line[x - r.left] = static_cast<GifPixelType>(index.find(frame[y * width + x]));
        if (EGifPutLine(gif, line.data(), static_cast<int>(line.size())) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

bool TGifWriter::addFrame(const std::uint32_t* pixels, int stride, int delayCs)
{
    if (!isOk() || m_gif == nullptr)
        return false;
    const auto width = static_cast<std::size_t>(m_width);
    m_frame.resize(width * m_height);
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * stride;
        std::uint32_t* to = m_frame.data() + y * width;
        for (std::size_t x = 0; x < width; ++x)
            to[x] = from[x] & 0xFFFFFFu;
    }
    const TRect r = changedRect(m_frame, m_previous, m_width, m_height);
    TColourIndex index;
    std::vector<std::uint32_t> local;
    if (!indexColours(m_frame, width, r, index, local)) {
        m_error = QStringLiteral("a frame has more than %1 colours").arg(MaxTableColours);
        return false;
    }
    if (!putFrame(m_gif, m_frame, width, r, index, local, delayCs))
        return fail(QStringLiteral("cannot write a frame"), m_gif->Error);
    std::swap(m_previous, m_frame);
    ++m_frames;
    return true;
}

// May be called repeatedly, and the destructor calls it too; with no file open it only tells
// whether an error was recorded.
bool TGifWriter::close()
{
    if (m_gif == nullptr)
        return isOk();
    int error = 0;
    const bool closed = EGifCloseFile(m_gif, &error) == GIF_OK;
    // Cleared even when closing failed, so that a later call does not hand the same pointer to
    // giflib again.
    m_gif = nullptr;
    if (!closed)
        return fail(QStringLiteral("cannot finish the picture"), error);
    return isOk();
}

} // namespace krachberg
