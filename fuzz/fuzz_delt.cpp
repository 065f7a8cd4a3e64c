// The DELT and ANIM reader through the whole GFXDUMP run. The first byte picks the input kind
// (bit 0: ANIM), the makefile (bit 1) and a transparent colour (bit 2); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const bool anim = options & 1;
  fuzzkit::clearScratch();
  const std::string input = anim ? "in.anm" : "in.dlt";
  fuzzkit::writeInput(input, data + 1, size - 1);

  std::string tail = " ";
  if (options & 2) tail += "/m ";
  if (options & 4) tail += "/0=7 ";
  tail += input;
  std::ostringstream console;
  gfx::DumperContext ctx(console, fuzzkit::scratchDir());
  // Pictures of up to 16 MB: enough for every layout, small enough for the fuzzer's limits.
  ctx.freeMemory = [] { return uint64_t(16) << 20; };
  gfx::runGfxdump(ctx, tail);
  return 0;
}
