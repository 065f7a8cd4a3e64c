// The palette decoders on any bytes (a whole PLT written back to the same bytes), and the loaders of all four
// programs on the same bytes as a file. The first byte picks the loader and the name form; the rest is the
// palette.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/palette_file.h"
#include "fuzzkit.h"
#include "gfxkit/formats/plt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  gfxkit::Palette palette = gfxkit::defaultPalette();
  (void)gfxkit::decodePal(bytes, palette);
  (void)gfxkit::decodePlt(bytes, palette, selector & 1);
  // A whole PLT that decodes is written back to the same bytes.
  if (const gfxkit::Decoded<gfxkit::PltFile> plt = gfxkit::decodePltFile(bytes); plt.ok()) {
    (void)gfxkit::pltWarnings(*plt, selector & 1);
    const std::vector<uint8_t> again = gfxkit::encodePltFile(*plt);
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) __builtin_trap();
  }

  const gfxkit::PaletteLoader loaders[] = {gfxkit::PaletteLoader::Packer, gfxkit::PaletteLoader::Dumper,
                                           gfxkit::PaletteLoader::SpritePacker,
                                           gfxkit::PaletteLoader::SpriteDumper};
  const gfxkit::PaletteLoader loader = loaders[selector & 3];
  // Name forms: an explicit .PLT, an explicit .PAL, or a bare name with either default.
  const char* names[] = {"P.PLT", "P.PAL", "P", "P"};
  const char* defaults[] = {".pal", ".plt", ".plt", ".pal"};
  const unsigned form = (selector >> 2) & 3;
  fuzzkit::writeInput(form == 1 || form == 3 ? "p.pal" : "p.plt", bytes.data(), bytes.size());
  std::ostringstream sink;
  gfxkit::ToolContext ctx(sink, fuzzkit::scratchDir());
  palette = gfxkit::defaultPalette();
  (void)gfxkit::loadPalette(ctx, names[form], defaults[form], palette, loader);
  return 0;
}
