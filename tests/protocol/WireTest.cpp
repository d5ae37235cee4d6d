#include "protocol/Wire.h"

#include <gtest/gtest.h>

using namespace krachberg;

TEST(Wire, EveryByteComesBackUnchanged)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const QByteArray one(1, static_cast<char>(b));
        const QString text = fromWire(one);
        EXPECT_EQ(text.size(), 1);
        EXPECT_EQ(toWire(text), one);
        all.append(one);
    }
    EXPECT_EQ(toWire(fromWire(all)), all);
}

TEST(Wire, EuroSignAndUmlautsHaveTheirWindows1252Bytes)
{
    const QString text = QStringLiteral(u"€ äöüÄÖÜß");
    const QByteArray bytes("\x80 \xE4\xF6\xFC\xC4\xD6\xDC\xDF");
    EXPECT_EQ(toWire(text), bytes);
    EXPECT_EQ(fromWire(bytes), text);
    EXPECT_EQ(fromWire("\x84\x93\x96"), QStringLiteral(u"„“–"));
}

TEST(Wire, CharactersWithoutAWindows1252ByteGoOutAsQuestionMarks)
{
    EXPECT_EQ(toWire(QStringLiteral(u"a中b")), QByteArray("a?b"));
    EXPECT_EQ(toWire(QStringLiteral(u"Ω")), QByteArray("?"));
    // A character outside the basic plane is two UTF-16 units but one character.
    EXPECT_EQ(toWire(QString::fromUcs4(U"x\U0001F600y", 3)), QByteArray("x?y"));
    // The converter's own substitute byte must not be mistaken for a real one in the text.
    EXPECT_EQ(toWire(QStringLiteral(u"\x1A中")), QByteArray("\x1A?"));
    EXPECT_EQ(toWire(QString()), QByteArray());
}
