// The DELT decoder on the bytes in memory, then the DELT and ANIM reader through the whole GFXDUMP run. The
// first byte picks the input kind (bit 0: ANIM), the makefile (bit 1) and a transparent colour (bit 2); the
// rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/delt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const bool anim = options & 1;
  // Pictures of up to 256 K pixels: enough for every layout of records, and a tiny input that
  // claims more is refused before it is decoded (twice here), so that the fuzzer runs hundreds
  // of inputs a second.
  constexpr uint64_t kLimit = uint64_t(1) << 18;
  {
    // A DELT that decodes has every pixel of its picture, and was read no further than its bytes.
    gfxkit::SpanSource source({data + 1, size - 1});
    const uint8_t background = options & 4 ? 7 : 0;
    gfxkit::Picture one;
    uint64_t oneEnd = 0;
    const gfxkit::CodecResult a =
        gfxkit::decodeDelt(source, 0, uint32_t(size - 1), background, {kLimit, kLimit}, one, &oneEnd);
    if (a.ok() && one.pixels.size() != size_t(one.width) * one.height) __builtin_trap();
    if (oneEnd > size - 1) __builtin_trap();
  }
  fuzzkit::clearScratch();
  const std::string input = anim ? "in.anm" : "in.dlt";
  fuzzkit::writeInput(input, data + 1, size - 1);

  std::string tail = " ";
  if (options & 2) tail += "/m ";
  if (options & 4) tail += "/0=7 ";
  tail += input;
  std::ostringstream console;
  gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
  ctx.pictureLimit = kLimit;
  ctx.maxPixels = kLimit;
  gfxkit::runGfxdump(ctx, tail);
  return 0;
}
