// FILM block text through the packer's makefile interpreter: the input is the script after the
// block's first line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cli/pack/packer.h"
#include "fuzzkit.h"

namespace {

// The input may hold further statements of any block; a backslash (a path) or a SET statement
// (a directory) could make them write outside the scratch folder, so such inputs are skipped.
bool staysInScratch(const std::string& text) {
  if (text.find('\\') != std::string::npos) return false;
  for (size_t i = 0; i + 3 <= text.size(); ++i)
    if ((text[i] | 0x20) == 's' && (text[i + 1] | 0x20) == 'e' && (text[i + 2] | 0x20) == 't') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  if (!staysInScratch(script)) return 0;
  fuzzkit::clearScratch();
  std::string makefile = "FILM out.flm\r\n" + script;
  fuzzkit::writeInput("make.txt", reinterpret_cast<const uint8_t*>(makefile.data()), makefile.size());
  std::ostringstream console;
  gfxkit::PackerContext ctx(console, fuzzkit::scratchDir());
  gfxkit::runGfxpack(ctx, " make.txt");
  return 0;
}
