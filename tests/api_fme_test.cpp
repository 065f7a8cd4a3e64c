// The FME and cell file API: what GFXPACK writes decodes to its cell, shifts and flip and
// encodes to the same bytes, with the pixels GFXDUMP dumps; damaged bytes and limits give results.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/fme.h"
#include "gfxkit/pictures/format.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using gfxkit::FmeFile;

// With v from 0 to 18, the values below 8 become zero and the others run from 104 + seed to 194 +
// seed, so columns mix zeros with colours and a small seed cannot overflow a byte. With seed 1,
// (1, 0) has v = 12 and gives 32 + 108 + 1 = 141.
gfxkit::Picture sprite(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    const unsigned v = (x * 11 + y * 5 + seed) % 19;
    return v < 8 ? 0 : 32 + v * 9 + seed;
  });
}

// The shapes differ on purpose for the column coding: a small one, one with long columns, and one
// with more columns than a byte can count.
const gfxkit::Picture kSprites[] = {sprite(16, 9, 1), sprite(7, 130, 2), sprite(300, 2, 3)};

TEST(FmeFileApi, WhatGfxpackWritesComesBackWholeAndEncodesToTheSameBytes) {
  // Shifts left out of the block default to minus half the width and minus the height: -8 and -9
  // for the 16 by 9 sprite. The last row gives only x, so y falls back to -130. The compression
  // number and the flip come back as given, 7 and -5, not reduced to 0 or 1.
  const struct {
    std::string block;
    unsigned sprite;
    uint32_t compressed;
    int32_t xshift, yshift, flip;
  } cases[] = {
      {"FRAME out.fme\nf0\n", 0, 1, -8, -9, 0},
      {"FRAME out.fme -3 7 /f=1\n/u f1\n", 1, 0, -3, 7, 1},
      {"FRAME out.fme 100 -200 /f=-5\n/c=7 f2\n", 2, 7, 100, -200, -5},
      {"FRAME out.fme 4\n/c=0 f1\n", 1, 0, 4, -130, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    testkit::TempDir dir;
    for (unsigned i = 0; i < 3; ++i)
      testkit::writeFile(dir / ("f" + std::to_string(i) + ".bmp"), testkit::bmpBytes(kSprites[i]));
    testkit::writeText(dir / "make.txt", c.block + "\n");
    (void)testkit::gfxpackIn(dir, " make.txt");
    const std::vector<uint8_t> bytes = testkit::readFile(dir / "out.fme");
    // The text gfxpack prints is dropped, so a pack that wrote no bytes is caught here, before
    // decoding.
    ASSERT_FALSE(bytes.empty());

    const gfxkit::Decoded<FmeFile> fme = gfxkit::decodeFmeFile(bytes);
    ASSERT_TRUE(fme.ok()) << gfxkit::errorMessage(fme.result);
    EXPECT_EQ(fme->cell.compressed, c.compressed);
    EXPECT_EQ(fme->xshift, c.xshift);
    EXPECT_EQ(fme->yshift, c.yshift);
    EXPECT_EQ(fme->flip, c.flip);
    EXPECT_EQ(fme->cell.picture.width, kSprites[c.sprite].width);
    EXPECT_EQ(fme->cell.picture.pixels, kSprites[c.sprite].pixels);
    EXPECT_EQ(gfxkit::encodeFmeFile(*fme), bytes);

    // A second directory holds nothing but the FME, so the BMP compared below can only come from
    // the dump.
    testkit::TempDir dump;
    testkit::writeFile(dump / "out.fme", bytes);
    (void)testkit::gfxdumpIn(dump, " out.fme");
    EXPECT_EQ(gfxkit::encodePicture(fme->cell.picture, gfxkit::PictureType::Bmp),
              testkit::readFile(dump / "out.bmp"));
  }
}

TEST(CellApi, ACellAnywhereInTheBytesComesBackAndEncodesToItsBytes) {
  for (uint32_t compressed : {0u, 1u, 2u}) {
    const gfxkit::Cell cell{kSprites[1], compressed};
    const std::vector<uint8_t> bytes = gfxkit::encodeCell(cell);
    ASSERT_FALSE(bytes.empty());
    // Thirteen bytes in front put the cell at an odd position. It must still decode, because its
    // column table counts from the cell's start and not from the start of the bytes.
    std::vector<uint8_t> file(13, 0xAA);
    file.insert(file.end(), bytes.begin(), bytes.end());
    const gfxkit::Decoded<gfxkit::Cell> read = gfxkit::decodeCell(file, 13);
    ASSERT_TRUE(read.ok()) << compressed;
    EXPECT_EQ(read->compressed, compressed);
    EXPECT_EQ(read->picture.pixels, cell.picture.pixels);
    EXPECT_EQ(gfxkit::encodeCell(*read), bytes);
    // One byte early, the padding's 0xAA becomes the low byte of the width and all fields shift.
    // In the next check 23 bytes remain, one short of the 24-byte cell header.
    EXPECT_FALSE(gfxkit::decodeCell(file, 12).ok());
    EXPECT_EQ(gfxkit::decodeCell(file, file.size() - 23).result.error, gfxkit::CodecError::ReadFault);
  }
}

// An FME of a coded cell 1 pixel wide and 2 high whose column is the given bytes.
std::vector<uint8_t> codedFme(const std::vector<uint8_t>& column) {
  // The FME header takes 32 bytes: x shift 0, y shift -2, flip 0, the cell's offset 32, then
  // zeros. The cell has a 24-byte header and a one-entry column table, so its column starts at 24
  // + 4 = 28, and its size is 28 plus the column's bytes.
  testkit::Bytes b;
  b.u32(0).u32(uint32_t(-2)).u32(0).u32(32).zeros(16);
  b.u32(1).u32(2).u32(1).u32(28 + uint32_t(column.size())).zeros(8).u32(28).raw(column);
  return b.v;
}

TEST(FmeFileApi, DamagedBytesGiveTheirError) {
  const std::vector<uint8_t> coded = gfxkit::encodeFmeFile({{kSprites[0], 1}, -8, -9, 0});
  const std::vector<uint8_t> plain = gfxkit::encodeFmeFile({{kSprites[0], 0}, -8, -9, 0});
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  // Byte 15 is the top byte of the cell's offset at 12, and 32 + 24 + 3 that of the first column
  // table entry, so 0x7F sends either far outside the file. A cut at 40 leaves 8 of the cell
  // header's 24 bytes.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    gfxkit::CodecError error;
  } cases[] = {
      {"empty", {}, gfxkit::CodecError::ReadFault},
      {"header cut", cut(coded, 20), gfxkit::CodecError::ReadFault},
      {"cell past the bytes", with(coded, 15, 0x7F), gfxkit::CodecError::ReadFault},
      {"cell header cut", cut(coded, 40), gfxkit::CodecError::ReadFault},
      {"column table entry outside", with(coded, 32 + 24 + 3, 0x7F), gfxkit::CodecError::DamagedCell},
      {"coded column cut", cut(coded, coded.size() - 1), gfxkit::CodecError::ReadFault},
      {"plain pixels cut", cut(plain, plain.size() - 1), gfxkit::CodecError::ReadFault},
      {"one literal past the end", codedFme({3, 40}), gfxkit::CodecError::ReadFault},
      {"a piece past the height", codedFme({3, 40, 41, 42}), gfxkit::CodecError::None},
  };
  for (const auto& c : cases) EXPECT_EQ(gfxkit::decodeFmeFile(c.bytes).result.error, c.error) << c.name;

  // A piece that runs past the column's height is cut there, with its warning.
  const gfxkit::Decoded<FmeFile> past = gfxkit::decodeFmeFile(codedFme({3, 40, 41, 42}));
  // The code 3 brings three literals, but the column has two rows: 40 and 41 are kept, 42 is
  // dropped, and the result is a warning, not an error.
  EXPECT_EQ(past.result.warning, gfxkit::CodecWarning::ColumnLength);
  EXPECT_EQ(past.result.warnings, 1u);
  EXPECT_EQ(past->cell.picture.pixels, (std::vector<uint8_t>{40, 41}));

  for (const std::vector<uint8_t>* file : {&coded, &plain}) {
    for (size_t n = 0; n < file->size(); ++n) EXPECT_FALSE(gfxkit::decodeFmeFile(cut(*file, n)).ok()) << n;
    // Inverting a byte may or may not damage the file, so no error is expected; what is still
    // accepted must encode again.
    for (size_t at = 0; at < file->size(); ++at) {
      const gfxkit::Decoded<FmeFile> fme = gfxkit::decodeFmeFile(with(*file, at, uint8_t(~(*file)[at])));
      if (fme.ok()) {
        EXPECT_FALSE(gfxkit::encodeFmeFile(*fme).empty()) << at;
      }
    }
  }
}

TEST(FmeFileApi, LimitsRefuseTheCellBeforeItIsAllocated) {
  const std::vector<uint8_t> bytes = gfxkit::encodeFmeFile({{sprite(100, 100, 5), 1}, 0, 0, 0});
  gfxkit::DecodeLimits limits;
  // The picture has 100 * 100 = 10,000 pixels, so both limits are one too small. They fail
  // differently: maxPixels gives TooLarge, maxPictureBytes gives LowMemory with the bytes needed.
  // The reset between them leaves the second limit to act alone.
  limits.maxPixels = 9999;
  gfxkit::Decoded<FmeFile> fme = gfxkit::decodeFmeFile(bytes, limits);
  EXPECT_EQ(fme.result.error, gfxkit::CodecError::TooLarge);
  EXPECT_TRUE(fme->cell.picture.pixels.empty());
  limits = {};
  limits.maxPictureBytes = 9999;
  fme = gfxkit::decodeFmeFile(bytes, limits);
  EXPECT_EQ(fme.result.error, gfxkit::CodecError::LowMemory);
  EXPECT_EQ(fme.result.needed, 10000u);
  EXPECT_TRUE(fme->cell.picture.pixels.empty());
  EXPECT_EQ(gfxkit::decodeCell(bytes, 32, limits).result.error, gfxkit::CodecError::LowMemory);
}

TEST(FmeFileApi, CellsThatCannotBeWrittenAreRefused) {
  FmeFile unsized{{kSprites[0], 1}, 0, 0, 0};
  // Three pixels remain for a picture that still claims 16 by 9, which needs 144.
  unsized.cell.picture.pixels.resize(3);
  FmeFile trueColour{{kSprites[0], 0}, 0, 0, 0};
  trueColour.cell.picture.trueColour = true;
  for (const FmeFile* f : {&unsized, &trueColour}) {
    EXPECT_NE(gfxkit::fmeFileFault(*f), "");
    EXPECT_TRUE(gfxkit::encodeFmeFile(*f).empty());
    gfxkit::VectorSink sink;
    EXPECT_FALSE(gfxkit::encodeFmeFile(sink, *f));
    // The refusal has to come before the first write, so the sink stays empty.
    EXPECT_EQ(sink.position(), 0u);
    EXPECT_TRUE(gfxkit::encodeCell(f->cell).empty());
  }
  EXPECT_EQ(gfxkit::cellFault(trueColour.cell), "True color picture: map it to a palette first");
}

}  // namespace
