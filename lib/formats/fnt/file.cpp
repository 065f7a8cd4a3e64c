// What keeps a FNT from being written, and where the game would misread one.
#include <string>

#include "gfxkit/formats/fnt.h"
#include "lib/core/faults.h"

namespace gfxkit {

namespace {

constexpr std::string_view kGlyphCount = "Not one glyph for each character from the first to the last";
constexpr std::string_view kGlyphHeight = "A glyph of another height than the font's";
constexpr std::string_view kGlyphWidth = "A glyph wider than 255 pixels";

}  // namespace

// Returns the first fault found, or an empty view when the font can be written.
std::string_view fntFileFault(const FntFile& file) {
  // Both ends count: 65 to 90 needs 26 glyphs. A reversed range needs none, which also keeps the
  // subtraction from going negative.
  const size_t characters = file.last < file.first ? 0 : size_t(file.last - file.first) + 1;
  if (file.glyphs.size() != characters) return kGlyphCount;
  for (const Picture& glyph : file.glyphs) {
    if (glyph.height != file.height) return kGlyphHeight;
    // Each glyph has its width in a single byte, while the height is stored once for the whole
    // font.
    if (glyph.width > UINT8_MAX) return kGlyphWidth;
    if (const std::string_view fault = indexedPictureFault(glyph); !fault.empty()) return fault;
  }
  return {};
}

// A reversed range without glyphs passes fntFileFault, so it is reported here; decodeFntFile
// refuses such a file.
GameWarnings fntWarnings(const FntFile& file) {
  GameWarnings warnings;
  if (file.last < file.first)
    warnings.push_back({GameLimit::FntRange, "Last character " + std::to_string(file.last) +
                                                 " below the first, " + std::to_string(file.first)});
  return warnings;
}

}  // namespace gfxkit
