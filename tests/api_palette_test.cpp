// The palette and colormap file API: palettes GFXDUMP writes decode by their form and encode to
// the same bytes; other bytes give their error.
#include <gtest/gtest.h>

#include "gfxkit/colormap.h"
#include "gfxkit/palette.h"
#include "support/testkit.h"

namespace {

using gfxkit::PaletteForm;

// A PAL whose 256 colours are distinct.
std::vector<uint8_t> levelPal() {
  std::vector<uint8_t> pal(768);
  for (size_t i = 0; i < 256; ++i) {
    pal[3 * i] = uint8_t(i % 64);
    // Red repeats after 64 colours, so green tells the four blocks apart: 0..6, 16..22, 32..38 and
    // 48..54. Colour 130 is 2, 32 + 4 = 36, 61. No level passes 63, the highest a PAL holds.
    pal[3 * i + 1] = uint8_t(i / 64 * 16 + i % 7);
    pal[3 * i + 2] = uint8_t(63 - i % 64);
  }
  return pal;
}

gfxkit::Palette levelColours() {
  gfxkit::Palette p;
  const std::vector<uint8_t> pal = levelPal();
  // A PAL level becomes an 8-bit one by a plain multiplication by 4, so the brightest, 63, is
  // expected as 252 and not 255.
  for (size_t i = 0; i < 768; ++i) p.rgb[i] = uint8_t(pal[i] * 4);
  return p;
}

// Checks the library against the real program in both directions: the decoded form and colours
// first, then the encoded bytes against the file gfxdump wrote.
TEST(PaletteApi, WhatGfxdumpWritesDecodesByItsFormAndEncodesToTheSameBytes) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "level.pal", levelPal());
  const struct {
    const char* name;
    PaletteForm form;
  } cases[] = {{"out.pal", PaletteForm::Pal},
               {"out.plt", PaletteForm::Plt},
               {"out.act", PaletteForm::Act},
               {"out.gpl", PaletteForm::Gimp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)testkit::gfxdumpIn(dir, std::string(" level.pal ") + c.name);
    const std::vector<uint8_t> bytes = testkit::readFile(dir / c.name);
    gfxkit::PaletteReadOptions options;
    // A PLT has to be announced by the caller, as its content doesn't mark it; the next test shows
    // 770 bytes read as a PAL without this option.
    options.namedPlt = c.form == PaletteForm::Plt;
    const gfxkit::Decoded<gfxkit::PaletteFile> file = gfxkit::decodePaletteFile(bytes, options);
    ASSERT_TRUE(file.ok()) << gfxkit::errorMessage(file.result);
    EXPECT_EQ(file->form, c.form);
    EXPECT_EQ(file->palette, levelColours());
    EXPECT_EQ(gfxkit::encodePaletteFile(*file), bytes);
  }
  // JASC-PAL, which only the API writes, comes back too.
  const std::vector<uint8_t> jasc = gfxkit::encodePaletteFile({PaletteForm::Jasc, levelColours()});
  const gfxkit::Decoded<gfxkit::PaletteFile> file = gfxkit::decodePaletteFile(jasc);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->form, PaletteForm::Jasc);
  EXPECT_EQ(file->palette, levelColours());
  EXPECT_EQ(gfxkit::encodePaletteFile(*file), jasc);
  // A form that can't be written gives no bytes, so callers can test for an empty result.
  EXPECT_TRUE(gfxkit::encodePaletteFile({PaletteForm::NotPalette, levelColours()}).empty());
}

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(PaletteApi, OtherBytesGiveTheirErrorOrWarning) {
  // The first and last colour numbers, 10 and 11, then three bytes for each of the two colours.
  const std::vector<uint8_t> partial = {10, 11, 1, 2, 3, 4, 5, 6};
  const gfxkit::PaletteReadOptions plt{.namedPlt = true};
  const gfxkit::PaletteReadOptions partialPlt{.namedPlt = true, .partialPlt = true};
  // The 768 colour bytes are followed by a two-byte count, high byte first, and two more bytes.
  std::vector<uint8_t> act(768 + 4, 0);
  act[0] = 200;
  act[768 + 1] = 1;  // one colour
  // Red of colour 1, which lies beyond the count of one. It isn't zero, so that the check at the
  // end of this test can tell a skipped colour from a read one.
  act[3] = 7;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    gfxkit::PaletteReadOptions options;
    // Expected even where decoding fails: a damaged JASC-PAL still reports Jasc, so a caller can
    // say what kind of file was at fault.
    PaletteForm form;
    gfxkit::CodecError error;
    gfxkit::CodecWarning warning;
  } cases[] = {
      {"a text", text("Hello\nworld\n"), {}, PaletteForm::NotPalette, gfxkit::CodecError::NotPalette, {}},
      {"JASC-PAL of a bad colour",
       text("JASC-PAL\r\n0100\r\n1\r\n1 2 300\r\n"),
       {},
       PaletteForm::Jasc,
       gfxkit::CodecError::NotPalette,
       {}},
      {"GIMP palette of no colour",
       text("GIMP Palette\nName: x\n"),
       {},
       PaletteForm::Gimp,
       gfxkit::CodecError::NotPalette,
       {}},
      {"PAL cut", std::vector<uint8_t>(700, 1), {}, PaletteForm::Pal, gfxkit::CodecError::ReadFault, {}},
      {"PLT of part of the range", partial, plt, PaletteForm::Plt, gfxkit::CodecError::PltNotFull, {}},
      {"PLT of part of the range, allowed", partial, partialPlt, PaletteForm::Plt, gfxkit::CodecError::None,
       gfxkit::CodecWarning::PartialPalette},
      {"PLT cut", {0, 255, 1, 2, 3}, plt, PaletteForm::Plt, gfxkit::CodecError::ReadFault, {}},
      {"PLT by its size alone",
       std::vector<uint8_t>(770, 1),
       {},
       PaletteForm::Pal,
       gfxkit::CodecError::None,
       {}},
      {"ACT with a count", act, {}, PaletteForm::Act, gfxkit::CodecError::None, {}},
  };
  for (const auto& c : cases) {
    const gfxkit::Decoded<gfxkit::PaletteFile> file = gfxkit::decodePaletteFile(c.bytes, c.options);
    // Reads the value without asking ok() first, since the form is set for failed files as well.
    EXPECT_EQ(file->form, c.form) << c.name;
    EXPECT_EQ(file.result.error, c.error) << c.name;
    EXPECT_EQ(file.result.warning, c.warning) << c.name;
  }

  // A partial PLT's entries go over the base.
  gfxkit::PaletteReadOptions over = partialPlt;
  // The 9 differs from the bytes 1 to 6 of the partial PLT, so entries 9 and 12, either side of
  // its range, show the base. Entry 10 reads 1, 2, 3 and entry 11 reads 4, 5, 6, taken as they are
  // and not multiplied by 4 as in a PAL.
  over.base.rgb.fill(9);
  const gfxkit::Decoded<gfxkit::PaletteFile> read = gfxkit::decodePaletteFile(partial, over);
  EXPECT_EQ(read.result.error, gfxkit::CodecError::None);
  EXPECT_EQ(read->palette.entry(9)[0], 9);
  EXPECT_EQ(read->palette.entry(10)[2], 3);
  EXPECT_EQ(read->palette.entry(11)[0], 4);
  EXPECT_EQ(read->palette.entry(12)[0], 9);
  // The ACT's count leaves the other colours black.
  const gfxkit::Decoded<gfxkit::PaletteFile> counted = gfxkit::decodePaletteFile(act);
  EXPECT_EQ(counted->palette.entry(0)[0], 200);
  // The 7 stored in the file must not come through.
  EXPECT_EQ(counted->palette.entry(1)[0], 0);
}

TEST(PaletteApi, APaletteMapsAPictureOfAnotherPaletteToItsColours) {
  // Colour i of the picture is colour 255 - i of the target.
  gfxkit::Picture picture =
      testkit::makePicture(16, 2, [](unsigned x, unsigned y) { return 32 + x + 16 * y; });
  gfxkit::Palette target;
  // The target holds the picture's own colours in reverse order, so an exact match exists for each
  // pixel, at a known place.
  for (unsigned i = 0; i < 256; ++i)
    for (unsigned c = 0; c < 3; ++c) target.entry(255 - i)[c] = picture.palette.entry(i)[c];
  gfxkit::mapToPalette(picture, target, {.solid = true});
  EXPECT_EQ(picture.palette, target);
  // Row 1 holds indices 48 to 63, so the expected ones run from 207 down to 192.
  for (unsigned x = 0; x < 16; ++x) EXPECT_EQ(picture.topRow(1)[x], 255 - (48 + x)) << x;
}

TEST(ColormapApi, TheTablesAndWhatFollowsThemComeBack) {
  std::vector<uint8_t> bytes(gfxkit::Colormap::kBytes + 128);
  // Without i / 256 the 256 bytes of a table would repeat in the next one, since 256 * 7 is a
  // multiple of 256, and a mix-up of tables would go unseen. Byte 5 of table 31 is 35 + 31 = 66.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 256);
  gfxkit::Colormap colormap;
  ASSERT_TRUE(gfxkit::decodeColormap(bytes, colormap).ok);
  EXPECT_EQ(colormap.tables[31][5], bytes[31 * 256 + 5]);
  EXPECT_EQ(colormap.trailing.size(), 128u);
  EXPECT_EQ(gfxkit::encodeColormap(colormap), bytes);
  bytes.resize(gfxkit::Colormap::kBytes);
  // Decodes into the colormap used before, so the 128 trailing bytes of the first run have to be
  // dropped, or the encoded file would be too long.
  ASSERT_TRUE(gfxkit::decodeColormap(bytes, colormap).ok);
  EXPECT_EQ(gfxkit::encodeColormap(colormap), bytes);
  // One byte short of the 32 tables of 256 bytes.
  bytes.pop_back();
  const gfxkit::ColormapResult shorter = gfxkit::decodeColormap(bytes, colormap);
  EXPECT_FALSE(shorter.ok);
  EXPECT_EQ(shorter.message, "Colormap shorter than 8192 bytes");
}

}  // namespace
