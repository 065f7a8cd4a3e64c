// A small file claiming a huge picture costs no memory and writes nothing: the run's limit on
// pixels (GFXKIT_MAX_PIXELS, 16384 x 16384 by default) refuses it before anything is allocated
// or created.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/dosnames.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;

// A PCX header for width x height, with no pixel data, and its palette.
std::vector<uint8_t> hugePcx(unsigned width, unsigned height) {
  Bytes b;
  b.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0).u16(width - 1).u16(height - 1).u16(72).u16(72).zeros(48);
  b.u8(0).u8(1).u16(width).u16(1).zeros(58);
  return b.u8(0x0C).zeros(768).v;
}

// A coded cell (FME) of width x height whose columns all point at one run of zeros.
std::vector<uint8_t> hugeFme(unsigned width, unsigned height) {
  Bytes b;
  b.u32(0).u32(0).u32(0).u32(32).u32(0).u32(0).u32(0).u32(0);  // the frame: cell at 32
  b.u32(width).u32(height).u32(1).u32(0).u32(0).u32(0);        // the cell header
  for (unsigned x = 0; x < width; ++x) b.u32(24 + 4 * width);
  return b.u8(0xFF).v;
}

struct HugeCase {
  const char* what;
  const char* file;
  std::vector<uint8_t> bytes;
  const char* tail;
  const char* console;
};

TEST(PictureLimits, HugeClaimsAreRefusedBeforeAnythingIsAllocated) {
  const HugeCase cases[] = {
      {"PCX of 65535 x 65535", "huge.pcx", hugePcx(65535, 65535), " huge.pcx out.bm",
       "Error: Picture of 4294836225 pixels, more than 268435456 (GFXKIT_MAX_PIXELS) file: HUGE.PCX\n"},
      {"DELT of 32511 x 32768", "huge.dlt", Bytes().u16(0).u16(0).u16(32510).u16(32767).u16(0).v, " huge.dlt",
       "Error: Picture of 1065320448 pixels, more than 268435456 (GFXKIT_MAX_PIXELS) file: HUGE.DLT\n"},
      {"coded FME of 65535 x 65535", "huge.fme", hugeFme(65535, 65535), " huge.fme",
       "Error: Picture of 4294836225 pixels, more than 268435456 (GFXKIT_MAX_PIXELS) file: HUGE.FME\n"},
  };
  for (const HugeCase& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    testkit::writeFile(dir / c.file, c.bytes);
    const std::string console = std::string(c.tail).find(".bm") != std::string::npos
                                    ? testkit::gfxpackIn(dir, c.tail)
                                    : testkit::gfxdumpIn(dir, c.tail);
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(testkit::listFolder(dir.path()), std::vector<std::string>{c.file});
  }
}

TEST(PictureLimits, TheLimitComesFromTheEnvironment) {
  const char* before = std::getenv("GFXKIT_MAX_PIXELS");
  const std::string saved = before ? before : "";
  struct Case {
    const char* value;
    uint64_t limit;
  };
  const Case cases[] = {
      {"1000", 1000}, {"4294836225", 4294836225u}, {"4294836226", 77}, {"0", 77}, {"12x", 77}, {"", 77}};
  for (const Case& c : cases) {
    setenv("GFXKIT_MAX_PIXELS", c.value, 1);
    EXPECT_EQ(gfxkit::maxPixelsFromEnvironment(77), c.limit) << c.value;
  }
  unsetenv("GFXKIT_MAX_PIXELS");
  EXPECT_EQ(gfxkit::maxPixelsFromEnvironment(77), 77u);
  if (before) setenv("GFXKIT_MAX_PIXELS", saved.c_str(), 1);
}

// The cell readers decode a coded column until the cell's height is out, so a tall coded cell
// that the packer writes reads back whole (with the warning that the game's column buffer holds
// 1024 pixels).
TEST(PictureLimits, TallCodedCellsReadBackWhole) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "tall.bmp", testkit::bmpBytes(testkit::makePicture(
                                           1, 6000, [](unsigned, unsigned y) { return y % 7; })));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /f tall.bmp tall.fme"),
            "Writing TALL.FME: Compressed\nWarning: Coded column taller than 1024 pixels file: TALL.FME\n");
  EXPECT_EQ(testkit::gfxdumpIn(dir, " tall.fme tall2.bmp"), "Saving TALL2.BMP        \r");
  testkit::Reader original, dumped;
  ASSERT_EQ(original.read(testkit::readFile(dir / "tall.bmp")), gfxkit::kOk);
  ASSERT_EQ(dumped.read(testkit::readFile(dir / "tall2.bmp")), gfxkit::kOk);
  EXPECT_TRUE(dumped.picture.pixels == original.picture.pixels);
}

}  // namespace
