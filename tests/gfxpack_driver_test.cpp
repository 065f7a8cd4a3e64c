// The packer's command line: help, file roles, switches, mode choice and the platform rules
// for names; in-process and through the built executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "cli/dosnames.h"
#include "cli/pack/packer.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

// Runs the packer on short command tails in temporary folders and checks the console text, the set
// of files left behind and the bytes written. The fixture draws one small picture and lets the
// packer itself turn it into a reference BM, so the tests prove that different ways of calling
// agree with a plain call, not that the BM layout is right. The early tests call the packer
// in-process; the last one starts the built program through a shell and compares raw DOS console
// bytes. The help text below is compared whole, so any change to the program's help needs the same
// change here.
const char* const kHelp =
    "GFXPACK - converts Windows 256 color BMP into diffrenet Dark Forces\n"
    "graphics file format\n"
    "GFXPACK [switches] [file1] [file2] [file3]\n"
    "File1 - BMP file, File2 - FME or BM file. File2 - PAL file\n"
    "If you omit File3 (PAL file), no palette conversion is performed\n"
    "Pictures: BMP (any kind), PCX or PNG; true color ones (RGB, grey, alpha) need File3\n"
    "Palettes: PAL, PLT, Photoshop ACT, JASC-PAL or GIMP .gpl\n"
    "Switches:\n"
    "/U - uncompressed (FME).\n"
    "/F - force FME output\n"
    "/D - force DELT (DLT) output\n"
    "/B - force BM output\n"
    "/X - force PCX input\n"
    "/T - transparent (BM)\n"
    "\n"
    "/M - File1 is a makefile (see GFXKIT.TXT and MAKEFILE.TXT)\n"
    "/L - allow to use light-in-the-dark colors in palette conversion\n"
    "/0=# - set color # a background (transparent) color in DELT and ANIM\n"
    "/S - solid bitmap - no transparent areas\n"
    "/P - force PNG input (a PNG is recognised by its content anyway)\n"
    "/T=# - BM transparency byte # (/T is $3E, none $36; the game looks at bit $08)\n"
    "/C=# - compressed BM: /C or /C=1 runs of equal pixels, /C=2 runs of color 0\n"
    "/K - make the colormap (CMP) of the palette File1 (so does a File2 ending in .cmp):\n"
    "     File2 the CMP, File3 a CMP whose colors 0 to 31 and light ramp it keeps\n"
    "Makefiles (.txt, .mak or /M) also build ANIM, FILM, LFD, GOB and CMP files\n"
    "Examples:\n"
    " gfxpack /t bars.bmp bars.bm\n"
    " gfxpack /f vader01.bmp vader01.fme /l\n"
    " gfxpack /f/u redkey.bmp redkey.fme\n"
    " gfxpack /d brief01.bmp secbase.dlt brf-jan.plt\n"
    " gfxpack /t wall.png wall.bm secbase.pal\n"
    " gfxpack /m switches.txt\n"
    " gfxpack /c=2 bars.bmp bars.bm\n"
    " gfxpack examples/art.txt\n"
    " gfxpack /k secbase.pal secbase.cmp\n"
    "Options: --help (-h), --version; -- ends the options\n"
    "--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0\n"
    "--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,\n"
    "  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)\n"
    "GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)\n"
    "-j N, --jobs=N or GFXKIT_JOBS=N - run N blocks or MAKE lines that stand together\n"
    "  at once (-j alone, 0 or unset: as many as there are processors)\n"
    "--always - run every makefile; else one whose files hold what they held is\n"
    "  left out (\"Up to date: NAME\"; --dos runs them all)\n"
    "--deps FILE - write the make rules of the makefile run to FILE\n";

// Walks the folder recursively and returns paths relative to it with forward slashes. Folders get
// an entry of their own, such as "Art" before "Art/out.bm". Sorting is needed because directory
// iteration has no defined order, so expected lists must be sorted too.
std::vector<std::string> listing(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(e.path(), root).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pixels are 50 to 53 in the first row and 58 to 61 in the second, all different, so a swapped
    // row or column would change the output.
    picture = testkit::makePicture(4, 2, [](unsigned x, unsigned y) { return 50 + x + 8 * y; });
    testkit::writeFile(dir / "bars.bmp", testkit::bmpBytes(picture));
    // The BM this picture gives, written by the command line itself and read back.
    testkit::TempDir ref;
    // The reference is made in a second folder so that the fixture's own folder holds nothing but
    // bars.bmp, which the listing checks rely on.
    testkit::writeFile(ref / "bars.bmp", testkit::bmpBytes(picture));
    testkit::gfxpackIn(ref, " bars.bmp");
    simpleBm = testkit::readFile(ref / "bars.bm");
    transparentBm = simpleBm;
    // The transparent BM is expected to differ from the simple one in byte 12 alone; 0x3E is the
    // value the help text gives for /T.
    transparentBm[12] = 0x3E;
  }
  testkit::TempDir dir;
  gfxkit::Picture picture;
  std::vector<uint8_t> simpleBm, transparentBm;
};

TEST_F(Driver, HelpWhenNoFileIsNamed) {
  EXPECT_EQ(testkit::gfxpackIn(dir, ""), kHelp);
  // Everything from # on is a comment, so bars.bmp does not count as a file here; three switches
  // without a file still give the help.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /t -s/m # bars.bmp"), kHelp);
  std::ostringstream out;
  gfxkit::PackerContext ctx(out, dir.path());
  gfxkit::runGfxpack(ctx, " ");
  // The stream is read directly here to see the CR LF line end; 69 is the 67 characters of the
  // first help line plus those two bytes.
  EXPECT_EQ(out.str().substr(0, 69),
            "GFXPACK - converts Windows 256 color BMP into diffrenet Dark Forces\r\n");
}

TEST_F(Driver, RolesSwitchesAndModes) {
  // A 32-byte header and 4 x 2 pixels of one byte each. If the reference were the wrong size,
  // comparing the cases below against it would mean little, so the test stops here.
  ASSERT_EQ(simpleBm.size(), 32u + 8u);
  const struct {
    std::string tail;
    std::string console;
    std::string output;
    bool transparent;
  } cases[] = {
      {" bars.bmp", "Writing bars.bm: Simple\n", "bars.bm", false},
      {" /t bars.bmp bars.bm # comment /f", "Writing BARS.BM: Transparent\n", "bars.bm", true},
      {" bars.bmp out.xyz -t", "Writing OUT.XYZ: Transparent\n", "out.xyz", true},
      {" /f/b bars", "Writing bars.bm: Simple\n", "bars.bm", false},
      {" -d -B BARS.BMP x.dlt", "Writing X.DLT: Simple\n", "x.dlt", false},
      {" /0=300 bars.bmp", "# of transparent color must be <=255\nWriting bars.bm: Simple\n", "bars.bm",
       false},
      {" /0 bars.bmp /q/z", "Invalid /0=# switch\nWriting bars.bm: Simple\n", "bars.bm", false},
  };
  // Each case gets a fresh folder, so the listing must be exactly the input and one output.
  // Console names may be upper case while the file on disk is lower case. In the second case the
  // /f behind # is ignored, and the two bad /0 switches are reported but the BM is still written.
  for (const auto& c : cases) {
    testkit::TempDir run;
    testkit::writeFile(run / "bars.bmp", testkit::bmpBytes(picture));
    EXPECT_EQ(testkit::gfxpackIn(run, c.tail), c.console) << c.tail;
    std::vector<std::string> expected = {"bars.bmp", c.output};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(run.path()), expected) << c.tail;
    EXPECT_EQ(testkit::readFile(run / c.output), c.transparent ? transparentBm : simpleBm) << c.tail;
  }
}

TEST_F(Driver, ModeChoice) {
  // File2's extension beats File1's; the switches beat both, B over D over F over M.
  const struct {
    std::string tail;
    std::string console;
    std::string output;
  } cases[] = {
      {" -f bars.bmp", "Writing bars.fme: Compressed\n", "bars.fme"},
      {" bars.bmp x.fme", "Writing X.FME: Compressed\n", "x.fme"},
      {" /m/f bars.bmp", "Writing bars.fme: Compressed\n", "bars.fme"},
      {" /d bars.bmp", "Writing bars.dlt\n", "bars.dlt"},
      {" /f/d bars.bmp y.fme", "Writing Y.FME\n", "y.fme"},
      {" /b/d/f/m bars.bmp z.dlt", "Writing Z.DLT: Simple\n", "z.dlt"},
      {" bars.txt out.fme", "Error opening file BARS.TXT", ""},
  };
  for (const auto& c : cases) {
    testkit::TempDir run;
    testkit::writeFile(run / "bars.bmp", testkit::bmpBytes(picture));
    EXPECT_EQ(testkit::gfxpackIn(run, c.tail), c.console) << c.tail;
    std::vector<std::string> expected = {"bars.bmp"};
    // An empty output name means that the run may create nothing. In that case File1 ends in .txt,
    // but x.fme-style File2 wins, so bars.txt is opened as a picture and not as a makefile.
    if (!c.output.empty()) expected.push_back(c.output);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(run.path()), expected) << c.tail;
  }
}

TEST_F(Driver, MakefileModeByExtensionAndSwitch) {
  testkit::writeText(dir / "list.mak", "SIMPLE made.bm\nbars\n");
  testkit::writeText(dir / "list.txt", "SIMPLE other.bm\nbars /t\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " LIST.MAK"), "Writing MADE.BM: Simple\n");
  // /m beats the .fme extension of File2, so list.mak is still run as a makefile and no out.fme is
  // asked for.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /m list.mak out.fme"), "Writing MADE.BM: Simple\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " -m list.txt"), "Writing OTHER.BM: Transparent\n");
  // A makefile name is used as written: no default extension.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /m list"), "Can't open makefile LIST\n");
  EXPECT_EQ(testkit::readFile(dir / "made.bm"), simpleBm);
  EXPECT_EQ(testkit::readFile(dir / "other.bm"), transparentBm);
}

TEST_F(Driver, ForcedPcxInput) {
  // PCX data under a .bmp name: the extension gives no help, so /x has to choose the reader. The
  // result must equal the BM made from the BMP of the same picture.
  testkit::writeFile(dir / "pic.bmp", testkit::pcxBytes(picture));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /x pic.bmp"), "Writing pic.bm: Simple\n");
  EXPECT_EQ(testkit::readFile(dir / "pic.bm"), simpleBm);
}

TEST_F(Driver, NamesFoundCaseBlindAndCreatedLowerCase) {
  fs::create_directories(dir / "Art");
  fs::rename(dir / "bars.bmp", dir / "Art" / "Bars.BMP");
  testkit::writeText(dir / "Art" / "OLD.BM", "old");
  // Arguments as a POSIX shell delivers them.
  const std::string tail = gfxkit::joinCommandTail({"-t", "art/bars.bmp", "art/OUT.BM"});
  // Each argument gets a leading blank and its slashes become backslashes, which keeps a path such
  // as art/bars.bmp from being read as a name followed by switches.
  EXPECT_EQ(tail, " -t art\\bars.bmp art\\OUT.BM");
  EXPECT_EQ(testkit::gfxpackIn(dir, tail), "Writing ART\\OUT.BM: Transparent\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, gfxkit::joinCommandTail({"ART/BARS.BMP", "Art/old.bm"})),
            "Writing ART\\OLD.BM: Simple\n");
  // An existing file keeps its spelling when overwritten (OLD.BM), with no second old.bm beside
  // it. Only the newly created file is lower case, although it was asked for as OUT.BM, and it
  // lands in the existing folder Art.
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"Art", "Art/Bars.BMP", "Art/OLD.BM", "Art/out.bm"}));
  EXPECT_EQ(testkit::readFile(dir / "Art" / "out.bm"), transparentBm);
  EXPECT_EQ(testkit::readFile(dir / "Art" / "OLD.BM"), simpleBm);
  // An absolute path whose folder exists is a path, not a run of switches.
  const std::string absolute = (dir.path() / "Art" / "Bars.BMP").string();
  // The path starts with a slash, as a switch does, so this fails if the tail is split at slashes
  // before the folder is looked up.
  EXPECT_EQ(testkit::gfxpackIn(dir, gfxkit::joinCommandTail({absolute, "abs.bm"})),
            "Writing ABS.BM: Simple\n");
  EXPECT_EQ(testkit::readFile(dir / "abs.bm"), simpleBm);
}

// The built program, run in a folder of its own.
struct Executed {
  std::string out;
  // The raw value from pclose, not a decoded exit code: 0 means a normal exit with code 0, and -1
  // stays when the shell could not be started.
  int status;
};

// Builds one shell command and collects its standard output through a pipe; standard error is not
// captured. The arguments are inserted unquoted so that the shell splits them, which means a
// caller must quote a path itself. The folder stands in single quotes and so must not contain one.
Executed execute(const fs::path& cwd, const std::string& args) {
  // The DOS console, whose bytes the test compares.
  const std::string command =
      "cd '" + cwd.string() + "' && GFXKIT_DOS=1 '" GFXKIT_BUILD_DIR "/gfxpack' " + args;
  Executed r{{}, -1};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) r.out.append(buffer.data(), n);
  r.status = pclose(p);
  return r;
}

TEST_F(Driver, TheExecutable) {
  fs::create_directories(dir / "Art");
  testkit::writeText(dir / "Art" / "Make.Txt",
                     "MESSAGE\nBuilding\n\nSIMPLE art\\m.bm\nart\\bars\n\nSWITCH nodir\\x.bm\n");
  fs::copy_file(dir / "bars.bmp", dir / "Art" / "BARS.bmp");

  Executed help = execute(dir.path(), "");
  EXPECT_EQ(help.status, 0);
  std::string crlf;
  // The executable's bytes are compared as they come, so each LF of the expected help is widened
  // to CR LF first.
  for (const char* c = kHelp; *c; ++c) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
  EXPECT_EQ(help.out, crlf);

  Executed bm = execute(dir.path(), "-t art/bars.bmp Art/Out.bm");
  EXPECT_EQ(bm.status, 0);
  EXPECT_EQ(bm.out, "Writing ART\\OUT.BM: Transparent\r\n");
  EXPECT_EQ(testkit::readFile(dir / "Art" / "out.bm"), transparentBm);

  // The file on disk is Make.Txt, so the name inside an absolute path is matched without regard to
  // case as well. The makefile's own paths start at the working folder, not at the makefile's:
  // art\m.bm ends up as Art/m.bm.
  Executed made = execute(dir.path(), "'" + (dir.path() / "Art" / "make.txt").string() + "'");
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.out,
            "Building\r\n\r\nWriting ART\\M.BM: Simple\r\nError creating file NODIR\\X.BM line: 7\r\n");
  EXPECT_EQ(testkit::readFile(dir / "Art" / "m.bm"), simpleBm);

  // A message that leaves its line open ends the program with the line still open.
  Executed missing = execute(dir.path(), "nothere.bmp");
  // In DOS mode the exit code stays 0 even though the picture was not found.
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, "Error opening file NOTHERE.BMP");
}

}  // namespace
