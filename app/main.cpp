#include "app/Modes.h"
#include "app/Options.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace krachberg;

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const TParseResult parsed = ParseOptions(args);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "krachberg: %s\n%s\n", parsed.Error.c_str(), HelpHint().c_str());
        return 2;
    }
    const TOptions& options = parsed.Options;
    switch (options.Mode) {
    case TRunMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case TRunMode::Version:
        std::printf("krachberg %s\n", KRACHBERG_VERSION);
        return 0;
    case TRunMode::Server:
        return RunDedicatedHost(argc, argv, options);
    case TRunMode::Bot:
        return RunBot(argc, argv, options);
    case TRunMode::Lobby:
        return RunLobby(argc, argv, options);
    }
    return 2;
}
