// SPRPACK end to end: statements, sections, fields, tag lists, and every message with its line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/sprite_pack/sprpack.h"
#include "support/testkit.h"

using testkit::lf;

namespace {

// Writes the makefile over the last one, runs it and gives back the console text. The file is
// written in lower case and named in capitals, so the runs also rely on names being found whatever
// their case.
std::string runPack(const testkit::TempDir& dir, const std::string& makefile) {
  testkit::writeText(dir / "sprite.txt", makefile);
  return testkit::sprpackIn(dir, " SPRITE.TXT");
}

// The pixels mix colour 0 with colours from 40 up: at 4 x 3, (0, 0) and (1, 2) give 0, while (3,
// 2) gives 40 + 3 + 4 = 47.
void writePicture(const testkit::TempDir& dir, const std::string& name, unsigned w, unsigned h) {
  testkit::writeFile(dir / name, testkit::bmpBytes(testkit::makePicture(w, h, [](unsigned x, unsigned y) {
                       return (x * 3 + y) % 5 == 0 ? 0 : 40 + x + 2 * y;
                     })));
}

// One entry, one sequence, one frame, one cell; the lines are numbered from 1.
const std::vector<std::string> kBase = {
    "WAX OUT",                  // 1
    "WAXES 1",                  // 2
    "0: SEQ8=0,0,0,0,0,0,0,0",  // 3
    "SEQS 1",                   // 4
    "0: FRAMES=0",              // 5
    "FRAMES 1",                 // 6
    "0: CELL=0",                // 7
    "CELLS 1",                  // 8
    "0: BMP=a.bmp",             // 9
    "",                         // 10
};

// The first 0 is there before the loop starts, so n must be 1 or more for the count to be right.
// zeros(33) is one tag more than SEQ32 takes.
std::string zeros(int n) {
  std::string s = "0";
  for (int i = 1; i < n; ++i) s += ",0";
  return s;
}

// The empty string at the end of a list gets its CR LF too, and that makes the empty line which
// ends a WAX block and keeps a block added after it apart.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// lineNo counts from 1, as the messages do, and must be 1 to 10; it is not checked. The change is
// made on a copy, so kBase stays whole for the next case.
std::string withLine(size_t lineNo, const std::string& text) {
  std::vector<std::string> lines = kBase;
  lines[lineNo - 1] = text;
  return joinLines(lines);
}

// The block that must still be built after a failure before it. Its lines end in LF while those of
// the base block end in CR LF, so one makefile holds both.
const std::string kGoodSecond = "WAX GOOD\nWAXES 0\nSEQS 0\nFRAMES 0\nCELLS 1\n0: BMP=a.bmp\n\n";
// A sprite of no entries is written, with its warning.
const std::string kGoodSecondConsole =
    "Writing A.BMP       \rCreating references...\nWarning: WAXES 0: the game finds no sprite file: "
    "GOOD.wax\nDone.\n";
// The CR after the padded picture name is part of the expected text. The last 6 characters are
// "Done." and its line end; cases that fail at the references cut them off and put their own
// message there.
const std::string kBaseConsole = "Writing A.BMP       \rCreating references...\nDone.\n";

// GoogleTest builds a new fixture for each test, so a test starts in its own folder with these two
// pictures and no output of another test. junk.bmp can be opened but is no BMP, which gives a
// different message from a file that is missing.
class SprpackMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    writePicture(dir, "a.bmp", 4, 3);
    testkit::writeText(dir / "junk.bmp", "not a picture at all, but long enough to be read");
  }
  testkit::TempDir dir;
};

// Both tables below use this: line is the line of kBase to replace, counted from 1, and text takes
// its place. In the table of messages that do not fail, console is what comes before the base
// block's normal output.
struct FailCase {
  size_t line;
  std::string text;
  std::string console;  // what the failing block prints
};

// Each case breaks one line of the base block. The block's output is deleted and the block that
// follows is built all the same.
TEST_F(SprpackMessages, FailingBlocksAreDeletedAndLaterBlocksUnaffected) {
  const FailCase cases[] = {
      {2, "WAXES x", "Syntax: Wrong number of WAXES: X line: 2\n"},
      {2, "WAXES -1", "Syntax: Wrong number of WAXES:  line: 2\n"},
      {2, "WAXES 256", "Syntax: too many WAXES. limit - 255 line: 2\n"},
      {2, "WAXES 33", "Syntax: too many WAXES. limit - 32 line: 2\n"},
      {4, "SEQS 300", "Syntax: too many SEQS. limit - 255 line: 4\n"},
      {6, "FRAMES $", "Syntax: Wrong number of FRAMES: $ line: 6\n"},
      {8, "CELLS 256", "Syntax: too many CELLS. limit - 255 line: 8\n"},
      {2, "PALETTE 1", "Syntax: Unrecognized keyword line: 2\n"},
      {2, "", "Syntax: Unrecognized keyword line: 2\n"},
      {2, "CELLS 1", "Syntax: Cells section must be last section in WAX line: 2\n"},
      {6, "SEQS 1", "Syntax: Duplicate SEQS section line: 6\n"},
      {3, "0 SEQ8=0,0,0,0,0,0,0,0", "Syntax: The WAXES entry must begin with #: line: 3\n"},
      {3, "", "Syntax: The WAXES entry must begin with #: line: 3\n"},
      {3, "0:", "Syntax: Invalid statement:  line: 3\n"},
      {3, "0: SEQ8", "Syntax: Invalid statement: SEQ8 line: 3\n"},
      {3, "0: CELL=0", "Syntax: Invalid field: CELL line: 3\n"},
      {3, "0: FR=3", "Syntax: No SEQ#= encountered line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0", "Syntax: SEQ8= must have 8 entries line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,Q", "Syntax: Bad characters in SEQ8= line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,255", "Syntax: tags must be <255 line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,-1,0", "Syntax: tags must be <255 line: 3\n"},
      {3, "0: SEQ32=0,0", "Syntax: SEQ32= must have 32 entries line: 3\n"},
      {3, "0: SEQ32=", "Syntax: Bad characters in SEQ32= line: 3\n"},
      {4, "SEQS 2", "Syntax: The SEQS entry must begin with #: line: 6\n"},
      {5, "X: FRAMES=0", "Syntax: Invalid tag: X line: 5\n"},
      {5, "255: FRAMES=0", "Syntax: Tag must be in range 0..254 line: 5\n"},
      {5, "0: FRAMES=0,,0", "Syntax: Bad characters in FRAMES= line: 5\n"},
      {5, "0: FRAMES=", "Syntax: Bad characters in FRAMES= line: 5\n"},
      {5, "0: FRAMES=0,", "Syntax: Bad characters in FRAMES= line: 5\n"},
      {5, "0: FRAMES=300", "Syntax: tags must be <255 line: 5\n"},
      {5, "0: FR=0", "Syntax: Invalid statement: FR=0 line: 5\n"},
      {5, "0:", "Syntax: Invalid statement:  line: 5\n"},
      {7, "0: X=1", "Syntax: No CELL= encountered line: 7\n"},
      {7, "0: CELL=-1", "Syntax: Invalid number in CELL= line: 7\n"},
      {7, "0: CELL=255", "Syntax: Invalid number in CELL= line: 7\n"},
      {7, "0: CELL=X", "Syntax: Invalid number in CELL= line: 7\n"},
      {7, "0: CELL=0 BMP=a", "Syntax: Invalid field: BMP line: 7\n"},
      {9, "0: C=0", "Syntax: No BMP=  or PCX= encountered line: 9\n"},
      {9, "0: BMP=nothere", "Error opening file NOTHERE.bmp line: 9\n"},
      {9, "0: BMP=junk.bmp", "Error: Not a BMP file: JUNK.BMP\n line: 9\n"},
      {7, "0: CELL=7", kBaseConsole.substr(0, kBaseConsole.size() - 6) + "No Cell with tag 7\n"},
      {5, "0: FRAMES=0,3", kBaseConsole.substr(0, kBaseConsole.size() - 6) + "No FRAME with tag 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,4", kBaseConsole.substr(0, kBaseConsole.size() - 6) + "No SEQ with tag 4\n"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The broken block and the good one form one makefile, so the second is built as expected only
    // if reading picks up again at the empty line between them.
    std::string console = runPack(dir, withLine(c.line, c.text) + kGoodSecond);
    EXPECT_EQ(console, c.console + "Deleting OUT.wax\n" + kGoodSecondConsole);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wax"));
    EXPECT_TRUE(std::filesystem::exists(dir / "good.wax"));
    // Without this, the good.wax of one case would satisfy the check above in the next.
    std::filesystem::remove(dir / "good.wax");
  }
}

TEST_F(SprpackMessages, TwoEntriesWithOneTag) {
  // Tags need not start at 0, so the first 4 is accepted and its second use is what fails. The
  // picture is written once, so the tag is checked before the second picture is packed. The block
  // stops in CELLS and does not reach the reference step.
  std::string mk =
      joinLines({"WAX OUT", "WAXES 0", "SEQS 0", "FRAMES 0", "CELLS 2", "4: BMP=a.bmp", "4: BMP=a.bmp", ""});
  EXPECT_EQ(runPack(dir, mk), "Writing A.BMP       \rSyntax: Duplicate tag: 4 line: 7\nDeleting OUT.wax\n");
}

// Messages that do not fail the section leave the field as it was: the file is the same as
// the one the base block gives.
TEST_F(SprpackMessages, NonFailingMessagesKeepTheFieldAndTheFile) {
  // The result is kept in memory, since the cases write over out.wax. The base block sets none of
  // the number fields tried below, so an equal file means that a refused value left the default.
  // The ASSERT stops the test if nothing was built, as two empty results would compare equal.
  runPack(dir, joinLines(kBase));
  const auto base = testkit::readFile(dir / "out.wax");
  ASSERT_FALSE(base.empty());
  // Several numbers are one past a limit: 256 for FR, 2147483648 and -2147483649 for a signed
  // 32-bit place, and $100000000, which is 2 to the 32nd. WH= stands before SEQ8=, so reading must
  // go on to the fields after a bad one. The last row expects no message: the case of the key,
  // trailing blanks, a tab and a comment change nothing.
  const FailCase cases[] = {
      {3, "0: SEQ8=0,0,0,0,0,0,0,0,1", "Warning: Extra characters in SEQ8= line: 3\n"},
      {3, "0: SEQ32=" + zeros(33), "Warning: Extra characters in SEQ32= line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,0 FR=X", "Syntax: Invalid number in fr= line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,0 FR=256", "Syntax: Invalid number in fr= line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,0 FR=-1", "Syntax: Invalid number in fr= line: 3\n"},
      {3, "0: SEQ8=0,0,0,0,0,0,0,0 WW=1.5", "Syntax: Invalid number in ww= line: 3\n"},
      {3, "0: WH= SEQ8=0,0,0,0,0,0,0,0", "Syntax: Invalid number in wh= line: 3\n"},
      {7, "0: CELL=0 X=LEFT", "Syntax: Invalid number in XSHIFT= line: 7\n"},
      {7, "0: CELL=0 X=2147483648", "Syntax: Invalid number in XSHIFT= line: 7\n"},
      {7, "0: CELL=0 Y=-2147483649", "Syntax: Invalid number in YSHIFT= line: 7\n"},
      {7, "0: CELL=0 FLIP=$100000000", "Syntax: Invalid number in FLIP= line: 7\n"},
      {9, "0: BMP=a.bmp C=$100000000", "Syntax: Invalid number in C= line: 9\n"},
      {9, "0: BMP=a.bmp PAL=7", "Warning: Invalid value in PAL= line: 9\n"},
      {9, "0: BMP=a.bmp PAL=x", "Syntax: Invalid number in PAL= line: 9\n"},
      {9, "0: bmp=A.BMP  \t# the cell", ""},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string console = runPack(dir, withLine(c.line, c.text));
    EXPECT_EQ(console, c.console + kBaseConsole);
    EXPECT_EQ(testkit::readFile(dir / "out.wax"), base);
  }
}

TEST_F(SprpackMessages, ExtraFrameTagsAreIgnored) {
  // No frame has tag 7, so if the 33rd tag were kept, the reference step would fail on it.
  EXPECT_EQ(runPack(dir, withLine(5, "0: FRAMES=" + zeros(32) + ",7")),
            "Warning: Extra characters in FRAMES= line: 5\n" + kBaseConsole);
  const auto f = testkit::readFile(dir / "out.wax");
  // The entry starts at 160 and takes 156 bytes, so the sequence starts at 316; its frame
  // references follow 16 bytes in, 4 bytes apart. They now hold the frame's offset, 316 + 144 =
  // 460, and its low byte, 460 - 256 = 204, is compared. The last byte read is at 316 + 16 + 124 =
  // 456, which the size check covers.
  ASSERT_GT(f.size(), 492u);
  for (size_t j = 0; j < 32; ++j) EXPECT_EQ(f[316 + 16 + 4 * j], 460 % 256) << j;
}

TEST(SprpackStatements, TopLevelStatements) {
  testkit::TempDir dir;
  EXPECT_EQ(runPack(dir, "# only comments\n\n   \n#\n"), "");
  // A statement for the other program is skipped with its body up to the next empty line, so x
  // gets no message of its own. Keywords match in lower case too.
  EXPECT_EQ(runPack(dir, "SIMPLE a.bm\nx\n\nanim b\n\n"),
            "Use GFXPACK to process SIMPLE sequence. line: 1\n"
            "Use GFXPACK to process ANIM sequence. line: 4\n");
  // WAXES is known inside a WAX block but not at the top level. Both refusals also skip to the
  // next empty line or the end, so "0: x" and "PAL x" are not reported as well.
  EXPECT_EQ(runPack(dir, "WAXES 3\n0: x\n\nbogus\nPAL x\n"),
            "Unrecognized keyword WAXES\n line: 1\nUnrecognized keyword BOGUS\n line: 4\n");
  // A bad SET does not skip what follows: the Message on the next line still runs. A # in the
  // message text is printed and starts no comment, and "set indir" without a folder is accepted
  // silently.
  EXPECT_EQ(runPack(dir, "SET FOO bar\nMessage\nHello # kept\n\nset indir\n"),
            "Syntax: Invalid SET statement  line: 1\nHello # kept\n\n");
  // The skip after a WAX block swallows a statement that follows without an empty line.
  EXPECT_EQ(runPack(dir, "WAX nothere\\x\nMESSAGE\nlost\n\nMESSAGE\nshown\n"),
            "Error creating file NOTHERE\\X.wax line: 1\nshown\n");
}

TEST(SprpackDriver, HelpMissingMakefileAndExactName) {
  testkit::TempDir dir;
  const std::string help =
      "SPRPACK - converts  a set of Windows 256 color BMP files into a WAX.\n"
      "SPRPACK makefile\n"
      "makefile is the text file containing a description of a WAX file\n"
      "SPRPACK [/V=views] [/F=frames] [/R=rate] sheet|pattern [WAX file] [PAL file]\n"
      "sheet - a picture of views rows x frames columns of cells of one size\n"
      "pattern - a picture a cell: trooper_v{view}_f{frame}.png (numbered from 0)\n"
      "/V=# - views: 1, 8 or 32 (1 when left out)\n"
      "/F=# - frames of each view: 1 to 32 (1 when left out)\n"
      "/R=# - frame rate: 0 to 255 (8 when left out)\n"
      "See GFXKIT.TXT for details\n"
      "Cell pictures: BMP (any kind), PCX or PNG; true color ones need PAL=\n"
      "The language: MAKEFILE.TXT, chapter 3\n"
      "Other switches, and /V /F /R without a number, are errors (--dos: ignored)\n"
      "Examples:\n"
      " SPRPACK reeyees.txt\n"
      " sprpack examples/sprite/droid.txt\n"
      " SPRPACK /v=8 /f=4 /r=6 trooper.png trooper.wax secbase.pal\n"
      "Options: --help (-h), --version; -- ends the options\n"
      "--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0\n"
      "--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,\n"
      "  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)\n"
      "GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)\n"
      "--always - run the makefile; else, when its files hold what they held, it is\n"
      "  left out (\"Up to date: NAME\"; --dos runs it)\n"
      "--deps FILE - write the make rules of the makefile run to FILE\n"
      "-j N, --jobs=N or GFXKIT_JOBS=N - for GFXPACK's MAKE lines: none here\n";
  // None of these tails names a makefile, and a switch by itself is not taken for one, so they
  // give the help and nothing else. The text is compared whole, so a change to the help has to be
  // made here too.
  for (const char* tail : {"", " /x", " -q"}) {
    std::ostringstream out;
    gfxkit::SpritePackerContext ctx(out, dir.path());
    gfxkit::runSprpack(ctx, tail);
    EXPECT_EQ(lf(out.str()), help);
  }
  // Both files exist, so the message shows which one was opened: the name as typed is taken, not
  // the one ending in .txt.
  testkit::writeText(dir / "sprites.txt", "MESSAGE\nwrong file\n");
  testkit::writeText(dir / "sprites", "MESSAGE\nright file\n");
  std::ostringstream out;
  gfxkit::SpritePackerContext ctx(out, dir.path());
  // One context and one stream serve both runs, so the second run's error is added after the first
  // run's message.
  gfxkit::runSprpack(ctx, " sprites");
  gfxkit::runSprpack(ctx, " missing");
  EXPECT_EQ(lf(out.str()), "right file\nCan't open makefile MISSING\n");
}

TEST(SprpackPalettes, PalLinesUseThePaletteDirectory) {
  testkit::TempDir dir;
  std::filesystem::create_directory(dir / "pals");
  writePicture(dir, "a.bmp", 4, 3);
  std::vector<uint8_t> pal(768);
  // The values stay within 0 to 63: i = 10 gives 70 % 64 = 6.
  for (size_t i = 0; i < 768; ++i) pal[i] = uint8_t((i * 7) % 64);
  testkit::writeFile(dir / "pals" / "game.pal", pal);
  // The PAL statement names the palette to convert to, and PAL=1 on the cell asks for the
  // conversion.
  const std::string block = "WAX OUT\nPAL game\nWAXES 0\nSEQS 0\nFRAMES 0\nCELLS 1\n0: BMP=a.bmp PAL=1\n\n";
  const std::string noEntries = "Warning: WAXES 0: the game finds no sprite file: OUT.wax\n";
  const std::string console = "Writing A.BMP       \rCreating references...\n" + noEntries + "Done.\n";
  // game.pal is in pals and is not found there without SET PALDIR. The error does not end the
  // block: the cell is converted to the default palette, and that file is kept to compare with.
  EXPECT_EQ(runPack(dir, block), "Error opening file GAME.pal line: 2\nConverting palette...\n" + console);
  const auto withDefault = testkit::readFile(dir / "out.wax");
  EXPECT_EQ(runPack(dir, "SET PALDIR pals\n" + block), "Converting palette...\n" + console);
  // A different file shows that the palette from pals was used in the conversion, not just found.
  EXPECT_NE(testkit::readFile(dir / "out.wax"), withDefault);
  // A palette that cannot be read is said, and leaves the default palette; the block goes on.
  testkit::writeFile(dir / "pals" / "short.pal", {1, 2, 3});
  // short.pal holds 3 bytes where a palette has 768. CELLS 0 leaves no picture to pack, so neither
  // a conversion nor a Writing line is expected.
  EXPECT_EQ(runPack(dir, "SET PALDIR pals\nWAX OUT\nPAL short\nWAXES 0\nSEQS 0\nFRAMES 0\nCELLS 0\n\n"),
            "Error: Read fault file: PALS\\SHORT.pal\nCreating references...\n" + noEntries + "Done.\n");
}

}  // namespace
