// The packer makefile interpreter: statements, blocks and their ends, line numbers, what a
// failing block deletes and what it never touches, SET, MESSAGE, WAX, SHEET and unknown keywords.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/pack/packer.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

class Makefile : public ::testing::Test {
 protected:
  void SetUp() override {
    picture = testkit::makePicture(3, 2, [](unsigned x, unsigned y) { return 1 + x + 4 * y; });
    testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(picture));
  }
  // Runs the makefile text as make.txt; returns the console text with LF line ends.
  std::string run(const std::string& text) {
    testkit::writeText(dir / "make.txt", text);
    std::ostringstream out;
    gfxkit::PackerContext ctx(out, dir.path());
    gfxkit::runGfxpack(ctx, " make.txt");
    return testkit::lf(out.str());
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      names.push_back(fs::relative(e.path(), dir.path()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<uint8_t> bm(const std::string& name) { return testkit::readFile(dir / name); }

  testkit::TempDir dir;
  gfxkit::Picture picture;
};

TEST_F(Makefile, NothingToDo) {
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(run("# only comments\n\n   \n\t\n/s /t\n# again"), "");
  // On a statement line a dash word is an argument, here the keyword.
  EXPECT_EQ(run("-t\n"), "Unrecongnized keyword: -T\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "make.txt"}));
}

TEST_F(Makefile, CannotOpen) {
  std::ostringstream out;
  gfxkit::PackerContext ctx(out, dir.path());
  gfxkit::runGfxpack(ctx, " /m nothere.mak");
  EXPECT_EQ(testkit::lf(out.str()), "Can't open makefile NOTHERE.MAK\n");
}

TEST_F(Makefile, BlockEnds) {
  // Lower-case keywords, extra lines skipped, a line of blanks or a comment does not end a
  // block (the statement after it is skipped with it), LF or CR LF, a last line without end.
  EXPECT_EQ(run("simple one.bm\r\na\r\nextra line\r\n\r\n"
                "SIMPLE two.bm\na\n   \nSIMPLE skipped.bm\na\n\n"
                "SIMPLE three.bm\na\n#comment\nSIMPLE skipped2.bm\n\n"
                "SIMPLE four.bm\na"),
            "Writing ONE.BM: Simple\nWriting TWO.BM: Simple\nWriting THREE.BM: Simple\n"
            "Writing FOUR.BM: Simple\n");
  EXPECT_EQ(files(),
            (std::vector<std::string>{"a.bmp", "four.bm", "make.txt", "one.bm", "three.bm", "two.bm"}));
  EXPECT_EQ(bm("four.bm"), bm("one.bm"));
  EXPECT_EQ(bm("one.bm").size(), 32u + 6u);
}

TEST_F(Makefile, TooFewPictureLines) {
  // The empty line that should have ended the block is read as a picture line; the next
  // statement is then skipped up to its own empty line.
  EXPECT_EQ(run("SWITCH sw.bm 3\na\na\n\nSIMPLE lost.bm\na\n\nSIMPLE kept.bm\na\n"),
            "Writing SW.BM: Switch\nError: Empty filename  line: 4\nDeleting SW.BM\n"
            "Writing KEPT.BM: Simple\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "kept.bm", "make.txt"}));
}

TEST_F(Makefile, FailingBlocksNeverTouchEarlierOutputs) {
  ASSERT_EQ(run("SIMPLE out.bm\na\n\n"), "Writing OUT.BM: Simple\n");
  const std::vector<uint8_t> first = bm("out.bm");
  const std::string console =
      run("SIMPLE out.bm\na\n\n"
          "ANIMATED out.bm 256\na\n\n"   // refused before anything is created
          "SIMPLE nodir\\out.bm\na\n\n"  // cannot be created
          "SIMPLE out.bm\nmissing\n\n"   // this block recreates OUT.BM, then fails
          "SIMPLE other.bm\na /t\n\n");
  EXPECT_EQ(console,
            "Writing OUT.BM: Simple\n"
            "Syntax: Bad number of frames: 256 line: 4\n"
            "Error creating file NODIR\\OUT.BM line: 7\n"
            "Error opening file MISSING.bmp line: 11\n"
            "Not written: OUT.BM (the earlier file is kept)\n"
            "Writing OTHER.BM: Transparent\n");
  // The block that failed wrote beside OUT.BM: the first block's file is kept whole.
  EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "make.txt", "other.bm", "out.bm"}));
  EXPECT_EQ(bm("out.bm"), first);
}

TEST_F(Makefile, EarlierOutputSurvivesALaterFailure) {
  EXPECT_EQ(run("SIMPLE out.bm\na\n\nANIMATED out.bm\na\n\nSWITCH out.bm x\n\nSIMPLE \\nodir\\x.bm\na\n"),
            "Writing OUT.BM: Simple\nSyntax: Empty number of frames  line: 4\n"
            "Syntax: Bad number of frames: X line: 7\nError creating file \\NODIR\\X.BM line: 9\n");
  EXPECT_EQ(bm("out.bm").size(), 38u);
}

TEST_F(Makefile, WaxUnknownKeywordsAndLineNumbers) {
  EXPECT_EQ(run("# header\nWAX sprite.wax\nCELLS\nSIMPLE skipped.bm\n\nFOO bar\nsimple\nBAR\n\n"
                "MESSAGE\n  Hello #World\n\nSIMPLE x.bm\nnothere\n"),
            "Syntax: For making WAX files, use SPRPACK line: 2\n"
            "Unrecongnized keyword: FOO\n"
            "Error: Empty filename  line: 7\n"
            "  Hello #World\n"
            "\n"
            "Error opening file NOTHERE.bmp line: 14\n"
            "Deleting X.BM\n");
}

// The statements of sprite makefiles are sent to SPRPACK, with their line; their blocks are
// skipped and the run goes on. The DOS console keeps the DOS program's answer to SHEET, which
// it did not know.
TEST_F(Makefile, SpriteStatementsAreSentToSprpack) {
  struct Case {
    bool dos;
    std::string text, out, err;
  };
  const std::string next = "\nSIMPLE b.bm\na\n";
  const Case cases[] = {
      {false, "SHEET t.wax a.bmp 1 2\na.bmp 1 1\n" + next, "Writing b.bm: Simple\n",
       "Syntax: For making WAX files, use SPRPACK line: 1\n"},
      {false, "# sprites\nsheet t\nPAL game.pal\na.bmp 8 2\n" + next, "Writing b.bm: Simple\n",
       "Syntax: For making WAX files, use SPRPACK line: 2\n"},
      {false, "WAX w\nWAXES 0\n" + next, "Writing b.bm: Simple\n",
       "Syntax: For making WAX files, use SPRPACK line: 1\n"},
      // A block that runs into SHEET is built; the SHEET statement is refused after it.
      {false, "SIMPLE c.bm\na\nSHEET t.wax a.bmp 1 2\n" + next,
       "Writing c.bm: Simple\nWriting b.bm: Simple\n",
       "Error: Empty line expected before the next block line: 3\n"
       "Syntax: For making WAX files, use SPRPACK line: 3\n"},
      {true, "SHEET t.wax a.bmp 1 2\na.bmp 1 1\n" + next,
       "Unrecongnized keyword: SHEET\nUnrecongnized keyword: A.BMP\nWriting B.BM: Simple\n", ""},
      {true, "WAX w\nWAXES 0\n" + next,
       "Syntax: For making WAX files, use SPRPACK line: 1\nWriting B.BM: Simple\n", ""},
  };
  for (const Case& c : cases) {
    if (c.dos) {
      EXPECT_EQ(run(c.text), c.out) << c.text;
    } else {
      testkit::writeText(dir / "make.txt", c.text);
      // Each case converts what it names: b.bm of the case before is not left out.
      fs::remove(dir / gfxkit::BuildState::kFileName);
      const testkit::ConsoleRun r = testkit::runDefault(testkit::Program::Gfxpack, dir, " make.txt");
      EXPECT_EQ(r.out, c.out) << c.text;
      EXPECT_EQ(r.err, c.err) << c.text;
      EXPECT_EQ(r.status, 1) << c.text;
    }
    EXPECT_FALSE(fs::exists(dir / "t.wax")) << c.text;
    EXPECT_FALSE(fs::exists(dir / "w.wax")) << c.text;
  }
}

TEST_F(Makefile, MessageAtTheEnd) {
  EXPECT_EQ(run("MESSAGE"), "\n");
  EXPECT_EQ(run("message\nLine One\nline two # kept\n"), "Line One\nline two # kept\n");
}

TEST_F(Makefile, NegativeNumbersOnStatementLinesSwitchesOnPictureLines) {
  // "-2" on the statement line is the count; "-t" on a picture line is the switch T.
  EXPECT_EQ(run("SWITCH sw.bm -2 -x\na\n\nSWITCH sw2.bm\n-t a\na -l\n\n"),
            "Writing SW.BM: Switch\nWarning: No frames: the game uses frame 0 of an empty list file: "
            "SW.BM\nWriting SW2.BM: Switch\n");
  EXPECT_EQ(bm("sw.bm").size(), 34u);
  EXPECT_EQ(bm("sw.bm")[10], 0xFE);
  std::vector<uint8_t> sw2 = bm("sw2.bm");
  ASSERT_EQ(sw2.size(), 34u + 8 + 2 * (28 + 6));
  EXPECT_EQ(sw2[42 + 24], 0x3E);
  EXPECT_EQ(sw2[42 + 34 + 24], 0x36);
}

TEST_F(Makefile, SetChangesTheFollowingBlocksOnly) {
  fs::create_directories(dir / "Art" / "Out");
  fs::create_directories(dir / "pal");
  testkit::writeFile(dir / "Art" / "Bee.BMP", testkit::bmpBytes(picture));
  std::vector<uint8_t> pal(768, 0);
  testkit::writeFile(dir / "pal" / "game.pal", pal);
  EXPECT_EQ(run("SIMPLE first.bm\na\n\n"
                "SET INDIR art\nSET OUTDIR art\\out\\\nSET PALDIR pal\n"
                "SIMPLE second\nbee game\n\n"
                "SET OUTDIR\nset nothing here\nSET\n"
                "SIMPLE third.bm\nbee\n"),
            "Writing FIRST.BM: Simple\n"
            "Converting palette...\n"
            "Writing ART\\OUT\\SECOND.bm: Simple\n"
            "Syntax: Invalid SET statement  line: 11\n"
            "Syntax: Invalid SET statement  line: 12\n"
            "Writing THIRD.BM: Simple\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"Art", "Art/Bee.BMP", "Art/Out", "Art/Out/second.bm", "a.bmp",
                                               "first.bm", "make.txt", "pal", "pal/game.pal", "third.bm"}));
  // All colours of the picture map to entry 0 of an all-black palette.
  std::vector<uint8_t> second = bm("Art/Out/second.bm");
  ASSERT_EQ(second.size(), 38u);
  EXPECT_EQ(std::vector<uint8_t>(second.begin() + 32, second.end()), std::vector<uint8_t>(6, 0));
  EXPECT_EQ(bm("third.bm"), bm("first.bm"));
}

TEST_F(Makefile, BlocksDoNotLeakIoErrors) {
  // A BMP cut short fails with its read fault (a complete line, so the line number follows on
  // a line of its own); the next block reads its picture cleanly.
  std::vector<uint8_t> cut = testkit::bmpBytes(picture);
  cut.resize(cut.size() - 3);
  testkit::writeFile(dir / "cut.bmp", cut);
  const std::string console = run("SIMPLE one.bm\ncut\n\nSIMPLE two.bm\na\n");
  EXPECT_EQ(console, "Error: Read fault file: CUT.bmp\n line: 2\nDeleting ONE.BM\nWriting TWO.BM: Simple\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "cut.bmp", "make.txt", "two.bm"}));
}

}  // namespace
