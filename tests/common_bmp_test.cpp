/*
 * Checks the BMP reader and writer against files built byte by byte. bmpFixture lays a Picture out
 * as a BMP in the way a BmpLayout asks, and testkit::Reader decodes the bytes and keeps the
 * status, picture and console text for comparison. Tests of damaged input patch or cut such a
 * fixture, and one puts a failing ByteSource under decodeBmp. The last test takes files from
 * Pillow and ImageMagick and is skipped where these tools are not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gfxkit/pictures/bmp.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

// How a fixture lays out its headers, colour table and rows.
struct BmpLayout {
  // Size of the info header, at least 40: the bytes past 40 are written as zeros, and a smaller
  // value would wrap in the unsigned subtraction.
  uint32_t infoSize = 40;
  uint32_t coloursUsed = 0;  // the biClrUsed field: 0 stores 256 entries
  int64_t dataOffset = -1;   // the field's value; -1: right after the gap
  uint32_t gap = 0;          // bytes between the colour table and the rows
  // Stores the top row first and the height as a negative number.
  bool topDown = false;
  uint32_t widthHigh = 0;  // bits above the low 16 of the width field
};

// Rounds a row of one-byte pixels up to a multiple of 4: 5 becomes 8, and 8 stays 8.
uint32_t strideOf(uint32_t widthField) { return (widthField + 3) & ~3u; }

std::vector<uint8_t> bmpFixture(const gfxkit::Picture& p, const BmpLayout& l) {
  // The palette has 256 entries, so a layout may not ask for more; a larger count has to be
  // patched into the finished bytes.
  const uint32_t stored = l.coloursUsed == 0 ? 256 : l.coloursUsed;
  const uint32_t widthField = p.width | l.widthHigh;
  const uint32_t stride = strideOf(widthField);
  // With the 40-byte header and a full table this is 14 + 40 + 1024 = 1078.
  const uint32_t rowsAt = 14 + l.infoSize + 4 * stored + l.gap;
  const uint32_t total = rowsAt + stride * p.height;
  testkit::Bytes b;
  b.str("BM").u32(total).u16(0).u16(0).u32(l.dataOffset < 0 ? rowsAt : uint32_t(l.dataOffset));
  // A negative height is stored in two's complement: 4 rows from the top down become 0xFFFFFFFC.
  b.u32(l.infoSize).u32(widthField).u32(l.topDown ? uint32_t(-int32_t(p.height)) : p.height);
  b.u16(1).u16(8).u32(0).u32(0).u32(100).u32(100).u32(l.coloursUsed).u32(l.coloursUsed);
  b.zeros(l.infoSize - 40);
  // BMP colour entries are blue, green, red and a zero byte, while the palette keeps red first.
  for (unsigned i = 0; i < stored; ++i)
    b.u8(p.palette.rgb[3 * i + 2]).u8(p.palette.rgb[3 * i + 1]).u8(p.palette.rgb[3 * i]).u8(0);
  // Filler other than zero shows up as wrong pixels if a reader starts the rows too early.
  for (uint32_t i = 0; i < l.gap; ++i) b.u8(0x77);
  for (unsigned k = 0; k < p.height; ++k) {
    // Picture rows run from the bottom up, as in an ordinary BMP, so a top-down file takes them in
    // reverse.
    const unsigned r = l.topDown ? p.height - 1u - k : k;
    b.raw(std::vector<uint8_t>(p.row(r), p.row(r) + p.width));
    for (uint32_t i = p.width; i < stride; ++i) b.u8(0x55);  // padding is never read
  }
  return b.v;
}

gfxkit::Picture testPicture(unsigned w, unsigned h) {
  // Rows d apart differ by 17 * d modulo 256, which is not 0 for any d from 1 to 255, so swapped
  // rows cannot compare equal.
  return testkit::makePicture(w, h, [](unsigned x, unsigned y) { return (x * 31 + y * 17 + 3) % 256; });
}

using Reader = testkit::Reader;

TEST(CommonBmp, WriterBytesStrideAndRoundTrip) {
  for (unsigned w : {1u, 4u, 5u, 320u}) {
    const gfxkit::Picture p = testPicture(w, 3);
    std::vector<uint8_t> written = testkit::bmpBytes(p);
    // The whole file: 1078 bytes of headers, rows padded with zeros to the stride.
    std::vector<uint8_t> expected = bmpFixture(p, {.coloursUsed = 256});
    // The fixture pads with 0x55 but the writer must pad with 0. For width 5 the stride is 8, so
    // bytes 5 to 7 of each row are replaced.
    for (unsigned r = 0; r < 3; ++r)
      for (uint32_t i = w; i < strideOf(w); ++i) expected[1078 + r * strideOf(w) + i] = 0;
    EXPECT_EQ(written, expected) << w;
    EXPECT_EQ(written.size(), 1078 + 3 * strideOf(w));

    Reader r;
    ASSERT_EQ(r.read(written), gfxkit::kOk) << w;
    EXPECT_EQ(r.picture.width, p.width);
    EXPECT_EQ(r.picture.height, p.height);
    EXPECT_EQ(r.picture.palette, p.palette);
    EXPECT_EQ(r.picture.pixels, p.pixels);
    EXPECT_EQ(r.console(), "");
  }
  EXPECT_EQ(strideOf(0), 0u);
  EXPECT_EQ(strideOf(5), 8u);
}

TEST(CommonBmp, EmptyPicturesRoundTrip) {
  for (const auto& [w, h] : {std::pair{0u, 3u}, std::pair{3u, 0u}, std::pair{0u, 0u}}) {
    const gfxkit::Picture p = testPicture(w, h);
    const std::vector<uint8_t> written = testkit::bmpBytes(p);
    // A side of 0 leaves no row bytes, so each of these files is just the 1078 bytes before the
    // rows, yet both sides must survive the round trip.
    EXPECT_EQ(written.size(), 1078u + strideOf(w) * h);
    Reader r;
    ASSERT_EQ(r.read(written), gfxkit::kOk) << w << 'x' << h;
    EXPECT_EQ(r.picture.width, w);
    EXPECT_EQ(r.picture.height, h);
    EXPECT_TRUE(r.picture.pixels.empty());
  }
}

TEST(CommonBmp, ReadsTheLayoutsTodaysPaintProgramsWrite) {
  // End of a full table behind a 124-byte header, 1162; the layout using it puts its rows 4 bytes
  // later, where its gap ends.
  const uint32_t big = 14 + 124 + 1024;
  // The data offset counts when it lies behind the colour table and inside the file. Otherwise the
  // rows are expected right after the table, which is where the fixture puts them when the gap is
  // 0.
  const BmpLayout layouts[] = {
      {},
      {.coloursUsed = 256},
      {.coloursUsed = 16},
      {.coloursUsed = 1},
      {.infoSize = 52, .coloursUsed = 255},
      {.infoSize = 56, .coloursUsed = 2},
      {.infoSize = 108},
      {.infoSize = 124, .coloursUsed = 200},
      {.infoSize = 124, .coloursUsed = 16, .gap = 68},  // rows at the data offset
      {.dataOffset = 0},                                // before the table: after it
      {.dataOffset = 54},                               // inside the table: after it
      {.coloursUsed = 16, .dataOffset = 0x7FFFFFFF},    // outside the file: after it
      {.infoSize = 124, .dataOffset = big + 4, .gap = 4},
      {.topDown = true},
      {.infoSize = 124, .coloursUsed = 16, .gap = 2, .topDown = true},
      {.coloursUsed = 300},  // more than 256: a full table
  };
  const gfxkit::Picture p = testPicture(5, 4);
  // A width above 65535 would be cut to its low 16 bits: refused.
  {
    BmpLayout wide;
    // The width field becomes 65541, whose low 16 bits are 5, the true width of the picture, so a
    // cut value would look right.
    wide.widthHigh = 0x10000;
    Reader r;
    EXPECT_EQ(r.read(bmpFixture(p, wide)), gfxkit::kFail);
    EXPECT_EQ(r.console(), "Error: Picture larger than 65535 x 65535 pixels file: PIC.BMP\n");
  }
  for (const BmpLayout& l : layouts) {
    SCOPED_TRACE(::testing::Message() << "info " << l.infoSize << " colours " << l.coloursUsed << " offset "
                                      << l.dataOffset << " gap " << l.gap << " topDown " << l.topDown);
    BmpLayout stored = l;
    if (l.coloursUsed > 256) stored.coloursUsed = 0;  // the fixture cannot store more than 256
    std::vector<uint8_t> bytes = bmpFixture(p, stored);
    // The colour count sits 32 bytes into the info header, at file offset 46 whatever the header's
    // size. The table behind it still has 256 entries.
    if (l.coloursUsed > 256) gfxkit::store32(bytes.data() + 46, l.coloursUsed);
    Reader r;
    ASSERT_EQ(r.read(bytes), gfxkit::kOk);
    EXPECT_EQ(r.console(), "");
    EXPECT_EQ(r.picture.width, 5);
    EXPECT_EQ(r.picture.height, 4);
    EXPECT_EQ(r.picture.pixels, p.pixels);
    const unsigned entries = l.coloursUsed == 0 || l.coloursUsed > 256 ? 256 : l.coloursUsed;
    gfxkit::Palette expected;  // the entries not stored are black
    std::copy(p.palette.rgb.begin(), p.palette.rgb.begin() + 3 * entries, expected.rgb.begin());
    EXPECT_EQ(r.picture.palette, expected);
  }
}

TEST(CommonBmp, FullTableIsReadWholeWhateverTheColourCountSays) {
  // A classic file: 256 entries stored, rows at 1078, but a colour count of 16.
  const gfxkit::Picture p = testPicture(5, 4);
  std::vector<uint8_t> bytes = bmpFixture(p, {.coloursUsed = 256});
  // By the count of 16 the table would end at 118, but the rows at 1078 leave exactly 1024 bytes
  // behind the header, room for 256 entries, and all of them must be read. In the layouts above, a
  // gap of 68 bytes after 16 entries is not taken for colours.
  gfxkit::store32(bytes.data() + 46, 16);
  Reader r;
  ASSERT_EQ(r.read(bytes), gfxkit::kOk);
  EXPECT_EQ(r.picture.pixels, p.pixels);
  EXPECT_EQ(r.picture.palette, p.palette);
}

TEST(CommonBmp, Errors) {
  const gfxkit::Picture p = testPicture(5, 4);
  const std::vector<uint8_t> good = bmpFixture(p, {});
  // Overwrites bytes of a good file. The offsets used are 0 for the signature, 18 for width and
  // height, 26 for planes, 28 for bits per pixel and 30 for compression.
  auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(offset));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string console;
  };
  // Cutting 5 bytes for "rows cut" removes the 3 padding bytes of the last row and 2 of its
  // pixels; losing the padding alone would not be an error. The compression message has no file
  // name and no line end, unlike the others.
  const Case cases[] = {
      {"signature", with(0, {'B', 'A'}), "Error: Not a BMP file: PIC.BMP\n"},
      {"empty", {}, "Error: Not a BMP file: PIC.BMP\n"},
      // Depths no BMP has, and compressions this reader does not know or that do not fit the depth.
      {"2 bits", with(28, {2, 0}), "Error: Not a 256 color BMP file: PIC.BMP\n"},
      {"64 bits", with(28, {64, 0}), "Error: Not a 256 color BMP file: PIC.BMP\n"},
      {"2 planes", with(26, {2, 0}), "Error: Not a 256 color BMP file: PIC.BMP\n"},
      {"RLE4 at 8 bits", with(30, {2, 0, 0, 0}), "Compressed BMP not supported"},
      {"bitfields at 8 bits", with(30, {3, 0, 0, 0}), "Compressed BMP not supported"},
      {"JPEG", with(30, {4, 0, 0, 0}), "Compressed BMP not supported"},
      {"PNG inside", with(30, {5, 0, 0, 0}), "Compressed BMP not supported"},
      // 24-bit rows of 5 pixels need 16 bytes each: the file holds 8.
      {"24 bits, rows cut", with(28, {24, 0}), "Error: Read fault file: PIC.BMP\n"},
      {"RLE8 without its end", with(30, {1, 0, 0, 0}), "Error: Read fault file: PIC.BMP\n"},
      {"rows cut", std::vector<uint8_t>(good.begin(), good.end() - 5), "Error: Read fault file: PIC.BMP\n"},
      {"table cut", std::vector<uint8_t>(good.begin(), good.begin() + 600),
       "Error: Read fault file: PIC.BMP\n"},
      {"huge", with(18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}), "Error: Read fault file: PIC.BMP\n"},
  };
  for (const Case& c : cases) {
    Reader r;
    EXPECT_EQ(r.read(c.bytes), gfxkit::kFail) << c.what;
    // Expected texts use a bare line feed, so the raw output is looked at as well: it must hold a
    // carriage return exactly when the message ends its line.
    EXPECT_EQ(r.out.str().find('\r') == std::string::npos, c.console.find('\n') == std::string::npos)
        << c.what;
    EXPECT_EQ(r.console(), c.console) << c.what;
  }

  Reader low;
  // 320 x 200 needs 64000 bytes, one more than this limit. The message divides by 1024 and drops
  // the fraction, so 62.5 shows as 62.
  low.ctx.pictureLimit = 63999;
  EXPECT_EQ(low.read(bmpFixture(testPicture(320, 200), {})), gfxkit::kFail);
  EXPECT_EQ(low.console(), "Error: Low memory: 62 Kb needed file: PIC.BMP\n");
}

TEST(CommonBmp, TruncatedAndFlippedFilesFailCleanly) {
  const gfxkit::Picture p = testPicture(3, 2);
  for (const BmpLayout& l : {BmpLayout{}, BmpLayout{.infoSize = 124, .coloursUsed = 4, .topDown = true}}) {
    const std::vector<uint8_t> good = bmpFixture(p, l);
    // Width 3 has a stride of 4, so each row ends in one padding byte, and a file lacking just the
    // last one is still complete.
    const size_t needed = good.size() - 1;  // the last row's padding byte is never read
    for (size_t n = 0; n < good.size(); ++n) {
      Reader r;
      const gfxkit::Status s = r.read(std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
      EXPECT_EQ(s == gfxkit::kOk, n >= needed) << n;
      EXPECT_EQ(r.console().empty(), s == gfxkit::kOk) << n;
    }
    // Flips bits in each of the first 70 bytes, which reach past the 54 header bytes into the
    // colour table. Some of these files are still readable, so the rule checked is that a message
    // appears exactly when reading fails.
    for (size_t i = 0; i < 70; ++i) {
      std::vector<uint8_t> bad = good;
      bad[i] ^= 0xA5;
      Reader r;
      const gfxkit::Status s = r.read(bad);
      EXPECT_EQ(r.console().empty(), s == gfxkit::kOk) << i;
    }
  }
}

// Bottom-up rows without padding are read in one transfer straight into the pixels, which are
// not filled first: a transfer that fails part way leaves 0s, never what the picture held
// before (here a picture of the same size, whose buffer is taken again).
TEST(CommonBmp, ARowsTransferThatFailsLeavesZerosNotTheOldPixels) {
  class FailingAt final : public gfxkit::ByteSource {
   public:
    FailingAt(std::span<const uint8_t> bytes, uint64_t from) : inner_(bytes), from_(from) {}
    uint64_t size() const override { return inner_.size(); }
    size_t read(uint64_t offset, std::span<uint8_t> dest) override {
      // A read crossing from_ is shortened to the bytes before it and marks the source as failed
      // for good. With from_ at 2078, a read of 2560 bytes at 1078 gets 1000; one starting at or
      // past from_ gets none.
      if (offset + dest.size() > from_) {
        failed_ = true;
        dest = dest.first(size_t(std::max(offset, from_) - offset));
      }
      return inner_.read(offset, dest);
    }
    // Views are not limited, so the fault can appear only if the rows are fetched through read().
    std::span<const uint8_t> view(uint64_t offset, size_t count) override {
      return inner_.view(offset, count);
    }
    bool failed() const override { return failed_; }

   private:
    gfxkit::SpanSource inner_;
    uint64_t from_;
    bool failed_ = false;
  };
  // Width 64 is a multiple of 4, so the rows have no padding and qualify for the single transfer.
  const gfxkit::Picture before = testkit::makePicture(64, 40, [](unsigned, unsigned) { return 0xEE; });
  const gfxkit::Picture p = testPicture(64, 40);
  const std::vector<uint8_t> file = bmpFixture(p, {});
  // Without padding the pixels are exactly the tail of the file, so subtracting their count gives
  // the start of the rows.
  const size_t rowsAt = file.size() - p.pixels.size();
  for (const size_t kept : {size_t(0), size_t(1), size_t(1000), p.pixels.size() - 1}) {
    SCOPED_TRACE(kept);
    // A new copy each time brings back the 0xEE pixels, so leftovers from an earlier round cannot
    // hide a fault.
    gfxkit::Picture q = before;
    FailingAt source(file, rowsAt + kept);
    const gfxkit::CodecResult r = gfxkit::decodeBmp(source, {}, q);
    EXPECT_EQ(r.error, gfxkit::CodecError::ReadFault);
    ASSERT_EQ(q.pixels.size(), p.pixels.size());
    EXPECT_TRUE(std::equal(q.pixels.begin(), q.pixels.begin() + long(kept), p.pixels.begin()));
    EXPECT_TRUE(std::all_of(q.pixels.begin() + long(kept), q.pixels.end(), [](uint8_t v) { return v == 0; }));
  }
}

// Pictures as Pillow and ImageMagick write them.
std::string pythonWithPil() {
  // The first python3 on the path may lack PIL while the system's own has it, so both are tried.
  // An empty result means neither can import it.
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    const std::string cmd = std::string(py) + " -c 'import PIL' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

bool haveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// These must agree with W, H and N in the script below. The 35 pixels use all 30 colours, and the
// last five start again at index 0.
constexpr unsigned kW = 7, kH = 5, kColours = 30;
uint8_t patternAt(unsigned x, unsigned y) { return uint8_t((x + kW * y) % kColours); }
std::array<uint8_t, 3> colourOf(unsigned i) {
  // Red alone, 1 to 233 in steps of 8, differs for each of the 30 indices, so a matching colour
  // identifies its index.
  return {uint8_t(8 * i + 1), uint8_t((20 * i + 2) % 256), uint8_t((30 * i + 3) % 256)};
}

TEST(CommonBmp, PaintProgramFiles) {
  const std::string python = pythonWithPil();
  if (python.empty() || !haveConvert()) GTEST_SKIP() << "needs python3 with PIL and ImageMagick's convert";
  testkit::TempDir dir;
  const std::string script =
      "from PIL import Image\n"
      "W, H, N = 7, 5, 30\n"
      "im = Image.new('P', (W, H))\n"
      "pal = []\n"
      "for i in range(N): pal += [8 * i + 1, (20 * i + 2) % 256, (30 * i + 3) % 256]\n"
      "im.putpalette(pal)\n"
      "im.putdata([(x + W * y) % N for y in range(H) for x in range(W)])\n"
      "im.save('pillow.bmp')\n"
      "im.convert('RGB').save('rgb.ppm')\n";
  testkit::writeText(dir / "make.py", script);
  const std::string cd = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(std::system((cd + python + " make.py").c_str()), 0);
  // BMP3 asks for the old 40-byte info header; the plain BMP below is expected to give the
  // 124-byte one.
  ASSERT_EQ(std::system((cd + "convert rgb.ppm -type palette -compress none BMP3:im3.bmp").c_str()), 0);
  ASSERT_EQ(std::system((cd + "convert rgb.ppm -type palette -compress none BMP:im5.bmp").c_str()), 0);

  // The top-down fixture: Pillow's file with its rows reversed and its height negated.
  std::vector<uint8_t> topDown = testkit::readFile(dir / "pillow.bmp");
  ASSERT_GT(topDown.size(), 54u);
  {
    const uint32_t offset = gfxkit::load32(topDown.data() + 10), stride = strideOf(kW);
    // Requires that nothing follows the rows, 5 of 8 bytes each, before they are moved by their
    // offsets.
    ASSERT_EQ(topDown.size(), offset + stride * kH);
    // The rows are copied out first, since reversing them in place would overwrite rows still to
    // be moved.
    std::vector<uint8_t> rows(topDown.begin() + offset, topDown.end());
    for (unsigned r = 0; r < kH; ++r)
      std::copy(rows.begin() + r * stride, rows.begin() + (r + 1) * stride,
                topDown.begin() + offset + (kH - 1 - r) * stride);
    // Reversed rows and a negated height cancel out, so this file must decode to the same picture
    // as Pillow's.
    gfxkit::store32(topDown.data() + 22, uint32_t(-int32_t(kH)));
  }

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    uint32_t infoSize;
    bool sameIndices;  // Pillow keeps the picture's indices; ImageMagick chooses its own
  };
  const Case cases[] = {
      {"pillow.bmp", testkit::readFile(dir / "pillow.bmp"), 40, true},
      {"top-down", topDown, 40, true},
      {"im3.bmp", testkit::readFile(dir / "im3.bmp"), 40, false},
      {"im5.bmp", testkit::readFile(dir / "im5.bmp"), 124, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.bytes.size(), 54u);
    // The fixtures are what they claim to be: 8 bits, uncompressed, this header and table.
    EXPECT_EQ(gfxkit::load32(c.bytes.data() + 14), c.infoSize);
    EXPECT_EQ(gfxkit::load16(c.bytes.data() + 28), 8);
    EXPECT_EQ(gfxkit::load32(c.bytes.data() + 30), 0u);
    if (c.name == "pillow.bmp") {
      // Pillow stores just the 30 colours in use, so this file really tests a short table.
      EXPECT_EQ(gfxkit::load32(c.bytes.data() + 46), kColours);
    }
    Reader r;
    ASSERT_EQ(r.read(c.bytes), gfxkit::kOk);
    EXPECT_EQ(r.console(), "");
    ASSERT_EQ(r.picture.width, kW);
    ASSERT_EQ(r.picture.height, kH);
    for (unsigned y = 0; y < kH; ++y)
      for (unsigned x = 0; x < kW; ++x) {
        // topRow counts from the top, the order in which the script lists its pixels.
        const uint8_t index = r.picture.topRow(y)[x];
        if (c.sameIndices) {
          EXPECT_EQ(index, patternAt(x, y)) << x << ',' << y;
        }
        const uint8_t* rgb = r.picture.palette.entry(index);
        const std::array<uint8_t, 3> got{rgb[0], rgb[1], rgb[2]};
        // Comparing colours through the palette holds for files whose indices were renumbered too.
        EXPECT_EQ(got, colourOf(patternAt(x, y))) << x << ',' << y;
      }
    if (c.sameIndices) {
      // Entries past the 30 stored ones must be black, as they are in a new Palette.
      gfxkit::Palette expected;
      for (unsigned i = 0; i < kColours; ++i) {
        const auto rgb = colourOf(i);
        std::copy(rgb.begin(), rgb.end(), expected.entry(i));
      }
      EXPECT_EQ(r.picture.palette, expected);
    }
  }
}

}  // namespace
