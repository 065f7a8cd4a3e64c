// FILM block text through the packer's makefile interpreter: the input is the script after the
// block's first line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzzkit.h"
#include "gfxpack/packer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::clearScratch();
  std::string makefile = "FILM out.flm\r\n";
  makefile.append(reinterpret_cast<const char*>(data), size);
  fuzzkit::writeInput("make.txt", reinterpret_cast<const uint8_t*>(makefile.data()), makefile.size());
  std::ostringstream console;
  gfx::PackerContext ctx(console, fuzzkit::scratchDir());
  gfx::runGfxpack(ctx, " make.txt");
  return 0;
}
