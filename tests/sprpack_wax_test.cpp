// SPRPACK's WAX layout: record positions, tag resolution, the eight-view form, sharing.
#include <gtest/gtest.h>

#include "cli/sprite_pack/sprpack.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

std::string runPack(const testkit::TempDir& dir, const std::string& makefile) {
  testkit::writeText(dir / "sprite.txt", makefile);
  return testkit::sprpackIn(dir, " SPRITE.TXT");
}

gfxkit::Picture pattern(unsigned w, unsigned h) {
  return testkit::makePicture(w, h, [](unsigned x, unsigned y) { return (x + y) % 3 ? 32 + x * 5 + y : 0; });
}

// A plain cell as the format stores it: header, then columns left to right, bottom pixel first.
std::vector<uint8_t> plainCell(const gfxkit::Picture& p, uint32_t compressed = 0) {
  testkit::Bytes b;
  b.u32(p.width).u32(p.height).u32(compressed).u32(uint32_t(p.width) * p.height).zeros(8);
  for (unsigned x = 0; x < p.width; ++x)
    for (unsigned row = 0; row < p.height; ++row) b.u8(p.row(row)[x]);
  return b.v;
}

uint32_t at(const std::vector<uint8_t>& f, size_t pos) {
  return pos + 4 <= f.size() ? gfxkit::load32(&f[pos]) : 0xDEADBEEF;
}

TEST(SprpackWax, OneOfEachAtTheFixedPositions) {
  testkit::TempDir dir;
  gfxkit::Picture a = pattern(3, 2);
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(a));
  EXPECT_EQ(runPack(dir,
                    "WAX one\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\n"
                    "FRAMES 1\n0: CELL=0\nCELLS 1\n0: BMP=a C=0\n"),
            "Writing A       \rCreating references...\nDone.\n");
  testkit::Bytes want;
  want.u32(0x00011000).u32(1).u32(1).u32(1).zeros(16).u32(160).zeros(124);  // header
  want.u32(65536).u32(65536).u32(8).zeros(16);                              // entry at 160
  for (int i = 0; i < 32; ++i) want.u32(316);
  want.zeros(16).u32(460).zeros(124);                                  // sequence at 316
  want.u32(uint32_t(-1)).u32(uint32_t(-2)).u32(0).u32(492).zeros(16);  // frame at 460
  want.raw(plainCell(a));                                              // cell at 492
  EXPECT_EQ(testkit::readFile(dir / "one.wax"), want.v);
}

TEST(SprpackWax, TagsResolveAcrossSectionsInAnyOrder) {
  testkit::TempDir dir;
  gfxkit::Picture a = pattern(35, 60), b = pattern(6, 4);
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(a));
  testkit::writeFile(dir / "b.pcx", testkit::pcxBytes(b));
  // Cells and frames named before they are defined; sequences listed in the order 5, 3.
  std::string mk =
      "set outdir out\n"
      "wax multi  # lower case\n"
      "frames 3\n"
      "1: cell=9 x=0 y=-3\n"
      "0: CELL=2 FLIP=1\n"
      "7: CELL=2 X=-32767\n"
      "WAXES 2\n"
      "0: SEQ8=5,3,5,3,5,3,5,3 FR=10 WW=-100 WH=$10\n"
      "1: FR=0 SEQ32=3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n"
      "SEQS 2\n"
      "5: FRAMES=1,0,1\n"
      "3: FRAMES=7\n"
      "CELLS 2\n"
      "2: BMP=a.bmp C=0\n"
      "9: PCX=b C=2\n";
  std::filesystem::create_directory(dir / "out");
  // Written, with what the game would make of it: a cell flag other than 0 and 1, and entries of
  // different WW and WH.
  EXPECT_EQ(
      runPack(dir, mk),
      "Writing A.BMP       \rWarning: C=2 is read as plain by the game file: B.pcx\nWriting B       \r"
      "Creating references...\n"
      "Warning: WW and WH differ between entries: the game takes entry 0's for all file: OUT\\MULTI.wax\n"
      "Done.\n");
  const auto f = testkit::readFile(dir / "out" / "multi.wax");
  // E = 2, Q = 2, R = 3: sequences at 472 and 616, frames at 760, 792, 824, cells from 856.
  EXPECT_EQ(at(f, 4), 2u);
  EXPECT_EQ(at(f, 8), 3u);
  EXPECT_EQ(at(f, 12), 2u);
  EXPECT_EQ(at(f, 32), 160u);
  EXPECT_EQ(at(f, 36), 316u);
  for (int k = 2; k < 32; ++k) EXPECT_EQ(at(f, 32 + 4 * k), 0u);
  // Entry 0: eight views, view 0 in slots 30, 31, 0, 1.
  EXPECT_EQ(int32_t(at(f, 160)), -100);
  EXPECT_EQ(at(f, 164), 16u);
  EXPECT_EQ(at(f, 168), 10u);
  for (int j = 0; j < 32; ++j) {
    int view = ((j + 2) % 32) / 4;
    EXPECT_EQ(at(f, 160 + 28 + 4 * j), view % 2 == 0 ? 472u : 616u) << "slot " << j;
  }
  // Entry 1: 32 directions, defaults for ww and wh.
  EXPECT_EQ(at(f, 316), 65536u);
  EXPECT_EQ(at(f, 320), 65536u);
  EXPECT_EQ(at(f, 324), 0u);
  for (int j = 0; j < 32; ++j) EXPECT_EQ(at(f, 316 + 28 + 4 * j), j < 16 ? 616u : 472u);
  // Sequence tagged 5: frames tagged 1, 0, 1 and empty slots after them.
  EXPECT_EQ(at(f, 472 + 16), 760u);
  EXPECT_EQ(at(f, 472 + 20), 792u);
  EXPECT_EQ(at(f, 472 + 24), 760u);
  for (int j = 3; j < 32; ++j) EXPECT_EQ(at(f, 472 + 16 + 4 * j), 0u);
  EXPECT_EQ(at(f, 616 + 16), 824u);
  // Frames: cell b follows cell a; defaults -(35 div 2) and -60 for a; an x of -32767 is kept.
  const uint32_t cellA = 856, cellB = cellA + uint32_t(plainCell(a).size());
  const uint32_t frames[3][4] = {{0, uint32_t(-3), 0, cellB},
                                 {uint32_t(-17), uint32_t(-60), 1, cellA},
                                 {uint32_t(-32767), uint32_t(-60), 0, cellA}};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(f, 760 + 32 * k + 4 * i), frames[k][i]) << k << "," << i;
  // Cell a plain and stored once; cell b coded with the flag as given, ending the file.
  const auto plainA = plainCell(a);
  EXPECT_TRUE(std::equal(plainA.begin(), plainA.end(), f.begin() + cellA));
  EXPECT_EQ(at(f, cellB), 6u);
  EXPECT_EQ(at(f, cellB + 4), 4u);
  EXPECT_EQ(at(f, cellB + 8), 2u);
  EXPECT_EQ(at(f, cellB + 12), f.size() - cellB);  // coded: dataSize is the whole cell
}

TEST(SprpackWax, EmptySectionsAndAFullyTransparentCodedCell) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "t.bmp",
                     testkit::bmpBytes(testkit::makePicture(10, 10, [](unsigned, unsigned) { return 0; })));
  EXPECT_EQ(runPack(dir, "WAX t\nWAXES 0\nSEQS 0\nFRAMES 0\nCELLS 1\n0: BMP=t\n\n"),
            "Writing T       \rCreating references...\nWarning: WAXES 0: the game finds no sprite file: "
            "T.wax\nDone.\n");
  testkit::Bytes want;
  want.u32(0x00011000).u32(0).u32(0).u32(1).zeros(144);
  want.u32(10).u32(10).u32(1).u32(74).zeros(8);
  for (uint32_t x = 0; x < 10; ++x) want.u32(64 + x);
  for (int x = 0; x < 10; ++x) want.u8(0x8A);
  EXPECT_EQ(testkit::readFile(dir / "t.wax"), want.v);
}

}  // namespace
