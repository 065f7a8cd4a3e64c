// LFD archives over bytes: written as gfxpack's LFD block writes them, opened member by member
// (a member's bytes read only when asked for), damaged ones refused with their results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxkit/formats/lfd.h"
#include "support/recording_source.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using testkit::Bytes;
using testkit::TempDir;
using Row = std::vector<uint8_t>;
using Transfer = std::pair<uint64_t, size_t>;

// The bytes start at the seed and rise by 7, wrapping past 255: filled(7, 50) is 50, 57, 64 up to
// 92. Neighbouring bytes differ, so a read that starts one byte off does not compare equal.
Row filled(size_t n, uint8_t seed) {
  Row v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

// Appends one 16-byte entry: a type of 4 characters, the name filled with zeros to 8, the size.
// The name must not pass 8 characters, as the unsigned subtraction would wrap. Returns the builder
// so that a member's bytes can be chained on.
Bytes& entry(Bytes& b, const std::string& type, const std::string& name, uint32_t size) {
  return b.str(type).str(name).zeros(8 - name.size()).u32(size);
}

struct Stored {
  std::string file, type, name;
  Row bytes;
};
// The type comes from the extension in either case, and the name is stored in lower case and cut
// to 8 characters. The third member is empty, so the fourth's entry follows its entry directly.
const std::vector<Stored> kBrief = {{"brief01.dlt", "DELT", "brief01", filled(100, 1)},
                                    {"BRF-JAN.PLT", "PLTT", "brf-jan", filled(7, 50)},
                                    {"notes.txt", "TEXT", "notes", {}},
                                    {"verylongname.dlt", "DELT", "verylong", filled(3, 9)}};

TEST(LfdApi, WrittenAsGfxpackWritesItAndReadMemberByMember) {
  TempDir dir;
  std::string makefile = "LFD brief 4\n";
  std::vector<gfxkit::LfdMemberBytes> members;
  for (const Stored& s : kBrief) {
    testkit::writeFile(dir / s.file, s.bytes);
    makefile += s.file + "\n";
    members.push_back({s.type, s.name, s.bytes});
  }
  testkit::writeText(dir / "make.txt", testkit::crlf(makefile));
  // The messages show whole file names in upper case, unlike the names stored.
  ASSERT_EQ(testkit::gfxpackIn(dir, " make.txt"),
            "Writing BRIEF.lfd\nAdding BRIEF01.DLT\nAdding BRF-JAN.PLT\nAdding NOTES.TXT\nAdding "
            "VERYLONGNAME.DLT\n");
  const Row lfd = testkit::readFile(dir / "brief.lfd");
  gfxkit::VectorSink sink;
  ASSERT_TRUE(gfxkit::encodeLfdFile(sink, members).ok());
  EXPECT_EQ(Row(sink.bytes().begin(), sink.bytes().end()), lfd);

  // Opening reads the directory's entry and each member's, nothing else.
  testkit::RecordingSource source(lfd);
  const gfxkit::Decoded<gfxkit::LfdArchive> archive = gfxkit::openLfd(source);
  ASSERT_TRUE(archive.ok()) << gfxkit::errorMessage(archive.result);
  std::vector<Transfer> entries = {{0, 16}};
  // The first member's own entry follows the directory's entry and its list: 16 + 4 * 16 = 80. Its
  // 100 bytes start at 96, so the next entry is at 196.
  uint64_t at = 16 + 16 * kBrief.size();
  ASSERT_EQ(archive->members().size(), kBrief.size());
  for (size_t i = 0; i < kBrief.size(); ++i) {
    const gfxkit::LfdMember& m = archive->members()[i];
    EXPECT_EQ(m.type, kBrief[i].type);
    EXPECT_EQ(m.name, kBrief[i].name);
    EXPECT_EQ(m.size, kBrief[i].bytes.size());
    EXPECT_EQ(m.offset, at + 16);
    entries.emplace_back(at, 16);
    at += 16 + m.size;
  }
  // The directory's list, bytes 16 to 79, is not among the transfers: names and sizes come from
  // the entries in front of the members.
  EXPECT_EQ(source.transfers, entries);

  // Found by type and name in either case; only its own bytes are read.
  const gfxkit::LfdMember* palette = archive->find("pltt", "BRF-Jan");
  // The pointer leads into the archive's own member list, so it is good only as long as that list
  // is.
  ASSERT_EQ(palette, &archive->members()[1]);
  source.transfers.clear();
  const gfxkit::Decoded<Row> bytes = archive->read(*palette);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, kBrief[1].bytes);
  EXPECT_EQ(source.transfers, (std::vector<Transfer>{{palette->offset, 7}}));
  // Type and name must both match: brf-jan is there, but as PLTT. A longer name is not cut to 8
  // characters before the search.
  EXPECT_EQ(archive->find("DELT", "brf-jan"), nullptr);
  EXPECT_EQ(archive->find("DELT", "verylongname"), nullptr);
  EXPECT_EQ(archive->find("DELT", "VERYLONG"), &archive->members()[3]);

  // A member whose bytes the source cannot give any more.
  source.failFrom = palette->offset + 3;
  EXPECT_EQ(archive->read(*palette).result.error, CodecError::ReadFault);
}

TEST(LfdApi, DamagedArchivesComeBackAsResults) {
  // The list takes bytes 16 to 47; "a" has its entry at 48 and its bytes at 64 and 65, "b" its
  // entry at 66 and its byte at 82.
  Bytes two;
  entry(two, "RMAP", "resource", 32);
  entry(two, "DELT", "a", 2);
  entry(two, "TEXT", "b", 1);
  entry(two, "DELT", "a", 2).u8(1).u8(2);
  entry(two, "TEXT", "b", 1).u8(3);
  const Row lfd = two.v;
  struct Case {
    const char* what;
    Row bytes;
    CodecError error;
    size_t members;
  };
  // Drops the entry and the one byte of "b", 17 in all, while the directory still lists both.
  const Row oneListedTwice(lfd.begin(), lfd.end() - 17);
  Bytes longMember;
  entry(longMember, "RMAP", "resource", 16);
  entry(longMember, "DELT", "a", 9);
  entry(longMember, "DELT", "a", 9).u8(1);
  Bytes negative;
  // The size is a multiple of 16, so it is not an uneven list that is refused; as a signed 32-bit
  // number it is -16.
  entry(negative, "RMAP", "resource", 0xFFFFFFF0u).u8(7);
  const std::vector<Case> cases = {
      {"nothing", {}, CodecError::DamagedLfd, 0},
      {"half an entry", Row(lfd.begin(), lfd.begin() + 15), CodecError::DamagedLfd, 0},
      {"a listed member missing", oneListedTwice, CodecError::DamagedLfd, 1},
      {"a member longer than the file", longMember.v, CodecError::DamagedLfd, 0},
      {"a directory of 2 GiB or more", negative.v, CodecError::DamagedLfd, 0},
  };
  for (const Case& c : cases) {
    gfxkit::SpanSource source(c.bytes);
    const gfxkit::Decoded<gfxkit::LfdArchive> archive = gfxkit::openLfd(source);
    EXPECT_EQ(archive.result.error, c.error) << c.what;
    EXPECT_EQ(archive->members().size(), c.members) << c.what;
  }
  // Every cut is a damaged LFD that lists the members wholly before it.
  for (size_t n = 0; n < lfd.size(); ++n) {
    gfxkit::SpanSource source{std::span(lfd).first(n)};
    const gfxkit::Decoded<gfxkit::LfdArchive> archive = gfxkit::openLfd(source);
    EXPECT_EQ(archive.result.error, CodecError::DamagedLfd) << n;
    // A member counts once its last byte is there: a cut at 65 loses half of "a" and lists
    // nothing, a cut at 66 lists it.
    EXPECT_EQ(archive->members().size(), n < 16 + 32 + 16 + 2 ? 0u : 1u) << n;
  }
  // A source that fails while the entries are read.
  testkit::RecordingSource failing(lfd);
  // The directory's entry can still be read, the first member's at 48 cannot. A failing source is
  // told apart from a short file.
  failing.failFrom = 40;
  EXPECT_EQ(gfxkit::openLfd(failing).result.error, CodecError::ReadFault);
}

TEST(LfdApi, EncodeRefusesBeforeWriting) {
  const Row one = {1};
  struct Case {
    const char* what;
    std::vector<gfxkit::LfdMemberBytes> members;
    CodecError error;
  };
  // In "name of 9" a good member comes first, so the whole list must be checked before the first
  // write. Names with a zero inside carry their length, or the literal would end at the zero.
  const std::vector<Case> cases = {
      {"type of 3", {{"DEL", "a", one}}, CodecError::BadMemberName},
      {"type of 5", {{"DELTA", "a", one}}, CodecError::BadMemberName},
      {"zero in the type", {{std::string_view("DE\0T", 4), "a", one}}, CodecError::BadMemberName},
      {"name of 9", {{"DELT", "a", one}, {"DELT", "ninechars", one}}, CodecError::BadMemberName},
      {"zero in the name", {{"DELT", std::string_view("a\0b", 3), one}}, CodecError::BadMemberName},
      {"32768 members", std::vector<gfxkit::LfdMemberBytes>(32768, {"TEXT", "t", one}),
       CodecError::SizeOverflow},
  };
  for (const Case& c : cases) {
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeLfdFile(sink, c.members).error, c.error) << c.what;
    EXPECT_EQ(sink.position(), 0u) << c.what;
  }
  // 32,767 members and an empty name fit.
  gfxkit::VectorSink sink;
  EXPECT_TRUE(
      gfxkit::encodeLfdFile(sink, std::vector<gfxkit::LfdMemberBytes>(32767, {"TEXT", "", one})).ok());
  // Each member takes 16 bytes in the list, 16 for its own entry and 1 of data: 1,081,327 bytes in
  // all. Members of the same type and name are accepted.
  EXPECT_EQ(sink.position(), 16 + 32767 * (16 + 16 + 1u));
}

}  // namespace
