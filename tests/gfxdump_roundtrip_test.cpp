// The round trip: GFXDUMP /m writes pictures and a makefile, GFXPACK on that makefile writes
// the BM again, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/pack/packer.h"
#include "gfxkit/picture.h"
#include "support/gfxdump_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace gfxdumptest;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

// Pixels over the whole byte range, or (for pictures converted to a named palette) only the
// colours the conversion may pick: 0 and 32 to 255.
gfxkit::Picture picture(unsigned w, unsigned h, unsigned seed, bool candidatesOnly = false) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    unsigned v = (x * 29 + y * 7 + seed * 53) & 0xFF;
    return candidatesOnly && v >= 1 && v < 32 ? v + 32 : v;
  });
}

// A PAL file with 256 different colours.
std::vector<uint8_t> distinctPal() {
  std::vector<uint8_t> v;
  for (unsigned i = 0; i < 256; ++i) {
    v.push_back(uint8_t(i & 63));
    v.push_back(uint8_t((i >> 6) * 16 + 5));
    v.push_back(uint8_t(63 - (i & 63)));
  }
  return v;
}

struct Case {
  std::string label;
  std::vector<uint8_t> bm;
  std::string args;  // after the BM's name
  bool palette = false;
};

TEST(GfxdumpRoundTrip, PackingTheWrittenMakefileGivesTheSameBytes) {
  std::vector<SubBitmap> anim = {{picture(4, 6, 1), 0x36}, {picture(9, 2, 2), 0x3E}, {picture(3, 3, 3)}};
  std::vector<SubBitmap> three = {{picture(5, 5, 4)}, {picture(5, 5, 5), 0x3E}, {picture(5, 5, 6)}};
  std::vector<SubBitmap> converted = {{picture(6, 4, 7, true)}, {picture(3, 8, 8, true), 0x3E}};
  std::vector<SubBitmap> many;
  for (unsigned i = 0; i < 130; ++i)
    many.push_back({picture(2 + i % 3, 1 + i % 4, i), uint8_t(i % 5 ? 0x36 : 0x3E)});
  const Case cases[] = {
      {"single", singleBm(picture(17, 9, 1)), ""},
      {"single transparent pcx", singleBm(picture(64, 64, 2), 0x3E), "/x"},
      {"single to a named file", singleBm(picture(3, 300, 3)), "pic.pcx"},
      {"single with palette", singleBm(picture(33, 5, 4, true), 0x3E), "game.pal", true},
      {"animated", multipleBm(anim, 5), ""},
      {"animated pcx", multipleBm(anim, 12), "/x"},
      {"switch of two", multipleBm({anim[0], anim[1]}, 0), ""},
      {"switch of three", multipleBm(three, 0), ""},
      {"animated with palette", multipleBm(converted, 5), "game.pal", true},
      {"no sub-bitmaps", multipleBm({}, 5), ""},
      {"130 sub-bitmaps", multipleBm(many, 7), "zaspi1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "orig.bm", c.bm);
    if (c.palette) writeFile(dir / "game.pal", distinctPal());
    runDump(dir, " /m orig.bm " + c.args);
    ASSERT_TRUE(fs::exists(dir / "orig.txt")) << c.label;
    fs::remove(dir / "orig.bm");
    std::string console = testkit::gfxpackIn(dir, " orig.txt");
    EXPECT_EQ(readFile(dir / "orig.bm"), c.bm) << c.label << "\n" << console;
  }
}

// Both ways round: what GFXPACK writes from pictures, GFXDUMP reads back with the same pixels.
TEST(GfxdumpRoundTrip, PackedPicturesComeBackUnchanged) {
  TempDir dir;
  gfxkit::Picture a = picture(7, 5, 1), b = picture(2, 9, 2);
  a.palette = b.palette = gfxkit::defaultPalette();
  writeFile(dir / "a.bmp", testkit::bmpBytes(a));
  writeFile(dir / "b.pcx", testkit::pcxBytes(b));
  testkit::writeText(dir / "make.txt", "ANIMATED zz.bm 2 5\r\na.bmp\r\n/t b.pcx\r\n\r\n");
  testkit::gfxpackIn(dir, " make.txt");
  ASSERT_TRUE(fs::exists(dir / "zz.bm"));
  runDump(dir, " /m zz.bm");
  EXPECT_EQ(readFile(dir / "zz00.bmp"), testkit::bmpBytes(a));
  EXPECT_EQ(readFile(dir / "zz01.bmp"), testkit::bmpBytes(b));
  EXPECT_EQ(testkit::lf(testkit::readText(dir / "zz.txt")),
            kHeader + "Animated zz.BM 2 5\nzz00.bmp \nzz01.bmp /t  \n");
}

// A picture wider than one strip of columns: the columns of every strip, the last one cut
// short, land in their places in the BM and come back from it.
TEST(GfxdumpRoundTrip, PicturesWiderThanOneStripComeBackUnchanged) {
  TempDir dir;
  gfxkit::Picture p = picture(1100, 1000, 3);
  p.palette = gfxkit::defaultPalette();
  ASSERT_LT(gfxkit::stripColumns(p.width, p.height), 1100u);
  writeFile(dir / "a.bmp", testkit::bmpBytes(p));
  testkit::gfxpackIn(dir, " a.bmp a.bm");
  const std::vector<uint8_t> bm = readFile(dir / "a.bm");
  ASSERT_EQ(bm.size(), 32u + 1100u * 1000u);
  for (unsigned x = 0; x < p.width; ++x)
    for (unsigned y = 0; y < p.height; ++y)
      ASSERT_EQ(bm[32 + size_t(x) * p.height + y], p.row(y)[x]) << x << "," << y;
  runDump(dir, " a.bm b.bmp");
  EXPECT_EQ(readFile(dir / "b.bmp"), testkit::bmpBytes(p));
}

}  // namespace
