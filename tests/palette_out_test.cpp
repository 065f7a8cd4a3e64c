// GFXDUMP with a palette as File1: the palette in another form, or a swatch picture of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/names.h"
#include "gfxkit/pictures/png.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

// Runs the dump command on a made-up palette and checks what it writes by reading the files back.
// The palette holds 768 bytes of 0 to 63, so multiplying by 4 to get 8-bit colours gives at most
// 252 and never wraps. One test follows the bytes through the other palette forms and back, the
// other reads each swatch picture and compares its size, colours and pixels. Each test works in
// its own temporary folder.
std::vector<uint8_t> levelPal() {
  std::vector<uint8_t> v(768);
  for (unsigned i = 0; i < 768; ++i) v[i] = uint8_t((i * 7 + i / 3) % 64);
  return v;
}

TEST(PaletteOut, PalToPltAndBackGivesTheSameBytes) {
  testkit::TempDir dir;
  const std::vector<uint8_t> pal = levelPal();
  testkit::writeFile(dir / "level.pal", pal);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " level.pal out.plt"), "Writing OUT.PLT\n");
  // The expected file is built by hand: two leading bytes, 768 scaled colours and one closing
  // byte, 771 in all.
  std::vector<uint8_t> plt{0, 255};
  for (uint8_t b : pal) plt.push_back(uint8_t(b * 4));
  plt.push_back(0);  // the count of colour cycles, which the game reads after the colours
  EXPECT_EQ(testkit::readFile(dir / "out.plt"), plt);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " out.plt back.pal"), "Writing BACK.PAL\n");
  EXPECT_EQ(testkit::readFile(dir / "back.pal"), pal);
  // The other forms read back to the same palette.
  for (const char* form : {"g.gpl", "p.act"}) {
    SCOPED_TRACE(form);
    (void)testkit::gfxdumpIn(dir, std::string(" level.pal ") + form);
    // Each form reads back into a file of its own, again1.pal or again2.pal, so the second pass
    // cannot be satisfied by what the first one left.
    const std::string again =
        std::string("again") + (std::string(form).ends_with(".gpl") ? "1" : "2") + ".pal";
    EXPECT_EQ(testkit::gfxdumpIn(dir, std::string(" ") + form + " " + again),
              "Writing " + gfxkit::upperCase(again) + "\n");
    EXPECT_EQ(testkit::readFile(dir / again), pal);
  }
  EXPECT_FALSE(fs::exists(dir / "level.txt"));
}

TEST(PaletteOut, SwatchPictureInEachFormat) {
  testkit::TempDir dir;
  const std::vector<uint8_t> pal = levelPal();
  testkit::writeFile(dir / "level.pal", pal);
  struct Case {
    std::string tail, file;
  };
  std::vector<Case> cases = {{" level.pal", "level.bmp"},
                             {" /x level.pal", "level.pcx"},
                             {" level.pal sw.pcx", "sw.pcx"},
                             {" level.pal sw.bmp", "sw.bmp"}};
  if (gfxkit::pngAvailable()) {
    cases.push_back({" /p level.pal", "level.png"});
    cases.push_back({" level.pal sw.png", "sw.png"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    (void)testkit::gfxdumpIn(dir, c.tail);
    ASSERT_TRUE(fs::exists(dir / c.file));
    testkit::Reader r(gfxkit::upperCase(c.file));
    ASSERT_EQ(r.read(testkit::readFile(dir / c.file)), gfxkit::kOk);
    ASSERT_EQ(r.picture.width, 128);
    ASSERT_EQ(r.picture.height, 128);
    for (unsigned i = 0; i < 768; ++i) EXPECT_EQ(r.picture.palette.rgb[i], uint8_t(pal[i] * 4)) << i;
    // The swatches are 16 to a row, each 8 x 8 pixels, in index order from the top left: pixel
    // (20, 9) lies in row 1, column 2, so it must hold 18.
    for (unsigned y = 0; y < 128; ++y)
      for (unsigned x = 0; x < 128; ++x)
        ASSERT_EQ(r.picture.topRow(y)[x], y / 8 * 16 + x / 8) << x << ',' << y;
  }
}

}  // namespace
