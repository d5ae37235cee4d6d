#pragma once

#include "app/Options.h"

namespace krachberg {

// Each mode of the program runs its own event loop and returns the exit status. In the lean
// krachberg, runLobby hands the process over to krachberg-lobby and returns only on failure.
int runLobby(int argc, char** argv, const TOptions& options);
int runDedicatedHost(int argc, char** argv, const TOptions& options);
int runBot(int argc, char** argv, const TOptions& options);
// `krachberg --list`: the games on the LAN, one line each.
int runList(int argc, char** argv, const TOptions& options);
// --replay and --export; in the lean krachberg they hand over to krachberg-lobby like the
// lobby, which draws with Qt's widgets.
int runReplay(int argc, char** argv, const TOptions& options);
int runExport(int argc, char** argv, const TOptions& options);
// `krachberg --coordinator`: the coordinator and relay for games on the internet.
int runCoordinator(int argc, char** argv, const TOptions& options);
// `krachberg --watch ADDRESS`: the replay window, live; handed over like the replay.
int runWatch(int argc, char** argv, const TOptions& options);

} // namespace krachberg
