/*
 * Builds the windows' fonts from lists of family names, keeping the first one that the font
 * database knows.
 */
#include "toolkit/Fonts.h"

#include <QFontDatabase>

namespace krachberg {

namespace {

constexpr int WindowFontPixels = 11;

} // namespace

QFont fontByName(const QStringList& families, int pixelSize)
{
    QFont font;
    // The whole list stays in force when the loop below finds none of them installed.
    font.setFamilies(families);
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamilies({family});
            break;
        }
    }
    font.setPixelSize(pixelSize);
    return font;
}

QFont arialFont()
{
    return fontByName({"Arial", "Liberation Sans"}, WindowFontPixels);
}

QFont msSansSerifFont()
{
    return fontByName({"MS Sans Serif", "Liberation Sans"}, WindowFontPixels);
}

} // namespace krachberg
