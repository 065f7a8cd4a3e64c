#pragma once
// Palettes, the PAL and PLT palette forms, the built-in default palette and the conversion of a
// picture's colours to a game palette.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/byteio.h"
#include "common/codec.h"

namespace gfx {

struct Palette {
  std::array<uint8_t, 768> rgb{};  // 256 x (red, green, blue), 8-bit components
  uint8_t* entry(unsigned i) { return &rgb[i * 3]; }
  const uint8_t* entry(unsigned i) const { return &rgb[i * 3]; }
  bool operator==(const Palette&) const = default;
};

const Palette& defaultPalette();

// A PAL holds 768 bytes of 6-bit components; a PLT its first and last index, then 8-bit triples
// for the entries from first to last.
inline constexpr size_t kPalSize = 768;
inline constexpr size_t kPltMaxSize = 2 + 768;

// The PAL's components, multiplied by 4; ReadFault (palette untouched) when it is shorter.
CodecResult decodePal(std::span<const uint8_t> bytes, Palette& palette);
// The PLT's entries over palette, the others left as they are. A range other than 0..255 is
// PltNotFull unless rangeAllowed, when it is a PartialPalette warning; ReadFault when the
// entries it announces are not all there (those that are stay read).
CodecResult decodePlt(std::span<const uint8_t> bytes, Palette& palette, bool rangeAllowed);
// The forms a palette file is told apart by. Text palettes start with their own first line; a
// binary file is a PLT when its name says so (as ever), an ACT (Photoshop's colour table, 8-bit
// triples) when it is 768 bytes, or 772 with its colour count, and holds a value above 63 (a
// PAL's components are 6-bit), else a PAL. Other text is none of them.
enum class PaletteForm { Pal, Plt, Act, Jasc, Gimp, NotPalette };
PaletteForm paletteFormOf(std::span<const uint8_t> bytes, bool namedPlt);
// The ACT's entries (its count, when it has one, limits them; the rest are black).
CodecResult decodeAct(std::span<const uint8_t> bytes, Palette& palette);
// JASC-PAL ("JASC-PAL", "0100", the count, then "r g b" lines) and GIMP palettes ("GIMP
// Palette", Name:/Columns: lines and # comments, then "r g b name" lines): 8-bit values, at most
// 256 entries, the others black. False on anything else.
bool decodeJascPal(std::span<const uint8_t> bytes, Palette& palette);
bool decodeGimpPalette(std::span<const uint8_t> bytes, Palette& palette);
// The text forms as they are written: 256 entries.
void encodeJascPal(ByteSink& sink, const Palette& palette);
void encodeGimpPalette(ByteSink& sink, const Palette& palette);
// The ACT form: 768 bytes, 256 entries as stored.
void encodeAct(ByteSink& sink, const Palette& palette);
void encodePal(ByteSink& sink, const Palette& palette);
void encodePlt(ByteSink& sink, const Palette& palette);

struct PaletteConversionSettings {
  bool solid = false;               // colour 0 may not be used
  bool allowLight = false;          // colours 1 to 23 may be used
  bool excludeTransparent = false;  // colour backgroundIndex may not be used
  uint8_t backgroundIndex = 0;      // transparent colour of DELT and ANIM pictures
};

// The colours the conversion may choose, by index: 0 unless solid, 1 to 23 only with allowLight,
// 32 to 255, less backgroundIndex when excludeTransparent.
std::array<bool, 256> conversionCandidates(const PaletteConversionSettings& settings);
// The candidate nearest to (r, g, b): the smallest sum of the component differences, a tie to
// the lowest index. The full search over every candidate.
uint8_t nearestCandidate(const Palette& target, const std::array<bool, 256>& candidates, uint8_t r, uint8_t g,
                         uint8_t b);

// nearestCandidate's answers for many colours at a time. Candidates of a colour an earlier
// candidate has are dropped (they never win). The colour cube is cut into boxes, 16 wide and
// within them 4 wide; for each box met, once, the candidates that can be nearest to some colour
// in it (those no farther from the box than the best candidate is at its farthest) are kept in
// index order, a small box's taken from its big box's. A colour is then answered by the only
// one left or by a search among a few, ties still to the lowest index.
class NearestColour {
 public:
  NearestColour(const Palette& target, const std::array<bool, 256>& candidates);
  static unsigned boxOf(uint8_t r, uint8_t g, uint8_t b) {
    return (unsigned(r >> 2) << 12) | (unsigned(g >> 2) << 6) | unsigned(b >> 2);
  }
  // Asks the memory for the box of a colour that is coming soon.
  void prefetch(uint8_t r, uint8_t g, uint8_t b) const { __builtin_prefetch(small_.data() + boxOf(r, g, b)); }
  uint8_t operator()(uint8_t r, uint8_t g, uint8_t b) {
    const unsigned box = boxOf(r, g, b);
    uint64_t info = small_[box];
    if (info == 0) info = fillSmall(box);
    // A small box holds the first four positions of its list itself (a short list repeats its
    // last): they are weighed without a branch; the rest, seldom there, from the pool in a loop.
    unsigned best = unsigned(info & 0xFF);
    int bestDistance = distance(best, r, g, b);
    for (unsigned i = 1; i < 4; ++i) {
      const unsigned position = unsigned(info >> (8 * i)) & 0xFF;
      const int d = distance(position, r, g, b);
      best = d < bestDistance ? position : best;
      bestDistance = d < bestDistance ? d : bestDistance;
    }
    const unsigned count = unsigned(info >> 32) & 0x1FF;
    const uint8_t* list = pool_.data() + (info >> 41);
    for (unsigned i = 4; i < count; ++i) {
      const int d = distance(list[i], r, g, b);
      if (d < bestDistance) {
        best = list[i];
        bestDistance = d;
      }
    }
    return candidate_[best];
  }

 private:
  // The list of the candidates at positions list[0..count) that can be nearest in the box of
  // this width from lo on, appended to pool_; returns its info word.
  uint32_t fillBox(const int lo[3], int width, const uint8_t* list, unsigned count);
  uint64_t fillSmall(unsigned box);
  int distance(unsigned position, int r, int g, int b) const {
    const int16_t* c = colour_[position];
    return std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b);
  }

  int16_t colour_[256][3] = {};
  uint8_t candidate_[256] = {};  // the kept candidates' indices, ascending
  uint8_t all_[256] = {};        // positions 0..candidates_-1
  unsigned candidates_ = 0;
  std::vector<uint32_t> big_;  // 16 x 16 x 16 boxes: list start << 9 | count; 0 before it is met
  // 64 x 64 x 64 boxes: list start << 41 | count << 32 | the first four positions; 0 before it
  // is met.
  std::vector<uint64_t> small_;
  std::vector<uint8_t> pool_;
};

struct Picture;
// Maps a true-colour picture to target, which becomes its palette: a pixel of alpha below 128
// becomes transparent; any other the nearest of the conversion's candidates other than
// transparent (so an opaque pixel never turns transparent). The colours are dropped afterwards.
void mapTrueColour(Picture& picture, const Palette& target, const PaletteConversionSettings& settings,
                   uint8_t transparent);
// Remaps the picture to target in place.
void remapPicture(Picture& picture, const Palette& target, const PaletteConversionSettings& settings);
// The colour map alone (candidate search of the conversion), exposed for tests.
std::array<uint8_t, 256> conversionMap(const Palette& source, const Palette& target,
                                       const PaletteConversionSettings& settings);

}  // namespace gfx
