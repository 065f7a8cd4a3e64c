#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "cli/pack/packer.h"
#include "gfxkit/formats/delt.h"
#include "lib/formats/delt/layout.h"
#include "support/testkit.h"

namespace {

using testkit::Bytes;
using Row = std::vector<uint8_t>;

Row repeat(uint8_t v, size_t n) { return Row(n, v); }
Row cat(Row a, const Row& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// n pixels without three equal neighbours: 1 1 2 2 3 3 ...
Row noRuns(size_t n) {
  Row r;
  for (size_t i = 0; i < n; ++i) r.push_back(uint8_t(1 + (i / 2) % 200));
  return r;
}

Row pack(const Row& span) {
  Row out(span.size() + span.size() / 127 + 1);
  out.resize(gfxkit::packDeltSpan(span.data(), unsigned(span.size()), out.data()));
  return out;
}

struct SpanCase {
  const char* what;
  Row span;
  Row coded;
};

TEST(DeltWriter, PackDeltSpanPackets) {
  const uint8_t A = 0x41, B = 0x42, C = 0x43, v = 9;
  Row literal128 = noRuns(128);
  const SpanCase cases[] = {
      {"three equal", repeat(v, 3), {7, v}},
      {"two equal stay literal", repeat(v, 2), {4, v, v}},
      {"130 equal", repeat(v, 130), {255, v, 7, v}},
      {"128 equal: full packet first", repeat(v, 128), {255, v, 3, v}},
      {"127 equal", repeat(v, 127), {255, v}},
      {"128 without a run", literal128,
       cat(cat({254}, Row(literal128.begin(), literal128.begin() + 127)), {2, literal128[127]})},
      {"A A A B", {A, A, A, B}, {7, A, 2, B}},
      {"A A A A B C", {A, A, A, A, B, C}, {9, A, 4, B, C}},
      {"greedy A A B B B B", {A, A, B, B, B, B}, {4, A, A, 9, B}},
      {"literal, run, literal", {A, B, C, C, C, A}, {4, A, B, 7, C, 2, A}},
      {"single pixel", {v}, {2, v}},
  };
  for (const SpanCase& c : cases) EXPECT_EQ(pack(c.span), c.coded) << c.what;
}

// One line through encodeDeltLine, in a buffer of exactly the capacity the writer promises.
struct Encoded {
  Row bytes;
  uint16_t lastX;
};
Encoded encode(const Row& line, uint8_t background = 0, uint16_t y = 3) {
  Row buffer(gfxkit::delt::lineCapacity(unsigned(line.size())));
  gfxkit::EncodedLine e =
      gfxkit::encodeDeltLine(background, line.data(), unsigned(line.size()), y, buffer.data());
  buffer.resize(e.bytes);
  return {buffer, e.lastX};
}

TEST(DeltWriter, CodedOrRawRecords) {
  const uint8_t A = 0x41, B = 0x42, C = 0x43, v = 9;
  struct Case {
    const char* what;
    Row span;
    unsigned sizeAndFlag;
    Row data;
  } cases[] = {
      {"one pixel is raw", {5}, 2, {5}},
      {"three equal are coded", repeat(v, 3), 7, {7, v}},
      {"two equal are raw", repeat(v, 2), 4, {v, v}},
      {"130 equal", repeat(v, 130), 261, {255, v, 7, v}},
      {"128 without a run is raw", noRuns(128), 256, noRuns(128)},
      {"A A A B: equal sizes choose raw", {A, A, A, B}, 8, {A, A, A, B}},
      {"A A A A B C is coded", {A, A, A, A, B, C}, 13, {9, A, 4, B, C}},
      {"A A B B B B is coded", {A, A, B, B, B, B}, 13, {4, A, A, 9, B}},
  };
  for (const Case& c : cases) {
    Row line = cat(cat({0, 0}, c.span), {0});
    Encoded e = encode(line);
    Row expected = Bytes().u16(c.sizeAndFlag).u16(2).u16(3).raw(c.data).v;
    EXPECT_EQ(e.bytes, expected) << c.what;
    EXPECT_EQ(e.lastX, 1 + c.span.size()) << c.what;
  }
}

TEST(DeltWriter, TwoSpansOnOneLineLeftFirst) {
  Encoded e = encode({0, 4, 4, 0, 6, 6, 6, 6}, 0, 7);
  EXPECT_EQ(e.bytes, Bytes().u16(4).u16(1).u16(7).u8(4).u8(4).u16(9).u16(4).u16(7).u8(9).u8(6).v);
  EXPECT_EQ(e.lastX, 7);
}

TEST(DeltWriter, BackgroundIndexDecidesWhatIsStored) {
  Encoded e = encode({255, 0, 255, 255}, 255, 0);
  EXPECT_EQ(e.bytes, Bytes().u16(2).u16(1).u16(0).u8(0).v);
  EXPECT_EQ(e.lastX, 1);
  EXPECT_EQ(encode({255, 255}, 255).lastX, 0xFFFF);
  EXPECT_TRUE(encode({255, 255}, 255).bytes.empty());
}

TEST(DeltWriter, LineBufferHoldsTheWorstCase) {
  // Every other pixel opaque gives 7 bytes per two pixels; the 320-pixel line of the worst case.
  Row alternate(320);
  for (size_t i = 0; i < alternate.size(); i += 2) alternate[i] = 1;
  EXPECT_EQ(encode(alternate).bytes.size(), 1120u);
  EXPECT_GE(gfxkit::delt::lineCapacity(320), 1121u);

  // The widest accepted line, in a buffer of exactly the promised size (ASan watches the end).
  const unsigned w = gfxkit::delt::kMaxWidth;
  EXPECT_EQ(w, 32511u);
  Row wide(w);
  for (size_t i = 0; i < w; i += 2) wide[i] = uint8_t(1 + i % 3);
  EXPECT_EQ(encode(wide).bytes.size(), 7u * ((w + 1) / 2));
  Row literal = noRuns(w);
  // Raw, in two records (the game reads at most 16,383 pixels a span): the coded attempt was larger.
  EXPECT_EQ(encode(literal).bytes.size(), 12u + w);
  // Two opaque pixels: a record of 8 bytes whose coded attempt takes 9.
  for (const Row& small : {Row{1}, Row{1, 2}, Row{1, 2, 3}, Row{1, 0, 2}, Row{5, 5}}) (void)encode(small);
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    Row line(1 + rng() % 700);
    for (uint8_t& p : line) p = rng() % 4 == 0 ? 0 : uint8_t(rng() % (1 + round % 5));
    (void)encode(line);
  }
}

struct WrittenDelt {
  Row bytes;
  std::string console;
  gfxkit::Status status;
};
WrittenDelt writeDelt(const gfxkit::Picture& p, uint8_t background = 0) {
  testkit::TempDir dir;
  std::ostringstream out;
  gfxkit::PackerContext ctx(out, dir.path());
  testkit::writeFile(dir / "pic.bmp", {});
  gfxkit::DataFile source, file;
  EXPECT_EQ(gfxkit::openInput(ctx, source, "PIC", ".BMP"), gfxkit::kOk);
  EXPECT_EQ(gfxkit::createOutput(ctx, file, "OUT", ".DLT"), gfxkit::kOk);
  gfxkit::Status status = gfxkit::writeDelt(ctx, file, p, source, background);
  (void)file.close();
  return {testkit::readFile(dir / "out.dlt"), testkit::lf(out.str()), status};
}

TEST(DeltWriter, EmptyPictureIsTenBytes) {
  WrittenDelt d = writeDelt(testkit::makePicture(320, 200, [](unsigned, unsigned) { return 0; }));
  EXPECT_EQ(d.status, gfxkit::kOk);
  EXPECT_EQ(d.bytes, Bytes().u16(0).u16(0).u16(0).u16(0).u16(0).v);
  EXPECT_EQ(d.console, "");
  // No rows at all give the same file.
  EXPECT_EQ(writeDelt(testkit::makePicture(0, 0, [](unsigned, unsigned) { return 0; })).bytes, d.bytes);
}

TEST(DeltWriter, SinglePixelIsSeventeenBytes) {
  auto p = testkit::makePicture(320, 200, [](unsigned x, unsigned y) { return x == 10 && y == 20 ? 5 : 0; });
  WrittenDelt d = writeDelt(p);
  EXPECT_EQ(d.status, gfxkit::kOk);
  EXPECT_EQ(d.bytes, Bytes().u16(10).u16(20).u16(10).u16(20).u16(2).u16(10).u16(20).u8(5).u16(0).v);
}

TEST(DeltWriter, HeaderIsTheBoundingRectangleOverAllLines) {
  // Line 1 holds x 4..5, line 3 holds x 2 and x 7; lines 0, 2 and 4 are empty.
  auto p = testkit::makePicture(9, 5, [](unsigned x, unsigned y) {
    return (y == 1 && (x == 4 || x == 5)) || (y == 3 && (x == 2 || x == 7)) ? 200 : 255;
  });
  WrittenDelt d = writeDelt(p, 255);
  Row expected = Bytes()
                     .u16(2)
                     .u16(1)
                     .u16(7)
                     .u16(3)
                     .u16(4)
                     .u16(4)
                     .u16(1)
                     .u8(200)
                     .u8(200)
                     .u16(2)
                     .u16(2)
                     .u16(3)
                     .u8(200)
                     .u16(2)
                     .u16(7)
                     .u16(3)
                     .u8(200)
                     .u16(0)
                     .v;
  EXPECT_EQ(d.bytes, expected);
}

TEST(DeltWriter, RefusesPicturesWiderThanTheCoderCanExpress) {
  auto p = testkit::makePicture(gfxkit::delt::kMaxWidth + 1, 1, [](unsigned, unsigned) { return 1; });
  WrittenDelt d = writeDelt(p);
  EXPECT_EQ(d.status, gfxkit::kFail);
  EXPECT_EQ(d.console, "Error: Picture wider than 32511 pixels file: PIC.BMP\n");
  EXPECT_TRUE(d.bytes.empty());

  // The widest accepted picture is written, its 32,511 coded pixels in two records, since the
  // game reads at most 16,383 pixels a span: 129 full packets, then 126 and one of 126.
  auto widest = testkit::makePicture(gfxkit::delt::kMaxWidth, 1, [](unsigned, unsigned) { return 1; });
  WrittenDelt ok = writeDelt(widest);
  ASSERT_EQ(ok.status, gfxkit::kOk);
  Bytes expected;
  expected.u16(0).u16(0).u16(32510).u16(0).u16(2 * 16383 + 1).u16(0).u16(0);
  for (int i = 0; i < 129; ++i) expected.u8(255).u8(1);
  expected.u16(2 * 16128 + 1).u16(16383).u16(0);
  for (int i = 0; i < 126; ++i) expected.u8(255).u8(1);
  expected.u8(2 * 126 + 1).u8(1).u16(0);
  EXPECT_EQ(ok.bytes, expected.v);
}

TEST(DeltWriter, RefusesLinesThatReadersCannotReach) {
  // A record's y is read back as a signed word: line 32,768 would be out of bounds.
  auto tall = testkit::makePicture(1, gfxkit::delt::kMaxHeight + 1,
                                   [](unsigned, unsigned y) { return y == 32768 ? 1 : 0; });
  WrittenDelt d = writeDelt(tall);
  EXPECT_EQ(d.status, gfxkit::kFail);
  EXPECT_EQ(d.console, "Error: Picture taller than 32768 lines file: PIC.BMP\n");
  auto tallest = testkit::makePicture(1, gfxkit::delt::kMaxHeight,
                                      [](unsigned, unsigned y) { return y == 32767 ? 1 : 0; });
  EXPECT_EQ(writeDelt(tallest).bytes,
            Bytes().u16(0).u16(32767).u16(0).u16(32767).u16(2).u16(0).u16(32767).u8(1).u16(0).v);
}

}  // namespace

namespace {

// The plain coder, byte by byte, that the word-at-a-time one must match byte for byte.
Row referencePack(const Row& s) {
  Row d;
  auto literal = [&](size_t from, size_t k) {
    for (; k >= 127; k -= 127, from += 127) {
      d.push_back(254);
      d.insert(d.end(), s.begin() + long(from), s.begin() + long(from + 127));
    }
    if (k > 0) {
      d.push_back(uint8_t(2 * k));
      d.insert(d.end(), s.begin() + long(from), s.begin() + long(from + k));
    }
  };
  auto run = [&](uint8_t v, size_t k) {
    for (; k >= 127; k -= 127) d.insert(d.end(), {255, v});
    if (k > 0) d.insert(d.end(), {uint8_t(2 * k + 1), v});
  };
  size_t literalStart = 0, p = 0;
  while (p < s.size()) {
    size_t q = p + 1;
    while (q < s.size() && s[q] == s[p]) ++q;
    if (q - p >= 3) {
      if (p > literalStart) literal(literalStart, p - literalStart);
      run(s[p], q - p);
      literalStart = q;
    }
    p = q;
  }
  if (s.size() > literalStart) literal(literalStart, s.size() - literalStart);
  return d;
}

// Random spans of 1 to 1000 pixels in every run shape: noise, runs of 1 to 4 (plasma-like),
// long runs, two values, runs that end at word edges.
TEST(DeltWriter, WordCoderMatchesThePlainCoderOnRandomSpans) {
  std::mt19937 rng(17);
  for (int round = 0; round < 4000; ++round) {
    const size_t n = 1 + rng() % 1000;
    const unsigned shape = round % 5;
    Row s;
    while (s.size() < n) {
      const uint8_t v = shape == 3 ? uint8_t(rng() % 2) : uint8_t(rng());
      size_t k = 1;
      if (shape == 1) k = 1 + rng() % 4;
      if (shape == 2) k = 1 + rng() % 300;
      if (shape == 4) k = 1 + rng() % 16;
      if (shape == 3) k = 1 + rng() % 3;
      s.insert(s.end(), std::min(k, n - s.size()), v);
    }
    ASSERT_EQ(pack(s), referencePack(s)) << "round " << round << ", " << n << " pixels";
  }
}

// Lines cut into spans at the background colour, by words, as the plain scan cuts them.
TEST(DeltWriter, LineSpansMatchThePlainScan) {
  std::mt19937 rng(23);
  for (int round = 0; round < 2000; ++round) {
    const unsigned width = 1 + rng() % 1000;
    const uint8_t background = uint8_t(rng() % 3);
    Row line(width);
    for (uint8_t& p : line) p = rng() % 3 == 0 ? background : uint8_t(rng() % 4);
    std::vector<uint8_t> buffer(gfxkit::delt::lineCapacity(width));
    const gfxkit::EncodedLine got = gfxkit::encodeDeltLine(background, line.data(), width, 7, buffer.data());
    Row want;
    unsigned lastX = 0;
    for (unsigned pos = 0; pos < width;) {
      while (pos < width && line[pos] == background) ++pos;
      if (pos == width) break;
      const unsigned x = pos;
      while (pos < width && line[pos] != background) ++pos;
      const Row span(line.begin() + x, line.begin() + pos);
      const Row coded = referencePack(span);
      const bool useCoded = coded.size() < span.size();
      Bytes b;
      b.u16(unsigned(2 * span.size() + (useCoded ? 1 : 0))).u16(x).u16(7);
      want.insert(want.end(), b.v.begin(), b.v.end());
      const Row& data = useCoded ? coded : span;
      want.insert(want.end(), data.begin(), data.end());
      lastX = pos - 1;
    }
    ASSERT_EQ(Row(buffer.begin(), buffer.begin() + long(got.bytes)), want) << "round " << round;
    if (!want.empty()) {
      EXPECT_EQ(got.lastX, lastX);
    }
  }
}

}  // namespace

namespace {

// The records of one line as the plain scan builds them: spans cut at the background colour and
// after 16,383 pixels, each coded by the plain coder and kept coded only when that is smaller.
Row referenceLine(const Row& line, uint8_t background, uint16_t y, unsigned& lastX) {
  Row want;
  lastX = 0xFFFF;
  for (size_t pos = 0; pos < line.size();) {
    while (pos < line.size() && line[pos] == background) ++pos;
    if (pos == line.size()) break;
    const size_t x = pos;
    while (pos < line.size() && line[pos] != background && pos - x < gfxkit::delt::kMaxSpan) ++pos;
    const Row span(line.begin() + long(x), line.begin() + long(pos));
    const Row coded = referencePack(span);
    const bool useCoded = coded.size() < span.size();
    Bytes b;
    b.u16(unsigned(2 * span.size() + (useCoded ? 1 : 0))).u16(unsigned(x)).u16(y);
    want.insert(want.end(), b.v.begin(), b.v.end());
    const Row& data = useCoded ? coded : span;
    want.insert(want.end(), data.begin(), data.end());
    lastX = unsigned(pos - 1);
  }
  return want;
}

// A line of `width` pixels in one of several shapes: noise, runs of 1 to 4 (a plasma's), long
// runs, two colours, runs that end around the 64-pixel words, background in long or short gaps.
Row shapedLine(std::mt19937& rng, size_t width, unsigned shape, uint8_t background) {
  Row line;
  const unsigned gapChance = shape % 3 == 0 ? 0 : shape % 3 == 1 ? 3 : 30;  // of 100 pieces
  while (line.size() < width) {
    size_t k = 1;
    uint8_t v = uint8_t(rng());
    switch (shape % 6) {
      case 0:
        break;
      case 1:
        k = 1 + rng() % 4;
        break;
      case 2:
        k = 1 + rng() % 300;
        break;
      case 3:
        v = uint8_t(background + 1 + rng() % 2), k = 1 + rng() % 5;
        break;
      case 4: {  // up to a word edge, give or take two pixels
        const size_t edge = (line.size() / 64 + 1) * 64;
        k = edge + rng() % 5 - 2 > line.size() ? edge + rng() % 5 - 2 - line.size() : 1;
        break;
      }
      default:
        k = 1 + rng() % 16;
        break;
    }
    if (rng() % 100 < gapChance) v = background;
    line.insert(line.end(), std::min(k, width - line.size()), v);
  }
  return line;
}

// The line coder against the plain scan and coder, in a buffer of exactly the promised capacity.
TEST(DeltWriter, LineCoderMatchesThePlainCoderOnEveryShape) {
  std::mt19937 rng(29);
  for (int round = 0; round < 6000; ++round) {
    const unsigned shape = unsigned(round) % 18;
    // Widths 1 to 1,000, and now and then a line wide enough to be cut into spans of 16,383.
    const size_t width = round % 500 == 499 ? 16383 + rng() % 16500 : 1 + rng() % 1000;
    const uint8_t background = uint8_t(round % 4 == 0 ? 0 : rng());
    const Row line = shapedLine(rng, width, shape, background);
    const uint16_t y = uint16_t(rng());
    unsigned lastX = 0;
    const Row want = referenceLine(line, background, y, lastX);
    Row buffer(gfxkit::delt::lineCapacity(unsigned(width)));
    const gfxkit::EncodedLine got =
        gfxkit::encodeDeltLine(background, line.data(), unsigned(width), y, buffer.data());
    ASSERT_EQ(Row(buffer.begin(), buffer.begin() + long(got.bytes)), want)
        << "round " << round << ", shape " << shape << ", width " << width;
    ASSERT_EQ(got.lastX, lastX) << "round " << round;
  }
}

// A big picture's lines are coded in bands on helper threads: the file is the same, byte for
// byte, whatever the number of helpers, with lines of every shape, empty lines at the top and
// the bottom (the header's bounds) and bands of one line to a few hundred.
TEST(DeltWriter, BandsCodedOnHelperThreadsGiveTheSameFile) {
  std::mt19937 rng(31);
  for (int round = 0; round < 40; ++round) {
    const unsigned width = 1 + unsigned(rng() % 1000);
    const unsigned height = 1 + unsigned(rng() % 700);
    const uint8_t background = uint8_t(round % 3 == 0 ? 0 : rng());
    const unsigned emptyTop = unsigned(rng() % 40), emptyBottom = unsigned(rng() % 40);
    gfxkit::Picture picture = testkit::makePicture(width, height, [](unsigned, unsigned) { return 0; });
    for (unsigned y = 0; y < height; ++y) {
      const Row line = y < emptyTop || y + emptyBottom >= height
                           ? Row(width, background)
                           : shapedLine(rng, width, unsigned(rng() % 18), background);
      std::copy(line.begin(), line.end(), picture.topRow(y));
    }
    const bool member = round % 2 == 1;  // an ANIM member, after its size
    gfxkit::VectorSink plain;
    gfxkit::encodeDelt(plain, picture, background, member, 0);
    for (const int helpers : {1, 3}) {
      gfxkit::VectorSink banded;
      gfxkit::encodeDelt(banded, picture, background, member, helpers);
      ASSERT_TRUE(std::equal(plain.bytes().begin(), plain.bytes().end(), banded.bytes().begin(),
                             banded.bytes().end()))
          << "round " << round << ", " << width << " x " << height << ", " << helpers << " helpers";
    }
  }
}

}  // namespace
