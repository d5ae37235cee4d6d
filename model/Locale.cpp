#include "model/Locale.h"

#include <utility>

namespace krachberg {

namespace {

std::string& separatorSetting()
{
    static std::string separator = ".";
    return separator;
}

} // namespace

void SetDecimalSeparator(std::string separator)
{
    separatorSetting() = std::move(separator);
}

const std::string& DecimalSeparator()
{
    return separatorSetting();
}

} // namespace krachberg
