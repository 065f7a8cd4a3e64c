// The packer makefile interpreter over arbitrary makefile text. A few small pictures and a
// palette lie in the scratch folder so that blocks get as far as writing their outputs.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/pack/packer.h"
#include "fuzzkit.h"

namespace {

void writeBytes(const char* name, const std::vector<uint8_t>& bytes) {
  fuzzkit::writeInput(name, bytes.data(), bytes.size());
}

void put16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// An 8-bit BMP of w x h pixels with a grey palette.
std::vector<uint8_t> bmp(unsigned w, unsigned h) {
  const unsigned stride = (w + 3) & ~3u;
  std::vector<uint8_t> v = {'B', 'M'};
  put32(v, 54 + 1024 + stride * h);
  put32(v, 0);
  put32(v, 54 + 1024);
  put32(v, 40);
  put32(v, w);
  put32(v, h);
  put16(v, 1);
  put16(v, 8);
  put32(v, 0);
  put32(v, stride * h);
  put32(v, 0);
  put32(v, 0);
  put32(v, 256);
  put32(v, 0);
  for (unsigned i = 0; i < 256; ++i) v.insert(v.end(), {uint8_t(i), uint8_t(i), uint8_t(255 - i), 0});
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < stride; ++x) v.push_back(uint8_t(x * 13 + y * 7));
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Names stay inside the scratch folder: no backslashes and no parent folders (a SET statement
  // would turn ".." into "..\"). A "/" always starts a switch word, so it never reaches a name.
  if (text.find('\\') != std::string_view::npos || text.find("..") != std::string_view::npos) return 0;
  fuzzkit::clearScratch();
  fuzzkit::writeInput("make.txt", data, size);
  writeBytes("a.bmp", bmp(3, 2));
  writeBytes("b.bmp", bmp(17, 40));
  std::vector<uint8_t> pal(768);
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i % 64);
  writeBytes("game.pal", pal);
  std::vector<uint8_t> plt = {0, 255};
  plt.insert(plt.end(), pal.begin(), pal.end());
  writeBytes("game.plt", plt);

  std::ostringstream console;
  gfxkit::PackerContext ctx(console, fuzzkit::scratchDir());
  ctx.pictureLimit = uint64_t(16) << 20;
  gfxkit::runGfxpack(ctx, " /m make.txt");
  return 0;
}
