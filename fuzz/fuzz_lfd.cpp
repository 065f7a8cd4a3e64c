// The LFD splitter on arbitrary archives, with a makefile and member files written.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.lfd", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  gfx::DumperContext ctx(console, fuzzkit::scratchDir());
  gfx::runGfxdump(ctx, " /m in.lfd out");
  return 0;
}
