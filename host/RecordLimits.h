#pragma once

#include <cstdint>

namespace krachberg {

// The dedicated host's --record folder keeps so many games unless told (--record-keep): a
// month of evenings. A player who starts and ends games as fast as it can (a hundred files a
// second) must not fill the disk with files.
inline constexpr std::int32_t DefaultRecordKeep = 1000;
// ... and so many megabytes of them (--record-megabytes): a thousand long games, and a bound
// that a small server's disk takes.
inline constexpr std::int32_t DefaultRecordMegabytes = 1024;
// One game's file stops growing at this size: a game of a thousand shots takes well under a
// megabyte, and `--replay` reads no file beyond twice this. A game of join-and-leave churn,
// whose every newcomer is one more state to all, ends its file here, whole and readable.
inline constexpr std::int64_t MaxRecordedGameBytes = 8 * 1024 * 1024;

} // namespace krachberg
