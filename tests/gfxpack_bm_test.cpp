// The BM writer: single and multiple forms byte for byte, from the command line and the
// SIMPLE, ANIMATED and SWITCH blocks.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/dump/dumper.h"
#include "cli/pack/packer.h"
#include "gfxkit/formats/bm.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;
namespace fs = std::filesystem;

// Pixel (x, y from the top) of the reference pictures.
unsigned pattern(unsigned x, unsigned y) { return (x * 7 + y * 3 + 1) & 0xFF; }

// The pixel data of a BM written independently of the writer: column by column, bottom first.
void columns(Bytes& b, const gfxkit::Picture& p) {
  // The inner loop tests y and then lowers it, so for a height of 3 it visits rows 2, 1, 0 and
  // ends without the unsigned counter wrapping into the body.
  for (unsigned x = 0; x < p.width; ++x)
    for (unsigned y = p.height; y-- > 0;) b.u8(p.topRow(y)[x]);
}

// The header takes 4 + 8 + 8 + 12 = 32 bytes, and width x height pixels follow. The caller passes
// log2h as a plain number, so the expected bytes do not rest on the writer's own log2Floor.
std::vector<uint8_t> singleBm(const gfxkit::Picture& p, bool transparent, unsigned log2h) {
  Bytes b;
  b.u8(0x42).u8(0x4D).u8(0x20).u8(0x1E);
  b.u16(p.width).u16(p.height).u16(p.width).u16(p.height);
  b.u8(transparent ? 0x3E : 0x36).u8(log2h).u16(0).u32(uint32_t(p.width) * p.height).zeros(12);
  columns(b, p);
  return b.v;
}

struct Sub {
  gfxkit::Picture picture;
  bool transparent;
  // The base-2 logarithm of the height, rounded down and worked out by hand: 1 for a height of 3,
  // 2 for 5, 8 for 256.
  unsigned log2h;
};

// The count is separate from the list because the file can store a count that has no sub-bitmaps
// behind it, such as 0xFFFD for -3.
std::vector<uint8_t> multipleBm(unsigned rate, uint16_t count, const std::vector<Sub>& subs) {
  Bytes body;
  std::vector<uint32_t> offsets;
  const uint32_t tableEnd = 4 * uint32_t(subs.size());
  for (const Sub& s : subs) {
    // Offsets are measured from the start of the offset table, not of the file. With two
    // sub-bitmaps the first is at 2 x 4 = 8, directly behind the table.
    offsets.push_back(tableEnd + uint32_t(body.v.size()));
    const gfxkit::Picture& p = s.picture;
    // Each sub-bitmap has a 28-byte header, 12 bytes here and 16 on the next line, and then its
    // columns.
    body.u16(p.width).u16(p.height).u16(p.width).u16(p.height).u32(uint32_t(p.width) * p.height);
    body.u8(s.log2h).zeros(3).u8(0x74).u8(0x31).u8(0x44).zeros(5).u8(s.transparent ? 0x3E : 0x36).zeros(3);
    columns(body, p);
  }
  // 34 is the 32-byte file header plus the rate byte and the byte 2 that follows it.
  const size_t length = 34 + tableEnd + body.v.size();
  Bytes b;
  b.u8(0x42).u8(0x4D).u8(0x20).u8(0x1E);
  // Where a single BM has its width and height, this form has 1 and the length behind the header.
  // That length has 16 bits and wraps for files above 64 KB.
  b.u16(1).u16(uint16_t(length - 32)).u16(0xFFFE).u16(count).u8(0x36).u8(0).u16(0).u32(0).zeros(12);
  b.u8(rate).u8(2);
  for (uint32_t o : offsets) b.u32(o);
  b.raw(body.v);
  return b.v;
}

// 0 has no logarithm and gives 0xFF. Other values are rounded down: 100 lies between 64 and 128,
// so it gives 6.
TEST(BmWriter, Log2Floor) {
  const std::pair<uint16_t, uint8_t> cases[] = {{0, 0xFF}, {1, 0},   {2, 1},      {3, 1},
                                                {64, 6},   {100, 6}, {32768, 15}, {65535, 15}};
  for (auto [value, expected] : cases) EXPECT_EQ(gfxkit::log2Floor(value), expected) << value;
}

TEST(BmWriter, SingleFormHeaderAndColumnOrder) {
  testkit::TempDir dir;
  gfxkit::Picture p = testkit::makePicture(64, 64, pattern);
  testkit::writeFile(dir / "wall.bmp", testkit::bmpBytes(p));
  // With no output named, the BM takes the picture's name and keeps its lower case.
  EXPECT_EQ(testkit::gfxpackIn(dir, " wall.bmp"), "Writing wall.bm: Simple\n");
  std::vector<uint8_t> bm = testkit::readFile(dir / "wall.bm");
  ASSERT_EQ(bm.size(), 32u + 4096u);
  const std::vector<uint8_t> header(bm.begin(), bm.begin() + 32);
  const std::vector<uint8_t> expected = Bytes()
                                            .u8(0x42)
                                            .u8(0x4D)
                                            .u8(0x20)
                                            .u8(0x1E)
                                            .u16(64)
                                            .u16(64)
                                            .u16(64)
                                            .u16(64)
                                            .u8(0x36)
                                            .u8(6)
                                            .u16(0)
                                            .u32(4096)
                                            .zeros(12)
                                            .v;
  // The header is compared by itself first, so that a wrong field is not buried in a dump of 4096
  // pixels.
  EXPECT_EQ(header, expected);
  EXPECT_EQ(bm[32], pattern(0, 63));       // bottom-left pixel first
  EXPECT_EQ(bm[32 + 64], pattern(1, 63));  // then the bottom of the second column
  EXPECT_EQ(bm, singleBm(p, false, 6));
}

TEST(BmWriter, TransparentNonSquareAndTallPictures) {
  // Heights beyond the old 6000-byte column buffer are written whole.
  const struct { unsigned w, h, log2h; } sizes[] = {{5, 3, 1}, {3, 100, 6}, {1, 1, 0}, {2, 7000, 12}};
  // The heights are mostly not powers of two, so log2h has to be rounded down: 7000 lies between
  // 4096 and 8192 and gives 12.
  for (auto s : sizes) {
    testkit::TempDir dir;
    gfxkit::Picture p = testkit::makePicture(s.w, s.h, pattern);
    testkit::writeFile(dir / "bars.bmp", testkit::bmpBytes(p));
    // The output name is typed here, so the message shows it in upper case.
    EXPECT_EQ(testkit::gfxpackIn(dir, " /t bars.bmp bars.bm"), "Writing BARS.BM: Transparent\n");
    EXPECT_EQ(testkit::readFile(dir / "bars.bm"), singleBm(p, true, s.log2h)) << s.w << "x" << s.h;
  }
}

TEST(BmWriter, PaletteConversionOnTheCommandLine) {
  testkit::TempDir dir;
  // Colours 40 (red) and 41 (blue) of the picture find entries 100 and 200 of the game palette.
  gfxkit::Picture p =
      testkit::makePicture(3, 2, [](unsigned x, unsigned y) { return x == 0 ? 0 : 39 + x + y % 1; });
  // Only three entries are used: 0 is black, 40 is red at 200 and 41 is blue at 200. The y % 1 in
  // the picture is 0 for any y, so each column has a single colour.
  p.palette.rgb.fill(0);
  p.palette.rgb[40 * 3] = 200;
  p.palette.rgb[41 * 3 + 2] = 200;
  testkit::writeFile(dir / "bars.bmp", testkit::bmpBytes(p));
  // PAL components run from 0 to 63, so the entries not set below are white and no match for red
  // or blue.
  std::vector<uint8_t> pal(768, 63);
  pal[0] = pal[1] = pal[2] = 0;
  // Byte 300 starts entry 100 and byte 600 starts entry 200. Their 50 on the 0 to 63 scale
  // corresponds to 200 in the picture's palette, as 50 x 4 = 200.
  pal[300] = 50, pal[301] = 0, pal[302] = 0;
  pal[600] = 0, pal[601] = 0, pal[602] = 50;
  testkit::writeFile(dir / "secbase.pal", pal);
  // The second argument ends in .PAL, so it is taken as the palette and the output keeps its
  // default name.
  EXPECT_EQ(testkit::gfxpackIn(dir, " bars.bmp SECBASE.PAL"),
            "Converting palette...\nWriting bars.bm: Simple\n");
  gfxkit::Picture converted = testkit::makePicture(3, 2, [](unsigned x, unsigned) {
    return x == 0 ? 0 : x == 1 ? 100 : 200;
  });
  EXPECT_EQ(testkit::readFile(dir / "bars.bm"), singleBm(converted, false, 1));
}

TEST(BmWriter, FailuresBeforeTheOutputLeaveNothing) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "bars.bmp", testkit::bmpBytes(testkit::makePicture(320, 200, pattern)));
  testkit::writeFile(dir / "short.pal", std::vector<uint8_t>(100, 1));
  std::ostringstream out;
  gfxkit::PackerContext ctx(out, dir.path());
  // The picture has 320 x 200 = 64000 pixels, and one byte less than that is offered. The message
  // rounds 62.5 Kb down to 62.
  ctx.freeMemory = [] { return uint64_t(64000 - 1); };
  gfxkit::runGfxpack(ctx, " bars.bmp out.bm");
  EXPECT_EQ(testkit::lf(out.str()), "Error: Low memory: 62 Kb needed file: BARS.BMP\n");
  // The opening messages leave their line open; nothing follows in a single-file run.
  EXPECT_EQ(testkit::gfxpackIn(dir, " nothere.bmp out.bm"), "Error opening file NOTHERE.BMP");
  EXPECT_EQ(testkit::gfxpackIn(dir, " bars.bmp out.bm nopal"), "Error opening file NOPAL.pal");
  // The file has 100 bytes where a palette needs 768, so reading it fails before out.bm is
  // created.
  EXPECT_EQ(testkit::gfxpackIn(dir, " bars.bmp out.bm short.pal"), "Error: Read fault file: SHORT.PAL\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " bars.bmp nodir\\out.bm"), "Error creating file NODIR\\OUT.BM");
  // The two entries are the picture and the short palette. None of the failed runs left an output.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.path()), fs::directory_iterator()).size(), 2u);
}

// Multiple BMs through makefiles.
struct BlockRun {
  std::string console;
  std::vector<uint8_t> bm;
  // Tells a run that wrote no BM from one that wrote it, since bm is empty when there was nothing
  // to read.
  bool exists;
};

// The makefile has to name its output out.bm. The file is read into the result and then deleted,
// so that a later call in the same folder cannot mistake it for its own output.
BlockRun runBlock(testkit::TempDir& dir, const std::string& makefile) {
  testkit::writeText(dir / "make.txt", makefile);
  BlockRun r;
  r.console = testkit::gfxpackIn(dir, " make.txt");
  r.exists = fs::exists(dir / "out.bm");
  if (r.exists) r.bm = testkit::readFile(dir / "out.bm");
  fs::remove(dir / "out.bm");
  return r;
}

class MultipleBm : public ::testing::Test {
 protected:
  // The two pictures differ in size and file type. The BMP can be named in a makefile as plain
  // "a", while the tests write "b.pcx" with its extension.
  void SetUp() override {
    a = testkit::makePicture(4, 3, pattern);
    b = testkit::makePicture(2, 5, [](unsigned x, unsigned y) { return 100 + x + 10 * y; });
    testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(a));
    testkit::writeFile(dir / "b.pcx", testkit::pcxBytes(b));
  }
  testkit::TempDir dir;
  gfxkit::Picture a, b;
};

// SWITCH may leave out the count. The writer then takes it from the picture lines before the blank
// line, here two.
TEST_F(MultipleBm, SwitchWithoutCount) {
  BlockRun r = runBlock(dir, "SWITCH out.bm\r\na\r\n-t b.pcx\r\n\r\n");
  EXPECT_EQ(r.console, "Writing OUT.BM: Switch\n");
  EXPECT_EQ(r.bm, multipleBm(0, 2, {{a, false, 1}, {b, true, 2}}));
  // The header and rate bytes take 34, the table 2 x 4, the two sub-headers 2 x 28 and the pixels
  // 4 x 3 and 2 x 5, together 120.
  ASSERT_EQ(r.bm.size(), 34u + 8 + 56 + 12 + 10);
  EXPECT_EQ(r.bm[34], 8);
  // The second offset is the first one, 8, plus a 28-byte header and 12 pixels, which makes 48.
  EXPECT_EQ(r.bm[38], 36 + 12);
}

// A missing rate means 5, and a rate of 0 or one that is no number makes the file a switch. The
// message prints the rate as given while the file keeps its low byte, so 300 is stored as 44 and
// -1 as 255. SWITCH ignores a rate: its 9 is stored as 0.
TEST_F(MultipleBm, CountsAndRates) {
  const struct {
    std::string first;
    std::string console;
    unsigned rate;
    unsigned frames;
  } cases[] = {
      {"ANIMATED out.bm 3", "Writing OUT.BM: Animated, 3 frames, framerate=5\n", 5, 3},
      {"animated out.bm 2 0", "Writing OUT.BM: Switch\n", 0, 2},
      {"ANIMATED out.bm 2 X", "Writing OUT.BM: Switch\n", 0, 2},
      {"ANIMATED out.bm 1 300", "Writing OUT.BM: Animated, 1 frames, framerate=300\n", 300 & 0xFF, 1},
      {"ANIMATED out.bm $2 -1", "Writing OUT.BM: Animated, 2 frames, framerate=-1\n", 0xFF, 2},
      {"SWITCH out.bm 3 9", "Writing OUT.BM: Switch\n", 0, 3},
  };
  const std::vector<Sub> subs = {{a, false, 1}, {b, false, 2}, {a, true, 1}};
  for (const auto& c : cases) {
    // The block lists three pictures every time. When the count is smaller, the expected file
    // holds only the first ones.
    BlockRun r = runBlock(dir, c.first + "\na\nb.pcx\n/T a\n\n");
    EXPECT_EQ(r.console, c.console) << c.first;
    EXPECT_EQ(r.bm,
              multipleBm(c.rate, uint16_t(c.frames), std::vector<Sub>(subs.begin(), subs.begin() + c.frames)))
        << c.first;
  }
}

TEST_F(MultipleBm, EmptyAndNegativeCounts) {
  BlockRun r = runBlock(dir, "ANIMATED out.bm 0\n");
  EXPECT_EQ(r.console,
            "Writing OUT.BM: Animated, 0 frames, framerate=5\nWarning: No frames: the game uses frame 0 of "
            "an empty list file: OUT.BM\n");
  EXPECT_EQ(r.bm, multipleBm(5, 0, {}));
  EXPECT_EQ(r.bm.size(), 34u);
  // The length field counts what follows the 32-byte header, here just the rate byte and the byte
  // behind it.
  EXPECT_EQ(r.bm[6], 2);
  // A negative count is stored as it stands, with no table and no sub-bitmap.
  r = runBlock(dir, "ANIMATED out.bm -3\na\n\n");
  EXPECT_EQ(r.console,
            "Writing OUT.BM: Animated, -3 frames, framerate=5\nWarning: No frames: the game uses frame 0 of "
            "an empty list file: OUT.BM\n");
  // -3 in 16 bits is 65536 - 3 = 0xFFFD. The picture line in the block is not used.
  EXPECT_EQ(r.bm, multipleBm(5, 0xFFFD, {}));
}

// The count is checked before the output is created, so a bad one leaves no file. ANIMATED needs a
// count, 256 is already too large, and trailing letters as in 2x are refused, not cut off.
TEST_F(MultipleBm, BadCountsCreateNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"ANIMATED out.bm", "Syntax: Empty number of frames  line: 1\n"},
      {"ANIMATED out.bm 256 5", "Syntax: Bad number of frames: 256 line: 1\n"},
      {"ANIMATED out.bm x3", "Syntax: Bad number of frames: X3 line: 1\n"},
      {"SWITCH out.bm 2x", "Syntax: Bad number of frames: 2X line: 1\n"},
  };
  for (const auto& [first, console] : cases) {
    BlockRun r = runBlock(dir, first + "\na\na\n\n");
    EXPECT_EQ(r.console, console) << first;
    EXPECT_FALSE(r.exists) << first;
  }
}

TEST_F(MultipleBm, SixtyFourKilobyteLimit) {
  // 34 + 4 + 28 + 10 x 6547 is exactly 65536 bytes: no warning.
  testkit::writeFile(dir / "edge.bmp", testkit::bmpBytes(testkit::makePicture(10, 6547, pattern)));
  BlockRun r = runBlock(dir, "ANIMATED out.bm 1\nedge\n");
  EXPECT_EQ(r.console, "Writing OUT.BM: Animated, 1 frames, framerate=5\n");
  EXPECT_EQ(r.bm.size(), 65536u);
  // 65504 still fits the 16-bit length field, so nothing has wrapped yet at the limit.
  EXPECT_EQ(r.bm[6] | (r.bm[7] << 8), 65536 - 32);

  gfxkit::Picture big = testkit::makePicture(256, 256, pattern);
  testkit::writeFile(dir / "big.bmp", testkit::bmpBytes(big));
  r = runBlock(dir, "SWITCH out.bm 2\nbig\na\n");
  EXPECT_EQ(r.console, "Writing OUT.BM: Switch\nWarning! Multiple BM >64Kb - probably won't work\n");
  EXPECT_EQ(r.bm, multipleBm(0, 2, {{big, false, 8}, {a, false, 1}}));
  // The file has 34 + 8 + 56 + 65536 + 12 = 65646 bytes. Less the header that is 65614, which
  // wraps to 78 in the length field. The file is still written in full, with a warning.
  EXPECT_EQ(r.bm[6] | (r.bm[7] << 8), (r.bm.size() - 32) % 65536);
}

TEST_F(MultipleBm, MissingPictureAbandonsTheBlock) {
  // After the missing picture the rest of the block is skipped up to the blank line. The # line is
  // not blank, so it does not end the block, and the SIMPLE block behind it still runs.
  BlockRun r = runBlock(dir, "ANIMATED out.bm 3\na\nnothere\na\n# still the block\n\nSIMPLE next.bm\na\n");
  EXPECT_EQ(r.console,
            "Writing OUT.BM: Animated, 3 frames, framerate=5\n"
            "Error opening file NOTHERE.bmp line: 3\n"
            "Deleting OUT.BM\n"
            "Writing NEXT.BM: Simple\n");
  // The output already existed when the third line failed, so it had to be deleted again.
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(testkit::readFile(dir / "next.bm"), singleBm(a, false, 1));
}

TEST_F(MultipleBm, RoundTripThroughTheDumper) {
  // What GFXPACK writes, GFXDUMP unpacks with a makefile that rebuilds the same bytes.
  testkit::writeText(
      dir / "make.txt",
      "SIMPLE one.bm\n/t a\n\nANIMATED anim.bm 3 7\na\n-t b.pcx\na\n\nSWITCH sw.bm\nb.pcx\na\n");
  testkit::gfxpackIn(dir, " make.txt");
  for (const std::string name : {"one", "anim", "sw"}) {
    // Each BM is unpacked in a folder of its own, so its pictures and makefile cannot collide with
    // those of the others.
    testkit::TempDir again;
    const std::vector<uint8_t> original = testkit::readFile(dir / (name + ".bm"));
    testkit::writeFile(again / (name + ".bm"), original);
    std::ostringstream dumped;
    gfxkit::DumperContext dumper(dumped, again.path());
    gfxkit::runGfxdump(dumper, " /m " + name + ".bm");
    // With the original gone, the file read below can only be the one that GFXPACK rebuilt from
    // the makefile.
    fs::remove(again / (name + ".bm"));
    testkit::gfxpackIn(again, " " + name + ".txt");
    EXPECT_EQ(testkit::readFile(again / (name + ".bm")), original) << name << "\n" << dumped.str();
  }
}

}  // namespace
