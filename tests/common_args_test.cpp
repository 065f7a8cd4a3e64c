/*
 * Checks the command line helpers, from cutting out single words to giving the file names their
 * roles. splitArgs turns a line into switch letters, their positions and up to four file names,
 * and rewrites the line on the way. parseTransparentSwitch then works on that same line and
 * ArgList, so splitArgs has to run first. Most tests walk a table of cases and compare results
 * together with console text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "support/testkit.h"

namespace {

struct SplitCase {
  std::string line;
  bool dashIsSwitch;
  std::string switches;
  // Positions count from 1 and point at the prefix character, not the letter: in " /s/m" the
  // slashes stand at 2 and 4.
  std::vector<uint16_t> positions;
  std::vector<std::string> files;  // File1..File4
};

TEST(CommonArgs, NextWordStopsAtBlanksTabsAndSlashes) {
  size_t next = 0;
  EXPECT_EQ(gfxkit::nextWord("/s/m", 1, next), "/s");
  EXPECT_EQ(next, 3u);
  // The position that came out goes back in as the next start, which is how a line is walked. A
  // slash ends one word and begins the next, so no blank is needed between them.
  EXPECT_EQ(gfxkit::nextWord("/s/m", next, next), "/m");
  EXPECT_EQ(gfxkit::nextWord("a/b", 1, next), "a");
  EXPECT_EQ(gfxkit::nextWord("a/b", next, next), "/b");
  EXPECT_EQ(gfxkit::nextWord(" \t word\tx", 1, next), "word");
  // The word fills positions 4 to 7, so next is the tab at 8.
  EXPECT_EQ(next, 8u);
  EXPECT_EQ(gfxkit::nextWord("-5 x", 1, next), "-5");
  // Blanks up to the end, or a start past the end, give an empty word.
  EXPECT_EQ(gfxkit::nextWord("abc   ", 4, next), "");
  EXPECT_EQ(gfxkit::nextWord("abc", 9, next), "");
}

TEST(CommonArgs, SplitArgs) {
  std::string twentyOne;
  // 21 switches, one more than the 20 that are kept: the last one, U, is dropped and does not turn
  // into a file name.
  for (char c = 'a'; c <= 'u'; ++c) twentyOne += std::string("/") + c;
  std::vector<uint16_t> twentyPositions;
  for (uint16_t i = 0; i < 20; ++i) twentyPositions.push_back(uint16_t(2 + 2 * i));
  const std::string long90(90, 'n');

  // The cases also fix the limits: a fifth file name is dropped, a name is cut to 80 characters,
  // and # ends the line. With dashIsSwitch false, -5 is a file argument while /x is still a
  // switch.
  const SplitCase cases[] = {
      {" /f/u redkey.bmp redkey.fme", true, "FU", {2, 4}, {"REDKEY.BMP", "REDKEY.FME", "", ""}},
      {" /s/m", true, "SM", {2, 4}, {"", "", "", ""}},
      {" -t bars.bmp", true, "T", {2}, {"BARS.BMP", "", "", ""}},
      {"FRAME -5 x", false, "", {}, {"FRAME", "-5", "X", ""}},
      {"FRAME -5 /x", false, "X", {10}, {"FRAME", "-5", "", ""}},
      {" " + twentyOne + " file.bmp",
       true,
       "ABCDEFGHIJKLMNOPQRST",
       twentyPositions,
       {"FILE.BMP", "", "", ""}},
      {"a b c d e", true, "", {}, {"A", "B", "C", "D"}},
      {"x " + long90, true, "", {}, {"X", std::string(80, 'N'), "", ""}},
      {"bars.bmp # comment /s", true, "", {}, {"BARS.BMP", "", "", ""}},
      {"# all comment", true, "", {}, {"", "", "", ""}},
      {"", true, "", {}, {"", "", "", ""}},
      // A lone prefix character records no letter.
      {" / x /t -", true, "T", {6}, {"X", "", "", ""}},
      {"\ta/b\t/0=12", true, "B0", {3, 6}, {"A", "", "", ""}},
      {" /T/T", true, "TT", {2, 4}, {"", "", "", ""}},
  };
  for (const SplitCase& c : cases) {
    std::ostringstream out;
    gfxkit::ToolContext ctx(out);
    ctx.dashIsSwitch = c.dashIsSwitch;
    gfxkit::ArgList args;
    args.switches = "ZZ";  // whatever was there before goes
    args.switchPos.fill(99);
    args.files = {"OLD", "OLD", "OLD", "OLD"};
    std::string line = c.line;
    gfxkit::splitArgs(ctx, line, args);
    EXPECT_EQ(args.switches, c.switches) << c.line;
    // Unused positions must be 0, so the 99s filled in above may not survive.
    for (size_t k = 0; k < gfxkit::ArgList::kMaxSwitches; ++k)
      EXPECT_EQ(args.switchPos[k], k < c.positions.size() ? c.positions[k] : 0) << c.line << " #" << k;
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(args.files[k], c.files[k]) << c.line << " File" << k + 1;
    EXPECT_EQ(out.str(), "");
  }
}

TEST(CommonArgs, SplitArgsNormalisesTheCallersLine) {
  std::ostringstream out;
  gfxkit::ToolContext ctx(out);
  gfxkit::ArgList args;
  std::string line = "Simple bars.BMP /t # Note";
  gfxkit::splitArgs(ctx, line, args);
  // The line comes back in upper case and cut at the #, with the blank before it kept.
  EXPECT_EQ(line, "SIMPLE BARS.BMP /T ");
  EXPECT_TRUE(args.has('T'));
  EXPECT_FALSE(args.has('S'));
  EXPECT_EQ(args.file(1), "SIMPLE");
  EXPECT_EQ(args.file(2), "BARS.BMP");
}

struct TransparentCase {
  std::string line;
  std::string console;
  uint8_t background;
};

TEST(CommonArgs, ParseTransparentSwitch) {
  // Numbers are taken modulo 65536 before the range check: 65541 gives 5, while -1 is refused as
  // too big. The first /0 wins over a later one, and a blank ends the number. Messages show the
  // text in upper case because splitArgs has already changed the line.
  const TransparentCase cases[] = {
      {" /0=12 bars.bmp", "", 12},
      {" /0=65541", "", 5},
      {" /0=$FF", "", 255},
      {" /0=0", "", 0},
      {" /t/0=3 /0=4", "", 3},
      {" /0=256", "# of transparent color must be <=255\n", 7},
      {" /0=-1", "# of transparent color must be <=255\n", 7},
      {" /0=x", "Invalid # of transparent color: X\n", 7},
      {" /0=1 2", "", 1},
      {" /0=1a", "Invalid # of transparent color: 1A\n", 7},
      {" /0", "Invalid /0=# switch\n", 7},
      {" /0=", "Invalid /0=# switch\n", 7},
      {" /0x12", "Invalid /0=# switch\n", 7},
      {" /t bars.bmp", "", 7},
  };
  for (const TransparentCase& c : cases) {
    std::ostringstream out;
    gfxkit::ToolContext ctx(out);
    gfxkit::ArgList args;
    std::string line = c.line;
    gfxkit::splitArgs(ctx, line, args);
    // 7 is the value from before the call, which a missing or refused switch must leave alone.
    uint8_t background = 7;
    gfxkit::parseTransparentSwitch(ctx, args, line, background);
    EXPECT_EQ(testkit::lf(out.str()), c.console) << c.line;
    EXPECT_EQ(background, c.background) << c.line;
  }
}

struct RoleCase {
  std::vector<std::string> files;
  std::string output, palette;
};

TEST(CommonArgs, ResolvePaletteArgument) {
  // With two names, a second one ending in .PAL or .PLT is the palette, and the output is named
  // after the source, in lower case and cut to 8 characters. With three names their order decides,
  // so X.PAL can be the output. A bare PAL has no extension and counts as an output.
  const RoleCase cases[] = {
      {{"BARS.BMP", "SECBASE.PAL"}, "bars", "SECBASE.PAL"},
      {{"BARS.BMP", "OUT.BM", "SECBASE.PAL"}, "OUT.BM", "SECBASE.PAL"},
      {{"BARS.BMP", "C:\\ART\\PIC.PLT"}, "bars", "C:\\ART\\PIC.PLT"},
      {{"BARS.BMP", "OUT.BM"}, "OUT.BM", ""},
      {{"C:\\ART\\LONGFILENAME.BMP"}, "longfile", ""},
      {{"BARS.BMP", "X.PAL", "Y.BM"}, "X.PAL", "Y.BM"},
      {{"BARS.BMP", "PAL"}, "PAL", ""},
  };
  for (const RoleCase& c : cases) {
    gfxkit::ArgList args;
    for (size_t i = 0; i < c.files.size(); ++i) args.files[i] = c.files[i];
    gfxkit::ArgumentRoles roles = gfxkit::resolvePaletteArgument(args);
    EXPECT_EQ(roles.output, c.output) << c.files[0] << ' ' << c.files.size();
    EXPECT_EQ(roles.palette, c.palette) << c.files[0] << ' ' << c.files.size();
  }
}

}  // namespace
