// The CMP decoder on arbitrary bytes in memory: a colormap that decodes is written back to the
// same bytes. It is also the model of a colormap made for the palette of its first 768 bytes,
// whose tables must keep the rule's promises: table 31 shows each colour as itself, and below it
// no colour from 32 on is shown as 0 or as one of 24 to 31, and colours 0 to 31 are the model's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfxkit/formats/cmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfxkit::Decoded<gfxkit::CmpFile> cmp = gfxkit::decodeCmpFile({data, size});
  if (!cmp.ok()) return 0;
  (void)gfxkit::cmpWarnings(*cmp);
  const std::vector<uint8_t> again = gfxkit::encodeCmpFile(*cmp);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();

  gfxkit::Palette palette;
  std::copy_n(data, palette.rgb.size(), palette.rgb.begin());
  const gfxkit::CmpFile made = gfxkit::generateCmp(palette, &*cmp);
  if (made.ramp != cmp->ramp || !made.trailing.empty()) __builtin_trap();
  for (unsigned colour = 0; colour < 256; ++colour) {
    if (made.tables[31][colour] != colour) __builtin_trap();
    for (unsigned level = 0; level < 31; ++level) {
      const uint8_t shown = made.tables[level][colour];
      if (colour < 32 ? shown != cmp->tables[level][colour] : shown == 0 || (shown >= 24 && shown <= 31))
        __builtin_trap();
    }
  }
  return 0;
}
