#pragma once
// CMP, a level's colormap whole: 32 light tables of 256 bytes (table L maps each colour to the one
// shown at light level L, 31 the brightest), then a 128-byte light ramp (how much of the player's
// light is lost with depth; it starts near 0 and never goes down): 8,320 bytes. The game uses
// tables 0 to 30 and draws the raw colours at 31; colours 24 to 31 are rewritten by the HUD while
// playing. CmpFile: a whole CMP over bytes; generateCmp: one made for a palette.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/colormap.h"
#include "gfxkit/limits.h"
#include "gfxkit/palette.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace cmp {
inline constexpr unsigned kLevels = Colormap::kLevels;
inline constexpr unsigned kBrightest = Colormap::kBrightest;
inline constexpr size_t kTableSize = Colormap::kTableSize;
inline constexpr size_t kRampSize = 128;
inline constexpr size_t kFileSize = Colormap::kBytes + kRampSize;  // 8320
// The colours the HUD rewrites while playing.
inline constexpr unsigned kHudFirst = 24, kHudLast = 31;
// The colours a generated colormap may take from a model.
inline constexpr unsigned kModelColours = 32;
}  // namespace cmp

struct CmpFile {
  Colormap::Tables tables{};  // tables[level][colour]
  std::array<uint8_t, cmp::kRampSize> ramp{};
  std::vector<uint8_t> trailing;  // the bytes after the ramp, as stored (none in a file the suite writes)
};

// The CMP in bytes: CmpShort for fewer than 8320.
Decoded<CmpFile> decodeCmpFile(std::span<const uint8_t> bytes);
// The CMP's bytes: the tables, the ramp, the trailing bytes. Every CmpFile can be written.
std::vector<uint8_t> encodeCmpFile(const CmpFile& file);
void encodeCmpFile(ByteSink& sink, const CmpFile& file);
// The light tables as the preview holds them (the ramp and what follows as the trailing bytes).
Colormap colormapOf(const CmpFile& file);

// The light ramp of a generated colormap without a model: steady from 0 up, entry i holding
// i / 4 (0 at the start, 31 at the end).
std::array<uint8_t, cmp::kRampSize> defaultLightRamp();

// A colormap for the palette. Table 31 maps every colour to itself. In table L below 31, colour
// C goes to the palette colour nearest to C's colour scaled by L / 31 (each 8-bit component c
// becomes c x L / 31 rounded to the nearest), nearest by the largest of the three component
// differences, a tie to the lower index, never to one of 24 to 31 nor to colour 0 unless C is 0.
// With a model, colours 0 to 31 of tables 0 to 30 are the model's, and so is the ramp; without
// one the ramp is defaultLightRamp().
CmpFile generateCmp(const Palette& palette, const CmpFile* model = nullptr);

// Where the game would misread the CMP, a warning each: a table 0 to 30 that shows a colour
// other than 24 to 31 as one of them (the first such entry and how many more there are), and a
// ramp that goes down (the first place it does).
GameWarnings cmpWarnings(const CmpFile& file);

}  // namespace gfxkit
