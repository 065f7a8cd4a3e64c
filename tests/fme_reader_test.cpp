#include <gtest/gtest.h>

#include <sstream>

#include "cli/dump/dumper.h"
#include "gfxkit/formats/fme.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;

// A 3 x 2 sprite: top row 0 5 0, bottom row 0 6 7. Columns bottom first: (0 0) (6 5) (7 0).
Bytes fmeHeader(int32_t xshift, int32_t yshift, uint32_t flip = 0, uint32_t cellOffset = 32) {
  return Bytes().u32(uint32_t(xshift)).u32(uint32_t(yshift)).u32(flip).u32(cellOffset).zeros(16);
}
std::vector<uint8_t> codedFme(int32_t xshift = -1, int32_t yshift = -2, uint32_t flip = 0,
                              uint32_t compressed = 1) {
  return fmeHeader(xshift, yshift, flip)
      // clang-format off
      .u32(3).u32(2).u32(compressed).u32(43).zeros(8)  // cell header: 3 x 2, coded, dataSize 43
      .u32(36).u32(37).u32(40)                // column table
      .raw({0x82, 0x02, 6, 5, 0x02, 7, 0})    // the coded columns
      .v;
  // clang-format on
}
std::vector<uint8_t> plainFme(uint32_t compressed = 0) {
  return fmeHeader(-1, -2).u32(3).u32(2).u32(compressed).u32(6).zeros(8).raw({0, 0, 6, 5, 7, 0}).v;
}
std::vector<uint8_t> prefix(const std::vector<uint8_t>& v, size_t n) {
  return {v.begin(), v.begin() + long(n)};
}
const std::vector<uint8_t> kPixels = {0, 6, 7, 0, 5, 0};  // memory rows, bottom first

class FmeReader : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  std::ostringstream out;
  gfxkit::ToolContext ctx{out, dir.path()};
  gfxkit::Picture picture;
  gfxkit::FmeInfo info;

  gfxkit::Status read(const std::vector<uint8_t>& bytes) {
    testkit::writeFile(dir / "sprite.fme", bytes);
    gfxkit::DataFile f;
    EXPECT_EQ(gfxkit::openInput(ctx, f, "SPRITE.FME", ""), gfxkit::kOk);
    return gfxkit::readFme(ctx, f, picture, info);
  }
};

TEST_F(FmeReader, ReadsCodedAndPlainCells) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t compressed;
    int32_t flip = 0;
  };
  const Case cases[] = {
      {"coded", codedFme(), 1},
      {"plain", plainFme(0), 0},
      // Any value but 0 is read as coded (as the game's renderer does) and kept as it is.
      {"compressed 2", codedFme(-1, -2, 0, 2), 2},
      {"compressed 255", codedFme(-1, -2, 0, 255), 255},
      // The flip is kept; the picture is as stored.
      {"flip kept", codedFme(-1, -2, 1), 1, 1},
      {"flip 256", codedFme(-1, -2, 256), 1, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read(c.bytes), gfxkit::kOk);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, kPixels);
    EXPECT_EQ(info.compressed, c.compressed);
    EXPECT_EQ(info.flip, c.flip);
    EXPECT_EQ(info.xshift, -1);
    EXPECT_EQ(info.yshift, -2);
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(FmeReader, ShiftsAreSigned32Bit) {
  ASSERT_EQ(read(codedFme(-70000, 123456)), gfxkit::kOk);
  EXPECT_EQ(info.xshift, -70000);
  EXPECT_EQ(info.yshift, 123456);
}

TEST_F(FmeReader, CellMayLieElsewhere) {
  std::vector<uint8_t> bytes = fmeHeader(0, 0, 0, 40).zeros(8).v;
  std::vector<uint8_t> fme = codedFme();
  // The column offsets count from the cell start, so the cell moves as it is.
  bytes.insert(bytes.end(), fme.begin() + 32, fme.end());
  ASSERT_EQ(read(bytes), gfxkit::kOk);
  EXPECT_EQ(picture.pixels, kPixels);
}

TEST_F(FmeReader, SizesThatDoNotFitTheFileAreAReadFault) {
  std::vector<uint8_t> wideTable = codedFme();
  wideTable[32] = 0xFF;  // 255 columns: the table runs past the end
  std::vector<uint8_t> tallPlain = plainFme();
  tallPlain[36] = 0xFF;
  tallPlain[37] = 0xFF;  // 3 x 65535 plain
  std::vector<uint8_t> farCell = codedFme();
  farCell[12] = 0xF0;
  farCell[15] = 0xFF;  // cellOffset near 4 GB
  const std::string fault = "Error: Read fault file: SPRITE.FME\n";
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {{}, fault},
      {prefix(codedFme(), 31), fault},
      {prefix(codedFme(), 50), fault},
      {prefix(plainFme(), plainFme().size() - 1), fault},
      // The columns that are there are decoded; the cut one ends the read.
      {prefix(codedFme(), codedFme().size() - 1), fault},
      {wideTable, fault},
      {tallPlain, fault},
      {farCell, fault},
  };
  for (const auto& [bytes, console] : cases) {
    SCOPED_TRACE(bytes.size());
    out.str("");
    EXPECT_EQ(read(bytes), gfxkit::kFail);
    EXPECT_EQ(testkit::lf(out.str()), console);
  }
}

TEST_F(FmeReader, DamagedCellIsRefused) {
  std::vector<uint8_t> bytes = codedFme();
  bytes[32 + 24 + 4] = 50;  // column 1 past dataSize
  EXPECT_EQ(read(bytes), gfxkit::kFail);
  EXPECT_EQ(testkit::lf(out.str()), "Error: Damaged cell file: SPRITE.FME\n");
}

TEST_F(FmeReader, MemoryIsCheckedBeforeTheBuffer) {
  ctx.pictureLimit = 5;
  EXPECT_EQ(read(codedFme()), gfxkit::kFail);
  EXPECT_EQ(testkit::lf(out.str()), "Error: Low memory: 0 Kb needed file: SPRITE.FME\n");
  EXPECT_TRUE(picture.pixels.empty());
}

// Every truncation and a sweep of byte flips: a clean error or a picture, never a crash.
TEST_F(FmeReader, DamagedFilesEndCleanly) {
  for (const auto& good : {codedFme(), plainFme()}) {
    for (size_t cut = 0; cut < good.size(); ++cut) {
      EXPECT_EQ(read(prefix(good, cut)), gfxkit::kFail) << cut;
    }
    for (size_t i = 0; i < good.size(); ++i) {
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> bytes = good;
        bytes[i] ^= flip;
        out.str("");
        gfxkit::Status s = read(bytes);
        if (s == gfxkit::kOk)
          EXPECT_EQ(picture.pixels.size(), size_t(picture.width) * picture.height);
        else
          EXPECT_NE(out.str().find("Error: "), std::string::npos) << i;
      }
    }
  }
}

}  // namespace
