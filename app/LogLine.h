#pragma once

#include <QString>

#include <cstdio>

namespace krachberg {

// Writes one line of the program's log (the dedicated host's events, what a computer player
// sees, messages before the lobby opens) to stream in UTF-8, as journald and terminals read
// it, and flushes it so that a reader sees each line as it happens.
void printLine(std::FILE* stream, const QString& line);

} // namespace krachberg
