#pragma once
// The colormap of a palette the programs open: the .cmp file beside it.
#include <filesystem>
#include <string_view>

#include "gfxkit/colormap.h"

namespace gfxkit {

class FolderIndex;
struct ToolContext;

// The colormap that belongs to the palette at palettePath: a file in the same folder with the
// same base name and the extension .cmp, else DEFAULT.CMP there, whatever the case of either.
// Empty when there is none.
std::filesystem::path colormapBesidePalette(const std::filesystem::path& palettePath,
                                            FolderIndex* index = nullptr);

// The colormap of the PAL palette that a run opened under this DOS name: the name with the
// extension ".cmp" in place of ".pal", else DEFAULT.CMP in its folder, found case-blind as every
// name is. False when there is
// none (nothing said), or when it cannot be read or is too short (the reason on a line of its
// own).
[[nodiscard]] bool loadColormapBesidePalette(ToolContext& ctx, std::string_view paletteName,
                                             Colormap& colormap);

}  // namespace gfxkit
