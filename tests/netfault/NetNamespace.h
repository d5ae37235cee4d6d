#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace krachberg::netfault {

// A network namespace of the test's own: its own loopback, its own packet filter, nothing
// that the machine's network sees. It goes away with the last socket and process in it, and
// so do the filter rules and links made in it; nothing is left to clean up by name.
//
// Making one needs the right to administer the network (root, or a user namespace where the
// machine allows them); where that is missing, make() says why and the test skips.
class TNetNamespace {
public:
    // Moves this process into a namespace of its own with lo up. The destructor moves it back,
    // so that the tests of one run by hand do not share one.
    static std::unique_ptr<TNetNamespace> enter(QString* why);
    // A namespace beside the one this process lives in, with lo up; programs are placed in it
    // (placeIn) and commands run in it (run).
    static std::unique_ptr<TNetNamespace> make(QString* why);

    TNetNamespace(const TNetNamespace&) = delete;
    TNetNamespace& operator=(const TNetNamespace&) = delete;
    ~TNetNamespace();

    // The process starts inside this namespace; call before QProcess::start.
    void placeIn(QProcess& process) const;
    // Runs a program inside to its end (bounded) with `input` on its stdin; true when it
    // ended with status 0. Its stdout and stderr go to *output.
    bool run(const QString& program, const QStringList& args, QString* output = nullptr,
             const QByteArray& input = {}) const;
    // Loads an nft script (nft -f -); on failure *output holds nft's complaint.
    bool nft(const QString& script, QString* output = nullptr) const;
    // The packets each counting rule of a chain has counted, in the chain's order; empty
    // when the chain cannot be listed.
    QList<std::int64_t> counters(const QString& family, const QString& table, const QString& chain) const;

    // Runs what with this thread inside this namespace, then back where it was: the sockets
    // it makes stay in this namespace (a player's end of a connection over a link, say).
    // False, without running it, where the thread cannot step in.
    bool inside(const std::function<void()>& what) const;

    // The TCP connections in this namespace with what TCP knows of them (ss -tni: queues,
    // retransmissions, time-outs), for the message of a test that failed.
    QString connections() const;

    int descriptor() const { return m_fd; }

private:
    TNetNamespace(int fd, int previous) : m_fd(fd), m_previous(previous) {}

    int m_fd = -1;       // this namespace
    int m_previous = -1; // where this process lived before enter(); -1 after make()
};

// The full path of a tool the tests need (nft, ip), also where it lives outside the PATH of
// a user; empty when it is not installed (tools/setup installs both).
QString toolPath(const QString& name);

// Drops every TCP packet to or from `port` that reaches this namespace's network stack, in a
// table named `table`: the peer on that port has vanished, as if its machine lost power.
// The packets still leave their senders, so each side's TCP sees a peer that stopped
// answering (no error, no reset). Chain "in" counts the drops, one rule each way.
bool dropPort(const TNetNamespace& ns, std::uint16_t port, QString* why, const QString& table = QStringLiteral("vanish"));
// The same for every TCP packet to or from `port` but those of the connection from `keep`
// (another player, who stays): the player on that connection stays, everybody else's packets
// vanish, new connections too.
bool dropPortExcept(const TNetNamespace& ns, std::uint16_t port, std::uint16_t keep, QString* why,
                    const QString& table = QStringLiteral("vanish"));
// Lifts what dropPort did.
bool liftDrop(const TNetNamespace& ns, QString* why, const QString& table = QStringLiteral("vanish"));

// Two namespaces joined by a veth pair: `hostSide` as HostAddress on device HostDevice,
// `playerSide` as PlayerAddress on PlayerDevice (addresses of the documentation range, never
// seen outside these namespaces).
inline constexpr const char* HostAddress = "192.0.2.1";
inline constexpr const char* PlayerAddress = "192.0.2.2";
inline constexpr const char* HostDevice = "kbhost";
inline constexpr const char* PlayerDevice = "kbplayer";
bool joinByVeth(const TNetNamespace& hostSide, const TNetNamespace& playerSide, QString* why);

// Namespaces on one LAN: a bridge in `bridge`, and each member joined to it by a veth pair
// whose member end is LanDevice with the address lanAddress(k) of the documentation range
// (k counts the members from 0), up, with its IPv6 link-local address as the system gives it.
inline constexpr const char* LanDevice = "kblan";
QString lanAddress(int k);
bool joinByBridge(const TNetNamespace& bridge, const QList<const TNetNamespace*>& members, QString* why);

// Makes the link lose `percent` % of the packets in each direction at random, in table
// "lossy" of each namespace. Its chain "in" has two counting rules: every packet that
// arrives over the link, and the ones of them dropped.
//
// Each packet is dropped where it arrives from the link: at the player's end what the host
// sent, at the host's end what the player sent. A drop on the sender's own way out would not
// be a loss: its TCP sees the failed send at once and just sends the data again with the
// next, without ever retransmitting on a time-out.
bool makeLossy(const TNetNamespace& hostSide, const TNetNamespace& playerSide, int percent, QString* why);

// Sets TCP in both namespaces of a veth pair (joinByVeth) as for a link of a LAN, whose round
// trip takes well under a millisecond: a lost packet is sent again after `rtoMinMs` rather
// than the 200 ms that Linux keeps for any link, at most `rtoMaxMs` after the last try (where
// the kernel has tcp_rto_max_ms, from Linux 6.15 on), and a connection that carries little
// data (a game's) is not made to wait twice as long after each loss in a row. Otherwise a
// link that loses many acknowledgements makes TCP take its own retransmissions for round
// trips, its wait grows to half a minute and more, and a run of losses stalls a game that
// long.
bool makeLanTcp(const TNetNamespace& hostSide, const TNetNamespace& playerSide, int rtoMinMs, int rtoMaxMs,
                QString* why);

} // namespace krachberg::netfault
