#include "gfxkit/formats/cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "cli/datafile.h"
#include "cli/report.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

using Column = std::vector<uint8_t>;
using testkit::Bytes;

Column repeat(size_t n, uint8_t v) { return Column(n, v); }
Column concat(std::initializer_list<Column> parts) {
  Column c;
  for (const Column& p : parts) c.insert(c.end(), p.begin(), p.end());
  return c;
}

Column encode(const Column& pixels) {
  Column out(gfxkit::maxCodedColumn(pixels.size()));
  out.resize(gfxkit::encodeColumn(pixels.data(), pixels.size(), out.data()));
  return out;
}

struct Decoded {
  long produced;
  Column pixels;
};
Decoded decode(const Column& coded) {
  Column column(gfxkit::kColumnDecodeLimit + 127, 0xEE);
  long n = gfxkit::decodeColumn(coded.data(), coded.size(), column.data(), column.size());
  column.resize(n < 0 ? gfxkit::kColumnDecodeLimit : size_t(n));
  return {n, column};
}

struct CodingCase {
  const char* what;
  Column pixels;
  Column coded;
};

TEST(ColumnCoding, EncodesRunsAndLiteralsAndDecodesBack) {
  Column ramp200;
  for (unsigned i = 0; i < 200; ++i) ramp200.push_back(uint8_t(i % 255 + 1));
  const CodingCase cases[] = {
      {"5 0", {5, 0}, {0x02, 5, 0}},
      {"5 0 0", {5, 0, 0}, {0x01, 5, 0x82}},
      {"0 0 7", {0, 0, 7}, {0x82, 0x01, 7}},
      {"0 7", {0, 7}, {0x02, 0, 7}},
      {"single zero", {0}, {0x01, 0}},
      {"300 zeros", repeat(300, 0), {0xFF, 0xFF, 0xAE}},
      {"127 zeros", repeat(127, 0), {0xFF}},
      {"128 zeros", repeat(128, 0), {0xFF, 0x81}},
      {"254 zeros", repeat(254, 0), {0xFF, 0xFF}},
      {"0 5 0 5", {0, 5, 0, 5}, {0x04, 0, 5, 0, 5}},
      {"200 non-zero", ramp200,
       concat({{0x7F},
               Column(ramp200.begin(), ramp200.begin() + 127),
               {0x49},
               Column(ramp200.begin() + 127, ramp200.end())})},
      {"literal, run, literal", {9, 0, 0, 0, 8, 0}, {0x01, 9, 0x83, 0x02, 8, 0}},
      {"empty", {}, {}},
  };
  for (const CodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    Column coded = encode(c.pixels);
    EXPECT_EQ(coded, c.coded);
    EXPECT_LE(coded.size(), gfxkit::maxCodedColumn(c.pixels.size()));
    Decoded d = decode(coded);
    EXPECT_EQ(d.produced, long(c.pixels.size()));
    EXPECT_EQ(d.pixels, c.pixels);
  }
}

// The column coding a byte at a time, as the format states it: two or more zeros are a run
// (0x80 + count, at most 127 a byte), everything else literal pieces of at most 127 bytes after
// their count; a single zero stays in its literal.
Column referenceEncode(const Column& pixels) {
  Column out;
  const size_t n = pixels.size();
  const auto pairAt = [&](size_t k) { return k + 1 < n && pixels[k] == 0 && pixels[k + 1] == 0; };
  for (size_t i = 0; i < n;) {
    size_t j = i;
    if (pairAt(i)) {
      while (j < n && pixels[j] == 0) ++j;
      for (size_t left = j - i; left > 0; left -= std::min<size_t>(left, 127))
        out.push_back(uint8_t(0x80 | std::min<size_t>(left, 127)));
    } else {
      while (j < n && !pairAt(j)) ++j;
      for (size_t k = i; k < j; k += 127) {
        const size_t piece = std::min<size_t>(j - k, 127);
        out.push_back(uint8_t(piece));
        out.insert(out.end(), pixels.begin() + long(k), pixels.begin() + long(k + piece));
      }
    }
    i = j;
  }
  return out;
}

// Random columns of every run shape give what the plain coder gives, read from the end of their
// buffer (a read past it is caught by AddressSanitizer) and followed by zeros (which must not
// join a pair).
TEST(ColumnCoding, CoderMatchesThePlainCoderOnRandomColumns) {
  std::mt19937 rng(29);
  for (int round = 0; round < 6000; ++round) {
    const size_t n = round % 100 == 99 ? 4096 : 1 + rng() % 1000;
    const unsigned shape = unsigned(round) % 6;
    Column pixels;
    while (pixels.size() < n) {
      size_t k = 1;
      uint8_t v = uint8_t(rng());
      if (shape == 1) v = uint8_t(rng() % 2);                              // single zeros and pairs
      if (shape == 2) k = 1 + rng() % 300, v = rng() % 2 ? 0 : v;          // long runs and literals
      if (shape == 3) v = rng() % 17 == 0 ? 0 : uint8_t(1 + rng() % 255);  // rare zeros
      if (shape == 4) k = 1 + rng() % 3, v = rng() % 3 ? 0 : v;            // short zero runs
      if (shape == 5) k = 16 - pixels.size() % 16, v = rng() % 2 ? 0 : 7;  // runs on 16-byte steps
      pixels.insert(pixels.end(), std::min(k, n - pixels.size()), v);
    }
    const Column want = referenceEncode(pixels);
    Column atEnd(pixels);  // a copy holds just the column: a read past it is outside the buffer
    Column coded(gfxkit::maxCodedColumn(n));
    coded.resize(gfxkit::encodeColumn(atEnd.data(), n, coded.data()));
    ASSERT_EQ(coded, want) << "round " << round << ", " << n << " pixels";
    Column zerosAfter(pixels);
    zerosAfter.resize(n + 40, 0);
    coded.assign(gfxkit::maxCodedColumn(n), 0);
    coded.resize(gfxkit::encodeColumn(zerosAfter.data(), n, coded.data()));
    ASSERT_EQ(coded, want) << "round " << round << ", " << n << " pixels, zeros after";
  }
}

TEST(ColumnCoding, DecoderAcceptsEmptyControlsAndShortLiterals) {
  // 0x80 and 0x00 give no pixels; a literal cut short copies what is there.
  Decoded d = decode({0x80, 0x02, 1, 2, 0x00, 0x83, 0x05, 4, 5});
  EXPECT_EQ(d.produced, 7);
  EXPECT_EQ(d.pixels, (Column{1, 2, 0, 0, 0, 4, 5}));
}

TEST(ColumnCoding, DecoderStopsAtTheLimitOnlyWithBytesLeft) {
  // 5744 zeros are exactly the limit: nothing left, so no stop.
  Column exact = encode(repeat(gfxkit::kColumnDecodeLimit, 0));
  EXPECT_EQ(decode(exact).produced, long(gfxkit::kColumnDecodeLimit));
  // One more literal after the limit is never reached.
  Column over = concat({exact, {0x01, 5}});
  EXPECT_EQ(decode(over).produced, -1);
  // A run may carry the count past the limit when it is the last thing.
  EXPECT_EQ(decode(encode(repeat(gfxkit::kColumnDecodeLimit + 1, 0))).produced,
            long(gfxkit::kColumnDecodeLimit + 1));
  EXPECT_EQ(decode(encode(repeat(6000, 3))).produced, -1);
}

TEST(ColumnCoding, DecoderNeverWritesBeyondCapacity) {
  Column column(10, 0xEE);
  Column coded = {0xFF, 0x7F};
  coded.resize(2 + 127, 9);
  EXPECT_EQ(gfxkit::decodeColumn(coded.data(), coded.size(), column.data(), 8), 8);
  EXPECT_EQ(column, (Column{0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
}

// Writes and reads cells through real files in a temporary folder.
class CellFiles : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  std::ostringstream out;
  gfxkit::ToolContext ctx{out, dir.path()};
  bool readFault = false;  // the last cell read was cut short (its caller reports that)

  Column writeCellFile(const gfxkit::Picture& p, uint32_t compressed) {
    gfxkit::DataFile f;
    EXPECT_EQ(gfxkit::createOutput(ctx, f, "CELL.DAT", ""), gfxkit::kOk);
    gfxkit::encodeCell(f, p, compressed);
    EXPECT_EQ(gfxkit::positionOf(f), gfxkit::sizeOf(f));  // left after the cell
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(gfxkit::takeIoError(f), 0);
    return testkit::readFile(dir / "cell.dat");
  }

  // Reads the cell at cellStart of the bytes given; the picture gets the header's size. A cell
  // cut short is left to the caller, as the FME and WAX readers report it.
  gfxkit::Status readCellBytes(const Column& bytes, gfxkit::Picture& p, uint64_t cellStart = 0) {
    testkit::writeFile(dir / "in.dat", bytes);
    gfxkit::DataFile f;
    EXPECT_EQ(gfxkit::openInput(ctx, f, "IN.DAT", ""), gfxkit::kOk);
    gfxkit::CellHeader header;
    EXPECT_TRUE(gfxkit::readCellHeader(f, cellStart, header).ok());
    p.width = uint16_t(header.width);
    p.height = uint16_t(header.height);
    EXPECT_TRUE(p.allocate());
    const gfxkit::CodecResult result = gfxkit::decodeCellBody(f, header, cellStart, p);
    readFault = result.error == gfxkit::CodecError::ReadFault;
    if (readFault) {
      gfxkit::reportWarnings(ctx, result, f);
      return gfxkit::kOk;
    }
    return gfxkit::reportResult(ctx, result, f);
  }
};

gfxkit::Picture sample(unsigned w, unsigned h) {
  return testkit::makePicture(w, h, [](unsigned x, unsigned y) { return (x * 7 + y) % 5 < 3 ? 0 : x + y; });
}

TEST_F(CellFiles, PlainAndCodedCellsRoundTrip) {
  for (uint32_t compressed : {0u, 1u}) {
    for (auto [w, h] : {std::pair{13u, 9u}, std::pair{1u, 300u}, std::pair{200u, 1u}}) {
      SCOPED_TRACE(testing::Message() << compressed << " " << w << "x" << h);
      gfxkit::Picture p = sample(w, h);
      Column bytes = writeCellFile(p, compressed);
      gfxkit::CellHeader header = gfxkit::CellHeader::parse(bytes.data());
      EXPECT_EQ(header.width, w);
      EXPECT_EQ(header.height, h);
      EXPECT_EQ(header.compressed, compressed);
      EXPECT_EQ(header.dataSize, compressed ? bytes.size() : w * h);
      EXPECT_EQ(bytes.size(), compressed ? header.dataSize : 24 + w * h);
      gfxkit::Picture q;
      EXPECT_EQ(readCellBytes(bytes, q), gfxkit::kOk);
      EXPECT_EQ(q.pixels, p.pixels);
      EXPECT_FALSE(readFault);
    }
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(CellFiles, CellsWithColumnsButNoRowsReadAsEmptyPictures) {
  // Width 3, height 0: plain and coded forms both hold columns of no pixels.
  for (uint32_t compressed : {0u, 1u}) {
    SCOPED_TRACE(compressed);
    gfxkit::Picture p;
    p.width = 3;
    Column bytes = writeCellFile(p, compressed);
    gfxkit::Picture q;
    EXPECT_EQ(readCellBytes(bytes, q), gfxkit::kOk);
    EXPECT_TRUE(q.pixels.empty());
    EXPECT_FALSE(readFault);
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(CellFiles, PlainCellIsColumnsBottomFirst) {
  // 2 x 2: top row 1 2, bottom row 3 4.
  gfxkit::Picture p = testkit::makePicture(2, 2, [](unsigned x, unsigned y) { return 1 + x + 2 * y; });
  Column expected = Bytes().u32(2).u32(2).u32(0).u32(4).zeros(8).raw({3, 1, 4, 2}).v;
  EXPECT_EQ(writeCellFile(p, 0), expected);
}

TEST_F(CellFiles, TransparentTenByTenCodedCell) {
  gfxkit::Picture p = testkit::makePicture(10, 10, [](unsigned, unsigned) { return 0; });
  Bytes expected;
  expected.u32(10).u32(10).u32(1).u32(74).zeros(8);
  for (unsigned x = 0; x < 10; ++x) expected.u32(64 + x);
  for (unsigned x = 0; x < 10; ++x) expected.u8(0x8A);
  EXPECT_EQ(writeCellFile(p, 1), expected.v);
}

TEST_F(CellFiles, PlainDataSizeIsTheProduct) {
  for (unsigned side : {64u, 256u}) {
    Column bytes = writeCellFile(sample(side, side), 0);
    EXPECT_EQ(gfxkit::CellHeader::parse(bytes.data()).dataSize, side * side);
  }
}

TEST_F(CellFiles, WriterStoresItsCompressionValue) {
  Column bytes = writeCellFile(sample(3, 3), 7);  // SPRPACK passes its C= value through
  EXPECT_EQ(gfxkit::CellHeader::parse(bytes.data()).compressed, 7u);
  gfxkit::Picture q;
  // Every value but 0 is read as coded, as the game's renderer does.
  EXPECT_EQ(readCellBytes(bytes, q), gfxkit::kOk);
  EXPECT_EQ(q.pixels, sample(3, 3).pixels);
}

// A coded 2 x 3 cell with two columns built by hand; entries and data as given.
Column codedCell(uint32_t dataSize, uint32_t e0, uint32_t e1, const Column& data, unsigned height = 3) {
  return Bytes().u32(2).u32(height).u32(1).u32(dataSize).zeros(8).u32(e0).u32(e1).raw(data).v;
}

TEST_F(CellFiles, CodedColumnsAreFoundThroughTheirEntries) {
  // Column 1 reuses the bytes of column 0 (shared entries); 0x80 gives nothing. Each column is
  // decoded from its own entry until the height is out, as the game does.
  Column cell = codedCell(38, 32, 32, {0x80, 0x03, 1, 2, 3, 0x00});
  gfxkit::Picture q;
  EXPECT_EQ(readCellBytes(cell, q), gfxkit::kOk);
  EXPECT_EQ(q.pixels, (Column{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(out.str(), "");
}

TEST_F(CellFiles, MismatchedColumnsWarnAndKeepWhatTheyDecoded) {
  // Column 0 too short (one pixel), column 1 too long (four); the last ends at dataSize.
  Column cell = codedCell(35, 32, 34, {0x01, 7, 0x84});
  cell.push_back(0x55);  // beyond dataSize: not part of the column
  gfxkit::Picture q;
  EXPECT_EQ(readCellBytes(cell, q), gfxkit::kOk);
  EXPECT_EQ(q.pixels, (Column{7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(testkit::lf(out.str()),
            "Warning: collumn length mismatch IN.DAT\nWarning: collumn length mismatch IN.DAT\n");
}

TEST_F(CellFiles, LastColumnAtTheFilesEndIsDamaged) {
  // The data size is not looked at: an entry at the end of the file has no bytes to decode.
  Column cell = codedCell(34, 32, 34, {0x83, 0x00});
  gfxkit::Picture q;
  EXPECT_EQ(readCellBytes(cell, q), gfxkit::kFail);
  EXPECT_EQ(testkit::lf(out.str()), "Error: Damaged cell file: IN.DAT\n");
}

TEST_F(CellFiles, CellInsideALargerFileCountsFromItsStart) {
  Column file = Bytes().zeros(100).raw(codedCell(37, 32, 33, {0x83, 0x03, 4, 5, 6})).v;
  gfxkit::Picture q;
  EXPECT_EQ(readCellBytes(file, q, 100), gfxkit::kOk);
  EXPECT_EQ(q.pixels, (Column{0, 4, 0, 5, 0, 6}));
  EXPECT_EQ(out.str(), "");
}

TEST_F(CellFiles, DamagedTablesAreRefused) {
  struct Damage {
    const char* what;
    Column cell;
  };
  const Damage cases[] = {
      {"entry beyond dataSize and the file", codedCell(36, 32, 40, {0x83, 0x83, 0, 0})},
      {"entry beyond the file", codedCell(9000, 32, 8000, {0x83, 0x83})},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    out.str("");
    gfxkit::Picture q;
    EXPECT_EQ(readCellBytes(d.cell, q), gfxkit::kFail);
    EXPECT_EQ(testkit::lf(out.str()), "Error: Damaged cell file: IN.DAT\n");
  }
}

// Entries in any order and a data size the columns do not agree with are what the game reads
// without a second look.
TEST_F(CellFiles, EntriesInAnyOrderAndAnyDataSizeAreRead) {
  struct Legal {
    const char* what;
    Column cell;
    Column pixels;
  };
  const Legal cases[] = {
      {"entries in reverse order", codedCell(36, 35, 32, {0x02, 5, 6, 0x82}, 2), Column{0, 5, 0, 6}},
      {"dataSize below the table", codedCell(20, 32, 33, {0x83, 0x01, 4, 0x82}), Column{0, 4, 0, 0, 0, 0}},
      {"dataSize beyond the file", codedCell(900, 35, 32, {0x01, 4, 0x82, 0x03, 5, 6, 7}),
       Column{5, 4, 6, 0, 7, 0}},
  };
  for (const Legal& c : cases) {
    SCOPED_TRACE(c.what);
    out.str("");
    gfxkit::Picture q;
    EXPECT_EQ(readCellBytes(c.cell, q), gfxkit::kOk);
    EXPECT_EQ(q.pixels, c.pixels);
    EXPECT_FALSE(readFault);
  }
}

TEST_F(CellFiles, CutShortCellsLeaveAReadFaultForTheCaller) {
  gfxkit::Picture p = sample(6, 5);
  for (uint32_t compressed : {0u, 1u}) {
    Column bytes = writeCellFile(p, compressed);
    for (size_t cut : {size_t(30), bytes.size() - 1}) {
      SCOPED_TRACE(testing::Message() << compressed << " cut at " << cut);
      Column shortened(bytes.begin(), bytes.begin() + long(cut));
      gfxkit::Picture q;
      EXPECT_EQ(readCellBytes(shortened, q), gfxkit::kOk);
      EXPECT_TRUE(readFault);
    }
  }
}

// Big coded cells, of runs of zeros and literals of every length, decode to their pixels; the
// picture is filled with a mark first: every pixel must be written.
TEST(CellDecoding, BigCodedCellsDecodeToTheirPixels) {
  std::mt19937 rng(11);
  for (auto [w, h] : {std::pair{1024u, 1024u}, std::pair{1037u, 1100u}, std::pair{17u, 65535u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    gfxkit::Picture p;
    p.width = uint16_t(w);
    p.height = uint16_t(h);
    ASSERT_TRUE(p.allocate());
    for (size_t i = 0; i < p.pixels.size();) {
      const size_t n = std::min<size_t>(1 + rng() % 300, p.pixels.size() - i);
      const bool zeros = rng() % 2 == 0;
      for (size_t k = 0; k < n; ++k) p.pixels[i + k] = zeros ? 0 : uint8_t(1 + rng() % 255);
      i += n;
    }
    gfxkit::VectorSink sink;
    gfxkit::encodeCell(sink, p, 1);
    gfxkit::SpanSource source(sink.bytes());
    const gfxkit::CellHeader header = gfxkit::CellHeader::parse(sink.bytes().data());
    gfxkit::Picture q;
    q.width = uint16_t(w);
    q.height = uint16_t(h);
    ASSERT_TRUE(q.allocate(0xA5));
    const gfxkit::CodecResult result = gfxkit::decodeCellBody(source, header, 0, q);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.warnings, 0u);
    EXPECT_TRUE(q.pixels == p.pixels);
  }
}

TEST_F(CellFiles, TallCodedCellsDecodeWhole) {
  // Each column is decoded until its height is out, however tall.
  gfxkit::Picture p = testkit::makePicture(2, 6000, [](unsigned, unsigned) { return 3; });
  Column bytes = writeCellFile(p, 1);
  gfxkit::Picture q;
  EXPECT_EQ(readCellBytes(bytes, q), gfxkit::kOk);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(q.pixels, p.pixels);
  // Plain cells of that height have no limit.
  out.str("");
  bytes = writeCellFile(p, 0);
  EXPECT_EQ(readCellBytes(bytes, q), gfxkit::kOk);
  EXPECT_EQ(q.pixels, p.pixels);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
