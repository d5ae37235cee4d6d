#include "protocol/RejoinToken.h"

#include "protocol/Wire.h"

#include <gtest/gtest.h>

using namespace krachberg;

// The line gives the token back whole, whatever its bits; a line that is not exactly such a
// line (another text, a token cut, upper case, a chat line in front) gives none.
TEST(RejoinToken, TheLineCarriesTheWholeTokenAndNothingElseReadsAsIt)
{
    for (const std::uint64_t token : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x8000000000000000},
                                      ~std::uint64_t{0}, std::uint64_t{0x0123456789abcdef}}) {
        SCOPED_TRACE(token);
        const QByteArray line = rejoinTokenLine(token);
        EXPECT_TRUE(line.startsWith("Krachberg: "));
        EXPECT_EQ(rejoinTokenText(token).size(), RejoinTokenBits / 4);
        EXPECT_EQ(rejoinTokenOf(line), token);
    }
    const QByteArray line = rejoinTokenLine(0x0123456789abcdef);
    for (const QByteArray& other : {line.chopped(1), line + "0", line.toUpper(), "Ben: " + line,
                                    line.first(line.size() - 1) + "g", QByteArray("Krachberg: hallo")}) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(rejoinTokenOf(other), std::nullopt);
    }
    EXPECT_EQ(fromWire(line), QStringLiteral("Krachberg: Ihr Schlüssel für die Rückkehr ins Spiel: 0123456789abcdef"));
}
