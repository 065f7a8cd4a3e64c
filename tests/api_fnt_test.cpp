// FNT fonts over bytes: the header's values and unused bytes and every glyph come back, the bytes
// are written back as they came, damaged fonts are refused with their results, fonts that cannot
// be written are refused before anything is written, and a last character below the first is
// warned of.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "gfxkit/formats/fnt.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using gfxkit::FntFile;
using testkit::Bytes;
using Row = std::vector<uint8_t>;

// A font 3 rows high for 'A' to 'C': 'A' 2 pixels wide (columns 1 2 3 and 4 5 6, each bottom
// pixel first), 'B' of no pixels, 'C' 3 wide (10 to 18); the unused bytes 0x40 to 0x55.
Row smallFnt() {
  Bytes b;
  b.str("FNT").u8(0x15).u8(3).u8(1).u8(4).u8(2).u8('A').u8('C');
  for (unsigned i = 0; i < 22; ++i) b.u8(0x40 + i);
  b.u8(2).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
  b.u8(0);
  b.u8(3);
  for (unsigned i = 10; i <= 18; ++i) b.u8(i);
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

TEST(FntApi, TheHeaderAndEveryGlyphComeBackAndEncodeToTheSameBytes) {
  const Row bytes = smallFnt();
  const gfxkit::Decoded<FntFile> fnt = gfxkit::decodeFntFile(bytes);
  ASSERT_TRUE(fnt.ok()) << gfxkit::errorMessage(fnt.result);
  EXPECT_EQ(fnt->version, 0x15);
  EXPECT_EQ(fnt->height, 3);
  EXPECT_EQ(fnt->spacing, 1);
  EXPECT_EQ(fnt->blankAdvance, 4);
  EXPECT_EQ(fnt->lineExtra, 2);
  EXPECT_EQ(fnt->first, 'A');
  EXPECT_EQ(fnt->last, 'C');
  for (unsigned i = 0; i < 22; ++i) EXPECT_EQ(fnt->unused[i], 0x40 + i) << i;
  ASSERT_EQ(fnt->glyphs.size(), 3u);
  const gfxkit::Picture& a = fnt->glyphs[0];
  ASSERT_EQ(a.width, 2);
  ASSERT_EQ(a.height, 3);
  // Column by column, each bottom pixel first.
  EXPECT_EQ(a.topRow(2)[0], 1);
  EXPECT_EQ(a.topRow(0)[0], 3);
  EXPECT_EQ(a.topRow(2)[1], 4);
  EXPECT_EQ(a.topRow(0)[1], 6);
  EXPECT_EQ(fnt->glyphs[1].width, 0);
  EXPECT_EQ(fnt->glyphs[1].height, 3);
  EXPECT_EQ(fnt->glyphs[2].width, 3);
  EXPECT_EQ(fnt->glyphs[2].topRow(1)[2], 17);
  EXPECT_EQ(a.palette, gfxkit::defaultPalette());
  EXPECT_TRUE(fnt->trailing.empty());
  EXPECT_TRUE(gfxkit::fntFileFault(*fnt).empty());
  EXPECT_TRUE(gfxkit::fntWarnings(*fnt).empty());
  EXPECT_EQ(gfxkit::encodeFntFile(*fnt), bytes);

  // Bytes after the last glyph are kept; into a sink that holds bytes already, after them.
  Row longer = bytes;
  longer.insert(longer.end(), {9, 8, 7});
  const gfxkit::Decoded<FntFile> withTail = gfxkit::decodeFntFile(longer);
  ASSERT_TRUE(withTail.ok());
  EXPECT_EQ(withTail->trailing, (Row{9, 8, 7}));
  gfxkit::VectorSink sink;
  sink.write(Row{1, 2});
  ASSERT_TRUE(gfxkit::encodeFntFile(sink, *withTail));
  Row expected{1, 2};
  expected.insert(expected.end(), longer.begin(), longer.end());
  EXPECT_EQ(Row(sink.bytes().begin(), sink.bytes().end()), expected);
}

TEST(FntApi, AFontMadeOfPicturesIsWrittenInTheGameLayout) {
  FntFile font;
  font.height = 2;
  font.spacing = 1;
  font.blankAdvance = 3;
  font.first = '0';
  font.last = '1';
  font.glyphs.push_back(testkit::makePicture(3, 2, [](unsigned x, unsigned y) { return 10 * y + x; }));
  font.glyphs.push_back(testkit::makePicture(1, 2, [](unsigned, unsigned y) { return 7 + y; }));
  const Row bytes = gfxkit::encodeFntFile(font);
  Bytes expected;
  expected.str("FNT").u8(0x15).u8(2).u8(1).u8(3).u8(0).u8('0').u8('1').zeros(22);
  expected.u8(3).u8(10).u8(0).u8(11).u8(1).u8(12).u8(2);  // bottom pixel of each column first
  expected.u8(1).u8(8).u8(7);
  EXPECT_EQ(bytes, expected.v);
  const gfxkit::Decoded<FntFile> back = gfxkit::decodeFntFile(bytes);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back->glyphs.size(), 2u);
  EXPECT_TRUE(back->glyphs[0].pixels == Row(font.glyphs[0].pixels.begin(), font.glyphs[0].pixels.end()));
  EXPECT_TRUE(back->glyphs[1].pixels == Row(font.glyphs[1].pixels.begin(), font.glyphs[1].pixels.end()));
}

TEST(FntApi, DamagedFontsGiveTheirErrorWithTheGlyphsBeforeTheFault) {
  const Row fnt = smallFnt();
  const struct {
    const char* name;
    Row bytes;
    CodecError error;
    size_t glyphs;
  } cases[] = {
      {"empty", {}, CodecError::NotFnt, 0},
      {"two bytes of the signature", cut(fnt, 2), CodecError::NotFnt, 0},
      {"another signature", with(fnt, 2, 'X'), CodecError::NotFnt, 0},
      {"header cut", cut(fnt, 31), CodecError::ReadFault, 0},
      {"last below the first", with(fnt, 9, '@'), CodecError::FntRange, 0},
      {"no glyph", cut(fnt, 32), CodecError::GlyphsCut, 0},
      {"first glyph cut", cut(fnt, 36), CodecError::GlyphsCut, 0},
      {"last glyph a pixel short", cut(fnt, fnt.size() - 1), CodecError::GlyphsCut, 2},
      {"a width past the bytes", with(fnt, 39, 9), CodecError::GlyphsCut, 1},
      {"a glyph more than the bytes", with(fnt, 9, 'D'), CodecError::GlyphsCut, 3},
  };
  for (const auto& c : cases) {
    const gfxkit::Decoded<FntFile> f = gfxkit::decodeFntFile(c.bytes);
    EXPECT_EQ(f.result.error, c.error) << c.name;
    EXPECT_EQ(f->glyphs.size(), c.glyphs) << c.name;
  }
  EXPECT_EQ(gfxkit::errorMessage(gfxkit::decodeFntFile(cut(fnt, 2)).result), "Not a FNT file");
  EXPECT_EQ(gfxkit::errorMessage(gfxkit::decodeFntFile(with(fnt, 9, '@')).result),
            "Last character below the first");
  EXPECT_EQ(gfxkit::errorMessage(gfxkit::decodeFntFile(cut(fnt, 40)).result), "Font shorter than its glyphs");

  // Every shorter piece fails; any changed byte gives a result, and a font that decodes is
  // written back to the same bytes (the bytes after its glyphs kept).
  for (size_t n = 0; n < fnt.size(); ++n) EXPECT_FALSE(gfxkit::decodeFntFile(cut(fnt, n)).ok()) << n;
  for (size_t at = 0; at < fnt.size(); ++at)
    for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
      const Row bytes = with(fnt, at, uint8_t(fnt[at] ^ flip));
      const gfxkit::Decoded<FntFile> f = gfxkit::decodeFntFile(bytes);
      if (f.ok()) {
        EXPECT_EQ(gfxkit::encodeFntFile(*f), bytes) << at;
      }
    }
}

TEST(FntApi, LimitsRefuseAGlyphBeforeItIsAllocatedAndBoundThemAll) {
  const Row fnt = smallFnt();  // glyphs of 6, 0 and 9 pixels
  gfxkit::DecodeLimits bytes;
  bytes.maxPictureBytes = 14;
  gfxkit::Decoded<FntFile> f = gfxkit::decodeFntFile(fnt, bytes);
  EXPECT_EQ(f.result.error, CodecError::LowMemory);
  EXPECT_EQ(f.result.needed, 9u);
  EXPECT_EQ(f->glyphs.size(), 2u);
  bytes.maxPictureBytes = 15;
  EXPECT_TRUE(gfxkit::decodeFntFile(fnt, bytes).ok());
  gfxkit::DecodeLimits pixels;
  pixels.maxPixels = 8;
  f = gfxkit::decodeFntFile(fnt, pixels);
  EXPECT_EQ(f.result.error, CodecError::TooLarge);
  EXPECT_EQ(f->glyphs.size(), 2u);
}

TEST(FntApi, FontsThatCannotBeWrittenAreRefusedAndALastBelowTheFirstWarned) {
  const FntFile good = *gfxkit::decodeFntFile(smallFnt());
  auto changed = [&](auto change) {
    FntFile f = good;
    change(f);
    return f;
  };
  const struct {
    const char* name;
    FntFile file;
    std::string_view fault;
  } cases[] = {
      {"a glyph short", changed([](FntFile& f) { f.glyphs.pop_back(); }),
       "Not one glyph for each character from the first to the last"},
      {"a glyph more", changed([](FntFile& f) { f.last = 'B'; }),
       "Not one glyph for each character from the first to the last"},
      {"another height", changed([](FntFile& f) { f.height = 4; }),
       "A glyph of another height than the font's"},
      {"256 wide", changed([](FntFile& f) {
         f.glyphs[1] = testkit::makePicture(256, 3, [](unsigned, unsigned) { return 1; });
       }),
       "A glyph wider than 255 pixels"},
      {"pixels missing", changed([](FntFile& f) { f.glyphs[0].pixels.pop_back(); }),
       "Pixels do not match the picture's size"},
      {"true colour", changed([](FntFile& f) { f.glyphs[2].trueColour = true; }),
       "True color picture: map it to a palette first"},
      {"glyphs past a last below the first", changed([](FntFile& f) { f.last = '@'; }),
       "Not one glyph for each character from the first to the last"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gfxkit::fntFileFault(c.file), c.fault) << c.name;
    EXPECT_TRUE(gfxkit::encodeFntFile(c.file).empty()) << c.name;
    gfxkit::VectorSink sink;
    EXPECT_FALSE(gfxkit::encodeFntFile(sink, c.file)) << c.name;
    EXPECT_EQ(sink.position(), 0u) << c.name;
  }

  // A last character below the first is the header alone, written with a warning.
  FntFile empty = good;
  empty.first = 'z';
  empty.last = 'a';
  empty.glyphs.clear();
  const Row bytes = gfxkit::encodeFntFile(empty);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[8], 'z');
  EXPECT_EQ(bytes[9], 'a');
  EXPECT_EQ(gfxkit::fntWarnings(empty),
            (gfxkit::GameWarnings{{gfxkit::GameLimit::FntRange, "Last character 97 below the first, 122"}}));
  EXPECT_EQ(gfxkit::decodeFntFile(bytes).result.error, CodecError::FntRange);
}

}  // namespace
