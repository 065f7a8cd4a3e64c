/*
 * Locates the colormap that goes with a palette and copies its light tables out of the raw bytes.
 * One lookup takes a host path and only returns the path it found; the other takes a DOS name,
 * reads the file and hands the bytes to the decoder, whose message it prints with the name.
 */
#include "common/colormap.h"

#include <cstring>
#include <vector>

#include "common/context.h"
#include "common/datafile.h"
#include "common/dospath.h"
#include "common/text.h"

namespace gfx {

namespace fs = std::filesystem;

ColormapResult decodeColormap(std::span<const uint8_t> bytes, Colormap& colormap) {
  static_assert(Colormap::kBytes == 8192, "the message names the size");
  // Checked before any copy, so short input leaves colormap untouched; bytes past the tables are
  // ignored.
  if (bytes.size() < Colormap::kBytes) return {false, "Colormap shorter than 8192 bytes"};
  for (unsigned level = 0; level < Colormap::kLevels; ++level)
    std::memcpy(colormap.tables[level].data(), bytes.data() + level * Colormap::kTableSize,
                Colormap::kTableSize);
  return {true, {}};
}

fs::path colormapBesidePalette(const fs::path& palettePath, FolderIndex* index) {
  if (!palettePath.has_filename()) return {};
  const fs::path dir = palettePath.has_parent_path() ? palettePath.parent_path() : fs::path(".");
  const std::string stem = palettePath.stem().string();
  std::error_code ec;
  // The error_code form makes a path that cannot be examined count as no file instead of throwing.
  auto isFile = [&](const fs::path& p) { return !p.empty() && fs::is_regular_file(p, ec); };
  // The names a DOS tool would have made are tried before the folder is read.
  for (const std::string& name : {stem + ".cmp", stem + ".CMP"})
    if (isFile(dir / name)) return dir / name;
  FolderIndex local;
  const fs::path found = (index ? *index : local).find(dir, stem + ".cmp");
  return isFile(found) ? found : fs::path();
}

bool loadColormapBesidePalette(ToolContext& ctx, std::string_view paletteName, Colormap& colormap) {
  const std::string ext = extensionOf(paletteName);
  if (lowerCase(ext) != ".pal") return false;
  // ext includes its dot, so "LEVEL.PAL" becomes "LEVEL.cmp".
  const std::string name = std::string(paletteName.substr(0, paletteName.size() - ext.size())) + ".cmp";
  DataFile file;
  if (!openExact(ctx, file, name)) return false;
  // The tables only: whatever the game keeps after them is not read.
  std::vector<uint8_t> bytes(Colormap::kBytes);
  // Shrinks to the count read, which is how decodeColormap notices a short file.
  bytes.resize(file.read(0, bytes));
  const bool failed = file.failed();
  (void)file.close();
  // Tested before decoding, so a read fault is not reported as a short colormap.
  if (failed) {
    ctx.console.line("Read fault in colormap " + name);
    return false;
  }
  const ColormapResult result = decodeColormap(bytes, colormap);
  if (!result.ok) ctx.console.line(result.message + ": " + name);
  return result.ok;
}

}  // namespace gfx
