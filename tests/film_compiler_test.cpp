// The FILM block of GFXPACK's makefile, run through the whole program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/film_fixtures.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;
using testkit::TempDir;

// Writes the makefile (lines joined with CR LF) and runs gfxpack on it; the console, LF ends.
std::string pack(const TempDir& dir, const std::string& makefile) {
  testkit::writeText(dir / "make.txt", testkit::crlf(makefile));
  return testkit::gfxpackIn(dir, " make.txt");
}

// Version 4, the one the compiler writes.
Bytes header(int length, int blocks) { return filmtest::header(4, length, blocks); }
using filmtest::blockHeader;
using filmtest::endBlock;

// A script this short still shows the whole layout of the output: a header, one block header, its
// records and an end block.
TEST(FilmCompiler, TheExampleGivesSixtyTwoBytes) {
  TempDir dir;
  EXPECT_EQ(pack(dir, "FILM demo\n2.5\n>DELT title\n*TIME* START\nLAYER 3\nEND\n>END\n"),
            "Writing DEMO.flm\n");
  // A length with a decimal point is stored in tenths, so 2.5 becomes 25. The 1 counts the blocks,
  // not including >END.
  Bytes want = header(25, 1);
  // A record is its size in bytes, its opcode and its parameters, all 16-bit words, and the size
  // counts itself: LAYER 3 is 6, 6, 3. The block header takes the type code 3, the number of
  // records 3 and their total size, 6 + 6 + 4 = 16.
  blockHeader(want, "DELT", "title", 3, 3, 16).u16(6).u16(3).u16(0).u16(6).u16(6).u16(3).u16(4).u16(2);
  endBlock(want, "");
  // The records give 16 of the 62 bytes, and the two headers and the end block the other 46. This
  // checks the expected bytes themselves, before they are compared with the output.
  ASSERT_EQ(want.v.size(), 62u);
  EXPECT_EQ(testkit::readFile(dir / "demo.flm"), want.v);
}

// Script words work in either case, and block names come out in lower case. The text after # and
// the /x after a block name leave no trace in the output.
TEST(FilmCompiler, CommandsParametersAndBlocks) {
  TempDir dir;
  EXPECT_EQ(pack(dir,
                 "film Scene.FLM   # a comment\n"
                 "100%\n"
                 ">view MAIN\n"
                 "move -1 -2 -3 -4\n"
                 "MOVETO 1 2 3 4 5 6 7\n"
                 "speed 0 0 0 0\n"
                 "time final\n"
                 "*TIME* filmlength\n"
                 "\"12\" 1 2 3\n"
                 "\"$1C\"\n"
                 "\"12\" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
                 "CUT FadeToBlack New\n"
                 "SOUND On 50% 10 20\n"
                 "\"2\"\n"
                 ">PLTT\tpal  /x\n"
                 "END\n"
                 ">ANIM a\nEND\n>CUST c\nEND\n>VOIC v\nEND\n>DELT d\nEND\n"
                 ">END Last\n"),
            // Blocks whose first command is not *TIME* are written, and each is named.
            "Writing SCENE.FLM\nWarning: Block VIEW main does not start with *TIME*: the game never runs it "
            "file: SCENE.FLM\nWarning: Block PLTT pal does not start with *TIME*: the game never runs it "
            "file: SCENE.FLM\nWarning: Block ANIM a does not start with *TIME*: the game never runs it file: "
            "SCENE.FLM\nWarning: Block CUST c does not start with *TIME*: the game never runs it file: "
            "SCENE.FLM\nWarning: Block VOIC v does not start with *TIME*: the game never runs it file: "
            "SCENE.FLM\nWarning: Block DELT d does not start with *TIME*: the game never runs it file: "
            "SCENE.FLM\n");
  Bytes want = header(100, 6);
  // The eleven sizes add up to 126, in script order. *TIME* does occur in this block, but as the
  // fifth record, so the warning is still given.
  blockHeader(want, "VIEW", "main", 2, 11, 12 + 18 + 12 + 6 + 6 + 10 + 4 + 34 + 8 + 12 + 4);
  // Negative parameters are stored in two's complement: -1 is 0xFFFF and -4 is 0xFFFC.
  want.u16(12).u16(4).u16(0xFFFF).u16(0xFFFE).u16(0xFFFD).u16(0xFFFC);
  // MOVETO shares opcode 4 with MOVE. Seven parameters make the size 2 * (2 + 7) = 18.
  want.u16(18).u16(4).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7);
  want.u16(12).u16(5).u16(0).u16(0).u16(0).u16(0);
  // FINAL is the length less one, 99 here, while FILMLENGTH is the length itself.
  want.u16(6).u16(3).u16(99);
  want.u16(6).u16(3).u16(100);
  // A quoted number is taken as the opcode, with no check on how many parameters follow: 12 passes
  // with three and with fifteen, and $1C, which is 28, passes with none although STEREO needs
  // seven.
  want.u16(10).u16(12).u16(1).u16(2).u16(3);
  want.u16(4).u16(28);
  want.u16(34).u16(12);
  for (unsigned i = 1; i <= 15; ++i) want.u16(i);
  want.u16(8).u16(18).u16(2333).u16(4);
  want.u16(12).u16(25).u16(1).u16(50).u16(10).u16(20);
  // The quoted 2 is the opcode of END, so it closes the block. Without it the >PLTT line would be
  // a syntax error.
  want.u16(4).u16(2);
  // The type code follows the block keyword: 2 for VIEW, 3 for DELT, ANIM and CUST, 4 for PLTT, 5
  // for VOIC.
  blockHeader(want, "PLTT", "pal", 4, 1, 4).u16(4).u16(2);
  blockHeader(want, "ANIM", "a", 3, 1, 4).u16(4).u16(2);
  blockHeader(want, "CUST", "c", 3, 1, 4).u16(4).u16(2);
  blockHeader(want, "VOIC", "v", 5, 1, 4).u16(4).u16(2);
  blockHeader(want, "DELT", "d", 3, 1, 4).u16(4).u16(2);
  endBlock(want, "last");
  EXPECT_EQ(testkit::readFile(dir / "scene.flm"), want.v);
}

TEST(FilmCompiler, SyntaxErrorsNameTheirLine) {
  struct Case {
    std::string script;  // the lines after "FILM bad"
    std::string message;
  };
  const Case cases[] = {
      {"FINAL\n", "Bad value: FINAL line: 2"},
      {"FILMLENGTH\n", "Bad value: FILMLENGTH line: 2"},
      {"2.X\n", "Bad value: 2.X line: 2"},
      {"\n", "Bad value:  line: 2"},
      {"1\n>FILM x\n", "Unknown keyword >FILM line: 3"},
      {"1\nLAYER 3\n", "Block identifier expected line: 3"},
      {"1\n>DELT ninechars\n", "Filename must be <=8 characters line: 3"},
      {"1\n>END ninechars\n", "Filename must be <=8 characters line: 3"},
      {"1\n>DELT a\n\"X\" 1\n", "Invalid number: X line: 4"},
      {"1\n>DELT a\n\"\" 1\n", "Invalid number:  line: 4"},
      {"1\n>DELT a\nLAYER 1\n>DELT b\n", "Every block must end with END command line: 5"},
      {"1\n>DELT a\n>END\n", "Every block must end with END command line: 4"},
      {"1\n>DELT a\nLAYER .5\n", "Unrecognized parameters line: 4"},
      {"1\n>DELT a\nLAYER 2.\n", "Unrecognized parameters line: 4"},
      {"1\n>DELT a\nLAYER -32000\n", "Unrecognized parameters line: 4"},
      {"1\n>DELT a\nLAYER 3/4\n", "Unrecognized parameters line: 4"},  // a "/" word is a parameter too
      {"1\n>DELT a\nMOVE 1 2 3 4 /X\n", "Unrecognized parameters line: 4"},
      {"1\n>DELT a\nMOVE 1 2 3 4 5\n", "Wrong number of parameters line: 4"},
      {"1\n>DELT a\nMOVE 1 2 3 4 5 6\n", "Wrong number of parameters line: 4"},
      {"1\n>DELT a\nEND 1\n", "Wrong number of parameters line: 4"},
      {"1\n>DELT a\nSOUND On 50% 10 20 Right\n", "Wrong number of parameters line: 4"},
      {"1\n>DELT a\nFOO 1\n", "Unknown keyword FOO line: 4"},
      // A block that runs into the end of its makefile block.
      {"1\n>DELT a\nLAYER 1\n", "Unknown keyword  line: 5"},
  };
  // A fresh directory for each case keeps the output of one script from affecting the check on the
  // next.
  for (const Case& c : cases) {
    TempDir dir;
    EXPECT_EQ(pack(dir, "FILM bad\n" + c.script),
              "Writing BAD.flm\nSyntax: " + c.message + "\nDeleting BAD.flm\n")
        << c.script;
    // The output is already begun when the error is found, so it must be removed again and not
    // left half written.
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.flm")) << c.script;
  }
}

TEST(FilmCompiler, AnEmptyLineEndsTheScriptAndTheSkipSwallowsTheNextBlock) {
  TempDir dir;
  // The empty line after a's END ends its script, so the frame's skip runs through b's block.
  // With >END and then an empty line (b, c), nothing is skipped.
  EXPECT_EQ(pack(dir, "FILM a\n1.0\n>VIEW v\nEND\n\nFILM b\n1\n>END\n\nFILM c\n3\n>END\n\nFILM d\n4\n>END\n"),
            "Writing A.flm\nWarning: Block VIEW v does not start with *TIME*: the game never runs it file: "
            "A.flm\nWriting C.flm\nWriting D.flm\n");
  Bytes a = header(10, 1);
  blockHeader(a, "VIEW", "v", 2, 1, 4).u16(4).u16(2);
  // A script that stops without >END still gets an end block, named UNTITLED. A bare >END gives an
  // empty name instead, as in c below.
  endBlock(a, "UNTITLED");
  EXPECT_EQ(testkit::readFile(dir / "a.flm"), a.v);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.flm"));
  Bytes c = header(3, 0);
  endBlock(c, "");
  EXPECT_EQ(testkit::readFile(dir / "c.flm"), c.v);
}

TEST(FilmCompiler, RandomWordsContinueAcrossBlocks) {
  TempDir dir;
  // Draw 1 (the length): 0. Draw 2 RANDOMX: 10. Draw 3, in the next FILM block, continues.
  EXPECT_EQ(pack(dir,
                 "FILM r1\nRANDOM\n>DELT a\nLAYER RANDOMX\nEND\n>END\n\nFILM r2\n1\n>DELT a\n"
                 "LAYER RANDOM\nEND\n>END\n"),
            "Writing R1.flm\nWarning: Block DELT a does not start with *TIME*: the game never runs it file: "
            "R1.flm\nWriting R2.flm\nWarning: Block DELT a does not start with *TIME*: the game never runs "
            "it file: R2.flm\n");
  // A random word is accepted as the length. The first draw is 0, so the film has length 0.
  Bytes r1 = header(0, 1);
  blockHeader(r1, "DELT", "a", 3, 2, 10).u16(6).u16(6).u16(10).u16(4).u16(2);
  endBlock(r1, "");
  EXPECT_EQ(testkit::readFile(dir / "r1.flm"), r1.v);
  // The third draw of the generator (seed 1, then 134775814, then ...).
  uint32_t seed = 0;
  // One step per draw, starting from 0: 1, 134775814, 3698175007. The unsigned 32-bit wrap is part
  // of the generator.
  for (int i = 0; i < 3; ++i) seed = seed * 134775813u + 1u;
  // The draw scales the seed to the range 0 to 255 by keeping the upper half of a 64-bit product,
  // which would wrap in 32 bits. Here 3698175007 * 256 / 2^32 gives 220.
  uint16_t third = uint16_t((uint64_t(seed) * 256) >> 32);
  Bytes r2 = header(1, 1);
  blockHeader(r2, "DELT", "a", 3, 2, 10).u16(6).u16(6).u16(third).u16(4).u16(2);
  endBlock(r2, "");
  EXPECT_EQ(testkit::readFile(dir / "r2.flm"), r2.v);
}

}  // namespace
