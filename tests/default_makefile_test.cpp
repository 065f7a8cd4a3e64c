// Makefiles in the default console: names are the makefile's folder's and are shown as they are
// on disk or were typed, a '/' inside a word ends a folder, SET OUTDIR makes its folder, '#'
// lines stand anywhere, and a block that does not end as its statement says is one error line
// with its line number. The DOS console keeps its ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Program;

// The makefile's folder "sub", with its pictures in sub/art and an empty sub/out; the run starts
// in the folder above.
void placeArt(const testkit::TempDir& dir) {
  fs::create_directories(dir / "sub/art");
  fs::create_directories(dir / "sub/out");
  const auto art = testkit::makePicture(4, 3, [](unsigned x, unsigned y) { return 40 + x + 4 * y; });
  testkit::writeFile(dir / "sub/art/brick.bmp", testkit::bmpBytes(art));
  testkit::writeFile(dir / "sub/art/Wall.bmp", testkit::bmpBytes(art));
}

struct Case {
  const char* what;
  const char* makefile;
  const char* out;
  const char* err;
  int status;
  std::vector<const char*> made;    // below the run's folder
  std::vector<const char*> absent;  // not there after the run
};

TEST(DefaultMakefile, RunsFromAnotherFolderAndEndsEveryBlockOneWay) {
  const Case cases[] = {
      {"names are the makefile's folder's, shown from where the run started",
       "SIMPLE out/a.bm\nart/brick\n",
       "Writing sub/out/a.bm: Simple\n",
       "",
       0,
       {"sub/out/a.bm"},
       {"out"}},
      {"a name in the case on disk; the output made in lower case",
       "SIMPLE W.BM\nART/WALL\n",
       "Writing sub/w.bm: Simple\n",
       "",
       0,
       {"sub/w.bm"},
       {}},
      {"the switches the dumpers write after a name without a blank",
       "SIMPLE t.bm\nart/brick.bmp/t/c=1\n",
       "Writing sub/t.bm: Transparent\n",
       "",
       0,
       {"sub/t.bm"},
       {}},
      {"SET OUTDIR makes its folder",
       "SET OUTDIR made/deeper\nSIMPLE m.bm\nart/brick\n",
       "Writing sub/made/deeper/m.bm: Simple\n",
       "",
       0,
       {"sub/made/deeper/m.bm"},
       {}},
      {"a folder named directly must be there",
       "SIMPLE none/m.bm\nart/brick\n",
       "",
       "Folder sub/none does not exist line: 1\n",
       1,
       {},
       {"sub/none"}},
      {"comment lines anywhere",
       "# top\nANIMATED c.bm 2 5\n# first\nart/brick\n  # second\nart/brick\n# end\n\n"
       "GOB g.gob 1\n# member\nart/brick.bmp\n\nFILM f.flm\n# the length\n2.5\n>DELT title\n# a command\n"
       "*TIME* START\nLAYER 3\nEND\n>END\n",
       "Writing sub/c.bm: Animated, 2 frames, framerate=5\nWriting sub/g.gob\nAdding sub/art/brick.bmp\n"
       "Writing sub/f.flm\n",
       "",
       0,
       {"sub/c.bm", "sub/g.gob", "sub/f.flm"},
       {}},
      {"a block that runs into the next: both are built",
       "SIMPLE a.bm\nart/brick\nSIMPLE b.bm\nart/brick\n",
       "Writing sub/a.bm: Simple\nWriting sub/b.bm: Simple\n",
       "Error: Empty line expected before the next block line: 3\n",
       1,
       {"sub/a.bm", "sub/b.bm"},
       {}},
      {"a member line beyond the count: the block is not written",
       "ANIMATED c.bm 1 5\nart/brick\nart/brick\n\nSIMPLE d.bm\nart/brick\n",
       "Writing sub/c.bm: Animated, 1 frames, framerate=5\nDeleting sub/c.bm\nWriting sub/d.bm: Simple\n",
       "Error: Empty line expected after the block's 1 line line: 3\n",
       1,
       {"sub/d.bm"},
       {"sub/c.bm"}},
      {"a count larger than the lines",
       "ANIMATED c.bm 3 5\nart/brick\nart/brick\n\n",
       "Writing sub/c.bm: Animated, 3 frames, framerate=5\nDeleting sub/c.bm\n",
       "Error: Block ended after 2 of its 3 lines line: 4\n",
       1,
       {},
       {"sub/c.bm"}},
      {"a count larger than the lines, the next statement right after: it runs",
       "GOB g.gob 2\nart/brick.bmp\nSIMPLE d.bm\nart/brick\n",
       "Writing sub/g.gob\nAdding sub/art/brick.bmp\nDeleting sub/g.gob\nWriting sub/d.bm: Simple\n",
       "Error: Block ended after 1 of its 2 lines line: 3\n",
       1,
       {"sub/d.bm"},
       {"sub/g.gob"}},
      {"an unknown keyword is one line, and its block goes with it",
       "ANIMATE c.bm 2 5\nart/brick\nart/brick\n\nSIMPLE d.bm\nart/brick\n",
       "Writing sub/d.bm: Simple\n",
       "Unrecongnized keyword: ANIMATE (SIMPLE, ANIMATED, SWITCH, FRAME, DELT, ANIM, FILM, LFD, GOB, CMP, "
       "FNT, "
       "FONT, MAKE, SET or MESSAGE expected) line: 1\n",
       1,
       {"sub/d.bm"},
       {"sub/c.bm"}},
      {"a missing picture as typed, its folder as on disk",
       "SIMPLE e.bm\nART/Nothing\n",
       "Deleting sub/e.bm\n",
       "Error opening file sub/art/Nothing.bmp line: 2\n",
       1,
       {},
       {"sub/e.bm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    placeArt(dir);
    testkit::writeText(dir / "sub/m.txt", c.makefile);
    const testkit::ConsoleRun r = testkit::runDefault(Program::Gfxpack, dir, " sub\\m.txt");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    for (const char* name : c.made) EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    for (const char* name : c.absent) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// The DOS console reads the makefile as before: names from the folder the run is in, every row
// after an unknown keyword a line of its own, a comment line inside a block an empty name.
TEST(DefaultMakefile, TheDosConsoleKeepsItsWays) {
  testkit::TempDir dir;
  placeArt(dir);
  testkit::writeText(dir / "m.txt",
                     "ANIMATE c.bm 2 5\nsub\\art\\brick\n\nSIMPLE d.bm\n# the picture\nsub\\art\\brick\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " m.txt"),
            "Unrecongnized keyword: ANIMATE\nUnrecongnized keyword: SUB\\ART\\BRICK\nError: Empty filename  "
            "line: 5\n"
            "Deleting D.BM\n");
}

// What the dumpers wrote before builds the same bytes when the makefile is run from another
// folder: a coded, transparent BM dumped into a folder of its own, and a WAX with comment lines
// added to its makefile and a cell's picture moved into a folder below.
TEST(DefaultMakefile, DumpedMakefilesBuildTheSameBytesFromAnotherFolder) {
  testkit::TempDir dir;
  placeArt(dir);
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " /t /c=1 sub\\art\\brick.bmp t.bm").status, 0);
  fs::create_directories(dir / "dump");
  ASSERT_EQ(testkit::runDefault(Program::Gfxdump, dir, " /m t.bm dump\\t").status, 0);
  fs::rename(dir / "t.bm", dir / "first.bm");
  const testkit::ConsoleRun packed = testkit::runDefault(Program::Gfxpack, dir, " dump\\t.txt");
  EXPECT_EQ(packed.err, "");
  EXPECT_EQ(packed.out, "Writing dump/t.bm: Transparent\n");
  EXPECT_EQ(testkit::readFile(dir / "dump/t.bm"), testkit::readFile(dir / "first.bm"));

  // A GOB's members go to the folder typed, which the makefile names with '/'.
  testkit::writeText(dir / "g.txt", "GOB mod.gob 1\nsub/art/brick.bmp\n");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " g.txt").status, 0);
  fs::remove(dir / "g.txt");
  fs::create_directories(dir / "sub/Members");
  ASSERT_EQ(testkit::runDefault(Program::Gfxdump, dir, " /m mod.gob sub\\Members").status, 0);
  EXPECT_NE(testkit::readText(dir / "mod.txt").find("\r\nSET INDIR sub/Members/\r\n"), std::string::npos);
  fs::rename(dir / "mod.gob", dir / "first.gob");
  ASSERT_EQ(testkit::runDefault(Program::Gfxpack, dir, " mod.txt").status, 0);
  EXPECT_EQ(testkit::readFile(dir / "mod.gob"), testkit::readFile(dir / "first.gob"));

  const fs::path sprite = fs::path(GFXKIT_SOURCE_DIR) / "examples/sprite";
  fs::create_directories(dir / "sp");
  for (const auto& entry : fs::directory_iterator(sprite))
    fs::copy_file(entry.path(), dir / "sp" / entry.path().filename());
  ASSERT_EQ(testkit::runDefault(Program::Sprpack, dir, " sp\\droid.txt").status, 0);
  const std::vector<uint8_t> wax = testkit::readFile(dir / "sp/droid.wax");
  std::string text = testkit::readText(dir / "sp/droid.txt");
  for (const char* section : {"SEQS 5\n", "FRAMES 9\n", "CELLS 7\n"}) {
    const size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    text.insert(at + std::string(section).size(), "# a note in the section\n");
  }
  const size_t cell = text.find("0: BMP=front0");
  ASSERT_NE(cell, std::string::npos);
  text.replace(cell, 13, "0: BMP=cells/front0");
  fs::create_directories(dir / "sp/cells");
  fs::rename(dir / "sp/front0.bmp", dir / "sp/cells/front0.bmp");
  testkit::writeText(dir / "sp/droid.txt", text);
  fs::remove(dir / "sp/droid.wax");
  const testkit::ConsoleRun again = testkit::runDefault(Program::Sprpack, dir, " sp\\droid.txt");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(testkit::readFile(dir / "sp/droid.wax"), wax);
}

}  // namespace
