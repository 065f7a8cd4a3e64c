#pragma once
// A picture converted to a game file as gfxpack converts one from its command line: mapped to
// the palette with the output's rules, then written as a BM, an FME or a DELT, with the lines
// gfxpack prints on the way.
#include <cstdint>
#include <string>
#include <vector>

#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "web/src/document.h"

namespace gfxkit::web {

enum class Output : int { Bm = 0, Fme = 1, Delt = 2 };

struct ConvertRequest {
  Output output = Output::Bm;
  std::string inputName;   // shown in the messages, as the programs name files
  std::string outputName;  // the file written
  bool havePalette = false;
  Palette palette;
  uint8_t transparency = 0x36;  // BM: the header's byte (/t 0x3E)
  uint8_t compression = 0;      // single BM: /c=1 or /c=2
  bool plainCell = false;       // FME: /u
  bool solid = false;           // /s
  bool allowLight = false;      // /l
  uint8_t background = 0;       // DELT: /0=#
};

struct ConvertResult {
  std::vector<uint8_t> bytes;  // empty after an error
  std::vector<ConsoleLine> lines;
};

// Converts the picture (indexed with its palette, or true colour) in place and writes the file.
ConvertResult convertPicture(Picture& picture, const ConvertRequest& request);

}  // namespace gfxkit::web
