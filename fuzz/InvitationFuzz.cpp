// Invitation links come from anywhere (a chat, a web page, the desktop): a link that is
// accepted names a host of plain characters and a port 1..65535, and the link made of them
// reads back the same; anything refused says why in one line.
#include "fuzz/FuzzCheck.h"

#include "protocol/Invitation.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace krachberg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<TInvitation> invitation = parseInvitation(text, &error);
    if (!invitation) {
        FUZZ_CHECK(!error.isEmpty() && !error.contains(QLatin1Char('\n')));
        return 0;
    }
    FUZZ_CHECK(invitation->port >= 1);
    FUZZ_CHECK(!invitation->host.isEmpty());
    for (const QChar c : invitation->host)
        FUZZ_CHECK(c.isLetterOrNumber() ? c.unicode() < 128 : (c == QLatin1Char('.') || c == QLatin1Char('-') ||
                                                                c == QLatin1Char(':')));
    FUZZ_CHECK(parseInvitation(invitationLink(invitation->host, invitation->port)) == invitation);
    return 0;
}
