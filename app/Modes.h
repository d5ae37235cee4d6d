#pragma once

#include "app/Options.h"

namespace krachberg {

// Each mode of the program runs its own event loop and returns the exit status.
int RunLobby(int argc, char** argv, const TOptions& options);
int RunDedicatedHost(int argc, char** argv, const TOptions& options);
int RunBot(int argc, char** argv, const TOptions& options);

} // namespace krachberg
