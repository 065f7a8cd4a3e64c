/*
 * Checks how gfxkit reads a palette from disk, what its built-in palette holds, and how one
 * palette's colours are mapped onto another's. The loading tests write small files made by the
 * helpers below into a folder, call loadPalette with that folder's context and compare the status,
 * the console text and the palette. The PaletteLoader argument matters there: it decides which
 * directory is searched, whether a partial PLT is accepted and whether a PLT is recognised at all.
 * The conversion tests need no files: they build palettes in memory, check the index map from
 * conversionMap, then the picture rewritten by convertPicture.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/datafile.h"
#include "cli/palette_file.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using gfxkit::PaletteLoader;

using testkit::Folder;

// Holds 256 RGB triples with no header. Values up to 63 make a valid PAL, and the loader scales
// them by 4, so a fill of 1 loads as filled(4).
std::vector<uint8_t> palFile(uint8_t fill) { return std::vector<uint8_t>(768, fill); }

// Builds a PLT: the first and last index, then three bytes for each entry in that inclusive range.
// For 16..31 that is 2 + 16 * 3 = 50 bytes. A reversed range gets the two range bytes alone, which
// also keeps the unsigned subtraction from wrapping to a huge size.
std::vector<uint8_t> pltFile(unsigned first, unsigned last, uint8_t fill) {
  std::vector<uint8_t> b(last >= first ? 2 + (last - first + 1) * 3 : 2, fill);
  b[0] = uint8_t(first);
  b[1] = uint8_t(last);
  return b;
}

gfxkit::Palette filled(uint8_t v) {
  gfxkit::Palette p;
  p.rgb.fill(v);
  return p;
}

TEST(CommonPalette, PalFilesAreMultipliedByFour) {
  Folder f;
  std::vector<uint8_t> pal = palFile(1);
  // The corners of the 6-bit range, and the very last byte, show that scaling covers the whole
  // palette: 63 becomes 252, 31 becomes 124 and 0 stays 0.
  pal[0] = 63, pal[1] = 0, pal[2] = 31, pal[767] = 63;
  pal.push_back(99);  // anything after 768 bytes is ignored
  testkit::writeFile(f.dir / "secbase.pal", pal);
  gfxkit::Palette p;
  ASSERT_EQ(gfxkit::loadPalette(f.ctx, "SECBASE", ".pal", p, PaletteLoader::Packer), gfxkit::kOk);
  gfxkit::Palette expected = filled(4);
  expected.rgb[0] = 252, expected.rgb[1] = 0, expected.rgb[2] = 124, expected.rgb[767] = 252;
  EXPECT_EQ(p, expected);
  EXPECT_EQ(f.console(), "");

  // A component above 63 is no PAL's (and not an ACT's, in a file of another size): an error
  // that names the file, and the palette stays as it was.
  pal[3] = 64;
  testkit::writeFile(f.dir / "high.pal", pal);
  EXPECT_EQ(gfxkit::loadPalette(f.ctx, "HIGH", ".pal", p, PaletteLoader::Packer), gfxkit::kFail);
  EXPECT_EQ(f.console(),
            "Error: Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected) file: HIGH.pal\n");
  // The palette still holds the result of the first load, so a loader that stored components
  // before finding the bad one would be caught here.
  EXPECT_EQ(p, expected);
  // Empties the captured output so that the next comparison sees only its own message.
  f.out.str("");

  // A short PAL is a read fault.
  testkit::writeFile(f.dir / "short.pal", std::vector<uint8_t>(767, 1));
  EXPECT_EQ(gfxkit::loadPalette(f.ctx, "SHORT", ".pal", p, PaletteLoader::Dumper), gfxkit::kFail);
  EXPECT_EQ(f.console(), "Error: Read fault file: SHORT.pal\n");
  f.out.str("");

  // No such file was written. The open failure has its own wording, with neither the "Error: "
  // prefix nor a line end.
  EXPECT_EQ(gfxkit::loadPalette(f.ctx, "NONE", ".pal", p, PaletteLoader::Dumper), gfxkit::kFail);
  EXPECT_EQ(f.out.str(), "Error opening file NONE.pal");
}

// A PLT covering 0..255 loads with its bytes unscaled under the three loaders tried. For a partial
// range, Packer and SpriteDumper refuse the file, while Dumper warns and replaces just the entries
// in the range.
TEST(CommonPalette, PltFullAndRangeForms) {
  const gfxkit::Palette before = filled(7);
  struct Case {
    PaletteLoader loader;
    std::vector<uint8_t> file;
    gfxkit::Status status;
    std::string console;
    gfxkit::Palette after;
  };
  gfxkit::Palette range16 = before;
  // Entries 16..31 occupy bytes 16 * 3 = 48 up to, but not including, 32 * 3 = 96; the rest must
  // keep the value 7 from before the load.
  std::fill(range16.rgb.begin() + 48, range16.rgb.begin() + 96, 200);
  const std::string notFull = "Error: Not full pallette file: P.PLT\n";
  const std::vector<uint8_t> full = pltFile(0, 255, 9);
  // Edge rows: a one-byte file lacks even a complete range and counts as not full; a reversed
  // range 31..16 succeeds under Dumper but changes nothing; 100 bytes of a full file leave 98 of
  // 768 colour bytes, a read fault. In the last row the range 16..31 needs 48 colour bytes and has
  // 2, so the warning comes first and the error follows on the same line, because the warning has
  // no line end.
  const Case cases[] = {
      {PaletteLoader::Packer, pltFile(0, 255, 200), gfxkit::kOk, "", filled(200)},
      {PaletteLoader::SpriteDumper, pltFile(0, 255, 201), gfxkit::kOk, "", filled(201)},
      {PaletteLoader::Dumper, pltFile(0, 255, 202), gfxkit::kOk, "", filled(202)},
      {PaletteLoader::Packer, pltFile(16, 31, 200), gfxkit::kFail, notFull, before},
      {PaletteLoader::SpriteDumper, pltFile(0, 254, 200), gfxkit::kFail, notFull, before},
      {PaletteLoader::Packer, {0}, gfxkit::kFail, notFull, before},
      {PaletteLoader::Dumper, pltFile(16, 31, 200), gfxkit::kOk, "Warning: Not a full pallette P.PLT",
       range16},
      {PaletteLoader::Dumper, pltFile(31, 16, 200), gfxkit::kOk, "Warning: Not a full pallette P.PLT",
       before},
      {PaletteLoader::Packer, std::vector<uint8_t>(full.begin(), full.begin() + 100), gfxkit::kFail,
       "Error: Read fault file: P.PLT\n", before},
      {PaletteLoader::Dumper,
       {16, 31, 1, 2},
       gfxkit::kFail,
       "Warning: Not a full pallette P.PLTError: Read fault file: P.PLT\n",
       before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.loader) << " size " << c.file.size() << " " << c.console);
    // A new folder for each row keeps one row's console text out of the next comparison.
    Folder f;
    testkit::writeFile(f.dir / "p.plt", c.file);
    gfxkit::Palette p = before;
    EXPECT_EQ(gfxkit::loadPalette(f.ctx, "P.PLT", ".pal", p, c.loader), c.status);
    EXPECT_EQ(f.console(), c.console);
    // The palette is compared only after a successful load, so the last column has no effect in
    // rows that expect kFail.
    if (c.status == gfxkit::kOk) {
      EXPECT_EQ(p, c.after);
    }
  }
}

TEST(CommonPalette, FormatChoice) {
  // The same bytes read differently: as PLT the first two bytes are the range 0..255 and the
  // rest is used as stored; as PAL they are refused, the 255 being no 6-bit component.
  std::vector<uint8_t> bytes = pltFile(0, 255, 10);
  gfxkit::Palette asPlt = filled(10);
  struct Case {
    std::string file, name, defaultExt;
    PaletteLoader loader;
    bool plt;
  };
  // The extension in the name decides, in either letter case; the default extension decides when
  // the name has none or has an unknown one such as .COL. SpritePacker is the exception: it reads
  // even X.PLT as a PAL.
  const Case cases[] = {
      {"secbase.pal", "SECBASE", ".pal", PaletteLoader::Packer, false},
      {"brf-jan.plt", "BRF-JAN.PLT", ".pal", PaletteLoader::Packer, true},
      {"x.col", "X.COL", ".plt", PaletteLoader::Dumper, true},
      {"x.pal", "X.PAL", ".plt", PaletteLoader::Dumper, false},
      {"x.plt", "X", ".plt", PaletteLoader::SpriteDumper, true},
      {"x.col", "X.COL", ".pal", PaletteLoader::Dumper, false},
      {"x.plt", "X.PLT", ".pal", PaletteLoader::SpritePacker, false},
      {"x.plt", "x.Plt", ".pal", PaletteLoader::Dumper, true},
  };
  for (const Case& c : cases) {
    Folder f;
    testkit::writeFile(f.dir / c.file, bytes);
    gfxkit::Palette p;
    ASSERT_EQ(gfxkit::loadPalette(f.ctx, c.name, c.defaultExt, p, c.loader),
              c.plt ? gfxkit::kOk : gfxkit::kFail)
        << c.name << c.defaultExt;
    if (c.plt) {
      EXPECT_EQ(p, asPlt) << c.name << ' ' << c.defaultExt;
    } else {
      // Searches for the start of the message only, since the text after it names a different file
      // from row to row.
      EXPECT_NE(f.console().find("Error: Not a palette"), std::string::npos) << c.name << ' ' << c.defaultExt;
    }
  }
}

TEST(CommonPalette, LoadersOpenThroughTheirDirectories) {
  Folder f;
  fs::create_directories(f.dir / "in");
  fs::create_directories(f.dir / "pals");
  // The two files share a name and differ in fill, so the loaded value tells which one was opened:
  // 1 * 4 = 4 for "in", 2 * 4 = 8 for "pals".
  testkit::writeFile(f.dir / "in" / "game.pal", palFile(1));
  testkit::writeFile(f.dir / "pals" / "game.pal", palFile(2));
  // The first member is the input directory and the third the palette directory. They are given in
  // upper case with a backslash, so opening must also map them to the lower-case directories on
  // disk.
  f.ctx.dirs = {"IN\\", "", "PALS\\"};
  const std::pair<PaletteLoader, uint8_t> cases[] = {{PaletteLoader::Packer, 8},
                                                     {PaletteLoader::Dumper, 4},
                                                     {PaletteLoader::SpritePacker, 8},
                                                     {PaletteLoader::SpriteDumper, 4}};
  for (const auto& [loader, value] : cases) {
    gfxkit::Palette p;
    ASSERT_EQ(gfxkit::loadPalette(f.ctx, "GAME", ".pal", p, loader), gfxkit::kOk) << int(loader);
    EXPECT_EQ(p, filled(value)) << int(loader);
  }
  // The packers fall back to the input directory when no palette directory is set.
  f.ctx.dirs.palDir.clear();
  gfxkit::Palette p;
  ASSERT_EQ(gfxkit::loadPalette(f.ctx, "GAME", ".pal", p, PaletteLoader::Packer), gfxkit::kOk);
  // The value 4 proves that the file came from "in", although pals/game.pal still exists.
  EXPECT_EQ(p, filled(4));
  EXPECT_EQ(f.console(), "");
}

TEST(CommonPalette, DefaultPaletteHasTheDescribedShape) {
  const gfxkit::Palette& d = gfxkit::defaultPalette();
  // Compares addresses: repeated calls must return a reference to one and the same palette.
  EXPECT_EQ(&d, &gfxkit::defaultPalette());
  // Components are 6-bit values times 4, so the two low bits have to be clear.
  for (unsigned i = 0; i < 768; ++i) EXPECT_EQ(d.rgb[i] % 4, 0) << i;
  struct Entry {
    unsigned index, r, g, b;  // 6-bit values
  };
  // Sample entries, many of them at the ends of colour ramps. Entry 5, for instance, is 21, 48, 63
  // here and must read back as 84, 192, 252.
  const Entry ends[] = {
      {0, 0, 0, 0},      {1, 63, 63, 63},   {2, 52, 59, 63},   {5, 21, 48, 63}, {6, 63, 0, 0},
      {9, 17, 0, 0},     {10, 0, 63, 0},    {14, 0, 13, 0},    {15, 0, 22, 63}, {18, 0, 1, 35},
      {19, 62, 56, 24},  {23, 45, 11, 1},   {32, 58, 58, 58},  {63, 7, 7, 7},   {64, 25, 27, 33},
      {79, 0, 0, 0},     {80, 63, 57, 44},  {95, 9, 5, 0},     {96, 56, 27, 3}, {111, 14, 5, 0},
      {112, 32, 57, 25}, {128, 63, 53, 50}, {151, 18, 3, 0},   {152, 0, 0, 63}, {159, 0, 0, 19},
      {160, 63, 0, 0},   {167, 14, 0, 0},   {168, 63, 32, 0},  {175, 20, 6, 0}, {176, 48, 28, 17},
      {192, 46, 58, 63}, {207, 0, 32, 55},  {208, 25, 27, 33}, {238, 0, 0, 0},  {239, 0, 0, 0},
      {240, 0, 0, 36},   {254, 0, 0, 0},    {255, 63, 63, 63},
  };
  for (const Entry& e : ends) {
    EXPECT_EQ(d.entry(e.index)[0], 4 * e.r) << e.index;
    EXPECT_EQ(d.entry(e.index)[1], 4 * e.g) << e.index;
    EXPECT_EQ(d.entry(e.index)[2], 4 * e.b) << e.index;
  }
  // Indices 24 to 31 are all the same magenta; conversionMap never picks these indices as targets.
  for (unsigned i = 24; i <= 31; ++i) {
    EXPECT_EQ(d.entry(i)[0], 252);
    EXPECT_EQ(d.entry(i)[1], 0);
    EXPECT_EQ(d.entry(i)[2], 252);
  }
  // The grey ramp and the pure blues fall from their first entry to their last.
  for (unsigned i = 33; i <= 63; ++i) {
    // Equal neighbours are allowed in the grey ramp, whereas the blues further down must fall
    // strictly.
    EXPECT_LE(d.entry(i)[0], d.entry(i - 1)[0]) << i;
    EXPECT_EQ(d.entry(i)[0], d.entry(i)[1]) << i;
    EXPECT_EQ(d.entry(i)[1], d.entry(i)[2]) << i;
  }
  for (unsigned i = 153; i <= 159; ++i) EXPECT_LT(d.entry(i)[2], d.entry(i - 1)[2]) << i;
}

// Candidates when every target entry is the same colour: the lowest candidate always wins.
TEST(CommonPalette, ConversionCandidatesAndTies) {
  struct Case {
    bool solid, allowLight, exclude;
    uint8_t background;
    uint8_t chosen;
  };
  // Candidates start as 0 and 32..255. The solid flag removes 0, allowLight adds 1..23, and
  // exclude removes the background index. So solid alone gives 32, solid with 32 excluded gives
  // 33, and solid with light colours and 1 excluded gives 2. Excluding 255 or 24 leaves 0 as the
  // lowest.
  const Case cases[] = {
      {false, false, false, 0, 0}, {false, true, false, 0, 0},  {true, false, false, 0, 32},
      {true, true, false, 0, 1},   {false, false, true, 0, 32}, {false, true, true, 0, 1},
      {true, false, true, 32, 33}, {true, true, true, 1, 2},    {false, false, true, 255, 0},
      {false, false, true, 24, 0},
  };
  const gfxkit::Palette source = testkit::makePicture(1, 1, [](unsigned, unsigned) { return 0; }).palette;
  for (const Case& c : cases) {
    const gfxkit::PaletteConversionSettings s{c.solid, c.allowLight, c.exclude, c.background};
    const auto map = gfxkit::conversionMap(source, filled(77), s);
    for (unsigned i = 0; i < 256; ++i)
      ASSERT_EQ(map[i], c.chosen) << c.solid << c.allowLight << c.exclude << int(c.background) << " colour "
                                  << i;
  }
}

TEST(CommonPalette, ConversionNeverUsesExcludedColours) {
  // The target holds, at every index, a colour of the source: each colour has an exact match
  // somewhere, and a second, farther one at its twin index 128 apart.
  gfxkit::Palette source, target;
  for (unsigned i = 0; i < 256; ++i) {
    // Blue 1 against the target's 0: foreign colours, so that no index is kept for its own sake.
    source.entry(i)[0] = uint8_t(i), source.entry(i)[1] = uint8_t(255 - i), source.entry(i)[2] = 1;
    target.entry(i)[0] = uint8_t(i), target.entry(i)[1] = uint8_t(255 - i), target.entry(i)[2] = 0;
  }
  struct Case {
    bool solid, allowLight, exclude;
    uint8_t background;
  };
  const Case cases[] = {{false, false, false, 0}, {true, false, false, 0},   {true, true, false, 0},
                        {false, true, false, 0},  {false, false, true, 255}, {false, false, true, 0},
                        {true, true, true, 100}};
  for (const Case& c : cases) {
    const gfxkit::PaletteConversionSettings s{c.solid, c.allowLight, c.exclude, c.background};
    const auto map = gfxkit::conversionMap(source, target, s);
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned m = map[i];
      // Restates the candidate rule independently of conversionMap; a change to the reserved
      // ranges there must be repeated here and in iAllowed below.
      const bool allowed = !(m >= 24 && m <= 31) && !(m >= 1 && m <= 23 && !c.allowLight) &&
                           !(m == 0 && c.solid) && !(c.exclude && m == c.background);
      EXPECT_TRUE(allowed) << "colour " << i << " -> " << m;
      // Target entry i differs from source colour i by 1 in blue only, while other entries differ
      // in red and green as well, so an allowed i must map to itself. For a barred i, such as 24,
      // the test asks only that the chosen index is allowed.
      if (allowed && m == i) continue;
      // An allowed exact match is always taken; otherwise the nearest allowed colour.
      const bool iAllowed = !(i >= 24 && i <= 31) && !(i >= 1 && i <= 23 && !c.allowLight) &&
                            !(i == 0 && c.solid) && !(c.exclude && i == c.background);
      EXPECT_FALSE(iAllowed) << "colour " << i << " -> " << m;
    }
  }
  // White goes to the first index among 0 and 32..255 nearest to it; ties go to the lower index.
  gfxkit::Palette t = filled(0);
  t.entry(5)[0] = t.entry(5)[1] = t.entry(5)[2] = 255;  // exact, but a light colour
  t.entry(40)[0] = 250, t.entry(40)[1] = t.entry(40)[2] = 255;
  t.entry(41)[0] = t.entry(41)[1] = 255, t.entry(41)[2] = 250;  // same distance as 40
  gfxkit::Palette white = filled(255);
  // Default settings bar the exact match at 5, and of the equally near 40 and 41 the lower wins.
  // Looking at one map element is enough, because the 256 source colours are identical.
  EXPECT_EQ(gfxkit::conversionMap(white, t, {})[0], 40);
  EXPECT_EQ(gfxkit::conversionMap(white, t, {false, true, false, 0})[0], 5);
}

TEST(CommonPalette, ConvertPicture) {
  std::ostringstream out;
  gfxkit::ToolContext ctx(out);
  // Gives the eight pixels eight different indices, 0 to 7, so that a wrong mapping or row order
  // shows up.
  gfxkit::Picture p = testkit::makePicture(4, 2, [](unsigned x, unsigned y) { return x + 4 * y; });
  gfxkit::Palette target = filled(200);
  // Source reds run 0, 30, ... 210 and their partners 1, 31, ... 211, so the partner is 1 away and
  // its neighbours 29 or 31. The partners sit at 248..255, which default settings permit as
  // targets.
  for (unsigned i = 0; i < 8; ++i) {
    p.palette.entry(i)[0] = uint8_t(i * 30);
    p.palette.entry(i)[1] = p.palette.entry(i)[2] = 0;
    // Each colour's nearest lies at 255 - i.
    target.entry(255 - i)[0] = uint8_t(i * 30 + 1);
    target.entry(255 - i)[1] = target.entry(255 - i)[2] = 0;
  }
  gfxkit::convertPicture(ctx, p, target, {});
  EXPECT_EQ(out.str(), "Converting palette...\r\n");
  EXPECT_EQ(p.palette, target);
  // Pixels are stored bottom row first, hence the 1 - y: memory begins with source indices 4..7,
  // which become 251, 250, 249, 248.
  std::vector<uint8_t> expected;
  for (unsigned y = 0; y < 2; ++y)
    for (unsigned x = 0; x < 4; ++x) expected.push_back(uint8_t(255 - (x + 4 * (1 - y))));
  EXPECT_EQ(p.pixels, expected);
}

}  // namespace
