#include "gfxkit/palette.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "gfxkit/picture.h"
#include "lib/formats/plt/layout.h"
#include "platform/host.h"
#include "platform/simd.h"

namespace gfxkit {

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
  for (size_t i = 0; i < kPalSize; ++i) palette.rgb[i] = uint8_t(bytes[i] * 4);
  return {};
}

CodecResult decodePlt(std::span<const uint8_t> bytes, Palette& palette, bool rangeAllowed) {
  CodecResult result;
  const unsigned first = bytes.size() > 0 ? bytes[0] : 0, last = bytes.size() > 1 ? bytes[1] : 0;
  bool cutShort = bytes.size() < 2;
  if (first != 0 || last != 255) {
    if (!rangeAllowed) return CodecResult::fail(CodecError::PltNotFull);
    result.warn(CodecWarning::PartialPalette);
  }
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
  if (!line.empty() && line.front() != ' ' && line.front() != '\t') return false;
  skipBlanks(line);
  return nameAllowed || line.empty();
}

}  // namespace

PaletteForm paletteFormOf(std::span<const uint8_t> bytes, bool namedPlt) {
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
  if (!takeNumber(countLine, 256, count) || count == 0) return false;
  skipBlanks(countLine);
  if (!countLine.empty() || lines.size() < 3 + size_t(count)) return false;
  Palette read;
  for (unsigned i = 0; i < count; ++i)
    if (!takeColour(lines[3 + i], false, read.entry(i))) return false;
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
  for (size_t i = 0; i < kPalSize; ++i) bytes[i] = uint8_t(palette.rgb[i] >> 2);
  sink.write(bytes, sizeof bytes);
}

void encodePlt(ByteSink& sink, const Palette& palette) {
  const uint8_t range[2] = {0, 255};
  sink.write(range, sizeof range);
  sink.write(palette.rgb.data(), palette.rgb.size());
  // The count of colour cycles: the game reads it from every PLT.
  const uint8_t count = plt::kNoCycles;
  sink.write(&count, 1);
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
    if (best < 0 || d < bestDistance) {
      best = int(i);
      bestDistance = d;
    }
  }
  return uint8_t(best < 0 ? 0 : best);
}

NearestColour::NearestColour(const Palette& target, const std::array<bool, 256>& candidates)
    : note_(kBoxes + 1, 0), weighed_(16 * 16 * 16, 0), answers_(new uint8_t[kAnswers]) {
  for (unsigned i = 0; i < 256; ++i) {
    if (!candidates[i]) continue;
    const uint8_t* c = target.entry(i);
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
  for (unsigned i = 0; i < 256; ++i) answers_[i] = uint8_t(i);
  bool taken[256] = {};
  for (unsigned k = 0; k < candidates_; ++k) taken[candidate_[k]] = true;
  for (unsigned i = 256; i-- > 0;)
    if (!taken[i]) {
      mixed_ = uint8_t(i);
      oneAnswerNoted_ = true;
    }
  note_[kBoxes] = mixed_;
  (void)spare(0);
  indices_.resize(256);
  colours_.resize(3 * 256);
}

namespace {

// How far a component value lies from the span a..b, at the nearest and at the farthest.
inline int spanNear(int v, int a, int b) { return v < a ? a - v : (v > b ? v - b : 0); }
inline int spanFar(int v, int a, int b) { return std::max(v - a, b - v); }

}  // namespace

void NearestColour::fillBig(unsigned big) {
  weighed_[big] = 1;
  const unsigned r = big >> 8, g = (big >> 4) & 15, b = big & 15;
  const int lo[3] = {int(r) * 16, int(g) * 16, int(b) * 16};
  int nearest[256], farthest = INT_MAX;
  for (unsigned i = 0; i < candidates_; ++i) {
    int near = 0, far = 0;
    for (int k = 0; k < 3; ++k) {
      near += spanNear(colour_[i][k], lo[k], lo[k] + 15);
      far += spanFar(colour_[i][k], lo[k], lo[k] + 15);
    }
    nearest[i] = near;
    farthest = std::min(farthest, far);
  }
  // A candidate farther from every colour of the box than the best one's farthest can neither
  // win nor tie there.
  BigBox list;
  uint8_t kept[256];
  for (unsigned i = 0; i < candidates_; ++i)
    if (nearest[i] <= farthest) kept[list.count++] = uint8_t(i);
  list.padded = (list.count + 7u) & ~7u;
  for (unsigned i = 0; i < list.count; ++i) indices_[i] = candidate_[kept[i]];
  // The colours padded with the last: a repeat changes neither the nearest nor the farthest.
  for (int k = 0; k < 3; ++k)
    for (unsigned i = 0; i < list.padded; ++i)
      colours_[k * list.padded + i] = colour_[kept[std::min<unsigned>(i, list.count - 1u)]][k];
  for (unsigned sr = 0; sr < 4; ++sr)
    for (unsigned sg = 0; sg < 4; ++sg)
      for (unsigned sb = 0; sb < 4; ++sb) {
        const int small[3] = {lo[0] + int(sr) * 4, lo[1] + int(sg) * 4, lo[2] + int(sb) * 4};
        fillSmall(big << 6 | sr << 4 | sg << 2 | sb, small, list);
      }
}

void NearestColour::preferBigPages() { adviseLargeBuffer(answers_.get(), kAnswers); }

// A small box's candidates weighed against its 64 colours at once. Each colour's best is kept as
// a key, (distance - least) * 256 + index: the smallest key is the nearest candidate, a tie to
// the lowest index. For every kept candidate its distance to each colour of the box lies within
// 9 of its nearest, which is no more than the best's farthest, at most 9 more than the least
// nearest: a key is below 19 * 256 and fits 15 bits. The sums are taken modulo 2^16; the key
// they add up to is that small, so it comes out exact.
void NearestColour::fillSmall(unsigned box, const int lo[3], const BigBox& parent) {
  const unsigned padded = parent.padded;
  const int16_t* reds = colours_.data();
  const int16_t* greens = reds + padded;
  const int16_t* blues = greens + padded;
  alignas(16) int16_t nearest[256];
  int farthest = INT_MAX, least = INT_MAX;
  alignas(16) uint8_t answers[kCells];
#ifdef GFXKIT_SSE2
  {
    const __m128i zero = _mm_setzero_si128();
    __m128i minFar = _mm_set1_epi16(INT16_MAX), minNear = minFar;
    __m128i a[3], z[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = _mm_set1_epi16(int16_t(lo[k]));
      z[k] = _mm_set1_epi16(int16_t(lo[k] + 3));
    }
    const int16_t* comps[3] = {reds, greens, blues};
    for (unsigned i = 0; i < padded; i += 8) {
      __m128i near = zero, far = zero;
      for (int k = 0; k < 3; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(comps[k] + i));
        const __m128i below = _mm_sub_epi16(a[k], v), above = _mm_sub_epi16(v, z[k]);
        near = _mm_add_epi16(near, _mm_max_epi16(_mm_max_epi16(below, above), zero));
        far = _mm_add_epi16(far, _mm_max_epi16(_mm_sub_epi16(v, a[k]), _mm_sub_epi16(z[k], v)));
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(nearest + i), near);
      minFar = _mm_min_epi16(minFar, far);
      minNear = _mm_min_epi16(minNear, near);
    }
    alignas(16) int16_t lanes[2][8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), minFar);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), minNear);
    for (int i = 0; i < 8; ++i) {
      farthest = std::min<int>(farthest, lanes[0][i]);
      least = std::min<int>(least, lanes[1][i]);
    }
  }
#else
  for (unsigned i = 0; i < parent.count; ++i) {
    int near = 0, far = 0;
    const int16_t c[3] = {reds[i], greens[i], blues[i]};
    for (int k = 0; k < 3; ++k) {
      near += spanNear(c[k], lo[k], lo[k] + 3);
      far += spanFar(c[k], lo[k], lo[k] + 3);
    }
    nearest[i] = int16_t(near);
    farthest = std::min(farthest, far);
    least = std::min(least, near);
  }
#endif
  uint8_t kept[256];
  unsigned count = 0;
  for (unsigned i = 0; i < parent.count; ++i) {
    kept[count] = uint8_t(i);
    count += nearest[i] <= farthest ? 1u : 0u;
  }
  bool one = count == 1;
  if (one) {
    std::fill_n(answers, kCells, indices_[kept[0]]);
  } else {
#ifdef GFXKIT_SSE2
    // Lane m of the red-green part is red offset m / 4, green offset m % 4 (the code's cell).
    const __m128i zero = _mm_setzero_si128();
    const __m128i loRed = _mm_set1_epi16(int16_t(lo[0])), loGreen = _mm_set1_epi16(int16_t(lo[1]));
    const __m128i redsLow = _mm_add_epi16(loRed, _mm_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1));
    const __m128i redsHigh = _mm_add_epi16(loRed, _mm_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3));
    const __m128i greensAt = _mm_add_epi16(loGreen, _mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3));
    auto absolute = [&](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
    __m128i best[8];
    for (__m128i& v : best) v = _mm_set1_epi16(INT16_MAX);
    for (unsigned j = 0; j < count; ++j) {
      const unsigned i = kept[j];
      const __m128i red = _mm_set1_epi16(reds[i]), green = _mm_set1_epi16(greens[i]);
      const __m128i dg = absolute(_mm_sub_epi16(green, greensAt));
      const __m128i low = _mm_slli_epi16(_mm_add_epi16(absolute(_mm_sub_epi16(red, redsLow)), dg), 8);
      const __m128i high = _mm_slli_epi16(_mm_add_epi16(absolute(_mm_sub_epi16(red, redsHigh)), dg), 8);
      const int base = indices_[i] - least * 256, blue = blues[i] - lo[2];
      for (int k = 0; k < 4; ++k) {
        const __m128i add = _mm_set1_epi16(int16_t(uint16_t(std::abs(blue - k) * 256 + base)));
        best[2 * k] = _mm_min_epi16(best[2 * k], _mm_add_epi16(low, add));
        best[2 * k + 1] = _mm_min_epi16(best[2 * k + 1], _mm_add_epi16(high, add));
      }
    }
    const __m128i byte = _mm_set1_epi16(0xFF);
    for (int v = 0; v < 4; ++v) {
      const __m128i packed =
          _mm_packus_epi16(_mm_and_si128(best[2 * v], byte), _mm_and_si128(best[2 * v + 1], byte));
      _mm_store_si128(reinterpret_cast<__m128i*>(answers + 16 * v), packed);
    }
#else
    uint16_t key[kCells];
    std::fill_n(key, kCells, uint16_t(0xFFFF));
    for (unsigned j = 0; j < count; ++j) {
      const unsigned i = kept[j];
      uint16_t rg[16];
      for (int m = 0; m < 16; ++m)
        rg[m] = uint16_t((std::abs(reds[i] - lo[0] - m / 4) + std::abs(greens[i] - lo[1] - m % 4)) * 256);
      for (int k = 0; k < 4; ++k) {
        const uint16_t add = uint16_t((std::abs(blues[i] - lo[2] - k) - least) * 256 + indices_[i]);
        for (int m = 0; m < 16; ++m) key[16 * k + m] = std::min(key[16 * k + m], uint16_t(rg[m] + add));
      }
    }
    for (unsigned m = 0; m < kCells; ++m) answers[m] = uint8_t(key[m]);
#endif
    uint8_t differ = 0;
    for (unsigned m = 0; m < kCells; ++m) differ |= uint8_t(answers[m] ^ answers[0]);
    one = differ == 0;
  }
  if (one && oneAnswerNoted_) {
    note_[box] = answers[0];
    return;
  }
  std::copy_n(answers, kCells, answers_.get() + kLines + size_t(box) * kCells);
  note_[box] = mixed_;
}

// The pixels from which the answers' big pages pay for their clearing.
constexpr size_t kManyColours = size_t(1) << 20;

namespace {

// The answers of the colours met lately, by a hash of the colour (alpha included): a picture of
// a few thousand colours (art, a picture saved from a palette) finds nearly every pixel here, in
// a table that stays in the processor's cache, instead of in the boxes' tables. An entry holds
// the colour, its answer and a mark that it is filled.
class RecentColours {
 public:
  static constexpr uint32_t kFound = 1u << 31;
  // kFound | the answer, or 0 when the colour is not here.
  uint32_t find(uint32_t colour) const {
    const uint64_t e = slots_[slotOf(colour)];
    return uint32_t(e >> 32) == colour && (e & kFilled) != 0 ? kFound | uint32_t(e & 0xFF) : 0;
  }
  void keep(uint32_t colour, uint8_t answer) {
    slots_[slotOf(colour)] = uint64_t(colour) << 32 | kFilled | answer;
  }

 private:
  static constexpr unsigned kBits = 12;
  static constexpr uint64_t kFilled = 0x100;
  static unsigned slotOf(uint32_t colour) { return (colour * 2654435761u) >> (32 - kBits); }
  std::unique_ptr<uint64_t[]> slots_{new uint64_t[size_t(1) << kBits]()};
};

}  // namespace

void mapColours(const uint8_t* rgba, size_t count, uint8_t* out, const Palette& target,
                const PaletteConversionSettings& settings, uint8_t transparent) {
  PaletteConversionSettings opaque = settings;
  opaque.excludeTransparent = true;
  opaque.backgroundIndex = transparent;
  NearestColour nearest(target, conversionCandidates(opaque));
  const uint32_t clear = nearest.spare(transparent);
  RecentColours recent;
  // A block of pixels at a time, in three steps so that the misses of each overlap: the codes
  // of the colours (their big boxes weighed when new) while their notes are fetched, then the
  // places of the answers while those are fetched, then the answers. A transparent pixel takes
  // the spare code. A colour met lately has its answer at once: the answer is its place, which
  // answers itself (the first lines of the answers); the others are listed for the later steps.
  // Where many colours are new (a photograph, noise) the recent colours only cost guesses that
  // fail: a block that does not find nearly all of them there leaves them out of the next
  // kPlainBlocks.
  constexpr size_t kBlock = 256;
  constexpr unsigned kPlainBlocks = 64;
  uint32_t places[kBlock];
  uint16_t looked[kBlock];
  uint32_t lastColour = 0, lastPlace = nearest.placeOf(clear);
  bool lastLooked = false;
  unsigned plain = 0;  // blocks left to map without the recent colours
  bool bigPages = false;
  for (size_t start = 0; start < count; start += kBlock) {
    const size_t n = std::min(kBlock, count - start);
    const uint8_t* p = rgba + 4 * start;
    const bool useRecent = plain == 0;
    size_t misses = 0, changes = 0;
    for (size_t i = 0; i < n; ++i, p += 4) {
      uint32_t colour;
      std::memcpy(&colour, p, 4);
      if (colour != lastColour) {
        lastColour = colour;
        ++changes;
        const uint32_t found = useRecent ? recent.find(colour) : 0;
        lastLooked = found == 0;
        if (lastLooked) {
          lastPlace = NearestColour::codeOf(p[0], p[1], p[2]);
          if (p[3] >= 128)
            nearest.prepare(lastPlace);
          else
            lastPlace = clear;
          nearest.prefetchNote(lastPlace);
        } else {
          lastPlace = found & 0xFF;
        }
      }
      places[i] = lastPlace;
      looked[misses] = uint16_t(i);
      misses += lastLooked ? 1 : 0;
    }
    for (size_t m = 0; m < misses; ++m) {
      const size_t i = looked[m];
      places[i] = nearest.placeOf(places[i]);
      nearest.prefetch(places[i]);
    }
    for (size_t i = 0; i < n; ++i) out[start + i] = nearest.answer(places[i]);
    if (useRecent) {
      size_t kept = 0;
      for (size_t m = 0; m < misses; ++m) {
        const size_t i = looked[m];
        if (m > 0 && looked[m - 1] == i - 1 && places[i] == places[i - 1]) continue;  // the same run
        uint32_t colour;
        std::memcpy(&colour, rgba + 4 * (start + i), 4);
        recent.keep(colour, out[start + i]);
        ++kept;
      }
      // More than one change of colour in eight to one not there: the next blocks go without
      // (every one that is not costs the processor a wrong guess of the branch).
      if (8 * kept > changes) {
        plain = kPlainBlocks;
        // Many colours in a big picture: their answers are spread over many lines.
        if (!bigPages && count >= kManyColours) nearest.preferBigPages();
        bigPages = true;
      }
    } else {
      --plain;
    }
    // A run that goes on into the next block goes on with the answer.
    lastPlace = out[start + n - 1];
    lastLooked = false;
  }
}

void mapTrueColour(Picture& picture, const Palette& target, const PaletteConversionSettings& settings,
                   uint8_t transparent) {
  mapColours(picture.rgba.data(), picture.pixels.size(), picture.pixels.data(), target, settings,
             transparent);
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
  const std::array<uint8_t, 256> map = conversionMap(picture.palette, target, settings);
  picture.palette = target;
  for (uint8_t& p : picture.pixels) p = map[p];
}

}  // namespace gfxkit
