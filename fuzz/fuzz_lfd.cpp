// The LFD decoder on arbitrary bytes in memory, then the splitter on them as an archive, with a
// makefile and member files written.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/lfd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfxkit::SpanSource source({data, size});
    uint32_t directoryBytes = 0;
    uint64_t position = 0;
    gfxkit::LfdMemberEntry member;
    // Every entry moves the position on, so the walk ends.
    if (gfxkit::decodeLfdDirectory(source, directoryBytes, position))
      while (position < size && gfxkit::decodeLfdMember(source, position, member))
        position = member.dataOffset + member.size;
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.lfd", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
  gfxkit::runGfxdump(ctx, " /m in.lfd out");
  return 0;
}
