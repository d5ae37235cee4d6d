#pragma once

#include "app/Options.h"

namespace krachberg {

// Each mode of the program runs its own event loop and returns the exit status. In the lean
// krachberg, RunLobby hands the process over to krachberg-lobby and returns only on failure.
int RunLobby(int argc, char** argv, const TOptions& options);
int RunDedicatedHost(int argc, char** argv, const TOptions& options);
int RunBot(int argc, char** argv, const TOptions& options);

} // namespace krachberg
