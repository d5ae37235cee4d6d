#include "lobby/LocalAddress.h"

#include <QAbstractSocket>

#include <gtest/gtest.h>

using namespace krachberg;

namespace {

QList<QHostAddress> Addresses(std::initializer_list<const char*> texts)
{
    QList<QHostAddress> list;
    for (const char* text : texts)
        list.append(QHostAddress(QString::fromLatin1(text)));
    return list;
}

struct TChoice {
    const char* Case;
    QList<QHostAddress> Resolved;
    QList<QHostAddress> Interfaces;
    const char* Expected;
};

} // namespace

TEST(LocalAddress, ChoosesWhereOtherPlayersCanReachThisHost)
{
    const QList<QHostAddress> interfaces = Addresses({"127.0.0.1", "::1", "fe80::1", "192.168.1.20", "10.0.0.3"});
    const TChoice cases[] = {
        {"several addresses: the last one", Addresses({"192.168.1.20", "10.0.0.3"}), interfaces, "10.0.0.3"},
        {"IPv6 addresses are passed over", Addresses({"10.0.0.3", "2001:db8::5", "::1"}), interfaces, "10.0.0.3"},
        {"loopback only: the first interface that is not", Addresses({"127.0.1.1"}), interfaces, "192.168.1.20"},
        {"several loopbacks", Addresses({"127.0.0.1", "127.0.1.1"}), interfaces, "192.168.1.20"},
        {"loopback among others stands", Addresses({"192.168.1.20", "127.0.1.1"}), interfaces, "127.0.1.1"},
        {"loopback only, no other interface", Addresses({"127.0.1.1"}), Addresses({"127.0.0.1", "::1"}), "127.0.1.1"},
        {"no interface list", Addresses({"127.0.0.1"}), {}, "127.0.0.1"},
        {"nothing resolved", {}, interfaces, ""},
        {"IPv6 only resolved", Addresses({"::1", "2001:db8::5"}), interfaces, ""},
    };
    for (const TChoice& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(ChooseLocalIP(c.Resolved, c.Interfaces), QString::fromLatin1(c.Expected));
    }
}

TEST(LocalAddress, ThisMachineHasADottedAddressOrNone)
{
    const QString ip = GetLocalIP();
    if (ip.isEmpty())
        return;
    const QHostAddress address(ip);
    EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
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
