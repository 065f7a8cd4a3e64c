// GFXPACK's DELT flows and GFXDUMP's DELT flow, run whole in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "cli/dump/dumper.h"
#include "cli/pack/packer.h"
#include "gfxkit/palette.h"
#include "support/testkit.h"

namespace {
namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::readFile;
using testkit::readText;
using testkit::TempDir;
using testkit::writeFile;
using Row = std::vector<uint8_t>;

// 4 x 3, background 0: a run of three 9s on line 1 from x 1.
gfxkit::Picture runPicture() {
  return testkit::makePicture(4, 3, [](unsigned x, unsigned y) { return y == 1 && x >= 1 ? 9 : 0; });
}
const Row kRunDelt = Bytes().u16(1).u16(1).u16(3).u16(1).u16(7).u16(1).u16(1).u8(7).u8(9).u16(0).v;

// Colours 1 (black) and 2 (light grey) of the picture's own palette: black is nearest to the
// target's transparent colour 0.
gfxkit::Picture greyAndBlack() {
  gfxkit::Picture p = testkit::makePicture(3, 1, [](unsigned x, unsigned) { return x == 1 ? 1 : 2; });
  for (unsigned c = 0; c < 3; ++c) {
    p.palette.entry(1)[c] = 0;
    p.palette.entry(2)[c] = 200;
  }
  return p;
}

TEST(DeltPack, CommandLine) {
  TempDir dir;
  writeFile(dir / "pic.bmp", testkit::bmpBytes(runPicture()));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /d pic.bmp"), "Writing pic.dlt\n");
  EXPECT_EQ(readFile(dir / "pic.dlt"), kRunDelt);
  EXPECT_EQ(testkit::gfxpackIn(dir, " pic.bmp out.dlt"), "Writing OUT.DLT\n");
  EXPECT_EQ(readFile(dir / "out.dlt"), kRunDelt);

  // With /0=255, colour 0 is stored and colour 255 is the background.
  writeFile(dir / "inv.bmp", testkit::bmpBytes(testkit::makePicture(
                                 3, 2, [](unsigned x, unsigned y) { return y == 1 && x == 2 ? 0 : 255; })));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /0=255 inv.bmp inv.dlt"), "Writing INV.DLT\n");
  EXPECT_EQ(readFile(dir / "inv.dlt"),
            Bytes().u16(2).u16(1).u16(2).u16(1).u16(2).u16(2).u16(1).u8(0).u16(0).v);
}

TEST(DeltPack, SolidSwitchKeepsPixelsOffTheTransparentColour) {
  TempDir dir;
  writeFile(dir / "pic.bmp", testkit::bmpBytes(greyAndBlack()));
  writeFile(dir / "pal.plt", testkit::greyPlt());
  // The grey of the picture's index 2 is the palette's own grey at 2, so it keeps its index.
  // Without /S black becomes colour 0 and so background: two one-pixel spans of colour 2.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /d pic.bmp pic.dlt pal"), "Converting palette...\nWriting PIC.DLT\n");
  EXPECT_EQ(
      readFile(dir / "pic.dlt"),
      Bytes().u16(0).u16(0).u16(2).u16(0).u16(2).u16(0).u16(0).u8(2).u16(2).u16(2).u16(0).u8(2).u16(0).v);
  // With /S it goes to 32, the nearest other colour: one raw span.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /d/s pic.bmp pic.dlt pal"), "Converting palette...\nWriting PIC.DLT\n");
  EXPECT_EQ(readFile(dir / "pic.dlt"),
            Bytes().u16(0).u16(0).u16(2).u16(0).u16(6).u16(0).u16(0).u8(2).u8(32).u8(2).u16(0).v);
}

TEST(DeltPack, TooWidePictureIsRefusedAndDeleted) {
  TempDir dir;
  writeFile(dir / "wide.bmp",
            testkit::bmpBytes(testkit::makePicture(32512, 1, [](unsigned, unsigned) { return 3; })));
  // On the command line the limit is met before the output is created.
  EXPECT_EQ(testkit::gfxpackIn(dir, " wide.bmp wide.dlt"),
            "Error: Picture wider than 32511 pixels file: WIDE.BMP\n");
  EXPECT_FALSE(fs::exists(dir / "wide.dlt"));

  testkit::writeText(dir / "make.txt", "DELT WIDE.DLT\r\nwide.bmp\r\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " make.txt"),
            "Writing WIDE.DLT\nError: Picture wider than 32511 pixels file: WIDE.BMP\n line: 2\nDeleting "
            "WIDE.DLT\n");
  EXPECT_FALSE(fs::exists(dir / "wide.dlt"));
}

TEST(DeltPack, Blocks) {
  TempDir dir;
  writeFile(dir / "pic.bmp", testkit::bmpBytes(runPicture()));
  writeFile(dir / "grey.bmp", testkit::bmpBytes(greyAndBlack()));
  writeFile(dir / "pal.plt", testkit::greyPlt());
  testkit::writeText(dir / "make.txt",
                     "DELT one.dlt\r\n"
                     "pic.bmp /0=5 # the transparent colour comes from the command line only\r\n"
                     "extra line, skipped\r\n"
                     "\r\n"
                     "DELT two\r\n"
                     "missing.bmp\r\n"
                     "\r\n"
                     "delt three.dlt\r\n"
                     "-s grey.bmp pal\r\n"
                     "\r\n"
                     "DELT four.dlt\r\n"
                     "grey.bmp pal.plt\r\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " make.txt"),
            "Writing ONE.DLT\n"
            "Error opening file MISSING.BMP line: 6\n"
            "Deleting TWO.dlt\n"
            "Converting palette...\n"
            "Writing THREE.DLT\n"
            "Converting palette...\n"
            "Writing FOUR.DLT\n");
  EXPECT_EQ(readFile(dir / "one.dlt"), kRunDelt);
  EXPECT_FALSE(fs::exists(dir / "two.dlt"));
  EXPECT_EQ(readFile(dir / "three.dlt"),
            Bytes().u16(0).u16(0).u16(2).u16(0).u16(6).u16(0).u16(0).u8(2).u8(32).u8(2).u16(0).v);
  EXPECT_EQ(
      readFile(dir / "four.dlt"),
      Bytes().u16(0).u16(0).u16(2).u16(0).u16(2).u16(0).u16(0).u8(2).u16(2).u16(2).u16(0).u8(2).u16(0).v);
}

const std::string kHeader = "#Generated by GFXDUMP\r\n\r\nSET INDIR \r\nSET OUTDIR \r\nSET PALDIR \r\n\r\n";
const Row kSinglePixel = Bytes().u16(10).u16(20).u16(10).u16(20).u16(2).u16(10).u16(20).u8(5).u16(0).v;

gfxkit::Picture singlePixelPicture(uint8_t background, const gfxkit::Palette& palette) {
  gfxkit::Picture p = testkit::makePicture(
      11, 21, [&](unsigned x, unsigned y) { return x == 10 && y == 20 ? 5 : background; });
  p.palette = palette;
  return p;
}

gfxkit::Palette pltPalette() {
  gfxkit::Palette p;
  Row b = testkit::greyPlt();
  std::copy(b.begin() + 2, b.end(), p.rgb.begin());
  return p;
}

TEST(DeltDump, PictureAndMakefile) {
  TempDir dir;
  writeFile(dir / "secbase.dlt", kSinglePixel);
  writeFile(dir / "brf-jan.plt", testkit::greyPlt());
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m secbase.dlt brf-jan.plt"), "Saving secbase.bmp        \r");
  EXPECT_EQ(readFile(dir / "secbase.bmp"), testkit::bmpBytes(singlePixelPicture(0, pltPalette())));
  EXPECT_EQ(readText(dir / "secbase.txt"), kHeader + "DELT secbase.DLT\r\nsecbase.bmp brf-jan.PLT\r\n");
}

TEST(DeltDump, TransparentColourFillsTheUndrawnArea) {
  TempDir dir;
  writeFile(dir / "secbase.dlt", kSinglePixel);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m /0=7 secbase.dlt out.pcx"), "Saving OUT.PCX        \r");
  EXPECT_EQ(readFile(dir / "out.pcx"), testkit::pcxBytes(singlePixelPicture(7, gfxkit::defaultPalette())));
  EXPECT_EQ(readText(dir / "secbase.txt"), kHeader + "DELT secbase.DLT\r\nout.PCX  /0=7\r\n");
  // Without picture files the line names the picture that would have been written.
  fs::remove(dir / "secbase.txt");
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /v/m /0=7 secbase.dlt"),
            "Preview not available: no screen to show it on\n");
  EXPECT_EQ(readText(dir / "secbase.txt"), kHeader + "DELT secbase.DLT\r\nsecbase.bmp  /0=7\r\n");
}

TEST(DeltDump, PaletteNameIsReadAsAnLfdPalette) {
  TempDir dir;
  writeFile(dir / "secbase.dlt", kSinglePixel);
  writeFile(dir / "pal.plt", testkit::greyPlt());
  writeFile(dir / "pal.pal", Row(768, 1));  // must not be taken
  EXPECT_EQ(testkit::gfxdumpIn(dir, " secbase.dlt out pal"), "Saving OUT.bmp        \r");
  EXPECT_EQ(readFile(dir / "out.bmp"), testkit::bmpBytes(singlePixelPicture(0, pltPalette())));
  // A palette that cannot be loaded: the default palette, and the makefile names none.
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m secbase.dlt nothere.plt"),
            "Error opening file NOTHERE.PLTSaving secbase.bmp        \r");
  EXPECT_EQ(readFile(dir / "secbase.bmp"),
            testkit::bmpBytes(singlePixelPicture(0, gfxkit::defaultPalette())));
  EXPECT_EQ(readText(dir / "secbase.txt"), kHeader + "DELT secbase.DLT\r\nsecbase.bmp \r\n");
}

TEST(DeltDump, DamagedDeltWritesNothing) {
  TempDir dir;
  writeFile(dir / "bad.dlt", Bytes().u16(0).u16(0).u16(3).u16(0).u16(9).u16(0).u16(0).u8(0).u16(0).v);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m bad.dlt"), "Error: Bad data file: BAD.DLT\n");
  EXPECT_FALSE(fs::exists(dir / "bad.bmp"));
  EXPECT_EQ(readText(dir / "bad.txt"), "");
  writeFile(dir / "out.dlt", Bytes().u16(0).u16(1).u16(3).u16(1).u16(2).u16(0).u16(0).u8(1).u16(0).v);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " out.dlt"), "Error: Invalid picture - out of bounds file: OUT.DLT\n");
  EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  writeFile(dir / "cut.dlt", Bytes().u16(0).u16(0).u16(3).u16(0).u16(8).v);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " cut.dlt"), "Error: Read fault file: CUT.DLT\n");
  EXPECT_FALSE(fs::exists(dir / "cut.bmp"));
}

// Pictures with runs, literals, gaps and long spans; pixels of 24 to 31 included (no palette
// conversion on the way).
gfxkit::Picture randomPicture(std::mt19937& rng, unsigned w, unsigned h, uint8_t background) {
  return testkit::makePicture(w, h, [&](unsigned x, unsigned y) -> unsigned {
    if (y == 0 || x + 1 == w) return background;  // a margin the rectangle leaves out
    unsigned r = rng() % 12;
    return r < 4 ? background : r < 8 ? 1 + (x / 40 + y) % 5 : rng() % 256;
  });
}

// picture -> DELT -> picture keeps every pixel, and the makefile GFXDUMP writes rebuilds the DELT.
TEST(DeltDump, RoundTrip) {
  std::mt19937 rng(7);
  for (const std::string bg : {"", " /0=7"}) {
    const uint8_t background = bg.empty() ? 0 : 7;
    TempDir packed, dumped;
    gfxkit::Picture original = randomPicture(rng, 300, 40, background);
    writeFile(packed / "art.bmp", testkit::bmpBytes(original));
    ASSERT_EQ(testkit::gfxpackIn(packed, bg + " /d art.bmp scene"), "Writing SCENE.dlt\n");
    const Row delt = readFile(packed / "scene.dlt");
    writeFile(dumped / "scene.dlt", delt);
    ASSERT_EQ(testkit::gfxdumpIn(dumped, bg + " /m scene.dlt"), "Saving scene.bmp        \r");

    // The decoded picture ends at the rectangle's corner (the margin is gone); the rest is equal.
    gfxkit::Picture expected =
        testkit::makePicture(299, 40, [&](unsigned x, unsigned y) { return original.topRow(y)[x]; });
    expected.palette = gfxkit::defaultPalette();
    EXPECT_EQ(readFile(dumped / "scene.bmp"), testkit::bmpBytes(expected)) << bg;

    fs::remove(dumped / "scene.dlt");
    EXPECT_EQ(testkit::gfxpackIn(dumped, bg + " scene.txt"), "Writing SCENE.DLT\n");
    EXPECT_EQ(readFile(dumped / "scene.dlt"), delt) << bg;
  }
}

}  // namespace
