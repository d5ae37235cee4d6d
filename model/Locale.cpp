/*
 * Holds one process-wide string, which the setter replaces and the getter returns by reference.
 */
#include "model/Locale.h"

#include <utility>

namespace krachberg {

namespace {

std::string& separatorSetting()
{
    // Built on the first call, so static initialisers elsewhere can use it.
    static std::string separator = ".";
    return separator;
}

} // namespace

void setDecimalSeparator(std::string separator)
{
    separatorSetting() = std::move(separator);
}

const std::string& decimalSeparator()
{
    return separatorSetting();
}

} // namespace krachberg
