// The BM decoder on arbitrary bytes in memory, then GFXDUMP with a makefile, once writing
// pictures and once only viewing (no screen, so the preview is refused and nothing is saved).
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/bm.h"
#include "lib/formats/bm/layout.h"

namespace {

// A damaged header may ask for gigabytes; the reader must refuse it, not try.
constexpr uint64_t kLimit = uint64_t(64) << 20;

void decodeInMemory(const uint8_t* data, size_t size) {
  gfxkit::SpanSource source({data, size});
  uint8_t header[gfxkit::bm::kHeaderSize];
  if (!gfxkit::decodeBmHeader(source, header).ok()) return;
  gfxkit::Picture picture;
  if (!gfxkit::isMultipleBm(header)) {
    (void)gfxkit::decodeSingleBm(source, header, {kLimit}, picture);
    return;
  }
  uint8_t rate = 0;
  if (!gfxkit::decodeBmFrameRate(source, rate).ok()) return;
  const int count = int16_t(header[gfxkit::bm::kHeightAgain] | header[gfxkit::bm::kHeightAgain + 1] << 8);
  for (int i = 0; i < count; ++i) {
    uint8_t sub[gfxkit::bm::kSubHeaderSize];
    uint64_t pixelsAt = 0;
    if (!gfxkit::decodeBmSubHeader(source, unsigned(i), sub, pixelsAt).ok()) return;
    if (!gfxkit::decodeSubBitmap(source, sub, pixelsAt, {kLimit}, picture).ok()) return;
    if (picture.pixels.size() != size_t(picture.width) * picture.height) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decodeInMemory(data, size);
  for (const char* tail : {" /m/x scratch.bm", " /v/m scratch.bm"}) {
    fuzzkit::clearScratch();
    fuzzkit::writeInput("scratch.bm", data, size);
    std::ostringstream console;
    gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
    ctx.pictureLimit = kLimit;
    gfxkit::runGfxdump(ctx, tail);
  }
  return 0;
}
