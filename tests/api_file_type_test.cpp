// A file's type from its bytes: the magic numbers first, then the name's extension, then the
// layouts of the formats without one; near misses of those layouts are of no type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxkit/colormap.h"
#include "gfxkit/file_type.h"
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/cmp.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/formats/film.h"
#include "gfxkit/formats/fme.h"
#include "gfxkit/formats/fnt.h"
#include "gfxkit/formats/font.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/lfd.h"
#include "gfxkit/formats/plt.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/palette.h"
#include "gfxkit/pictures/format.h"
#include "support/testkit.h"

namespace {

using gfxkit::FileType;
using gfxkit::PaletteForm;
using Row = std::vector<uint8_t>;

// A pixel is zero where x * 7 + y * 3 + seed divides by 5 and 40 + x + y elsewhere, so zeros and
// varied colours are mixed. With seed 1, (0, 0) gives 40 and (2, 0) gives 0, as 15 divides by 5.
// Another seed moves the zeros, which makes pictures of one size differ.
gfxkit::Picture picture(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(
      w, h, [&](unsigned x, unsigned y) { return (x * 7 + y * 3 + seed) % 5 == 0 ? 0 : 40 + x + y; });
}

// Collects what a sink encoder writes. The callers check the result inside their lambda because
// ASSERT_TRUE needs a function that returns void, which these Row builders are not. A failed check
// therefore leaves only the lambda, and the bytes collected so far are still returned.
template <class F>
Row sunk(F write) {
  gfxkit::VectorSink sink;
  write(sink);
  return sink.take();
}

Row bmBytes(const gfxkit::Picture& p = picture(8, 4, 1)) {
  gfxkit::BmFile bm;
  bm.frames.push_back({p, gfxkit::bm::kOpaque});
  return gfxkit::encodeBmFile(bm);
}

Row deltBytes() {
  gfxkit::DeltFile delt;
  delt.picture = picture(9, 6, 1);
  return sunk([&](gfxkit::ByteSink& s) { ASSERT_TRUE(gfxkit::encodeDeltFile(s, delt).ok()); });
}

// Three members of one size whose pixels differ by the seed.
Row animBytes() {
  gfxkit::AnimFile anim;
  for (unsigned i = 0; i < 3; ++i) anim.members.push_back({picture(8, 5, i), std::nullopt, 0, {}});
  return sunk([&](gfxkit::ByteSink& s) { ASSERT_TRUE(gfxkit::encodeAnimFile(s, anim).ok()); });
}

Row filmBytes() {
  uint32_t seed = 0;
  const gfxkit::FilmCompiled film =
      gfxkit::compileFilmScript("2.5\n>DELT title\n*TIME* START\nEND\n>END\n", seed);
  return sunk([&](gfxkit::ByteSink& s) { ASSERT_TRUE(gfxkit::encodeFilmFile(s, film.script).ok()); });
}

Row lfdBytes() {
  const Row delt = deltBytes();
  const std::vector<gfxkit::LfdMemberBytes> members = {{"DELT", "title", delt}};
  return sunk([&](gfxkit::ByteSink& s) { ASSERT_TRUE(gfxkit::encodeLfdFile(s, members).ok()); });
}

Row gobBytes() {
  const Row bm = bmBytes(picture(4, 4, 0));
  const std::vector<gfxkit::GobMemberBytes> members = {{"A.BM", bm}};
  return sunk([&](gfxkit::ByteSink& s) { ASSERT_TRUE(gfxkit::encodeGobFile(s, members).ok()); });
}

// The parts refer to each other by index: the entry's sequences all name sequence 0, whose first
// frame is frame 0, over the one cell. The shifts -3 and -7 are half the width and the full height
// of the 6 by 7 picture, negated.
Row waxBytes() {
  gfxkit::WaxFile wax;
  wax.cells.push_back({picture(6, 7, 2), 1});
  wax.frames.push_back({-3, -7, 0, 0});
  gfxkit::WaxSequence seq;
  seq.frames[0] = 0;
  wax.seqs.push_back(seq);
  gfxkit::WaxEntry entry;
  entry.seqs.fill(0);
  wax.entries.push_back(entry);
  return gfxkit::encodeWaxFile(wax);
}

Row fntBytes() {
  gfxkit::FntFile fnt;
  // The glyph count has to match the character range: '0' to '3' is four glyphs. All are 5 rows
  // high, as the font's height says, while their widths alternate between 3 and 4.
  fnt.height = 5;
  fnt.first = '0';
  fnt.last = '3';
  for (unsigned i = 0; i < 4; ++i) fnt.glyphs.push_back(picture(3 + i % 2, 5, i));
  return gfxkit::encodeFntFile(fnt);
}

Row fontBytes() {
  gfxkit::FontFile font;
  font.first = 32;
  font.width = 16;
  font.height = 10;
  // The glyph pictures all fill the 16 by 10 box of the font; the glyph's own width, 5, 6 or 7, is
  // stored beside it.
  for (unsigned i = 0; i < 3; ++i)
    font.glyphs.push_back({uint8_t(5 + i), gfxkit::twoColourPicture(picture(16, 10, i))});
  return gfxkit::encodeFontFile(font);
}

// A cut scene's PLT: colours 16 to 47 and two cycles.
Row cyclingPlt() {
  gfxkit::PltFile plt;
  plt.first = 16;
  plt.last = 47;
  // The index counts colour bytes, not colours: 16 * 3 to 48 * 3 covers the 96 bytes of the 32
  // colours in the inclusive range 16 to 47.
  for (unsigned i = 16 * 3; i < 48 * 3; ++i) plt.palette.rgb[i] = uint8_t(i);
  plt.cycles = {{100, 16, 23}, {0x1234, 40, 47}};
  return gfxkit::encodePltFile(plt);
}

// The PLT the suite wrote before it had a count byte: the range and its colours only.
Row barePlt() {
  // First and last are inclusive, so 10 to 12 is three colours, or nine bytes after the two of the
  // range: 11 in all.
  Row b = {10, 12};
  for (uint8_t i = 0; i < 9; ++i) b.push_back(uint8_t(i * 20));
  return b;
}

Row generatedCmp() {
  gfxkit::Palette palette;
  for (unsigned i = 0; i < 768; ++i) palette.rgb[i] = uint8_t((i * 37) % 256);
  return gfxkit::encodeCmpFile(gfxkit::generateCmp(palette));
}

Row paletteBytes(gfxkit::PaletteForm form) {
  gfxkit::Palette palette;
  // The product is reduced to 0 to 63 before it is multiplied by 4, so the levels are multiples of
  // 4 up to 252. For i = 13, 65 % 64 is 1 and the byte is 4.
  for (unsigned i = 0; i < 768; ++i) palette.rgb[i] = uint8_t((i * 5) % 64 * 4);
  return gfxkit::encodePaletteFile({form, palette});
}

Row text(const std::string& s) { return Row(s.begin(), s.end()); }

// Takes its own copy, so the caller's bytes stay as they were. The position must lie inside the
// bytes, since the index is not checked.
Row withByte(Row bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// An empty extension leaves the content alone to decide the type; otherwise the extension is given
// with its dot.
struct Case {
  std::string what;
  Row bytes;
  std::string extension;
  FileType type;
};

TEST(FileTypeApi, EveryKindByItsContent) {
  // The last number of the cell picks its storage: 1 gives a coded cell here and 0 a plain one
  // below, so both FME layouts are tried.
  const Row fme = gfxkit::encodeFmeFile({{picture(10, 12, 3), 1}, -5, -12, 0});
  const Row plainFme = gfxkit::encodeFmeFile({{picture(3, 2, 3), 0}, 0, 0, 0});
  gfxkit::Colormap colormap;
  colormap.trailing.assign(128, 7);
  const Row cmp = gfxkit::encodeColormap(colormap);
  const std::vector<Case> cases = {
      {"BM", bmBytes(), "", FileType::Bm},
      {"GOB", gobBytes(), "", FileType::Gob},
      {"GOB of another byte after GOB", withByte(gobBytes(), 3, 0x1A), "", FileType::Gob},
      {"text starting GOB", text("GOBLINS and\nmore\n"), "", FileType::Unknown},
      {"WAX", waxBytes(), "", FileType::Wax},
      {"BMP", gfxkit::encodePicture(picture(5, 5, 0), gfxkit::PictureType::Bmp), "", FileType::Picture},
      {"PCX", gfxkit::encodePicture(picture(5, 5, 0), gfxkit::PictureType::Pcx), "", FileType::Picture},
      {"coded FME", fme, "", FileType::Fme},
      {"plain FME", plainFme, "", FileType::Fme},
      {"DELT", deltBytes(), "", FileType::Delt},
      {"ANIM", animBytes(), "", FileType::Anim},
      {"FILM", filmBytes(), "", FileType::Film},
      {"LFD", lfdBytes(), "", FileType::Lfd},
      {"PAL", paletteBytes(gfxkit::PaletteForm::Pal), "", FileType::Palette},
      {"ACT", paletteBytes(gfxkit::PaletteForm::Act), "", FileType::Palette},
      {"PLT", paletteBytes(gfxkit::PaletteForm::Plt), "", FileType::Palette},
      {"JASC-PAL", paletteBytes(gfxkit::PaletteForm::Jasc), "", FileType::Palette},
      {"GIMP", paletteBytes(gfxkit::PaletteForm::Gimp), "", FileType::Palette},
      {"colormap", cmp, "", FileType::Colormap},
      {"FNT", fntBytes(), "", FileType::Fnt},
      {"FONT", fontBytes(), "", FileType::Font},
      {"PLT with cycles", cyclingPlt(), "", FileType::Palette},
      {"PLT without a count", barePlt(), "", FileType::Palette},
      {"generated CMP", generatedCmp(), "", FileType::Colormap},
      {"colormap tables only", Row(gfxkit::Colormap::kBytes, 3), "", FileType::Colormap},
      // The extension names the formats without a magic number, in any case.
      {"DELT named", deltBytes(), ".DLT", FileType::Delt},
      {"bytes named .anm", text("not much"), ".Anm", FileType::Anim},
      {"bytes named .cmp", Row(10, 1), ".cmp", FileType::Colormap},
      {"bytes named .fon", Row(10, 1), ".fon", FileType::Font},
      {"bytes named .FONT", Row(10, 1), ".FONT", FileType::Font},
      {"bytes named .fnt", Row(10, 1), ".fnt", FileType::Fnt},
      {"FNT named .fon", fntBytes(), ".fon", FileType::Fnt},
      // ... but not over a magic number.
      {"BM named .fme", bmBytes(), ".fme", FileType::Bm},
      {"text", text("just some words\nand a second line\n"), "", FileType::Unknown},
      {"text named .txt", text("notes\n"), ".txt", FileType::Unknown},
      {"nothing", {}, "", FileType::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing the names instead of the enum values makes a failure print readable types.
    EXPECT_EQ(gfxkit::fileTypeName(gfxkit::fileTypeOf(c.bytes, c.extension)), gfxkit::fileTypeName(c.type));
  }
}

// The bytes start as valid files from the builders above and get one small change, so that change
// alone must stop the match. Most checks are EXPECT_NE because they only rule types out; the font
// alone is required to be Unknown.
TEST(FileTypeApi, NearMissesOfTheLayoutsAreOfNoType) {
  Row delt = deltBytes();
  delt.push_back(0);  // a byte after the end word
  Row anim = animBytes();
  anim.pop_back();  // the last member cut short
  // The cell is plain (0) so that its last byte is a pixel; in a coded cell it would belong to a
  // column's code.
  Row fme = gfxkit::encodeFmeFile({{picture(10, 12, 3), 0}, -5, -12, 0});
  fme.resize(fme.size() - 1);  // a plain cell missing its last pixel
  Row film = filmBytes();
  // Recognition by layout is stricter than reading: decodeFilmFile takes a FILM of another version
  // and only warns, but without a name such bytes must not pass for a FILM.
  film[0] = 5;  // another version
  Row wideDelt = deltBytes();
  wideDelt[0] = 0xFF;  // left beyond right
  Row font = fontBytes();
  font.push_back(0);  // a byte after the last glyph
  Row plt = cyclingPlt();
  plt.pop_back();  // the last cycle cut short
  EXPECT_EQ(gfxkit::fileTypeOf(font), FileType::Unknown);
  EXPECT_NE(gfxkit::fileTypeOf(plt), FileType::Palette);
  Row fnt = fntBytes();
  fnt[2] = 'X';  // no magic
  EXPECT_NE(gfxkit::fileTypeOf(fnt), FileType::Fnt);
  // The five damaged files are checked against all four types, so a near miss of one layout may
  // not slip into another either.
  for (const Row& bytes : {delt, anim, fme, film, wideDelt}) {
    EXPECT_NE(gfxkit::fileTypeOf(bytes), FileType::Delt);
    EXPECT_NE(gfxkit::fileTypeOf(bytes), FileType::Anim);
    EXPECT_NE(gfxkit::fileTypeOf(bytes), FileType::Fme);
    EXPECT_NE(gfxkit::fileTypeOf(bytes), FileType::Film);
  }
  // Each of them is what its name says.
  EXPECT_EQ(gfxkit::fileTypeOf(film, ".flm"), FileType::Film);
  // The extension decides without the layout check, and its case does not matter: this FME still
  // lacks its last pixel.
  EXPECT_EQ(gfxkit::fileTypeOf(fme, ".FME"), FileType::Fme);
}

// A palette's form, as the Python module reads the file: a PLT by its name or by its layout alone.
TEST(FileTypeApi, ThePaletteFormOfAFile) {
  struct FormCase {
    std::string what;
    Row bytes;
    std::string extension;
    PaletteForm form;
  };
  // The same bytes serve three rows, so only the extension changes the answer: none and .PLT give
  // Plt, while .pal gives Pal. The JASC-PAL row shows the opposite case, where the content wins
  // over the name .plt.
  const Row plt = paletteBytes(PaletteForm::Plt);
  const std::vector<FormCase> cases = {
      {"PLT", plt, "", PaletteForm::Plt},
      {"PLT named", plt, ".PLT", PaletteForm::Plt},
      {"PLT with cycles", cyclingPlt(), "", PaletteForm::Plt},
      {"PLT without a count", barePlt(), "", PaletteForm::Plt},
      {"PAL", paletteBytes(PaletteForm::Pal), "", PaletteForm::Pal},
      {"ACT", paletteBytes(PaletteForm::Act), "", PaletteForm::Act},
      {"GIMP", paletteBytes(PaletteForm::Gimp), "", PaletteForm::Gimp},
      {"JASC-PAL named .plt", paletteBytes(PaletteForm::Jasc), ".plt", PaletteForm::Jasc},
      // A name of another palette form reads the bytes as the programs read that form.
      {"PLT named .pal", plt, ".pal", PaletteForm::Pal},
      {"a PAL named .plt", paletteBytes(PaletteForm::Pal), ".plt", PaletteForm::Plt},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gfxkit::paletteFormOfFile(c.bytes, c.extension), c.form);
  }
}

}  // namespace
