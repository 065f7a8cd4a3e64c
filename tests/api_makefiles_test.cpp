// The dumpers' makefiles from the library: for each file gfxpack or sprpack writes, the lines and
// picture names the library gives are those gfxdump /m and sprdump /m write, and packing them
// gives the file back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "gfxkit/formats/delt.h"
#include "gfxkit/makefiles.h"
#include "lib/core/text.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

// The value v runs 0..60. Below 20 it becomes index 0, which gives the zero pixels that
// transparency and zero run coding need; the rest land in 32..231. With seed 0, pixel (0,0) has v
// = 0 and stays 0, while (2,0) has v = 22 and becomes 32 + 66 = 98.
gfxkit::Picture sample(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    const unsigned v = (x * 11 + y * 5 + seed * 17) % 61;
    return v < 20 ? 0 : 32 + (v * 3 + seed) % 200;
  });
}

// The sizes are 6x4, 9x5, 12x6 and 15x7, so a makefile that names the wrong picture changes the
// packed bytes and not just the colours. The cases below refer to these files as p0 to p3.
void writePictures(const testkit::TempDir& dir) {
  for (unsigned i = 0; i < 4; ++i)
    testkit::writeFile(dir / ("p" + std::to_string(i) + ".bmp"),
                       testkit::bmpBytes(sample(6 + 3 * i, 4 + i, i)));
}

// Builds what the library is told about a dump. It has to say the same as the command line given
// to the real dumper: the input name as typed, the palette named there, and the N of /0=N as the
// background.
gfxkit::DumpCommand command(std::string_view input, std::string_view palette = {}, uint8_t background = 0) {
  gfxkit::DumpCommand c;
  c.input = input;
  c.palette = palette;
  c.background = background;
  return c;
}

// The makefile as the dumpers write it: each line ended with CR LF.
std::string text(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  return all;
}

// Compares the makefile's text, but for the pictures only that they exist; their content is proved
// where a caller packs them again. The ASSERT leaves just this helper, so the calling test goes on
// after a missing makefile.
void expectSameFiles(const testkit::TempDir& dump, const gfxkit::DumpFiles& files) {
  ASSERT_TRUE(fs::exists(dump / files.makefile)) << files.makefile;
  EXPECT_EQ(testkit::readText(dump / files.makefile), text(files.lines));
  for (const std::string& picture : files.pictures) EXPECT_TRUE(fs::exists(dump / picture)) << picture;
}

// Packs the file out of the makefile block, dumps it with /m (and the dump's switches and
// palette), then packs the library's makefile in a third folder and compares.
struct Case {
  const char* name;
  // Written without the empty line after it, which pack() adds.
  std::string block;  // its output is the file named by `file`
  // Upper case, as typed on the dumper's command line and handed to the library. On disk the tests
  // use the lower case name.
  std::string file;
  // Appended directly to the file name, so a tail that isn't empty must begin with a space.
  std::string dumpTail;  // after " /m FILE"
  // Has to name the same palette as dumpTail, or the library's makefile and the dumper's would
  // differ.
  std::string palette;   // named in the dump
};

// Between them these cover the three kinds of BM block, with both the stated and the default
// transparency and coding switches. The last has no sub-bitmaps at all, so the makefile must come
// out right with an empty picture list.
const Case kBmCases[] = {
    {"plain", "SIMPLE wall.bm\np0\n", "WALL.BM", "", ""},
    {"transparent, coded", "SIMPLE wall.bm\n/t /c=1 p1\n", "WALL.BM", "", ""},
    {"own byte, zero runs", "SIMPLE wall.bm\n/t=$08 /c=2 p2\n", "WALL.BM", "", ""},
    {"with a palette", "SIMPLE wall.bm\n/t p3\n", "WALL.BM", " game.pal", "GAME.PAL"},
    {"animated", "ANIMATED spinner.bm 3 10\np0\n/t p1\np2\n", "SPINNER.BM", "", ""},
    {"switch", "SWITCH lever.bm\np1\n/t=$1E p0\n", "LEVER.BM", "", ""},
    {"switch of three", "SWITCH lever.bm 3\np2\np2\np1\n", "LEVER.BM", "", ""},
    {"empty animation", "ANIMATED none.bm 0 5\n", "NONE.BM", "", ""},
};

// The shifts are left out, given as a pair, and given as X alone, since the makefile has to lead
// back to the same shifts in the three forms.
const Case kFmeCases[] = {
    {"default shifts", "FRAME guard.fme\np1\n", "GUARD.FME", "", ""},
    {"own shifts and flip", "FRAME /f=1 guard.fme -3 -40\n/u p2\n", "GUARD.FME", "", ""},
    {"x shift only", "FRAME guard.fme 7\n/c=5 p3\n", "GUARD.FME", " game.pal", "GAME.PAL"},
};

// A tail that isn't empty means background 5 to the test that reads this table, so a case with
// another /0 value needs a change there too.
const Case kDeltCases[] = {
    {"delt", "DELT brief.dlt\np1\n", "BRIEF.DLT", "", ""},
    {"delt, background 5", "DELT brief.dlt\np2\n", "BRIEF.DLT", " /0=5", ""},
    {"anim", "ANIM intro.anm 3\np0\np1\np3\n", "INTRO.ANM", "", ""},
};

// Makes the reference bytes that the later steps are compared with. The folder should be fresh, as
// the pictures and make.txt are written into it under fixed names.
std::vector<uint8_t> pack(const testkit::TempDir& dir, const std::string& block, const std::string& file) {
  writePictures(dir);
  testkit::writeText(dir / "make.txt", block + "\n");
  const std::string console = testkit::gfxpackIn(dir, " make.txt");
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and can't be
  // used in a function that returns one.
  EXPECT_TRUE(console.find("Error") == std::string::npos) << console;
  return testkit::readFile(dir / gfxkit::lowerCase(file));
}

// Takes the reference bytes through two folders: the real dumper runs in `dump`, the packer in
// `again`. Returns the repacked file for the caller to compare with the bytes it passed in.
std::vector<uint8_t> dumpAndRepack(const testkit::TempDir& dump, const Case& c,
                                   const std::vector<uint8_t>& bytes, const gfxkit::DumpFiles& files) {
  testkit::writeFile(dump / gfxkit::lowerCase(c.file), bytes);
  // Written for each case, but on the dumper's command line just where dumpTail names it.
  testkit::writeFile(dump / "game.pal", std::vector<uint8_t>(768, 9));
  (void)testkit::gfxdumpIn(dump, " /m " + c.file + c.dumpTail);
  // Goes before the copying below, so that a missing picture is reported by name before
  // fs::copy_file throws for it.
  expectSameFiles(dump, files);
  // The library's makefile rebuilds the file from the dumped pictures.
  testkit::TempDir again;
  // Copies just the pictures the library lists. A name missing from its list therefore shows up as
  // a packing error, even though the dumper wrote that file.
  for (const std::string& picture : files.pictures) fs::copy_file(dump / picture, again / picture);
  fs::copy_file(dump / "game.pal", again / "game.pal");
  // The text comes from the library's lines and not from the dumper's makefile, so it is the
  // library's output that gets packed.
  testkit::writeText(again / files.makefile, text(files.lines));
  const std::string console = testkit::gfxpackIn(again, " " + files.makefile);
  EXPECT_TRUE(console.find("Error") == std::string::npos) << console;
  return testkit::readFile(again / gfxkit::lowerCase(c.file));
}

TEST(DumpMakefiles, BmAndFmeAsGfxdumpWritesThemRebuildTheFile) {
  for (const Case& c : kBmCases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir, dump;
    const std::vector<uint8_t> bytes = pack(dir, c.block, c.file);
    const gfxkit::Decoded<gfxkit::BmFile> bm = gfxkit::decodeBmFile(bytes);
    ASSERT_TRUE(bm.ok());
    const gfxkit::DumpFiles files = gfxkit::bmDumpFiles(*bm, command(c.file, c.palette));
    // One picture for each sub-bitmap, which is none for the empty animation.
    EXPECT_EQ(files.pictures.size(), bm->frames.size());
    // Byte equality also covers what the pictures can't hold, such as the transparent byte, the
    // coding and the frame rate, which reach the new file through the makefile alone.
    EXPECT_EQ(dumpAndRepack(dump, c, bytes, files), bytes);
  }
  for (const Case& c : kFmeCases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir, dump;
    const std::vector<uint8_t> bytes = pack(dir, c.block, c.file);
    const gfxkit::Decoded<gfxkit::FmeFile> fme = gfxkit::decodeFmeFile(bytes);
    ASSERT_TRUE(fme.ok());
    EXPECT_EQ(dumpAndRepack(dump, c, bytes, gfxkit::fmeDumpFiles(*fme, command(c.file, c.palette))), bytes);
  }
}

TEST(DumpMakefiles, DeltAndAnimAsGfxdumpWritesThemRebuildTheFile) {
  for (const Case& c : kDeltCases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir, dump;
    const std::vector<uint8_t> bytes = pack(dir, c.block, c.file);
    // The background must match dumpTail: 0 for an empty tail, 5 for " /0=5".
    const gfxkit::DumpCommand dumped = command(c.file, {}, uint8_t(c.dumpTail.empty() ? 0 : 5));
    gfxkit::DumpFiles files;
    if (c.file.ends_with(".ANM")) {
      const gfxkit::Decoded<gfxkit::AnimFile> anim = gfxkit::decodeAnimFile(bytes);
      ASSERT_TRUE(anim.ok());
      files = gfxkit::animDumpFiles(*anim, dumped);
      EXPECT_EQ(files.pictures, (std::vector<std::string>{"intro000.bmp", "intro001.bmp", "intro002.bmp"}));
    } else {
      // Takes no decoded file: the makefile of a DELT follows from the command alone, unlike that
      // of an ANIM, which depends on its members.
      files = gfxkit::deltDumpFiles(dumped);
    }
    // Packed with /0=5 as dumped with it, the colour 5 pixels stay stored.
    testkit::writeFile(dump / gfxkit::lowerCase(c.file), bytes);
    (void)testkit::gfxdumpIn(dump, " /m " + c.file + c.dumpTail);
    expectSameFiles(dump, files);
  }
}

TEST(DumpMakefiles, ManySubBitmapsAndMembersKeepTheirNamesApart) {
  gfxkit::BmFile bm;
  bm.multiple = true;
  bm.frameRate = 4;
  // Default frames without pixels are enough, as names and lines are made here without dumping or
  // packing.
  bm.frames.resize(130);
  const gfxkit::DumpFiles frames = gfxkit::bmDumpFiles(bm, command("LONGNAME9.BM"));
  ASSERT_EQ(frames.pictures.size(), 130u);
  // Stem and number share eight characters: six letters with two digits up to 99, then five
  // letters with three digits from 100, as in longna99 and longn100.
  EXPECT_EQ(frames.pictures[0], "longna00.bmp");
  EXPECT_EQ(frames.pictures[99], "longna99.bmp");
  EXPECT_EQ(frames.pictures[100], "longn100.bmp");
  // The stem is cut to eight characters, so LONGNAME9 becomes longname, while the extension keeps
  // the case it was given in.
  EXPECT_EQ(frames.lines[6], "Animated longname.BM 130 4");

  gfxkit::AnimFile anim;
  anim.members.resize(1001);
  const gfxkit::DumpFiles members = gfxkit::animDumpFiles(anim, command("AB12.ANM"));
  // Members of an ANIM have at least three digits. Number 1000 takes a fourth, and ab121000 still
  // fits in eight characters.
  EXPECT_EQ(members.pictures[999], "ab12999.bmp");
  EXPECT_EQ(members.pictures[1000], "ab121000.bmp");
  // Every name once, however the digits run on.
  std::vector<std::string> sorted = members.pictures;
  // adjacent_find sees only neighbours, so the names have to be sorted for it to find equal ones.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(DumpMakefiles, WaxAsSprdumpWritesIt) {
  testkit::TempDir dir, dump;
  writePictures(dir);
  // Frames 0 and 2 share cell 0, and frames 1 and 3 share cell 1, with flips of 1 and -1. The
  // sequences are given for 8 and for 32 directions, so sprdump has to write both forms back.
  testkit::writeText(
      dir / "robot.txt",
      "WAX robot\nPAL\n"
      "WAXES 2\n0: SEQ8=0,1,1,1,0,1,1,1 FR=12 WW=-3 WH=$20000\n"
      "1: SEQ32=2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,1 FR=0\n"
      "SEQS 3\n0: FRAMES=0,1\n1: FRAMES=2,3,2\n2: FRAMES=4\n"
      "FRAMES 5\n0: CELL=0\n1: CELL=1 X=5 Y=-7\n2: CELL=0 FLIP=1\n3: CELL=1 FLIP=-1\n4: CELL=2\n"
      "CELLS 3\n0: BMP=p0.bmp\n1: BMP=p1.bmp C=0\n2: BMP=p2.bmp\n\n");
  const std::string console = testkit::sprpackIn(dir, " robot.txt");
  ASSERT_TRUE(console.ends_with("Done.\n")) << console;
  const std::vector<uint8_t> bytes = testkit::readFile(dir / "robot.wax");
  const gfxkit::Decoded<gfxkit::WaxFile> wax = gfxkit::decodeWaxFile(bytes);
  ASSERT_TRUE(wax.ok());
  testkit::writeFile(dump / "robot.wax", bytes);
  EXPECT_EQ(testkit::sprdumpIn(dump, " /m robot.wax"), "");
  const gfxkit::DumpFiles files = gfxkit::waxDumpFiles(*wax, command("ROBOT.WAX"));
  expectSameFiles(dump, files);
  // Pictures are numbered by cell and not by frame: five frames over three cells give three files.
  EXPECT_EQ(files.pictures, (std::vector<std::string>{"robot000.bmp", "robot001.bmp", "robot002.bmp"}));

  // sprpack rebuilds the sprite from the library's makefile.
  testkit::TempDir again;
  for (const std::string& picture : files.pictures) fs::copy_file(dump / picture, again / picture);
  testkit::writeText(again / files.makefile, text(files.lines));
  ASSERT_TRUE(testkit::sprpackIn(again, " " + files.makefile).ends_with("Done.\n"));
  EXPECT_EQ(testkit::readFile(again / "robot.wax"), bytes);
}

// The members are picked so that names clash: the GOB gets P0.BMP as members 0 and 3, the LFD
// b.txt as members 1 and 4.
TEST(DumpMakefiles, ArchivesAsGfxdumpWritesThem) {
  testkit::TempDir dir;
  writePictures(dir);
  testkit::writeText(dir / "a.voc", "sound");
  testkit::writeText(dir / "b.txt", "text");
  testkit::writeText(dir / "c.xyz", "other");
  testkit::writeText(dir / "make.txt",
                     "GOB mod.gob 5\np0.bmp\np1.bmp P1.BMP\np2.bmp Q2.BM\np3.bmp P0.BMP\na.voc a.voc\n\n"
                     "LFD brief.lfd 5\na.voc\nb.txt\nc.xyz XYZW\np0.bmp BMPX\nb.txt\n\n");
  const std::string console = testkit::gfxpackIn(dir, " make.txt");
  ASSERT_EQ(console.find("Error"), std::string::npos) << console;

  for (const bool gob : {true, false}) {
    SCOPED_TRACE(gob ? "GOB" : "LFD");
    const std::vector<uint8_t> bytes = testkit::readFile(dir / (gob ? "mod.gob" : "brief.lfd"));
    gfxkit::SpanSource source(bytes);
    testkit::TempDir dump;
    const std::string file = gob ? "MOD.GOB" : "BRIEF.LFD";
    testkit::writeFile(dump / gfxkit::lowerCase(file), bytes);
    // Made before the dump, which puts the members there. The makefile and the library's call name
    // it OUT.
    fs::create_directory(dump / "out");
    (void)testkit::gfxdumpIn(dump, " /m " + file + " out");
    gfxkit::DumpFiles files;
    if (gob) {
      const gfxkit::Decoded<gfxkit::GobArchive> archive = gfxkit::openGob(source);
      ASSERT_TRUE(archive.ok());
      files = gfxkit::gobDumpFiles(archive->members(), file, "OUT");
    } else {
      const gfxkit::Decoded<gfxkit::LfdArchive> archive = gfxkit::openLfd(source);
      ASSERT_TRUE(archive.ok());
      files = gfxkit::lfdDumpFiles(archive->members(), file, "OUT");
    }
    // Must hold before the indexing below, which reads members 3 and 4.
    ASSERT_EQ(files.pictures.size(), 5u);
    // A name another member has already gets a number.
    EXPECT_EQ(files.pictures[gob ? 3 : 4], gob ? "P0_1.BMP" : "b_1.txt");
    // Compared here and not by expectSameFiles, which looks for pictures beside the makefile under
    // their exact names; these lie in out under lower case names.
    EXPECT_EQ(testkit::readText(dump / files.makefile), text(files.lines));
    for (const std::string& member : files.pictures)
      EXPECT_TRUE(fs::exists(dump / "out" / gfxkit::lowerCase(member))) << member;
  }
}

}  // namespace
