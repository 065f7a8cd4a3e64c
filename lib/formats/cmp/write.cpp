/*
 * Writes a CMP in the order decodeCmpFile reads it, and recasts one as a Colormap.
 */
#include "gfxkit/formats/cmp.h"
#include "lib/formats/cmp/layout.h"

namespace gfxkit {

void encodeCmpFile(ByteSink& sink, const CmpFile& file) {
  for (const Colormap::Table& table : file.tables) sink.write(table.data(), table.size());
  sink.write(file.ramp.data(), file.ramp.size());
  sink.write(file.trailing);
}

std::vector<uint8_t> encodeCmpFile(const CmpFile& file) {
  VectorSink sink;
  encodeCmpFile(sink, file);
  return sink.take();
}

Colormap colormapOf(const CmpFile& file) {
  Colormap colormap;
  colormap.tables = file.tables;
  // The ramp goes ahead of the file's own trailing bytes, so tables and then trailing keep the
  // file's byte order.
  colormap.trailing.assign(file.ramp.begin(), file.ramp.end());
  colormap.trailing.insert(colormap.trailing.end(), file.trailing.begin(), file.trailing.end());
  return colormap;
}

}  // namespace gfxkit
