#include "app/Modes.h"

#include <cstdio>

namespace krachberg {

int RunLobby(int, char**, const TOptions&)
{
    std::fputs("krachberg: this mode is not built yet\n", stderr);
    return 1;
}

} // namespace krachberg
