/*
 * Writes a 5 x 3 picture as BMP bytes into a temporary folder, opens it through the tools' own
 * input path and expects the same pixels and palette back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/bmp.h"
#include "support/testkit.h"

TEST(Smoke, BmpRoundTrip) {
  testkit::TempDir dir;
  gfx::Picture p = testkit::makePicture(5, 3, [](unsigned x, unsigned y) { return x + 10 * y; });
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(p));
  std::ostringstream out;
  gfx::ToolContext ctx(out, dir.path());
  gfx::DataFile f;
  ASSERT_EQ(gfx::openInput(ctx, f, "A", ".BMP"), gfx::kOk);
  gfx::Picture q;
  ASSERT_EQ(gfx::readBmp(ctx, f, q), gfx::kOk);
  EXPECT_EQ(q.pixels, p.pixels);
  EXPECT_EQ(q.palette, p.palette);
}
