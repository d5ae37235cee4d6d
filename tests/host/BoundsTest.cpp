/*
 * Checks the limits on what a client may send. A name or chat line up to its full length passes
 * unchanged, a longer one keeps only its first bytes, and a piece counts as a message only with a
 * fitting id and a known code. The functions work on plain bytes, so no host or socket runs here.
 */
#include "host/Bounds.h"
#include "protocol/Messages.h"

#include "host/Limits.h"
#include "protocol/Wire.h"

#include <gtest/gtest.h>

using namespace krachberg;

TEST(Bounds, WhatAPersonTypesStaysWhole)
{
    // German letters are one byte each in Windows-1252; a name of the full length stays.
    const QByteArray umlauts = toWire(QStringLiteral("Jürgen Größe-Mäßig"));
    EXPECT_EQ(cutNickName(umlauts), umlauts);
    const QByteArray full(MaxNickNameBytes, '\xe4');
    EXPECT_EQ(cutNickName(full), full);
    EXPECT_EQ(cutNickName(""), QByteArray());
    const QByteArray line = toWire(QStringLiteral("Anna: ") + QString(MaxChatTextBytes, QChar(0xfc)));
    EXPECT_EQ(cutChatLine(line), line);
    // The longest caption the host keeps, and text of full length.
    const QByteArray longest = full + ": " + QByteArray(MaxChatTextBytes, 'x');
    EXPECT_EQ(cutChatLine(longest), longest);
}

TEST(Bounds, LongerIsCutOnTheBytes)
{
    // The cut falls right before the ä, so the whole rest goes, not just the long run of x.
    const QByteArray nick = QByteArray(MaxNickNameBytes, 'N') + "\xe4rger" + QByteArray(100'000, 'x');
    EXPECT_EQ(cutNickName(nick), QByteArray(MaxNickNameBytes, 'N'));
    const QByteArray chat = "Ben: " + QByteArray(10'000'000, '\xfc');
    const QByteArray cut = cutChatLine(chat);
    // The limit is on the whole line, name included: behind a name as short as Ben, more text fits
    // than behind a full-length one.
    ASSERT_EQ(cut.size(), MaxChatLineBytes);
    EXPECT_TRUE(chat.startsWith(cut));
    EXPECT_EQ(fromWire(cut).size(), MaxChatLineBytes);
}

TEST(Bounds, OnlyTheOwnHeaderWithAPlayerCodeIsAMessage)
{
    struct TCase {
        const char* what;
        QByteArray piece;
        int id;
        bool message;
    };
    // The id is compared as a whole: 100 must not pass as the start of 1000. In the flood, zero
    // bytes are not the digit 0 and must not read as id 0.
    const TCase cases[] = {
        {"chat", "007-050:Anna: hallo", 7, true},
        {"start", "007-010:3", 7, true},
        {"leave with empty payload", "007-999:", 7, true},
        {"header alone without colon", "007-999", 7, true},
        {"another id", "008-050:Anna: hallo", 7, false},
        {"unknown code", "007-051:x", 7, false},
        {"no header", "hallo", 7, false},
        {"empty", "", 7, false},
        {"letters in the id", "abc-050:x", 7, false},
        {"three digits of a long id", "100-050:x", 1000, false},
        {"a flood of bytes", QByteArray(65536, '\0'), 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isMessageOf(c.piece, c.id), c.message);
    }
}
