// The LFD block of GFXPACK's makefile, run through the whole program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/pack/packer.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;
using testkit::TempDir;

// Packs small members into LFD archives through a makefile and compares each result byte for byte
// with an archive assembled by hand. An expected archive is a 16-byte RMAP entry holding the
// directory size, one 16-byte entry per member, then each member's entry again followed by its
// data. The helper here writes make.txt with CR LF line ends, runs it and returns the console
// text. Member files must be in the folder before it is called.
std::string pack(const TempDir& dir, const std::string& makefile) {
  testkit::writeText(dir / "make.txt", testkit::crlf(makefile));
  return testkit::gfxpackIn(dir, " make.txt");
}

// Byte i is seed + 7 * i modulo 256, so filled(7, 50) gives 50, 57 and so on up to 92. As 7 is
// odd, no value repeats within 256 bytes, and shifted or lost data shows up.
std::vector<uint8_t> filled(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

// Appends 16 bytes: a four-letter type, the name padded with zeros to 8, and the size. The name
// must not be longer than 8 characters, or the unsigned padding count would wrap. The buffer is
// returned so that the member's data can be chained on.
Bytes& entry(Bytes& b, const std::string& type, const std::string& name, uint32_t size) {
  return b.str(type).str(name).zeros(8 - name.size()).u32(size);
}

TEST(LfdBuilder, CountZeroAndMinusOneWriteOnlyTheDirectoryEntry) {
  TempDir dir;
  EXPECT_EQ(pack(dir, "LFD empty 0\n\nLFD neg.LFD -1\n"), "Writing EMPTY.lfd\nWriting NEG.LFD\n");
  Bytes zero;
  EXPECT_EQ(testkit::readFile(dir / "empty.lfd"), entry(zero, "RMAP", "resource", 0).v);
  Bytes minus;
  // The directory size is count * 16 in 32 bits, so -1 gives 0xFFFFFFF0.
  EXPECT_EQ(testkit::readFile(dir / "neg.lfd"), entry(minus, "RMAP", "resource", 0xFFFFFFF0u).v);
}

TEST(LfdBuilder, TwoMembersGiveTheWholeArchive) {
  TempDir dir;
  testkit::writeFile(dir / "brief01.dlt", filled(100, 1));
  testkit::writeFile(dir / "brf-jan.plt", filled(7, 50));
  // The /x on a member line changes nothing, and the upper-case name is stored in lower case.
  EXPECT_EQ(pack(dir, "LFD brief 2\nbrief01.dlt\nBRF-JAN.PLT /x\n"),
            "Writing BRIEF.lfd\nAdding BRIEF01.DLT\nAdding BRF-JAN.PLT\n");
  Bytes want;
  entry(want, "RMAP", "resource", 32);
  entry(want, "DELT", "brief01", 100);
  entry(want, "PLTT", "brf-jan", 7);
  entry(want, "DELT", "brief01", 100).raw(filled(100, 1));
  entry(want, "PLTT", "brf-jan", 7).raw(filled(7, 50));
  std::vector<uint8_t> got = testkit::readFile(dir / "brief.lfd");
  // 16 for the RMAP entry, 32 for the directory, 16 + 100 and 16 + 7 for the members.
  ASSERT_EQ(got.size(), 187u);
  EXPECT_EQ(got, want.v);
  // The first directory entry, at 16, must equal the header in front of the first member's data,
  // at 48.
  EXPECT_TRUE(std::equal(got.begin() + 16, got.begin() + 32, got.begin() + 48));
}

TEST(LfdBuilder, TypesFromExtensionsAndTags) {
  TempDir dir;
  const char* files[] = {"a.anm", "b.dlt", "c.flm", "d.fnt", "e.plt", "f.gmd",     "g.voc",
                         "h.mid", "i.del", "j.ani", "k.fon", "l.txt", "notes.doc", "verylongname.dlt",
                         "x"};
  // Each file holds one byte, the first letter of its name, so data placed under the wrong entry
  // would be noticed.
  for (const char* f : files) testkit::writeFile(dir / f, {uint8_t(f[0])});
  EXPECT_EQ(pack(dir,
                 "LFD all 15\nA.ANM\nB.DLT\nC.FLM\nD.FNT\nE.PLT\nF.GMD\nG.VOC\nH.MID\nI.DEL\nJ.ANI\n"
                 "K.FON\nL.TXT\nNOTES.DOC TEXT\nVERYLONGNAME.DLT\nX abcd\n"),
            "Writing ALL.lfd\nAdding A.ANM\nAdding B.DLT\nAdding C.FLM\nAdding D.FNT\nAdding E.PLT\n"
            "Adding F.GMD\nAdding G.VOC\nAdding H.MID\nAdding I.DEL\nAdding J.ANI\nAdding K.FON\n"
            "Adding L.TXT\nAdding NOTES.DOC\nAdding VERYLONGNAME.DLT\nAdding X\n");
  const char* types[] = {"ANIM", "DELT", "FILM", "FONT", "PLTT", "GMID", "VOIC", "GMID",
                         "DELT", "ANIM", "FONT", "TEXT", "TEXT", "DELT", "ABCD"};
  // Names lose their extension and are cut to 8 characters: verylongname becomes verylong.
  const char* names[] = {"a", "b", "c", "d", "e",     "f",        "g", "h",
                         "i", "j", "k", "l", "notes", "verylong", "x"};
  Bytes want;
  entry(want, "RMAP", "resource", 15 * 16);
  for (int i = 0; i < 15; ++i) entry(want, types[i], names[i], 1);
  for (int i = 0; i < 15; ++i) entry(want, types[i], names[i], 1).u8(uint8_t(files[i][0]));
  EXPECT_EQ(testkit::readFile(dir / "all.lfd"), want.v);
}

TEST(LfdBuilder, MistakesNameTheirLine) {
  struct Case {
    std::string block;
    std::string console;
  };
  // A bad count is refused before the archive is created, so no "Writing" line appears; the later
  // mistakes are found with the archive open, and it is deleted. A tag must have four letters:
  // five and two give different messages.
  const Case cases[] = {
      {"LFD bad X\nb.dlt\n", "Syntax: Invalid number: X line: 1\n"},
      {"LFD bad\n", "Syntax: Invalid number:  line: 1\n"},
      {"LFD bad 2\nb.dlt\nnotes.doc\n",
       "Writing BAD.lfd\nAdding B.DLT\nSyntax: Unrecognized extension: .DOC you must supply a tag line: 3\n"
       "Deleting BAD.lfd\n"},
      {"LFD bad 1\nb.dlt DELTA\n",
       "Writing BAD.lfd\nSyntax: Invalid LFD tag:DELTA line: 2\nDeleting BAD.lfd\n"},
      {"LFD bad 1\nb.dlt AB\n", "Writing BAD.lfd\nSyntax: Invalid tag:AB line: 2\nDeleting BAD.lfd\n"},
      {"LFD bad 1\nmissing.dlt\n",
       "Writing BAD.lfd\nError opening file MISSING.DLT line: 2\nDeleting BAD.lfd\n"},
      // Fewer member lines than the count: the empty line is read as a member line.
      {"LFD bad 2\nb.dlt\n",
       "Writing BAD.lfd\nAdding B.DLT\nSyntax: Unrecognized extension:  you must supply a tag line: 3\n"
       "Deleting BAD.lfd\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testkit::writeFile(dir / "b.dlt", {1, 2, 3});
    testkit::writeFile(dir / "notes.doc", {4});
    // An unrelated archive in the same folder has to survive the clean-up of the failed one.
    testkit::writeFile(dir / "keep.lfd", {9});
    EXPECT_EQ(pack(dir, c.block), c.console) << c.block;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.lfd")) << c.block;
    EXPECT_EQ(testkit::readFile(dir / "keep.lfd"), std::vector<uint8_t>{9});
  }
}

TEST(LfdBuilder, ManyMembersKeepTheirSlots) {
  // More members than a 16-bit directory arithmetic could place.
  TempDir dir;
  // 2100 entries of 16 bytes make a directory of 33600 bytes, beyond the 32767 of a signed 16-bit
  // number.
  const unsigned n = 2100;
  std::string makefile = "LFD many " + std::to_string(n) + "\n";
  for (unsigned i = 0; i < n; ++i) {
    std::string name = "m" + std::to_string(i) + ".txt";
    // The content is the member's index, low byte first: member 258 holds 2 and 1. Any member in
    // the wrong slot breaks the comparison.
    testkit::writeFile(dir / name, {uint8_t(i), uint8_t(i >> 8)});
    makefile += name + "\n";
  }
  std::string console = pack(dir, makefile);
  // 33 characters cover the first two lines and the start of a third, enough to show that adding
  // went on.
  EXPECT_EQ(console.substr(0, 33), "Writing MANY.lfd\nAdding M0.TXT\nAd");
  EXPECT_EQ(console.find("Deleting"), std::string::npos);
  Bytes want;
  entry(want, "RMAP", "resource", n * 16);
  for (unsigned i = 0; i < n; ++i) entry(want, "TEXT", "m" + std::to_string(i), 2);
  for (unsigned i = 0; i < n; ++i) entry(want, "TEXT", "m" + std::to_string(i), 2).u8(i & 0xFF).u8(i >> 8);
  EXPECT_EQ(testkit::readFile(dir / "many.lfd"), want.v);
}

}  // namespace
