// The picture file API: pictures GFXDUMP writes decode by their content and encode to the same
// bytes; damaged bytes and huge claims give results; true colour maps as GFXPACK maps it.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfxkit/formats/bm.h"
#include "gfxkit/pictures/format.h"
#include "gfxkit/pictures/png.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using gfxkit::PictureType;

gfxkit::Picture art(unsigned w, unsigned h) {
  // Indices stay in 0..250. The square of y makes neighbouring rows differ by changing amounts, so
  // swapped or shifted rows show.
  return testkit::makePicture(w, h, [](unsigned x, unsigned y) { return (x * 3 + y * y) % 251; });
}

// PNG depends on how the library was built, so the tests loop over this list and don't name the
// types themselves.
std::vector<PictureType> typesOfThisBuild() {
  std::vector<PictureType> types;
  for (const gfxkit::PictureFormat& f : gfxkit::pictureFormats())
    if (f.available) types.push_back(f.type);
  return types;
}

TEST(PictureApi, TheTableSaysWhichFormatsTheBuildHas) {
  EXPECT_TRUE(gfxkit::pictureFormat(PictureType::Bmp).available);
  EXPECT_TRUE(gfxkit::pictureFormat(PictureType::Pcx).available);
  EXPECT_EQ(gfxkit::pictureFormat(PictureType::Png).available, gfxkit::pngAvailable());
  if (!gfxkit::pngAvailable()) {
    // The same lack has to show in two ways: a message to display and an empty result from the
    // encoder.
    EXPECT_EQ(gfxkit::pictureFault(art(2, 2), PictureType::Png),
              "PNG not supported by this build (no libspng)");
    EXPECT_TRUE(gfxkit::encodePicture(art(2, 2), PictureType::Png).empty());
  }
}

TEST(PictureApi, WhatGfxdumpWritesDecodesByItsContentAndEncodesToTheSameBytes) {
  // Widths with and without BMP row padding, and a wall of one column.
  for (const gfxkit::Picture& wall : {art(64, 32), art(37, 5), art(1, 300)}) {
    SCOPED_TRACE(std::to_string(wall.width) + "x" + std::to_string(wall.height));
    gfxkit::BmFile bm;
    bm.frames.push_back({wall, 0x36});
    testkit::TempDir dir;
    // The BM is the common source: gfxdump turns it into a picture of each type, and the decoded
    // picture is held against the pixels it was made from.
    testkit::writeFile(dir / "wall.bm", gfxkit::encodeBmFile(bm));
    for (PictureType type : typesOfThisBuild()) {
      const gfxkit::PictureFormat& format = gfxkit::pictureFormat(type);
      const std::string name = "out" + std::string(format.extension);
      (void)testkit::gfxdumpIn(dir, " wall.bm " + name);
      const std::vector<uint8_t> bytes = testkit::readFile(dir / name);
      // Compares addresses, so recognition has to return the very table entry that pictureFormat
      // refers to, not an equal copy. The file's name isn't passed in, just its bytes.
      ASSERT_EQ(gfxkit::pictureFormatOf(bytes), &format) << name;
      const gfxkit::Decoded<gfxkit::Picture> picture = gfxkit::decodePicture(bytes);
      ASSERT_TRUE(picture.ok()) << name << ": " << gfxkit::errorMessage(picture.result);
      EXPECT_FALSE(picture->trueColour);
      EXPECT_EQ(picture->pixels, wall.pixels) << name;
      // No palette is named on gfxdump's command line, so its default one is expected in the file.
      EXPECT_EQ(picture->palette, gfxkit::defaultPalette()) << name;
      EXPECT_EQ(gfxkit::encodePicture(*picture, type), bytes) << name;
    }
  }
}

// The CRC of PNG chunks, worked out bit by bit: the register starts as all ones, takes the low bit
// first and is inverted at the end. A table would be faster, but it runs over just 17 bytes here.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

// PNG stores its numbers high byte first, unlike the little-endian fields of BMP and PCX.
void storeBig32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// A small picture's file whose header claims width x height.
std::vector<uint8_t> claiming(PictureType type, unsigned width, unsigned height) {
  std::vector<uint8_t> b = gfxkit::encodePicture(art(3, 2), type);
  switch (type) {
    case PictureType::Bmp:
      gfxkit::store32(&b[18], width);
      gfxkit::store32(&b[22], height);
      break;
    case PictureType::Pcx:
      // PCX holds the last column and row, not the size, so 65535 is stored as 65534. The fields
      // have 16 bits, which bounds the sizes that can be claimed this way.
      gfxkit::store16(&b[8], uint16_t(width - 1));
      gfxkit::store16(&b[10], uint16_t(height - 1));
      break;
    case PictureType::Png:
      // The width follows the 8-byte signature and the length and type of the header chunk, 4
      // bytes each.
      storeBig32(&b[16], width);
      storeBig32(&b[20], height);
      // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12. Left as it
      // was, it would make the decoder report a damaged PNG before it came to the claimed size.
      storeBig32(&b[29], crc32(&b[12], 17));
      break;
  }
  return b;
}

TEST(PictureApi, AClaimAboveThePixelLimitIsRefusedBeforeAllocation) {
  for (PictureType type : typesOfThisBuild()) {
    SCOPED_TRACE(std::string(gfxkit::pictureFormat(type).extension));
    gfxkit::DecodeLimits limits;
    // Equal to 64 x 64, so the 64 x 65 picture further down, with 4160 pixels, is just one row too
    // many.
    limits.maxPixels = 4096;
    // 4 GB of indices claimed by a file of some hundred bytes: a BMP's rows are looked for in the
    // file first, the coded forms ask the limits.
    const gfxkit::Decoded<gfxkit::Picture> huge = gfxkit::decodePicture(claiming(type, 65535, 65535), limits);
    if (type == PictureType::Bmp) {
      EXPECT_EQ(huge.result.error, gfxkit::CodecError::ReadFault);
    } else {
      EXPECT_EQ(huge.result.error, gfxkit::CodecError::TooLarge);
      // The product is 4294836225, which still fits in 32 unsigned bits, so the expected value
      // doesn't wrap.
      EXPECT_EQ(huge.result.needed, 65535u * 65535u);
      EXPECT_EQ(huge.result.limit, 4096u);
    }
    // The capacity and not the size is checked, as a buffer that was reserved and then left empty
    // would still have taken the memory.
    EXPECT_EQ(huge->pixels.capacity(), 0u);
    // Whole files one pixel row above the limits.
    const gfxkit::Decoded<gfxkit::Picture> tall =
        gfxkit::decodePicture(gfxkit::encodePicture(art(64, 65), type), limits);
    EXPECT_EQ(tall.result.error, gfxkit::CodecError::TooLarge);
    EXPECT_EQ(tall->pixels.capacity(), 0u);
    // Back to the defaults, so that the pixel limit can't be what refuses the next picture. It
    // needs 10 * 11 = 110 bytes, one above the limit set here.
    limits = {};
    limits.maxPictureBytes = 109;
    EXPECT_EQ(gfxkit::decodePicture(gfxkit::encodePicture(art(10, 11), type), limits).result.error,
              gfxkit::CodecError::LowMemory);
  }
}

TEST(PictureApi, DamagedBytesGiveTheirError) {
  const std::vector<uint8_t> bmp = gfxkit::encodePicture(art(5, 4), PictureType::Bmp);
  const std::vector<uint8_t> pcx = gfxkit::encodePicture(art(5, 4), PictureType::Pcx);
  // Both helpers take the file by value, so the whole bmp, pcx and png stay as they were for the
  // next case.
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    gfxkit::CodecError error;
  };
  // The BMP rows of 5 pixels are padded to 8 bytes, so losing 4 bytes cuts into the last stored
  // row. The PCX palette is looked for at a fixed distance from the end of the file, so one byte
  // less is enough to lose it.
  std::vector<Case> cases = {
      {"empty", {}, gfxkit::CodecError::NotPicture},
      {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, gfxkit::CodecError::NotPicture},
      {"BMP of 3 planes", with(bmp, 26, 3), gfxkit::CodecError::NotBmp256},
      {"BMP rows cut", cut(bmp, bmp.size() - 4), gfxkit::CodecError::ReadFault},
      {"PCX version 3", with(pcx, 1, 3), gfxkit::CodecError::PcxVersion},
      {"PCX of 4 planes", with(pcx, 65, 4), gfxkit::CodecError::PcxNot256},
      {"PCX without its palette", cut(pcx, pcx.size() - 1), gfxkit::CodecError::PcxNoPalette},
  };
  if (gfxkit::pngAvailable()) {
    const std::vector<uint8_t> png = gfxkit::encodePicture(art(5, 4), PictureType::Png);
    // Byte 30 lies in the header chunk's checksum at 29..32, so the header's own values are still
    // good and the checksum alone is wrong.
    cases.push_back(
        {"PNG header checksum", with(png, 30, uint8_t(png[30] ^ 1)), gfxkit::CodecError::DamagedPng});
    // The closing chunk takes 12 bytes, so a cut of 20 also removes the last 8 bytes of the chunk
    // before it.
    cases.push_back({"PNG cut", cut(png, png.size() - 20), gfxkit::CodecError::ReadFault});
  }
  for (const Case& c : cases) EXPECT_EQ(gfxkit::decodePicture(c.bytes).result.error, c.error) << c.name;
}

// A 32-bit BMP of one row of colours with alpha.
std::vector<uint8_t> argbBmp(const std::vector<std::array<uint8_t, 4>>& colours) {
  testkit::Bytes b;
  const uint32_t w = uint32_t(colours.size());
  b.str("BM").u32(14 + 56 + 4 * w).u32(0).u32(14 + 56);
  // The header has 56 bytes: the usual 40 and the four colour masks below. Compression 3 says that
  // the masks tell where each channel lies.
  b.u32(56).u32(w).u32(1).u16(1).u16(32).u32(3).u32(4 * w).u32(0).u32(0).u32(0).u32(0);
  b.u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF).u32(0xFF000000);
  // Blue goes first, as the masks describe a little-endian number with alpha in its top byte. Four
  // bytes a pixel keep the row a multiple of 4, so it needs no padding.
  for (const auto& c : colours) b.u8(c[2]).u8(c[1]).u8(c[0]).u8(c[3]);
  return b.v;
}

TEST(PictureApi, TrueColourMapsAsGfxpackMapsIt) {
  std::vector<std::array<uint8_t, 4>> colours;
  // Each fifth colour gets alpha 60 and the others 255, so the mapping of mostly transparent
  // pixels is compared as well.
  for (unsigned i = 0; i < 40; ++i)
    colours.push_back({uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * i), uint8_t(i % 5 ? 255 : 60)});
  const std::vector<uint8_t> bmp = argbBmp(colours);
  std::vector<uint8_t> pal(768);
  // Kept below 64, the range of a PAL's levels.
  for (size_t i = 0; i < 768; ++i) pal[i] = uint8_t((i * 29 + i / 3) % 64);
  const gfxkit::Palette target = gfxkit::decodePaletteFile(pal)->palette;

  const struct {
    // The switches for gfxpack and the settings for the library must mean the same, as the two
    // results are compared pixel by pixel.
    std::string switches;
    gfxkit::PaletteConversionSettings settings;
  } cases[] = {{"", {}}, {"/s", {.solid = true}}, {"/l", {.allowLight = true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    // Decoded anew for each case, because mapToPalette changes the picture in place.
    gfxkit::Decoded<gfxkit::Picture> picture = gfxkit::decodePicture(bmp);
    ASSERT_TRUE(picture.ok());
    ASSERT_TRUE(picture->trueColour);
    // Until it is mapped, the picture has no indices to write, so the fault is reported and the
    // encoder gives nothing.
    EXPECT_EQ(gfxkit::pictureFault(*picture, PictureType::Bmp),
              "True color picture: map it to a palette first");
    EXPECT_TRUE(gfxkit::encodePicture(*picture, PictureType::Bmp).empty());
    gfxkit::mapToPalette(*picture, target, c.settings);
    EXPECT_EQ(picture->palette, target);

    testkit::TempDir dir;
    testkit::writeFile(dir / "wall.bmp", bmp);
    testkit::writeFile(dir / "level.pal", pal);
    (void)testkit::gfxpackIn(dir, " " + c.switches + " wall.bmp wall.bm level.pal");
    const gfxkit::Decoded<gfxkit::BmFile> packed = gfxkit::decodeBmFile(testkit::readFile(dir / "wall.bm"));
    ASSERT_TRUE(packed.ok());
    // The real packer is the reference: same picture, same palette, same switch, and the indices
    // have to agree.
    EXPECT_EQ(picture->pixels, packed->frames[0].picture.pixels);
    EXPECT_NE(gfxkit::encodePicture(*picture, PictureType::Bmp), std::vector<uint8_t>{});
  }
}

TEST(PictureApi, PicturesThatCannotBeWrittenAreRefused) {
  gfxkit::Picture unsized = art(4, 4);
  // One fewer than the 16 that 4 x 4 needs.
  unsized.pixels.resize(15);
  gfxkit::Picture empty;
  for (PictureType type : typesOfThisBuild()) {
    EXPECT_EQ(gfxkit::pictureFault(unsized, type), "Pixels do not match the picture's size");
    gfxkit::VectorSink sink;
    EXPECT_FALSE(gfxkit::encodePicture(sink, unsized, type));
    // The refusal comes before the first byte is written, so a caller's sink isn't left with half
    // a file.
    EXPECT_EQ(sink.position(), 0u);
  }
  // Asked of PNG alone, whose format doesn't allow a width or height of zero.
  if (gfxkit::pngAvailable()) {
    EXPECT_EQ(gfxkit::pictureFault(empty, PictureType::Png), "Cannot write an empty picture as PNG");
    EXPECT_TRUE(gfxkit::encodePicture(empty, PictureType::Png).empty());
  }
}

}  // namespace
