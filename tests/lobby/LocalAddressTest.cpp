/*
 * Tests how a lobby finds the IPv4 address and the nick name it proposes for this host. Choosing
 * among addresses is checked on fixed lists, while the lookups run on the real machine, so their
 * expected values are asked of that same machine instead of being written down. fillLocalAddress
 * works in two phases, a first fill at once and the resolver's answers later through the event
 * loop, and the last three tests step in before, between or after these phases.
 */
#include "lobby/LocalAddress.h"

#include "tests/support/Wait.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QLineEdit>
#include <QNetworkInterface>

#include <memory>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

QList<QHostAddress> addresses(std::initializer_list<const char*> texts)
{
    QList<QHostAddress> list;
    for (const char* text : texts)
        list.append(QHostAddress(QString::fromLatin1(text)));
    return list;
}

// One row of the table below: an empty expected text means that no address is chosen, and
// situation names the row when a check fails.
struct TChoice {
    const char* situation;
    QList<QHostAddress> resolved;
    QList<QHostAddress> interfaces;
    const char* expected;
};

} // namespace

TEST(LocalAddress, ChoosesWhereOtherPlayersCanReachThisHost)
{
    const QList<QHostAddress> interfaces = addresses({"127.0.0.1", "::1", "fe80::1", "192.168.1.20", "10.0.0.3"});
    const TChoice cases[] = {
        {"several addresses: the last one", addresses({"192.168.1.20", "10.0.0.3"}), interfaces, "10.0.0.3"},
        {"IPv6 addresses are passed over", addresses({"10.0.0.3", "2001:db8::5", "::1"}), interfaces, "10.0.0.3"},
        {"loopback only: the first interface that is not", addresses({"127.0.1.1"}), interfaces, "192.168.1.20"},
        {"several loopbacks", addresses({"127.0.0.1", "127.0.1.1"}), interfaces, "192.168.1.20"},
        {"loopback among others stands", addresses({"192.168.1.20", "127.0.1.1"}), interfaces, "127.0.1.1"},
        {"loopback only, no other interface", addresses({"127.0.1.1"}), addresses({"127.0.0.1", "::1"}), "127.0.1.1"},
        {"no interface list", addresses({"127.0.0.1"}), {}, "127.0.0.1"},
        {"nothing resolved", {}, interfaces, ""},
        {"IPv6 only resolved", addresses({"::1", "2001:db8::5"}), interfaces, ""},
    };
    for (const TChoice& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(chooseLocalIP(c.resolved, c.interfaces), QString::fromLatin1(c.expected));
    }
}

TEST(LocalAddress, ThisMachineHasADottedAddressOrNone)
{
    const QString ip = GetLocalIP();
    // A machine may have no address to offer, and the test then passes without checking more.
    if (ip.isEmpty())
        return;
    const QHostAddress address(ip);
    EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
    // The round trip holds only for text that is already in the normal dotted form.
    EXPECT_EQ(address.toString(), ip);
}

TEST(LocalAddress, HostNameOfAnAddressOnly)
{
    EXPECT_EQ(HostNameOf(QString()), QString()) << "an empty address has no name";
    EXPECT_EQ(HostNameOf(QStringLiteral("localhost")), QString()) << "a name is not looked up";
    EXPECT_EQ(HostNameOf(QStringLiteral("::1")), QString()) << "IPv4 only";
    // Whether 127.0.0.1 has a name depends on the machine's hosts file; an address is never
    // handed back as its own name.
    const QString loopback = HostNameOf(QStringLiteral("127.0.0.1"));
    EXPECT_NE(loopback, QStringLiteral("127.0.0.1"));
}

TEST(LocalAddress, FillsAtOnceThenWithTheResolversAnswers)
{
    QLineEdit address;
    QLineEdit nickName;
    bool done = false;
    fillLocalAddress(&address, &nickName, [&] { done = true; });
    EXPECT_EQ(address.text(), firstInterfaceIP(QNetworkInterface::allAddresses())) << "known without the resolver";
    EXPECT_EQ(nickName.text(), QHostInfo::localHostName());
    EXPECT_FALSE(done) << "the answers come as events";

    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The direct calls give the texts to expect. Without a reverse name the nick name keeps the
    // local host name from the first fill.
    const QString ip = GetLocalIP();
    EXPECT_EQ(address.text(), ip);
    const QString reverse = HostNameOf(ip);
    EXPECT_EQ(nickName.text(), reverse.isEmpty() ? QHostInfo::localHostName() : reverse);
}

TEST(LocalAddress, TextSetBeforeTheAnswersStays)
{
    QLineEdit address;
    QLineEdit nickName;
    bool done = false;
    fillLocalAddress(&address, &nickName, [&] { done = true; });
    // Both texts change after the first fill but before events run. The callback still has to
    // come, but the answers must not replace what was entered.
    address.setText(QStringLiteral("127.0.0.1"));
    nickName.setText(QStringLiteral("Ben"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(address.text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(nickName.text(), QStringLiteral("Ben"));
}

TEST(LocalAddress, AnswersForAFieldThatIsGoneAreDropped)
{
    auto address = std::make_unique<QLineEdit>();
    auto nickName = std::make_unique<QLineEdit>();
    bool done = false;
    fillLocalAddress(address.get(), nickName.get(), [&] { done = true; });
    // No events have run yet, so the answers are still outstanding when the fields are destroyed.
    // The callback must then stay away too, as the final check on done shows.
    address.reset();
    nickName.reset();
    // A later lookup of the same names is the sign of progress: by the time it is answered,
    // the first one's answers have come in too and been dropped, not taken into dead fields.
    QLineEdit laterAddress;
    QLineEdit laterNick;
    bool laterDone = false;
    fillLocalAddress(&laterAddress, &laterNick, [&] { laterDone = true; });
    ASSERT_TRUE(waitUntil([&] { return laterDone; }));
    EXPECT_FALSE(done);
}
