#pragma once
// Palettes, the PAL and PLT palette forms, the built-in default palette and the conversion of a
// picture's colours to a game palette; PaletteFile: a palette file over bytes, in each form.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/result.h"

namespace gfxkit {

struct Palette {
  std::array<uint8_t, 768> rgb{};  // 256 x (red, green, blue), 8-bit components
  uint8_t* entry(unsigned i) { return &rgb[i * 3]; }
  const uint8_t* entry(unsigned i) const { return &rgb[i * 3]; }
  bool operator==(const Palette&) const = default;
};

const Palette& defaultPalette();

// A PAL holds 768 bytes of 6-bit components; a PLT its first and last index, then 8-bit triples
// for the entries from first to last, then a count byte and its colour cycles (formats/plt.h).
inline constexpr size_t kPalSize = 768;
// The bytes of a PLT's range and colours at the most: what follows them is no part of the palette.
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
// A PLT of the range 0..255 and no colour cycles (its count byte 0): 771 bytes.
void encodePlt(ByteSink& sink, const Palette& palette);

// A palette file whole: its form and its colours.
struct PaletteFile {
  PaletteForm form = PaletteForm::Pal;
  Palette palette;
};

// A palette file is looked at no further than this: a text palette of 256 named colours fits.
inline constexpr size_t kPaletteFileMax = size_t(64) << 10;

struct PaletteReadOptions {
  // The file is named as a PLT: binary forms are told apart by their size and values only, and a
  // PLT is none of them (paletteFormOf).
  bool namedPlt = false;
  // A PLT of only part of the range 0..255 is read over base with a PartialPalette warning, as
  // GFXDUMP reads one, instead of refused with PltNotFull, as GFXPACK does.
  bool partialPlt = false;
  Palette base = defaultPalette();
};

// The palette in bytes (the first kPaletteFileMax of them), in the form paletteFormOf gives:
// NotPalette for other text or a text palette that does not read; ReadFault for a PAL shorter
// than 768 bytes, or a PLT whose entries are not all there (value holds those that are);
// PltNotFull as the options say. A PLT of part of the range, a JASC-PAL or GIMP palette of fewer
// than 256 colours and an ACT with a colour count are written back whole, 256 entries; a PLT's
// colour cycles are not read (decodePltFile reads them).
Decoded<PaletteFile> decodePaletteFile(std::span<const uint8_t> bytes,
                                       const PaletteReadOptions& options = {});
// The palette in its form, as GFXDUMP writes palettes (JASC-PAL as encodeJascPal, a PLT as
// encodePlt, with no cycles); empty for PaletteForm::NotPalette.
std::vector<uint8_t> encodePaletteFile(const PaletteFile& file);
// The same into sink; false, with the sink untouched, for PaletteForm::NotPalette.
[[nodiscard]] bool encodePaletteFile(ByteSink& sink, const PaletteFile& file);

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

// A colour's code, the sum of a part per component: the big box (16 wide: red, green, blue, 4
// bits each) in bits 12..23, the small box in it (4 wide: 2 bits each) in bits 6..11, the colour
// in the small box (blue, red, green offsets, 2 bits each) in bits 0..5.
struct ColourCodes {
  uint32_t red[256], green[256], blue[256];
};
inline constexpr ColourCodes kColourCodes = [] {
  ColourCodes c{};
  for (uint32_t v = 0; v < 256; ++v) {
    c.red[v] = (v >> 4) << 20 | (v >> 2 & 3) << 10 | (v & 3) << 2;
    c.green[v] = (v >> 4) << 16 | (v >> 2 & 3) << 8 | (v & 3);
    c.blue[v] = (v >> 4) << 12 | (v >> 2 & 3) << 6 | (v & 3) << 4;
  }
  return c;
}();

// nearestCandidate's answers for many colours at a time. Candidates of a colour an earlier
// candidate has are dropped (they never win). The colour cube is cut into boxes, 16 wide and
// within them 4 wide. When a big box is first met, the candidates that can be nearest to some
// colour in it (those no farther from the box than the best candidate is at its farthest) are
// kept in index order, and each of its 64 small boxes is weighed: its list is cut the same way
// from the big box's, and every kept candidate is weighed against its 64 colours at once. A
// small box whose colours all have one answer keeps just that as its note (most boxes of a
// palette of spread colours do, and the notes of all boxes fit a fast cache); another keeps a
// line of its 64 answers.
class NearestColour {
 public:
  NearestColour(const Palette& target, const std::array<bool, 256>& candidates);
  static uint32_t codeOf(uint8_t r, uint8_t g, uint8_t b) {
    return kColourCodes.red[r] | kColourCodes.green[g] | kColourCodes.blue[b];
  }
  // Weighs the big box of a code when it was not yet.
  void prepare(uint32_t code) {
    if (!weighed_[code >> 12]) fillBig(code >> 12);
  }
  // Asks the memory for the note of a code that is wanted soon.
  void prefetchNote(uint32_t code) const { __builtin_prefetch(note_.data() + code / kCells); }
  // Where the answer for a code of a prepared box lies.
  uint32_t placeOf(uint32_t code) const {
    const uint32_t note = note_[code / kCells];
    const uint32_t mixed = 0u - uint32_t(note == mixed_);  // all ones when mixed
    return (note & ~mixed) | ((kLines + code) & mixed);
  }
  uint32_t place(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t code = codeOf(r, g, b);
    prepare(code);
    return placeOf(code);
  }
  // A code past the cube whose place answers value, for the colours not to be looked up.
  uint32_t spare(uint8_t value) {
    std::fill_n(answers_.get() + kLines + size_t(kBoxes) * kCells, kCells, value);
    return kBoxes * kCells;
  }
  // Asks the memory for an answer that is wanted soon.
  void prefetch(uint32_t place) const { __builtin_prefetch(answers_.get() + place); }
  uint8_t answer(uint32_t place) const { return answers_[place]; }
  uint8_t operator()(uint8_t r, uint8_t g, uint8_t b) { return answer(place(r, g, b)); }
  // For a picture of many colours: the lines are asked for on big pages (fewer misses of the
  // address cache when every pixel is another colour; each page is cleared whole when first
  // written, so not for a small picture).
  void preferBigPages();

 private:
  static constexpr unsigned kBoxes = 64 * 64 * 64, kCells = 64;
  // The answers: 0..255 answer themselves, then the lines of 64 answers of the mixed boxes, by
  // box (code / 64), and the line of the spare code (a box past the cube, always mixed).
  static constexpr uint32_t kLines = 256;
  static constexpr size_t kAnswers = kLines + (size_t(kBoxes) + 1) * kCells;
  // The list of the big box being weighed: count candidates' indices in indices_, their colours
  // in colours_ as reds, greens, blues, each padded to a multiple of 8.
  struct BigBox {
    unsigned count = 0;
    unsigned padded = 0;
  };
  void fillBig(unsigned big);
  // The small box from lo (a multiple of 4 in each component) whose note is note_[box].
  void fillSmall(unsigned box, const int lo[3], const BigBox& parent);

  int16_t colour_[256][3] = {};
  uint8_t candidate_[256] = {};  // the kept candidates' indices, ascending
  unsigned candidates_ = 0;
  std::vector<uint8_t> indices_;  // the big box's list
  std::vector<int16_t> colours_;  // its colours, a component at a time
  // A note per small box of a weighed big box: its answer when it has one and an index is left
  // that no candidate has, else mixed_, that index (or 0 when there is none, every box mixed).
  std::vector<uint8_t> note_;
  uint8_t mixed_ = 0;
  bool oneAnswerNoted_ = false;
  std::vector<uint8_t> weighed_;  // per big box: 1 once weighed
  std::unique_ptr<uint8_t[]> answers_;
};

// The indices of count colours (red, green, blue, alpha each) into out, by the rules of
// mapTrueColour.
void mapColours(const uint8_t* rgba, size_t count, uint8_t* out, const Palette& target,
                const PaletteConversionSettings& settings, uint8_t transparent);
struct Picture;
// Maps a true-colour picture to target, which becomes its palette: a pixel of alpha below 128
// becomes transparent; any other the nearest of the conversion's candidates other than
// transparent (so an opaque pixel never turns transparent). The colours are dropped afterwards.
void mapTrueColour(Picture& picture, const Palette& target, const PaletteConversionSettings& settings,
                   uint8_t transparent);
// Remaps the picture to target in place.
void remapPicture(Picture& picture, const Palette& target, const PaletteConversionSettings& settings);
// The picture in target's colours, as the programs convert a picture named with a palette: a
// true-colour one mapped (mapTrueColour, transparent the colour of alpha below 128), one with a
// palette remapped (remapPicture). A BM or FME line sets solid (/s) and allowLight (/l); a DELT
// or ANIM picture allowLight, excludeTransparent for /s, and backgroundIndex and transparent to
// its transparent colour.
void mapToPalette(Picture& picture, const Palette& target, const PaletteConversionSettings& settings,
                  uint8_t transparent = 0);
// The colour map alone (candidate search of the conversion), exposed for tests.
std::array<uint8_t, 256> conversionMap(const Palette& source, const Palette& target,
                                       const PaletteConversionSettings& settings);

}  // namespace gfxkit
