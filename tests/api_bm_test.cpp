// The BM file API: what GFXPACK writes decodes to its frames and fields and encodes to the same
// bytes, with the pixels GFXDUMP dumps; damaged bytes, limits and unwritable files give results.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfxkit/formats/bm.h"
#include "gfxkit/pictures/format.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using gfxkit::BmFile;

// Frames with runs of 0, runs of one colour and single pixels, so that both codings have work.
gfxkit::Picture frame(unsigned w, unsigned h, unsigned seed) {
  // v runs from 0 to 22 and its range picks the kind of pixel. With seed 1 the first row starts
  // with v = 1, 6, 11 and 16, which gives 0, 41, 41 and 60 + 112 + 3 = 175.
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    const unsigned v = (x * 5 + y * 3 + seed) % 23;
    return v < 6 ? 0 : v < 12 ? 40 + seed : 60 + v * 7 + x;
  });
}

const gfxkit::Picture kFrames[] = {frame(16, 9, 1), frame(5, 3, 2), frame(64, 20, 3)};

// One makefile block and what its BM must decode to. frames and transparency run side by side, one
// element for each frame of the file.
struct Packed {
  const char* name;
  std::string makefile;  // the block; its output is OUT.BM
  bool multiple;
  uint8_t frameRate;
  uint8_t compression;
  int16_t negativeCount;
  std::vector<unsigned> frames;  // of kFrames
  std::vector<uint8_t> transparency;
};

// A frame line without /t expects 0x36, /t expects 0x3E and /t=$08 the number itself. The last
// number of an ANIMATED line is the frame rate, a SWITCH has rate 0, and a count of -2 comes back
// as negativeCount with no frames.
const Packed kPacked[] = {
    {"plain", "SIMPLE out.bm\nf0\n", false, 0, 0, 0, {0}, {0x36}},
    {"transparent", "SIMPLE out.bm\n/t f1\n", false, 0, 0, 0, {1}, {0x3E}},
    {"own transparency byte", "SIMPLE out.bm\n/t=$08 f2\n", false, 0, 0, 0, {2}, {0x08}},
    {"runs", "SIMPLE out.bm\n/c=1 f2\n", false, 0, 1, 0, {2}, {0x36}},
    {"zero runs", "SIMPLE out.bm\n/c=2 /t f0\n", false, 0, 2, 0, {0}, {0x3E}},
    {"animated", "ANIMATED out.bm 3 10\nf0\n/t f1\nf2\n", true, 10, 0, 0, {0, 1, 2}, {0x36, 0x3E, 0x36}},
    {"switch", "SWITCH out.bm\nf1\n/t=$1E f0\n", true, 0, 0, 0, {1, 0}, {0x36, 0x1E}},
    {"switch of three", "SWITCH out.bm 3\nf2\nf2\nf1\n", true, 0, 0, 0, {2, 2, 1}, {0x36, 0x36, 0x36}},
    {"no frames", "ANIMATED out.bm 0 5\n", true, 5, 0, 0, {}, {}},
    {"count below 0", "ANIMATED out.bm -2 7\n", true, 7, 0, -2, {}, {}},
};

// All three pictures are written, whichever the block uses. The check here is an EXPECT because
// ASSERT returns without a value and so cannot stand in a function that returns bytes.
std::vector<uint8_t> pack(const testkit::TempDir& dir, const std::string& makefile) {
  for (unsigned i = 0; i < 3; ++i)
    testkit::writeFile(dir / ("f" + std::to_string(i) + ".bmp"), testkit::bmpBytes(kFrames[i]));
  testkit::writeText(dir / "make.txt", makefile + "\n");
  const std::string console = testkit::gfxpackIn(dir, " make.txt");
  EXPECT_TRUE(console.starts_with("Writing OUT.BM")) << console;
  return testkit::readFile(dir / "out.bm");
}

// Follows each block through three stages: decoding must give the expected fields and pixels,
// encoding the result must give GFXPACK's bytes again, and GFXDUMP's pictures must equal the
// decoded frames saved as BMP.
TEST(BmFileApi, WhatGfxpackWritesComesBackWholeAndEncodesToTheSameBytes) {
  for (const Packed& c : kPacked) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    const std::vector<uint8_t> bytes = pack(dir, c.makefile);
    const gfxkit::Decoded<BmFile> bm = gfxkit::decodeBmFile(bytes);
    ASSERT_TRUE(bm.ok()) << gfxkit::errorMessage(bm.result);
    EXPECT_EQ(bm->multiple, c.multiple);
    EXPECT_EQ(bm->frameRate, c.frameRate);
    EXPECT_EQ(bm->isSwitch(), c.multiple && c.frameRate == 0);
    EXPECT_EQ(bm->compression, c.compression);
    EXPECT_EQ(bm->negativeCount, c.negativeCount);
    // Fatal, because the loop below indexes the decoded frames by the expected count.
    ASSERT_EQ(bm->frames.size(), c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const gfxkit::Picture& want = kFrames[c.frames[i]];
      EXPECT_EQ(bm->frames[i].transparency, c.transparency[i]) << i;
      EXPECT_EQ(bm->frames[i].picture.width, want.width) << i;
      EXPECT_EQ(bm->frames[i].picture.height, want.height) << i;
      EXPECT_EQ(bm->frames[i].picture.pixels, want.pixels) << i;
    }
    EXPECT_EQ(gfxkit::bmFileFault(*bm), "");
    EXPECT_EQ(gfxkit::encodeBmFile(*bm), bytes);

    // GFXDUMP's pictures, in the built-in palette, are the frames written as BMP.
    testkit::TempDir dump;
    // A second folder keeps the dump apart from the inputs f0.bmp to f2.bmp, so a picture found
    // there came from GFXDUMP.
    testkit::writeFile(dump / "out.bm", bytes);
    (void)testkit::gfxdumpIn(dump, " out.bm");
    for (size_t i = 0; i < c.frames.size(); ++i) {
      // Frame 1 of a multiple file is out01.bmp, a single one is out.bmp. The fixed 0 is enough
      // because no block has more than three frames.
      const std::string name = c.multiple ? "out0" + std::to_string(i) + ".bmp" : "out.bmp";
      ASSERT_TRUE(fs::exists(dump / name)) << name;
      EXPECT_EQ(gfxkit::encodePicture(bm->frames[i].picture, gfxkit::PictureType::Bmp),
                testkit::readFile(dump / name))
          << name;
    }
  }
}

// Offsets stored in a BM must count from its own first byte. Three bytes go into the sink first;
// were the sink's position used instead, the frame offsets of the first block or the column
// offsets of the second would be 3 too large.
TEST(BmFileApi, AFileStartingFurtherOnInTheSinkHasTheSameBytes) {
  testkit::TempDir dir;
  for (const char* block : {"ANIMATED out.bm 2 4\nf0\nf1\n", "SIMPLE out.bm\n/c=1 f2\n"}) {
    const std::vector<uint8_t> bytes = pack(dir, block);
    const gfxkit::Decoded<BmFile> bm = gfxkit::decodeBmFile(bytes);
    ASSERT_TRUE(bm.ok());
    gfxkit::VectorSink sink;
    sink.write(std::vector<uint8_t>{1, 2, 3});
    ASSERT_TRUE(gfxkit::encodeBmFile(sink, *bm));
    std::vector<uint8_t> want{1, 2, 3};
    want.insert(want.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(std::vector<uint8_t>(sink.bytes().begin(), sink.bytes().end()), want) << block;
  }
}

// The rate of 5 makes this an animation, as a multiple file with rate 0 is a switch. The pictures
// are taken by value so that they can be moved into the frames.
BmFile animation(std::vector<gfxkit::Picture> pictures) {
  BmFile bm;
  bm.multiple = true;
  bm.frameRate = 5;
  for (gfxkit::Picture& p : pictures) bm.frames.push_back({std::move(p), 0x36});
  return bm;
}

// The compression is passed on unchecked, so tests can also build a file the encoder must refuse,
// such as one with 3.
BmFile single(gfxkit::Picture p, uint8_t compression) {
  BmFile bm;
  bm.compression = compression;
  bm.frames.push_back({std::move(p), 0x3E});
  return bm;
}

TEST(BmFileApi, DamagedBytesGiveTheirError) {
  const std::vector<uint8_t> plain = gfxkit::encodeBmFile(single(kFrames[0], 0));
  const std::vector<uint8_t> coded = gfxkit::encodeBmFile(single(kFrames[2], 2));
  const std::vector<uint8_t> multiple = gfxkit::encodeBmFile(animation({kFrames[0], kFrames[1]}));
  // An encoder that refuses gives no bytes, and the cuts and changes below index into these files.
  ASSERT_FALSE(plain.empty() || coded.empty() || multiple.empty());
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  // The frame count shows how far decoding came: with the last byte of a two-frame file gone, the
  // first frame is still delivered, so 1 is expected.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    gfxkit::CodecError error;
    size_t frames;  // decoded whole before the fault
  } cases[] = {
      {"empty", {}, gfxkit::CodecError::NotBm, 0},
      {"another magic", with(plain, 3, 0x1F), gfxkit::CodecError::NotBm, 0},
      {"header cut", cut(plain, 20), gfxkit::CodecError::ReadFault, 0},
      {"compression 3", with(plain, 14, 3), gfxkit::CodecError::BmCompressed, 0},
      {"last pixel missing", cut(plain, plain.size() - 1), gfxkit::CodecError::ReadFault, 0},
      {"column table cut", cut(coded, coded.size() - 1), gfxkit::CodecError::ReadFault, 0},
      {"column past the bytes", with(coded, coded.size() - 1, 0x7F), gfxkit::CodecError::ReadFault, 0},
      {"no frame rate", cut(multiple, 33), gfxkit::CodecError::ReadFault, 0},
      {"offset past the bytes", with(multiple, 37, 0x7F), gfxkit::CodecError::ReadFault, 0},
      {"second frame cut", cut(multiple, multiple.size() - 1), gfxkit::CodecError::ReadFault, 1},
  };
  for (const auto& c : cases) {
    const gfxkit::Decoded<BmFile> bm = gfxkit::decodeBmFile(c.bytes);
    EXPECT_EQ(bm.result.error, c.error) << c.name;
    EXPECT_EQ(bm->frames.size(), c.frames) << c.name;
  }
  // Every shorter piece fails, and no byte changed makes a decode crash or hang.
  for (const std::vector<uint8_t>* file : {&plain, &coded, &multiple}) {
    for (size_t n = 0; n < file->size(); ++n) EXPECT_FALSE(gfxkit::decodeBmFile(cut(*file, n)).ok()) << n;
    for (size_t at = 0; at < file->size(); ++at) {
      // Inverting flips all eight bits, 0x36 to 0xC9. Some changes, a plain pixel's for one, still
      // decode; a result that bmFileFault accepts must then encode to something.
      const gfxkit::Decoded<BmFile> bm = gfxkit::decodeBmFile(with(*file, at, uint8_t(~(*file)[at])));
      if (bm.ok() && gfxkit::bmFileFault(*bm).empty()) {
        EXPECT_FALSE(gfxkit::encodeBmFile(*bm).empty()) << at;
      }
    }
  }
}

// A single BM's second width and height (file offsets 8 to 11), which GFXPACK writes as the
// picture's size, are kept when a file stores other values, as a real 2 x 2 BM stores 0.
TEST(BmFileApi, TheSecondSizeOfASingleBmIsKeptWhenItIsNotThePicturesSize) {
  testkit::Bytes b;
  // The header takes 32 bytes: the size 2 x 2 at offset 4, the second size 0 x 0 at 8, then the
  // rest up to the four pixels.
  b.u8(0x42).u8(0x4D).u8(0x20).u8(0x1E).u16(2).u16(2).u16(0).u16(0).u8(0x36).u8(1).u8(0).u8(0).u32(4);
  b.zeros(12).u8(1).u8(2).u8(3).u8(4);
  const gfxkit::Decoded<BmFile> bm = gfxkit::decodeBmFile(b.v);
  ASSERT_TRUE(bm.ok()) << gfxkit::errorMessage(bm.result);
  EXPECT_EQ(bm->secondSize, (gfxkit::BmSize{0, 0}));
  ASSERT_EQ(bm->frames.size(), 1u);
  EXPECT_EQ(bm->frames[0].picture.width, 2);
  // This holds only because the 0 x 0 was kept; the picture's own size would put 2 and 2 there.
  EXPECT_EQ(gfxkit::encodeBmFile(*bm), b.v);
  BmFile resized = *bm;
  resized.secondSize = gfxkit::BmSize{7, 0x1234};
  const std::vector<uint8_t> bytes = gfxkit::encodeBmFile(resized);
  ASSERT_EQ(bytes.size(), b.v.size());
  // Low byte first: 7 is stored as 7, 0 and 0x1234 as 0x34, 0x12.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12),
            (std::vector<uint8_t>{7, 0, 0x34, 0x12}));
  EXPECT_EQ(gfxkit::decodeBmFile(bytes)->secondSize, (gfxkit::BmSize{7, 0x1234}));

  // What GFXPACK writes holds the size again: nothing is kept, and a picture of another size
  // gets its own.
  for (const uint8_t compression : {0, 1, 2}) {
    // kFrames[1] is 5 x 3, so the raw fields at 8 and 10 must read 5 and 3 under each coding,
    // though the decoded file carries no second size.
    const std::vector<uint8_t> packed = gfxkit::encodeBmFile(single(kFrames[1], compression));
    const gfxkit::Decoded<BmFile> read = gfxkit::decodeBmFile(packed);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->secondSize.has_value()) << int(compression);
    EXPECT_EQ(gfxkit::load16(&packed[8]), kFrames[1].width);
    EXPECT_EQ(gfxkit::load16(&packed[10]), kFrames[1].height);
  }

  // A second size in the multiple form, or a second width that would make one, is refused.
  BmFile multiple = animation({kFrames[0]});
  multiple.secondSize = gfxkit::BmSize{1, 1};
  EXPECT_EQ(gfxkit::bmFileFault(multiple), "A second size belongs to a single BM");
  BmFile marked = *bm;
  marked.secondSize = gfxkit::BmSize{0xFFFE, 2};
  EXPECT_EQ(gfxkit::bmFileFault(marked), "A second width of 0xFFFE marks the multiple form");
  EXPECT_TRUE(gfxkit::encodeBmFile(marked).empty());
}

TEST(BmFileApi, LimitsRefuseAFrameBeforeItIsAllocatedAndBoundTheWholeFile) {
  const std::vector<uint8_t> big = gfxkit::encodeBmFile(single(frame(100, 100, 4), 0));
  gfxkit::DecodeLimits pixels;
  // One less than the 100 x 100 = 10000 pixels, so the picture fails by a single pixel; the result
  // names both numbers.
  pixels.maxPixels = 9999;
  gfxkit::Decoded<BmFile> bm = gfxkit::decodeBmFile(big, pixels);
  EXPECT_EQ(bm.result.error, gfxkit::CodecError::TooLarge);
  EXPECT_EQ(bm.result.needed, 10000u);
  EXPECT_EQ(bm.result.limit, 9999u);
  EXPECT_TRUE(bm->frames.empty());

  // Two frames that each fit, but not both: the second is refused.
  const std::vector<uint8_t> two = gfxkit::encodeBmFile(animation({frame(10, 10, 1), frame(10, 10, 2)}));
  gfxkit::DecodeLimits bytes;
  // Each frame takes 100 bytes. With 199 the first leaves 99, so the second fails and needed is
  // its own 100, not the sum; 200 fits both exactly.
  bytes.maxPictureBytes = 199;
  bm = gfxkit::decodeBmFile(two, bytes);
  EXPECT_EQ(bm.result.error, gfxkit::CodecError::LowMemory);
  EXPECT_EQ(bm.result.needed, 100u);
  EXPECT_EQ(bm->frames.size(), 1u);
  bytes.maxPictureBytes = 200;
  EXPECT_TRUE(gfxkit::decodeBmFile(two, bytes).ok());
}

TEST(BmFileApi, FilesThatCannotBeWrittenAreRefused) {
  gfxkit::Picture unsized = kFrames[0];
  // Leaves 143 pixels for a size of 16 x 9 = 144.
  unsized.pixels.pop_back();
  gfxkit::Picture trueColour = kFrames[1];
  trueColour.trueColour = true;
  BmFile twoSingles = single(kFrames[0], 0);
  twoSingles.frames.push_back(twoSingles.frames[0]);
  BmFile codedFrames = animation({kFrames[0]});
  codedFrames.compression = 1;
  BmFile countWithFrames = animation({kFrames[0]});
  // A negative count goes only with an empty frame list: the same -1 is refused here and accepted
  // for noFrames below.
  countWithFrames.negativeCount = -1;
  BmFile noFrames = animation({});
  noFrames.negativeCount = -1;
  const struct {
    const char* name;
    BmFile file;
    bool writable;
  } cases[] = {
      {"single", single(kFrames[0], 1), true},
      {"plain single", single(kFrames[0], 0), true},
      {"compression 3", single(kFrames[0], 3), false},
      {"two frames in a single", twoSingles, false},
      {"coded frames in a multiple", codedFrames, false},
      {"count below 0 with frames", countWithFrames, false},
      {"count below 0", noFrames, true},
      {"pixels short of the size", single(unsized, 0), false},
      {"true colour", animation({trueColour}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gfxkit::bmFileFault(c.file).empty(), c.writable) << c.name;
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeBmFile(sink, c.file), c.writable) << c.name;
    // A refused file must leave the sink at 0, so the fault has to be found before the first byte
    // goes out.
    EXPECT_EQ(sink.position() != 0, c.writable) << c.name;
  }
  BmFile empty = single(kFrames[0], 0);
  empty.frames.clear();
  EXPECT_EQ(gfxkit::bmFileFault(empty), "A single BM holds one frame");
  EXPECT_TRUE(gfxkit::encodeBmFile(empty).empty());
}

}  // namespace
