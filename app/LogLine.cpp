/*
 * Encodes a line, adds its newline and flushes the stream.
 */
#include "app/LogLine.h"

namespace krachberg {

void printLine(std::FILE* stream, const QString& line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stream);
    std::fflush(stream);
}

} // namespace krachberg
