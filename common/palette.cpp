/*
 * Reads and writes palettes in binary and text forms, and maps pictures' colours onto a target
 * palette. Components are 8-bit in memory; the PAL form and the built-in table are 6-bit, so they
 * are scaled by 4 on the way in and PAL output is shifted back. paletteFormOf names a file's form
 * but decodes nothing itself. conversionCandidates decides which target indices may be chosen;
 * conversionMap searches them per source index, while mapTrueColour asks NearestColour, which
 * fills its box tables as colours arrive.
 */
#include "common/palette.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/picture.h"

namespace gfx {

namespace {

struct Ramp {
  unsigned first, last;
  uint8_t from[3], to[3];  // 6-bit components
};

// The built-in palette, described as ramps of 6-bit colours between two ends.
constexpr Ramp kDefaultRamps[] = {
    {0, 0, {0, 0, 0}, {0, 0, 0}},           {1, 1, {63, 63, 63}, {63, 63, 63}},
    {2, 5, {52, 59, 63}, {21, 48, 63}},     {6, 9, {63, 0, 0}, {17, 0, 0}},
    {10, 14, {0, 63, 0}, {0, 13, 0}},       {15, 18, {0, 22, 63}, {0, 1, 35}},
    {19, 23, {62, 56, 24}, {45, 11, 1}},    {24, 31, {63, 0, 63}, {63, 0, 63}},
    {32, 63, {58, 58, 58}, {7, 7, 7}},      {64, 79, {25, 27, 33}, {0, 0, 0}},
    {80, 95, {63, 57, 44}, {9, 5, 0}},      {96, 111, {56, 27, 3}, {14, 5, 0}},
    {112, 127, {32, 57, 25}, {6, 12, 3}},   {128, 151, {63, 53, 50}, {18, 3, 0}},
    {152, 159, {0, 0, 63}, {0, 0, 19}},     {160, 167, {63, 0, 0}, {14, 0, 0}},
    {168, 175, {63, 32, 0}, {20, 6, 0}},    {176, 191, {48, 28, 17}, {10, 5, 2}},
    {192, 207, {46, 58, 63}, {0, 32, 55}},  {208, 238, {25, 27, 33}, {0, 0, 0}},
    {239, 239, {0, 0, 0}, {0, 0, 0}},       {240, 254, {0, 0, 36}, {0, 0, 0}},
    {255, 255, {63, 63, 63}, {63, 63, 63}},
};

Palette buildDefaultPalette() {
  Palette p;
  for (const Ramp& r : kDefaultRamps) {
    const unsigned steps = r.last - r.first;
    for (unsigned i = r.first; i <= r.last; ++i) {
      for (int c = 0; c < 3; ++c) {
        const int from = r.from[c], delta = r.to[c] - r.from[c], k = int(i - r.first);
        const int n = int(steps);
        // Integer interpolation rounded to nearest; the negative case divides a positive number
        // because division truncates. Red of entries 2 to 5 goes from 52 to 21: delta is -31 and n
        // is 3, so k = 1 gives -(65 / 6) = -10, hence 42, stored as 168. A one-entry ramp has n =
        // 0 and must skip the division.
        const int step =
            n == 0 ? 0 : (delta >= 0 ? (2 * delta * k + n) / (2 * n) : -((-2 * delta * k + n) / (2 * n)));
        const int v = from + step;
        p.rgb[i * 3 + c] = uint8_t(v * 4);
      }
    }
  }
  return p;
}

}  // namespace

const Palette& defaultPalette() {
  static const Palette palette = buildDefaultPalette();
  return palette;
}

CodecResult decodePal(std::span<const uint8_t> bytes, Palette& palette) {
  if (bytes.size() < kPalSize) return CodecResult::fail(CodecError::ReadFault);
  // Bytes past the first 768 are ignored. The product is cut to 8 bits, so a byte must be 63 or
  // less to keep its value: 64 would give 0.
  for (size_t i = 0; i < kPalSize; ++i) palette.rgb[i] = uint8_t(bytes[i] * 4);
  return {};
}

CodecResult decodePlt(std::span<const uint8_t> bytes, Palette& palette, bool rangeAllowed) {
  CodecResult result;
  // A missing range byte counts as 0. An empty file thus has the range 0..0 and, without
  // rangeAllowed, is refused as PltNotFull before the ReadFault below is reached.
  const unsigned first = bytes.size() > 0 ? bytes[0] : 0, last = bytes.size() > 1 ? bytes[1] : 0;
  bool cutShort = bytes.size() < 2;
  if (first != 0 || last != 255) {
    if (!rangeAllowed) return CodecResult::fail(CodecError::PltNotFull);
    result.warn(CodecWarning::PartialPalette);
  }
  // A reversed range such as 10..5 holds no entries: the palette stays as it was and the result
  // carries just the PartialPalette warning.
  if (last >= first) {
    const size_t count = (last - first + 1) * 3;
    const size_t have = bytes.size() > 2 ? std::min(count, bytes.size() - 2) : 0;
    if (have > 0) std::memcpy(palette.rgb.data() + first * 3, bytes.data() + 2, have);
    if (have < count) cutShort = true;
  }
  if (cutShort) result.error = CodecError::ReadFault;
  return result;
}

namespace {

bool startsWith(std::span<const uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

// Printable text with a line end and at least one letter (no PAL holds a byte above 63).
bool looksLikeText(std::span<const uint8_t> bytes) {
  bool letter = false, lineEnd = false;
  for (uint8_t c : bytes.first(std::min<size_t>(bytes.size(), 512))) {
    if (c == '\n') lineEnd = true;
    if ((c < 32 && c != '\n' && c != '\r' && c != '\t') || c > 126) return false;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') letter = true;
  }
  return letter && lineEnd;
}

// The lines of a text palette, without their line ends.
std::vector<std::string_view> textLines(std::span<const uint8_t> bytes) {
  // The views point into bytes and are valid no longer than it is. A line end at the very end of
  // the file adds no empty line.
  std::vector<std::string_view> lines;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

void skipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// A decimal number 0..max after blanks; false when there is none or it is larger.
bool takeNumber(std::string_view& s, unsigned max, unsigned& value) {
  skipBlanks(s);
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  value = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    value = value * 10 + unsigned(s.front() - '0');
    // Checked after each digit, so value cannot wrap however long the number is: with a max of
    // 255, "2560" is refused at 256. By then s is already shortened.
    if (value > max) return false;
    s.remove_prefix(1);
  }
  return true;
}

// "r g b" and what may follow it: a name (GIMP) or nothing but blanks (JASC).
bool takeColour(std::string_view line, bool nameAllowed, uint8_t* rgb) {
  for (int c = 0; c < 3; ++c) {
    unsigned v;
    if (!takeNumber(line, 255, v)) return false;
    rgb[c] = uint8_t(v);
  }
  // The third number must end at a blank or at the end of the line: "1 2 3x" is refused even where
  // a name is allowed.
  if (!line.empty() && line.front() != ' ' && line.front() != '\t') return false;
  skipBlanks(line);
  return nameAllowed || line.empty();
}

}  // namespace

PaletteForm paletteFormOf(std::span<const uint8_t> bytes, bool namedPlt) {
  // The text signatures come before the name, so a JASC or GIMP file is recognised whatever it is
  // called, and other text is turned away even when namedPlt is set.
  if (startsWith(bytes, "JASC-PAL")) return PaletteForm::Jasc;
  if (startsWith(bytes, "GIMP Palette")) return PaletteForm::Gimp;
  if (looksLikeText(bytes)) return PaletteForm::NotPalette;
  if (namedPlt) return PaletteForm::Plt;
  if (bytes.size() == kPalSize || bytes.size() == kPalSize + 4) {
    for (size_t i = 0; i < kPalSize; ++i)
      if (bytes[i] > 63) return PaletteForm::Act;
  }
  return PaletteForm::Pal;
}

CodecResult decodeAct(std::span<const uint8_t> bytes, Palette& palette) {
  if (bytes.size() < kPalSize) return CodecResult::fail(CodecError::ReadFault);
  unsigned count = 256;
  if (bytes.size() >= kPalSize + 2) {
    // The count is big-endian and follows the triples: bytes 0 and 16 mean 16 entries, so 48 bytes
    // are copied. A stored 0 or a value over 256 is disregarded and 256 entries are taken.
    const unsigned stored = unsigned(bytes[kPalSize] << 8 | bytes[kPalSize + 1]);
    if (stored >= 1 && stored <= 256) count = stored;
  }
  palette = Palette{};
  std::memcpy(palette.rgb.data(), bytes.data(), 3 * count);
  return {};
}

bool decodeJascPal(std::span<const uint8_t> bytes, Palette& palette) {
  const std::vector<std::string_view> lines = textLines(bytes);
  if (lines.size() < 3 || lines[0].substr(0, 8) != "JASC-PAL") return false;
  std::string_view countLine = lines[2];
  unsigned count;
  // The second line is not looked at. A count of 1 to 256 keeps read.entry(i) inside the palette,
  // and lines after the announced colours are ignored.
  if (!takeNumber(countLine, 256, count) || count == 0) return false;
  skipBlanks(countLine);
  if (!countLine.empty() || lines.size() < 3 + size_t(count)) return false;
  Palette read;
  for (unsigned i = 0; i < count; ++i)
    if (!takeColour(lines[3 + i], false, read.entry(i))) return false;
  // takeColour may leave an entry half written when it refuses a line, so the colours go to a
  // local first and a refused file leaves the caller's palette alone.
  palette = read;
  return true;
}

bool decodeGimpPalette(std::span<const uint8_t> bytes, Palette& palette) {
  const std::vector<std::string_view> lines = textLines(bytes);
  if (lines.empty() || lines[0].substr(0, 12) != "GIMP Palette") return false;
  Palette read;
  unsigned count = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    skipBlanks(line);
    if (line.empty() || line.front() == '#' || line.starts_with("Name:") || line.starts_with("Columns:"))
      continue;
    // The count is tested first because entry(256) lies outside the array. A 257th colour refuses
    // the whole file instead of being dropped.
    if (count == 256 || !takeColour(line, true, read.entry(count))) return false;
    ++count;
  }
  if (count == 0) return false;
  palette = read;
  return true;
}

void encodeJascPal(ByteSink& sink, const Palette& palette) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t* c = palette.entry(i);
    text += std::to_string(c[0]) + ' ' + std::to_string(c[1]) + ' ' + std::to_string(c[2]) + "\r\n";
  }
  sink.write(text.data(), text.size());
}

void encodeGimpPalette(ByteSink& sink, const Palette& palette) {
  std::string text = "GIMP Palette\nName: Game palette\nColumns: 16\n#\n";
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t* c = palette.entry(i);
    char line[40];
    std::snprintf(line, sizeof line, "%3u %3u %3u\tIndex %u\n", c[0], c[1], c[2], i);
    text += line;
  }
  sink.write(text.data(), text.size());
}

void encodeAct(ByteSink& sink, const Palette& palette) { sink.write(palette.rgb.data(), palette.rgb.size()); }

void encodePal(ByteSink& sink, const Palette& palette) {
  uint8_t bytes[kPalSize];
  // The two low bits are lost: 255 is written as 63 and decodePal gives 252 back. Multiples of 4
  // come back exact.
  for (size_t i = 0; i < kPalSize; ++i) bytes[i] = uint8_t(palette.rgb[i] >> 2);
  sink.write(bytes, sizeof bytes);
}

void encodePlt(ByteSink& sink, const Palette& palette) {
  const uint8_t range[2] = {0, 255};
  sink.write(range, sizeof range);
  sink.write(palette.rgb.data(), palette.rgb.size());
}

std::array<bool, 256> conversionCandidates(const PaletteConversionSettings& s) {
  const unsigned start = !s.solid ? 0 : (s.allowLight ? 1 : 32);
  std::array<bool, 256> candidate{};
  for (unsigned i = 0; i < 256; ++i) {
    bool ok = i >= start;
    if (!s.allowLight && i >= 1 && i <= 31) ok = false;
    if (i >= 24 && i <= 31) ok = false;
    if (s.excludeTransparent && i == s.backgroundIndex) ok = false;
    candidate[i] = ok;
  }
  return candidate;
}

uint8_t nearestCandidate(const Palette& target, const std::array<bool, 256>& candidates, uint8_t r, uint8_t g,
                         uint8_t b) {
  int best = -1, bestDistance = 0;
  for (unsigned i = 0; i < 256; ++i) {
    if (!candidates[i]) continue;
    const uint8_t* c = target.entry(i);
    const int d = std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b);
    // Strictly smaller, so the first of equal distances stays. With no candidate, best stays -1
    // and the answer is 0.
    if (best < 0 || d < bestDistance) {
      best = int(i);
      bestDistance = d;
    }
  }
  return uint8_t(best < 0 ? 0 : best);
}

NearestColour::NearestColour(const Palette& target, const std::array<bool, 256>& candidates)
    : big_(16 * 16 * 16, 0), small_(64 * 64 * 64, 0) {
  for (unsigned i = 0; i < 256; ++i) {
    if (!candidates[i]) continue;
    const uint8_t* c = target.entry(i);
    // colour_ and candidate_ run in step: position k stands for target index candidate_[k].
    // Positions follow index order, so the lowest position in a tie is also the lowest index.
    bool seen = false;
    for (unsigned k = 0; k < candidates_ && !seen; ++k)
      seen = colour_[k][0] == c[0] && colour_[k][1] == c[1] && colour_[k][2] == c[2];
    if (seen) continue;
    candidate_[candidates_] = uint8_t(i);
    for (int k = 0; k < 3; ++k) colour_[candidates_][k] = c[k];
    ++candidates_;
  }
  // Never empty in the conversion; should it be, every colour goes to 0 as the search gives.
  if (candidates_ == 0) {
    candidate_[0] = 0;
    candidates_ = 1;
    for (int c = 0; c < 3; ++c) colour_[0][c] = target.entry(0)[c];
  }
  for (unsigned k = 0; k < candidates_; ++k) all_[k] = uint8_t(k);
  pool_.reserve(size_t(1) << 16);
  pool_.push_back(0);  // no list starts at 0, so that an info word is never 0
}

uint32_t NearestColour::fillBox(const int lo[3], int width, const uint8_t* list, unsigned count) {
  int nearest[256], farthest = INT32_MAX;
  for (unsigned i = 0; i < count; ++i) {
    const int16_t* c = colour_[list[i]];
    // near is the distance to the closest colour of the box, where a component inside its range
    // adds 0; far is the distance to the farthest corner. For a box of 0..3 in each component, (0,
    // 0, 0) has near 0 and far 9, so (8, 0, 0) with near 5 is kept and (13, 0, 0) with near 10 is
    // dropped.
    int near = 0, far = 0;
    for (int k = 0; k < 3; ++k) {
      const int v = c[k], a = lo[k], b = lo[k] + width - 1;
      near += v < a ? a - v : (v > b ? v - b : 0);
      far += std::max(std::abs(v - a), std::abs(v - b));
    }
    nearest[i] = near;
    farthest = std::min(farthest, far);
  }
  // A candidate farther from every colour of the box than the best one's farthest can neither
  // win nor tie there.
  uint8_t kept[256];
  // Equality passes because such a candidate may tie and win by its lower index. The candidate
  // that set farthest passes its own test, so a count of at least 1 leaves n at least 1, which
  // kept[n - 1] below needs.
  unsigned n = 0;
  for (unsigned i = 0; i < count; ++i)
    if (nearest[i] <= farthest) kept[n++] = list[i];
  const uint32_t start = uint32_t(pool_.size());
  pool_.insert(pool_.end(), kept, kept + n);
  // Padded to four with the last: a repeat never beats the first of it.
  for (unsigned i = n; i < 4; ++i) pool_.push_back(kept[n - 1]);
  return (start << 9) | n;
}

uint64_t NearestColour::fillSmall(unsigned box) {
  // Undoes boxOf. The colour (200, 100, 40) has the small box (50, 25, 10) and the big box (12, 6,
  // 2) at index 3170; their low corners are (200, 100, 40) and (192, 96, 32).
  const int r = int(box >> 12) & 63, g = int(box >> 6) & 63, b = int(box) & 63;
  const unsigned big = unsigned(r >> 2) << 8 | unsigned(g >> 2) << 4 | unsigned(b >> 2);
  if (big_[big] == 0) {
    const int lo[3] = {(r >> 2) * 16, (g >> 2) * 16, (b >> 2) * 16};
    big_[big] = fillBox(lo, 16, all_, candidates_);
  }
  // The small box lies inside the big one, so a candidate ruled out for the big box cannot be
  // nearest here and the parent's list is enough.
  const uint32_t parent = big_[big];
  const int lo[3] = {r * 4, g * 4, b * 4};
  // The pool may grow while the parent's list is read: it is copied first.
  uint8_t list[256];
  const unsigned count = parent & 0x1FF;
  std::copy_n(pool_.data() + (parent >> 9), count, list);
  const uint32_t info = fillBox(lo, 4, list, count);
  const uint32_t start = info >> 9;
  uint64_t word = uint64_t(start) << 41 | uint64_t(info & 0x1FF) << 32;
  // fillBox pads its list to four, so these reads stay within the pool even when a single
  // candidate is left.
  for (unsigned i = 0; i < 4; ++i) word |= uint64_t(pool_[start + i]) << (8 * i);
  return small_[box] = word;
}

void mapTrueColour(Picture& picture, const Palette& target, const PaletteConversionSettings& settings,
                   uint8_t transparent) {
  PaletteConversionSettings opaque = settings;
  opaque.excludeTransparent = true;
  opaque.backgroundIndex = transparent;
  NearestColour nearest(target, conversionCandidates(opaque));
  const uint8_t* p = picture.rgba.data();
  const uint8_t* const end = p + picture.rgba.size();
  constexpr size_t kAhead = 4 * 16;  // the box of the pixel 16 on is fetched meanwhile
  // The colours met lately, by a hash of the colour: a picture of a few thousand colours finds
  // nearly every pixel here. A key is the colour with bit 24 set; 0 is an empty slot.
  constexpr unsigned kCacheBits = 12;
  std::vector<uint32_t> keys(size_t(1) << kCacheBits, 0);
  std::vector<uint8_t> indices(size_t(1) << kCacheBits, 0);
  uint32_t lastKey = UINT32_MAX;
  uint8_t last = 0;
  for (uint8_t& out : picture.pixels) {
    if (end - p > ptrdiff_t(kAhead)) {
      nearest.prefetch(p[kAhead], p[kAhead + 1], p[kAhead + 2]);
    }
    if (p[3] < 128) {
      out = transparent;
    } else {
      const uint32_t key = 0x1000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      if (key != lastKey) {
        lastKey = key;
        // The top 12 bits of the wrapped 32-bit product choose one of 4096 slots. Two colours may
        // share a slot; the whole key is compared, so a clash costs a new search and not a wrong
        // index.
        const size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        if (keys[slot] == key) {
          last = indices[slot];
        } else {
          last = nearest(p[0], p[1], p[2]);
          keys[slot] = key;
          indices[slot] = last;
        }
      }
      out = last;
    }
    p += 4;
  }
  picture.palette = target;
  picture.dropTrueColour();
}

std::array<uint8_t, 256> conversionMap(const Palette& source, const Palette& target,
                                       const PaletteConversionSettings& s) {
  const std::array<bool, 256> candidate = conversionCandidates(s);
  std::array<uint8_t, 256> map{};
  for (unsigned c = 0; c < 256; ++c) {
    const uint8_t* a = source.entry(c);
    // The conversion maps foreign colours: a colour that is the target's own at the same index
    // (a picture dumped with this palette) keeps its index, unless the switches keep that index
    // out on purpose (S: colour 0; the transparent colour of DELT and ANIM with S).
    const bool keptOut = (s.solid && c == 0) || (s.excludeTransparent && c == s.backgroundIndex);
    // An equal colour stays even where its index is no candidate, such as 10 without allowLight.
    // With the built-in palette on both sides, allowLight, excludeTransparent and backgroundIndex
    // 255, entry 255 is kept out and goes to 1, which has the same white.
    if (!keptOut && std::equal(a, a + 3, target.entry(c))) {
      map[c] = uint8_t(c);
      continue;
    }
    int best = -1, bestDistance = 0;
    for (unsigned i = 0; i < 256; ++i) {
      if (!candidate[i]) continue;
      const uint8_t* b = target.entry(i);
      int d = std::abs(b[0] - a[0]) + std::abs(b[1] - a[1]) + std::abs(b[2] - a[2]);
      if (best < 0 || d < bestDistance) {
        best = int(i);
        bestDistance = d;
      }
    }
    map[c] = uint8_t(best < 0 ? 0 : best);
  }
  return map;
}

void remapPicture(Picture& picture, const Palette& target, const PaletteConversionSettings& settings) {
  // The map needs the old palette, so it is worked out before the assignment below replaces it.
  const std::array<uint8_t, 256> map = conversionMap(picture.palette, target, settings);
  picture.palette = target;
  for (uint8_t& p : picture.pixels) p = map[p];
}

}  // namespace gfx
