// The GOB decoder and the archive on arbitrary bytes in memory, then the splitter on them as an
// archive, with a makefile and member files written, and the listing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/gob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfxkit::SpanSource source({data, size});
    gfxkit::GobDirectory gob;
    // Every member the decoder accepts lies inside the bytes.
    if (gfxkit::decodeGob(source, gob).ok())
      for (const gfxkit::GobMember& m : gob.members)
        if (uint64_t(m.offset) + m.size > size) __builtin_trap();
  }
  {
    // Every member of the archive reads whole; written again in the game's layout (while the
    // copies stay small), the members open to the same names and bytes, after the same magic.
    gfxkit::SpanSource source({data, size});
    const gfxkit::Decoded<gfxkit::GobArchive> archive = gfxkit::openGob(source);
    std::vector<gfxkit::GobMemberBytes> members;
    uint64_t total = 0;
    for (const gfxkit::GobMember& m : archive->members()) {
      const gfxkit::Decoded<std::vector<uint8_t>> bytes = archive->read(m);
      if (!bytes.ok() || !std::equal(bytes->begin(), bytes->end(), data + m.offset)) __builtin_trap();
      members.push_back({m.name, {data + m.offset, m.size}});
      total += m.size;
    }
    gfxkit::VectorSink sink;
    if (archive.ok() && total <= (uint64_t(16) << 20) &&
        gfxkit::encodeGobFile(sink, members, archive->magicByte()).ok()) {
      gfxkit::SpanSource again(sink.bytes());
      const gfxkit::Decoded<gfxkit::GobArchive> rewritten = gfxkit::openGob(again);
      if (!rewritten.ok() || rewritten->members().size() != members.size() ||
          rewritten->magicByte() != archive->magicByte())
        __builtin_trap();
      for (size_t i = 0; i < members.size(); ++i) {
        const gfxkit::Decoded<std::vector<uint8_t>> bytes = rewritten->read(rewritten->members()[i]);
        if (rewritten->members()[i].name != members[i].name || !bytes.ok() ||
            !std::equal(bytes->begin(), bytes->end(), members[i].bytes.begin(), members[i].bytes.end()))
          __builtin_trap();
      }
    }
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.gob", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  {
    gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
    gfxkit::runGfxdump(ctx, " /m in.gob out");
  }
  gfxkit::DumperContext listing(console, fuzzkit::scratchDir());
  gfxkit::runGfxdump(listing, " /v in.gob");
  return 0;
}
