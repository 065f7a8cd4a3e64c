// The file types told by content on arbitrary bytes, and the decoder of the type told run on
// them, as the Python module opens a file: with each extension the bytes are of that extension's
// type unless a magic number says otherwise.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gfxkit/colormap.h"
#include "gfxkit/file_type.h"
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/cmp.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/formats/film.h"
#include "gfxkit/formats/fme.h"
#include "gfxkit/formats/fnt.h"
#include "gfxkit/formats/font.h"
#include "gfxkit/formats/plt.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const gfxkit::DecodeLimits limits{uint64_t(1) << 22, uint64_t(1) << 20};
  const gfxkit::FileType type = gfxkit::fileTypeOf(bytes);
  switch (type) {
    case gfxkit::FileType::Fme:
      (void)gfxkit::decodeFmeFile(bytes, limits);
      break;
    case gfxkit::FileType::Anim:
      (void)gfxkit::decodeAnimFile(bytes, {0, limits});
      break;
    case gfxkit::FileType::Delt:
      (void)gfxkit::decodeDeltFile(bytes, {0, limits});
      break;
    case gfxkit::FileType::Film:
      (void)gfxkit::decodeFilmFile(bytes);
      break;
    case gfxkit::FileType::Fnt:
      (void)gfxkit::decodeFntFile(bytes, limits);
      break;
    case gfxkit::FileType::Font:
      (void)gfxkit::decodeFontFile(bytes, limits);
      break;
    case gfxkit::FileType::Palette:
      if (gfxkit::paletteFormOfFile(bytes) == gfxkit::PaletteForm::Plt) {
        // Told by its layout alone, a PLT is whole: it reads without a fault.
        if (!gfxkit::decodePltFile(bytes).ok()) __builtin_trap();
      } else {
        (void)gfxkit::decodePaletteFile(bytes);
      }
      break;
    case gfxkit::FileType::Colormap: {
      gfxkit::Colormap colormap;
      (void)gfxkit::decodeColormap(bytes, colormap);
      (void)gfxkit::decodeCmpFile(bytes);
      break;
    }
    default:
      break;
  }
  const bool magic = type == gfxkit::FileType::Bm || type == gfxkit::FileType::Gob ||
                     type == gfxkit::FileType::Wax || type == gfxkit::FileType::Picture ||
                     type == gfxkit::FileType::Fnt;
  for (std::string_view extension : {".FME", ".dlt", ".anm", ".fon"})
    if (!magic && gfxkit::fileTypeOf(bytes, extension) == gfxkit::FileType::Unknown) __builtin_trap();
  return 0;
}
