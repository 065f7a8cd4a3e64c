#pragma once
// Palettes, the PAL and PLT palette forms, the built-in default palette and the conversion of a
// picture's colours to a game palette.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/byteio.h"
#include "common/codec.h"

namespace gfx {

struct Palette {
  std::array<uint8_t, 768> rgb{};  // 256 x (red, green, blue), 8-bit components
  uint8_t* entry(unsigned i) { return &rgb[i * 3]; }
  const uint8_t* entry(unsigned i) const { return &rgb[i * 3]; }
  bool operator==(const Palette&) const = default;
};

const Palette& defaultPalette();

// A PAL holds 768 bytes of 6-bit components; a PLT its first and last index, then 8-bit triples
// for the entries from first to last.
inline constexpr size_t kPalSize = 768;
inline constexpr size_t kPltMaxSize = 2 + 768;

// The PAL's components, multiplied by 4; ReadFault (palette untouched) when it is shorter.
CodecResult decodePal(std::span<const uint8_t> bytes, Palette& palette);
// The PLT's entries over palette, the others left as they are. A range other than 0..255 is
// PltNotFull unless rangeAllowed, when it is a PartialPalette warning; ReadFault when the
// entries it announces are not all there (those that are stay read).
CodecResult decodePlt(std::span<const uint8_t> bytes, Palette& palette, bool rangeAllowed);
void encodePal(ByteSink& sink, const Palette& palette);
void encodePlt(ByteSink& sink, const Palette& palette);

struct PaletteConversionSettings {
  bool solid = false;               // colour 0 may not be used
  bool allowLight = false;          // colours 1 to 23 may be used
  bool excludeTransparent = false;  // colour backgroundIndex may not be used
  uint8_t backgroundIndex = 0;      // transparent colour of DELT and ANIM pictures
};

struct Picture;
// Remaps the picture to target in place.
void remapPicture(Picture& picture, const Palette& target, const PaletteConversionSettings& settings);
// The colour map alone (candidate search of the conversion), exposed for tests.
std::array<uint8_t, 256> conversionMap(const Palette& source, const Palette& target,
                                       const PaletteConversionSettings& settings);

}  // namespace gfx
