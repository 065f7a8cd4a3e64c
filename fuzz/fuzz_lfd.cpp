// The LFD decoder and the archive on arbitrary bytes in memory, then the splitter on them as an
// archive, with a makefile and member files written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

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
  {
    // Every member the archive lists reads whole, after a fault too; written again, the members
    // open to the same types, names and bytes.
    gfxkit::SpanSource source({data, size});
    const gfxkit::Decoded<gfxkit::LfdArchive> archive = gfxkit::openLfd(source);
    std::vector<gfxkit::LfdMemberBytes> members;
    for (const gfxkit::LfdMember& m : archive->members()) {
      const gfxkit::Decoded<std::vector<uint8_t>> bytes = archive->read(m);
      if (!bytes.ok() || !std::equal(bytes->begin(), bytes->end(), data + m.offset)) __builtin_trap();
      members.push_back({m.type, m.name, {data + m.offset, m.size}});
    }
    gfxkit::VectorSink sink;
    if (archive.ok() && gfxkit::encodeLfdFile(sink, members).ok()) {
      gfxkit::SpanSource again(sink.bytes());
      const gfxkit::Decoded<gfxkit::LfdArchive> rewritten = gfxkit::openLfd(again);
      if (!rewritten.ok() || rewritten->members().size() != members.size()) __builtin_trap();
      for (size_t i = 0; i < members.size(); ++i) {
        const gfxkit::LfdMember& m = rewritten->members()[i];
        const gfxkit::Decoded<std::vector<uint8_t>> bytes = rewritten->read(m);
        if (m.type != members[i].type || m.name != members[i].name || !bytes.ok() ||
            !std::equal(bytes->begin(), bytes->end(), members[i].bytes.begin(), members[i].bytes.end()))
          __builtin_trap();
      }
    }
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.lfd", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
  gfxkit::runGfxdump(ctx, " /m in.lfd out");
  return 0;
}
