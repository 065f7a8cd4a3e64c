#pragma once
// The light tables of a level (a .cmp file beside the level's .pal): 32 tables of 256 bytes,
// each mapping a colour index to the index the game shows at that light level, level 31 the
// brightest. The game may store more after the 32 tables; that is kept unread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace gfx {

class FolderIndex;
struct ToolContext;

struct Colormap {
  static constexpr unsigned kLevels = 32;
  static constexpr unsigned kBrightest = kLevels - 1;
  static constexpr size_t kTableSize = 256;
  static constexpr size_t kBytes = kLevels * kTableSize;  // 8192

  std::array<std::array<uint8_t, kTableSize>, kLevels> tables{};  // tables[level][index]
};

struct ColormapResult {
  bool ok = false;
  std::string message;  // why the bytes are no colormap; empty when ok
};

// Takes the 32 tables from the start of bytes.
[[nodiscard]] ColormapResult decodeColormap(std::span<const uint8_t> bytes, Colormap& colormap);

// The colormap that belongs to the palette at palettePath: a file in the same folder with the
// same base name and the extension .cmp, whatever the case of either. Empty when there is none.
std::filesystem::path colormapBesidePalette(const std::filesystem::path& palettePath,
                                            FolderIndex* index = nullptr);

// The colormap of the PAL palette that a run opened under this DOS name: the name with the
// extension ".cmp" in place of ".pal", found case-blind as every name is. False when there is
// none (nothing said), or when it cannot be read or is too short (the reason on a line of its
// own).
[[nodiscard]] bool loadColormapBesidePalette(ToolContext& ctx, std::string_view paletteName,
                                             Colormap& colormap);

}  // namespace gfx
