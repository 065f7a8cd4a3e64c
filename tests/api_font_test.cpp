// FONT members over bytes: the header, the advance widths and the bit rows of every glyph come
// back as two-colour pictures and are written back as they came; glyphs are made from any
// picture; damaged fonts are refused with their results; the game's limits are warned of.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "gfxkit/formats/font.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using gfxkit::FontFile;
using gfxkit::GameLimit;
using testkit::Bytes;
using Row = std::vector<uint8_t>;

// 'a' to 'c', 16 pixels wide and 2 rows high, baseline 1, colour flag 0x1234, advance bytes 5,
// 7 and 9. 'a': top row pixels 0 and 15, bottom row pixels 0 to 7; 'b' nothing; 'c' every
// other pixel of the top row, from pixel 1.
Row smallFont() {
  Bytes b;
  b.u16('a').u16(3).u16(16).u16(2).u16(1).u16(0x1234);
  b.u8(5).u8(7).u8(9);
  b.u8(0x80).u8(0x01).u8(0xFF).u8(0x00);
  b.u8(0).u8(0).u8(0).u8(0);
  b.u8(0x55).u8(0x55).u8(0).u8(0);
  return b.v;
}

Row cut(Row b, size_t n) {
  b.resize(n);
  return b;
}

Row with(Row b, size_t at, uint8_t v) {
  b[at] = v;
  return b;
}

// The picture's pixels, top row first, as 0 and 1 characters.
std::string drawn(const gfxkit::Picture& p) {
  std::string s;
  for (unsigned y = 0; y < p.height; ++y) {
    for (unsigned x = 0; x < p.width; ++x) s += p.topRow(y)[x] ? '1' : '0';
    s += '\n';
  }
  return s;
}

TEST(FontApi, TheHeaderAdvancesAndBitRowsComeBackAndEncodeToTheSameBytes) {
  const Row bytes = smallFont();
  const gfxkit::Decoded<FontFile> font = gfxkit::decodeFontFile(bytes);
  ASSERT_TRUE(font.ok()) << gfxkit::errorMessage(font.result);
  EXPECT_EQ(font->first, 'a');
  EXPECT_EQ(font->width, 16);
  EXPECT_EQ(font->height, 2);
  EXPECT_EQ(font->baseline, 1);
  EXPECT_EQ(font->colourFlag, 0x1234);
  ASSERT_EQ(font->glyphs.size(), 3u);
  EXPECT_EQ(font->glyphs[0].advance, 5);
  EXPECT_EQ(font->glyphs[2].advance, 9);
  EXPECT_EQ(drawn(font->glyphs[0].picture), "1000000000000001\n1111111100000000\n");
  EXPECT_EQ(drawn(font->glyphs[1].picture), "0000000000000000\n0000000000000000\n");
  EXPECT_EQ(drawn(font->glyphs[2].picture), "0101010101010101\n0000000000000000\n");
  EXPECT_EQ(font->glyphs[0].picture.topRow(0)[15], 1);  // set is 1, clear 0
  EXPECT_EQ(font->glyphs[0].picture.palette, gfxkit::twoColourPalette());
  EXPECT_TRUE(gfxkit::fontFileFault(*font).empty());
  EXPECT_TRUE(gfxkit::fontWarnings(*font).empty());
  EXPECT_EQ(gfxkit::encodeFontFile(*font), bytes);

  Row longer = bytes;
  longer.push_back(0xEE);
  const gfxkit::Decoded<FontFile> withTail = gfxkit::decodeFontFile(longer);
  ASSERT_TRUE(withTail.ok());
  EXPECT_EQ(withTail->trailing, Row{0xEE});
  EXPECT_EQ(gfxkit::encodeFontFile(*withTail), longer);
}

TEST(FontApi, GlyphsAreMadeFromAnyPicture) {
  // Colour 0 clear, any other set.
  const gfxkit::Picture any =
      testkit::makePicture(8, 2, [](unsigned x, unsigned y) { return (x + y) % 3 * 100; });
  const gfxkit::Picture glyph = gfxkit::twoColourPicture(any);
  EXPECT_EQ(drawn(glyph), "01101101\n11011011\n");
  EXPECT_EQ(glyph.palette, gfxkit::twoColourPalette());
  EXPECT_EQ(gfxkit::twoColourPalette().entry(0)[0], 0);
  EXPECT_EQ(gfxkit::twoColourPalette().entry(1)[1], 255);

  // A true-colour picture: clear where black or less than half opaque.
  gfxkit::Picture rgb = testkit::makePicture(4, 1, [](unsigned, unsigned) { return 0; });
  rgb.trueColour = true;
  rgb.rgba.assign({0, 0, 0, 255, /**/ 200, 10, 10, 255, /**/ 200, 10, 10, 127, /**/ 0, 0, 1, 128});
  EXPECT_EQ(drawn(gfxkit::twoColourPicture(rgb)), "0101\n");
  // Pixels or colours that do not fill the size give no glyph, which no font takes.
  gfxkit::Picture unsized = any;
  unsized.pixels.pop_back();
  rgb.rgba.pop_back();
  for (const gfxkit::Picture* p : {&unsized, &rgb}) {
    const gfxkit::Picture none = gfxkit::twoColourPicture(*p);
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.pixels.empty());
  }

  // The encoder takes any value other than 0 as set: the raw picture and its two-colour glyph
  // give the same bytes.
  FontFile raw;
  raw.width = 8;
  raw.height = 2;
  raw.glyphs.push_back({3, any});
  FontFile twoColour = raw;
  twoColour.glyphs[0].picture = glyph;
  const Row bytes = gfxkit::encodeFontFile(raw);
  EXPECT_EQ(bytes, gfxkit::encodeFontFile(twoColour));
  Bytes expected;
  expected.u16(0).u16(1).u16(8).u16(2).u16(0).u16(0).u8(3).u8(0x6D).u8(0xDB);
  EXPECT_EQ(bytes, expected.v);
}

TEST(FontApi, AWidthThatIsNotAMultipleOf8TakesWholeBytesAndIsWarned) {
  FontFile font;
  font.first = 'A';
  font.width = 12;
  font.height = 1;
  font.glyphs.push_back({11, testkit::makePicture(12, 1, [](unsigned x, unsigned) { return x >= 10; })});
  const Row bytes = gfxkit::encodeFontFile(font);
  Bytes expected;
  expected.u16('A').u16(1).u16(12).u16(1).u16(0).u16(0).u8(11).u8(0x00).u8(0x30);  // the padding bits 0
  EXPECT_EQ(bytes, expected.v);
  const gfxkit::Decoded<FontFile> back = gfxkit::decodeFontFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(drawn(back->glyphs[0].picture), "000000000011\n");
  EXPECT_EQ(gfxkit::fontWarnings(font),
            (gfxkit::GameWarnings{
                {GameLimit::FontWidth, "Glyph width 12 not a multiple of 8, misread by the game"}}));
}

TEST(FontApi, TheGameLimitsAreWarnedOfOneLineEach) {
  auto font = [](uint16_t first, size_t count, uint16_t width, uint16_t height) {
    FontFile f;
    f.first = first;
    f.width = width;
    f.height = height;
    f.glyphs.resize(count);
    return f;
  };
  const struct {
    const char* name;
    FontFile file;
    gfxkit::GameWarnings warnings;
  } cases[] = {
      {"within", font(32, 224, 8, 22), {}},
      {"higher than 22",
       font(32, 10, 16, 23),
       {{GameLimit::FontHeight, "Glyphs 23 pixels high, more than the game's 22"}}},
      {"past 255",
       font(250, 7, 8, 8),
       {{GameLimit::FontRange, "Characters 250 to 256 go past 255, the end of the game's table"}}},
      {"up to 255", font(250, 6, 8, 8), {}},
      {"no glyph from 300", font(300, 0, 8, 8), {}},
      {"all three",
       font(200, 100, 7, 30),
       {{GameLimit::FontHeight, "Glyphs 30 pixels high, more than the game's 22"},
        {GameLimit::FontWidth, "Glyph width 7 not a multiple of 8, misread by the game"},
        {GameLimit::FontRange, "Characters 200 to 299 go past 255, the end of the game's table"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(gfxkit::fontWarnings(c.file), c.warnings) << c.name;
}

TEST(FontApi, DamagedFontsGiveTheirErrorWithTheGlyphsBeforeTheFault) {
  const Row font = smallFont();
  const struct {
    const char* name;
    Row bytes;
    CodecError error;
    size_t glyphs;
  } cases[] = {
      {"empty", {}, CodecError::ReadFault, 0},
      {"header cut", cut(font, 11), CodecError::ReadFault, 0},
      {"advances cut", cut(font, 14), CodecError::GlyphsCut, 0},
      {"first glyph cut", cut(font, 18), CodecError::GlyphsCut, 0},
      {"last glyph a byte short", cut(font, font.size() - 1), CodecError::GlyphsCut, 2},
      {"65535 glyphs in a few bytes", with(with(font, 2, 0xFF), 3, 0xFF), CodecError::GlyphsCut, 0},
      {"rows wider than the bytes", with(font, 5, 0x10), CodecError::GlyphsCut, 0},
  };
  for (const auto& c : cases) {
    const gfxkit::Decoded<FontFile> f = gfxkit::decodeFontFile(c.bytes);
    EXPECT_EQ(f.result.error, c.error) << c.name;
    EXPECT_EQ(f->glyphs.size(), c.glyphs) << c.name;
  }
  EXPECT_EQ(gfxkit::errorMessage(gfxkit::decodeFontFile(cut(font, 14)).result),
            "Font shorter than its glyphs");

  // Every shorter piece fails; any changed byte gives a result, and a font that decodes is
  // written back to the same bytes when its width is a multiple of 8 (else to a font of the
  // same glyphs).
  for (size_t n = 0; n < font.size(); ++n) EXPECT_FALSE(gfxkit::decodeFontFile(cut(font, n)).ok()) << n;
  for (size_t at = 0; at < font.size(); ++at)
    for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
      const Row bytes = with(font, at, uint8_t(font[at] ^ flip));
      const gfxkit::Decoded<FontFile> f = gfxkit::decodeFontFile(bytes);
      if (!f.ok()) continue;
      const Row again = gfxkit::encodeFontFile(*f);
      if (f->width % 8 == 0) {
        EXPECT_EQ(again, bytes) << at;
        continue;
      }
      const gfxkit::Decoded<FontFile> back = gfxkit::decodeFontFile(again);
      ASSERT_TRUE(back.ok()) << at;
      ASSERT_EQ(back->glyphs.size(), f->glyphs.size()) << at;
      for (size_t i = 0; i < f->glyphs.size(); ++i)
        EXPECT_EQ(drawn(back->glyphs[i].picture), drawn(f->glyphs[i].picture)) << at << " " << i;
    }
}

TEST(FontApi, LimitsRefuseAGlyphBeforeItIsAllocatedAndBoundThemAll) {
  const Row font = smallFont();  // three glyphs of 32 pixels
  gfxkit::DecodeLimits bytes;
  bytes.maxPictureBytes = 95;
  gfxkit::Decoded<FontFile> f = gfxkit::decodeFontFile(font, bytes);
  EXPECT_EQ(f.result.error, CodecError::LowMemory);
  EXPECT_EQ(f.result.needed, 32u);
  EXPECT_EQ(f->glyphs.size(), 2u);
  bytes.maxPictureBytes = 96;
  EXPECT_TRUE(gfxkit::decodeFontFile(font, bytes).ok());
  gfxkit::DecodeLimits pixels;
  pixels.maxPixels = 31;
  f = gfxkit::decodeFontFile(font, pixels);
  EXPECT_EQ(f.result.error, CodecError::TooLarge);
  EXPECT_TRUE(f->glyphs.empty());
}

TEST(FontApi, FontsThatCannotBeWrittenAreRefused) {
  const FontFile good = *gfxkit::decodeFontFile(smallFont());
  auto changed = [&](auto change) {
    FontFile f = good;
    change(f);
    return f;
  };
  const struct {
    const char* name;
    FontFile file;
    std::string_view fault;
  } cases[] = {
      {"another width", changed([](FontFile& f) { f.width = 8; }), "A glyph of another size than the font's"},
      {"another height", changed([](FontFile& f) { f.glyphs[1].picture.height = 1; }),
       "A glyph of another size than the font's"},
      {"pixels missing", changed([](FontFile& f) { f.glyphs[2].picture.pixels.pop_back(); }),
       "Pixels do not match the picture's size"},
      {"true colour", changed([](FontFile& f) { f.glyphs[0].picture.trueColour = true; }),
       "True color picture: map it to a palette first"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gfxkit::fontFileFault(c.file), c.fault) << c.name;
    EXPECT_TRUE(gfxkit::encodeFontFile(c.file).empty()) << c.name;
    gfxkit::VectorSink sink;
    EXPECT_FALSE(gfxkit::encodeFontFile(sink, c.file)) << c.name;
    EXPECT_EQ(sink.position(), 0u) << c.name;
  }
}

}  // namespace
