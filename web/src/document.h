#pragma once
// What the page holds of a file it opened: the file decoded by the library whole, its pictures
// (8-bit indices, bottom row first, as the library gives them) and a description of the rest as
// JSON text for the page's script. Plain C++ on the library, built into the WebAssembly module
// and into the native timer that measures the same decoding.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gfxkit/colormap.h"
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/formats/film.h"
#include "gfxkit/formats/fme.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"

namespace gfxkit::web {

// The kinds of file the page opens; the script picks one by the name's extension or the LFD
// member's type, as gfxdump picks its mode.
enum class Kind : int {
  Other = 0,
  Gob,
  Lfd,
  Bm,
  Fme,
  Wax,
  Delt,
  Anim,
  Film,
  Palette,     // PAL, ACT, JASC-PAL, GIMP; a PLT when named as one
  PltPalette,  // a PLT (by its name or an LFD member's PLTT type)
  Colormap,
  Picture,  // BMP or PCX (PNG is read by the page through the browser)
};

// A picture to show: its indices, and which of them show the background through.
struct Shown {
  const Picture* picture = nullptr;
  // One byte a pixel (1: a pixel of the file) for DELT and ANIM pictures; empty for the others.
  const std::vector<uint8_t>* stored = nullptr;
  bool zeroTransparent = false;  // colour 0 shows the background (transparent BMs, cells)
};

// A line as the programs print it, and what it is.
enum class Severity : int { Info = 0, Warning = 1, Error = 2 };
struct ConsoleLine {
  Severity severity;
  std::string text;
};

// The lines the programs print for a codec's result on the file name: its warnings, each time
// it was met, then its error.
void reportLines(const CodecResult& result, const std::string& name, std::vector<ConsoleLine>& lines);

// A member of a GOB or LFD: where its bytes lie in the archive's.
struct Member {
  std::string name;
  std::string type;  // an LFD member's type; empty in a GOB
  uint64_t offset = 0;
  uint32_t size = 0;
};

struct Document {
  Kind kind = Kind::Other;
  std::string name;                   // as the programs name it (upper case)
  std::string error;                  // the library's message, empty when the file read whole
  std::vector<ConsoleLine> messages;  // what the programs print reading the file
  BmFile bm;
  FmeFile fme;
  WaxFile wax;
  DeltFile delt;
  AnimFile anim;
  FilmRead film;
  PaletteFile palette;
  Colormap colormap;
  std::vector<Member> members;
  std::vector<Shown> pictures;
  std::string json;  // the description (describe)
};

// The most memory the pictures of one file may take: a damaged file cannot make the page ask for
// more, whatever its header claims (the pixel limit is the programs' own).
inline constexpr uint64_t kMaxFileBytes = uint64_t(768) << 20;
DecodeLimits pageLimits();

// Decodes bytes as a file of this kind; background is the colour of the pixels a DELT or ANIM
// does not store (the programs' /0=#).
// name: the file's name, for the messages.
std::unique_ptr<Document> decodeDocument(Kind kind, std::span<const uint8_t> bytes, const std::string& name,
                                         uint8_t background = 0);

}  // namespace gfxkit::web
