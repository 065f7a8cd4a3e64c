/*
 * Writes a PLT in the order decodePltFile reads it: index range, colours, count byte, cycles and
 * trailing bytes. pltFileFault runs first, and the encoding relies on what it has ruled out.
 */
#include "gfxkit/formats/plt.h"
#include "lib/core/bytes.h"
#include "lib/formats/plt/layout.h"

namespace gfxkit {

namespace {

void encodeFrom(ByteSink& sink, const PltFile& f) {
  const uint8_t range[2] = {f.first, f.last};
  sink.write(range, sizeof range);
  // Only the colours from first to last are stored; the rest of the palette is left out.
  sink.write(f.palette.entry(f.first), (size_t(f.last) - f.first + 1) * 3);
  // Nothing is lost here, as a file with cycles or trailing bytes but no count byte has been
  // refused.
  if (!f.hasCount) return;
  const uint8_t count = uint8_t(f.cycles.size());
  sink.write(&count, 1);
  for (const PaletteCycle& c : f.cycles) {
    uint8_t cycle[plt::kCycleSize] = {};
    store16(cycle + plt::kRate, c.rate);
    cycle[plt::kLow] = c.low;
    cycle[plt::kHigh] = c.high;
    sink.write(cycle, sizeof cycle);
  }
  sink.write(f.trailing);
}

}  // namespace

bool encodePltFile(ByteSink& sink, const PltFile& file) {
  if (!pltFileFault(file).empty()) return false;
  encodeFrom(sink, file);
  return true;
}

// An empty vector means refusal, as even the shortest PLT has its two index bytes.
std::vector<uint8_t> encodePltFile(const PltFile& file) {
  VectorSink sink;
  if (!encodePltFile(sink, file)) return {};
  return sink.take();
}

}  // namespace gfxkit
