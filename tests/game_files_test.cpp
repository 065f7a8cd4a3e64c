// Files in the forms the game reads and its own files hold, built byte by byte: each is dumped
// with its makefile and packed back, and comes back byte for byte (or, where the suite codes a
// form its own way, as the same picture).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/gfxdump_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace gfxdumptest;
using testkit::Bytes;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

gfx::Picture picture(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) { return (x * 29 + y * 7 + seed * 53) & 0xFF; });
}

// Dumps name with /m (and extra words), removes it and runs the makefile; the console of both.
std::string dumpAndPack(const TempDir& dir, const std::string& name, const std::string& extra = "") {
  std::string console = runDump(dir, " /m " + name + extra).console;
  fs::remove(dir / name);
  const std::string base = name.substr(0, name.find('.'));
  console += testkit::gfxpackIn(dir, " " + base + ".txt");
  return console;
}

TEST(GameBmTransparency, EveryValueSurvivesDumpAndPack) {
  for (unsigned value = 0; value < 256; ++value) {
    TempDir dir;
    const std::vector<uint8_t> single = singleBm(picture(5, 3, value), uint8_t(value));
    writeFile(dir / "one.bm", single);
    const std::string console = dumpAndPack(dir, "one.bm");
    EXPECT_EQ(readFile(dir / "one.bm"), single) << value << "\n" << console;
  }
}

TEST(GameBmTransparency, EveryValueSurvivesInSubBitmaps) {
  // A BM holds at most 255 sub-bitmaps: the values in two halves, as a switch and as an animation.
  for (unsigned half = 0; half < 2; ++half) {
    std::vector<SubBitmap> subs;
    for (unsigned value = half * 128; value < half * 128 + 128; ++value)
      subs.push_back({picture(2, 1 + value % 3, value), uint8_t(value)});
    const uint8_t rate = half == 0 ? 0 : 7;
    TempDir dir;
    const std::vector<uint8_t> bm = multipleBm(subs, rate);
    writeFile(dir / "many.bm", bm);
    const std::string console = dumpAndPack(dir, "many.bm");
    EXPECT_EQ(readFile(dir / "many.bm"), bm) << int(rate) << "\n" << console;
  }
}

// The makefile forms of the byte and what GFXPACK says while it writes them: the game shows colour
// 0 as see-through when bit 3 is set.
TEST(GameBmTransparency, MakefileFormsAndWritingLines) {
  struct Case {
    uint8_t value;
    std::string pictureLine;
    std::string writing;
  };
  const Case cases[] = {
      {0x36, "one.bmp \n", "Writing ONE.BM: Simple\n"},
      {0x3E, "one.bmp/t  \n", "Writing ONE.BM: Transparent\n"},
      {0x08, "one.bmp/t=$08  \n", "Writing ONE.BM: Transparent\n"},
      {0x1E, "one.bmp/t=$1E  \n", "Writing ONE.BM: Transparent\n"},
      {0x00, "one.bmp/t=$00  \n", "Writing ONE.BM: Simple\n"},
      {0xF7, "one.bmp/t=$F7  \n", "Writing ONE.BM: Simple\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "one.bm", singleBm(picture(4, 4, 1), c.value));
    runDump(dir, " /m one.bm");
    EXPECT_EQ(testkit::lf(testkit::readText(dir / "one.txt")), kHeader + "SIMPLE one.BM\n" + c.pictureLine + "\n")
        << int(c.value);
    const std::string console = testkit::gfxpackIn(dir, " one.txt");
    EXPECT_NE(console.find(c.writing), std::string::npos) << int(c.value) << "\n" << console;
  }
}

TEST(GameBmTransparency, CommandLineTakesAValueAndRefusesABadOne) {
  TempDir dir;
  gfx::Picture p = picture(3, 3, 2);
  p.palette = gfx::defaultPalette();
  writeFile(dir / "a.bmp", testkit::bmpBytes(p));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /t=8 a.bmp a.bm"), "Writing A.BM: Transparent\n");
  EXPECT_EQ(readFile(dir / "a.bm").at(12), 0x08);
  EXPECT_EQ(testkit::gfxpackIn(dir, " /t=$1e a.bmp b.bm"), "Writing B.BM: Transparent\n");
  EXPECT_EQ(readFile(dir / "b.bm").at(12), 0x1E);
  EXPECT_EQ(testkit::gfxpackIn(dir, " /t=256 a.bmp c.bm"), "Error: Bad transparency value: 256\n");
  EXPECT_FALSE(fs::exists(dir / "c.bm"));
  testkit::writeText(dir / "m.txt", "SIMPLE d.bm\r\na.bmp /t=x9\r\n\r\nSIMPLE e.bm\r\na.bmp /t=-1\r\n\r\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " m.txt"),
            "Syntax: Bad transparency value: X9 line: 2\nDeleting D.BM\n"
            "Syntax: Bad transparency value: -1 line: 5\nDeleting E.BM\n");
}

}  // namespace

namespace {

// Single BMs that only the second width field tells from the multiple form.
TEST(GameBmForms, SingleBmsOnePixelWideAreReadAsSingle) {
  for (unsigned height : {1u, 2u, 64u, 300u}) {
    TempDir dir;
    const gfx::Picture p = picture(1, height, height);
    const std::vector<uint8_t> bm = singleBm(p, 0x3E);
    writeFile(dir / "thin.bm", bm);
    const std::string console = dumpAndPack(dir, "thin.bm");
    EXPECT_EQ(console.find("Read fault"), std::string::npos) << height << "\n" << console;
    EXPECT_EQ(readFile(dir / "thin.bm"), bm) << height << "\n" << console;
  }
}

}  // namespace
