/*
 * Decodes pictures from bytes in memory and encodes them to a sink or a byte vector, leaving the
 * format work to the function pointers in the format table. Decoding picks the row by probing
 * content; encoding takes the type from the caller and first asks pictureFault, whose empty text
 * means the picture may be written.
 */
#include "gfxkit/pictures/format.h"
#include "lib/core/faults.h"

namespace gfxkit {

namespace {

constexpr std::string_view kNotInBuild = "PNG not supported by this build (no libspng)";
constexpr std::string_view kEmptyPng = "Cannot write an empty picture as PNG";

}  // namespace

const PictureFormat* pictureFormatOf(std::span<const uint8_t> head) {
  // Table order decides if more than one probe accepts the bytes.
  for (const PictureFormat& format : pictureFormats())
    if (format.probe(head)) return &format;
  return nullptr;
}

Decoded<Picture> decodePicture(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  Decoded<Picture> picture;
  const PictureFormat* format = pictureFormatOf(bytes);
  if (!format) {
    picture.result = CodecResult::fail(CodecError::NotPicture);
    return picture;
  }
  SpanSource source(bytes);
  picture.result = format->decode(source, limits, *picture);
  return picture;
}

std::string_view pictureFault(const Picture& picture, PictureType type) {
  // Checked first, so a format this build lacks is reported before any fault in the picture.
  if (!pictureFormat(type).available) return kNotInBuild;
  if (const std::string_view fault = indexedPictureFault(picture); !fault.empty()) return fault;
  if (type == PictureType::Png && picture.pixels.empty()) return kEmptyPng;
  return {};
}

bool encodePicture(ByteSink& sink, const Picture& picture, PictureType type) {
  // The short circuit keeps the encoder from running, and the sink untouched, when there is a
  // fault.
  return pictureFault(picture, type).empty() && pictureFormat(type).encode(sink, picture);
}

std::vector<uint8_t> encodePicture(const Picture& picture, PictureType type) {
  VectorSink sink;
  if (!encodePicture(sink, picture, type)) return {};
  return sink.take();
}

}  // namespace gfxkit
