// The sheet's rules both programs share: the counts an entry can have, the patterns that name a
// file a cell, cutting cells, and the layout of the WAX a sheet gives.
#include "cli/sprite_sheet.h"

#include <gtest/gtest.h>

#include "support/testkit.h"

namespace {

// The expected counts default to 5, the value the counts start with, so a row with a fault checks
// that both are untouched and an accepted row must overwrite them. Numbers may be hexadecimal: $20
// is 32 and $1F is 31.
TEST(SheetCounts, OnlyWhatAWaxEntryCanHold) {
  struct Case {
    const char *views, *frames;
    std::string fault;  // empty: accepted
    unsigned wantViews = 5, wantFrames = 5;
  } cases[] = {
      {"1", "1", "", 1, 1},
      {"8", "32", "", 8, 32},
      {"32", "7", "", 32, 7},
      {"$20", "$1F", "", 32, 31},
      {"4", "2", "Views must be 1, 8 or 32: 4"},
      {"0", "2", "Views must be 1, 8 or 32: 0"},
      {"", "2", "Views must be 1, 8 or 32: "},
      {"8X", "2", "Views must be 1, 8 or 32: 8X"},
      {"-8", "2", "Views must be 1, 8 or 32: -8"},
      {"8", "0", "Frames must be 1 to 32: 0"},
      {"8", "33", "Frames must be 1 to 32: 33"},
      {"8", "", "Frames must be 1 to 32: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.views) + " " + c.frames);
    gfxkit::SheetCounts counts{5, 5};
    EXPECT_EQ(gfxkit::parseSheetCounts(c.views, c.frames, counts), c.fault);
    // A fault leaves the counts as they were.
    EXPECT_EQ(counts.views, c.wantViews);
    EXPECT_EQ(counts.frames, c.wantFrames);
  }
  // One variable is carried through these calls: 7 must give way to 255 and then to 0, the two
  // ends of the range, and the two refused values must leave that 0 standing.
  uint32_t rate = 7;
  EXPECT_EQ(gfxkit::parseSheetRate("255", rate), "");
  EXPECT_EQ(rate, 255u);
  EXPECT_EQ(gfxkit::parseSheetRate("0", rate), "");
  EXPECT_EQ(rate, 0u);
  EXPECT_EQ(gfxkit::parseSheetRate("256", rate), "Frame rate must be 0 to 255: 256");
  EXPECT_EQ(gfxkit::parseSheetRate("fast", rate), "Frame rate must be 0 to 255: fast");
  EXPECT_EQ(rate, 0u);
}

// The name in braces is matched whatever its case, and a digit after it is the width to pad to
// with zeros: {frame3} with frame 7 gives 007, {View2} with view 5 gives 05. A missing brace, a 0
// or an extra letter makes it plain text.
TEST(SheetPatterns, NumbersAsWrittenOrPadded) {
  struct Case {
    std::string pattern;
    unsigned view, frame;
    std::string name;
    bool views, frames;
    std::string plain;  // without its numbers
  } cases[] = {
      {"trooper_v{view}_f{frame}.png", 3, 12, "trooper_v3_f12.png", true, true, "trooper_v_f.png"},
      {"TROOPER_V{VIEW}_F{FRAME}.PNG", 31, 0, "TROOPER_V31_F0.PNG", true, true, "TROOPER_V_F.PNG"},
      {"boom{frame3}.bmp", 0, 7, "boom007.bmp", false, true, "boom.bmp"},
      {"w{View2}-{Frame2}", 5, 10, "w05-10", true, true, "w-"},
      {"{frame1}{frame}", 0, 4, "44", false, true, ""},
      {"walk{view}.pcx", 7, 0, "walk7.pcx", true, false, "walk.pcx"},
      // Braces that are no number are kept as they are.
      {"a{b}{view0}{frames}{frame", 2, 3, "a{b}{view0}{frames}{frame", false, false,
       "a{b}{view0}{frames}{frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(gfxkit::isSheetPattern(c.pattern), c.views || c.frames);
    EXPECT_EQ(gfxkit::patternNamesViews(c.pattern), c.views);
    EXPECT_EQ(gfxkit::patternNamesFrames(c.pattern), c.frames);
    EXPECT_EQ(gfxkit::patternCellName(c.pattern, c.view, c.frame), c.name);
    EXPECT_EQ(gfxkit::patternWithoutNumbers(c.pattern), c.plain);
  }
}

TEST(SheetViews, SlotsOfEachForm) {
  // One view takes all 32 slots, 32 views take one each, and 8 views take four each, turned by two
  // slots. Slot 2 gives 4 / 4 = 1, slot 29 gives 31 / 4 = 7, and slot 30 wraps round to 0.
  for (size_t slot = 0; slot < 32; ++slot) {
    EXPECT_EQ(gfxkit::sheetViewOfSlot(1, slot), 0u);
    EXPECT_EQ(gfxkit::sheetViewOfSlot(32, slot), slot);
    // View 0 looks from the front: slots 30, 31, 0 and 1.
    EXPECT_EQ(gfxkit::sheetViewOfSlot(8, slot), (slot + 2) % 32 / 4) << slot;
  }
  for (unsigned v : {1u, 8u, 32u}) EXPECT_TRUE(gfxkit::sheetViewsAllowed(v));
  // 2, 4 and 16 divide the 32 slots evenly and are refused all the same.
  for (unsigned v : {0u, 2u, 4u, 16u, 33u}) EXPECT_FALSE(gfxkit::sheetViewsAllowed(v));
}

TEST(SheetCells, CutFromTheTopLeft) {
  // A pixel's value spells its row and column, so the cell cut at column 2, row 1 must start with
  // 12 and end, at its third column and second row, with 24. Rows counted from the bottom would
  // show other values.
  const gfxkit::Picture sheet = testkit::makePicture(6, 4, [](unsigned x, unsigned y) { return 10 * y + x; });
  gfxkit::Picture cell;
  ASSERT_TRUE(gfxkit::cutSheetCell(sheet, 2, 1, 3, 2, cell));
  ASSERT_EQ(cell.width, 3);
  ASSERT_EQ(cell.height, 2);
  EXPECT_EQ(cell.palette.rgb, sheet.palette.rgb);
  for (unsigned y = 0; y < 2; ++y)
    for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(cell.topRow(y)[x], 10 * (y + 1) + x + 2);
}

// Each entry a sequence a view, a frame a cell, in order; views 1 show one sequence everywhere.
TEST(SheetWax, RecordsInTheOrderOfTheCells) {
  // The entries set different fields, so those left out show the defaults: entry 0 sets neither x
  // nor y, entry 1 sets x, entry 2 sets y.
  std::vector<gfxkit::SheetEntry> entries(3);
  entries[0].views = 8;
  entries[0].frames = 2;
  entries[0].fr = 6;
  entries[1].views = 1;
  entries[1].frames = 3;
  entries[1].x = -4;
  entries[1].compressed = 0;
  entries[1].ww = 100;
  entries[2].views = 32;
  entries[2].frames = 1;
  entries[2].y = 7;
  // Runs on across the entries, so a cell's colour is its index in the whole file, 0 to 50, and
  // the widths cycle through 2, 3 and 4.
  unsigned seed = 0;
  for (gfxkit::SheetEntry& e : entries)
    for (unsigned i = 0; i < e.views * e.frames; ++i, ++seed)
      e.cells.push_back(testkit::makePicture(2 + seed % 3, 5, [seed](unsigned, unsigned) { return seed; }));
  const gfxkit::WaxFile wax = gfxkit::sheetWax(std::move(entries));
  ASSERT_EQ(wax.entries.size(), 3u);
  ASSERT_EQ(wax.seqs.size(), 8u + 1 + 32);
  ASSERT_EQ(wax.frames.size(), 16u + 3 + 32);
  ASSERT_EQ(wax.cells.size(), wax.frames.size());
  EXPECT_EQ(wax.entries[0].fr, 6u);
  EXPECT_EQ(wax.entries[1].ww, 100);
  EXPECT_EQ(wax.entries[1].fr, gfxkit::wax::kDefaultFr);
  // Sequences are numbered on from entry to entry: entry 0 takes 0 to 7, entry 1's single view is
  // 8, and entry 2 starts at 9.
  for (size_t slot = 0; slot < 32; ++slot) {
    EXPECT_EQ(wax.entries[0].seqs[slot], int32_t((slot + 2) % 32 / 4));
    EXPECT_EQ(wax.entries[1].seqs[slot], 8);
    EXPECT_EQ(wax.entries[2].seqs[slot], 9 + int32_t(slot));
  }
  // View 3 of an entry with 2 frames a view starts at frame 3 * 2 = 6, and the places after its
  // last frame hold kWaxNone. Sequence 8 follows entry 0's 16 frames, so its third frame is 18.
  EXPECT_EQ(wax.seqs[3].frames[0], 6);
  EXPECT_EQ(wax.seqs[3].frames[1], 7);
  EXPECT_EQ(wax.seqs[3].frames[2], gfxkit::kWaxNone);
  EXPECT_EQ(wax.seqs[8].frames[2], 18);
  for (size_t f = 0; f < wax.frames.size(); ++f) {
    SCOPED_TRACE(f);
    const gfxkit::WaxFrame& frame = wax.frames[f];
    const gfxkit::Picture& p = wax.cells[f].picture;
    EXPECT_EQ(frame.cell, int32_t(f));
    EXPECT_EQ(frame.flip, 0);
    EXPECT_EQ(p.pixels[0], f);
    // Without an x the cell is centred on the origin, with half the width rounded down: a width of
    // 3 gives -1. Without a y it ends just above the origin: 5 rows, from -5 to -1.
    EXPECT_EQ(frame.x, f >= 16 && f < 19 ? -4 : -int32_t(p.width / 2));
    EXPECT_EQ(frame.y, f >= 19 ? 7 : -int32_t(p.height));
    EXPECT_EQ(wax.cells[f].compressed, f >= 16 && f < 19 ? 0u : 1u);
  }
  EXPECT_EQ(gfxkit::waxFileFault(wax), "");
}

}  // namespace
