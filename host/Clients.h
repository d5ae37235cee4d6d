#pragma once

#include "model/Spiel.h"
#include "protocol/Messages.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace krachberg {

// The number of one connection as its listening socket gives it, never given twice in the
// socket's life; 0 names none. The same type as the toolkit's (toolkit/ServerSocket.h), which
// the registry does not include: it keeps numbers, not sockets.
using TConnectionId = quint64;

// What ShowIn fills: the lobby's list of connected clients, or any list of lines.
class TListBox {
public:
    virtual ~TListBox() = default;
    virtual void clear() = 0;
    virtual void addLine(const QString& line) = 0;
};

// A list box that only keeps its lines.
class TLineList : public TListBox {
public:
    void clear() override { lines.clear(); }
    void addLine(const QString& line) override { lines.append(line); }

    QStringList lines;
};

struct TClient {
    // The host's own end of the connection in dotted form, not the player's address.
    QString Address;
    QString NickName;
    std::int32_t Id = 0;
    // The client's connection.
    TConnectionId Socket = 0;
    std::int32_t PlayerNo = 0;
};

inline constexpr std::int32_t ClientCapacity = 10;
static_assert(ClientCapacity == SlotCount, "the registry holds one client per player slot");
// Beyond the ten, one entry without a slot for each player whose gun waits for its return:
// the connection it comes back on, until it has proved itself and taken the gun. At most every
// slot's player waits at once.
inline constexpr std::int32_t ReturnCapacity = SlotCount;

// The players connected to the host, in the order they came. Items is 1-based:
// Items[1..Count] are the registered clients; element 0 and those above Count mean nothing.
class TCLients {
public:
    std::array<TClient, ClientCapacity + ReturnCapacity + 1> Items{};
    std::int32_t Count = 0;
    std::int32_t LastId = 0;

    // The new id, or -1 when Room clients are registered: ten, or beyond them one more for a
    // returning player (at most ClientCapacity + ReturnCapacity). Ids count up from 1 and are
    // not given twice up to MaxClientId, the largest that fits a message; after that LastId
    // stays there and each new client gets the lowest id that no registered client holds.
    std::int32_t Add(const QString& Address, const QString& NickName, TConnectionId Socket,
                     std::int32_t PlayerNo, std::int32_t Room = ClientCapacity);
    // Drops the client's entry; the others keep their order. Closing its connection is left
    // to the caller.
    void Remove(std::int32_t Id);
    // One line per client, "address: nick name".
    void ShowIn(TListBox& ListBox) const;
    // 0 when no client has that id.
    TConnectionId SocketOf(std::int32_t Id) const;
    // -1 when no client has that id.
    std::int32_t PlayerOf(std::int32_t Id) const;
    void SetNickName(std::int32_t Id, const QString& NickName);
    // Empty when no client has that id, or it has not named itself yet.
    QString nickNameOf(std::int32_t Id) const;

    // The id of the client on that connection, or -1.
    std::int32_t idOf(TConnectionId Socket) const;
    // The entry of the client with that id, null when none has it.
    TClient* find(std::int32_t Id);
    const TClient* find(std::int32_t Id) const;
    // The entry of the client that holds the slot, null when none does.
    const TClient* holderOf(std::int32_t Slot) const;
    // The ids of the clients with that nick name, in registry order.
    std::vector<std::int32_t> idsNamed(const QString& NickName) const;

private:
    std::int32_t indexOf(std::int32_t Id) const;
    std::int32_t nextId() const;
};

} // namespace krachberg
