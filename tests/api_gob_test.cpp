// GOB archives over bytes: written as gfxpack's GOB block writes them, opened with the directory
// alone (a member's bytes read only when asked for), found by name as the game finds them,
// damaged ones refused with their results.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "gfxkit/formats/gob.h"
#include "lib/core/bytes.h"
#include "support/recording_source.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using testkit::Bytes;
using testkit::TempDir;
using Row = std::vector<uint8_t>;
using Transfer = std::pair<uint64_t, size_t>;

Row bytesOf(size_t n, unsigned seed) {
  Row v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + seed * 7);
  return v;
}

struct Stored {
  std::string line;  // the member line of the makefile
  std::string name;  // the name it is stored under
  std::string file;
  Row bytes;
};
const std::vector<Stored> kLevel = {{"wall.bm", "WALL.BM", "wall.bm", bytesOf(100, 1)},
                                    {"art\\robot.wax", "ROBOT.WAX", "art/robot.wax", bytesOf(33, 3)},
                                    {"a.pal Named.Pal", "Named.Pal", "a.pal", bytesOf(768, 2)},
                                    {"empty", "EMPTY", "empty", {}},
                                    {"b.pal NAMED.PAL", "NAMED.PAL", "b.pal", bytesOf(5, 4)}};

TEST(GobApi, WrittenAsGfxpackWritesItAndReadMemberByMember) {
  TempDir dir;
  std::filesystem::create_directory(dir / "art");
  std::string makefile = "GOB mod.gob " + std::to_string(kLevel.size()) + "\n";
  std::vector<gfxkit::GobMemberBytes> members;
  for (const Stored& s : kLevel) {
    testkit::writeFile(dir / s.file, s.bytes);
    makefile += s.line + "\n";
    members.push_back({s.name, s.bytes});
  }
  testkit::writeText(dir / "make.txt", testkit::crlf(makefile));
  ASSERT_EQ(
      testkit::gfxpackIn(dir, " make.txt"),
      "Writing MOD.GOB\nAdding WALL.BM\nAdding ART\\ROBOT.WAX\nAdding A.PAL\nAdding EMPTY\nAdding B.PAL\n");
  const Row gob = testkit::readFile(dir / "mod.gob");
  gfxkit::VectorSink sink;
  ASSERT_TRUE(gfxkit::encodeGobFile(sink, members).ok());
  EXPECT_EQ(Row(sink.bytes().begin(), sink.bytes().end()), gob);

  // Opening reads the header and the directory, nothing else.
  testkit::RecordingSource source(gob);
  const gfxkit::Decoded<gfxkit::GobArchive> archive = gfxkit::openGob(source);
  ASSERT_TRUE(archive.ok()) << gfxkit::errorMessage(archive.result);
  const uint32_t directory = gfxkit::load32(&gob[4]);
  EXPECT_EQ(archive->directoryOffset(), directory);
  EXPECT_EQ(source.transfers,
            (std::vector<Transfer>{{0, 8}, {directory, 4}, {directory + 4, 21 * kLevel.size()}}));
  ASSERT_EQ(archive->members().size(), kLevel.size());
  uint32_t at = 8;
  for (size_t i = 0; i < kLevel.size(); ++i) {
    const gfxkit::GobMember& m = archive->members()[i];
    EXPECT_EQ(m.name, kLevel[i].name);
    EXPECT_EQ(m.offset, at);
    EXPECT_EQ(m.size, kLevel[i].bytes.size());
    at += m.size;
  }

  // Names in any case; of two that differ only in case, the first in directory order.
  EXPECT_EQ(archive->find("wall.BM"), &archive->members()[0]);
  EXPECT_EQ(archive->find("named.pal"), &archive->members()[2]);
  EXPECT_EQ(archive->find("NAMED.PAL"), &archive->members()[2]);
  EXPECT_EQ(archive->find("WALL"), nullptr);
  const gfxkit::GobMember* robot = archive->find("Robot.Wax");
  ASSERT_NE(robot, nullptr);
  source.transfers.clear();
  const gfxkit::Decoded<Row> bytes = archive->read(*robot);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, kLevel[1].bytes);
  EXPECT_EQ(source.transfers, (std::vector<Transfer>{{robot->offset, 33}}));
  EXPECT_TRUE(archive->read(archive->members()[3]).ok());

  // A member the source cannot give any more; one that lies outside it.
  source.failFrom = robot->offset + 32;
  EXPECT_EQ(archive->read(*robot).result.error, CodecError::ReadFault);
  gfxkit::GobMember outside = *robot;
  outside.offset = uint32_t(gob.size()) - 10;
  EXPECT_EQ(archive->read(outside).result.error, CodecError::DamagedGob);
}

// A game-layout GOB of two members: "A" (3 bytes) and "B" (2 bytes).
Row smallGob() {
  Bytes b;
  b.str("GOB").u8(0x0A).u32(13).u8(1).u8(2).u8(3).u8(4).u8(5);
  b.u32(2).u32(8).u32(3).str("A").zeros(12).u32(11).u32(2).str("B").zeros(12);
  return b.v;
}

TEST(GobApi, DamagedArchivesComeBackAsResults) {
  const Row gob = smallGob();
  auto changed = [&](size_t at, uint32_t value) {
    Row b = gob;
    gfxkit::store32(&b[at], value);
    return b;
  };
  struct Case {
    const char* what;
    Row bytes;
    CodecError error;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, CodecError::NotGob},
      {"half a magic", {'G', 'O', 'B'}, CodecError::NotGob},
      {"another magic", changed(0, 0x0A424F48), CodecError::NotGob},
      {"header cut", Row(gob.begin(), gob.begin() + 6), CodecError::DamagedGob},
      {"directory past the end", changed(4, uint32_t(gob.size()) - 3), CodecError::DamagedGob},
      {"count past the end", changed(13, 3), CodecError::DamagedGob},
      {"count of 2^32 - 1", changed(13, 0xFFFFFFFF), CodecError::DamagedGob},
      {"member past the end", changed(13 + 4 + 21 + 4, 1000), CodecError::DamagedGob},
      {"offset past the end", changed(13 + 4 + 21, 0xFFFFFFF0), CodecError::DamagedGob},
  };
  for (const Case& c : cases) {
    gfxkit::SpanSource source(c.bytes);
    const gfxkit::Decoded<gfxkit::GobArchive> archive = gfxkit::openGob(source);
    EXPECT_EQ(archive.result.error, c.error) << c.what;
    EXPECT_TRUE(archive->members().empty()) << c.what;
  }
  // The directory is last: every cut loses it.
  for (size_t n = 0; n < gob.size(); ++n) {
    gfxkit::SpanSource source{std::span(gob).first(n)};
    const gfxkit::Decoded<gfxkit::GobArchive> archive = gfxkit::openGob(source);
    EXPECT_EQ(archive.result.error, n < 4 ? CodecError::NotGob : CodecError::DamagedGob) << n;
    EXPECT_TRUE(archive->members().empty()) << n;
  }
  gfxkit::SpanSource whole(gob);
  EXPECT_TRUE(gfxkit::openGob(whole).ok());
}

// The game checks only "GOB": an archive with another byte after it opens, keeps its byte and
// is warned of, and is written back to the same bytes; the programs' own reader still refuses it.
TEST(GobApi, AnotherByteAfterGobIsKeptAndWarnedOf) {
  Row gob = smallGob();
  gob[3] = 0x1A;
  gfxkit::SpanSource source(gob);
  const gfxkit::Decoded<gfxkit::GobArchive> archive = gfxkit::openGob(source);
  ASSERT_TRUE(archive.ok()) << gfxkit::errorMessage(archive.result);
  EXPECT_EQ(archive->magicByte(), 0x1A);
  ASSERT_EQ(archive->members().size(), 2u);
  EXPECT_EQ(gfxkit::gobWarnings(*archive),
            (gfxkit::GameWarnings{{gfxkit::GameLimit::GobMagic, "GOB signature ends in 0x1A, not 0x0A"}}));
  std::vector<Row> bytes;
  std::vector<gfxkit::GobMemberBytes> members;
  for (const gfxkit::GobMember& m : archive->members()) bytes.push_back(*archive->read(m));
  for (size_t i = 0; i < bytes.size(); ++i) members.push_back({archive->members()[i].name, bytes[i]});
  gfxkit::VectorSink sink;
  ASSERT_TRUE(gfxkit::encodeGobFile(sink, members, archive->magicByte()).ok());
  EXPECT_EQ(Row(sink.bytes().begin(), sink.bytes().end()), gob);

  gfxkit::GobDirectory directory;
  gfxkit::SpanSource again(gob);
  EXPECT_EQ(gfxkit::decodeGob(again, directory).error, CodecError::NotGob);
  EXPECT_TRUE(gfxkit::decodeGob(again, directory, true).ok());
  EXPECT_EQ(directory.magicByte, 0x1A);

  // The game's own byte: no warning, and the default of the encoder.
  const Row plain = smallGob();
  gfxkit::SpanSource plainSource(plain);
  const gfxkit::Decoded<gfxkit::GobArchive> game = gfxkit::openGob(plainSource);
  ASSERT_TRUE(game.ok());
  EXPECT_EQ(game->magicByte(), 0x0A);
  EXPECT_TRUE(gfxkit::gobWarnings(*game).empty());
  gfxkit::VectorSink plainSink;
  ASSERT_TRUE(gfxkit::encodeGobFile(plainSink, members).ok());
  EXPECT_EQ(Row(plainSink.bytes().begin(), plainSink.bytes().end()), plain);
}

TEST(GobApi, EncodeRefusesBeforeWriting) {
  const Row one = {1};
  struct Case {
    const char* what;
    std::vector<gfxkit::GobMemberBytes> members;
  };
  const std::vector<Case> cases = {
      {"no name", {{"A", one}, {"", one}}},
      {"13 characters", {{"THIRTEENCHARS", one}}},
      {"a zero in the name", {{std::string_view("A\0B", 3), one}}},
  };
  for (const Case& c : cases) {
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeGobFile(sink, c.members).error, CodecError::BadMemberName) << c.what;
    EXPECT_EQ(sink.position(), 0u) << c.what;
  }
  gfxkit::VectorSink twelve;
  EXPECT_TRUE(gfxkit::encodeGobFile(twelve, std::vector<gfxkit::GobMemberBytes>{{"TWELVE.CHARS", one}}).ok());

  // Members that would end past the 32-bit offsets, over 4 GiB of memory that is never touched.
  const size_t big = size_t(1) << 32;
  void* room = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) GTEST_SKIP() << "no 4 GiB of address space";
  const std::span<const uint8_t> all(static_cast<const uint8_t*>(room), big);
  // The header, the member and the directory's count: 4 GiB less one at the most.
  const size_t most = UINT32_MAX - 8 - 4;
  for (const auto& members :
       {std::vector<gfxkit::GobMemberBytes>{{"BIG", all.first(most + 1)}},
        std::vector<gfxkit::GobMemberBytes>{{"A", all.first(most / 2)}, {"B", all.first(most / 2 + 2)}}}) {
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeGobFile(sink, members).error, CodecError::SizeOverflow);
    EXPECT_EQ(sink.position(), 0u);
  }
  munmap(room, big);
}

}  // namespace
