#pragma once

#include <string>

namespace krachberg {

// The decimal separator of the user's locale, as UTF-8. The model knows no locale of its own:
// the program sets it once at start from the system's; until then it is ".".
void setDecimalSeparator(std::string separator);
const std::string& decimalSeparator();

} // namespace krachberg
