// True-colour pictures mapped to a game palette: the colour table gives the full search's
// answers, and the packers apply the rules of each output (alpha, solid, light colours, the
// transparent colour), refusing a true-colour picture that has no palette named.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfxkit/formats/delt.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/png.h"
#include "lib/core/bytes.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

gfxkit::Palette randomPalette(unsigned seed) {
  std::mt19937 rng(seed);
  gfxkit::Palette p;
  for (uint8_t& v : p.rgb) v = uint8_t(rng());
  return p;
}

// Few distinct colours, many equal entries and entries at equal distances: ties everywhere.
gfxkit::Palette tiedPalette() {
  gfxkit::Palette p;
  for (unsigned i = 0; i < 256; ++i) {
    p.rgb[3 * i] = uint8_t((i % 4) * 85);
    p.rgb[3 * i + 1] = uint8_t((i / 4 % 4) * 85);
    p.rgb[3 * i + 2] = uint8_t((i / 16 % 2) * 128);
  }
  return p;
}

TEST(TrueColour, ColourTableGivesTheFullSearchsAnswers) {
  const gfxkit::Palette palettes[] = {gfxkit::defaultPalette(), randomPalette(1), randomPalette(2),
                                      tiedPalette()};
  std::vector<gfxkit::PaletteConversionSettings> settings;
  for (int k = 0; k < 8; ++k)
    settings.push_back({.solid = (k & 1) != 0,
                        .allowLight = (k & 2) != 0,
                        .excludeTransparent = (k & 4) != 0,
                        .backgroundIndex = uint8_t(k * 37)});
  std::mt19937 rng(7);
  for (const gfxkit::Palette& palette : palettes)
    for (const gfxkit::PaletteConversionSettings& s : settings) {
      const std::array<bool, 256> candidates = gfxkit::conversionCandidates(s);
      gfxkit::NearestColour nearest(palette, candidates);
      unsigned mismatches = 0;
      auto check = [&](uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t want = gfxkit::nearestCandidate(palette, candidates, r, g, b);
        const uint8_t got = nearest(r, g, b);
        if (got != want && ++mismatches < 5)
          ADD_FAILURE() << int(r) << ',' << int(g) << ',' << int(b) << ": " << int(got) << " not "
                        << int(want);
      };
      // Random colours, then the corners and edges of every box, where ties and limits lie.
      for (int i = 0; i < 20000; ++i) check(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
      for (unsigned r = 0; r < 256; r += 7)
        for (unsigned g = 0; g < 256; g += 7)
          for (unsigned b = 0; b < 256; b += 7) check(uint8_t(r), uint8_t(g), uint8_t(b));
      EXPECT_EQ(mismatches, 0u);
    }
  // The candidates are those of the 8-bit conversion: its map agrees colour by colour.
  const gfxkit::Palette source = randomPalette(9);
  for (const gfxkit::PaletteConversionSettings& s : settings) {
    const std::array<uint8_t, 256> map = gfxkit::conversionMap(source, gfxkit::defaultPalette(), s);
    for (unsigned c = 0; c < 256; ++c) {
      const uint8_t* rgb = source.entry(c);
      EXPECT_EQ(map[c], gfxkit::nearestCandidate(gfxkit::defaultPalette(), gfxkit::conversionCandidates(s),
                                                 rgb[0], rgb[1], rgb[2]));
    }
  }
}

TEST(TrueColour, MappedPicturesGiveTheFullSearchsAnswersPixelByPixel) {
  // Colours drawn from a small set and from everywhere, in runs and alone: the recent-colour
  // cache and the table both answer, and a colour whose cache slot another took is looked up again.
  std::mt19937 rng(11);
  std::vector<std::array<uint8_t, 3>> few(300);
  for (auto& c : few) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  gfxkit::Picture p;
  ASSERT_TRUE(gfxkit::sizeTrueColourPicture(p, 512, 256, {}).ok());
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    std::array<uint8_t, 3> c = few[rng() % few.size()];
    if (rng() % 3 == 0) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    if (i % 7 == 3) c = few[(i / 7) % few.size()];
    std::copy(c.begin(), c.end(), p.rgba.begin() + long(4 * i));
    p.rgba[4 * i + 3] = uint8_t(rng() % 5 == 0 ? rng() % 128 : 128 + rng() % 128);
  }
  const gfxkit::Picture source = p;
  const gfxkit::Palette target = randomPalette(5);
  const gfxkit::PaletteConversionSettings settings{.allowLight = true};
  gfxkit::mapTrueColour(p, target, settings, 7);
  gfxkit::PaletteConversionSettings opaque = settings;
  opaque.excludeTransparent = true;
  opaque.backgroundIndex = 7;
  const std::array<bool, 256> candidates = gfxkit::conversionCandidates(opaque);
  unsigned wrong = 0;
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const uint8_t* c = source.rgba.data() + 4 * i;
    const uint8_t want = c[3] < 128 ? 7 : gfxkit::nearestCandidate(target, candidates, c[0], c[1], c[2]);
    if (p.pixels[i] != want) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

// Runs of one colour across the blocks the mapping works in (a few hundred pixels), of colours
// seen before and of new ones, more of them than the colours the mapping keeps at hand (so that
// a colour comes back after another took its place), some transparent: the full search's answer
// for every pixel.
TEST(TrueColour, RunsAcrossBlocksAndColoursComingBackGiveTheFullSearchsAnswers) {
  std::mt19937 rng(256);
  gfxkit::Picture p;
  ASSERT_TRUE(gfxkit::sizeTrueColourPicture(p, 1024, 1024, {}).ok());
  std::vector<std::array<uint8_t, 4>> seen;
  const size_t lengths[] = {1, 1, 1, 1, 1, 1, 2, 3, 255, 256, 257, 513};
  for (size_t i = 0; i < p.pixels.size();) {
    std::array<uint8_t, 4> c;
    if (!seen.empty() && rng() % 4 == 0) {
      c = seen[rng() % seen.size()];
    } else {
      c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng() % 6 == 0 ? rng() % 128 : 255)};
      seen.push_back(c);
    }
    const size_t n = std::min(lengths[rng() % std::size(lengths)], p.pixels.size() - i);
    for (size_t k = 0; k < n; ++k, ++i) std::copy(c.begin(), c.end(), p.rgba.begin() + long(4 * i));
  }
  ASSERT_GT(seen.size(), 5000u);  // more than the mapping keeps at hand
  const gfxkit::Picture source = p;
  const gfxkit::Palette target = randomPalette(9);
  gfxkit::mapTrueColour(p, target, {}, 3);
  gfxkit::PaletteConversionSettings opaque;
  opaque.excludeTransparent = true;
  opaque.backgroundIndex = 3;
  const std::array<bool, 256> candidates = gfxkit::conversionCandidates(opaque);
  unsigned wrong = 0;
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const uint8_t* c = source.rgba.data() + 4 * i;
    const uint8_t want = c[3] < 128 ? 3 : gfxkit::nearestCandidate(target, candidates, c[0], c[1], c[2]);
    if (p.pixels[i] != want && ++wrong < 5)
      ADD_FAILURE() << "pixel " << i << ": " << int(p.pixels[i]) << " not " << int(want);
  }
  EXPECT_EQ(wrong, 0u);
}

// The palettes the mapping must answer exactly for, by what makes them hard: the game's ramps,
// colours spread at random, greys only (every box of the cube lies between many of them), many
// equal entries, and candidates that hold only a few colours.
struct PaletteCase {
  const char* name;
  gfxkit::Palette palette;
};

std::vector<PaletteCase> hardPalettes() {
  gfxkit::Palette greys, few = gfxkit::defaultPalette();
  for (unsigned i = 0; i < 256; ++i)
    greys.rgb[3 * i] = greys.rgb[3 * i + 1] = greys.rgb[3 * i + 2] = uint8_t(i);
  const uint8_t five[5][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
  for (unsigned i = 32; i < 256; ++i) std::copy_n(five[i % 5], 3, few.entry(i));
  return {{"game", gfxkit::defaultPalette()},
          {"random", randomPalette(3)},
          {"greys", greys},
          {"equal", tiedPalette()},
          {"few", few}};
}

// Pictures by how their colours fall: noise (every pixel its own colour, some transparent), x * y
// bands, smooth gradients and flat runs of a few colours.
enum class Pattern { Noise, Product, Gradient, Runs };

gfxkit::Picture patternPicture(Pattern pattern, uint16_t w, uint16_t h) {
  gfxkit::Picture p;
  if (!gfxkit::sizeTrueColourPicture(p, w, h, {}).ok()) std::abort();
  std::mt19937 rng(unsigned(pattern) + 21);
  uint8_t run[4] = {};
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      uint8_t* c = p.rgba.data() + 4 * (size_t(y) * w + x);
      c[3] = 255;
      switch (pattern) {
        case Pattern::Noise:
          for (int k = 0; k < 4; ++k) c[k] = uint8_t(rng());
          if (c[3] >= 64) c[3] = uint8_t(128 + c[3] % 128);  // a quarter transparent
          break;
        case Pattern::Product:
          c[0] = uint8_t(x * y);
          c[1] = uint8_t((x * y) >> 8);
          c[2] = uint8_t((x * y) >> 4);
          break;
        case Pattern::Gradient:
          c[0] = uint8_t(x * 256 / w);
          c[1] = uint8_t(y * 256 / h);
          c[2] = uint8_t((x + y) * 128 / (w + h) * 2);
          break;
        case Pattern::Runs:
          if (rng() % 16 == 0)
            for (int k = 0; k < 3; ++k) run[k] = uint8_t(rng() % 8 * 36);
          std::copy_n(run, 3, c);
          c[3] = rng() % 32 == 0 ? 0 : 255;
          break;
      }
    }
  return p;
}

TEST(TrueColour, MappingGivesTheFullSearchsAnswersForEveryPaletteAndPicture) {
  struct Rules {
    gfxkit::PaletteConversionSettings settings;
    uint8_t transparent;
  };
  const Rules rules[] = {
      {{}, 0}, {{.allowLight = true}, 7}, {{.solid = true, .allowLight = true}, 0}, {{.solid = true}, 255}};
  const Pattern patterns[] = {Pattern::Noise, Pattern::Product, Pattern::Gradient, Pattern::Runs};
  unsigned round = 0;
  for (const PaletteCase& pc : hardPalettes())
    for (Pattern pattern : patterns) {
      const Rules& r = rules[round++ % std::size(rules)];
      SCOPED_TRACE(std::string(pc.name) + " palette, picture " + std::to_string(int(pattern)));
      gfxkit::Picture p = patternPicture(pattern, 384, 256);
      const gfxkit::Picture source = p;
      gfxkit::mapTrueColour(p, pc.palette, r.settings, r.transparent);
      gfxkit::PaletteConversionSettings opaque = r.settings;
      opaque.excludeTransparent = true;
      opaque.backgroundIndex = r.transparent;
      const std::array<bool, 256> candidates = gfxkit::conversionCandidates(opaque);
      unsigned wrong = 0;
      for (size_t i = 0; i < p.pixels.size(); ++i) {
        const uint8_t* c = source.rgba.data() + 4 * i;
        const uint8_t want =
            c[3] < 128 ? r.transparent : gfxkit::nearestCandidate(pc.palette, candidates, c[0], c[1], c[2]);
        if (p.pixels[i] != want && ++wrong < 5)
          ADD_FAILURE() << "pixel " << i << " (" << int(c[0]) << ',' << int(c[1]) << ',' << int(c[2]) << ','
                        << int(c[3]) << "): " << int(p.pixels[i]) << " not " << int(want);
      }
      EXPECT_EQ(wrong, 0u);
    }
}

TEST(TrueColour, ColourTableGivesTheFullSearchsAnswersForAnyCandidates) {
  // One candidate, a few, every index (a palette of 256 distinct colours then leaves no index
  // free), and every other one.
  std::vector<std::array<bool, 256>> sets(4);
  sets[0][200] = true;
  sets[1][3] = sets[1][77] = sets[1][254] = true;
  sets[2].fill(true);
  for (unsigned i = 0; i < 256; i += 2) sets[3][i] = true;
  std::mt19937 rng(13);
  for (const PaletteCase& pc : hardPalettes())
    for (const std::array<bool, 256>& candidates : sets) {
      SCOPED_TRACE(std::string(pc.name) + " palette, " +
                   std::to_string(std::count(candidates.begin(), candidates.end(), true)) + " candidates");
      gfxkit::NearestColour nearest(pc.palette, candidates);
      unsigned mismatches = 0;
      auto check = [&](unsigned r, unsigned g, unsigned b) {
        const uint8_t want =
            gfxkit::nearestCandidate(pc.palette, candidates, uint8_t(r), uint8_t(g), uint8_t(b));
        const uint8_t got = nearest(uint8_t(r), uint8_t(g), uint8_t(b));
        if (got != want && ++mismatches < 5)
          ADD_FAILURE() << r << ',' << g << ',' << b << ": " << int(got) << " not " << int(want);
      };
      for (int i = 0; i < 20000; ++i) check(rng() % 256, rng() % 256, rng() % 256);
      // Every colour of a few whole big boxes, the cube's corners among them.
      const unsigned corners[][3] = {{0, 0, 0}, {240, 240, 240}, {0, 240, 112}, {128, 64, 16}};
      for (const auto& lo : corners)
        for (unsigned k = 0; k < 16 * 16 * 16; ++k)
          check(lo[0] + k / 256, lo[1] + k / 16 % 16, lo[2] + k % 16);
      EXPECT_EQ(mismatches, 0u);
    }
}

// A true-colour picture of these colours, one row, left to right.
gfxkit::Picture rgbaRow(const std::vector<std::array<uint8_t, 4>>& colours) {
  gfxkit::Picture p;
  if (!gfxkit::sizeTrueColourPicture(p, uint16_t(colours.size()), 1, {}).ok()) std::abort();
  for (size_t i = 0; i < colours.size(); ++i)
    std::copy(colours[i].begin(), colours[i].end(), p.rgba.begin() + long(4 * i));
  return p;
}

TEST(TrueColour, AlphaAndTheTransparentColour) {
  const gfxkit::Palette& target = gfxkit::defaultPalette();
  // Black, white, magenta (only 24..31 hold it), a light blue (2..5), transparent ones.
  const std::vector<std::array<uint8_t, 4>> colours = {
      {0, 0, 0, 255},       {252, 252, 252, 255}, {252, 0, 252, 200}, {208, 236, 252, 128},
      {252, 252, 252, 127}, {0, 0, 0, 0},         {10, 200, 30, 1}};
  struct Case {
    gfxkit::PaletteConversionSettings settings;
    uint8_t transparent;
  };
  const Case cases[] = {
      {{}, 0},  // BM and FME: colour 0 transparent
      {{.solid = true}, 0},
      {{.allowLight = true}, 0},
      {{.solid = true, .allowLight = true}, 0},
      {{.allowLight = true}, 255},  // DELT with /0=255
      {{.allowLight = true, .excludeTransparent = true, .backgroundIndex = 40}, 40},
  };
  for (const Case& c : cases) {
    gfxkit::Picture p = rgbaRow(colours);
    gfxkit::mapTrueColour(p, target, c.settings, c.transparent);
    EXPECT_FALSE(p.trueColour);
    EXPECT_TRUE(p.rgba.empty());
    EXPECT_EQ(p.palette, target);
    ASSERT_EQ(p.pixels.size(), colours.size());
    gfxkit::PaletteConversionSettings opaque = c.settings;
    opaque.excludeTransparent = true;
    opaque.backgroundIndex = c.transparent;
    const std::array<bool, 256> candidates = gfxkit::conversionCandidates(opaque);
    for (size_t i = 0; i < colours.size(); ++i) {
      SCOPED_TRACE(i);
      const uint8_t got = p.pixels[i];
      if (colours[i][3] < 128) {
        EXPECT_EQ(got, c.transparent);
        continue;
      }
      EXPECT_NE(got, c.transparent);  // an opaque pixel never turns transparent
      EXPECT_TRUE(candidates[got]);
      EXPECT_FALSE(got >= 24 && got <= 31);
      if (!c.settings.allowLight) {
        EXPECT_FALSE(got >= 1 && got <= 31);
      }
      EXPECT_EQ(got,
                gfxkit::nearestCandidate(target, candidates, colours[i][0], colours[i][1], colours[i][2]));
    }
  }
  // With light colours allowed the light blue finds its own entry; without, it may not.
  gfxkit::Picture light = rgbaRow({{208, 236, 252, 255}});
  gfxkit::mapTrueColour(light, target, {.allowLight = true}, 0);
  EXPECT_EQ(light.pixels[0], 2);
  gfxkit::Picture dark = rgbaRow({{208, 236, 252, 255}});
  gfxkit::mapTrueColour(dark, target, {}, 0);
  EXPECT_GE(dark.pixels[0], 32);
}

// The pixels of a single uncompressed BM, top row first.
std::vector<uint8_t> bmPixels(const std::vector<uint8_t>& bm, unsigned& w, unsigned& h) {
  w = gfxkit::load16(bm.data() + 4);
  h = gfxkit::load16(bm.data() + 6);
  std::vector<uint8_t> top(size_t(w) * h);
  for (unsigned x = 0; x < w; ++x)
    for (unsigned k = 0; k < h; ++k) top[size_t(h - 1 - k) * w + x] = bm[32 + size_t(x) * h + k];
  return top;
}

std::vector<uint8_t> palBytes(const gfxkit::Palette& p) {
  std::vector<uint8_t> b(768);
  for (size_t i = 0; i < 768; ++i) b[i] = uint8_t(p.rgb[i] >> 2);
  return b;
}

std::vector<uint8_t> pltBytes(const gfxkit::Palette& p) {
  std::vector<uint8_t> b(2 + p.rgb.size());
  b[1] = 255;  // entries 0 to 255
  std::copy(p.rgb.begin(), p.rgb.end(), b.begin() + 2);
  return b;
}

// An RGBA PNG of the row, through Pillow-free means: our own encoder cannot write true colour,
// so the file is a 24-bit BMP with an alpha mask (read through the same mapping).
std::vector<uint8_t> argbBmp(const std::vector<std::array<uint8_t, 4>>& colours) {
  testkit::Bytes b;
  const uint32_t w = uint32_t(colours.size());
  b.str("BM").u32(14 + 56 + 4 * w).u32(0).u32(14 + 56);
  b.u32(56).u32(w).u32(1).u16(1).u16(32).u32(3).u32(4 * w).u32(0).u32(0).u32(0).u32(0);
  b.u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF).u32(0xFF000000);
  for (const auto& c : colours) b.u8(c[2]).u8(c[1]).u8(c[0]).u8(c[3]);
  return b.v;
}

TEST(TrueColour, PackersMapToTheNamedPaletteWithTheirOutputsRules) {
  testkit::TempDir dir;
  const gfxkit::Palette pal = gfxkit::defaultPalette();
  testkit::writeFile(dir / "level.pal", palBytes(pal));
  testkit::writeFile(dir / "brf.plt", pltBytes(pal));
  const std::vector<std::array<uint8_t, 4>> colours = {
      {0, 0, 0, 255}, {252, 252, 252, 255}, {0, 0, 0, 0}, {252, 0, 0, 100}, {208, 236, 252, 255}};
  testkit::writeFile(dir / "wall.bmp", argbBmp(colours));

  // BM: transparent pixels 0, black not 0, the light blue only with /L.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /t wall.bmp wall.bm level.pal"),
            "Converting palette...\nWriting WALL.BM: Transparent\n");
  unsigned w, h;
  std::vector<uint8_t> px = bmPixels(testkit::readFile(dir / "wall.bm"), w, h);
  ASSERT_EQ(w, 5u);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[3], 0);
  EXPECT_NE(px[0], 0);
  EXPECT_EQ(pal.entry(px[0])[0], 0);  // another black
  EXPECT_GE(px[4], 32);
  EXPECT_EQ(testkit::gfxpackIn(dir, " /l wall.bmp lit.bm level.pal"),
            "Converting palette...\nWriting LIT.BM: Simple\n");
  px = bmPixels(testkit::readFile(dir / "lit.bm"), w, h);
  EXPECT_EQ(px[4], 2);
  EXPECT_EQ(px[2], 0);

  // DELT with /0=255: transparent pixels become 255 and are left out; white is not 255.
  EXPECT_EQ(testkit::gfxpackIn(dir, " /d /0=255 wall.bmp wall.dlt brf.plt"),
            "Converting palette...\nWriting WALL.DLT\n");
  {
    const std::vector<uint8_t> delt = testkit::readFile(dir / "wall.dlt");
    gfxkit::SpanSource in(delt);
    gfxkit::Picture back;
    ASSERT_TRUE(gfxkit::decodeDelt(in, 0, uint32_t(delt.size()), 255, {}, back).ok());
    ASSERT_EQ(back.width, 5);
    const uint8_t* row = back.topRow(0);
    EXPECT_EQ(row[2], 255);
    EXPECT_EQ(row[3], 255);
    EXPECT_NE(row[1], 255);
    EXPECT_EQ(pal.entry(row[1])[0], 252);
    EXPECT_EQ(row[0], 0);  // colour 0 is just black in a DELT with another background
  }

  // No palette: the picture is named, nothing is written; in a makefile the block's output goes.
  EXPECT_EQ(testkit::gfxpackIn(dir, " wall.bmp none.bm"),
            "Error: True color picture needs a game palette; name one for the file: WALL.BMP\n");
  EXPECT_FALSE(fs::exists(dir / "none.bm"));
  EXPECT_EQ(testkit::gfxpackIn(dir, " /d wall.bmp none.dlt"),
            "Error: True color picture needs a game palette; name one for the file: WALL.BMP\n");
  EXPECT_FALSE(fs::exists(dir / "none.dlt"));
  testkit::writeText(dir / "make.txt",
                     "SIMPLE nopal.bm\n wall.bmp\n\nSIMPLE withpal.bm\n wall.bmp level.pal\n\n");
  const std::string console = testkit::gfxpackIn(dir, " make.txt");
  EXPECT_NE(console.find(
                "Error: True color picture needs a game palette; name one for the file: WALL.BMP\n line: 2"),
            std::string::npos)
      << console;
  EXPECT_FALSE(fs::exists(dir / "nopal.bm"));
  EXPECT_TRUE(fs::exists(dir / "withpal.bm"));
}

TEST(TrueColour, SpritePackerMapsCellsThatAskForConversion) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "cell.bmp", argbBmp({{0, 0, 0, 0}, {252, 252, 252, 255}, {0, 0, 0, 255}}));
  const std::string wax =
      "WAX out\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\nFRAMES 1\n0: CELL=0\nCELLS 1\n"
      "0: BMP=cell%s\n\n";
  auto makefile = [&](const std::string& extra) {
    std::string text = wax;
    text.replace(text.find("%s"), 2, extra);
    return text;
  };
  testkit::writeText(dir / "plain.txt", makefile(""));
  const std::string refused = testkit::sprpackIn(dir, " plain.txt");
  EXPECT_NE(refused.find(
                "Error: True color picture needs a game palette; name one for the file: CELL.bmp\n line: "),
            std::string::npos)
      << refused;
  testkit::writeText(dir / "mapped.txt", makefile(" PAL=1"));
  const std::string mapped = testkit::sprpackIn(dir, " mapped.txt");
  EXPECT_EQ(mapped.find("Error"), std::string::npos) << mapped;
  EXPECT_TRUE(fs::exists(dir / "out.wax"));
}

}  // namespace
