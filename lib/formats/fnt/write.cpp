/*
 * Writes a checked FNT as header, glyphs and trailing bytes, in the order decodeFntFile reads
 * them. Both public forms pass through the fault check before encodeFrom runs.
 */
#include <algorithm>

#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/fnt.h"
#include "lib/formats/fnt/layout.h"

namespace gfxkit {

namespace {

void encodeFrom(ByteSink& sink, const FntFile& f) {
  uint8_t header[fnt::kHeaderSize] = {};
  std::copy(std::begin(fnt::kMagic), std::end(fnt::kMagic), header);
  header[fnt::kVersionAt] = f.version;
  header[fnt::kHeight] = f.height;
  header[fnt::kSpacing] = f.spacing;
  header[fnt::kBlankAdvance] = f.blankAdvance;
  header[fnt::kLineExtra] = f.lineExtra;
  header[fnt::kFirst] = f.first;
  header[fnt::kLast] = f.last;
  // The unused header bytes are written back as they were read, and so are the trailing bytes
  // below.
  std::copy(f.unused.begin(), f.unused.end(), header + fnt::kUnused);
  sink.write(header, sizeof header);
  for (const Picture& glyph : f.glyphs) {
    // The cast loses nothing, as fntFileFault has already refused widths above 255.
    const uint8_t width = uint8_t(glyph.width);
    sink.write(&width, 1);
    encodeBmColumns(sink, glyph);
  }
  sink.write(f.trailing);
}

}  // namespace

bool encodeFntFile(ByteSink& sink, const FntFile& file) {
  if (!fntFileFault(file).empty()) return false;
  encodeFrom(sink, file);
  return true;
}

std::vector<uint8_t> encodeFntFile(const FntFile& file) {
  VectorSink sink;
  // An empty vector stands for a refused file; fntFileFault names the cause.
  if (!encodeFntFile(sink, file)) return {};
  return sink.take();
}

}  // namespace gfxkit
