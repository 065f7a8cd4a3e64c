// The LFD decoder on arbitrary bytes in memory, then the splitter on them as an archive, with a
// makefile and member files written.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"
#include "gfxdump/lfd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfx::SpanSource source({data, size});
    uint32_t directoryBytes = 0;
    uint64_t position = 0;
    gfx::LfdMemberEntry member;
    // Every entry moves the position on, so the walk ends.
    if (gfx::decodeLfdDirectory(source, directoryBytes, position))
      while (position < size && gfx::decodeLfdMember(source, position, member))
        position = member.dataOffset + member.size;
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.lfd", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  gfx::DumperContext ctx(console, fuzzkit::scratchDir());
  gfx::runGfxdump(ctx, " /m in.lfd out");
  return 0;
}
