// The BM decoder on arbitrary bytes in memory, then GFXDUMP with a makefile, once writing
// pictures and once only viewing (no screen, so the preview is refused and nothing is saved).
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/bm_reader.h"
#include "gfxdump/dumper.h"

namespace {

// A damaged header may ask for gigabytes; the reader must refuse it, not try.
constexpr uint64_t kLimit = uint64_t(64) << 20;

void decodeInMemory(const uint8_t* data, size_t size) {
  gfx::SpanSource source({data, size});
  uint8_t header[gfx::bm::kHeaderSize];
  if (!gfx::decodeBmHeader(source, header).ok()) return;
  gfx::Picture picture;
  if (!gfx::isMultipleBm(header)) {
    (void)gfx::decodeSingleBm(source, header, {kLimit}, picture);
    return;
  }
  uint8_t rate = 0;
  if (!gfx::decodeBmFrameRate(source, rate).ok()) return;
  const int count = int16_t(header[gfx::bm::kHeightAgain] | header[gfx::bm::kHeightAgain + 1] << 8);
  for (int i = 0; i < count; ++i) {
    uint8_t sub[gfx::bm::kSubHeaderSize];
    uint64_t pixelsAt = 0;
    if (!gfx::decodeBmSubHeader(source, unsigned(i), sub, pixelsAt).ok()) return;
    if (!gfx::decodeSubBitmap(source, sub, pixelsAt, {kLimit}, picture).ok()) return;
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
    gfx::DumperContext ctx(console, fuzzkit::scratchDir());
    ctx.pictureLimit = kLimit;
    gfx::runGfxdump(ctx, tail);
  }
  return 0;
}
