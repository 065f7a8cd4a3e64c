// The command line around the DOS one: long options, the POSIX console, exit statuses, and
// command lines of more file names than a program takes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/main.h"
#include "cli/names.h"
#include "support/testkit.h"

namespace {

TEST(LongOptions, AreTakenOutOfTheArguments) {
  struct Case {
    std::vector<std::string> args;
    bool dosByDefault;
    std::vector<std::string> kept;
    bool dos, help, version;
    std::string unknown;
  };
  const Case cases[] = {
      {{"/t", "a.bmp", "b.bm"}, false, {"/t", "a.bmp", "b.bm"}, false, false, false, ""},
      {{"--dos", "a.bmp"}, false, {"a.bmp"}, true, false, false, ""},
      {{"a.bmp"}, true, {"a.bmp"}, true, false, false, ""},
      // The command line wins over the environment, and its last console switch over the others.
      {{"--posix", "a.bmp"}, true, {"a.bmp"}, false, false, false, ""},
      {{"--posix", "--dos"}, false, {}, true, false, false, ""},
      {{"--dos", "--posix"}, true, {}, false, false, false, ""},
      {{"--help"}, false, {}, false, true, false, ""},
      {{"-h"}, false, {}, false, true, false, ""},
      {{"-t", "a.bmp"}, false, {"-t", "a.bmp"}, false, false, false, ""},
      {{"--version", "--dos"}, false, {}, true, false, true, ""},
      {{"--colour", "--x", "a.bmp"}, false, {"a.bmp"}, false, false, false, "--colour"},
      {{"--dos", "--", "--posix", "-h"}, false, {"--posix", "-h"}, true, false, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    const gfxkit::LongOptions o = gfxkit::takeLongOptions(args, c.dosByDefault);
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(args, c.kept);
    EXPECT_EQ(o.dos, c.dos);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.unknown, c.unknown);
  }
  EXPECT_EQ(gfxkit::versionLine("sprdump"), "SPRDUMP 1.0");
}

// The DOS form stays byte for byte; the POSIX form ends every line with LF, cuts progress padding,
// sends errors and warnings (with their line numbers) to the error stream and counts the errors.
TEST(PosixConsole, SplitsTheStreamsAndEndsEveryLine) {
  using gfxkit::Severity;
  auto play = [](gfxkit::Console& c) {
    c.text("Saving a.bmp        ");
    c.returnToLineStart();
    c.line("Writing OUT.BM: Simple");
    c.text(Severity::Error, "Error opening file X.BMP");
    c.text(Severity::Detail, " line: ");
    c.line("2");
    c.line("Deleting OUT.BM");
    c.text("Converting palette...");
    c.text(Severity::Warning, "Warning: Not a full pallette P.PLT");
    c.text(Severity::Error, "Error: Write fault file: W.WAX");
    c.endLine();
    c.text(Severity::Detail, " line: ");
    c.line("9");
    c.line();
    c.text(Severity::Error, "Error creating file LAST.FME");
    c.finish();
  };
  std::ostringstream dos;
  gfxkit::Console d(dos);
  play(d);
  EXPECT_EQ(dos.str(),
            "Saving a.bmp        \rWriting OUT.BM: Simple\r\nError opening file X.BMP line: 2\r\n"
            "Deleting OUT.BM\r\nConverting palette...Warning: Not a full pallette P.PLTError: Write fault "
            "file: W.WAX\r\n line: 9\r\n\r\nError creating file LAST.FME");

  std::ostringstream out, err;
  gfxkit::Console p(out);
  p.usePosix(err);
  play(p);
  EXPECT_EQ(out.str(), "Saving a.bmp\nWriting OUT.BM: Simple\nDeleting OUT.BM\nConverting palette...\n\n");
  EXPECT_EQ(err.str(),
            "Error opening file X.BMP line: 2\nWarning: Not a full pallette P.PLT\n"
            "Error: Write fault file: W.WAX\n line: 9\nError creating file LAST.FME\n");
  EXPECT_EQ(p.errorLines(), 3u);
  EXPECT_EQ(d.errorLines(), 3u);
}

TEST(ExitStatus, CountsOnlyInThePosixForm) {
  std::ostringstream out, err;
  gfxkit::ToolContext dos(out);
  dos.console.error("Error: Read fault file: A.BM");
  dos.usageError = true;
  EXPECT_EQ(gfxkit::exitStatus(dos), 0);
  gfxkit::ToolContext posix(out);
  posix.console.usePosix(err);
  EXPECT_EQ(gfxkit::exitStatus(posix), 0);
  posix.console.warning("Warning, bad data in file A.PCX");
  EXPECT_EQ(gfxkit::exitStatus(posix), 0);
  posix.console.error("Error: Read fault file: A.BM");
  EXPECT_EQ(gfxkit::exitStatus(posix), 1);
  posix.usageError = true;
  EXPECT_EQ(gfxkit::exitStatus(posix), 2);
}

// More file names than a program takes: an error naming the ones too many, nothing written.
TEST(TooManyFiles, IsAnErrorAndNothingIsWritten) {
  struct Case {
    const char* program;
    const char* tail;
    const char* console;
  };
  // The limits seen here are three names for gfxpack, gfxdump and sprdump, and one for sprpack. In
  // the second case the blank splits "brick wall.bmp" into two names, which makes "y.pal" the
  // fourth and the one reported.
  const Case cases[] = {
      {"gfxpack", " a.bmp b.bmp c.bmp d.bmp", "Error: Too many file names: D.BMP"},
      {"gfxpack", " brick wall.bmp x.bm y.pal", "Error: Too many file names: Y.PAL"},
      {"gfxdump", " a.bm b.bm c.bm d.bm e.bm", "Error: Too many file names: D.BM E.BM"},
      {"sprdump", " a.wax b c.pal d", "Error: Too many file names: D"},
      {"sprpack", " a.txt b.txt", "Error: Too many file names: B.TXT"},
  };
  const std::string hint =
      " (a wildcard, or a name with blanks that is not in quotes, gives more names than meant)\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    testkit::TempDir dir;
    // The first input exists, so gfxpack would have something to convert; the folder listing at
    // the end then shows that the names are counted before any output is created.
    testkit::writeFile(dir / "a.bmp",
                       testkit::bmpBytes(testkit::makePicture(2, 2, [](unsigned, unsigned) { return 1; })));
    const std::string program = c.program;
    // The last branch takes every other name, so a misspelt program in the table would run
    // sprpack.
    const std::string console = program == "gfxpack"   ? testkit::gfxpackIn(dir, c.tail)
                                : program == "gfxdump" ? testkit::gfxdumpIn(dir, c.tail)
                                : program == "sprdump" ? testkit::sprdumpIn(dir, c.tail)
                                                       : testkit::sprpackIn(dir, c.tail);
    EXPECT_EQ(console, c.console + hint);
    EXPECT_EQ(testkit::listFolder(dir.path()), std::vector<std::string>{"a.bmp"});
  }
}

}  // namespace

namespace {

// All pixels have the same value, so a single pixel byte of the output tells which input file was
// read.
std::vector<uint8_t> flatBmp(uint8_t value) {
  return testkit::bmpBytes(testkit::makePicture(4, 3, [value](unsigned, unsigned) { return value; }));
}

// One argument is one word: a name with blanks is one file, however the DOS line splits.
TEST(CommandLine, ANameWithBlanksIsOneFile) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "Brick Wall.bmp", flatBmp(7));
  testkit::writeFile(dir / "Brick.bmp", flatBmp(8));
  testkit::writeFile(dir / "Wall.bmp", flatBmp(9));
  const std::string tail = gfxkit::joinCommandTail({"Brick Wall.bmp", "New Wall.bm"});
  EXPECT_EQ(testkit::gfxpackIn(dir, tail), "Writing NEW WALL.BM: Simple\n");
  EXPECT_EQ(testkit::readFile(dir / "Wall.bmp"), flatBmp(9));
  EXPECT_EQ(testkit::readFile(dir / "Brick.bmp"), flatBmp(8));
  const std::vector<uint8_t> bm = testkit::readFile(dir / "new wall.bm");
  ASSERT_GT(bm.size(), 32u);
  EXPECT_EQ(bm[32], 7);
}

// A name of the command line is looked up in the case it was typed first.
TEST(CommandLine, TheCaseAsTypedComesFirst) {
  // Needs a file system that tells case apart; elsewhere the second write would replace the first
  // file and both names would give 9.
  testkit::TempDir dir;
  testkit::writeFile(dir / "MyWall.BMP", flatBmp(7));
  testkit::writeFile(dir / "mywall.bmp", flatBmp(9));
  for (const auto& [typed, value] : {std::pair{"MyWall.BMP", 7}, std::pair{"mywall.bmp", 9}}) {
    EXPECT_EQ(testkit::gfxpackIn(dir, std::string(" ") + typed + " out.bm"), "Writing OUT.BM: Simple\n");
    EXPECT_EQ(testkit::readFile(dir / "out.bm").at(32), value) << typed;
  }
}

}  // namespace

namespace {

// No message prints raw bytes: control bytes and bytes that are not UTF-8 text show as "?",
// UTF-8 names as they are, a blank carried inside a name as a blank.
TEST(ConsoleText, ShowsNoRawBytes) {
  std::ostringstream out;
  gfxkit::Console c(out);
  c.line(std::string("Unrecognized keyword BM\x01\x02\xFF\xC3") + "\xC3\xA4" + "\xE2\x82" + "x");
  c.line(std::string("Writing BRICK") + gfxkit::kBlankInName + "WALL.BM");
  EXPECT_EQ(out.str(), "Unrecognized keyword BM????\xC3\xA4??x\r\nWriting BRICK WALL.BM\r\n");
}

}  // namespace

namespace {

// A file given to the wrong program gets, after its error line, a line that says what it is and
// which program reads it.
TEST(Hints, NameTheProgramThatReadsTheFile) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "pic.bmp", flatBmp(7));
  testkit::writeText(dir / "s.txt",
                     "WAX T\r\nWAXES 1\r\n0: SEQ8=0,0,0,0,0,0,0,0\r\nSEQS 1\r\n0: FRAMES=0\r\nFRAMES 1\r\n"
                     "0: CELL=0\r\nCELLS 1\r\n0: BMP=pic.bmp\r\n\r\n");
  // These two runs make T.WAX and X.BM, which the cases below read. They are asserted because
  // without those files the cases would fail for another reason.
  ASSERT_EQ(testkit::sprpackIn(dir, " s.txt").find("Error"), std::string::npos);
  ASSERT_EQ(testkit::gfxpackIn(dir, " pic.bmp x.bm"), "Writing X.BM: Simple\n");
  struct Case {
    const char* program;
    const char* tail;
    const char* console;
  };
  // The hint does not depend on which error came first: sprdump reports a read fault, not a wrong
  // type, and is still followed by one. With /m gfxpack expects a makefile, so a BM there gets the
  // same hint.
  const Case cases[] = {
      {"gfxdump", " t.wax",
       "Error: Not a BM file file: T.WAX\nHint: T.WAX is a WAX sprite, which SPRDUMP reads\n"},
      {"sprdump", " x.bm",
       "Error: Read fault file: X.BM\nHint: X.BM is a BM wall picture, which GFXDUMP reads\n"},
      {"gfxpack", " x.bm y.bm",
       "Error: Not a 256 color BMP file: X.BM\nHint: X.BM is a BM wall picture, which GFXDUMP reads\n"},
      {"gfxdump", " pic.bmp",
       "Error: Not a BM file file: PIC.BMP\nHint: PIC.BMP is a picture, which GFXPACK reads\n"},
      {"sprpack", " pic.bmp",
       "Error: Not a makefile: PIC.BMP\nHint: PIC.BMP is a picture, which GFXPACK reads\n"},
      {"gfxpack", " /m x.bm",
       "Error: Not a makefile: X.BM\nHint: X.BM is a BM wall picture, which GFXDUMP reads\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + c.tail);
    const std::string program = c.program;
    const std::string console = program == "gfxpack"   ? testkit::gfxpackIn(dir, c.tail)
                                : program == "gfxdump" ? testkit::gfxdumpIn(dir, c.tail)
                                : program == "sprdump" ? testkit::sprdumpIn(dir, c.tail)
                                                       : testkit::sprpackIn(dir, c.tail);
    EXPECT_EQ(console, c.console);
  }
}

}  // namespace

namespace {

// A name cut to 8 characters for an output is said once, and the cut falls between characters.
TEST(CutNames, AreSaidAndFallBetweenCharacters) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "wall_texture_001.bmp", flatBmp(3));
  EXPECT_EQ(testkit::gfxpackIn(dir, " wall_texture_001.bmp"),
            "Warning: name cut to 8 characters: WALL_TEXTURE_001.BMP gives WALL_TEX\nWriting wall_tex.bm: "
            "Simple\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " wall_texture_001.bmp short.bm"), "Writing SHORT.BM: Simple\n");
  EXPECT_EQ(testkit::gfxdumpIn(dir, " wall_tex.bm"), "Saving wall_tex.bmp        \r");

  // "a" and four "ä" are 9 bytes: the cut keeps 7, three whole "ä".
  const std::string name = "a\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";
  testkit::writeFile(dir / (name + ".bmp"), flatBmp(4));
  const std::string console = testkit::gfxpackIn(dir, " " + name + ".bmp");
  EXPECT_NE(console.find("Warning: name cut to 8 characters"), std::string::npos) << console;
  EXPECT_TRUE(std::filesystem::exists(dir / "a\xC3\xA4\xC3\xA4\xC3\xA4.bm")) << console;
  EXPECT_EQ(gfxkit::cutOnCharacter(name, 8), 7u);
  EXPECT_EQ(gfxkit::cutOnCharacter("abc", 8), 3u);
}

}  // namespace
