// A colormap made for a palette, and where the game would misread one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfxkit/formats/cmp.h"

namespace gfxkit {

namespace {

bool isHudColour(unsigned colour) { return colour >= cmp::kHudFirst && colour <= cmp::kHudLast; }

// The colours a table may show, in index order: every one but 24 to 31; colour 0 first, taken
// only for colour 0.
struct Candidates {
  // Entries from count on are unused. Positions and palette indices part after the gap: position
  // 23 is colour 23, position 24 is colour 32.
  unsigned count = 0;
  uint8_t index[256] = {};
  int colour[256][3] = {};
};

Candidates candidatesOf(const Palette& palette) {
  Candidates c;
  for (unsigned i = 0; i < 256; ++i) {
    if (isHudColour(i)) continue;
    c.index[c.count] = uint8_t(i);
    for (unsigned k = 0; k < 3; ++k) c.colour[c.count][k] = palette.entry(i)[k];
    ++c.count;
  }
  return c;
}

// The candidate nearest to target by the largest component difference, the lowest index of
// equals (none comes before one of no difference).
uint8_t nearestOf(const Candidates& c, const int target[3], bool allowZero) {
  // Position 0 is colour 0, so starting at 1 keeps every other colour from turning into it, even
  // at level 0 where the target is black.
  unsigned best = allowZero ? 0 : 1;
  int bestDistance = INT32_MAX;
  for (unsigned i = best; i < c.count && bestDistance != 0; ++i) {
    const int* colour = c.colour[i];
    const int distance = std::max(
        {std::abs(colour[0] - target[0]), std::abs(colour[1] - target[1]), std::abs(colour[2] - target[2])});
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return c.index[best];
}

}  // namespace

std::array<uint8_t, cmp::kRampSize> defaultLightRamp() {
  std::array<uint8_t, cmp::kRampSize> ramp{};
  // Multiplying before dividing keeps the fraction until the end; as i stays below kRampSize, no
  // entry reaches kLevels.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * cmp::kLevels / cmp::kRampSize);
  return ramp;
}

CmpFile generateCmp(const Palette& palette, const CmpFile* model) {
  const Candidates candidates = candidatesOf(palette);
  CmpFile cmp;
  for (unsigned colour = 0; colour < cmp::kTableSize; ++colour) {
    // The brightest table maps each colour to itself, the HUD colours included. The level loop
    // stops short of it, so a model does not change it.
    cmp.tables[cmp::kBrightest][colour] = uint8_t(colour);
    const uint8_t* c = palette.entry(colour);
    for (unsigned level = 0; level < cmp::kBrightest; ++level) {
      // Colours below kModelColours come from the model unmatched; the others are still fitted to
      // this palette.
      if (model != nullptr && colour < cmp::kModelColours) {
        cmp.tables[level][colour] = model->tables[level][colour];
        continue;
      }
      // Rounded to the nearest: with 31 parts there is never a half.
      const int k = int(cmp::kBrightest);
      // For example, a component of 63 at level 16 is 1008 / 31, about 32.5: (1008 + 15) / 31
      // gives 33.
      const int scaled[3] = {(c[0] * int(level) + k / 2) / k, (c[1] * int(level) + k / 2) / k,
                             (c[2] * int(level) + k / 2) / k};
      cmp.tables[level][colour] = nearestOf(candidates, scaled, colour == 0);
    }
  }
  cmp.ramp = model != nullptr ? model->ramp : defaultLightRamp();
  return cmp;
}

GameWarnings cmpWarnings(const CmpFile& file) {
  GameWarnings warnings;
  unsigned found = 0, firstLevel = 0, firstColour = 0;
  for (unsigned level = 0; level < cmp::kBrightest; ++level)
    for (unsigned colour = 0; colour < cmp::kTableSize; ++colour)
      if (!isHudColour(colour) && isHudColour(file.tables[level][colour]) && found++ == 0) {
        // The condition counts each hit, but only the first gets here: the lowest light and,
        // within it, the lowest colour.
        firstLevel = level;
        firstColour = colour;
      }
  if (found > 0) {
    std::string text = "Light " + std::to_string(firstLevel) + " shows colour " +
                       std::to_string(firstColour) + " as " +
                       std::to_string(file.tables[firstLevel][firstColour]) + ", a colour the HUD rewrites";
    // found includes the hit already named, so 3 hits end in "(and 2 more)".
    if (found > 1) text += " (and " + std::to_string(found - 1) + " more)";
    warnings.push_back({GameLimit::HudColour, text});
  }
  // Equal neighbours pass, and only the first drop is reported: a ramp beginning 0, 2, 1, 0 warns
  // once, at entry 2, from 2 to 1.
  for (size_t i = 1; i < file.ramp.size(); ++i)
    if (file.ramp[i] < file.ramp[i - 1]) {
      warnings.push_back({GameLimit::RampDecreases, "Light ramp goes down at entry " + std::to_string(i) +
                                                        ", from " + std::to_string(file.ramp[i - 1]) +
                                                        " to " + std::to_string(file.ramp[i])});
      break;
    }
  return warnings;
}

}  // namespace gfxkit
