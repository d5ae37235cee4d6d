/*
 * Keeps the host's registry of connected clients as a dense, ordered array that the lookups scan
 * from 1 to Count. Add fills the entry after the last and Remove closes the gap. The lookups by id
 * go through indexOf and turn its -1 into their own answer for an unknown id. A position, or a
 * pointer from find, therefore holds only until the next Remove.
 */
#include "host/Clients.h"

#include <algorithm>

namespace krachberg {

std::int32_t TCLients::Add(const QString& Address, const QString& NickName,
                           TConnectionId Socket, std::int32_t PlayerNo, std::int32_t Room)
{
    // Room cannot lift the limit past the array: a Room of 50 still stops at 20, the last index
    // Items has.
    if (Count >= std::min<std::int32_t>(Room, ClientCapacity + ReturnCapacity))
        return -1;
    const std::int32_t id = nextId();
    // Once LastId reaches MaxClientId, nextId searches instead of counting; an id found by that
    // search must not lower LastId again.
    if (LastId < MaxClientId)
        LastId = id;
    ++Count;
    TClient& entry = Items[Count];
    entry.Address = Address;
    entry.NickName = NickName;
    entry.Id = id;
    entry.Socket = Socket;
    entry.PlayerNo = PlayerNo;
    return id;
}

void TCLients::Remove(std::int32_t Id)
{
    const std::int32_t k = indexOf(Id);
    if (k < 0)
        return;
    for (std::int32_t j = k + 1; j <= Count; ++j)
        Items[j - 1] = Items[j];
    // After the shift the last client stands twice, or the removed one was itself the last; the
    // reset clears that leftover before Count falls.
    Items[Count] = TClient();
    --Count;
}

void TCLients::ShowIn(TListBox& ListBox) const
{
    ListBox.clear();
    for (std::int32_t k = 1; k <= Count; ++k)
        ListBox.addLine(Items[k].Address + QStringLiteral(": ") + Items[k].NickName);
}

TConnectionId TCLients::SocketOf(std::int32_t Id) const
{
    const std::int32_t k = indexOf(Id);
    if (k < 0)
        return 0;
    return Items[k].Socket;
}

std::int32_t TCLients::PlayerOf(std::int32_t Id) const
{
    const std::int32_t k = indexOf(Id);
    if (k < 0)
        return -1;
    return Items[k].PlayerNo;
}

void TCLients::SetNickName(std::int32_t Id, const QString& NickName)
{
    const std::int32_t k = indexOf(Id);
    if (k < 0)
        return;
    Items[k].NickName = NickName;
}

std::int32_t TCLients::idOf(TConnectionId Socket) const
{
    // 0 names no connection, yet it is an entry's default; without this check such an entry would
    // match.
    if (Socket == 0)
        return -1;
    for (std::int32_t k = 1; k <= Count; ++k)
        if (Items[k].Socket == Socket)
            return Items[k].Id;
    return -1;
}

TClient* TCLients::find(std::int32_t Id)
{
    const std::int32_t k = indexOf(Id);
    return k < 0 ? nullptr : &Items[k];
}

const TClient* TCLients::find(std::int32_t Id) const
{
    const std::int32_t k = indexOf(Id);
    return k < 0 ? nullptr : &Items[k];
}

const TClient* TCLients::holderOf(std::int32_t Slot) const
{
    for (std::int32_t k = 1; k <= Count; ++k)
        if (Items[k].PlayerNo == Slot)
            return &Items[k];
    return nullptr;
}

std::vector<std::int32_t> TCLients::idsNamed(const QString& NickName) const
{
    std::vector<std::int32_t> ids;
    for (std::int32_t k = 1; k <= Count; ++k)
        if (Items[k].NickName == NickName)
            ids.push_back(Items[k].Id);
    return ids;
}

std::int32_t TCLients::indexOf(std::int32_t Id) const
{
    for (std::int32_t k = 1; k <= Count; ++k)
        if (Items[k].Id == Id)
            return k;
    return -1;
}

std::int32_t TCLients::nextId() const
{
    if (LastId < MaxClientId)
        return LastId + 1;
    // With at most ClientCapacity + ReturnCapacity clients registered, one of the ids up to
    // one more than that is always free.
    std::int32_t id = 1;
    // With ids 1, 2 and 4 registered, this stops at 3.
    while (indexOf(id) >= 0)
        ++id;
    return id;
}

QString TCLients::nickNameOf(std::int32_t Id) const
{
    const std::int32_t k = indexOf(Id);
    return k < 0 ? QString() : Items[k].NickName;
}

} // namespace krachberg
