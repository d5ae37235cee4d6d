#include "model/Spiel.h"

namespace krachberg {

void TSpiel::Draw(std::int32_t) const {}

} // namespace krachberg
