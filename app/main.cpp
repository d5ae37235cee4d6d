/*
 * Parses the command line once, then runs the one mode it selects; that mode's return value
 * becomes the exit status.
 */
#include "app/Modes.h"
#include "app/Options.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace krachberg;

int main(int argc, char** argv)
{
    // Leaves out the program name; the modes still get the untouched argc and argv, which
    // QApplication needs.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const TParseResult parsed = parseOptions(args);
    // Checked before the mode is read, so refused options start nothing and end with status 2.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "krachberg: %s\n%s\n", parsed.error.c_str(), helpHint().c_str());
        return 2;
    }
    const TOptions& options = parsed.options;
    switch (options.mode) {
    case TRunMode::Help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case TRunMode::Version:
        std::printf("krachberg %s\n", KRACHBERG_VERSION);
        return 0;
    case TRunMode::Server:
        return runDedicatedHost(argc, argv, options);
    case TRunMode::Bot:
        return runBot(argc, argv, options);
    case TRunMode::List:
        return runList(argc, argv, options);
    case TRunMode::Lobby:
        return runLobby(argc, argv, options);
    case TRunMode::Replay:
        return runReplay(argc, argv, options);
    case TRunMode::Export:
        return runExport(argc, argv, options);
    case TRunMode::Coordinator:
        return runCoordinator(argc, argv, options);
    case TRunMode::Watch:
        return runWatch(argc, argv, options);
    }
    // Reached only by a mode without a case above, since each case returns.
    return 2;
}
