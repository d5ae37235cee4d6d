#include "app/Modes.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace krachberg {

namespace {

// The program with the lobby window, built beside this one.
constexpr const char* LobbyProgramName = "krachberg-lobby";

// The folder of this program's own file, with its closing slash: from /proc, or else from the
// name it was started by; empty when neither tells.
std::string ownFolder(const char* startedAs)
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self = length > 0 ? std::string(path, static_cast<std::size_t>(length))
                                        : std::string(startedAs != nullptr ? startedAs : "");
    return self.substr(0, self.rfind('/') + 1);
}

} // namespace

// The dedicated host and the computer player need no widgets; this program links none, so
// that they stay small. The lobby window is the program beside it, started in this process's
// place with the same command line: one command, and the process the user started is the
// lobby's. The replay window and the export draw with the widgets' paint box as well.
int runLobby(int, char** argv, const TOptions&)
{
    const std::string lobby = ownFolder(argv[0]) + LobbyProgramName;
    ::execv(lobby.c_str(), argv);
    std::fprintf(stderr, "krachberg: cannot start the lobby window %s: %s\n", lobby.c_str(),
                 std::strerror(errno));
    return 1;
}

int runReplay(int argc, char** argv, const TOptions& options)
{
    return runLobby(argc, argv, options);
}

int runExport(int argc, char** argv, const TOptions& options)
{
    return runLobby(argc, argv, options);
}

int runWatch(int argc, char** argv, const TOptions& options)
{
    return runLobby(argc, argv, options);
}

} // namespace krachberg
