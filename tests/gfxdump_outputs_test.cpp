// GFXDUMP never lands a picture on a file it is still using, and ending from the preview leaves
// no empty picture behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/gfxdump_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace gfxdumptest;

// The 17-byte DELT of one pixel of colour 5 at (10, 20).
std::vector<uint8_t> pixelDelt() {
  return testkit::Bytes().u16(10).u16(20).u16(10).u16(20).u16(2).u16(10).u16(20).u8(5).u16(0).v;
}

TEST(GfxdumpOutputs, EscInTheDeltPreviewLeavesNoPicture) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "sec.dlt", pixelDelt());
  FakeScreen screen;
  screen.keys = {kEsc};
  DumpRun run = runDump(dir, " /s sec.dlt", &screen);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(screen.frames.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "sec.bmp"));
}

TEST(GfxdumpOutputs, PictureNamedLikeTheMakefileOrTheInputIsRefused) {
  testkit::TempDir dir;
  const gfxkit::Picture p = testkit::makePicture(4, 3, [](unsigned x, unsigned y) { return 1 + x + y; });
  testkit::writeFile(dir / "e.bm", singleBm(p));
  testkit::writeFile(dir / "d.dlt", pixelDelt());
  struct Case {
    const char* tail;
    const char* console;
    const char* untouched;  // the file that must keep its bytes
  };
  const Case cases[] = {
      {" /m e.bm e.txt", "Error creating file E.TXT", nullptr},
      {" /m d.dlt d.txt", "Error creating file D.TXT", nullptr},
      {" e.bm e.bm", "Error creating file E.BM", "e.bm"},
      {" d.dlt d.dlt", "Error creating file D.DLT", "d.dlt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::vector<uint8_t> before =
        c.untouched ? testkit::readFile(dir / c.untouched) : std::vector<uint8_t>{};
    DumpRun run = runDump(dir, c.tail);
    EXPECT_EQ(run.console, c.console);
    if (c.untouched) {
      EXPECT_EQ(testkit::readFile(dir / c.untouched), before);
    }
    fs::remove(dir / "e.txt");
    fs::remove(dir / "d.txt");
  }
  // The makefile that was refused as a picture holds no picture bytes; left empty by the failed
  // dump, it is not left behind at all (it would stop the next run with "exists!").
  (void)runDump(dir, " /m e.bm e.txt");
  EXPECT_FALSE(fs::exists(dir / "e.txt"));
}

}  // namespace
