#include "cli/colormap_file.h"

#include <vector>

#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/dosnames.h"
#include "cli/names.h"

namespace gfxkit {

namespace fs = std::filesystem;

fs::path colormapBesidePalette(const fs::path& palettePath, FolderIndex* index) {
  if (!palettePath.has_filename()) return {};
  const fs::path dir = palettePath.has_parent_path() ? palettePath.parent_path() : fs::path(".");
  const std::string stem = palettePath.stem().string();
  std::error_code ec;
  auto isFile = [&](const fs::path& p) { return !p.empty() && fs::is_regular_file(p, ec); };
  // The names a DOS tool would have made are tried before the folder is read.
  for (const std::string& name : {stem + ".cmp", stem + ".CMP"})
    if (isFile(dir / name)) return dir / name;
  FolderIndex local;
  const fs::path found = (index ? *index : local).find(dir, stem + ".cmp");
  if (isFile(found)) return found;
  // As the game does: the level's colormap, else DEFAULT.CMP.
  for (const std::string& name : {std::string("DEFAULT.CMP"), std::string("default.cmp")})
    if (isFile(dir / name)) return dir / name;
  const fs::path fallback = (index ? *index : local).find(dir, "default.cmp");
  return isFile(fallback) ? fallback : fs::path();
}

bool loadColormapBesidePalette(ToolContext& ctx, std::string_view paletteName, Colormap& colormap) {
  const std::string ext = extensionOf(paletteName);
  if (lowerCase(ext) != ".pal") return false;
  // The level's colormap beside its palette, else DEFAULT.CMP there, as the game looks for them.
  const std::string name = std::string(paletteName.substr(0, paletteName.size() - ext.size())) + ".cmp";
  DataFile file;
  if (!openExact(ctx, file, name) && !openExact(ctx, file, directoryOf(paletteName) + "DEFAULT.CMP"))
    return false;
  // The tables only: whatever the game keeps after them is not read.
  std::vector<uint8_t> bytes(Colormap::kBytes);
  bytes.resize(file.read(0, bytes));
  const bool failed = file.failed();
  (void)file.close();
  if (failed) {
    ctx.console.warning("Read fault in colormap " + file.shownName());
    return false;
  }
  const ColormapResult result = decodeColormap(bytes, colormap);
  if (!result.ok) ctx.console.warning(result.message + ": " + file.shownName());
  return result.ok;
}

}  // namespace gfxkit
