// Whole DELTs and ANIMs over bytes: what the programs write decodes to the pictures the dumper
// saves and encodes back to the same bytes; stored pixels of the background colour and loose
// rectangles survive; damaged input comes back as results.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/pictures/bmp.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using gfxkit::DeltFile;
using gfxkit::DeltRect;
using testkit::Bytes;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;
using Row = std::vector<uint8_t>;

// EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value. A refused
// encode is reported with its message, and the caller goes on to compare whatever bytes the sink
// holds.
Row encoded(const DeltFile& file) {
  gfxkit::VectorSink sink;
  const gfxkit::CodecResult result = gfxkit::encodeDeltFile(sink, file);
  EXPECT_TRUE(result.ok()) << gfxkit::errorMessage(result);
  return sink.take();
}

Row encoded(const gfxkit::AnimFile& anim) {
  gfxkit::VectorSink sink;
  const gfxkit::CodecResult result = gfxkit::encodeAnimFile(sink, anim);
  EXPECT_TRUE(result.ok()) << gfxkit::errorMessage(result);
  return sink.take();
}

// A picture file the dumper wrote, read back.
gfxkit::Picture dumped(const std::filesystem::path& path) {
  const Row bytes = readFile(path);
  gfxkit::SpanSource source(bytes);
  gfxkit::Picture picture;
  EXPECT_TRUE(gfxkit::decodeBmp(source, {}, picture).ok()) << path;
  return picture;
}

// Width and height are compared apart from the pixels because the pixels are one flat array: a 6 x
// 4 and a 4 x 6 picture of one colour would pass on pixels alone.
void expectSamePixels(const gfxkit::Picture& a, const gfxkit::Picture& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_TRUE(a.pixels == Row(b.pixels.begin(), b.pixels.end()));
}

// Runs, literals, gaps and spans of every length, a margin of background on the left, the top
// and the right that the rectangle leaves out.
gfxkit::Picture randomPicture(std::mt19937& rng, unsigned w, unsigned h, uint8_t background) {
  return testkit::makePicture(w, h, [&](unsigned x, unsigned y) -> unsigned {
    if (y < 2 || x < 3 || x + 1 == w) return background;
    const unsigned r = rng() % 12;
    return r < 4 ? background : r < 8 ? 1 + (x / 40 + y) % 5 : rng() % 256;
  });
}

// A DELT opens with four 16-bit words: left, top, right and bottom, the last two inclusive. The
// bytes are indexed without a check, so the caller must pass at least 8 of them.
DeltRect headerOf(const Row& delt) {
  return DeltRect{gfxkit::load16(&delt[0]), gfxkit::load16(&delt[2]), gfxkit::load16(&delt[4]),
                  gfxkit::load16(&delt[6])};
}

// The pixels stored exactly where they are not of the background colour, as gfxpack stores them.
void expectStoredByColour(const DeltFile& file) {
  // The sizes must agree before the loop indexes both arrays by one counter. A failed ASSERT
  // leaves this helper but not the test that called it.
  ASSERT_EQ(file.stored.size(), file.picture.pixels.size());
  for (size_t i = 0; i < file.stored.size(); ++i)
    ASSERT_EQ(file.stored[i], file.picture.pixels[i] != file.background ? 1 : 0) << i;
}

TEST(DeltApi, WhatGfxpackWritesDecodesToTheDumpAndEncodesBack) {
  std::mt19937 rng(11);
  struct Case {
    unsigned width, height;
    uint8_t background;
  };
  // The big one takes the threaded paths of both coders.
  for (const Case c : {Case{300, 40, 0}, Case{300, 40, 7}, Case{1100, 1000, 0}}) {
    SCOPED_TRACE(c.width);
    // The switch is left out for background 0. Packing and dumping both get the same string, since
    // a DELT does not say which colour was left out of it.
    const std::string bg = c.background ? " /0=" + std::to_string(c.background) : "";
    TempDir dir;
    writeFile(dir / "art.bmp", testkit::bmpBytes(randomPicture(rng, c.width, c.height, c.background)));
    ASSERT_EQ(testkit::gfxpackIn(dir, bg + " /d art.bmp scene"), "Writing SCENE.dlt\n");
    const Row delt = readFile(dir / "scene.dlt");

    // The background has to be passed in for the same reason: it fills the pixels that no record
    // covers.
    const gfxkit::Decoded<DeltFile> file = gfxkit::decodeDeltFile(delt, {c.background, {}});
    ASSERT_TRUE(file.ok()) << gfxkit::errorMessage(file.result);
    ASSERT_TRUE(file->placement);
    EXPECT_EQ(*file->placement, headerOf(delt));
    // The first check ties the placement to the bytes, this one to the margins of randomPicture,
    // so a packer and decoder that agreed on a wrong rectangle would still fail.
    EXPECT_EQ(*file->placement, (DeltRect{3, 2, uint16_t(c.width - 2), uint16_t(c.height - 1)}));
    EXPECT_EQ(file->background, c.background);
    expectStoredByColour(*file);

    ASSERT_EQ(testkit::gfxdumpIn(dir, bg + " scene.dlt"), "Saving scene.bmp        \r");
    // The comparison is with the dump and not with the picture that was packed. The rectangle ends
    // at width - 2 and nothing else in the DELT gives a size, so the source's last background
    // column is not recorded.
    expectSamePixels(file->picture, dumped(dir / "scene.bmp"));

    EXPECT_EQ(encoded(*file), delt);
    // Without a placement and a mask: what gfxpack writes for the picture.
    DeltFile plain{file->picture, std::nullopt, c.background, {}};
    EXPECT_EQ(encoded(plain), delt);
  }
}

// A rectangle wider than the records, and stored pixels of the background colour 0: a raw span
// 0 5 0 at (2, 1) and a run of four 0s at (1, 2).
const Row kStoredZeros = Bytes()
                             .u16(0)
                             .u16(0)
                             .u16(5)
                             .u16(3)
                             .u16(6)
                             .u16(2)
                             .u16(1)
                             .u8(0)
                             .u8(5)
                             .u8(0)
                             .u16(9)
                             .u16(1)
                             .u16(2)
                             .u8(9)
                             .u8(0)
                             .u16(0)
                             .v;

TEST(DeltApi, StoredBackgroundPixelsAndALooseRectangleSurvive) {
  // Positions are (x, y) with y counted from the top. The raw record's word 6 is 3 pixels x 2 with
  // the low bit clear, giving (2, 1) to (4, 1). The packed record's word 9 is 4 x 2 + 1, and its
  // packet byte 9 is again 4 x 2 + 1, a run of four from (1, 2).
  const std::vector<std::pair<unsigned, unsigned>> storedAt = {{2, 1}, {3, 1}, {4, 1}, {1, 2},
                                                               {2, 2}, {3, 2}, {4, 2}};
  // With background 0 the stored zeros look just like the pixels around them, and the mask alone
  // tells them apart. With 9 they differ in the picture too.
  for (const uint8_t background : {0, 9}) {
    SCOPED_TRACE(int(background));
    const gfxkit::Decoded<DeltFile> file = gfxkit::decodeDeltFile(kStoredZeros, {background, {}});
    ASSERT_TRUE(file.ok()) << gfxkit::errorMessage(file.result);
    EXPECT_EQ(*file->placement, (DeltRect{0, 0, 5, 3}));
    const gfxkit::Picture& p = file->picture;
    // The picture reaches from (0, 0) to the inclusive right and bottom edges: 5 + 1 = 6 wide and
    // 3 + 1 = 4 high.
    ASSERT_EQ(p.width, 6);
    ASSERT_EQ(p.height, 4);
    Row wantStored(24, 0);
    gfxkit::Picture want = testkit::makePicture(6, 4, [&](unsigned, unsigned) { return background; });
    for (const auto& [x, y] : storedAt) {
      // Pixels and mask are kept bottom line first, so line y of 4 starts at (3 - y) * 6. The
      // pixel at (2, 1) has index 2 * 6 + 2 = 14. topRow does the same turn for the picture.
      wantStored[size_t(3 - y) * 6 + x] = 1;
      want.topRow(y)[x] = x == 3 && y == 1 ? 5 : 0;
    }
    EXPECT_EQ(file->stored, wantStored);
    expectSamePixels(p, want);
    EXPECT_EQ(encoded(*file), kStoredZeros);
  }

  // The dumper saves the same pixels (and warns that a pack by colour loses the zeros).
  TempDir dir;
  writeFile(dir / "zeros.dlt", kStoredZeros);
  EXPECT_EQ(
      testkit::gfxdumpIn(dir, " zeros.dlt"),
      "Warning: Stored pixels of colour 0 are lost on packing; dump and pack with /0=1 file: ZEROS.DLT\n"
      "Saving zeros.bmp        \r");
  const gfxkit::Decoded<DeltFile> file = gfxkit::decodeDeltFile(kStoredZeros);
  expectSamePixels(file->picture, dumped(dir / "zeros.bmp"));

  // Without the mask only the 5 is stored, and the rectangle is its own.
  DeltFile byColour = *file;
  // An empty mask means that the background colour decides what is stored, and a missing placement
  // that the rectangle is drawn tightly round it. Both must go: the old placement would still be
  // written as the loose 0, 0, 5, 3.
  byColour.stored.clear();
  byColour.placement.reset();
  EXPECT_EQ(encoded(byColour), Bytes().u16(3).u16(1).u16(3).u16(1).u16(2).u16(3).u16(1).u8(5).u16(0).v);
}

// The mask's own coder against the programs' coder: a picture stored by a mask, its unstored
// pixels in other colours, gives the bytes of the picture with those pixels in the background
// colour. Spans longer than 16,383 pixels, runs past 127 and lines without a stored pixel.
TEST(DeltApi, MaskCoderMatchesTheProgramsCoder) {
  std::mt19937 rng(5);
  for (const unsigned width : {1u, 2u, 7u, 300u, 20000u}) {
    SCOPED_TRACE(width);
    const uint8_t background = uint8_t(rng());
    gfxkit::Picture picture = testkit::makePicture(width, 6, [&](unsigned x, unsigned y) -> unsigned {
      if (y == 0 || (y == 3 && x % 5 == 0)) return background;
      if (y == 1) return 200;
      if (y == 2) return x / 300;
      const unsigned r = rng() % 8;
      return r < 2 ? background : r < 5 ? 77 : uint8_t(rng());
    });
    // The last line starts with a gap, and at width 1 it has no stored pixel at all.
    picture.topRow(5)[0] = background;
    gfxkit::VectorSink programs;
    gfxkit::encodeDelt(programs, picture, background);

    // The mask starts as zeros at full size, because the encoder refuses one whose size differs
    // from the pixels.
    DeltFile file{picture, std::nullopt, background, Row(picture.pixels.size())};
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      file.stored[i] = picture.pixels[i] != background;
      // Adding 1 to 255 modulo 256 can never give the background again: 250 + 1 + 10 = 261 wraps
      // to 5. A coder that looked at colours instead of the mask would therefore store these
      // pixels and fail. The mask is read from the untouched picture, not from the copy being
      // changed here.
      if (!file.stored[i]) file.picture.pixels[i] = uint8_t(background + 1 + rng() % 255);
    }
    EXPECT_EQ(encoded(file), Row(programs.bytes().begin(), programs.bytes().end()));
  }
}

TEST(DeltApi, EncodeRefusesBeforeWriting) {
  // Colour 3 on background 0 makes every pixel a stored one, so with no mask given any rectangle
  // smaller than the picture leaves some outside.
  auto solid = [](unsigned w, unsigned h, std::optional<DeltRect> placement = {}, Row stored = {}) {
    return DeltFile{testkit::makePicture(w, h, [](unsigned, unsigned) { return 3; }), placement, 0, stored};
  };
  const DeltFile wide = solid(32512, 1);
  const DeltFile tall = solid(1, 32769);
  // A 4 x 4 picture needs 16 mask entries and 16 pixels; this mask and the pixels below have 15.
  const DeltFile shortMask = solid(4, 4, {}, Row(15, 1));
  DeltFile shortPixels = solid(4, 4);
  shortPixels.picture.pixels.resize(15);
  const DeltFile outside = solid(4, 4, DeltRect{0, 0, 3, 2});  // a stored pixel on line 3
  const DeltFile leftOf = solid(4, 4, DeltRect{1, 0, 3, 3});
  const std::vector<std::pair<const DeltFile*, CodecError>> cases = {
      {&wide, CodecError::TooWide},          {&tall, CodecError::TooTall},
      {&shortMask, CodecError::OutOfBounds}, {&shortPixels, CodecError::OutOfBounds},
      {&outside, CodecError::OutOfBounds},   {&leftOf, CodecError::OutOfBounds},
  };
  for (const auto& [file, error] : cases) {
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeDeltFile(sink, *file).error, error) << gfxkit::errorMessage({error});
    // Nothing may reach the sink before the whole file has been checked, or a refusal would leave
    // a partial DELT behind.
    EXPECT_EQ(sink.position(), 0u);
  }
  // A placement that holds the stored pixels is written as it is.
  const DeltFile inside = solid(2, 1, DeltRect{0, 0, 9, 9});
  // The rectangle may reach past the 2 x 1 picture. Word 4 is two raw pixels at (0, 0), followed
  // by their bytes and the end word.
  EXPECT_EQ(encoded(inside), Bytes().u16(0).u16(0).u16(9).u16(9).u16(4).u16(0).u16(0).u8(3).u8(3).u16(0).v);
}

TEST(DeltApi, DamagedInputComesBackAsResults) {
  // The limits are tested against the rectangle before any record counts: 0xFFFE squared is far
  // past 1000 pixels, and 99, 1 means 100 x 2 = 200 pixels against 100 bytes.
  gfxkit::DeltOptions limited;
  limited.limits.maxPixels = 1000;
  gfxkit::DeltOptions lowMemory;
  lowMemory.limits.maxPictureBytes = 100;
  struct Case {
    const char* what;
    Row bytes;
    gfxkit::DeltOptions options;
    CodecError error;
    // Whether the four header words could be read. A later failure still hands back the rectangle.
    bool placement;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, CodecError::ReadFault, false},
      {"half a header", Bytes().u16(0).u16(0).u16(3).v, {}, CodecError::ReadFault, false},
      {"end word cut", Bytes().u16(0).u16(0).u16(3).u16(0).u8(0).v, {}, CodecError::ReadFault, true},
      {"record cut",
       Bytes().u16(0).u16(0).u16(3).u16(0).u16(8).u16(0).u16(0).u8(1).v,
       {},
       CodecError::ReadFault,
       true},
      {"record right of the rectangle",
       Bytes().u16(0).u16(0).u16(3).u16(0).u16(4).u16(3).u16(0).u8(1).u8(1).u16(0).v,
       {},
       CodecError::OutOfBounds,
       true},
      {"record below the rectangle",
       Bytes().u16(0).u16(0).u16(3).u16(0).u16(2).u16(0).u16(1).u8(1).u16(0).v,
       {},
       CodecError::OutOfBounds,
       true},
      {"packet of no pixels",
       Bytes().u16(0).u16(0).u16(3).u16(0).u16(9).u16(0).u16(0).u8(0).u16(0).v,
       {},
       CodecError::BadData,
       true},
      {"rectangle past the pixel limit", Bytes().u16(0).u16(0).u16(0xFFFE).u16(0xFFFE).u16(0).v, limited,
       CodecError::TooLarge, true},
      {"rectangle past the memory limit", Bytes().u16(0).u16(0).u16(99).u16(1).u16(0).v, lowMemory,
       CodecError::LowMemory, true},
  };
  for (const Case& c : cases) {
    const gfxkit::Decoded<DeltFile> file = gfxkit::decodeDeltFile(c.bytes, c.options);
    EXPECT_EQ(file.result.error, c.error) << c.what;
    EXPECT_EQ(file->placement.has_value(), c.placement) << c.what;
    // Mask and pixels keep equal sizes even after a failure, so a caller can index both with one
    // counter.
    EXPECT_EQ(file->stored.size(), file->picture.pixels.size()) << c.what;
  }
  // Packets that add up past their span: kept to the span, with a warning.
  const gfxkit::Decoded<DeltFile> over =
      gfxkit::decodeDeltFile(Bytes().u16(0).u16(0).u16(1).u16(0).u16(5).u16(0).u16(0).u8(7).u8(4).u16(0).v);
  // Word 5 is a packed span of 2 pixels, while packet byte 7 is a run of 3. The extra pixel is
  // dropped and the decode still succeeds.
  EXPECT_TRUE(over.ok());
  EXPECT_EQ(over.result.warning, gfxkit::CodecWarning::SuspiciousSpan);
  EXPECT_EQ(over.result.warnings, 1u);
}

// A cut inside the header or a record is a ReadFault, one between records a DELT that ends
// there (its size ends it, as the end word does); either keeps what came before it. Every
// flipped byte gives a result, and what decodes encodes to a DELT that decodes to the same
// picture and mask.
TEST(DeltApi, CutAndFlippedDelts) {
  std::mt19937 rng(3);
  gfxkit::VectorSink sink;
  gfxkit::encodeDelt(sink, randomPicture(rng, 40, 12, 0), 0);
  const Row delt = sink.take();
  const gfxkit::Decoded<DeltFile> whole = gfxkit::decodeDeltFile(delt);
  ASSERT_TRUE(whole.ok());
  size_t between = 0;
  for (size_t n = 0; n < delt.size(); ++n) {
    const gfxkit::Decoded<DeltFile> cut = gfxkit::decodeDeltFile(std::span(delt).first(n));
    if (cut.ok())
      ++between;
    else
      ASSERT_EQ(cut.result.error, CodecError::ReadFault) << n;
    // Below 8 bytes the header is incomplete, so there is no rectangle and no picture size to
    // compare.
    if (n < 8) continue;
    ASSERT_EQ(cut->stored.size(), whole->stored.size()) << n;
    // What a cut DELT did store must be a subset of the whole one, with the same colours; the rest
    // stays unstored.
    for (size_t i = 0; i < cut->stored.size(); ++i)
      if (cut->stored[i]) {
        ASSERT_TRUE(whole->stored[i]) << n << " " << i;
        ASSERT_EQ(cut->picture.pixels[i], whole->picture.pixels[i]) << n << " " << i;
      }
  }
  // The cuts between records: after the header and after each record (a span of stored pixels).
  const size_t width = whole->picture.width;
  size_t records = 0;
  // A record starts at a stored pixel that opens a line or follows an unstored one, as spans do
  // not run on into the next line. Testing the line start first also keeps i = 0 from reading
  // stored[-1].
  for (size_t i = 0; i < whole->stored.size(); ++i)
    records += whole->stored[i] && (i % width == 0 || !whole->stored[i - 1]);
  EXPECT_EQ(between, records + 1);
  gfxkit::DeltOptions options;
  // Flipped header bytes can ask for pictures of billions of pixels, and this limit turns them
  // into errors instead of huge allocations.
  options.limits.maxPixels = 1 << 20;
  for (size_t at = 0; at < delt.size(); ++at)
    for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
      Row bytes = delt;
      bytes[at] ^= flip;
      const gfxkit::Decoded<DeltFile> file = gfxkit::decodeDeltFile(bytes, options);
      if (!file.ok()) continue;
      gfxkit::VectorSink again;
      const gfxkit::CodecResult result = gfxkit::encodeDeltFile(again, *file);
      // A flip can pass the decoder's limit and still be too big to encode. A right edge of 38
      // with its top bit flipped is 32806, and 32807 x 12 = 393,684 pixels is under 1 << 20,
      // though wider than the encoder takes.
      if (!result.ok()) {
        EXPECT_TRUE(result.error == CodecError::TooWide || result.error == CodecError::TooTall) << at;
        continue;
      }
      // The bytes are not compared with the damaged input, since one picture can be packed in
      // several ways. Only the decoded contents must match.
      const gfxkit::Decoded<DeltFile> back = gfxkit::decodeDeltFile(again.bytes(), options);
      ASSERT_TRUE(back.ok()) << at;
      EXPECT_EQ(back->placement, file->placement) << at;
      EXPECT_EQ(back->stored, file->stored) << at;
      EXPECT_TRUE(back->picture.pixels == Row(file->picture.pixels.begin(), file->picture.pixels.end()))
          << at;
    }
}

TEST(AnimApi, WhatGfxpackWritesDecodesToTheDumpAndEncodesBack) {
  std::mt19937 rng(17);
  for (const uint8_t background : {0, 7}) {
    SCOPED_TRACE(int(background));
    const std::string bg = background ? " /0=7" : "";
    TempDir dir;
    writeFile(dir / "a.bmp", testkit::bmpBytes(randomPicture(rng, 50, 20, background)));
    writeFile(dir / "b.bmp", testkit::bmpBytes(randomPicture(rng, 31, 33, background)));
    writeFile(dir / "c.bmp",
              testkit::bmpBytes(testkit::makePicture(5, 5, [&](unsigned, unsigned) { return background; })));
    testkit::writeText(dir / "make.txt", "ANIM intro.anm 3\r\na.bmp\r\nb.bmp\r\nc.bmp\r\n");
    ASSERT_EQ(testkit::gfxpackIn(dir, bg + " make.txt"),
              "Writing INTRO.ANM\nAdding A.BMP\nAdding B.BMP\nAdding C.BMP\n");
    const Row anim = readFile(dir / "intro.anm");

    const gfxkit::Decoded<gfxkit::AnimFile> file = gfxkit::decodeAnimFile(anim, {background, {}});
    ASSERT_TRUE(file.ok()) << gfxkit::errorMessage(file.result);
    ASSERT_EQ(file->members.size(), 3u);
    // The edges are inclusive, so this is also the rectangle of a single pixel at (0, 0); the
    // missing records are what make the member empty.
    EXPECT_EQ(*file->members[2].placement, DeltRect{});  // nothing stored

    ASSERT_EQ(testkit::gfxdumpIn(dir, bg + " intro.anm"),
              "Saving intro000.bmp        \rSaving intro001.bmp        \rSaving intro002.bmp        \r");
    for (size_t i = 0; i < 3; ++i) {
      expectStoredByColour(file->members[i]);
      expectSamePixels(file->members[i].picture, dumped(dir / ("intro00" + std::to_string(i) + ".bmp")));
    }
    EXPECT_EQ(encoded(*file), anim);
    // The members are rebuilt from their decoded pictures alone, which shows that colour is enough
    // to recover each mask and rectangle the packer wrote.
    gfxkit::AnimFile plain;
    for (const DeltFile& m : file->members)
      plain.members.push_back({m.picture, std::nullopt, background, {}});
    EXPECT_EQ(encoded(plain), anim);
  }
}

TEST(AnimApi, DamagedInputComesBackAsResults) {
  // A 17-byte member: four header words, one raw pixel of colour 4 at (1, 0) and the end word. The
  // next one has the same record in a rectangle that ends at column 0.
  const Row delt = Bytes().u16(1).u16(0).u16(1).u16(0).u16(2).u16(1).u16(0).u8(4).u16(0).v;
  const Row outside = Bytes().u16(0).u16(0).u16(0).u16(0).u16(2).u16(1).u16(0).u8(4).u16(0).v;
  const Row suspicious = Bytes().u16(0).u16(0).u16(1).u16(0).u16(5).u16(0).u16(0).u8(7).u8(4).u16(0).v;
  struct Case {
    const char* what;
    Row bytes;
    CodecError error;
    size_t members;
    uint32_t warnings;
  };
  // An ANIM is a 16-bit count, then a 32-bit size and a DELT for each member. A member that fails
  // while decoding stays in the list, but one whose size field is cut is never added. Count 0xFFFF
  // is taken as negative, bytes after the last member are ignored, and member warnings add up.
  const std::vector<Case> cases = {
      {"nothing", {}, CodecError::ReadFault, 0, 0},
      {"half a count", {2}, CodecError::ReadFault, 0, 0},
      {"size field cut", Bytes().u16(2).u32(uint32_t(delt.size())).raw(delt).u16(5).v, CodecError::ReadFault,
       1, 0},
      {"member cut", Bytes().u16(1).u32(100).raw(delt).v, CodecError::ReadFault, 1, 0},
      {"member out of bounds", Bytes().u16(1).u32(uint32_t(outside.size())).raw(outside).v,
       CodecError::OutOfBounds, 1, 0},
      {"negative count", Bytes().u16(0xFFFF).raw(delt).v, CodecError::DamagedAnim, 0, 0},
      {"bytes after the last member", Bytes().u16(1).u32(uint32_t(delt.size())).raw(delt).u8(1).v,
       CodecError::None, 1, 0},
      {"warnings of two members",
       Bytes()
           .u16(2)
           .u32(uint32_t(suspicious.size()))
           .raw(suspicious)
           .u32(uint32_t(suspicious.size()))
           .raw(suspicious)
           .v,
       CodecError::None, 2, 2},
  };
  for (const Case& c : cases) {
    const gfxkit::Decoded<gfxkit::AnimFile> anim = gfxkit::decodeAnimFile(c.bytes);
    EXPECT_EQ(anim.result.error, c.error) << c.what;
    EXPECT_EQ(anim->members.size(), c.members) << c.what;
    EXPECT_EQ(anim.result.warnings, c.warnings) << c.what;
  }
}

TEST(AnimApi, EncodeRefusesBeforeWriting) {
  gfxkit::AnimFile many;
  // The count is a signed 16-bit number, so 32768 is one more than it can hold.
  many.members.resize(32768);
  gfxkit::AnimFile wide;
  wide.members.resize(2);
  // The fault is in the second member, so an empty sink shows that all members are checked before
  // the count and the first member are written.
  wide.members[1].picture = testkit::makePicture(32512, 1, [](unsigned, unsigned) { return 1; });
  for (const auto& [anim, error] :
       {std::pair{&many, CodecError::SizeOverflow}, std::pair{&wide, CodecError::TooWide}}) {
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeAnimFile(sink, *anim).error, error);
    EXPECT_EQ(sink.position(), 0u);
  }
  many.members.pop_back();
  gfxkit::VectorSink sink;
  EXPECT_TRUE(gfxkit::encodeAnimFile(sink, many).ok());
  // Each empty member takes a 4-byte size and a 10-byte DELT, 8 of header and 2 of end word. With
  // the 2-byte count that makes 2 + 32767 x 14 = 458,740.
  EXPECT_EQ(sink.position(), 2 + 32767 * (4 + 10u));
}

}  // namespace
