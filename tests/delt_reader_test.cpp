#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "cli/dump/dumper.h"
#include "cli/pack/packer.h"
#include "gfxkit/formats/delt.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;
using Row = std::vector<uint8_t>;

struct Decoded {
  gfxkit::Status status;
  std::string console;
  gfxkit::Picture picture;
  uint64_t positionAfter;  // where the file was left
};

// Decodes `bytes` (followed by `trailer`) as one DELT of `size` bytes (the whole file when -1).
Decoded decode(const Row& bytes, uint8_t background = 0, int64_t size = -1, const Row& trailer = {},
               uint64_t freeMemory = UINT64_MAX) {
  testkit::TempDir dir;
  Row file = bytes;
  file.insert(file.end(), trailer.begin(), trailer.end());
  testkit::writeFile(dir / "in.dlt", file);
  std::ostringstream out;
  gfxkit::DumperContext ctx(out, dir.path());
  ctx.backgroundIndex = background;
  ctx.pictureLimit = freeMemory;
  gfxkit::DataFile f;
  EXPECT_EQ(gfxkit::openInput(ctx, f, "IN.DLT", ".dlt"), gfxkit::kOk);
  Decoded d;
  d.status = gfxkit::readDelt(ctx, f, uint32_t(size < 0 ? int64_t(file.size()) : size), d.picture);
  d.positionAfter = gfxkit::positionOf(f);
  d.console = testkit::lf(out.str());
  return d;
}

uint8_t at(const gfxkit::Picture& p, unsigned x, unsigned y) { return p.topRow(y)[x]; }

// The pixel buffer of a w x h picture whose pixel (x, y from the top) is f(x, y).
template <class F>
Row pixelsOf(unsigned w, unsigned h, F f) {
  const gfxkit::Picture p = testkit::makePicture(w, h, f);
  return Row(p.pixels.begin(), p.pixels.end());
}

TEST(DeltReader, EmptyDeltIsOnePixelOfTheBackground) {
  Row empty = Bytes().u16(0).u16(0).u16(0).u16(0).u16(0).v;
  for (uint8_t background : {0, 7}) {
    Decoded d = decode(empty, background);
    ASSERT_EQ(d.status, gfxkit::kOk);
    EXPECT_EQ(d.picture.width, 1);
    EXPECT_EQ(d.picture.height, 1);
    EXPECT_EQ(d.picture.pixels, Row{background});
    EXPECT_EQ(d.console, "");
  }
}

TEST(DeltReader, SinglePixelStartsThePictureAtTheOrigin) {
  Row single = Bytes().u16(10).u16(20).u16(10).u16(20).u16(2).u16(10).u16(20).u8(5).u16(0).v;
  Decoded d = decode(single, 7);
  ASSERT_EQ(d.status, gfxkit::kOk);
  EXPECT_EQ(d.picture.width, 11);
  EXPECT_EQ(d.picture.height, 21);
  EXPECT_EQ(d.picture.pixels,
            pixelsOf(11, 21, [](unsigned x, unsigned y) { return x == 10 && y == 20 ? 5 : 7; }));
}

TEST(DeltReader, RawAndCodedRecords) {
  // Line 0: raw 1 2 3 at x 1; line 2: coded run of 4 nines and a literal 8 at x 0.
  Row delt = Bytes()
                 .u16(0)
                 .u16(0)
                 .u16(4)
                 .u16(2)
                 .u16(6)
                 .u16(1)
                 .u16(0)
                 .u8(1)
                 .u8(2)
                 .u8(3)
                 .u16(11)
                 .u16(0)
                 .u16(2)
                 .u8(9)
                 .u8(9)
                 .u8(2)
                 .u8(8)
                 .u16(0)
                 .v;
  Decoded d = decode(delt);
  ASSERT_EQ(d.status, gfxkit::kOk);
  EXPECT_EQ(d.console, "");
  Row expected = pixelsOf(5, 3, [](unsigned x, unsigned y) -> unsigned {
    if (y == 0) return x >= 1 && x <= 3 ? x : 0;
    if (y == 2) return x < 4 ? 9 : 8;
    return 0;
  });
  EXPECT_EQ(d.picture.pixels, expected);
}

TEST(DeltReader, RecordsOutsideTheRectangleAreRefused) {
  const std::string error = "Error: Invalid picture - out of bounds file: IN.DLT\n";
  struct Case {
    const char* what;
    unsigned x, y, sizeAndFlag;
  } cases[] = {
      {"x = right with n = 2", 6, 3, 4}, {"y above top", 3, 1, 2},     {"y below bottom", 3, 5, 2},
      {"x left of left", 1, 3, 2},       {"negative x", 0xFFFF, 3, 2}, {"span past right", 2, 3, 2 * 30000},
  };
  for (const Case& c : cases) {
    Row delt = Bytes().u16(2).u16(2).u16(6).u16(4).u16(c.sizeAndFlag).u16(c.x).u16(c.y).u8(1).u8(1).u16(0).v;
    Decoded d = decode(delt);
    EXPECT_EQ(d.status, gfxkit::kFail) << c.what;
    EXPECT_EQ(d.console, error) << c.what;
  }
  // A right of 0xFFFF makes the picture 0 pixels wide: nothing fits into it.
  Row wrapped = Bytes().u16(0).u16(0).u16(0xFFFF).u16(0).u16(2).u16(5).u16(0).u8(1).u16(0).v;
  EXPECT_EQ(decode(wrapped).console, error);
}

TEST(DeltReader, PacketsOfNoPixelsAreBadData) {
  for (uint8_t control : {0, 1}) {
    Row delt = Bytes().u16(0).u16(0).u16(9).u16(0).u16(9).u16(0).u16(0).u8(control).u8(5).u16(0).v;
    Decoded d = decode(delt);
    EXPECT_EQ(d.status, gfxkit::kFail);
    EXPECT_EQ(d.console, "Error: Bad data file: IN.DLT\n");
  }
}

TEST(DeltReader, OverlongPacketIsDroppedAtTheSpanEndAndWarned) {
  // n = 4 at x 1, but a run of 5 sevens; a raw pixel follows on line 1.
  Row overlong = Bytes()
                     .u16(0)
                     .u16(0)
                     .u16(9)
                     .u16(1)
                     .u16(9)
                     .u16(1)
                     .u16(0)
                     .u8(11)
                     .u8(7)
                     .u16(2)
                     .u16(9)
                     .u16(1)
                     .u8(4)
                     .u16(0)
                     .v;
  Decoded e = decode(overlong);
  ASSERT_EQ(e.status, gfxkit::kOk);
  EXPECT_EQ(e.console, "Error: Suspicious data, may lock up file: IN.DLT\n");
  EXPECT_EQ(e.picture.pixels, pixelsOf(10, 2, [](unsigned x, unsigned y) -> unsigned {
              if (y == 0) return x >= 1 && x <= 4 ? 7 : 0;  // the fifth seven is dropped
              return x == 9 ? 4 : 0;
            }));
  // A literal that runs past the span: its surplus bytes are skipped, not read as records.
  Row literal = Bytes().u16(0).u16(0).u16(9).u16(0).u16(5).u16(8).u16(0).u8(6).u8(1).u8(2).u8(3).u16(0).v;
  Decoded l = decode(literal);
  ASSERT_EQ(l.status, gfxkit::kOk);
  EXPECT_EQ(l.console, "Error: Suspicious data, may lock up file: IN.DLT\n");
  EXPECT_EQ(l.picture.pixels, pixelsOf(10, 1, [](unsigned x, unsigned) {
              return x == 8 ? 1 : x == 9 ? 2 : 0;
            }));
}

TEST(DeltReader, StopsAtTheDeclaredSize) {
  Row body = Bytes().u16(0).u16(0).u16(3).u16(0).u16(2).u16(3).u16(0).u8(6).v;  // no end word
  // Alone in its file: read to the end and accepted.
  Decoded alone = decode(body);
  ASSERT_EQ(alone.status, gfxkit::kOk);
  EXPECT_EQ(alone.picture.pixels, (Row{0, 0, 0, 6}));
  // Followed by more bytes (the next ANIM member): nothing past the declared size is read.
  Row next = Bytes().u32(10).u16(0).u16(0).u16(0).u16(0).u16(0).v;
  Decoded member = decode(body, 0, int64_t(body.size()), next);
  ASSERT_EQ(member.status, gfxkit::kOk);
  EXPECT_EQ(member.console, "");
  EXPECT_EQ(member.picture.pixels, (Row{0, 0, 0, 6}));
  EXPECT_EQ(member.positionAfter, body.size());
  // A record that does not fit into the declared size is a read fault, even with bytes after it.
  Decoded cut = decode(body, 0, int64_t(body.size()) - 1, next);
  EXPECT_EQ(cut.status, gfxkit::kFail);
  EXPECT_EQ(cut.console, "Error: Read fault file: IN.DLT\n");
  EXPECT_EQ(cut.positionAfter, body.size() - 1);
}

TEST(DeltReader, ShortFilesAreReadFaults) {
  const Row full = Bytes().u16(0).u16(0).u16(3).u16(0).u16(9).u16(0).u16(0).u8(7).u8(6).u16(0).v;
  for (size_t n : {0, 5, 9, 13, 14}) {
    Decoded d = decode(Row(full.begin(), full.begin() + long(n)), 0, int64_t(full.size()));
    EXPECT_EQ(d.status, gfxkit::kFail) << n;
    EXPECT_EQ(d.console, "Error: Read fault file: IN.DLT\n") << n;
  }
}

TEST(DeltReader, PictureSizeIsCheckedAgainstFreeMemory) {
  Row big = Bytes().u16(0).u16(0).u16(1023).u16(99).u16(0).v;
  Decoded d = decode(big, 0, -1, {}, 100 * 1024 - 1);
  EXPECT_EQ(d.status, gfxkit::kFail);
  EXPECT_EQ(d.console, "Error: Low memory: 100 Kb needed file: IN.DLT\n");
}

// What the writer stores, the reader paints back, on pictures rich in runs, literals and gaps.
TEST(DeltReader, WriterRoundTripKeepsEveryPixel) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    const unsigned w = 1 + rng() % 400, h = 1 + rng() % 12;
    const uint8_t background = uint8_t(round % 3 == 0 ? 0 : rng());
    gfxkit::Picture p = testkit::makePicture(w, h, [&](unsigned, unsigned) -> unsigned {
      unsigned r = rng() % 10;
      return r < 4 ? background : r < 7 ? 1 + round % 7 : rng() % 256;
    });
    testkit::TempDir dir;
    std::ostringstream out;
    gfxkit::PackerContext pack(out, dir.path());
    gfxkit::DataFile file;
    ASSERT_EQ(gfxkit::createOutput(pack, file, "R.DLT", ""), gfxkit::kOk);
    ASSERT_EQ(gfxkit::writeDelt(pack, file, p, file, background), gfxkit::kOk);
    (void)file.close();
    Decoded d = decode(testkit::readFile(dir / "r.dlt"), background);
    ASSERT_EQ(d.status, gfxkit::kOk) << d.console;
    // The decoded picture reaches to the rectangle's lower right corner; beyond it is background.
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x) {
        uint8_t want = at(p, x, y);
        uint8_t got = x < d.picture.width && y < d.picture.height ? at(d.picture, x, y) : background;
        ASSERT_EQ(got, want) << "round " << round << " at " << x << "," << y;
      }
  }
}

// Truncated and flipped DELTs decode or fail with their error line, and never crash.
TEST(DeltReader, DamagedInputGivesCleanResults) {
  auto p =
      testkit::makePicture(40, 6, [](unsigned x, unsigned y) { return (x * y) % 5 == 0 ? 0 : x / 3 + y; });
  testkit::TempDir dir;
  std::ostringstream out;
  gfxkit::PackerContext pack(out, dir.path());
  gfxkit::DataFile file;
  ASSERT_EQ(gfxkit::createOutput(pack, file, "V.DLT", ""), gfxkit::kOk);
  ASSERT_EQ(gfxkit::writeDelt(pack, file, p, file, 0), gfxkit::kOk);
  (void)file.close();
  const Row valid = testkit::readFile(dir / "v.dlt");
  const std::string known[] = {"Error: Read fault file: IN.DLT", "Error: Bad data file: IN.DLT",
                               "Error: Invalid picture - out of bounds file: IN.DLT",
                               "Error: Suspicious data, may lock up file: IN.DLT"};
  auto check = [&](const Row& bytes, const std::string& what) {
    Decoded d = decode(bytes);
    std::istringstream lines(d.console);
    // A damaged DELT may also store pixels of the background colour: the warning that says so.
    const std::string stored = "Warning: Stored pixels of colour 0 are lost on packing; ";
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with(stored) || !line.ends_with(" file: IN.DLT")) {
        EXPECT_NE(std::find(std::begin(known), std::end(known), line), std::end(known))
            << what << ": " << line;
      }
  };
  for (size_t n = 0; n < valid.size(); ++n) check(Row(valid.begin(), valid.begin() + long(n)), "cut");
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    Row bad = valid;
    bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
    check(bad, "flip");
  }
}

}  // namespace

namespace {

// What the plain decoder makes of a DELT held in memory: the outcome, and on success the
// picture and the stored colours.
struct PlainDecoded {
  bool ok() const { return error == gfxkit::CodecError::None; }
  gfxkit::CodecError error = gfxkit::CodecError::None;
  uint32_t warnings = 0;
  uint16_t width = 0, height = 0;
  Row pixels;  // bottom row first
  gfxkit::StoredColours colours{};
  bool storesBackground = false;
};

// Byte by byte through the records, every size checked before it is trusted.
PlainDecoded plainDecode(const Row& d, uint8_t background) {
  PlainDecoded r;
  size_t pos = 0;
  auto has = [&](size_t k) { return d.size() - pos >= k; };
  auto word = [&]() {
    const uint16_t v = uint16_t(d[pos] | d[pos + 1] << 8);
    pos += 2;
    return v;
  };
  auto fail = [&](gfxkit::CodecError e) {
    r.error = e;
    return r;
  };
  if (!has(8)) return fail(gfxkit::CodecError::ReadFault);
  const int32_t left = word(), top = word(), right = word(), bottom = word();
  if (right < left || bottom < top) return fail(gfxkit::CodecError::OutOfBounds);
  r.width = uint16_t(right + 1);
  r.height = uint16_t(bottom + 1);
  r.pixels.assign(size_t(r.width) * r.height, background);
  auto store = [&](size_t at, uint8_t v) {
    r.pixels[at] = v;
    r.colours[v] = true;
    if (v == background) r.storesBackground = true;
  };
  while (pos < d.size()) {
    if (!has(2)) return fail(gfxkit::CodecError::ReadFault);
    const uint16_t sizeAndFlag = word();
    if (sizeAndFlag == 0) break;
    if (!has(4)) return fail(gfxkit::CodecError::ReadFault);
    const int32_t x = int16_t(word()), y = int16_t(word()), n = sizeAndFlag >> 1;
    if (x < left || x + n - 1 > right || x + n > r.width || y < top || y > bottom || y >= r.height)
      return fail(gfxkit::CodecError::OutOfBounds);
    const size_t at = size_t(r.height - 1 - y) * r.width + size_t(x);
    if ((sizeAndFlag & 1) == 0) {
      if (!has(size_t(n))) return fail(gfxkit::CodecError::ReadFault);
      for (int32_t i = 0; i < n; ++i) store(at + size_t(i), d[pos + size_t(i)]);
      pos += size_t(n);
      continue;
    }
    int32_t done = 0;
    while (done < n) {
      if (!has(1)) return fail(gfxkit::CodecError::ReadFault);
      const uint8_t control = d[pos++];
      const int32_t k = control >> 1;
      if (k == 0) return fail(gfxkit::CodecError::BadData);
      const int32_t keep = std::min(k, n - done);
      if (control & 1) {
        if (!has(1)) return fail(gfxkit::CodecError::ReadFault);
        const uint8_t v = d[pos++];
        for (int32_t i = 0; i < keep; ++i) store(at + size_t(done + i), v);
      } else {
        if (!has(size_t(k))) return fail(gfxkit::CodecError::ReadFault);
        for (int32_t i = 0; i < keep; ++i) store(at + size_t(done + i), d[pos + size_t(i)]);
        pos += size_t(k);
      }
      done += k;
    }
    if (done != n) ++r.warnings;
  }
  return r;
}

// A random DELT of a picture 1 to 1,000 pixels wide: raw and coded records anywhere in the
// rectangle, packets of every count (short ones most), runs and literals that end on and around
// 16-byte edges, packets that run past their span, now and then a record out of bounds, a packet
// of no pixels, a cut or a flipped byte. Tall ones hold more bytes than the reader fetches at once.
Row randomDelt(std::mt19937& rng, uint8_t background, bool tall) {
  const unsigned w = 1 + rng() % 1000, h = tall ? 90 + rng() % 40 : 1 + rng() % 8;
  const unsigned left = rng() % 3 == 0 ? rng() % w : 0, top = rng() % 3 == 0 ? rng() % h : 0;
  Bytes b;
  b.u16(left).u16(top).u16(w - 1).u16(h - 1);
  const unsigned records = tall ? 4 * h : rng() % 40;
  const unsigned shape = rng() % 4;  // packet counts: 1-4, 1-20, 1-127, mixed
  auto value = [&]() { return rng() % 10 == 0 ? background : uint8_t(rng()); };
  for (unsigned r = 0; r < records; ++r) {
    unsigned y = top + rng() % (h - top), x = left + rng() % (w - left);
    unsigned n = 1 + rng() % (w - x);
    if (rng() % 300 == 0) {  // out of bounds, one way or another
      switch (rng() % 3) {
        case 0:
          n = w - x + 1;
          break;
        case 1:
          y = h;
          break;
        default:
          x = left - 1;
          break;
      }
    }
    if (rng() % 3 == 0) {
      b.u16(2 * n).u16(x).u16(y);
      for (unsigned i = 0; i < n; ++i) b.u8(value());
      continue;
    }
    b.u16(2 * n + 1).u16(x).u16(y);
    const bool overshoot = rng() % 10 == 0;
    for (unsigned done = 0; done < n;) {
      unsigned k = 1 + rng() % (shape == 0 ? 4 : shape == 1 ? 20 : shape == 2 ? 127 : rng() % 2 ? 16 : 127);
      if (!overshoot) k = std::min(k, n - done);
      if (rng() % 2000 == 0) k = 0;  // never ends
      if (rng() % 2) {
        b.u8(2 * k + 1).u8(value());
      } else {
        b.u8(2 * k);
        for (unsigned i = 0; i < k; ++i) b.u8(value());
      }
      done += k == 0 ? n : k;
    }
  }
  if (rng() % 8 != 0) b.u16(0);
  Row bytes = b.v;
  if (rng() % 10 == 0) bytes.resize(rng() % (bytes.size() + 1));
  if (rng() % 10 == 0 && !bytes.empty()) bytes[rng() % bytes.size()] ^= uint8_t(1 + rng() % 255);
  return bytes;
}

// The reader against the plain decoder: the same outcome, warnings, pixels and stored colours.
TEST(DeltReader, MatchesThePlainDecoderOnRandomDelts) {
  std::mt19937 rng(31);
  for (int round = 0; round < 3000; ++round) {
    const uint8_t background = uint8_t(round % 3 == 0 ? 0 : rng());
    const Row bytes = randomDelt(rng, background, round % 100 == 99);
    const PlainDecoded want = plainDecode(bytes, background);
    gfxkit::SpanSource source(bytes);
    {
      SCOPED_TRACE("round " + std::to_string(round));
      gfxkit::Picture got;
      gfxkit::StoredColours colours{};
      bool storesBackground = false;
      const gfxkit::CodecResult result = gfxkit::decodeDelt(source, 0, uint32_t(bytes.size()), background, {},
                                                            got, nullptr, &colours, &storesBackground);
      ASSERT_EQ(int(result.error), int(want.error));
      if (result.ok()) {
        ASSERT_EQ(result.warnings, want.warnings);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        ASSERT_EQ(got.pixels, want.pixels);
        ASSERT_EQ(storesBackground, want.storesBackground);
        ASSERT_EQ(colours, want.colours);
      }
    }
    if (!want.ok()) continue;
    // Asked only whether the background is stored, the reader paints the same picture.
    gfxkit::Picture again;
    bool onlyBackground = false;
    ASSERT_TRUE(gfxkit::decodeDelt(source, 0, uint32_t(bytes.size()), background, {}, again, nullptr, nullptr,
                                   &onlyBackground)
                    .ok());
    ASSERT_EQ(again.pixels, want.pixels) << "round " << round;
    ASSERT_EQ(onlyBackground, want.storesBackground) << "round " << round;
  }
}

// DELTs as the writer makes them give the plain decoder's outcome, also cut short, with a
// flipped byte, or with bytes after their end word, and the same from a file through the dump's
// reader. Pictures of 1 to 1,000 pixels a side, of noise, of runs of every length, and of a few
// spans on the background.
TEST(DeltReader, WriterDeltsGiveWhatThePlainDecoderGives) {
  std::mt19937 rng(47);
  for (int round = 0; round < 40; ++round) {
    const bool large = round % 4 == 0;
    const unsigned w = large ? 600 + rng() % 401 : 1 + rng() % 1000,
                   h = large ? 600 + rng() % 401 : 1 + rng() % 300;
    const uint8_t background = uint8_t(round % 3 == 0 ? 0 : rng());
    const unsigned shape = round % 3;
    unsigned left = 0;
    uint8_t colour = 0;
    const gfxkit::Picture picture = testkit::makePicture(w, h, [&](unsigned, unsigned) -> unsigned {
      if (shape == 0) return rng() % 10 == 0 ? background : rng() % 256;
      if (left == 0) {
        left = 1 + rng() % (rng() % 8 == 0 ? 300 : 6);
        colour = shape == 2 && rng() % 4 != 0 ? background : uint8_t(rng());
      }
      --left;
      return colour;
    });
    gfxkit::VectorSink sink;
    gfxkit::encodeDelt(sink, picture, background);
    const Row valid(sink.bytes().begin(), sink.bytes().end());
    Row cut(valid.begin(), valid.begin() + long(rng() % valid.size()));
    Row flipped = valid;
    flipped[8 + rng() % (flipped.size() - 8)] ^= uint8_t(1 + rng() % 255);
    Row trailing = valid;
    trailing.insert(trailing.end(), 1 + rng() % 3000, uint8_t(rng()));
    struct Case {
      const char* what;
      const Row& bytes;
    };
    for (const Case& c :
         {Case{"valid", valid}, Case{"cut", cut}, Case{"flipped", flipped}, Case{"trailing", trailing}}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(w) + " x " + std::to_string(h) +
                   ", " + c.what);
      const PlainDecoded want = plainDecode(c.bytes, background);
      gfxkit::SpanSource source(c.bytes);
      gfxkit::Picture got;
      gfxkit::StoredColours colours{};
      bool storesBackground = false;
      uint64_t readEnd = 0;
      const gfxkit::CodecResult result = gfxkit::decodeDelt(source, 0, uint32_t(c.bytes.size()), background,
                                                            {}, got, &readEnd, &colours, &storesBackground);
      ASSERT_EQ(int(result.error), int(want.error));
      if (!result.ok()) continue;
      ASSERT_EQ(result.warnings, want.warnings);
      ASSERT_EQ(got.pixels, want.pixels);
      ASSERT_EQ(storesBackground, want.storesBackground);
      ASSERT_EQ(colours, want.colours);
      if (&c.bytes == &valid) {
        // From a file, through the dump's reader.
        const Decoded d = decode(valid, background);
        ASSERT_EQ(d.status, gfxkit::kOk) << d.console;
        ASSERT_EQ(d.picture.pixels, want.pixels);
        ASSERT_EQ(d.positionAfter, readEnd);
      }
    }
  }
}

// Raw records whose pixels read as records of their own give the plain decoder's outcome: here
// every row (or every third) is one raw record whose pixels are a chain of small records,
// storing up top, in the row itself, at the bottom, anywhere, or at the first pixel; and DELTs
// that store every row twice, from the top down and once more.
TEST(DeltReader, RecordsInsideRawPixelsGiveWhatThePlainDecoderGives) {
  constexpr unsigned w = 1000, h = 700;
  std::mt19937 rng(5);
  for (const std::string placed :
       {"top", "own row", "bottom", "anywhere", "first pixel, every third row", "every row twice"}) {
    const bool twice = placed == "every row twice", firstPixel = placed.starts_with("first pixel");
    Bytes b;
    b.u16(0).u16(0).u16(w - 1).u16(h - 1);
    for (unsigned pass = 0; pass < (twice ? 2 : 1); ++pass)
      for (unsigned y = 0; y < h; ++y) {
        b.u16(2 * w).u16(0).u16(y);  // raw, the whole row
        if (twice || (firstPixel && y % 3 != 0)) {
          for (unsigned x = 0; x < w; ++x) b.u8(rng());
          continue;
        }
        const size_t pixels = b.v.size();
        auto fakeRow = [&]() -> unsigned {
          if (placed == "top") return 0;
          if (placed == "own row") return y;
          if (placed == "bottom") return h - 1;
          if (firstPixel) return 0;
          return rng() % h;
        };
        for (unsigned x = 0; b.v.size() - pixels < w;) {
          const size_t left = w - (b.v.size() - pixels);
          const unsigned n = left >= 14 ? 1 : unsigned(left - 6);
          b.u16(2 * n).u16(x).u16(fakeRow());
          for (unsigned i = 0; i < n; ++i) b.u8(rng());
          if (!firstPixel) x = (x + n) % (w - 7);
        }
      }
    b.u16(0);
    SCOPED_TRACE(placed + ", " + std::to_string(b.v.size()) + " bytes");
    const PlainDecoded want = plainDecode(b.v, 0);
    ASSERT_TRUE(want.ok());
    gfxkit::SpanSource source(b.v);
    gfxkit::Picture got;
    gfxkit::StoredColours colours{};
    bool storesBackground = false;
    uint64_t readEnd = 0;
    const gfxkit::CodecResult result = gfxkit::decodeDelt(source, 0, uint32_t(b.v.size()), 0, {}, got,
                                                          &readEnd, &colours, &storesBackground);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(readEnd, b.v.size());
    EXPECT_EQ(result.warnings, want.warnings);
    EXPECT_TRUE(got.pixels == want.pixels);
    EXPECT_EQ(colours, want.colours);
    EXPECT_EQ(storesBackground, want.storesBackground);
  }
}

}  // namespace

namespace {

// The warning about stored pixels of the background colour names the first colour that no
// stored pixel has, raw or coded, or says that every colour is stored.
TEST(DeltReader, StoredBackgroundWarningNamesAColourNoStoredPixelHas) {
  // Raw 1 2 on line 0; coded: a run of 0s and a literal 4 on line 1 (3 is left free).
  Row delt = Bytes()
                 .u16(0)
                 .u16(0)
                 .u16(4)
                 .u16(1)
                 .u16(4)
                 .u16(0)
                 .u16(0)
                 .u8(1)
                 .u8(2)
                 .u16(2 * 5 + 1)
                 .u16(0)
                 .u16(1)
                 .u8(9)
                 .u8(0)
                 .u8(2)
                 .u8(4)
                 .u16(0)
                 .v;
  Decoded d = decode(delt);
  ASSERT_EQ(d.status, gfxkit::kOk);
  EXPECT_EQ(d.console,
            "Warning: Stored pixels of colour 0 are lost on packing; dump and pack with /0=3 file: IN.DLT\n");
  EXPECT_EQ(d.picture.pixels, (Row{0, 0, 0, 0, 4, 1, 2, 0, 0, 0}));
  // Every colour in one raw span of 256 pixels.
  Bytes all;
  all.u16(0).u16(0).u16(255).u16(0).u16(2 * 256).u16(0).u16(0);
  for (unsigned c = 0; c < 256; ++c) all.u8(c);
  all.u16(0);
  EXPECT_EQ(decode(all.v, 7).console,
            "Warning: Stored pixels of colour 7 are lost on packing; every colour is stored file: IN.DLT\n");
}

}  // namespace
