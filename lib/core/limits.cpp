/*
 * Reduces shifts to the 16 bits the game keeps, and words a warning for each axis whose shift does
 * not fit.
 */
#include "gfxkit/limits.h"

#include <cstdint>
#include <utility>

namespace gfxkit {

// Keeps the low 16 bits: 40000 becomes -25536 and -32769 becomes 32767.
int16_t gameShift(int32_t shift) { return int16_t(uint16_t(uint32_t(shift))); }

GameWarnings shiftWarnings(int32_t xshift, int32_t yshift) {
  GameWarnings warnings;
  for (const auto& [axis, shift] : {std::pair{"X", xshift}, std::pair{"Y", yshift}})
    if (shift < INT16_MIN || shift > INT16_MAX)
      warnings.push_back({GameLimit::Shift, std::string(axis) + " shift " + std::to_string(shift) +
                                                " outside -32768..32767, placed at " +
                                                std::to_string(gameShift(shift)) + " by the game"});
  return warnings;
}

}  // namespace gfxkit
