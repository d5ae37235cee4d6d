#include "tests/netfault/NetFaultTest.h"

#include "lobby/FormServer.h"
#include "tests/support/ReportedErrors.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace krachberg::netfault {
namespace {

// This thread without the right to listen below 1024 while it lives, as a normal user is;
// its permitted set keeps the right, so that it can take it back.
class TWithoutLowPorts {
public:
    TWithoutLowPorts()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[CAP_NET_BIND_SERVICE / 32].effective &= ~(1u << (CAP_NET_BIND_SERVICE % 32));
        m_dropped = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~TWithoutLowPorts()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool dropped() const { return m_dropped; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};

class PrivilegedPort : public NetFaultTest {};

// The game's port 80 on a machine where the user may not open it: one message in German that
// says what happened and what helps, and nothing half started.
TEST_F(PrivilegedPort, TheLobbyTellsInOneMessageAndStartsNoHost)
{
    TReportedErrors errors;
    TWithoutLowPorts normalUser;
    ASSERT_TRUE(normalUser.dropped()) << "cannot give up the right to listen below 1024";
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, 80))
            GTEST_SKIP() << "port 80 can be opened all the same here";
    }

    TLobbyOptions options;
    options.port = 80;
    options.discoveryPort = 0;
    TFormServer lobby(options);
    lobby.show();
    lobby.B_Server->click();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral(
                          "Der Server darf Port 80 nicht öffnen: dafür fehlen die Rechte (unter Linux öffnet nur root "
                          "Ports unter 1024). Starten Sie das Spiel mit --port 5000 (alle Mitspieler ebenso), oder "
                          "nutzen Sie den installierten Dienst krachberg-host@80.")});
    EXPECT_FALSE(lobby.host()->isListening());
    EXPECT_EQ(lobby.responder(), nullptr) << "no answers for a host that is not there";
    EXPECT_TRUE(lobby.clientForms().isEmpty());
    EXPECT_TRUE(lobby.B_Server->isEnabled()) << "it may be tried again";
    EXPECT_FALSE(lobby.B_Computer->isEnabled());
    EXPECT_TRUE(lobby.L_ServerAddress->text().isEmpty());
}

} // namespace
} // namespace krachberg::netfault
