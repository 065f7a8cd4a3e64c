// PLT palettes whole: the range, the colours, the count byte and the colour cycles come back and
// are written back byte for byte; the PLT the suite writes has its count byte; damaged PLTs are
// refused with their results; the game's limits on cycles and menus are warned of.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "gfxkit/formats/plt.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using gfxkit::GameLimit;
using gfxkit::PaletteCycle;
using gfxkit::PltFile;
using testkit::Bytes;
using Row = std::vector<uint8_t>;

// A cut scene's palette: colours 16 to 47 (component i of colour c: c * 3 + i), then two cycles
// (rate 100 over 16..23, rate 0x1234 over 40..47).
Row cutScenePlt() {
  Bytes b;
  b.u8(16).u8(47);
  for (unsigned c = 16; c <= 47; ++c)
    for (unsigned i = 0; i < 3; ++i) b.u8(c * 3 + i);
  b.u8(2).u16(100).u8(16).u8(23).u16(0x1234).u8(40).u8(47);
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

gfxkit::Palette levelColours() {
  gfxkit::Palette p;
  for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = uint8_t(i * 5 + 1);
  return p;
}

TEST(PltApi, ThePltTheSuiteWritesHasItsCountByteAndComesBackWhole) {
  gfxkit::VectorSink sink;
  gfxkit::encodePlt(sink, levelColours());
  const Row bytes(sink.bytes().begin(), sink.bytes().end());
  ASSERT_EQ(bytes.size(), 771u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(bytes.back(), 0);  // no cycles
  EXPECT_EQ(gfxkit::encodePaletteFile({gfxkit::PaletteForm::Plt, levelColours()}), bytes);
  const gfxkit::Decoded<PltFile> plt = gfxkit::decodePltFile(bytes);
  ASSERT_TRUE(plt.ok()) << gfxkit::errorMessage(plt.result);
  EXPECT_EQ(plt->first, 0);
  EXPECT_EQ(plt->last, 255);
  EXPECT_EQ(plt->palette, levelColours());
  EXPECT_TRUE(plt->hasCount);
  EXPECT_TRUE(plt->cycles.empty());
  EXPECT_TRUE(gfxkit::pltWarnings(*plt).empty());
  EXPECT_EQ(gfxkit::encodePltFile(*plt), bytes);
  // A PltFile made from nothing but its colours is the same PLT.
  PltFile made;
  made.palette = levelColours();
  EXPECT_EQ(gfxkit::encodePltFile(made), bytes);
}

TEST(PltApi, ThePartOfTheRangeAndTheCyclesAreWrittenBackByteForByte) {
  const Row bytes = cutScenePlt();
  const gfxkit::Decoded<PltFile> plt = gfxkit::decodePltFile(bytes);
  ASSERT_TRUE(plt.ok()) << gfxkit::errorMessage(plt.result);
  EXPECT_EQ(plt->first, 16);
  EXPECT_EQ(plt->last, 47);
  EXPECT_EQ(plt->palette.entry(16)[0], 48);
  EXPECT_EQ(plt->palette.entry(47)[2], 143);
  EXPECT_EQ(plt->palette.entry(15)[0], 0);  // outside the range: black
  EXPECT_EQ(plt->palette.entry(48)[0], 0);
  EXPECT_TRUE(plt->hasCount);
  EXPECT_EQ(plt->cycles, (std::vector<PaletteCycle>{{100, 16, 23}, {0x1234, 40, 47}}));
  EXPECT_EQ(gfxkit::encodePltFile(*plt), bytes);

  // Bytes after the cycles are kept.
  Row longer = bytes;
  longer.insert(longer.end(), {1, 2, 3});
  const gfxkit::Decoded<PltFile> withTail = gfxkit::decodePltFile(longer);
  ASSERT_TRUE(withTail.ok());
  EXPECT_EQ(withTail->trailing, (Row{1, 2, 3}));
  EXPECT_EQ(gfxkit::encodePltFile(*withTail), longer);

  // A PLT that ends after its colours (as the suite wrote them before) is kept without a count.
  const Row countless = cut(bytes, 2 + 32 * 3);
  const gfxkit::Decoded<PltFile> old = gfxkit::decodePltFile(countless);
  ASSERT_TRUE(old.ok());
  EXPECT_FALSE(old->hasCount);
  EXPECT_EQ(gfxkit::encodePltFile(*old), countless);
}

TEST(PltApi, DamagedPltsGiveTheirErrorWithWhatCameBefore) {
  const Row plt = cutScenePlt();
  const size_t cycles = 2 + 32 * 3 + 1;
  const struct {
    const char* name;
    Row bytes;
    CodecError error;
    size_t cycles;
  } cases[] = {
      {"empty", {}, CodecError::ReadFault, 0},
      {"no last index", cut(plt, 1), CodecError::ReadFault, 0},
      {"last below the first", with(plt, 1, 15), CodecError::PltRange, 0},
      {"colours cut", cut(plt, 50), CodecError::ReadFault, 0},
      {"no cycle", cut(plt, cycles), CodecError::ReadFault, 0},
      {"second cycle cut", cut(plt, plt.size() - 1), CodecError::ReadFault, 1},
      {"a cycle more than the bytes", with(plt, cycles - 1, 3), CodecError::ReadFault, 2},
  };
  for (const auto& c : cases) {
    const gfxkit::Decoded<PltFile> f = gfxkit::decodePltFile(c.bytes);
    EXPECT_EQ(f.result.error, c.error) << c.name;
    EXPECT_EQ(f->cycles.size(), c.cycles) << c.name;
  }
  EXPECT_EQ(gfxkit::errorMessage(gfxkit::decodePltFile(with(plt, 1, 15)).result),
            "Last colour below the first");
  // The colours that are there are read.
  const gfxkit::Decoded<PltFile> colours = gfxkit::decodePltFile(cut(plt, 50));
  EXPECT_EQ(colours->palette.entry(16)[0], 48);
  EXPECT_EQ(colours->palette.entry(31)[2], 95);
  EXPECT_EQ(colours->palette.entry(32)[0], 0);

  // The one shorter piece that reads is the PLT without its count; any changed byte gives a
  // result, and a PLT that decodes is written back to the same bytes.
  for (size_t n = 0; n < plt.size(); ++n)
    EXPECT_EQ(gfxkit::decodePltFile(cut(plt, n)).ok(), n == cycles - 1) << n;
  for (size_t at = 0; at < plt.size(); ++at)
    for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
      const Row bytes = with(plt, at, uint8_t(plt[at] ^ flip));
      const gfxkit::Decoded<PltFile> f = gfxkit::decodePltFile(bytes);
      if (f.ok()) {
        EXPECT_EQ(gfxkit::encodePltFile(*f), bytes) << at;
      }
    }
}

TEST(PltApi, PltsThatCannotBeWrittenAreRefused) {
  auto changed = [](auto change) {
    PltFile f;
    change(f);
    return f;
  };
  const struct {
    const char* name;
    PltFile file;
    std::string_view fault;
  } cases[] = {
      {"last below the first", changed([](PltFile& f) { f.first = 9, f.last = 8; }),
       "Last colour below the first"},
      {"256 cycles", changed([](PltFile& f) { f.cycles.resize(256); }), "More than 255 colour cycles"},
      {"cycles without a count", changed([](PltFile& f) { f.hasCount = false, f.cycles.resize(1); }),
       "Colour cycles or bytes after the colours without a count byte"},
      {"bytes after the colours without a count",
       changed([](PltFile& f) { f.hasCount = false, f.trailing = {1}; }),
       "Colour cycles or bytes after the colours without a count byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gfxkit::pltFileFault(c.file), c.fault) << c.name;
    EXPECT_TRUE(gfxkit::encodePltFile(c.file).empty()) << c.name;
    gfxkit::VectorSink sink;
    EXPECT_FALSE(gfxkit::encodePltFile(sink, c.file)) << c.name;
    EXPECT_EQ(sink.position(), 0u) << c.name;
  }
  PltFile most;
  most.cycles.resize(255, {1, 2, 3});
  EXPECT_EQ(gfxkit::encodePltFile(most).size(), 771u + 255 * 4);
}

TEST(PltApi, ARateOf0MoreThanFourCyclesAndAMenuPaletteNotFrom0AreWarnedOf) {
  PltFile plt = *gfxkit::decodePltFile(cutScenePlt());
  EXPECT_TRUE(gfxkit::pltWarnings(plt).empty());
  EXPECT_EQ(gfxkit::pltWarnings(plt, true),
            (gfxkit::GameWarnings{
                {GameLimit::MenuPalette, "Palette from colour 16, shown from colour 0 in a menu"}}));
  plt.first = 0;
  EXPECT_TRUE(gfxkit::pltWarnings(plt, true).empty());
  plt.cycles = {{5, 1, 2}, {0, 3, 4}, {7, 5, 6}, {0, 7, 8}, {9, 9, 10}};
  EXPECT_EQ(gfxkit::pltWarnings(plt),
            (gfxkit::GameWarnings{{GameLimit::CycleRate, "Colour cycle 2 of rate 0, which crashes the game"},
                                  {GameLimit::CycleRate, "Colour cycle 4 of rate 0, which crashes the game"},
                                  {GameLimit::UnusedCycles, "5 colour cycles, the game uses the first 4"}}));
}

}  // namespace
