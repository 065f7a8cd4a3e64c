// SPRPACK on arbitrary sprite makefiles, with two small pictures and a palette at hand.
#include <ostream>
#include <string_view>

#include "cli/datafile.h"
#include "cli/sprite_pack/sprpack.h"
#include "fuzzkit.h"
#include "gfxkit/pictures/format.h"

namespace {

void writePictures(gfxkit::ToolContext& ctx) {
  gfxkit::Picture p;
  p.width = 4;
  p.height = 3;
  if (!p.allocate()) __builtin_trap();
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i % 3 ? 40 + i : 0);
  for (unsigned i = 0; i < 768; ++i) p.palette.rgb[i] = uint8_t(i * 5);
  gfxkit::DataFile f;
  if (gfxkit::createOutput(ctx, f, "A.BMP", "") == gfxkit::kOk)
    gfxkit::pictureFormat(gfxkit::PictureType::Bmp).encode(f, p);
  (void)f.close();
  p.width = 3;
  p.height = 2;
  if (!p.allocate()) __builtin_trap();
  if (gfxkit::createOutput(ctx, f, "B.PCX", "") == gfxkit::kOk)
    gfxkit::pictureFormat(gfxkit::PictureType::Pcx).encode(f, p);
  (void)f.close();
  std::string pal(768, '\x11');
  fuzzkit::writeInput("arc.pal", reinterpret_cast<const uint8_t*>(pal.data()), pal.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Names with folders could reach outside the scratch folder: such inputs are not run. (A
  // drive letter names no folder here, and every section entry starts with "N:".)
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find('\\') != text.npos || text.find("..") != text.npos) return 0;
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.txt", data, size);
  std::ostream discard(nullptr);
  gfxkit::SpritePackerContext ctx(discard, fuzzkit::scratchDir());
  writePictures(ctx);
  gfxkit::runSprpack(ctx, " SPRITE.TXT");
  return 0;
}
