#pragma once
// Palette files as the programs open them, and the conversion of a picture with its console line.
#include <cstdint>
#include <string_view>

#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/status.h"
#include "gfxkit/palette.h"

namespace gfxkit {

// The programs differ in how they open palettes and which PLT palettes they accept.
enum class PaletteLoader {
  Packer,        // GFXPACK: palette directory; full PLT palettes only
  Dumper,        // GFXDUMP: input directory; PLT ranges with a warning
  SpritePacker,  // SPRPACK: palette directory (input directory when none); every file read as PAL
  SpriteDumper,  // SPRDUMP: input directory; full PLT palettes only
};

// Reads the named palette into destination: a PLT (by its extension, or by the default
// extension when the name has none) over what destination holds, else a PAL.
[[nodiscard]] Status loadPalette(ToolContext& ctx, std::string_view name, std::string_view defaultExt,
                                 Palette& destination, PaletteLoader loader);

struct Picture;
// Remaps the picture to target in place; prints "Converting palette..." and ends the line. A
// true-colour picture is mapped instead (mapTrueColour), transparent its transparent colour.
void convertPicture(ToolContext& ctx, Picture& picture, const Palette& target,
                    const PaletteConversionSettings& settings, uint8_t transparent = 0);
// A true-colour picture cannot be packed without a palette to map it to: the error line that
// names the picture's file and says what to do.
void reportTrueColourWithoutPalette(ToolContext& ctx, const DataFile& file);

}  // namespace gfxkit
