/*
 * Checks the registry that gives each connection an id and keeps its address, nick name,
 * connection number and player slot. Entries stand in Items from 1 to Count in the order they
 * joined, while ids run on from LastId, so position and id drift apart once somebody leaves.
 * Lookups go by id, apart from idOf, which goes from the connection number back to the id.
 */
#include "host/Clients.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace krachberg;

namespace {

QList<std::int32_t> idsOf(const TCLients& clients)
{
    QList<std::int32_t> ids;
    // Items counts from 1; index 0 is no client.
    for (std::int32_t k = 1; k <= clients.Count; ++k)
        ids.append(clients.Items[k].Id);
    return ids;
}

QStringList linesOf(const TCLients& clients)
{
    TLineList list;
    // ShowIn must replace what the list held, so this line may not turn up in any result.
    list.addLine("stale line");
    clients.ShowIn(list);
    return list.lines;
}

} // namespace

TEST(Clients, TenFitAndTheEleventhIsRefusedWithoutAnId)
{
    TCLients clients;
    EXPECT_EQ(clients.Count, 0);
    EXPECT_EQ(clients.LastId, 0);
    for (std::int32_t n = 1; n <= 10; ++n)
        EXPECT_EQ(clients.Add("127.0.0.1", "", {}, n), n);
    // A refused client uses up no id: LastId stays at 10.
    EXPECT_EQ(clients.Add("127.0.0.1", "", {}, 11), -1);
    EXPECT_EQ(clients.Count, 10);
    EXPECT_EQ(clients.LastId, 10);
    EXPECT_EQ(clients.PlayerOf(10), 10);
}

TEST(Clients, RemovingKeepsTheOrderAndNeverGivesAnIdTwice)
{
    TCLients clients;
    clients.Add("a", "", {}, 1);
    clients.Add("b", "", {}, 2);
    clients.Add("c", "", {}, 3);
    clients.Remove(2);
    EXPECT_EQ(clients.Count, 2);
    EXPECT_EQ(idsOf(clients), (QList<std::int32_t>{1, 3}));
    // The player slot 2 is free again and may be reused, but the id goes on from LastId 3 to 4.
    EXPECT_EQ(clients.Add("d", "", {}, 2), 4);
    EXPECT_EQ(idsOf(clients), (QList<std::int32_t>{1, 3, 4}));

    clients.Remove(1);
    EXPECT_EQ(linesOf(clients), (QStringList{"c: ", "d: "}));

    clients.Remove(3);
    clients.Remove(4);
    EXPECT_EQ(clients.Count, 0);
    // An empty registry does not start over: LastId is still 4, so the next id is 5.
    EXPECT_EQ(clients.Add("e", "", {}, 1), 5);
}

TEST(Clients, UnknownIdsChangeNothing)
{
    TCLients empty;
    empty.Remove(1);
    empty.SetNickName(1, "x");
    EXPECT_EQ(empty.Count, 0);
    EXPECT_EQ(empty.LastId, 0);
    EXPECT_EQ(empty.PlayerOf(1), -1);
    EXPECT_EQ(empty.SocketOf(1), 0u);
    EXPECT_TRUE(linesOf(empty).isEmpty());

    TCLients clients;
    clients.Add("127.0.0.1", "Anna", {}, 4);
    clients.Add("127.0.0.1", "Ben", {}, 7);
    // The ids here are 1 and 2, the slots 4 and 7. The values tried lie below the range, just past
    // LastId and far beyond it.
    for (const std::int32_t unknown : {0, -1, 3, 999}) {
        SCOPED_TRACE(unknown);
        clients.Remove(unknown);
        clients.SetNickName(unknown, "x");
        EXPECT_EQ(clients.PlayerOf(unknown), -1);
        EXPECT_EQ(clients.SocketOf(unknown), 0u);
    }
    EXPECT_EQ(clients.Count, 2);
    EXPECT_EQ(clients.LastId, 2);
    EXPECT_EQ(linesOf(clients), (QStringList{"127.0.0.1: Anna", "127.0.0.1: Ben"}));
    EXPECT_EQ(clients.PlayerOf(2), 7);
}

TEST(Clients, ShowInListsAddressAndNickName)
{
    TCLients clients;
    clients.Add("10.0.0.5", "", {}, 1);
    EXPECT_EQ(linesOf(clients), QStringList{"10.0.0.5: "});
    clients.SetNickName(1, QStringLiteral(u"Jürgen"));
    EXPECT_EQ(linesOf(clients), QStringList{QStringLiteral(u"10.0.0.5: Jürgen")});
    clients.SetNickName(1, "");
    EXPECT_EQ(linesOf(clients), QStringList{"10.0.0.5: "});
}

// An id from 1000 on would not fit the three digits of a player message.
TEST(Clients, AfterId999TheLowestFreeIdIsGivenAgain)
{
    TCLients clients;
    // Setting LastId directly saves adding and removing 997 clients first.
    clients.LastId = 997;
    EXPECT_EQ(clients.Add("a", "", {}, 1), 998);
    EXPECT_EQ(clients.Add("b", "", {}, 2), 999);
    EXPECT_EQ(clients.LastId, 999);
    // LastId stays at 999 from here on, and the search begins at 1: first 1, then 2, then 1 again
    // once it is removed, then 3 because 2 is still taken.
    EXPECT_EQ(clients.Add("c", "", {}, 3), 1);
    EXPECT_EQ(clients.Add("d", "", {}, 4), 2);
    clients.Remove(1);
    EXPECT_EQ(clients.Add("e", "", {}, 5), 1);
    EXPECT_EQ(clients.Add("f", "", {}, 6), 3);
    EXPECT_EQ(clients.LastId, 999);
    // The order is that of joining, not of the ids.
    EXPECT_EQ(idsOf(clients), (QList<std::int32_t>{998, 999, 2, 1, 3}));
    EXPECT_EQ(clients.PlayerOf(1), 5);

    for (std::int32_t k = 0; k < 5; ++k)
        clients.Add("g", "", {}, 7 + k);
    EXPECT_EQ(clients.Count, 10);
    // Free ids are left, but the limit of ten entries still refuses.
    EXPECT_EQ(clients.Add("h", "", {}, 0), -1);
    QList<std::int32_t> ids = idsOf(clients);
    // std::unique finds only neighbouring duplicates, so the ids are sorted first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_LE(ids.back(), 999);
}

// The registry keeps connection numbers: Remove drops that client's entry and its number,
// the others keep theirs. Closing the connection is the session's.
TEST(Clients, RemoveDropsOnlyThatClientsConnection)
{
    TCLients clients;
    const TConnectionId connections[] = {11, 12, 13};
    for (const TConnectionId connection : connections)
        clients.Add("127.0.0.1", "", connection, clients.Count + 1);
    EXPECT_EQ(clients.idOf(12), 2);
    EXPECT_EQ(clients.idOf(0), -1) << "number 0 names no connection";

    clients.Remove(7);
    clients.Remove(2);
    EXPECT_EQ(clients.Count, 2);
    EXPECT_EQ(clients.idOf(12), -1);
    EXPECT_EQ(clients.SocketOf(2), 0u);
    // Client 3 has moved up to index 2 but keeps its id, so SocketOf(3) must search by id and not
    // use it as an index.
    EXPECT_EQ(clients.Items[1].Socket, 11u);
    EXPECT_EQ(clients.Items[2].Socket, 13u);
    EXPECT_EQ(clients.SocketOf(3), 13u);
    EXPECT_EQ(clients.idOf(13), 3);
}
