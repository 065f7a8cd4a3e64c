/*
 * Decodes a FNT from memory in one forward pass: magic, fixed header, then one glyph per
 * character, with the leftover bytes kept at the end. A single offset moves through the data and
 * is checked before each glyph is read. On failure the result carries the error, and the value
 * keeps whatever was decoded up to then.
 */
#include <algorithm>
#include <cstring>

#include "gfxkit/formats/fnt.h"
#include "lib/formats/fnt/layout.h"

namespace gfxkit {

Decoded<FntFile> decodeFntFile(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  Decoded<FntFile> fnt;
  // The length is tested first so that memcmp cannot read beyond a short buffer.
  if (bytes.size() < sizeof fnt::kMagic || std::memcmp(bytes.data(), fnt::kMagic, sizeof fnt::kMagic) != 0) {
    fnt.result = CodecResult::fail(CodecError::NotFnt);
    return fnt;
  }
  if (bytes.size() < fnt::kHeaderSize) {
    fnt.result = CodecResult::fail(CodecError::ReadFault);
    return fnt;
  }
  FntFile& f = *fnt;
  f.version = bytes[fnt::kVersionAt];
  f.height = bytes[fnt::kHeight];
  f.spacing = bytes[fnt::kSpacing];
  f.blankAdvance = bytes[fnt::kBlankAdvance];
  f.lineExtra = bytes[fnt::kLineExtra];
  f.first = bytes[fnt::kFirst];
  f.last = bytes[fnt::kLast];
  std::copy_n(bytes.begin() + fnt::kUnused, fnt::kUnusedSize, f.unused.begin());
  if (f.last < f.first) {
    fnt.result = CodecResult::fail(CodecError::FntRange);
    return fnt;
  }
  size_t at = fnt::kHeaderSize;
  uint64_t held = 0;
  // The counter is wider than a byte because a last character of 255 would make a byte wrap to 0
  // and the loop run forever.
  for (unsigned c = f.first; c <= f.last; ++c) {
    // The glyph's bytes must be there before its picture is allocated.
    if (at >= bytes.size() || bytes[at] * size_t(f.height) > bytes.size() - at - 1) {
      fnt.result = CodecResult::fail(CodecError::GlyphsCut);
      return fnt;
    }
    const uint8_t width = bytes[at++];
    Picture glyph;
    glyph.palette = defaultPalette();
    DecodeLimits left = limits;
    // The picture limit covers the font as a whole: with a limit of 1000 bytes and 300 held, the
    // next glyph has 700 left.
    left.maxPictureBytes -= held;
    CodecResult result = checkPictureSize(width, f.height, left);
    if (result.ok()) result = sizePicture(glyph, width, f.height, left);
    if (!result.ok()) {
      fnt.result = result;
      return fnt;
    }
    storeColumns(glyph, 0, width, bytes.data() + at);
    at += glyph.pixels.size();
    held += glyph.pixels.size();
    f.glyphs.push_back(std::move(glyph));
  }
  f.trailing.assign(bytes.begin() + ptrdiff_t(at), bytes.end());
  return fnt;
}

}  // namespace gfxkit
