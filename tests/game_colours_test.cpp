// The game's colours through the programs: colormaps dumped, packed and made for a palette,
// colour cycles through PLTs and GIMP palettes, the warnings of what the game misreads, and the
// header bytes of real files (a BM's second size, a GOB's byte after "GOB") kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfxkit/formats/cmp.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/plt.h"
#include "gfxkit/palette.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using Row = std::vector<uint8_t>;

// A palette of distinct colours, 6-bit as a PAL holds them.
Row palBytes() {
  Row pal(768);
  for (unsigned i = 0; i < 256; ++i) {
    pal[3 * i] = uint8_t(i % 64);
    pal[3 * i + 1] = uint8_t((i / 4) % 64);
    pal[3 * i + 2] = uint8_t((i * 7) % 64);
  }
  return pal;
}

gfxkit::Palette palOf(const Row& bytes) {
  gfxkit::Palette palette;
  EXPECT_TRUE(gfxkit::decodePal(bytes, palette).ok());
  return palette;
}

TEST(GameColours, ColormapsAreMadeDumpedAndPackedBackByteForByte) {
  testkit::TempDir dir;
  const Row pal = palBytes();
  testkit::writeFile(dir / "level.pal", pal);
  EXPECT_EQ(testkit::gfxpackIn(dir, " /k level.pal"), "Writing level.cmp\n");
  const Row made = testkit::readFile(dir / "level.cmp");
  EXPECT_EQ(made, gfxkit::encodeCmpFile(gfxkit::generateCmp(palOf(pal))));

  // A model gives colours 0 to 31 and the ramp.
  gfxkit::CmpFile model = gfxkit::generateCmp(palOf(pal));
  for (auto& table : model.tables) table[5] = 5;
  model.ramp.fill(9);
  testkit::writeFile(dir / "model.cmp", gfxkit::encodeCmpFile(model));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /k level.pal other.cmp model.cmp"), "Writing OTHER.CMP\n");
  EXPECT_EQ(testkit::readFile(dir / "other.cmp"),
            gfxkit::encodeCmpFile(gfxkit::generateCmp(palOf(pal), &model)));

  // Dumped to the picture of its tables and its ramp in the makefile, and back.
  for (const char* name : {"level.cmp", "model.cmp"}) {
    SCOPED_TRACE(name);
    const Row original = testkit::readFile(dir / name);
    for (const char* old : {"level.txt", "model.txt", "tables.bmp"}) fs::remove(dir / old);
    EXPECT_EQ(testkit::gfxdumpIn(dir, std::string(" /m ") + name + " tables level.pal"),
              "Saving TABLES.bmp        \r");
    const std::string makefile =
        testkit::lf(testkit::readText(dir / (fs::path(name).stem().string() + ".txt")));
    EXPECT_NE(makefile.find("\nCMP " + fs::path(name).stem().string() + ".CMP\ntables.bmp\n"),
              std::string::npos)
        << makefile;
    fs::remove(dir / name);
    const std::string console = testkit::gfxpackIn(dir, " " + fs::path(name).stem().string() + ".txt");
    EXPECT_EQ(testkit::readFile(dir / name), original) << console;
  }
}

TEST(GameColours, ColormapBlocksAndFilesTheGameMisreadsAreSaid) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "level.pal", palBytes());
  ASSERT_EQ(testkit::gfxpackIn(dir, " /k level.pal"), "Writing level.cmp\n");
  ASSERT_EQ(testkit::gfxdumpIn(dir, " /m level.cmp tables"), "Saving TABLES.bmp        \r");
  const std::string makefile = testkit::readText(dir / "level.txt");
  const std::string ramp = makefile.substr(makefile.find("tables.bmp\r\n") + 12);
  const std::string header = makefile.substr(0, makefile.find("tables.bmp"));
  const gfxkit::Picture wide = testkit::makePicture(255, 32, [](unsigned, unsigned) { return 40; });
  testkit::writeFile(dir / "wide.bmp", testkit::bmpBytes(wide));
  const gfxkit::Picture hud = testkit::makePicture(256, 32, [](unsigned x, unsigned y) {
    return y == 3 && x == 100 ? 26 : x;  // table 3 shows colour 100 as 26, which the HUD rewrites
  });
  testkit::writeFile(dir / "hud.bmp", testkit::bmpBytes(hud));
  const std::string kept = "Not written: LEVEL.CMP (the earlier file is kept)\n";
  std::string down = ramp;
  down.replace(0, 1, "9");  // the ramp starts at 9, then goes down to 0
  struct Case {
    const char* what;
    std::string block;
    std::string console;
  } cases[] = {
      {"a picture of another size", "wide.bmp\r\n" + ramp,
       "Error: The picture of a colormap is 256 x 32 pixels, not 255 x 32 line: 8\n" + kept},
      {"a ramp value past 255", "tables.bmp\r\n256" + ramp.substr(1),
       "Syntax: Bad light ramp value: 256 line: 9\n" + kept},
      {"a ramp line of 33 values",
       "tables.bmp\r\n" + ramp.substr(0, ramp.find("\r\n")) + " 1" + ramp.substr(ramp.find("\r\n")),
       "Syntax: More than 32 light ramp values on the line line: 9\n" + kept},
      {"a world colour shown as a HUD colour", "hud.bmp\r\n" + ramp,
       "Writing LEVEL.CMP\nWarning: Light 3 shows colour 100 as 26, a colour the HUD rewrites file: "
       "LEVEL.CMP\n"},
      {"a ramp that goes down", "tables.bmp\r\n" + down, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::writeText(dir / "level.txt", header + c.block);
    const std::string console = testkit::gfxpackIn(dir, " level.txt");
    if (c.console.empty()) {
      EXPECT_NE(console.find("Warning: Light ramp goes down"), std::string::npos) << console;
      EXPECT_TRUE(fs::exists(dir / "level.cmp"));
    } else {
      EXPECT_EQ(console, c.console);
    }
  }
  // A file shorter than a CMP is refused by name.
  testkit::writeFile(dir / "short.cmp", Row(8319, 1));
  EXPECT_EQ(testkit::gfxdumpIn(dir, " short.cmp"),
            "Error: Colormap shorter than 8320 bytes file: SHORT.CMP\n");
  EXPECT_FALSE(fs::exists(dir / "short.bmp"));
}

// A cut scene's palette keeps its range and colour cycles PLT to PLT, and through a GIMP palette,
// whose comments carry them; a cycle of rate 0 is warned of where a PLT is written.
TEST(GameColours, ColourCyclesGoThroughPltsAndGimpPalettes) {
  testkit::TempDir dir;
  gfxkit::PltFile plt;
  plt.first = 16;
  plt.last = 200;
  for (unsigned i = 16; i <= 200; ++i) plt.palette.rgb[3 * i] = uint8_t(i);
  plt.cycles = {{10, 32, 47}, {0, 48, 63}};
  const Row original = gfxkit::encodePltFile(plt);
  testkit::writeFile(dir / "cut.plt", original);
  const std::string warning = "Warning: Colour cycle 2 of rate 0, which crashes the game file: ";
  EXPECT_EQ(testkit::gfxdumpIn(dir, " cut.plt same.plt"),
            "Warning: Not a full pallette CUT.PLTWriting SAME.PLT\n" + warning + "SAME.PLT\n");
  EXPECT_EQ(testkit::readFile(dir / "same.plt"), original);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " cut.plt cut.gpl"),
            "Warning: Not a full pallette CUT.PLTWriting CUT.GPL\n");
  const std::string gimp = testkit::readText(dir / "cut.gpl");
  EXPECT_NE(gimp.find("#\n# PLT colours 16 to 200\n# PLT cycle rate 10 colours 32 to 47\n"
                      "# PLT cycle rate 0 colours 48 to 63\n  0   0   0\tIndex 0\n"),
            std::string::npos)
      << gimp;
  EXPECT_EQ(testkit::gfxdumpIn(dir, " cut.gpl back.plt"), "Writing BACK.PLT\n" + warning + "BACK.PLT\n");
  EXPECT_EQ(testkit::readFile(dir / "back.plt"), original);
  // A palette of other forms becomes a PLT of the whole range with its count byte, no cycles.
  testkit::writeFile(dir / "level.pal", palBytes());
  EXPECT_EQ(testkit::gfxdumpIn(dir, " level.pal whole.plt"), "Writing WHOLE.PLT\n");
  EXPECT_EQ(testkit::readFile(dir / "whole.plt").size(), 771u);
}

// A menu's LFD (one without a FILM) whose palette does not start at colour 0 is misread by the
// game's menus: gfxpack says so when it writes one, gfxdump when it splits one.
TEST(GameColours, AMenusPaletteThatDoesNotStartAtZeroIsSaid) {
  testkit::TempDir dir;
  gfxkit::PltFile plt;
  plt.first = 16;
  plt.last = 255;
  testkit::writeFile(dir / "menu.plt", gfxkit::encodePltFile(plt));
  plt.first = 0;
  testkit::writeFile(dir / "zero.plt", gfxkit::encodePltFile(plt));
  const std::string warning =
      "Warning: PLTT menu: Palette from colour 16, shown from colour 0 in a menu file: MENU.LFD\n";
  testkit::writeText(dir / "make.txt", "LFD menu.lfd 2\r\nmenu.plt\r\nzero.plt\r\n\r\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " make.txt"),
            "Writing MENU.LFD\nAdding MENU.PLT\nAdding ZERO.PLT\n" + warning);
  fs::create_directory(dir / "out");
  EXPECT_EQ(testkit::gfxdumpIn(dir, " menu.lfd out"),
            warning + "Writing OUT\\menu.plt\nWriting OUT\\zero.plt\n");
}

TEST(GameColours, RealFilesHeaderBytesComeBack) {
  testkit::TempDir dir;
  // A BM whose header stores 0 x 0 as its second size, as the game's small ones do.
  const gfxkit::Picture small =
      testkit::makePicture(2, 2, [](unsigned x, unsigned y) { return 1 + x + 2 * y; });
  testkit::writeFile(dir / "small.bmp", testkit::bmpBytes(small));
  ASSERT_EQ(testkit::gfxpackIn(dir, " /t small.bmp small.bm"), "Writing SMALL.BM: Transparent\n");
  Row bm = testkit::readFile(dir / "small.bm");
  std::fill(bm.begin() + 8, bm.begin() + 12, 0);
  testkit::writeFile(dir / "small.bm", bm);
  ASSERT_EQ(testkit::gfxdumpIn(dir, " /m small.bm"), "Saving small.bmp        \r");
  EXPECT_NE(testkit::readText(dir / "small.txt").find("\r\nsmall.bmp/t /2=0,0  \r\n"), std::string::npos);
  fs::remove(dir / "small.bm");
  EXPECT_EQ(testkit::gfxpackIn(dir, " small.txt"), "Writing SMALL.BM: Transparent\n");
  EXPECT_EQ(testkit::readFile(dir / "small.bm"), bm);
  testkit::writeText(dir / "bad.txt", "SIMPLE bad.bm\r\nsmall.bmp /2=65534,2\r\n\r\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " bad.txt"),
            "Syntax: Bad second size value: 65534,2 line: 2\nDeleting BAD.BM\n");

  // A GOB whose byte after "GOB" is not the game's 0x0A: read with a warning, rebuilt with it.

  testkit::writeText(dir / "g.txt", "GOB odd.gob 1 /g=$0B\r\nsmall.bm\r\n\r\n");
  const std::string warning = "Warning: GOB signature ends in 0x0B, not 0x0A file: ODD.GOB\n";
  EXPECT_EQ(testkit::gfxpackIn(dir, " g.txt"), "Writing ODD.GOB\n" + warning + "Adding SMALL.BM\n");
  const Row gob = testkit::readFile(dir / "odd.gob");
  ASSERT_GE(gob.size(), 4u);
  EXPECT_EQ(gob[3], 0x0B);
  fs::create_directory(dir / "members");
  fs::remove(dir / "odd.txt");
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m odd.gob members"), warning + "Writing MEMBERS\\SMALL.BM\n");
  EXPECT_NE(testkit::readText(dir / "odd.txt").find("\r\nGOB odd.GOB 1 /g=$0B\r\n"), std::string::npos);
  fs::remove(dir / "odd.gob");
  (void)testkit::gfxpackIn(dir, " odd.txt");
  EXPECT_EQ(testkit::readFile(dir / "odd.gob"), gob);
}

// The game keeps 16 bits of a frame's place: a WAX frame placed outside them is warned of.
TEST(GameColours, WaxFramesPlacedPastSixteenBitsAreSaid) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "c.bmp",
                     testkit::bmpBytes(testkit::makePicture(3, 4, [](unsigned, unsigned) { return 7; })));
  testkit::writeText(dir / "s.txt",
                     "WAX s\r\nWAXES 1\r\n0: SEQ8=0,0,0,0,0,0,0,0\r\nSEQS 1\r\n0: FRAMES=0\r\nFRAMES 1\r\n"
                     "0: CELL=0 X=-70000\r\nCELLS 1\r\n0: BMP=c\r\n\r\n");
  const std::string console = testkit::sprpackIn(dir, " s.txt");
  EXPECT_NE(
      console.find("Warning: Frame 0: X shift -70000 outside -32768..32767, placed at -4464 by the game "
                   "file: S.wax\n"),
      std::string::npos)
      << console;
  EXPECT_TRUE(fs::exists(dir / "s.wax"));
}

}  // namespace
