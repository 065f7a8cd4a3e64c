#include <gtest/gtest.h>

#include <vector>

#include "gfxkit/picture.h"
#include "support/testkit.h"

namespace {

// The tiled column copies give exactly what one column at a time gives, for sizes on and off
// the tile edges and for strips that start inside the picture.
TEST(PictureColumns, TiledCopiesMatchColumnAtATime) {
  struct Case {
    unsigned width, height, x0, count;
  };
  const Case cases[] = {{1, 1, 0, 1},      {3, 2, 1, 2},       {64, 64, 0, 64},
                        {130, 67, 0, 130}, {130, 67, 65, 65},  {200, 129, 7, 64},
                        {5, 300, 4, 1},    {300, 5, 100, 150}, {70, 0, 0, 70}};
  for (const Case& c : cases) {
    const gfxkit::Picture p = testkit::makePicture(
        c.width, c.height, [](unsigned x, unsigned y) { return (x * 7 + y * 13 + (x ^ y)) & 0xFF; });
    std::vector<uint8_t> expected(size_t(c.count) * c.height);
    for (unsigned k = 0; k < c.count; ++k)
      gfxkit::extractColumn(p, c.x0 + k, expected.data() + size_t(k) * c.height);
    std::vector<uint8_t> columns(expected.size(), 0xEE);
    gfxkit::extractColumns(p, c.x0, c.count, columns.data());
    EXPECT_EQ(columns, expected) << c.width << " x " << c.height << " from " << c.x0;

    // Storing the columns into a blank picture of the same size gives those columns back and
    // leaves every other pixel alone.
    gfxkit::Picture back;
    back.width = p.width;
    back.height = p.height;
    back.pixels.assign(p.pixels.size(), 0x5A);
    gfxkit::storeColumns(back, c.x0, c.count, columns.data());
    for (unsigned y = 0; y < c.height; ++y)
      for (unsigned x = 0; x < c.width; ++x) {
        const bool inside = x >= c.x0 && x < c.x0 + c.count;
        const size_t i = size_t(y) * c.width + x;
        ASSERT_EQ(back.pixels[i], inside ? p.pixels[i] : 0x5A) << x << "," << y;
      }
  }
}

}  // namespace
