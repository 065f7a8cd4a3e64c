/*
 * Holds one table row per picture format, with its names, switch letter, probe, decoder and
 * encoder, and the lookups that choose a row. Lookups that return a pointer give null when nothing
 * matches, while those that return a reference fall back to another row. Rows live in a constant
 * table, so results stay valid.
 */
#include "gfxkit/pictures/format.h"

#include <array>

#include "gfxkit/pictures/bmp.h"
#include "gfxkit/pictures/pcx.h"
#include "gfxkit/pictures/png.h"
#include "lib/core/text.h"

namespace gfxkit {

namespace {

CodecResult decodePcxDefault(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  return decodePcx(source, limits, picture);
}

// encodeBmp returns nothing but the table's encoder yields a bool, so this adapter always reports
// success.
bool encodeBmpRow(ByteSink& sink, const Picture& picture) {
  encodeBmp(sink, picture);
  return true;
}

bool encodePcxRow(ByteSink& sink, const Picture& picture) {
  encodePcx(sink, picture);
  return true;
}

#ifdef GFXKIT_HAVE_PNG
// The PNG row stays in the table either way, so its extension is still found; pictureFault reads
// this flag to refuse encoding.
constexpr bool kHavePng = true;
#else
constexpr bool kHavePng = false;
#endif

// clang-format off
constexpr std::array<PictureFormat, 3> kFormats{{
    {PictureType::Bmp, ".bmp", "BMP", 0,   probeBmp, decodeBmp,        encodeBmpRow, true},
    {PictureType::Pcx, ".pcx", "PCX", 'X', probePcx, decodePcxDefault, encodePcxRow, true},
    {PictureType::Png, ".png", "PNG", 'P', probePng, decodePng,        encodePng,    kHavePng},
}};
// clang-format on

}  // namespace

std::span<const PictureFormat> pictureFormats() { return kFormats; }

const PictureFormat& pictureFormat(PictureType type) {
  for (const PictureFormat& f : kFormats)
    if (f.type == type) return f;
  // A type without a row gets the first one, BMP, so row order matters here.
  return kFormats[0];
}

const PictureFormat* pictureFormatByExtension(std::string_view extension) {
  const std::string ext = lowerCase(extension);
  for (const PictureFormat& f : kFormats)
    if (f.extension == ext) return &f;
  return nullptr;
}

const PictureFormat* pictureFormatByWord(std::string_view word) {
  const std::string upper = upperCase(word);
  for (const PictureFormat& f : kFormats)
    if (f.makefileWord == upper) return &f;
  return nullptr;
}

const PictureFormat* pictureFormatBySwitches(std::string_view switches) {
  const PictureFormat* chosen = nullptr;
  // The last matching row wins, not the last letter: both "XP" and "PX" give PNG. Letters match by
  // case, and BMP's 0 keeps it from being chosen.
  for (const PictureFormat& f : kFormats)
    if (f.switchLetter != 0 && switches.find(f.switchLetter) != std::string_view::npos) chosen = &f;
  return chosen;
}

const PictureFormat* pictureFormatNamed(std::string_view name) {
  const PictureFormat* f = pictureFormatByExtension(fileExtension(name));
  // A .bmp name gives null, just as an unknown extension does.
  return f && f->type != PictureType::Bmp ? f : nullptr;
}

// A PNG signature overrides any request, and a PNG request gives way to BMP or PCX content. A BMP
// request over PCX content stays BMP, since only PNG is checked against it.
const PictureFormat& pictureFormatOfContent(std::span<const uint8_t> head, const PictureFormat& asked) {
  if (probePng(head)) return pictureFormat(PictureType::Png);
  if (asked.type != PictureType::Png) return asked;
  if (probeBmp(head)) return pictureFormat(PictureType::Bmp);
  if (probePcx(head)) return pictureFormat(PictureType::Pcx);
  return asked;
}

const PictureFormat& pictureFormatFor(std::string_view name, const PictureFormat* forced) {
  if (forced) return *forced;
  const PictureFormat* byName = pictureFormatByExtension(fileExtension(name));
  return byName ? *byName : pictureFormat(PictureType::Bmp);
}

}  // namespace gfxkit
