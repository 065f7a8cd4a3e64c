#pragma once
// FONT, the fonts of the menus and cut scenes (LFD members of type FONT): a header of six 16-bit
// values, an advance-width byte for each character, then each glyph as rows of bits, rows from
// the top, bit 7 the leftmost pixel; a set bit is drawn in the current colour.
// FontFile: a whole FONT over bytes. Glyphs are two-colour pictures, 0 clear and 1 set.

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

namespace font {
inline constexpr size_t kHeaderSize = 12;
// The game's limits: its glyphs are at most 22 rows high, its table of characters ends at 255,
// and it reads rows of width / 8 bytes.
inline constexpr unsigned kMaxHeight = 22;
inline constexpr unsigned kCharacters = 256;
inline constexpr unsigned kWidthStep = 8;
}  // namespace font

struct FontGlyph {
  uint8_t advance = 0;  // the advance-width byte as stored: the game moves on this plus 1 pixels
  Picture picture;      // the font's width x height; 0 clear, any other value set
};

struct FontFile {
  uint16_t first = 0;             // the character of the first glyph
  uint16_t width = 8;             // of every glyph, in pixels
  uint16_t height = 0;            // of every glyph, in rows
  uint16_t baseline = 0;          // as stored (the game does not read it)
  uint16_t colourFlag = 0;        // as stored (the game does not read it)
  std::vector<FontGlyph> glyphs;  // for the characters from first on; their count is the header's
  std::vector<uint8_t> trailing;  // the bytes after the last glyph, as stored (none in a file GFXPACK writes)
};

// The bytes of a glyph's row: width / 8, rounded up for a width the game would misread (the
// bits past the width are 0 when written and not kept when read).
inline constexpr size_t fontRowBytes(uint16_t width) { return (size_t(width) + 7) / 8; }

// The FONT in bytes: ReadFault for a header cut short, GlyphsCut when the bytes end inside the
// advance widths or a glyph (the glyphs before it are there), LowMemory and TooLarge when the
// limits refuse a glyph, before it is allocated (limits.maxPictureBytes bounds all the glyphs
// together). Glyphs come with twoColourPalette(), 0 clear and 1 set.
Decoded<FontFile> decodeFontFile(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// Why the FONT cannot be written, empty when it can: more than 65535 glyphs, a glyph of another
// size than the font's, or whose pixels do not fill its size, or that is true colour.
std::string_view fontFileFault(const FontFile& file);
// The FONT's bytes, every pixel other than 0 a set bit; empty when fontFileFault refuses it.
std::vector<uint8_t> encodeFontFile(const FontFile& file);
// The same into sink; false, with the sink untouched, when fontFileFault refuses it.
[[nodiscard]] bool encodeFontFile(ByteSink& sink, const FontFile& file);

// Black for 0 (clear), white for 1 (set), the other entries black.
const Palette& twoColourPalette();
// A glyph of any picture: colour 0 clear, any other set; a true-colour picture's pixels clear
// where they are black or less than half opaque (alpha below 128). The same size, with
// twoColourPalette(); a picture of no pixels when the picture's pixels (or colours) do not fill
// its size, or the memory cannot be had.
Picture twoColourPicture(const Picture& picture);

// Where the game would misread the FONT, a warning each: glyphs higher than 22 rows, a width
// that is not a multiple of 8, characters past 255 (first + count above 256).
GameWarnings fontWarnings(const FontFile& file);

}  // namespace gfxkit
