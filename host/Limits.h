#pragma once

#include <cstdint>

// What one player may send to the host, in size and in pace. An honest player window, a
// person typing or our computer player stays well inside every one of these; a connection
// that does not cannot stop or starve the games of the others. What is over a limit is
// refused without a reply.
namespace krachberg {

// Nick names and chat are Windows-1252 on the wire, one byte a character, so a cut on the
// bytes never splits a character.

// A nick name is cut to this many bytes wherever the host stores or shows it. Longer than
// any name a person picks, short enough that ten of them and their wins fit one chat line.
inline constexpr std::int32_t MaxNickNameBytes = 32;
// The text of a chat line: a few sentences, more than anybody types in one line.
inline constexpr std::int32_t MaxChatTextBytes = 500;
// A chat payload is "nick: text", and the window puts its own caption in front, which may
// be longer than the name the host keeps; a payload is cut to this many bytes.
inline constexpr std::int32_t MaxChatLineBytes = MaxNickNameBytes + 2 + MaxChatTextBytes;

// Bytes of a connection that are no message of its own (no header, a header of another id,
// an unknown code). An honest window sends such bytes only when a long chat line arrives in
// two reads; past this much the connection is closed and counts as a leave.
inline constexpr std::int64_t MaxNonMessageBytes = 64 * 1024;

// A token bucket: each message of its kind takes a token; a full bucket holds Burst tokens
// and gains PerSecond tokens a second.
struct TRate {
    std::int32_t perSecond = 0;
    std::int32_t burst = 0;
};
// Chat: a person types a line in a few seconds; a burst lets a few short lines go at once.
inline constexpr TRate ChatRate{5, 10};
// Nick names: a window sends one on its welcome; a person renames now and then.
inline constexpr TRate NickRate{5, 10};
// Starts that the game's state refuses (a game runs): a window whose start crossed the
// start of another one sends one, a computer player one after each game over. A start that
// is taken is never held back: the games pace it, and one lost would leave all waiting.
inline constexpr TRate StartRate{20, 20};
// What the host refuses of the rest (a shot out of turn, a second shot before the next state,
// a shot for another slot, a number that is no integer): an honest window sends one when its
// shot crosses the next state, a few in a row at most. A shot that is taken is never held
// back: one a state, the states pace it.
inline constexpr TRate RefusedRate{20, 20};
// The errors of a connection's messages (a number field that is no integer) that the host
// reports: one a typing slip, a few in a row; a stream of them would flood the message boxes
// of the lobby and the dedicated host's error output.
inline constexpr TRate ErrorReportRate{1, 5};
// A connection is far over a rate when it sends more than this many times the rate within a
// second ...
inline constexpr std::int32_t FarOverRateFactor = 4;
// ... and it is closed, counting as a leave, after this many such seconds in a row: a
// program, not a person, sends like that.
inline constexpr std::int32_t FarOverSecondsToClose = 5;

// A player whose turn the turn clock has passed this many times in a row, with nothing sent
// in between, is not at the screen: its gun is out for the running game.
inline constexpr std::int32_t IdleSkipsInARow = 3;

// A piece of a message cut at the end of a read waits for the next read up to this size: far
// longer than any message a player sends (a chat line and its header), so that a stream
// without headers is not kept.
inline constexpr std::int64_t MaxHeldMessageBytes = 4 * 1024;

// Connections at once from one address, by default (--max-per-address): a family behind one
// router, each at a window of their own. Connections from the host's own machine (loopback,
// its own addresses) are exempt: one lobby's windows and computer players fill all ten places.
inline constexpr std::int32_t DefaultMaxPerAddress = 4;
// New connections from one address: a family joining, a window or two coming back after a
// break. Faster is a program that joins and leaves to flood the others with news.
inline constexpr TRate ConnectionRate{2, 10};
// The host's own machine gets more: one lobby's ten windows and computer players, all coming
// back at once after a break, fit its burst; a program that joins and leaves in a loop does not.
inline constexpr TRate OwnMachineConnectionRate{20, 40};
// An address whose connection the host closed for a limit (far over a rate, bytes that are no
// messages, a place held idle) is turned away for this long, twice as long after each further
// such close, up to the longest back-off; it is forgotten once it has been quiet that long.
inline constexpr std::int64_t FirstBackOffMs = 10 * 1000;
inline constexpr std::int64_t LongestBackOffMs = 10 * 60 * 1000;
// The addresses the host remembers for the rates and back-offs above: more than ten players
// ever bring; the oldest quiet one goes first past it.
inline constexpr std::int32_t MaxAddressRecords = 1024;

// A place is for playing: while all ten places are taken, a connection from another machine
// that has taken no game action (a start or a shot that the host took) for this long, and had
// no gun in a running game meanwhile, is closed with a line that says why. A few minutes: a person at the screen
// starts or fires well within it, and an honest player waits no longer for a place.
inline constexpr std::int64_t IdleHolderMs = 3 * 60 * 1000;
// A player that the turn clock skipped gets less time at its next turns, halved for each skip
// in a row, but never less than this: the others need not wait out the whole clock again and
// again for somebody who is not there. Once idle, it sits out the next games until it starts
// one itself.
inline constexpr std::int32_t ShortestSkipperTurnS = 1;

// The score table keeps the nick names of the connected players and the most recent others
// up to this many: a host that runs for months meets any number of names.
inline constexpr std::int32_t MaxScoreNames = 20;
// The winner line lists the wins, most first, up to this many bytes and then "…", well under
// a chat line; ten names of a usual length all fit.
inline constexpr std::int32_t MaxScoreLineBytes = 400;

// The dedicated host logs each kind of line (chat, shots, connections, ...) at this rate (a
// whole table of people typing fits it, and so do the shots of ten players firing together)
// and says how many lines it left out, so that a flood cannot fill the disk.
// `--log-rate` sets another rate, 0 for every line.
inline constexpr TRate LogKindRate{20, 50};
inline constexpr std::int32_t MaxLogKindRate = 100000;
// Kinds of log lines told apart: the host has a few dozen at most.
inline constexpr std::int32_t MaxLogKinds = 64;

// Spectators (host/Spectators.h). A host streams its games to so many at most by default
// (--max-spectators): each costs one copy of every message, and fifty fit a home line's
// upload at the game's few hundred bytes a shot.
inline constexpr std::int32_t DefaultMaxSpectators = 50;
// --max-spectators takes up to this many: past it the copies cost more than the players'
// own sends, whose path they must stay off.
inline constexpr std::int32_t MaxSpectatorsLimit = 1000;
// Spectators from one address beyond loopback and the host's own: a household watching on a
// few machines, not one stranger taking every place.
inline constexpr std::int32_t MaxSpectatorsPerAddress = 4;
// What a spectator may have queued and not yet taken, like a player's send queue: one that
// reads slower than the game goes is closed, never waited for.
inline constexpr std::int64_t SpectatorSendCapBytes = 256 * 1024;
// A spectator sends nothing the host acts on; the host reads and drops at most this many
// bytes from it (room for a greeting line of a later version) and closes it past that.
inline constexpr std::int64_t SpectatorHandshakeBytes = 256;
// A newcomer gets the running game's messages so far up to this many bytes (a game of some
// four hundred shots with its chat), beyond it only the last state; half the send cap, so
// that the catch-up never trips it on its own.
inline constexpr std::int64_t SpectatorCatchUpBytes = SpectatorSendCapBytes / 2;
// The dedicated host logs spectators coming and going at this rate and says how many lines
// it left out: a stranger who connects in a loop cannot fill the disk.
inline constexpr TRate SpectatorLogRate{5, 20};

} // namespace krachberg

namespace krachberg {

// A host registered with a coordinator (host/CoordinatorLink.h) tries again this long after
// its connection to the coordinator could not be made or broke: soon enough that its code
// comes back within a minute, rarely enough that a coordinator that is down is not flooded.
inline constexpr std::int64_t CoordinatorRetryMs = 15000;
// Players that may wait at the relay for this host at once: every free slot and a few more
// for players whose first try went wrong; the coordinator sends no more than it is asked.
inline constexpr std::int32_t MaxRelayJoinsWaiting = 16;
// A relay connection that the relay has not paired within this is given up: the ticket has
// expired by then (the coordinator keeps a ticket 20 s).
inline constexpr std::int64_t RelayPairWaitMs = 25000;

} // namespace krachberg
