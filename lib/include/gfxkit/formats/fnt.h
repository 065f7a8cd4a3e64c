#pragma once
// FNT, the fonts the game draws in the world (HUD, map numbers): a 32-byte header, then for each
// character from the first to the last a width byte and the glyph's pixels, stored like a BM's
// (column by column, leftmost first, each bottom pixel first). Colour 0 is see-through.
// FntFile: a whole FNT over bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/limits.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace fnt {
inline constexpr uint8_t kMagic[3] = {'F', 'N', 'T'};
inline constexpr uint8_t kVersion = 0x15;  // the byte after the magic
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kUnusedSize = 22;  // the header's last bytes, which the game does not read
}  // namespace fnt

struct FntFile {
  uint8_t version = fnt::kVersion;                 // as stored
  uint8_t height = 0;                              // the rows of every glyph
  uint8_t spacing = 0;                             // pixels left after each glyph
  uint8_t blankAdvance = 0;                        // the advance of a blank, and of every character up to 32
  uint8_t lineExtra = 0;                           // the height a text line takes beyond the glyphs'
  uint8_t first = 0;                               // the first character that has a glyph
  uint8_t last = 0;                                // the last one
  std::array<uint8_t, fnt::kUnusedSize> unused{};  // as stored
  // One for each character from first to last (none when last is below first): width (the
  // glyph's width byte) x height pixels, with the built-in palette.
  std::vector<Picture> glyphs;
  std::vector<uint8_t> trailing;  // the bytes after the last glyph, as stored (none in a file GFXPACK writes)
};

// The FNT in bytes: NotFnt without the "FNT" signature, ReadFault for a header cut short,
// FntRange for a last character below the first, GlyphsCut when the bytes end inside a glyph
// (the glyphs before it are there), LowMemory and TooLarge when the limits refuse a glyph,
// before it is allocated (limits.maxPictureBytes bounds all the glyphs together).
Decoded<FntFile> decodeFntFile(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// Why the FNT cannot be written, empty when it can: not one glyph for each character from first
// to last, a glyph of another height than the font's or wider than 255 pixels, a glyph whose
// pixels do not fill its size or that is true colour.
std::string_view fntFileFault(const FntFile& file);
// The FNT's bytes; empty when fntFileFault refuses it. A last character below the first is
// written as it stands, a header without glyphs (fntWarnings warns of it).
std::vector<uint8_t> encodeFntFile(const FntFile& file);
// The same into sink; false, with the sink untouched, when fntFileFault refuses it.
[[nodiscard]] bool encodeFntFile(ByteSink& sink, const FntFile& file);

// Where the game would misread the FNT: a last character below the first.
GameWarnings fntWarnings(const FntFile& file);

}  // namespace gfxkit
