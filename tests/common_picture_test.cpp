/*
 * Checks that pictures keep their pixels on the way between memory, BMP or PCX bytes and the disk.
 * Generated pictures are the reference: their encoded bytes are read back through the library, and
 * files the library writes must match those bytes exactly. Both ways first need a file opened or
 * created through a ToolContext, which ties names to a temporary folder and collects the console
 * text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/picture_io.h"
#include "support/testkit.h"

namespace {

TEST(CommonPicture, RowsAreStoredBottomFirstAndColumnsComeOutBottomFirst) {
  const gfxkit::Picture p = testkit::makePicture(3, 2, [](unsigned x, unsigned y) { return 10 * y + x; });
  // Image row 1 (the bottom one) is memory row 0.
  EXPECT_EQ(p.pixels, (std::vector<uint8_t>{10, 11, 12, 0, 1, 2}));
  uint8_t column[2] = {};
  // Column 2 takes pixels[2] = 12 and then pixels[3 + 2] = 2, one byte per row, so the buffer
  // needs room for the picture's height.
  gfxkit::extractColumn(p, 2, column);
  EXPECT_EQ(column[0], 12);
  EXPECT_EQ(column[1], 2);
}

TEST(CommonPicture, ReadPictureChoosesByExtensionOrSetting) {
  testkit::TempDir dir;
  const gfxkit::Picture p = testkit::makePicture(5, 3, [](unsigned x, unsigned y) { return x * 40 + y; });
  testkit::writeFile(dir / "a.pcx", testkit::pcxBytes(p));
  testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(p));
  testkit::writeFile(dir / "c.dat", testkit::pcxBytes(p));
  struct Case {
    std::string name;
    bool forcePcx;
    std::string console;
  };
  // c.dat holds PCX bytes under an extension that names neither format: it loads with forcePcx and
  // otherwise goes to the BMP reader, which rejects it. The setting also beats a .bmp extension,
  // so B.BMP then fails as PCX.
  const Case cases[] = {
      {"A.PCX", false, ""},
      {"a.Pcx", false, ""},
      {"B.BMP", false, ""},
      {"C.DAT", true, ""},
      {"C.DAT", false, "Error: Not a BMP file: C.DAT\n"},
      {"B.BMP", true, "Error: Only PCX version 5 is supported file: B.BMP\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    gfxkit::ToolContext ctx(out, dir.path());
    gfxkit::DataFile file;
    ASSERT_EQ(gfxkit::openInput(ctx, file, c.name, ".bmp"), gfxkit::kOk);
    gfxkit::Picture q;
    EXPECT_EQ(gfxkit::readPicture(ctx, file, q, c.forcePcx), c.console.empty() ? gfxkit::kOk : gfxkit::kFail)
        << c.name;
    EXPECT_EQ(testkit::lf(out.str()), c.console) << c.name;
    if (c.console.empty()) {
      EXPECT_EQ(q.pixels, p.pixels) << c.name;
    }
  }
}

TEST(CommonPicture, SavePictureShowsAProgressLineAndWritesTheChosenFormat) {
  testkit::TempDir dir;
  std::ostringstream out;
  gfxkit::ToolContext ctx(out, dir.path());
  const gfxkit::Picture p = testkit::makePicture(4, 4, [](unsigned x, unsigned y) { return x ^ y; });
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::createOutput(ctx, file, "ZASPIN00", ".bmp"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::savePicture(ctx, file, p, gfxkit::PictureType::Bmp, true), gfxkit::kOk);
  (void)file.close();
  ASSERT_EQ(gfxkit::createOutput(ctx, file, "CELL000.PCX", ".bmp"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::savePicture(ctx, file, p, gfxkit::PictureType::Pcx, false), gfxkit::kOk);
  (void)file.close();
  // The line ends in a carriage return without a line feed, so later console text overwrites it.
  EXPECT_EQ(out.str(), "Saving ZASPIN00.bmp        \r");
  EXPECT_EQ(testkit::readFile(dir / "zaspin00.bmp"), testkit::bmpBytes(p));
  EXPECT_EQ(testkit::readFile(dir / "cell000.pcx"), testkit::pcxBytes(p));
}

TEST(CommonPicture, WriteFaultsAreReported) {
  testkit::Folder f;
  // Larger than any write buffer, so the full disk shows during the writes.
  const gfxkit::Picture p = testkit::makePicture(200, 200, [](unsigned x, unsigned y) { return x * 3 + y; });
  for (gfxkit::PictureType type : {gfxkit::PictureType::Bmp, gfxkit::PictureType::Pcx}) {
    f.out.str("");
    gfxkit::DataFile file;
    ASSERT_EQ(gfxkit::createOutput(f.ctx, file, "FULL", ""), gfxkit::kOk);
    {
      // The file is created before the limit applies and closed while it still does, so bytes
      // flushed by the close cannot reach the disk either.
      const testkit::FileSizeLimit full(0);
      EXPECT_EQ(gfxkit::savePicture(f.ctx, file, p, type, false), gfxkit::kFail);
      (void)file.close();
    }
    EXPECT_EQ(f.console(), "Error: Write fault file: FULL\n");
    EXPECT_TRUE(testkit::listFolder(f.dir.path()).empty());
  }
}

}  // namespace
