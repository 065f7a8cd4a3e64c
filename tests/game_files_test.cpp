// Files in the forms the game reads and its own files hold, built byte by byte: each is dumped
// with its makefile and packed back, and comes back byte for byte (or, where the suite codes a
// form its own way, as the same picture).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/palette.h"
#include "lib/core/bytes.h"
#include "lib/formats/delt/layout.h"
#include "support/film_fixtures.h"
#include "support/gfxdump_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace gfxdumptest;
using testkit::Bytes;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

gfxkit::Picture picture(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h,
                              [=](unsigned x, unsigned y) { return (x * 29 + y * 7 + seed * 53) & 0xFF; });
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
    EXPECT_EQ(testkit::lf(testkit::readText(dir / "one.txt")),
              kHeader + "SIMPLE one.BM\n" + c.pictureLine + "\n")
        << int(c.value);
    const std::string console = testkit::gfxpackIn(dir, " one.txt");
    EXPECT_NE(console.find(c.writing), std::string::npos) << int(c.value) << "\n" << console;
  }
}

TEST(GameBmTransparency, CommandLineTakesAValueAndRefusesABadOne) {
  TempDir dir;
  gfxkit::Picture p = picture(3, 3, 2);
  p.palette = gfxkit::defaultPalette();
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
    const gfxkit::Picture p = picture(1, height, height);
    const std::vector<uint8_t> bm = singleBm(p, 0x3E);
    writeFile(dir / "thin.bm", bm);
    const std::string console = dumpAndPack(dir, "thin.bm");
    EXPECT_EQ(console.find("Read fault"), std::string::npos) << height << "\n" << console;
    EXPECT_EQ(readFile(dir / "thin.bm"), bm) << height << "\n" << console;
  }
}

}  // namespace

namespace {

// A coded single BM from its coded bytes and its table of column offsets (counted from offset 32).
std::vector<uint8_t> codedBm(unsigned w, unsigned h, uint8_t compression, const std::vector<uint8_t>& coded,
                             const std::vector<uint32_t>& table, uint8_t transparency = 0x36) {
  Bytes b;
  b.u8(0x42).u8(0x4D).u8(0x20).u8(0x1E).u16(w).u16(h).u16(w).u16(h);
  b.u8(transparency).u8(log2Floor(h)).u8(compression).u8(0).u32(uint32_t(coded.size())).zeros(12).raw(coded);
  for (uint32_t o : table) b.u32(o);
  return b.v;
}

// The picture a dump of name saved, as BMP bytes, beside the expected picture's.
void expectDumpedPicture(const TempDir& dir, const std::string& name, gfxkit::Picture expected,
                         const std::string& label) {
  const std::string console = runDump(dir, " " + name + " seen.bmp").console;
  expected.palette = gfxkit::defaultPalette();
  EXPECT_EQ(readFile(dir / "seen.bmp"), testkit::bmpBytes(expected)) << label << "\n" << console;
}

// Coded BMs as other coders may write them: the game decodes each column from its own offset
// until the height is out.
TEST(GameBmCompressed, OtherCodersFilesDecodeAsTheGameDoesAndRebuildToTheSamePicture) {
  // A 3 x 4 picture, columns bottom pixel first: {1,1,1,1}, {5,0,0,7}, {1,1,1,1}.
  const gfxkit::Picture p = testkit::makePicture(3, 4, [](unsigned x, unsigned y) {
    const uint8_t columns[3][4] = {{1, 1, 1, 1}, {5, 0, 0, 7}, {1, 1, 1, 1}};
    return columns[x][3 - y];
  });
  struct Case {
    std::string label;
    std::vector<uint8_t> bm;
  };
  const Case cases[] = {
      // RLE: column 1 as literals and a run; columns 0 and 2 share one piece.
      {"rle shared", codedBm(3, 4, 1, {0x84, 1, 0x01, 5, 0x82, 0, 0x01, 7}, {0, 2, 0})},
      // RLE: the columns stored right to left, a run longer than the column.
      {"rle reordered", codedBm(3, 4, 1, {0x90, 1, 0x04, 5, 0, 0, 7, 0x84, 1}, {7, 2, 0})},
      // Zero runs: literal 1s, a zero run inside column 1; column 2 uses column 0's bytes.
      {"zero runs shared", codedBm(3, 4, 2, {0x04, 1, 1, 1, 1, 0x01, 5, 0x82, 0x01, 7}, {0, 5, 0})},
      // Zero runs: literals split in pieces, the last column first.
      {"zero runs reordered",
       codedBm(3, 4, 2, {0x02, 1, 1, 0x02, 1, 1, 0x01, 5, 0x82, 0x01, 7, 0x04, 1, 1, 1, 1}, {11, 6, 0})},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The game reads only the byte at offset 14 as the compression.
  all.push_back({"offset 15 set", cases[0].bm});
  all.back().bm[15] = 0x7F;
  all.push_back({"plain, offset 15 set", singleBm(p)});
  all.back().bm[15] = 0x01;
  for (const Case& c : all) {
    TempDir dir;
    writeFile(dir / "wall.bm", c.bm);
    expectDumpedPicture(dir, "wall.bm", p, c.label);
    const std::string console = dumpAndPack(dir, "wall.bm");
    const std::vector<uint8_t> rebuilt = readFile(dir / "wall.bm");
    ASSERT_GT(rebuilt.size(), 14u) << c.label << "\n" << console;
    EXPECT_EQ(rebuilt[14], c.bm[14]) << c.label;
    expectDumpedPicture(dir, "wall.bm", p, c.label + " rebuilt");
  }
}

// Files this coder made come back byte for byte: both codings, every transparency form.
TEST(GameBmCompressed, OwnFilesRebuildByteForByte) {
  const gfxkit::Picture shapes[] = {
      picture(13, 9, 3),
      testkit::makePicture(40, 300,
                           [](unsigned x, unsigned y) { return (y / 7 + x) % 3 == 0 ? 0 : (x * y) % 5; }),
      testkit::makePicture(2, 1, [](unsigned, unsigned) { return 0; }),
  };
  for (const gfxkit::Picture& shape : shapes)
    for (const char* coding : {"/c", "/c=1", "/c=2"})
      for (const char* transparency : {"", "/t", "/t=8"}) {
        TempDir dir;
        gfxkit::Picture p = shape;
        p.palette = gfxkit::defaultPalette();
        writeFile(dir / "a.bmp", testkit::bmpBytes(p));
        const std::string label = std::string(coding) + " " + transparency + " " + std::to_string(p.width);
        testkit::gfxpackIn(dir, std::string(" ") + coding + " " + transparency + " a.bmp own.bm");
        const std::vector<uint8_t> own = readFile(dir / "own.bm");
        ASSERT_GT(own.size(), 32u) << label;
        EXPECT_EQ(own[14], std::string(coding) == "/c=2" ? 2 : 1) << label;
        expectDumpedPicture(dir, "own.bm", p, label);
        fs::remove(dir / "seen.bmp");
        const std::string console = dumpAndPack(dir, "own.bm");
        EXPECT_EQ(readFile(dir / "own.bm"), own) << label << "\n" << console;
      }
}

// RLE codes runs of three or more equal pixels; zero runs code colour 0 only.
TEST(GameBmCompressed, CodedColumnBytes) {
  struct Case {
    std::vector<uint8_t> pixels;
    uint8_t compression;
    std::vector<uint8_t> coded;
  };
  const Case cases[] = {
      {{4, 4, 4, 4, 9}, 1, {0x84, 4, 0x01, 9}},
      {{4, 4, 9, 0, 0}, 1, {0x05, 4, 4, 9, 0, 0}},
      {{0, 0, 7, 0, 8}, 2, {0x82, 0x01, 7, 0x81, 0x01, 8}},
      {std::vector<uint8_t>(130, 3), 1, {0xFF, 3, 0x83, 3}},
      {std::vector<uint8_t>(128, 0), 2, {0xFF, 0x81}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(2 * c.pixels.size());
    out.resize(gfxkit::encodeBmColumn(c.pixels.data(), c.pixels.size(), c.compression, out.data()));
    EXPECT_EQ(out, c.coded);
  }
}

// Coded BMs whose table or columns run past the file: a clear error and no picture.
TEST(GameBmCompressed, DamagedCodedBmsAreRefused) {
  struct Case {
    std::string label;
    std::vector<uint8_t> bm;
    std::string message;
  };
  const Case cases[] = {
      {"table past the end", codedBm(3, 4, 1, {0x84, 1}, {0, 0}), "Error: Read fault file: WALL.BM\n"},
      {"offset past the end", codedBm(1, 4, 1, {0x84, 1}, {900}), "Error: Read fault file: WALL.BM\n"},
      {"column cut short", codedBm(1, 4, 2, {0x03, 1, 1}, {0}), "Error: Read fault file: WALL.BM\n"},
      {"compression 3", codedBm(1, 1, 3, {0x01, 1}, {0}),
       "Error: Compressed BM not supported file: WALL.BM\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "wall.bm", c.bm);
    EXPECT_EQ(runDump(dir, " wall.bm").console, c.message) << c.label;
    EXPECT_FALSE(fs::exists(dir / "wall.bmp")) << c.label;
  }
}

}  // namespace

namespace {

// An FME of a coded 3 x 4 cell from its coded bytes and column entries (counted from the cell).
std::vector<uint8_t> codedFme(const std::vector<uint8_t>& coded, const std::vector<uint32_t>& entries,
                              uint32_t compressed = 1, uint32_t flip = 0) {
  Bytes b;
  b.u32(uint32_t(-1)).u32(uint32_t(-4)).u32(flip).u32(32).zeros(16);
  b.u32(3).u32(4).u32(compressed).u32(uint32_t(24 + 12 + coded.size())).zeros(8);
  for (uint32_t e : entries) b.u32(e);
  return b.raw(coded).v;
}

// Cells whose columns share bytes or lie in any order: read as the game reads them, and rebuilt
// to the same picture.
TEST(GameCells, SharedAndReorderedColumnsGiveTheSamePicture) {
  // Columns bottom pixel first: {4,4,0,0}, {0,7,8,0}, {4,4,0,0}.
  const gfxkit::Picture p = testkit::makePicture(3, 4, [](unsigned x, unsigned y) {
    const uint8_t columns[3][4] = {{4, 4, 0, 0}, {0, 7, 8, 0}, {4, 4, 0, 0}};
    return columns[x][3 - y];
  });
  struct Case {
    std::string label;
    std::vector<uint8_t> fme;
  };
  const Case cases[] = {
      {"columns 0 and 2 share their bytes",
       codedFme({0x02, 4, 4, 0x82, 0x81, 0x02, 7, 8, 0x81}, {36, 40, 36})},
      {"columns stored last to first", codedFme({0x81, 0x02, 7, 8, 0x81, 0x02, 4, 4, 0x82}, {41, 36, 41})},
      {"compressed 2, flip 1", codedFme({0x02, 4, 4, 0x82, 0x81, 0x02, 7, 8, 0x81}, {36, 40, 36}, 2, 1)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir / "spr.fme", c.fme);
    std::string console = runDump(dir, " spr.fme seen.bmp").console;
    gfxkit::Picture expected = p;
    expected.palette = gfxkit::defaultPalette();
    EXPECT_EQ(readFile(dir / "seen.bmp"), testkit::bmpBytes(expected)) << c.label << "\n" << console;
    console += dumpAndPack(dir, "spr.fme");
    const std::vector<uint8_t> rebuilt = readFile(dir / "spr.fme");
    ASSERT_EQ(rebuilt.size() > 40, true) << c.label << "\n" << console;
    // The header fields come back as they were: shifts, flip, the cell's compressed value.
    EXPECT_TRUE(std::equal(c.fme.begin(), c.fme.begin() + 32, rebuilt.begin())) << c.label;
    EXPECT_EQ(gfxkit::load32(&rebuilt[32 + 8]), gfxkit::load32(&c.fme[32 + 8])) << c.label;
    fs::remove(dir / "seen.bmp");
    runDump(dir, " spr.fme seen.bmp");
    EXPECT_EQ(readFile(dir / "seen.bmp"), testkit::bmpBytes(expected)) << c.label << " rebuilt";
    EXPECT_EQ(console.find("Damaged"), std::string::npos) << console;
    EXPECT_EQ(console.find("collumn"), std::string::npos) << console;
  }
}

}  // namespace

namespace {

// The game reads a span's length in 14 bits: a longer run of stored pixels goes out as several
// spans, and comes back whole.
TEST(GameDelt, SpansAreSplitAtTheGamesLimit) {
  struct Case {
    unsigned width;
    bool coded;                                        // one colour throughout: the spans are coded
    std::vector<std::pair<unsigned, unsigned>> spans;  // x and length of each record
  };
  const Case cases[] = {
      {16383, false, {{0, 16383}}},
      {16384, false, {{0, 16383}, {16383, 1}}},
      {20000, false, {{0, 16383}, {16383, 3617}}},
      {32511, true, {{0, 16383}, {16383, 16128}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> line(c.width);
    for (unsigned x = 0; x < c.width; ++x) line[x] = c.coded ? 9 : uint8_t(1 + x % 250);
    std::vector<uint8_t> buffer(gfxkit::delt::lineCapacity(c.width));
    const gfxkit::EncodedLine encoded = gfxkit::encodeDeltLine(0, line.data(), c.width, 7, buffer.data());
    size_t at = 0;
    for (const auto& [x, n] : c.spans) {
      ASSERT_LT(at, encoded.bytes) << c.width;
      const unsigned word = gfxkit::load16(&buffer[at]);
      EXPECT_EQ(word >> 1, n) << c.width;
      EXPECT_LE(word >> 1, 0x3FFFu) << c.width;
      EXPECT_EQ(word & 1, c.coded ? 1u : 0u) << c.width;
      EXPECT_EQ(gfxkit::load16(&buffer[at + 2]), x) << c.width;
      EXPECT_EQ(gfxkit::load16(&buffer[at + 4]), 7u) << c.width;
      at += 6 + (c.coded
                     ? gfxkit::packDeltSpan(line.data() + x, n, std::vector<uint8_t>(n + n / 127 + 1).data())
                     : n);
    }
    EXPECT_EQ(at, encoded.bytes) << c.width;
    EXPECT_EQ(encoded.lastX, c.width - 1) << c.width;
  }
}

TEST(GameDelt, ALongSpanComesBackWhole) {
  TempDir dir;
  gfxkit::Picture p =
      testkit::makePicture(20000, 2, [](unsigned x, unsigned y) { return y == 0 ? 1 + x % 200 : 0; });
  p.palette = gfxkit::defaultPalette();
  writeFile(dir / "wide.bmp", testkit::bmpBytes(p));
  testkit::gfxpackIn(dir, " /d wide.bmp wide.dlt");
  const std::vector<uint8_t> delt = readFile(dir / "wide.dlt");
  ASSERT_EQ(delt.size(), 8u + 6 + 16383 + 6 + 3617 + 2);
  const std::string console = runDump(dir, " wide.dlt back.bmp").console;
  gfxkit::Picture top = testkit::makePicture(20000, 1, [](unsigned x, unsigned) { return 1 + x % 200; });
  top.palette = gfxkit::defaultPalette();
  EXPECT_EQ(readFile(dir / "back.bmp"), testkit::bmpBytes(top)) << console;
}

}  // namespace

namespace {

// The game steps through a FILM's records by their sizes: a record of an odd size (a SETRGB of
// five byte parameters) is read whole, shown with its bytes, and compiles back to the same bytes.
TEST(GameFilm, OddSizedRecordsAreReadByTheirSizeAndCompileBack) {
  struct Case {
    std::string label;
    std::vector<std::vector<uint8_t>> records;  // whole records: size, opcode, parameters
    std::string scriptLine;                     // the line the odd record gives
  };
  const Case cases[] = {
      {"setrgb of five bytes", {{9, 0, 21, 0, 1, 2, 3, 250, 255}}, "\"21\" BYTES 1 2 3 250 255"},
      {"one byte, a named command", {{5, 0, 6, 0, 7}}, "LAYER BYTES 7"},
      {"two odd records in a row",
       {{9, 0, 21, 0, 9, 8, 7, 6, 5}, {7, 0, 40, 0, 1, 0, 2}},
       "\"21\" BYTES 9 8 7 6 5\n\"40\" BYTES 1 0 2"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Bytes body;
    body.u16(6).u16(3).u16(0);  // *TIME* 0
    for (const auto& r : c.records) body.raw(r);
    body.u16(4).u16(2);  // END
    Bytes film = filmtest::header(4, 20, 1);
    filmtest::blockHeader(film, "VIEW", "intro", 2, unsigned(c.records.size() + 2), unsigned(body.v.size()));
    film.raw(body.v);
    filmtest::endBlock(film, "cut");
    writeFile(dir / "cut.flm", film.v);
    std::string console = runDump(dir, " cut.flm").console;
    EXPECT_EQ(console, "Processing CUT.FLM\n") << c.label;
    const std::string script = testkit::lf(testkit::readText(dir / "cut.txt"));
    EXPECT_NE(script.find("*TIME* Start\n" + c.scriptLine + "\nEND"), std::string::npos) << c.label << "\n"
                                                                                         << script;
    fs::remove(dir / "cut.flm");
    console += testkit::gfxpackIn(dir, " cut.txt");
    EXPECT_EQ(readFile(dir / "cut.flm"), film.v) << c.label << "\n" << console << script;
  }
}

// Bytes in the byte form are 0 to 255.
TEST(GameFilm, ByteParametersOutOfRangeAreASyntaxError) {
  TempDir dir;
  testkit::writeText(dir / "m.txt",
                     "FILM a.flm\r\n2.0\r\n>VIEW a\r\n\"21\" BYTES 1 256\r\nEND\r\n>END\r\n\r\n");
  EXPECT_EQ(testkit::gfxpackIn(dir, " m.txt"),
            "Writing A.FLM\nSyntax: Unrecognized parameters line: 4\nDeleting A.FLM\n");
}

}  // namespace

namespace {

// Files the game cannot show as meant: each is written all the same, with one warning line that
// names it; the forms next to them that the game shows give none.
TEST(GameWarnings, FilesTheGameCannotShowAreWrittenWithAWarning) {
  struct Case {
    std::string label;
    bool sprite;           // a sprite makefile for SPRPACK, else a packer makefile
    std::string makefile;  // LF line ends
    std::string output;
    std::string warning;  // empty: none at all
  };
  const std::string wax =
      "WAX out\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\nFRAMES 1\n0: CELL=0\nCELLS 1\n";
  const Case cases[] = {
      {"animated of 0 frames", false, "ANIMATED a.bm 0\n\n", "a.bm",
       "Warning: No frames: the game uses frame 0 of an empty list file: A.BM"},
      {"switch of 0 states", false, "SWITCH a.bm 0\n\n", "a.bm",
       "Warning: No frames: the game uses frame 0 of an empty list file: A.BM"},
      {"switch of 1 state", false, "SWITCH a.bm 1\nsmall\n\n", "a.bm", ""},
      {"coded FME 1025 high", false, "FRAME f.fme\ntall\n\n", "f.fme",
       "Warning: Coded column taller than 1024 pixels file: F.FME"},
      {"coded FME 1024 high", false, "FRAME f.fme\nlimit\n\n", "f.fme", ""},
      {"plain FME 1025 high", false, "FRAME f.fme\n/u tall\n\n", "f.fme", ""},
      {"FME with C=2", false, "FRAME f.fme\n/c=2 small\n\n", "f.fme",
       "Warning: C=2 is read as plain by the game file: F.FME"},
      {"FILM block not starting with *TIME*", false, "FILM c.flm\n1.0\n>DELT pic\nLAYER 1\nEND\n>END\n\n",
       "c.flm", "Warning: Block DELT pic does not start with *TIME*: the game never runs it file: C.FLM"},
      {"FILM block of END only", false, "FILM c.flm\n1.0\n>VIEW v\nEND\n>END\n\n", "c.flm",
       "Warning: Block VIEW v does not start with *TIME*: the game never runs it file: C.FLM"},
      {"FILM blocks starting with *TIME*", false, "FILM c.flm\n1.0\n>DELT pic\n*TIME* 0\nEND\n>END\n\n",
       "c.flm", ""},
      {"WAXES 0", true, "WAX out\nWAXES 0\nSEQS 0\nFRAMES 0\nCELLS 1\n0: BMP=small\n", "out.wax",
       "Warning: WAXES 0: the game finds no sprite file: OUT.wax"},
      {"a good sprite", true, wax + "0: BMP=small\n", "out.wax", ""},
      {"a WAX cell with C=7", true, wax + "0: BMP=small C=7\n", "out.wax",
       "Warning: C=7 is read as plain by the game file: SMALL.bmp"},
      {"a tall coded WAX cell", true, wax + "0: BMP=tall\n", "out.wax",
       "Warning: Coded column taller than 1024 pixels file: TALL.bmp"},
      {"WW=0", true,
       "WAX out\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0 WW=0\nSEQS 1\n0: FRAMES=0\nFRAMES 1\n0: CELL=0\nCELLS "
       "1\n0: BMP=small\n",
       "out.wax", "Warning: WW=0 or WH=0: the game divides by them file: OUT.wax"},
      {"WH differs between entries", true,
       "WAX out\nWAXES 2\n0: SEQ8=0,0,0,0,0,0,0,0\n1: SEQ8=0,0,0,0,0,0,0,0 WH=$20000\nSEQS 1\n0: FRAMES=0\n"
       "FRAMES 1\n0: CELL=0\nCELLS 1\n0: BMP=small\n",
       "out.wax",
       "Warning: WW and WH differ between entries: the game takes entry 0's for all file: OUT.wax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const auto& [name, h] :
         {std::pair<const char*, unsigned>{"small", 3}, {"tall", 1025}, {"limit", 1024}}) {
      gfxkit::Picture p = picture(2, h, h);
      p.palette = gfxkit::defaultPalette();
      writeFile(dir / (std::string(name) + ".bmp"), testkit::bmpBytes(p));
    }
    testkit::writeText(dir / "m.txt", c.makefile);
    const std::string console =
        c.sprite ? testkit::sprpackIn(dir, " m.txt") : testkit::gfxpackIn(dir, " m.txt");
    EXPECT_TRUE(fs::exists(dir / c.output)) << console;
    size_t warnings = 0;
    for (size_t at = console.find("Warning"); at != std::string::npos; at = console.find("Warning", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.warning.empty() ? 0u : 1u) << console;
    if (!c.warning.empty()) {
      EXPECT_NE(console.find(c.warning + "\n"), std::string::npos) << console;
    }
  }
}

}  // namespace

namespace {

// A DELT whose records store pixels of the background colour (cut scenes draw them): gfxdump
// names a colour the picture does not use, and a dump and a pack with it keep every pixel.
TEST(GameDelt, StoredBackgroundPixelsAreWarnedAboutAndKeptWithTheNamedColour) {
  // 3 x 2: the top row stores 0, 5, 0 (one span), the bottom row stores 7 at x 1 only.
  Bytes delt;
  delt.u16(0).u16(0).u16(2).u16(1);
  delt.u16(3 << 1).u16(0).u16(0).u8(0).u8(5).u8(0);
  delt.u16(1 << 1).u16(1).u16(1).u8(7);
  delt.u16(0);
  TempDir dir;
  writeFile(dir / "cut.dlt", delt.v);
  std::string console = runDump(dir, " /m cut.dlt").console;
  EXPECT_NE(
      console.find("Warning: Stored pixels of colour 0 are lost on packing; dump and pack with /0=1 file: "
                   "CUT.DLT\n"),
      std::string::npos)
      << console;
  // With the colour named, the dump and the pack give the same bytes.
  fs::remove(dir / "cut.txt");
  fs::remove(dir / "cut.bmp");
  console = runDump(dir, " /m /0=1 cut.dlt").console;
  EXPECT_EQ(console.find("Warning"), std::string::npos) << console;
  fs::remove(dir / "cut.dlt");
  console += testkit::gfxpackIn(dir, " /0=1 cut.txt");
  EXPECT_EQ(readFile(dir / "cut.dlt"), delt.v) << console;
  // A DELT that stores no pixel of the background colour gives no warning.
  TempDir clean;
  Bytes plain;
  plain.u16(0).u16(0).u16(0).u16(0).u16(1 << 1).u16(0).u16(0).u8(9).u16(0);
  writeFile(clean / "one.dlt", plain.v);
  EXPECT_EQ(runDump(clean, " one.dlt").console.find("Warning"), std::string::npos);
}

}  // namespace

namespace {

// A PAL whose colours repeat (every index i has the colour of i % 40), as game palettes do.
std::vector<uint8_t> repeatingPal() {
  std::vector<uint8_t> v;
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned k = i % 40;
    v.push_back(uint8_t(k));
    v.push_back(uint8_t(63 - k));
    v.push_back(uint8_t(k * 3 % 64));
  }
  return v;
}
std::vector<uint8_t> repeatingPlt() {
  std::vector<uint8_t> v = {0, 255};
  for (uint8_t c : repeatingPal()) v.push_back(uint8_t(c * 4));
  return v;
}

// Every index 0..255, once or more, in a picture of w x h.
gfxkit::Picture everyIndex(unsigned w, unsigned h) {
  return testkit::makePicture(w, h, [w](unsigned x, unsigned y) { return (y * w + x) % 256; });
}

// Dumps with a palette write makefiles that convert back to that palette: every index comes
// back as it was, also the light colours 1 to 31 and colours that repeat in the palette.
TEST(GamePalettes, DumpsWithAPaletteRebuildEveryIndex) {
  TempDir dir;
  writeFile(dir / "level.pal", repeatingPal());
  writeFile(dir / "brief.plt", repeatingPlt());
  const std::vector<uint8_t> bm = singleBm(everyIndex(16, 16), 0x36);
  writeFile(dir / "wall.bm", bm);
  std::string console = dumpAndPack(dir, "wall.bm", " level.pal");
  EXPECT_EQ(readFile(dir / "wall.bm"), bm) << console;

  // A DELT storing every index but its background colour 0, converted to its PLT.
  Bytes delt;
  delt.u16(0).u16(0).u16(254).u16(0).u16(255 << 1).u16(0).u16(0);
  for (unsigned i = 1; i < 256; ++i) delt.u8(i);
  delt.u16(0);
  writeFile(dir / "brief.dlt", delt.v);
  console = dumpAndPack(dir, "brief.dlt", " brief.plt");
  EXPECT_EQ(readFile(dir / "brief.dlt"), delt.v) << console;
}

TEST(GamePalettes, SpritesDumpedWithAPaletteRebuildEveryIndex) {
  TempDir dir;
  gfxkit::Picture cell = everyIndex(16, 16);
  cell.palette = gfxkit::defaultPalette();
  writeFile(dir / "cell.bmp", testkit::bmpBytes(cell));
  testkit::writeText(dir / "orig.txt",
                     "WAX game\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\n"
                     "FRAMES 1\n0: CELL=0\nCELLS 1\n0: BMP=cell\n\n");
  testkit::sprpackIn(dir, " orig.txt");
  const std::vector<uint8_t> original = readFile(dir / "game.wax");
  ASSERT_FALSE(original.empty());
  TempDir work;
  writeFile(work / "game.wax", original);
  writeFile(work / "level.pal", repeatingPal());
  EXPECT_EQ(testkit::sprdumpIn(work, " /m game.wax level.pal"), "");
  fs::remove(work / "game.wax");
  const std::string console = testkit::sprpackIn(work, " game.txt");
  EXPECT_EQ(readFile(work / "game.wax"), original) << console;
}

TEST(GamePalettes, AColourAtItsOwnIndexKeepsIt) {
  gfxkit::Palette palette;
  for (unsigned i = 0; i < 256; ++i) palette.entry(i)[0] = uint8_t(i % 7), palette.entry(i)[1] = 9;
  struct Case {
    gfxkit::PaletteConversionSettings settings;
    unsigned movedFrom;  // the one index that may not keep itself; 256 for none
  };
  const Case cases[] = {
      {{false, false, false, 0}, 256},  // light colours and 24..31 kept
      {{true, false, false, 0}, 0},     // S: colour 0 is kept out
      {{false, false, true, 40}, 40},   // DELT /S: the transparent colour is kept out
  };
  for (const Case& c : cases) {
    const auto map = gfxkit::conversionMap(palette, palette, c.settings);
    for (unsigned i = 0; i < 256; ++i) {
      if (i == c.movedFrom)
        EXPECT_NE(map[i], i);
      else
        EXPECT_EQ(map[i], i) << i;
    }
  }
  // A foreign colour still goes to the nearest allowed one: not to 1..31 without L.
  gfxkit::Palette foreign = palette;
  foreign.entry(5)[2] = 1;
  EXPECT_EQ(gfxkit::conversionMap(foreign, palette, {})[5], 33u);
}

}  // namespace
