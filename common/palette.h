#pragma once
// Palettes, the PAL and PLT palette files, the built-in default palette and the conversion of a
// picture's colours to a game palette.
#include <array>
#include <cstdint>
#include <string_view>

#include "common/context.h"
#include "common/status.h"

namespace gfx {

struct Palette {
  std::array<uint8_t, 768> rgb{};  // 256 x (red, green, blue), 8-bit components
  uint8_t* entry(unsigned i) { return &rgb[i * 3]; }
  const uint8_t* entry(unsigned i) const { return &rgb[i * 3]; }
  bool operator==(const Palette&) const = default;
};

const Palette& defaultPalette();

struct PaletteConversionSettings {
  bool solid = false;               // colour 0 may not be used
  bool allowLight = false;          // colours 1 to 23 may be used
  bool excludeTransparent = false;  // colour backgroundIndex may not be used
  uint8_t backgroundIndex = 0;      // transparent colour of DELT and ANIM pictures
};

// The programs differ in how they open palettes and which PLT palettes they accept.
enum class PaletteLoader {
  Packer,        // GFXPACK: palette directory; full PLT palettes only
  Dumper,        // GFXDUMP: input directory; PLT ranges with a warning
  SpritePacker,  // SPRPACK: palette directory (input directory when none); every file read as PAL
  SpriteDumper,  // SPRDUMP: input directory; full PLT palettes only
};

[[nodiscard]] Status loadPalette(ToolContext& ctx, std::string_view name, std::string_view defaultExt,
                                 Palette& destination, PaletteLoader loader);

struct Picture;
// Remaps the picture to target in place; prints "Converting palette..." and ends the line.
void convertPicture(ToolContext& ctx, Picture& picture, const Palette& target,
                    const PaletteConversionSettings& settings);
// The colour map alone (candidate search of the conversion), exposed for tests.
std::array<uint8_t, 256> conversionMap(const Palette& source, const Palette& target,
                                       const PaletteConversionSettings& settings);

}  // namespace gfx
