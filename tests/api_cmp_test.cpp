// CMP colormaps whole: the 32 tables and the light ramp come back and are written back byte for
// byte, short ones are refused; a colormap made for a palette follows its rule (the nearest by
// the largest component difference, ties to the lower index, never 24 to 31 nor 0 but for 0, the
// model's colours 0 to 31 and ramp); the game's limits are warned of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "gfxkit/formats/cmp.h"
#include "support/testkit.h"

namespace {

using gfxkit::CmpFile;
using gfxkit::CodecError;
using gfxkit::GameLimit;
using Row = std::vector<uint8_t>;

Row cmpBytes(size_t size) {
  Row bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 256 * 13 + 1);
  return bytes;
}

void setColour(gfxkit::Palette& p, unsigned i, uint8_t r, uint8_t g, uint8_t b) {
  p.entry(i)[0] = r;
  p.entry(i)[1] = g;
  p.entry(i)[2] = b;
}

TEST(CmpApi, TheTablesAndTheRampComeBackAndEncodeToTheSameBytes) {
  for (const size_t size : {size_t(8320), size_t(8320 + 5)}) {
    SCOPED_TRACE(size);
    const Row bytes = cmpBytes(size);
    const gfxkit::Decoded<CmpFile> cmp = gfxkit::decodeCmpFile(bytes);
    ASSERT_TRUE(cmp.ok()) << gfxkit::errorMessage(cmp.result);
    for (size_t level = 0; level < 32; ++level)
      for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(cmp->tables[level][i], bytes[level * 256 + i]) << level << " " << i;
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(cmp->ramp[i], bytes[8192 + i]) << i;
    EXPECT_EQ(cmp->trailing, Row(bytes.begin() + 8320, bytes.end()));
    EXPECT_EQ(gfxkit::encodeCmpFile(*cmp), bytes);

    // The preview's light tables of the same file, and the same bytes again.
    const gfxkit::Colormap colormap = gfxkit::colormapOf(*cmp);
    EXPECT_EQ(colormap.tables, cmp->tables);
    EXPECT_EQ(gfxkit::encodeColormap(colormap), bytes);
    gfxkit::Colormap read;
    ASSERT_TRUE(gfxkit::decodeColormap(bytes, read).ok);
    EXPECT_EQ(read.tables, colormap.tables);
    EXPECT_EQ(read.trailing, colormap.trailing);
  }
}

TEST(CmpApi, AColormapShorterThanItsTablesAndRampIsRefused) {
  for (const size_t size : {size_t(0), size_t(8192), size_t(8319)}) {
    SCOPED_TRACE(size);
    const gfxkit::Decoded<CmpFile> cmp = gfxkit::decodeCmpFile(cmpBytes(size));
    EXPECT_EQ(cmp.result.error, CodecError::CmpShort);
    EXPECT_EQ(gfxkit::errorMessage(cmp.result), "Colormap shorter than 8320 bytes");
  }
}

// A palette of few colours: every entry white but black 0 and 1, and greys that make the rule's
// cases at light 15, where grey 124 scales to 60 (124 x 15 / 31 = 60.0) and grey 130 to 63.
gfxkit::Palette fewColours() {
  gfxkit::Palette p;
  std::fill(p.rgb.begin(), p.rgb.end(), uint8_t(255));
  setColour(p, 0, 0, 0, 0);
  setColour(p, 1, 0, 0, 0);
  setColour(p, 24, 60, 60, 60);  // the nearest, but the HUD's
  setColour(p, 31, 63, 63, 63);
  setColour(p, 40, 124, 124, 124);
  setColour(p, 41, 130, 130, 130);
  setColour(p, 70, 62, 62, 62);  // 2 from 60 in each component
  setColour(p, 71, 58, 60, 60);  // 2 from 60 in one: a tie by the largest difference, 70 wins
  setColour(p, 72, 66, 63, 63);  // 3 from 63 in one, where 70 is 1 away in each
  return p;
}

TEST(CmpApi, AColormapMadeForAPaletteFollowsTheRule) {
  const gfxkit::Palette palette = fewColours();
  const CmpFile cmp = gfxkit::generateCmp(palette);
  // Light 31 shows every colour as it is.
  for (unsigned c = 0; c < 256; ++c) ASSERT_EQ(cmp.tables[31][c], c) << c;
  // Light 0 shows every colour black: colour 0 for 0, the first other black for the rest.
  EXPECT_EQ(cmp.tables[0][0], 0);
  for (unsigned c = 1; c < 256; ++c) ASSERT_EQ(cmp.tables[0][c], 1) << c;
  // At light 15, grey 124 becomes 60: 24 is excluded, 70 and 71 are both 2 away by the largest
  // difference (71 is nearer by the sum), the lower wins.
  EXPECT_EQ(cmp.tables[15][40], 70);
  // Grey 130 becomes 63 ((130 x 15 + 15) / 31): 70 is 1 away in each component, 31 exactly but
  // the HUD's.
  EXPECT_EQ(cmp.tables[15][41], 70);
  // A HUD colour's own row never shows a HUD colour below light 31.
  for (unsigned level = 0; level < 31; ++level)
    for (unsigned c = 0; c < 256; ++c)
      ASSERT_FALSE(cmp.tables[level][c] >= 24 && cmp.tables[level][c] <= 31) << level << " " << c;
  EXPECT_EQ(cmp.ramp, gfxkit::defaultLightRamp());
  EXPECT_TRUE(gfxkit::cmpWarnings(cmp).empty());
  EXPECT_EQ(gfxkit::encodeCmpFile(cmp).size(), 8320u);
}

TEST(CmpApi, Colour0IsShownOnlyForColour0) {
  // Colours 0 and 2 are black, and black scaled stays black: colour 0 shows as 0, every other
  // colour at light 0 as 2, never as 0.
  gfxkit::Palette palette;
  std::fill(palette.rgb.begin(), palette.rgb.end(), uint8_t(255));
  setColour(palette, 0, 0, 0, 0);
  setColour(palette, 2, 0, 0, 0);
  setColour(palette, 50, 10, 10, 10);
  const CmpFile cmp = gfxkit::generateCmp(palette);
  for (unsigned level = 0; level < 31; ++level) {
    EXPECT_EQ(cmp.tables[level][0], 0) << level;
    EXPECT_EQ(cmp.tables[level][2], 2) << level;  // itself: black, and not colour 0
    for (unsigned c = 1; c < 256; ++c) ASSERT_NE(cmp.tables[level][c], 0) << level << " " << c;
  }
  EXPECT_EQ(cmp.tables[0][255], 2);
}

// The rule written out once more, in floating point: each of the 256 x 31 entries of a palette of
// random colours.
TEST(CmpApi, EveryEntryOfARandomPaletteIsTheRulesAnswer) {
  std::mt19937 rng(31);
  gfxkit::Palette palette;
  for (uint8_t& v : palette.rgb) v = uint8_t(rng() % 256);
  const CmpFile cmp = gfxkit::generateCmp(palette);
  for (unsigned level = 0; level < 31; ++level)
    for (unsigned c = 0; c < 256; ++c) {
      double target[3];
      for (unsigned k = 0; k < 3; ++k) target[k] = std::round(palette.entry(c)[k] * level / 31.0);
      unsigned best = 256;
      double bestDistance = 1e9;
      for (unsigned i = 0; i < 256; ++i) {
        if ((i >= 24 && i <= 31) || (i == 0 && c != 0)) continue;
        double d = 0;
        for (unsigned k = 0; k < 3; ++k) d = std::max(d, std::abs(palette.entry(i)[k] - target[k]));
        if (d < bestDistance) best = i, bestDistance = d;
      }
      ASSERT_EQ(cmp.tables[level][c], best) << level << " " << c;
    }
}

TEST(CmpApi, AModelGivesColours0To31AndTheRamp) {
  const gfxkit::Palette palette = fewColours();
  CmpFile model;
  for (unsigned level = 0; level < 32; ++level)
    for (unsigned c = 0; c < 256; ++c) model.tables[level][c] = uint8_t((c + level) % 24);
  for (size_t i = 0; i < model.ramp.size(); ++i) model.ramp[i] = uint8_t(i / 2);
  const CmpFile plain = gfxkit::generateCmp(palette);
  const CmpFile cmp = gfxkit::generateCmp(palette, &model);
  for (unsigned level = 0; level < 32; ++level)
    for (unsigned c = 0; c < 256; ++c) {
      const uint8_t expected = level == 31 ? uint8_t(c)
                               : c < 32    ? model.tables[level][c]
                                           : plain.tables[level][c];
      ASSERT_EQ(cmp.tables[level][c], expected) << level << " " << c;
    }
  EXPECT_EQ(cmp.ramp, model.ramp);
  EXPECT_TRUE(gfxkit::cmpWarnings(cmp).empty());
  // The model's colours are taken as they are, a HUD colour too, and warned of.
  model.tables[3][5] = 26;
  EXPECT_EQ(gfxkit::cmpWarnings(gfxkit::generateCmp(palette, &model)),
            (gfxkit::GameWarnings{
                {GameLimit::HudColour, "Light 3 shows colour 5 as 26, a colour the HUD rewrites"}}));
}

TEST(CmpApi, TheDefaultRampGoesSteadilyFrom0Up) {
  const auto ramp = gfxkit::defaultLightRamp();
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[3], 0);
  EXPECT_EQ(ramp[4], 1);
  EXPECT_EQ(ramp[127], 31);
  for (size_t i = 1; i < ramp.size(); ++i) EXPECT_EQ(ramp[i] - ramp[i - 1], i % 4 == 0 ? 1 : 0) << i;
}

TEST(CmpApi, HudColoursOfTheWorldAndARampThatGoesDownAreWarnedOf) {
  CmpFile cmp = gfxkit::generateCmp(fewColours());
  cmp.tables[31][40] = 25;  // the game draws the raw colours at 31
  cmp.tables[5][27] = 30;   // a HUD colour's own row
  EXPECT_TRUE(gfxkit::cmpWarnings(cmp).empty());
  cmp.tables[3][40] = 25;
  cmp.tables[30][200] = 31;
  cmp.tables[7][0] = 24;
  cmp.ramp[17] = cmp.ramp[16] - 1;
  cmp.ramp[90] = 0;
  EXPECT_EQ(
      gfxkit::cmpWarnings(cmp),
      (gfxkit::GameWarnings{
          {GameLimit::HudColour, "Light 3 shows colour 40 as 25, a colour the HUD rewrites (and 2 more)"},
          {GameLimit::RampDecreases, "Light ramp goes down at entry 17, from 4 to 3"}}));
  cmp.tables[3][40] = 1;
  cmp.tables[7][0] = 0;
  EXPECT_EQ(gfxkit::cmpWarnings(cmp)[0].text, "Light 30 shows colour 200 as 31, a colour the HUD rewrites");
}

}  // namespace
