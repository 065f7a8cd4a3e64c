/*
 * Reads and writes a whole FME in memory, moving the placement values between FmeFile and the
 * parameters of the stream codec. Writing checks the file for faults first, so a refused file puts
 * nothing in the sink.
 */
#include "gfxkit/formats/fme.h"

namespace gfxkit {

Decoded<FmeFile> decodeFmeFile(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  Decoded<FmeFile> fme;
  SpanSource source(bytes);
  FmeInfo info;
  fme->cell.picture.palette = defaultPalette();
  fme.result = decodeFme(source, limits, fme->cell.picture, info);
  // These fields are copied even when decoding failed, so check the result before relying on them.
  fme->cell.compressed = info.compressed;
  fme->xshift = info.xshift;
  fme->yshift = info.yshift;
  fme->flip = info.flip;
  return fme;
}

std::string_view fmeFileFault(const FmeFile& file) { return cellFault(file.cell); }

bool encodeFmeFile(ByteSink& sink, const FmeFile& file) {
  if (!fmeFileFault(file).empty()) return false;
  encodeFme(sink, file.cell.picture, {file.cell.compressed, file.xshift, file.yshift, file.flip});
  return true;
}

std::vector<uint8_t> encodeFmeFile(const FmeFile& file) {
  VectorSink sink;
  // An empty vector means refusal; fmeFileFault gives the reason.
  if (!encodeFmeFile(sink, file)) return {};
  return sink.take();
}

GameWarnings fmeWarnings(const FmeFile& file) { return shiftWarnings(file.xshift, file.yshift); }

}  // namespace gfxkit
