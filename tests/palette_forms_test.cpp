// Palette files told apart by their content: the game's PAL and PLT as ever, JASC-PAL and GIMP
// text palettes, Photoshop's ACT; anything else is refused with what was expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/palette_file.h"
#include "gfxkit/palette.h"
#include "support/testkit.h"

namespace {

using gfxkit::PaletteLoader;

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Entries i: (i, 255 - i, i * 3 mod 256) for the first n, black after.
gfxkit::Palette expected(unsigned n) {
  gfxkit::Palette p;
  for (unsigned i = 0; i < n; ++i) {
    p.rgb[3 * i] = uint8_t(i);
    p.rgb[3 * i + 1] = uint8_t(255 - i);
    // The cast keeps the low 8 bits, matching the % 256 in the text builders below: i = 100 gives
    // 300, stored as 44, so that entry is (100, 155, 44).
    p.rgb[3 * i + 2] = uint8_t(i * 3);
  }
  return p;
}

// Builds the text whose decoded form is expected(n): signature, version line, count, then one line
// per colour. The line ending is a parameter so that both CR LF and LF files can be tried.
std::string jasc(unsigned n, const char* eol) {
  std::string t = std::string("JASC-PAL") + eol + "0100" + eol + std::to_string(n) + eol;
  for (unsigned i = 0; i < n; ++i)
    t += std::to_string(i) + ' ' + std::to_string(255 - i) + ' ' + std::to_string(i * 3 % 256) + eol;
  return t;
}

// The colour lines mix a tab, two spaces and a trailing name, so a reader has to accept any of
// these separators and ignore the name. No count is written; the number of colours follows from
// the lines alone.
std::string gimp(unsigned n) {
  std::string t = "GIMP Palette\nName: Level\nColumns: 16\n#\n# a comment\n";
  for (unsigned i = 0; i < n; ++i)
    t += std::to_string(i) + "\t" + std::to_string(255 - i) + "  " + std::to_string(i * 3 % 256) +
         "\tColour " + std::to_string(i) + "\n";
  return t;
}

// The 768 colour bytes are always the full 256-entry ramp, whatever n is. With counted, four bytes
// follow: n with its high byte first, then FF FF. For n = 16 these are 00 10 FF FF, 772 bytes in
// all.
std::vector<uint8_t> act(unsigned n, bool counted) {
  const gfxkit::Palette p = expected(256);
  std::vector<uint8_t> b(p.rgb.begin(), p.rgb.end());
  if (counted) {
    b.push_back(uint8_t(n >> 8));
    b.push_back(uint8_t(n));
    b.push_back(0xFF);
    b.push_back(0xFF);
  }
  return b;
}

TEST(PaletteForms, EachFormIsReadByItsContent) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;
    gfxkit::Palette palette;
  };
  gfxkit::Palette pal;  // a PAL of 6-bit values: multiplied by 4
  std::vector<uint8_t> palBytes(768);
  // Byte 65 is 1 in the file and 4 in the palette; the largest, 63, becomes 252.
  for (unsigned i = 0; i < 768; ++i) palBytes[i] = uint8_t(i % 64), pal.rgb[i] = uint8_t(i % 64 * 4);
  // The file made by act(16, true) has colours past entry 15 too, so this match requires the
  // loader to honour the count and leave the rest black.
  gfxkit::Palette counted = expected(16);
  const Case cases[] = {
      {"JASC-PAL, CR LF", "x.pal", bytesOf(jasc(256, "\r\n")), expected(256)},
      {"JASC-PAL, LF, 16 colours", "x.pal", bytesOf(jasc(16, "\n")), expected(16)},
      {"JASC-PAL named .plt", "x.plt", bytesOf(jasc(256, "\r\n")), expected(256)},
      {"GIMP", "x.gpl", bytesOf(gimp(256)), expected(256)},
      {"GIMP, 20 colours", "x.pal", bytesOf(gimp(20)), expected(20)},
      {"ACT", "x.act", act(256, false), expected(256)},
      {"ACT with its count", "x.act", act(16, true), counted},
      {"PAL", "x.pal", palBytes, pal},
  };
  for (const Case& c : cases) {
    // Every loader must give the same palette for the same bytes, whichever program asks.
    for (PaletteLoader loader : {PaletteLoader::Packer, PaletteLoader::Dumper, PaletteLoader::SpritePacker}) {
      SCOPED_TRACE(::testing::Message() << c.what << " loader " << int(loader));
      testkit::Folder f;
      testkit::writeFile(f.dir / c.name, c.bytes);
      // A 16-colour file would fail the comparison if entry 16 kept its old (16, 239, 48) instead
      // of turning black.
      gfxkit::Palette p = expected(256);  // overwritten completely
      ASSERT_EQ(gfxkit::loadPalette(f.ctx, c.name, ".pal", p, loader), gfxkit::kOk);
      EXPECT_EQ(p, c.palette);
      EXPECT_EQ(f.console(), "");
    }
  }
}

TEST(PaletteForms, WhatIsNoneOfThemIsRefusedWithWhatWasExpected) {
  std::string badValue = jasc(4, "\n");
  // Entry 1 of the ramp is the line "1 254 3"; only its green value changes, to the first number
  // that does not fit a byte.
  badValue.replace(badValue.find("1 254 3"), 7, "1 256 3");
  const std::string expectedText =
      "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: X.PAL\n";
  // The JASC-PAL text cut at 60 characters holds five whole colour lines and the start of a sixth,
  // under a count of 16.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a text of another kind", "<html>\n<body>not a palette</body>\n</html>\n"},
      {"JASC-PAL with a value above 255", badValue},
      {"JASC-PAL with fewer lines than its count", jasc(16, "\n").substr(0, 60)},
      {"JASC-PAL with a count of 0", "JASC-PAL\n0100\n0\n"},
      {"JASC-PAL with a count above 256", "JASC-PAL\n0100\n257\n"},
      {"GIMP with two numbers", "GIMP Palette\n1 2\n"},
      {"GIMP without colours", "GIMP Palette\nName: x\n"},
      {"GIMP with 257 colours", gimp(257)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::Folder f;
    testkit::writeText(f.dir / "x.pal", c.text);
    gfxkit::Palette p = expected(256);
    // The file is on disk as x.pal but asked for as X.PAL, and the message repeats the name as
    // asked.
    EXPECT_EQ(gfxkit::loadPalette(f.ctx, "X.PAL", ".pal", p, PaletteLoader::Packer), gfxkit::kFail);
    EXPECT_EQ(f.console(), expectedText);
    EXPECT_EQ(p, expected(256));  // left as it was
  }
  // A 768-byte file of 6-bit values is a PAL, one with a value above 63 an ACT; 769 bytes with
  // such values stay a PAL as ever (values wrap).
  std::vector<uint8_t> b(768, 63);
  EXPECT_EQ(gfxkit::paletteFormOf(b, false), gfxkit::PaletteForm::Pal);
  // 64 is the smallest value that needs a seventh bit, and it sits late in the data, so checking
  // only the first entries would miss it.
  b[700] = 64;
  EXPECT_EQ(gfxkit::paletteFormOf(b, false), gfxkit::PaletteForm::Act);
  // The same bytes change form with the second argument alone.
  EXPECT_EQ(gfxkit::paletteFormOf(b, true), gfxkit::PaletteForm::Plt);
  b.push_back(0);
  EXPECT_EQ(gfxkit::paletteFormOf(b, false), gfxkit::PaletteForm::Pal);
}

TEST(PaletteForms, TextFormsWrittenAreReadBack) {
  const gfxkit::Palette p = expected(256);
  using Encoder = void (*)(gfxkit::ByteSink&, const gfxkit::Palette&);
  using Decoder = bool (*)(std::span<const uint8_t>, gfxkit::Palette&);
  // The two text decoders return a plain bool and can share this table; decodeAct returns a result
  // with ok(), so ACT is tried separately below.
  const std::pair<Encoder, Decoder> forms[] = {{gfxkit::encodeJascPal, gfxkit::decodeJascPal},
                                               {gfxkit::encodeGimpPalette, gfxkit::decodeGimpPalette}};
  for (const auto& [encode, decode] : forms) {
    gfxkit::VectorSink sink;
    encode(sink, p);
    gfxkit::Palette back;
    ASSERT_TRUE(decode(sink.bytes(), back));
    EXPECT_EQ(back, p);
  }
  gfxkit::VectorSink sink;
  gfxkit::encodeAct(sink, p);
  gfxkit::Palette back;
  ASSERT_TRUE(gfxkit::decodeAct(sink.bytes(), back).ok());
  EXPECT_EQ(back, p);
}

}  // namespace
