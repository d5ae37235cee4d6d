/*
 * Tests how a hosted game is offered to the internet and how an invitation leads a player to it.
 * The first tests drive TInternetOffer directly, with a scripted port mapper in place of a router,
 * so the report depends on the answer handed in and on one connection attempt to the address
 * inside it. The later tests press the buttons of real lobby windows and read the outcome from
 * labels, the clipboard and the client windows. Those create a TReportedErrors before the first
 * lobby, so that what the lobbies report can be counted at the end.
 */
#include "LobbyTestSupport.h"

#include "client/FormClient.h"
#include "toolkit/ClientSocket.h"
#include "toolkit/InternetOffer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace krachberg;

namespace {

// A router as the test wants it: it answers map() with `answer`, on the event loop.
class TScriptedMapper : public TPortMapper {
public:
    explicit TScriptedMapper(TPortMapping answer) : m_answer(std::move(answer)) {}
    void map(std::uint16_t internalPort) override
    {
        asked = internalPort;
        // The queued call emits finished() only once map() has returned and the event loop runs,
        // so a caller meets the answer later, never in the middle of its own call. With this as
        // context, the call is dropped if the mapper is destroyed first.
        QMetaObject::invokeMethod(this, [this] { emit finished(m_answer); }, Qt::QueuedConnection);
    }
    void unmap() override { ++unmaps; }
    // Unlike map(), this gives its result as the return value and needs no event loop; it adds to
    // the same counter as unmap().
    QString unmapNow() override
    {
        ++unmaps;
        return QStringLiteral("deleted");
    }

    // Stays 0 until map() is called, so the comparison in offerWith also fails when the offer
    // never asks the router.
    std::uint16_t asked = 0;
    int unmaps = 0;

private:
    TPortMapping m_answer;
};

// Builds a successful answer in which only the outside address and port vary. The internal port is
// fixed at 5000, the default game port of offerWith.
TPortMapping mapped(const QString& address, std::uint16_t port)
{
    TPortMapping m;
    m.outcome = TMappingOutcome::Mapped;
    m.method = QStringLiteral("NAT-PMP");
    m.externalAddress = address;
    m.externalPort = port;
    m.internalPort = 5000;
    // Appears in the log line as seconds; the check test below expects "lease 7200 s" from it.
    m.leaseS = MappingLeaseS;
    return m;
}

// The offer with a scripted router, until it reports.
TInternetReport offerWith(const TPortMapping& answer, std::uint16_t gamePort = 5000)
{
    auto mapper = std::make_unique<TScriptedMapper>(answer);
    // Taken before the move, because mapper is null afterwards. The offer owns the object from
    // then on, so this pointer must not be used beyond the offer's life.
    TScriptedMapper* router = mapper.get();
    TInternetOffer offer(std::move(mapper));
    // Connected before start(), so that no report can slip by uncounted.
    QSignalSpy reported(&offer, &TInternetOffer::reported);
    offer.start(gamePort);
    EXPECT_EQ(router->asked, gamePort);
    // A mapped answer is followed by a connection attempt that may use up ReachCheckMs by itself,
    // so that time is added to the usual allowance.
    EXPECT_TRUE(waitUntil([&] { return reported.count() == 1; }, ReachCheckMs + DefaultWaitMs));
    // The report is copied out because the offer dies with this function. If none came, the caller
    // gets an empty one and fails on its own expectations instead of on a null pointer.
    return offer.report() != nullptr ? *offer.report() : TInternetReport{};
}

} // namespace

// None of these outcomes brings an outside address, so nothing is connected to and the reach stays
// NotChecked. The router's own words go into the log line, in parentheses, but not into the German
// line for the player.
TEST(InternetOffer, EveryRefusalIsOneGermanLineAndOneLogLineWithoutAnInvitation)
{
    const struct {
        TMappingOutcome outcome;
        const char* line;
        // Compared as a prefix only, while the German line must match in full; the log may carry
        // more text after it.
        const char* logStart;
    } cases[] = {
        {TMappingOutcome::Refused, "Der Router hat keine Portfreigabe erlaubt. Geben Sie TCP-Port 5000 im Router von Hand frei.",
         "internet: the router refused the port mapping (what it said); forward TCP port 5000 by hand"},
        {TMappingOutcome::NoRouter,
         "Kein Router hat auf die Bitte um Portfreigabe geantwortet (NAT-PMP, UPnP). Geben Sie TCP-Port 5000 im Router "
         "von Hand frei.",
         "internet: no router answered NAT-PMP or UPnP-IGD (what it said); hosting without a mapping"},
        {TMappingOutcome::DoubleNat,
         "Vor Ihrem Router steht ein zweiter Router oder das Netz Ihres Anbieters (doppeltes NAT, CGNAT): eine direkte "
         "Einladung kann so nicht funktionieren.",
         "internet: double NAT: a second router or the provider's network (CGNAT) stands in front of the router (what "
         "it said); a direct invitation cannot work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TPortMapping answer;
        answer.outcome = c.outcome;
        // The same port that offerWith passes to start() by default, and the one both refusal
        // texts tell the player to forward.
        answer.internalPort = 5000;
        answer.detail = QStringLiteral("what it said");
        const TInternetReport report = offerWith(answer);
        EXPECT_EQ(report.reach, TReach::NotChecked);
        EXPECT_EQ(report.line, QString::fromUtf8(c.line));
        EXPECT_TRUE(report.logLine.startsWith(QString::fromUtf8(c.logStart))) << report.logLine.toStdString();
        EXPECT_TRUE(report.invitation.isEmpty());
        EXPECT_FALSE(report.line.contains(QLatin1Char('\n')));
        EXPECT_FALSE(report.logLine.contains(QLatin1Char('\n')));
    }
}

// The outside address is tried from this machine: a router that lets it through shows the
// mapping works; most do not, and then the line says the router's word is all there is.
TEST(InternetOffer, TheOutsideAddressIsCheckedByConnectingToIt)
{
    // The test never takes the connection; a listening socket is enough for the attempt to
    // succeed. Port 0 lets the system pick a free one.
    QTcpServer answering;
    ASSERT_TRUE(answering.listen(QHostAddress::LocalHost, 0));
    // The game port stays 5000, where this test opens nothing. Only the mapping's outside port
    // leads to the server, so Answered shows that the outside address was tried and not the
    // internal one.
    const TInternetReport reached = offerWith(mapped(QStringLiteral("127.0.0.1"), answering.serverPort()));
    EXPECT_EQ(reached.reach, TReach::Answered);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(answering.serverPort());
    EXPECT_EQ(reached.line, QStringLiteral("Im Internet erreichbar unter %1 (geprüft: die Adresse antwortet)").arg(where));
    EXPECT_EQ(reached.invitation, QStringLiteral("krachberg://") + where);
    // One arg() call fills both places, since QString::arg replaces every occurrence of the lowest
    // numbered marker.
    EXPECT_EQ(reached.logLine, QStringLiteral("internet: reachable at %1 (NAT-PMP, lease 7200 s; checked: the address "
                                              "answers); invitation krachberg://%1")
                                   .arg(where));

    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    // Read before close(), which gives the port up. Having just been free, it should refuse the
    // connection that follows.
    const std::uint16_t closedPort = gone.serverPort();
    gone.close();
    const TInternetReport unchecked = offerWith(mapped(QStringLiteral("127.0.0.1"), closedPort));
    EXPECT_EQ(unchecked.reach, TReach::RouterOnly);
    EXPECT_TRUE(unchecked.line.endsWith(QStringLiteral("(vom Router bestätigt; prüfen lässt sich das nur von außen)")))
        << unchecked.line.toStdString();
    // A failed check does not withhold the invitation: the router's confirmation is enough to hand
    // one out.
    EXPECT_EQ(unchecked.invitation, QStringLiteral("krachberg://127.0.0.1:%1").arg(closedPort));

    // Formats only, without touching the network. An IPv6 address needs brackets, or its last
    // colon could not be told from the one before the port; a lease of 0 is worded as permanent.
    TPortMapping permanent = mapped(QStringLiteral("2001:db8::5"), 28781);
    permanent.leaseS = 0;
    EXPECT_TRUE(internetLogLine(permanent, TReach::RouterOnly)
                    .startsWith(QStringLiteral("internet: reachable at [2001:db8::5]:28781 (NAT-PMP, permanent lease;")));
}

TEST(InternetOffer, PrivateAndSharedAddressesAreNoOutsideAddress)
{
    const struct {
        const char* address;
        bool nonPublic;
    } cases[] = {
        {"10.0.0.1", true},        {"10.255.255.255", true}, {"172.16.0.1", true},    {"172.31.255.254", true},
        {"172.32.0.1", false},     {"172.15.255.255", false}, {"192.168.1.1", true},  {"192.169.0.1", false},
        {"100.64.0.1", true},      {"100.127.255.254", true}, {"100.128.0.1", false}, {"100.63.255.255", false},
        {"127.0.0.1", true},       {"169.254.3.4", true},     {"0.0.0.0", true},      {"11.1.1.1", false},
        {"203.0.113.5", false},    {"::1", true},             {"fe80::1", true},      {"fd12::1", true},
        {"2001:db8::5", false},    {"::ffff:10.0.0.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isPrivateOrShared(QHostAddress(QString::fromLatin1(c.address))), c.nonPublic);
    }
    // A null address counts as not public, so a missing one is not taken for an outside address.
    EXPECT_TRUE(isPrivateOrShared(QHostAddress())) << "no address at all";
}

// Each lobby is destroyed before the next is built, so the state can only come from what was
// stored, not from a living checkbox. Both directions are tried: the first lobby stores on, the
// second off.
TEST(LobbyInternetOffer, TheCheckboxIsOffAtFirstAndRemembered)
{
    TReportedErrors errors;
    {
        TFormServer first(loopbackOptions());
        EXPECT_FALSE(first.CB_Internet->isChecked());
        EXPECT_TRUE(first.CB_Internet->isEnabled());
        EXPECT_FALSE(first.B_Einladung->isEnabled()) << "nothing to invite to before hosting";
        first.CB_Internet->setChecked(true);
    }
    {
        TFormServer second(loopbackOptions());
        EXPECT_TRUE(second.CB_Internet->isChecked());
        second.CB_Internet->setChecked(false);
    }
    TFormServer third(loopbackOptions());
    EXPECT_FALSE(third.CB_Internet->isChecked());
    EXPECT_TRUE(errors.isEmpty());
}

// Without "Im Internet anbieten" the router is not asked, and the invitation names this
// machine's address for the LAN.
TEST(LobbyInternetOffer, WithoutTheCheckboxTheInvitationIsForTheLan)
{
    TReportedErrors errors;
    auto lobby = newLobby(loopbackOptions(), QStringLiteral("Host"));
    lobby->B_Server->click();
    ASSERT_TRUE(waitTillNamed(*lobby->ClientForm));
    EXPECT_TRUE(lobby->L_Internet->text().isEmpty());
    ASSERT_TRUE(lobby->B_Einladung->isEnabled());
    lobby->B_Einladung->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, lobby->invitation());
    EXPECT_TRUE(copied.startsWith(QStringLiteral("krachberg://"))) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith(QStringLiteral(":%1").arg(lobby->host()->port()))) << copied.toStdString();
    EXPECT_TRUE(lobby->L_ServerAddress->text().endsWith(copied.mid(12))) << "the address the lobby shows";
    EXPECT_TRUE(errors.isEmpty());
}

// An invitation link in "Server:" joins where it says; a faulty one is one German line and
// changes nothing; a lobby opened with an invitation joins at once.
TEST(LobbyInternetOffer, AnInvitationJoinsWhereItSays)
{
    TReportedErrors errors;
    auto hosting = newLobby(loopbackOptions(), QStringLiteral("Host"));
    hosting->B_Server->click();
    ASSERT_TRUE(waitTillNamed(*hosting->ClientForm));
    const QString link = QStringLiteral("krachberg://127.0.0.1:%1").arg(hosting->host()->port());

    // The lobby's own port is 1, so a join can only succeed with the port that the link names.
    auto faulty = newLobby(loopbackOptions(1), QStringLiteral("Anna"));
    faulty->E_Address->setText(QStringLiteral("krachberg://127.0.0.1:%1/;reboot").arg(hosting->host()->port()));
    faulty->B_Client->click();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Die Einladung ist ungültig"))) << errors.front().toStdString();
    EXPECT_TRUE(faulty->clientForms().isEmpty());
    EXPECT_TRUE(faulty->B_Server->isEnabled()) << "the lobby may still host";

    faulty->E_Address->setText(link);
    faulty->B_Client->click();
    // Exactly one window: the faulty link before it opened none, and the same lobby could be used
    // again.
    ASSERT_EQ(faulty->clientForms().size(), 1);
    ASSERT_TRUE(waitTillNamed(*faulty->ClientForm));

    TLobbyOptions invited = loopbackOptions(1);
    // The start option is given here as a plain address and port, without the link's scheme.
    invited.joinAddress = QStringLiteral("127.0.0.1:%1").arg(hosting->host()->port());
    TFormServer opened(invited);
    opened.show();
    ASSERT_TRUE(waitUntil([&] { return opened.clientForms().size() == 1; }));
    EXPECT_EQ(opened.E_Address->text(), invited.joinAddress);
    ASSERT_TRUE(waitTillNamed(*opened.ClientForm));
    // The host's own window, Anna's and the one that opened by itself.
    EXPECT_EQ(hosting->host()->clients().Count, 3);
    EXPECT_EQ(errors.size(), 1);
}
