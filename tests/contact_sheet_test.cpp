/*
 * Checks how a set of pictures is laid out, drawn and named as one contact sheet. Planning turns
 * sizes and a pixel limit into a layout of equal boxes; a sheet is then started from that layout,
 * and pictures are placed in it by number. Composing does the whole job for pictures already in
 * memory. The sheet's name is worked out separately, from the file arguments.
 */
#include "cli/contact_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cli/args.h"
#include "support/testkit.h"

namespace {

using gfxkit::ContactSheetLayout;
using gfxkit::PictureSize;

struct LayoutCase {
  std::vector<PictureSize> sizes;
  unsigned columns, rows, boxWidth, boxHeight, width, height;
};

TEST(ContactSheet, ColumnsMakeTheSheetAtLeastAsWideAsItIsHigh) {
  // Boxes stand 2 pixels apart, and the fewest columns that make the width reach the height are
  // taken. For ten pictures of 64 x 64, four columns are 4 * 64 + 3 * 2 = 262 wide and three rows
  // 3 * 64 + 2 * 2 = 196 high.
  const LayoutCase cases[] = {
      {{{30, 20}}, 1, 1, 30, 20, 30, 20},
      {{{10, 10}, {10, 10}, {10, 10}, {10, 10}}, 2, 2, 10, 10, 22, 22},
      // 3 columns would be 196 wide and 262 high.
      {std::vector<PictureSize>(10, {64, 64}), 4, 3, 64, 64, 262, 196},
      {{{100, 10}, {100, 10}, {100, 10}}, 1, 3, 100, 10, 100, 34},
      // Never wide enough: one row.
      {{{1, 400}, {1, 400}, {1, 400}}, 3, 1, 1, 400, 7, 400},
      // The box is the largest width and the largest height, of different pictures.
      {{{30, 5}, {10, 20}}, 2, 1, 30, 20, 62, 20},
      // An empty picture takes its box like any other.
      {{{0, 0}, {8, 8}, {8, 8}, {8, 8}}, 2, 2, 8, 8, 18, 18},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizes.size() << " pictures, the first " << c.sizes[0].width << " x "
                                    << c.sizes[0].height);
    ContactSheetLayout layout;
    ASSERT_TRUE(gfxkit::planContactSheet(c.sizes, UINT64_MAX, layout).ok);
    EXPECT_EQ(layout.count, c.sizes.size());
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.boxWidth, c.boxWidth);
    EXPECT_EQ(layout.boxHeight, c.boxHeight);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
  }
}

// Values tell picture and position apart as long as x stays below 8 and y below 5, since y * 8 + x
// then stays below the step of 40. The 1 keeps them off the background value 0, and the largest
// used is 1 + 120 + 24 + 2 = 147, within a byte.
uint8_t mark(unsigned picture, unsigned x, unsigned y) { return uint8_t(1 + picture * 40 + y * 8 + x); }

TEST(ContactSheet, EachPictureSitsInTheTopLeftCornerOfItsBox) {
  // Boxes of 3 x 4 in three columns (two would make the sheet 8 x 10): at x 0, 5 and 10, y 0 and 6.
  std::vector<gfxkit::Picture> pictures;
  const std::pair<unsigned, unsigned> sizes[] = {{3, 2}, {2, 4}, {1, 1}, {3, 4}};
  for (unsigned i = 0; i < 4; ++i)
    pictures.push_back(testkit::makePicture(sizes[i].first, sizes[i].second,
                                            [=](unsigned x, unsigned y) { return mark(i, x, y); }));
  const unsigned originX[] = {0, 5, 10, 0}, originY[] = {0, 0, 0, 6};
  gfxkit::Palette palette;
  for (size_t i = 0; i < palette.rgb.size(); ++i) palette.rgb[i] = uint8_t(255 - i % 256);

  gfxkit::Picture sheet;
  ASSERT_TRUE(gfxkit::composeContactSheet(pictures, palette, UINT64_MAX, sheet).ok);
  ASSERT_EQ(sheet.width, 13);
  ASSERT_EQ(sheet.height, 10);
  EXPECT_EQ(sheet.palette, palette);
  // Gaps, the rest of each box and the two unused boxes must stay 0. This array runs from the top
  // row down, so it is compared through topRow and not with pixels, which start at the bottom row.
  std::vector<uint8_t> expected(13 * 10, 0);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned y = 0; y < sizes[i].second; ++y)
      for (unsigned x = 0; x < sizes[i].first; ++x)
        expected[(originY[i] + y) * 13 + originX[i] + x] = mark(i, x, y);
  for (unsigned y = 0; y < 10; ++y)
    for (unsigned x = 0; x < 13; ++x) EXPECT_EQ(sheet.topRow(y)[x], expected[y * 13 + x]) << x << ", " << y;
}

TEST(ContactSheet, TooLargeOrEmptySheetsAreRefusedBeforeAllocating) {
  struct Case {
    std::vector<PictureSize> sizes;
    uint64_t maxPixels;
    const char* message;
  };
  // Two 10 x 10 pictures need 22 * 10 = 220 pixels: 219 is refused here and exactly 220 passes
  // below. Pictures without area are refused when no other has any, even though 0 x 5 and 5 x 0
  // would together span a 5 x 5 box.
  const Case cases[] = {
      {{{10, 10}, {10, 10}}, 22 * 10 - 1, "Contact sheet too large: 22 x 10 pixels"},
      // Two columns are 80002 wide: more than a picture can be, whatever the memory.
      {{{40000, 40000}, {40000, 40000}}, UINT64_MAX, "Contact sheet too large: 80002 x 40000 pixels"},
      {{}, UINT64_MAX, "No picture to put on a contact sheet"},
      {{{0, 5}, {5, 0}}, UINT64_MAX, "No picture to put on a contact sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ContactSheetLayout layout;
    const gfxkit::ContactSheetResult result = gfxkit::planContactSheet(c.sizes, c.maxPixels, layout);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(layout.count, 0u) << "the layout is left alone";
  }
  ContactSheetLayout fits;
  EXPECT_TRUE(gfxkit::planContactSheet(std::vector<PictureSize>{{10, 10}, {10, 10}}, 22 * 10, fits).ok);

  const gfxkit::Picture kept = testkit::makePicture(1, 1, [](unsigned, unsigned) { return 9; });
  gfxkit::Picture sheet = kept;
  const std::vector<gfxkit::Picture> pictures(
      2, testkit::makePicture(10, 10, [](unsigned, unsigned) { return 1; }));
  // The sheet would need 220 pixels against a limit of 100, and a refusal must leave the picture
  // passed in with its old content.
  EXPECT_FALSE(gfxkit::composeContactSheet(pictures, gfxkit::Palette{}, 100, sheet).ok);
  EXPECT_EQ(sheet.pixels, kept.pixels);
  EXPECT_EQ(sheet.width, 1);
}

TEST(ContactSheet, PicturesPlacedOneByOneStayInTheirBoxes) {
  // A flow that decodes one picture at a time places each as it comes; one larger than the box
  // the layout was made for is cut to the box.
  ContactSheetLayout layout;
  ASSERT_TRUE(gfxkit::planContactSheet(std::vector<PictureSize>{{2, 2}, {2, 2}}, UINT64_MAX, layout).ok);
  gfxkit::Picture sheet;
  ASSERT_TRUE(gfxkit::startContactSheet(sheet, layout, gfxkit::Palette{}));
  ASSERT_EQ(sheet.width, 6);
  ASSERT_EQ(sheet.height, 2);
  // Numbers count from 0, so picture 1 lands at x = 2 + 2 = 4, and just the top left 2 x 2 of its
  // 25 pixels are copied.
  gfxkit::placeOnContactSheet(
      sheet, layout, 1, testkit::makePicture(5, 5, [](unsigned x, unsigned y) { return mark(0, x, y); }));
  // Number 2 lies outside a layout for two pictures and must draw nothing, so 99 appears nowhere.
  gfxkit::placeOnContactSheet(sheet, layout, 2,
                              testkit::makePicture(2, 2, [](unsigned, unsigned) { return 99; }));
  for (unsigned y = 0; y < 2; ++y)
    for (unsigned x = 0; x < 6; ++x)
      EXPECT_EQ(sheet.topRow(y)[x], x >= 4 ? mark(0, x - 4, y) : 0) << x << ", " << y;
}

}  // namespace

namespace {

TEST(ContactSheet, NamedByFile2UnlessItIsThePalette) {
  struct Case {
    std::vector<std::string> files;
    std::string name;
  };
  // The default name takes up to 6 characters of the first file's base in lower case, without its
  // folder, and adds cs, which keeps it within 8. A second name ending in .PAL or .PLT is the
  // palette if no third follows; the other second names here are returned exactly as given.
  const Case cases[] = {
      {{"BARS.BM"}, "barscs"},
      {{"ZASPIN01.BM"}, "zaspincs"},
      {{"ART\\WALLS\\LONGNAME.WAX"}, "longnacs"},
      {{"A.BM", "SECBASE.PAL"}, "acs"},
      {{"A.DLT", "BRF-JAN.PLT"}, "acs"},
      {{"A.BM", "OUT.PCX"}, "OUT.PCX"},
      {{"A.BM", "D:\\ART\\SHEET"}, "D:\\ART\\SHEET"},
      // With a third name the second is the output, whatever its extension.
      {{"A.BM", "X.PAL", "SECBASE.PAL"}, "X.PAL"},
  };
  for (const Case& c : cases) {
    gfxkit::ArgList args;
    for (size_t i = 0; i < c.files.size(); ++i) args.files[i] = c.files[i];
    EXPECT_EQ(gfxkit::contactSheetName(args), c.name) << c.files.back();
  }
}

}  // namespace
