// GFXDUMP's driver: help, mode choice, naming, the makefile, the preview switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gfxkit/palette.h"
#include "support/gfxdump_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace gfxdumptest;
using gfxkit::DumpMode;
using gfxkit::PictureType;
using testkit::readFile;
using testkit::readText;
using testkit::TempDir;
using testkit::writeFile;

// This is the expected help in LF form, 53 lines in all. The tests compare it with console text
// whose line ends are reduced to LF, and HelpWhenNoFileIsNamed repeats the 53 as a number, so a
// line added or removed here has to change that count too.
const std::string kHelpText =
    "GFXDUMP - converts different Dark Forces graphics file formats\n"
    "to Windows 256 color BMP or PCX files. Also disassembles LFD files\n"
    "GFXDUMP [switches] [file1] [file2] [file3]\n"
    "File1 - file to process, File2 - BMP file, File3 - PAL file\n"
    "If palette is not specified, default is used\n"
    "Switches:\n"
    "/X - force PCX output\n"
    "/P - force PNG output\n"
    "/F - force FME input\n"
    "/D - force DELT input (DLT, DF briefings)\n"
    "/B - force BM input\n"
    "/L - force LFD input\n"
    "/A - force ANIM input\n"
    "/Z - force FILM input (sorry, ran out of letters)\n"
    "/M - generate makefile for GFXPACK (see GFXKIT.TXT and MAKEFILE.TXT)\n"
    "/S - show loaded files\n"
    "/V - show loaded files and do not perform any conversion (View)\n"
    "/C - save all pictures on one contact sheet (file2 names it)\n"
    "/R - a whole GOB or LFD as a tree: a folder of pictures and a makefile for each\n"
    "     member, the others copied, and a top makefile that rebuilds the archive\n"
    "     ([file2] the tree's folder, [file3] the pictures' palette)\n"
    "/0=# - set color # a background (transparent) color for DELT and ANIM.\n"
    "IMPORTANT! [file2](pal file) for DELT files must be LFD style palette (.plt)\n"
    "not standard DF .pal file!\n"
    "In case of LFD input file [file2] is the output directory\n"
    "A palette (PAL, PLT, ACT, JASC-PAL, GIMP) as [file1] is written as [file2]\n"
    "(.pal, .plt, .act or .gpl), or else as a picture of its 256 colors\n"
    "GOB files (.gob) are split like LFD files: [file2] is the output directory\n"
    "A font (FNT, or an LFD's FONT as .fon) as [file1] is written as a picture\n"
    "of each glyph (file2 names them) and, with /M, its FNT or FONT block\n"
    "A colormap (CMP) as [file1] is written as a 256 x 32 picture of its light\n"
    "tables (a row for each) and, with /M, its CMP block with the light ramp\n"
    "Pictures: BMP, PCX (/X or .pcx) or 8-bit PNG (/P or .png)\n"
    "Preview keys: arrows, PgUp, PgDn, Home, End scroll; Space, Enter next picture;\n"
    "  P play, + and - faster and slower, L and Shift-L light level; Esc end\n"
    "Examples:\n"
    " gfxdump brick.bm secbase.pal\n"
    " gfxdump /b/m bars.bm\n"
    " gfxdump /f vader01.fm1 secbase.pal\n"
    " gfxdump dfbrief.lfd\n"
    " gfxdump /s/m zaspin.bm\n"
    " gfxdump /m secbase.dlt brf-jan.plt\n"
    " gfxdump /m textures.gob out\n"
    " gfxdump /c/x zaspin.bm sheet\n"
    " gfxdump /m hudnum.fnt secbase.pal\n"
    "Options: --help (-h), --version; -- ends the options\n"
    "--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0\n"
    "--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,\n"
    "  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)\n"
    "GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)\n"
    "-j N, --jobs=N or GFXKIT_JOBS=N - /R dumps N members at once (-j alone, 0 or\n"
    "  unset: as many as there are processors)\n"
    "--always, --deps FILE - for GFXPACK's and SPRPACK's makefiles: none in a dump\n";

// The values run from 40 at (0, 0) to 40 + 4 + 10 = 54 at (4, 2). All 15 pixels differ, so a
// swapped or shifted pixel changes the bytes that the tests compare.
gfxkit::Picture bars() {
  return testkit::makePicture(5, 3, [](unsigned x, unsigned y) { return 40 + x + 5 * y; });
}
// These are the same pixels under the default palette, which is what a dump writes when the
// command line names no palette.
gfxkit::Picture barsInDefaultColours() {
  gfxkit::Picture p = bars();
  p.palette = gfxkit::defaultPalette();
  return p;
}

TEST(GfxdumpDriver, HelpWhenNoFileIsNamed) {
  TempDir dir;
  // Switches without a file name count as no file at all: " /m/x" prints the help just as an empty
  // tail does.
  for (std::string tail : {"", " ", " /m/x"}) {
    DumpRun run = runDump(dir, tail);
    EXPECT_EQ(run.console, kHelpText) << tail;
    // The raw bytes are counted because the comparison above works on LF text and would not notice
    // a missing CR.
    EXPECT_EQ(std::count(run.raw.begin(), run.raw.end(), '\n'), 53);
    EXPECT_EQ(std::count(run.raw.begin(), run.raw.end(), '\r'), 53);
  }
  // The " /m/x" run must not leave a makefile behind either.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A copy of the context's fields, so that they outlive the context, which is local to settingsOf.
// It is filled by position: most neighbouring strings share a type, so a member moved here without
// moving its value in the return statement still compiles and mixes up the names.
struct Settings {
  DumpMode mode;
  bool makefileWanted, showPictures, convertPictures;
  PictureType type;
  std::string outputExt, outputName, paletteName, makefileName, outputDir;
  unsigned backgroundIndex;
  std::string console;
};

// The settings a run fixes before its flow starts; the inputs do not exist, so the flows end
// at once. A preview screen is offered, so /S and /V stay on.
Settings settingsOf(const std::string& tail) {
  TempDir dir;
  std::ostringstream out;
  gfxkit::DumperContext ctx(out, dir.path());
  FakeScreen screen;
  // The opener hands its caller a new proxy on each call, while the FakeScreen itself stays in
  // this function.
  ctx.openScreen = [&screen](std::string&) { return std::make_unique<ScreenProxy>(screen); };
  gfxkit::runGfxdump(ctx, tail);
  return {ctx.mode,
          ctx.makefileWanted,
          ctx.showPictures,
          ctx.convertPictures,
          ctx.pictureOutputType,
          ctx.outputExt,
          ctx.outputName,
          ctx.paletteName,
          ctx.makefileName,
          ctx.outputDir,
          ctx.backgroundIndex,
          testkit::lf(out.str())};
}

// The rows fix how the mode is chosen. A mode switch beats the extension (/f x.bm is Fme), and an
// unknown extension such as .xyz falls back to Bm. Of two mode switches the first does not always
// win: /b/f gives Bm, but /d/z gives Film. Film input turns the makefile on without /m.
TEST(GfxdumpDriver, NamingAndModes) {
  const PictureType B = PictureType::Bmp, P = PictureType::Pcx;
  // The naming rules are easiest to read from the rows. A name made from the input keeps its case
  // and has no extension ("bars"), while a name typed as a later argument is stored in upper case
  // ("OUT.PCX"). A second argument ending in .pal or .plt is taken as the palette, not the output.
  // The /x switch outweighs a typed .bmp name, so " /x bars.bm out.bmp" still has the type Pcx.
  struct Case {
    std::string tail;
    DumpMode mode;
    bool makefile;
    PictureType type;
    std::string ext, output, palette, makefileName;
  } cases[] = {
      {" bars.bm", DumpMode::Bm, false, B, ".bmp", "bars", "", ""},
      {" /x bars.bm", DumpMode::Bm, false, P, ".pcx", "bars", "", ""},
      {" -x bars.bm", DumpMode::Bm, false, P, ".pcx", "bars", "", ""},
      {" bars.bm secbase.pal", DumpMode::Bm, false, B, ".bmp", "bars", "SECBASE.PAL", ""},
      {" bars.bm out.pcx", DumpMode::Bm, false, P, ".pcx", "OUT.PCX", "", ""},
      {" /x bars.bm out.bmp", DumpMode::Bm, false, P, ".pcx", "OUT.BMP", "", ""},
      {" /b/m bars.bm", DumpMode::Bm, true, B, ".bmp", "bars", "", "bars.txt"},
      {" /m bars.bm d:\\art\\bars.bmp", DumpMode::Bm, false, B, ".bmp", "D:\\ART\\BARS.BMP", "",
       "D:\\ART\\bars.txt"},  // the folder does not exist: the run goes on without a makefile
      {" /m secbase.dlt brf-jan.plt", DumpMode::Delt, true, B, ".bmp", "secbase", "BRF-JAN.PLT",
       "secbase.txt"},
      {" bars.bm out.bm secbase.pal", DumpMode::Bm, false, B, ".bmp", "OUT.BM", "SECBASE.PAL", ""},
      {" x.fme", DumpMode::Fme, false, B, ".bmp", "x", "", ""},
      {" x.anm", DumpMode::Anim, false, B, ".bmp", "x", "", ""},
      {" x.xyz", DumpMode::Bm, false, B, ".bmp", "x", "", ""},
      {" /f x.bm", DumpMode::Fme, false, B, ".bmp", "x", "", ""},
      {" /b/f x.fme", DumpMode::Bm, false, B, ".bmp", "x", "", ""},
      {" /a/l x", DumpMode::Anim, false, B, ".bmp", "x", "", ""},
      {" /l/d x", DumpMode::Lfd, false, B, ".bmp", "", "", ""},
      {" /d/z secbase.dlt", DumpMode::Film, true, B, ".bmp", "secbase", "", "secbase.txt"},
      {" cut.flm", DumpMode::Film, true, B, ".bmp", "cut", "", "cut.txt"},
      {" cut.flm cut.fs", DumpMode::Film, true, B, ".bmp", "CUT.FS", "", "CUT.FS"},
  };
  for (const Case& c : cases) {
    // Each row runs in a temporary folder of its own. In a shared one, the makefile left by one
    // row could stop a later row with the "exists!" error.
    Settings s = settingsOf(c.tail);
    EXPECT_EQ(s.mode, c.mode) << c.tail;
    EXPECT_EQ(s.makefileWanted, c.makefile) << c.tail;
    EXPECT_EQ(s.type, c.type) << c.tail;
    EXPECT_EQ(s.outputExt, c.ext) << c.tail;
    EXPECT_EQ(s.outputName, c.output) << c.tail;
    EXPECT_EQ(s.paletteName, c.palette) << c.tail;
    EXPECT_EQ(s.makefileName, c.makefileName) << c.tail;
    // No row uses /s or /v, so converting stays on and showing stays off throughout.
    EXPECT_TRUE(s.convertPictures && !s.showPictures) << c.tail;
  }
}

// For LFD input the second argument is a folder, so it lands in outputDir and outputName stays
// empty.
TEST(GfxdumpDriver, LfdOutputDirectoryAndSwitchValues) {
  Settings lfd = settingsOf(" dfbrief.lfd out");
  EXPECT_EQ(lfd.mode, DumpMode::Lfd);
  // The folder name is stored in upper case with a backslash added, ready for a file name to be
  // put behind it.
  EXPECT_EQ(lfd.outputDir, "OUT\\");
  EXPECT_EQ(lfd.outputName, "");
  EXPECT_EQ(lfd.makefileName, "");
  // A name that ends in a colon gets no backslash: "c:" becomes "C:", which still means the
  // drive's current folder.
  EXPECT_EQ(settingsOf(" /m dfbrief.lfd c:").outputDir, "C:");
  // The LFD's makefile is named after the input and does not take the output folder as a prefix.
  EXPECT_EQ(settingsOf(" /m dfbrief.lfd c:").makefileName, "dfbrief.txt");

  // Both switches turn the preview on. Only /v also turns the conversion off.
  Settings view = settingsOf(" /v x.bm");
  EXPECT_TRUE(view.showPictures && !view.convertPictures);
  Settings show = settingsOf(" /s x.bm");
  EXPECT_TRUE(show.showPictures && show.convertPictures);

  EXPECT_EQ(settingsOf(" /0=12 x.dlt").backgroundIndex, 12u);
  // 300 does not fit a palette index, so the message is printed and the index stays 0.
  Settings bad = settingsOf(" /0=300 x.dlt");
  EXPECT_EQ(bad.backgroundIndex, 0u);
  // The message is 37 characters long with its LF. Only that much is compared, because the run
  // goes on and may also report the input, which does not exist.
  EXPECT_EQ(bad.console.substr(0, 37), "# of transparent color must be <=255\n");
}

// The missing bars.bmp shows that the makefile is checked before any picture is saved: the run
// stops with neither file written.
TEST(GfxdumpDriver, ExistingMakefileIsNeverOverwritten) {
  TempDir dir;
  writeFile(dir / "bars.bm", singleBm(bars()));
  testkit::writeText(dir / "bars.txt", "mine\r\n");
  DumpRun run = runDump(dir, " /m bars.bm");
  EXPECT_EQ(run.raw, "Error: File bars.txt exists!\r\n");
  EXPECT_EQ(readText(dir / "bars.txt"), "mine\r\n");
  EXPECT_FALSE(fs::exists(dir / "bars.bmp"));
}

// Unlike a makefile that already exists, one that cannot be created does not stop the run. The
// picture is still converted.
TEST(GfxdumpDriver, MakefileThatCannotBeCreatedIsLeftOut) {
  TempDir dir;
  writeFile(dir / "bars.bm", singleBm(bars()));
  fs::create_directory(dir / "bars.txt");  // a folder in the makefile's place
  DumpRun run = runDump(dir, " /m bars.bm");
  // The message has no space before the file name, and the test pins it that way. The saving line
  // ends in a lone CR, which survives the conversion to LF, so that the next status line can
  // overwrite it.
  EXPECT_EQ(run.console, "Can't create makefilebars.txt\nSaving bars.bmp        \r");
  EXPECT_EQ(readFile(dir / "bars.bmp"), testkit::bmpBytes(barsInDefaultColours()));
}

TEST(GfxdumpDriver, OutputTypeFollowsTheSwitchOrThePcxName) {
  struct Case {
    // The file is looked up in lower case although the console shows the typed part in upper case.
    // For " bars.bm out" the console says OUT.bmp, with the added extension in lower case, and the
    // file on disk is out.bmp.
    std::string tail, file;
    bool pcx;
    std::string console;
  } cases[] = {
      {" bars.bm", "bars.bmp", false, "Saving bars.bmp        \r"},
      {" /x bars.bm", "bars.pcx", true, "Saving bars.pcx        \r"},
      {" bars.bm out.pcx", "out.pcx", true, "Saving OUT.PCX        \r"},
      {" /x bars.bm out.bmp", "out.bmp", true, "Saving OUT.BMP        \r"},
      {" bars.bm out", "out.bmp", false, "Saving OUT.bmp        \r"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "bars.bm", singleBm(bars()));
    EXPECT_EQ(runDump(dir, c.tail).console, c.console) << c.tail;
    gfxkit::Picture p = barsInDefaultColours();
    // The contents are compared, not just the name: with /x, out.bmp must hold PCX bytes.
    EXPECT_EQ(readFile(dir / c.file), c.pcx ? testkit::pcxBytes(p) : testkit::bmpBytes(p)) << c.tail;
    // Two entries are the input and one picture, so a second output under another name would fail
    // here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << c.tail;
  }
}

// No screen is passed to runDump, so the preview cannot open. The BM has two pictures, yet the
// message must come once.
TEST(GfxdumpDriver, PreviewThatCannotOpenIsReportedOnce) {
  TempDir dir;
  writeFile(dir / "anim.bm", multipleBm({{bars()}, {bars()}}, 5));
  // /v suppresses the pictures but not the makefile: it still lists anim00.bmp and anim01.bmp,
  // which this run does not write.
  DumpRun view = runDump(dir, " /v/m anim.bm");
  EXPECT_EQ(view.console, "Preview not available: no display in this test\n");
  EXPECT_EQ(testkit::lf(readText(dir / "anim.txt")),
            kHeader + "Animated anim.BM 2 5\nanim00.bmp \nanim01.bmp \n");
  EXPECT_FALSE(fs::exists(dir / "anim00.bmp"));

  fs::remove(dir / "anim.txt");
  // With /s the failed preview is not fatal, and both pictures are saved after the message.
  DumpRun show = runDump(dir, " /s anim.bm");
  EXPECT_EQ(show.console,
            "Preview not available: no display in this test\n"
            "Saving anim00.bmp        \rSaving anim01.bmp        \r");
  EXPECT_TRUE(fs::exists(dir / "anim01.bmp"));
}

TEST(GfxdumpDriver, ViewShowsWithoutSaving) {
  TempDir dir;
  writeFile(dir / "bars.bm", singleBm(bars()));
  FakeScreen screen;
  DumpRun run = runDump(dir, " /v bars.bm", &screen);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(screen.frames.size(), 1u);
  // The first and last events frame the whole preview: a screen that was entered must be left
  // again before the run returns.
  EXPECT_EQ(screen.events.front(), "enter");
  EXPECT_EQ(screen.events.back(), "leave");
  // The single entry is the input itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(GfxdumpDriver, EscInTheFirstPictureEndsWithoutSaving) {
  TempDir dir;
  writeFile(dir / "bars.bm", singleBm(bars()));
  FakeScreen screen;
  // The help does not list q among the preview keys, so it is Esc that ends the run. That happens
  // before the picture is saved, although /s would otherwise convert it.
  screen.keys = {{0, 'q'}, kEsc};
  DumpRun run = runDump(dir, " /s bars.bm", &screen);
  EXPECT_EQ(run.console, "");
  EXPECT_FALSE(fs::exists(dir / "bars.bmp"));
  EXPECT_EQ(screen.events.back(), "leave");
}

// The built program, as a user starts it: help and exit code 0, a real conversion.
TEST(GfxdumpDriver, Executable) {
  TempDir dir;
  const std::string exe = std::string(GFXKIT_BUILD_DIR) + "/gfxdump";
  // Without the program the commands below would fail with confusing shell errors, so the test
  // stops here.
  ASSERT_TRUE(fs::exists(exe));
  // The DOS console, whose bytes the test compares.
  const std::string cd = "cd '" + dir.path().string() + "' && GFXKIT_DOS=1 ";
  EXPECT_EQ(std::system((cd + "'" + exe + "' > help.out").c_str()), 0);
  EXPECT_EQ(testkit::lf(readText(dir / "help.out")), kHelpText);
  // The flag 0x3E marks the picture as transparent, which is what puts "/t" on its makefile line
  // below.
  writeFile(dir / "bars.bm", singleBm(bars(), 0x3E));
  // BARS.BM is typed in upper case while the file is bars.bm, so this also checks that the input
  // is found regardless of case.
  EXPECT_EQ(std::system((cd + "'" + exe + "' -m BARS.BM pic.pcx > run.out").c_str()), 0);
  EXPECT_EQ(readText(dir / "run.out"), "Saving PIC.PCX        \r");
  EXPECT_EQ(readFile(dir / "pic.pcx"), testkit::pcxBytes(barsInDefaultColours()));
  EXPECT_EQ(testkit::lf(readText(dir / "bars.txt")), kHeader + "SIMPLE bars.BM\npic.PCX/t  \n\n");
  // The makefile from the run before stops this one. The exit code is still 0 because GFXKIT_DOS=1
  // is set; the POSIX console would return 1 after an error.
  EXPECT_EQ(std::system((cd + "'" + exe + "' -m bars.bm pic.pcx > again.out").c_str()), 0);
  EXPECT_EQ(readText(dir / "again.out"), "Error: File bars.txt exists!\r\n");
}

}  // namespace

namespace {

// A makefile that cannot be written keeps its fault to itself: the flow's own transfers are not
// blamed for it, and the program says so once, at the end.
TEST(GfxdumpDriver, MakefileWriteFaultIsNotTheInputsFault) {
  testkit::TempDir dir;
  const testkit::FileSizeLimit full(1);  // the input's one byte fits, the makefile's lines do not
  std::ostringstream out;
  gfxkit::DumperContext ctx(out, dir.path());
  ctx.makefileWanted = true;
  testkit::writeFile(dir / "in.bm", {1});
  gfxkit::DataFile input;
  ASSERT_EQ(gfxkit::openInput(ctx, input, "IN.BM", ""), gfxkit::kOk);
  ASSERT_TRUE(gfxkit::createExact(ctx, ctx.makefile, "FULL.TXT"));
  // 70000 characters are far beyond the one-byte limit, so the write is bound to fail.
  gfxkit::writeMakefileLine(ctx, std::string(70000, 'x'));
  EXPECT_TRUE(ctx.makefileFailed);
  // The failed line must leave no fault pending on the input.
  EXPECT_EQ(gfxkit::takeIoError(input), 0);
  uint8_t two[2];
  // Two bytes are asked of a one-byte file, so one arrives and the input now has a fault waiting
  // to be taken.
  EXPECT_EQ(gfxkit::readChecked(input, two, 2),
            1u);  // a short read of the flow, still to be reported, survives the line
  // A second failing makefile line must not wipe out the input's pending fault, which the next
  // check still finds.
  gfxkit::writeMakefileLine(ctx, std::string(70000, 'x'));
  EXPECT_EQ(gfxkit::takeIoError(input), 1);
  EXPECT_EQ(out.str(), "");
}

}  // namespace

namespace {

// An input whose reads fail (here /proc/self/mem at offset 0) is the flow's fault, reported by
// the flow; the makefile written beside it has no fault of its own to report.
TEST(GfxdumpDriver, AnInputReadErrorIsNotBlamedOnTheMakefile) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  // The wording depends on how each format's reader treats a failed read: BM finds no valid
  // header, ANIM and LFD report a read fault, and FILM reports an early end.
  const std::pair<const char*, const char*> cases[] = {
      {"bad.bm", "Error: Not a BM file file: BAD.BM\n"},
      {"bad.anm", "Error: Read fault file: BAD.ANM\n"},
      {"bad.flm", "Processing BAD.FLM\nError: Unexpected EOF file: BAD.FLM\n"},
      {"bad.lfd", "Error: Read fault file: BAD.LFD\n"},
  };
  for (const auto& [name, console] : cases) {
    testkit::TempDir dir;
    fs::create_symlink("/proc/self/mem", dir / name);
    // The whole console text is compared, so an extra message about the makefile would fail the
    // case.
    EXPECT_EQ(testkit::gfxdumpIn(dir, std::string(" /m ") + name), console) << name;
  }
}

}  // namespace
