/*
 * Ties each picture type to its extension, word, probe and codec in one constant table. The
 * lookups scan it and return references or pointers into it, so callers own nothing. Text is
 * folded to one case before comparing, which makes both text lookups case-blind.
 */
#include "common/picture_format.h"

#include <array>

#include "common/bmp.h"
#include "common/pcx.h"
#include "common/text.h"

namespace gfx {

namespace {

// decodePcx has a fourth parameter, and a default argument is lost through a function pointer, so
// this gives the table a three-argument form.
CodecResult decodePcxDefault(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  return decodePcx(source, limits, picture);
}

// clang-format off
constexpr std::array<PictureFormat, 2> kFormats{{
    {PictureType::Bmp, ".bmp", "BMP", probeBmp, decodeBmp, encodeBmp},
    {PictureType::Pcx, ".pcx", "PCX", probePcx, decodePcxDefault, encodePcx},
}};
// clang-format on

}  // namespace

std::span<const PictureFormat> pictureFormats() { return kFormats; }

const PictureFormat& pictureFormat(PictureType type) {
  for (const PictureFormat& f : kFormats)
    if (f.type == type) return f;
  // A reference cannot be null, so a type without a row gets BMP.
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

const PictureFormat& pictureFormatFor(std::string_view name, const PictureFormat* forced) {
  if (forced) return *forced;
  const PictureFormat* byName = pictureFormatByExtension(extensionOf(name));
  return byName ? *byName : pictureFormat(PictureType::Bmp);
}

}  // namespace gfx
