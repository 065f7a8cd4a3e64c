// The WAX file API: what SPRPACK writes decodes to its records and cells, shared ones shared, and
// encodes to SPRPACK's bytes, with the pixels SPRDUMP dumps; damaged bytes, limits and records
// that cannot be written give results.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfxkit/formats/wax.h"
#include "gfxkit/pictures/format.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using gfxkit::WaxFile;
using gfxkit::WaxSlots;

// The value v runs from 0 to 96, and anything below 30 becomes index 0, so the picture has gaps as
// well as colours. The rest lands in 32 to 255, so indices 1 to 31 never occur. For x = 0, y = 0,
// seed 1: v is 31 and the pixel 32 + 156 % 224 = 188.
gfxkit::Picture sample(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    const unsigned v = (x * 13 + y * 7 + seed * 31) % 97;
    return v < 30 ? 0 : 32 + (v * 5 + seed) % 224;
  });
}

// The makefile texts name these files as BMP=a, PCX=b and BMP=c. Tests rebuild the expected pixels
// by calling sample with the same sizes and seeds, so a change here must be repeated there.
void writeCellPictures(const testkit::TempDir& dir) {
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(sample(35, 60, 1)));
  testkit::writeFile(dir / "b.pcx", testkit::pcxBytes(sample(8, 130, 2)));
  testkit::writeFile(dir / "c.bmp", testkit::bmpBytes(sample(300, 3, 3)));
}

// A failed pack is only recorded by EXPECT_TRUE, with the console text, and the helper still goes
// on to read robot.wax.
std::vector<uint8_t> packWax(const testkit::TempDir& dir, const std::string& records) {
  writeCellPictures(dir);
  testkit::writeText(dir / "robot.txt", "WAX robot\n" + records + "\n");
  const std::string console = testkit::sprpackIn(dir, " robot.txt");
  EXPECT_TRUE(console.ends_with("Done.\n")) << console;
  return testkit::readFile(dir / "robot.wax");
}

// Slots after the given numbers keep their empty value. The copy has no bounds check, so the list
// must not be longer than the array.
WaxSlots slots(std::initializer_list<int32_t> numbers) {
  WaxSlots s = gfxkit::kEmptyWaxSlots;
  std::copy(numbers.begin(), numbers.end(), s.begin());
  return s;
}

// The eight-view form: view v fills direction slots 4v-2 .. 4v+1.
WaxSlots eightViews(std::array<int32_t, 8> views) {
  WaxSlots s;
  // Adding 2 before dividing centres each view on slot 4v. Slots 2 to 5 give view 1, while slots
  // 30 and 31 wrap round to join 0 and 1 in view 0.
  for (size_t j = 0; j < s.size(); ++j) s[j] = views[((j + 2) % 32) / 4];
  return s;
}

// Records listed in the order the file first refers to them: cells 0 and 1 are each placed by
// two frames, sequence 1 is seen from three views, entry 1 takes sequence 2 for every view.
const std::string kShared =
    "WAXES 2\n"
    "0: SEQ8=0,1,1,1,0,1,1,1 FR=12 WW=-3 WH=$20000\n"
    "1: SEQ8=2,2,2,2,2,2,2,2 FR=0\n"
    "SEQS 3\n0: FRAMES=0,1\n1: FRAMES=2,3,2\n2: FRAMES=4\n"
    "FRAMES 5\n0: CELL=0\n1: CELL=1 X=5 Y=-7\n2: CELL=0 FLIP=1\n3: CELL=1 FLIP=-1 X=40000\n4: CELL=2 "
    "Y=-70000\n"
    "CELLS 3\n0: BMP=a\n1: PCX=b C=0\n2: BMP=c C=2\n";

TEST(WaxFileApi, WhatSprpackWritesComesBackSharedAndEncodesToTheSameBytes) {
  testkit::TempDir dir;
  const std::vector<uint8_t> bytes = packWax(dir, kShared);
  const gfxkit::Decoded<WaxFile> wax = gfxkit::decodeWaxFile(bytes);
  ASSERT_TRUE(wax.ok()) << gfxkit::errorMessage(wax.result);

  ASSERT_EQ(wax->entries.size(), 2u);
  EXPECT_EQ(wax->entries[0].ww, -3);
  EXPECT_EQ(wax->entries[0].wh, 0x20000);
  EXPECT_EQ(wax->entries[0].fr, 12u);
  EXPECT_EQ(wax->entries[0].seqs, eightViews({0, 1, 1, 1, 0, 1, 1, 1}));
  // Entry 1 names no WW in the makefile, so this is the default of 0x10000; entry 0 shows that a
  // given value, even a negative one, replaces it.
  EXPECT_EQ(wax->entries[1].ww, 65536);
  EXPECT_EQ(wax->entries[1].fr, 0u);
  EXPECT_EQ(wax->entries[1].seqs, eightViews({2, 2, 2, 2, 2, 2, 2, 2}));
  ASSERT_EQ(wax->seqs.size(), 3u);
  EXPECT_EQ(wax->seqs[0].frames, slots({0, 1}));
  EXPECT_EQ(wax->seqs[1].frames, slots({2, 3, 2}));
  EXPECT_EQ(wax->seqs[2].frames, slots({4}));
  ASSERT_EQ(wax->frames.size(), 5u);
  // Where the makefile leaves out X or Y, the default comes from the cell's size: minus half the
  // width and minus the whole height. Cell 0 is 35 x 60, giving -17 and -60; cell 2 is 300 wide,
  // giving -150. Frame 3 sets only X, so its Y is still -130 from cell 1.
  const struct {
    int32_t x, y, flip, cell;
  } frames[] = {
      {-17, -60, 0, 0}, {5, -7, 0, 1}, {-17, -60, 1, 0}, {40000, -130, -1, 1}, {-150, -70000, 0, 2}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(wax->frames[k].x, frames[k].x) << k;
    EXPECT_EQ(wax->frames[k].y, frames[k].y) << k;
    EXPECT_EQ(wax->frames[k].flip, frames[k].flip) << k;
    EXPECT_EQ(wax->frames[k].cell, frames[k].cell) << k;
  }
  ASSERT_EQ(wax->cells.size(), 3u);
  // Cell 0 has no C= in the makefile and comes back as 1, the default; the other two carry their
  // own values.
  const uint32_t compressed[] = {1, 0, 2};
  const gfxkit::Picture pictures[] = {sample(35, 60, 1), sample(8, 130, 2), sample(300, 3, 3)};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(wax->cells[k].compressed, compressed[k]) << k;
    EXPECT_EQ(wax->cells[k].picture.pixels, pictures[k].pixels) << k;
  }
  EXPECT_EQ(gfxkit::waxFileFault(*wax), "");
  const std::vector<uint8_t> encoded = gfxkit::encodeWaxFile(*wax);
  EXPECT_EQ(encoded, bytes);
  // A shared cell is stored once: frames 0 and 2 point at the same bytes.
  const size_t firstFrame = 160 + 2 * 156 + 3 * 144;
  // Frames follow the 160-byte header, two entries of 156 bytes and three sequences of 144, so the
  // first is at 904. Each takes 32 bytes with its cell's offset at +12, which compares the words
  // at 916 and 980.
  EXPECT_EQ(gfxkit::load32(&encoded[firstFrame + 12]), gfxkit::load32(&encoded[firstFrame + 2 * 32 + 12]));

  // SPRDUMP's cell pictures, in the built-in palette, are the cells written as BMP.
  testkit::TempDir dump;
  testkit::writeFile(dump / "robot.wax", bytes);
  EXPECT_EQ(testkit::sprdumpIn(dump, " robot.wax"), "");
  for (size_t k = 0; k < 3; ++k) {
    const std::string name = "robot00" + std::to_string(k) + ".bmp";
    EXPECT_EQ(gfxkit::encodePicture(wax->cells[k].picture, gfxkit::PictureType::Bmp),
              testkit::readFile(dump / name))
        << name;
  }
  // Five frames use three cells, so a fourth picture would mean that shared cells are dumped once
  // per frame.
  EXPECT_FALSE(fs::exists(dump / "robot003.bmp"));

  // The offsets are counted from where the file starts in the sink.
  gfxkit::VectorSink sink;
  // With two bytes already in the sink the WAX starts at position 2. Offsets taken from the start
  // of the sink would all be 2 too high, and the comparison after these bytes would fail.
  sink.write(std::vector<uint8_t>{9, 9});
  ASSERT_TRUE(gfxkit::encodeWaxFile(sink, *wax));
  EXPECT_EQ(std::vector<uint8_t>(sink.bytes().begin() + 2, sink.bytes().end()), bytes);
}

TEST(WaxFileApi, RecordsOutOfOrderOrUnusedComeBackInSprdumpsOrder) {
  // Cells listed after their first use, and a frame and a cell no record uses: the records come
  // back numbered as SPRDUMP lists them, and the encoding is what SPRPACK makes of its makefile.
  testkit::TempDir dir;
  // The sequence plays frame 1 first, then frame 0. Frame 2 is in no sequence, and cell 0 is used
  // by that frame alone.
  const std::vector<uint8_t> bytes = packWax(dir,
                                             "WAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\n"
                                             "SEQS 1\n0: FRAMES=1,0\n"
                                             "FRAMES 3\n0: CELL=2\n1: CELL=1\n2: CELL=0\n"
                                             "CELLS 3\n0: BMP=a\n1: BMP=c\n2: PCX=b C=0\n");
  const gfxkit::Decoded<WaxFile> wax = gfxkit::decodeWaxFile(bytes);
  ASSERT_TRUE(wax.ok());
  // Numbers are given in order of first use: old frame 1 becomes 0 and old frame 0 becomes 1.
  // Their cells follow, so old cell 1 (picture c) is now 0 and old cell 2 (picture b) is now 1.
  EXPECT_EQ(wax->seqs[0].frames, slots({0, 1}));
  ASSERT_EQ(wax->frames.size(), 2u);
  EXPECT_EQ(wax->frames[0].cell, 0);
  EXPECT_EQ(wax->frames[1].cell, 1);
  ASSERT_EQ(wax->cells.size(), 2u);
  EXPECT_EQ(wax->cells[0].picture.pixels, sample(300, 3, 3).pixels);
  EXPECT_EQ(wax->cells[1].picture.pixels, sample(8, 130, 2).pixels);

  testkit::TempDir work;
  testkit::writeFile(work / "robot.wax", bytes);
  ASSERT_EQ(testkit::sprdumpIn(work, " /m robot.wax"), "");
  // The packed file has to go before SPRPACK runs, or a run that wrote nothing would leave the old
  // bytes to be read as the rebuilt ones.
  fs::remove(work / "robot.wax");
  ASSERT_TRUE(testkit::sprpackIn(work, " robot.txt").ends_with("Done.\n"));
  const std::vector<uint8_t> rebuilt = testkit::readFile(work / "robot.wax");
  // The first file still holds the unused frame and cell, so the two must differ; otherwise the
  // next check could not tell a renumbered encoding from a plain copy.
  EXPECT_NE(rebuilt, bytes);
  EXPECT_EQ(gfxkit::encodeWaxFile(*wax), rebuilt);
}

gfxkit::Cell cell(unsigned w, unsigned h, unsigned seed, uint32_t compressed) {
  return {sample(w, h, seed), compressed};
}

// A small file that is valid as it stands: every record is in use and numbered in order of first
// use, and frames 0 and 2 share cell 0. The damage and refusal tests each start from it, and their
// offsets and indices depend on its counts.
WaxFile smallWax() {
  WaxFile wax;
  wax.cells = {cell(6, 5, 1, 1), cell(4, 3, 2, 0)};
  wax.frames = {{-3, -5, 0, 0}, {1, 2, 1, 1}, {0, 0, 0, 0}};
  wax.seqs = {{slots({0, 1})}, {slots({2})}};
  gfxkit::WaxEntry entry;
  entry.seqs = eightViews({0, 1, 0, 1, 0, 1, 0, 1});
  wax.entries = {entry};
  return wax;
}

TEST(WaxFileApi, DamagedBytesGiveTheirError) {
  const std::vector<uint8_t> good = gfxkit::encodeWaxFile(smallWax());
  ASSERT_FALSE(good.empty());
  // These come to 160, 316, 604 and 700. The tables of 32 four-byte offsets start at 32 in the
  // header, at +28 in an entry and at +16 in a sequence, and the cases below damage the first
  // offset of each.
  const uint32_t entry = 160, seq = entry + 156, frame = seq + 2 * 144, cells = frame + 3 * 32;
  // The first cell's header gives its size: the second one follows it.
  ASSERT_EQ(gfxkit::load32(&good[frame + 32 + 12]), cells + gfxkit::load32(&good[cells + 12]));
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  // Writing 0x7F to the fourth byte of a little-endian offset raises it to at least 0x7F000000,
  // far past the end, whatever its lower bytes were.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    gfxkit::CodecError error;
    size_t cells;  // decoded before the fault
  } cases[] = {
      {"empty", {}, gfxkit::CodecError::ReadFault, 0},
      {"header cut", cut(good, 100), gfxkit::CodecError::ReadFault, 0},
      {"entry past the bytes", with(good, 32 + 3, 0x7F), gfxkit::CodecError::ReadFault, 0},
      {"sequence past the bytes", with(good, entry + 28 + 3, 0x7F), gfxkit::CodecError::ReadFault, 0},
      {"frame past the bytes", with(good, seq + 16 + 3, 0x7F), gfxkit::CodecError::ReadFault, 0},
      {"cell past the bytes", with(good, frame + 12 + 3, 0x7F), gfxkit::CodecError::ReadFault, 0},
      {"column table entry outside", with(good, cells + 24 + 3, 0x7F), gfxkit::CodecError::DamagedCell, 0},
      {"second cell cut", cut(good, good.size() - 1), gfxkit::CodecError::ReadFault, 1},
  };
  for (const auto& c : cases) {
    const gfxkit::Decoded<WaxFile> wax = gfxkit::decodeWaxFile(c.bytes);
    EXPECT_EQ(wax.result.error, c.error) << c.name;
    // The value stays readable after a failure and holds the cells finished before it. Cutting the
    // last byte damages only the second cell, so one remains.
    EXPECT_EQ(wax->cells.size(), c.cells) << c.name;
  }
  // The records are there when a cell fails.
  EXPECT_EQ(gfxkit::decodeWaxFile(cut(good, good.size() - 1))->frames.size(), 3u);

  // Every shorter piece must fail, which also shows that the encoder leaves no spare bytes at the
  // end.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(gfxkit::decodeWaxFile(cut(good, n)).ok()) << n;
  for (size_t at = 0; at < good.size(); ++at) {
    const gfxkit::Decoded<WaxFile> wax = gfxkit::decodeWaxFile(with(good, at, uint8_t(~good[at])));
    // A changed byte may still decode, but to records that the encoder refuses. Output is demanded
    // only where waxFileFault finds nothing wrong.
    if (wax.ok() && gfxkit::waxFileFault(*wax).empty()) {
      EXPECT_FALSE(gfxkit::encodeWaxFile(*wax).empty()) << at;
    }
  }
}

TEST(WaxFileApi, LimitsRefuseACellBeforeItIsAllocatedAndBoundTheWholeFile) {
  WaxFile two = smallWax();
  two.cells = {cell(10, 10, 1, 1), cell(10, 10, 2, 1)};
  const std::vector<uint8_t> bytes = gfxkit::encodeWaxFile(two);
  gfxkit::DecodeLimits limits;
  // Each cell takes 10 x 10 = 100 bytes and the limit covers their sum: the first fits in 150, the
  // second would make 200. A limit of exactly 200 is enough.
  limits.maxPictureBytes = 150;
  gfxkit::Decoded<WaxFile> wax = gfxkit::decodeWaxFile(bytes, limits);
  EXPECT_EQ(wax.result.error, gfxkit::CodecError::LowMemory);
  EXPECT_EQ(wax->cells.size(), 1u);
  limits.maxPictureBytes = 200;
  EXPECT_TRUE(gfxkit::decodeWaxFile(bytes, limits).ok());
  limits = {};
  // This limit applies to a single picture: 100 pixels are over 99, so the first cell is already
  // refused. The limits are reset before it so that the byte limit plays no part.
  limits.maxPixels = 99;
  wax = gfxkit::decodeWaxFile(bytes, limits);
  EXPECT_EQ(wax.result.error, gfxkit::CodecError::TooLarge);
  EXPECT_TRUE(wax->cells.empty());
}

TEST(WaxFileApi, RecordsThatCannotBeWrittenAreRefused) {
  // Each case gets a fresh valid file with one change, so the fault reported can only come from
  // that change.
  auto changed = [](auto change) {
    WaxFile wax = smallWax();
    change(wax);
    return wax;
  };
  const struct {
    const char* name;
    WaxFile wax;
    // An empty text means that the file can be written. The loop holds the encoder to the same
    // verdict: its output is empty exactly when there is a fault.
    std::string_view fault;
  } cases[] = {
      {"as built", smallWax(), ""},
      {"an empty sequence slot", changed([](WaxFile& w) { w.seqs[1].frames[5] = -1; }), ""},
      {"33 entries", changed([](WaxFile& w) { w.entries.resize(33, w.entries[0]); }), "More than 32 entries"},
      {"256 frames", changed([](WaxFile& w) { w.frames.resize(256, w.frames[0]); }),
       "More than 255 sequences, frames or cells"},
      {"frame rate 256", changed([](WaxFile& w) { w.entries[0].fr = 256; }), "Frame rate above 255"},
      {"a direction without a sequence", changed([](WaxFile& w) { w.entries[0].seqs[7] = -1; }),
       "An entry's direction names no sequence"},
      {"a frame that is not there", changed([](WaxFile& w) { w.seqs[0].frames[0] = 3; }),
       "A sequence's slot names no frame"},
      {"a frame without a cell", changed([](WaxFile& w) { w.frames[2].cell = -1; }), "A frame names no cell"},
      {"a cell that is not there", changed([](WaxFile& w) { w.frames[2].cell = 2; }),
       "A frame names no cell"},
      {"a cell short of its size", changed([](WaxFile& w) { w.cells[1].picture.pixels.resize(2); }),
       "Pixels do not match the picture's size"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gfxkit::waxFileFault(c.wax), c.fault) << c.name;
    EXPECT_EQ(gfxkit::encodeWaxFile(c.wax).empty(), !c.fault.empty()) << c.name;
  }
}

}  // namespace
