// SPRDUMP's /G: a WAX on one sheet of a row a view and a column a frame, each cell where its
// frame's offsets put it, and with /M the SHEET makefile that packs it back: the same bytes for a
// WAX made from a sheet, and a warning for each thing another WAX loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sprite_dump/sprdump.h"
#include "gfxkit/palette.h"
#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Program;

uint8_t sheetPixel(unsigned x, unsigned y) {
  const unsigned v = (x * 5 + y * 3 + x * y) % 19;
  return v < 5 ? 0 : uint8_t(32 + (v * 13 + x + 2 * y) % 220);
}

gfxkit::Picture readBack(const fs::path& path, const std::string& dosName) {
  testkit::Reader r(dosName);
  EXPECT_EQ(r.read(testkit::readFile(path)), gfxkit::kOk) << dosName << ": " << r.console();
  return r.picture;
}

// The pixels of a picture, top row first.
std::vector<uint8_t> topDown(const gfxkit::Picture& p) {
  std::vector<uint8_t> pixels;
  for (unsigned y = 0; y < p.height; ++y) pixels.insert(pixels.end(), p.topRow(y), p.topRow(y) + p.width);
  return pixels;
}

struct Trip {
  std::string what;
  std::string statement;  // the SHEET makefile of sheet.bmp
  unsigned width, height;
  std::vector<std::pair<unsigned, unsigned>> entries;  // views and frames: the sheet's rows
  std::string dumpTail = "";                           // after the WAX's name
  std::string sheetName = "spritecs.bmp";
};

const Trip kTrips[] = {
    {"eight views", "SHEET sprite.wax sheet.bmp 8 4 6\n", 40, 96, {{8, 4}}},
    {"every direction one view", "SHEET sprite.wax sheet.bmp 1 5 10\n", 35, 13, {{1, 5}}},
    {"thirty-two views", "SHEET sprite.wax sheet.bmp 32 1 0\n", 3, 64, {{32, 1}}},
    {"fields", "SHEET sprite.wax sheet.bmp 8 2 12 X=-1 Y=4 C=0 WW=$8000 WH=70000\n", 10, 24, {{8, 2}}},
    {"three entries of one sheet",
     "SHEET sprite.wax\nsheet.bmp 8 3 6 C=7\nsheet.bmp 1 1 2\nsheet.bmp 32 2 9 WW=0\n",
     18,
     123,
     {{8, 3}, {1, 1}, {32, 2}}},
    {"a palette and PCX",
     "SHEET sprite.wax sheet.bmp 8 2 6 PAL=1\nPAL arc.pal\n",
     12,
     40,
     {{8, 2}},
     " /x out.pcx arc.pal",
     "out.pcx"},
};

// The sheet as the dump draws it: the cells the entries use, colour 0 in the rest of their rows.
gfxkit::Picture keptCells(const gfxkit::Picture& drawn, const Trip& t) {
  unsigned columns = 0, rows = 0;
  for (const auto& [views, frames] : t.entries) {
    columns = std::max(columns, frames);
    rows += views;
  }
  const unsigned w = drawn.width / columns, h = drawn.height / rows;
  return testkit::makePicture(drawn.width, drawn.height, [&](unsigned x, unsigned y) -> uint8_t {
    unsigned row = y / h;
    for (const auto& [views, frames] : t.entries) {
      if (row < views) return x / w < frames ? drawn.topRow(y)[x] : 0;
      row -= views;
    }
    return 0;
  });
}

TEST(SheetDump, ASheetMadeWaxPacksBackToItsBytes) {
  for (const Trip& t : kTrips) {
    SCOPED_TRACE(t.what);
    testkit::TempDir dir;
    // The sheet drawn in the palette, so that converting it to the palette keeps every index.
    std::vector<uint8_t> pal(768);
    for (size_t i = 0; i < 768; ++i) pal[i] = uint8_t((i * 7 + i / 3) % 64);
    testkit::writeFile(dir / "arc.pal", pal);
    gfxkit::Picture drawn = testkit::makePicture(t.width, t.height, sheetPixel);
    for (size_t i = 0; i < 768; ++i) drawn.palette.rgb[i] = uint8_t(pal[i] * 4);
    testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(drawn));
    testkit::writeText(dir / "make.txt", t.statement);
    const std::string packed = testkit::sprpackIn(dir, " make.txt");
    ASSERT_EQ(packed.find("Error"), std::string::npos) << packed;
    const std::vector<uint8_t> wax = testkit::readFile(dir / "sprite.wax");

    testkit::TempDir work;
    testkit::writeFile(work / "sprite.wax", wax);
    fs::copy_file(dir / "arc.pal", work / "arc.pal");
    const testkit::ConsoleRun dump =
        testkit::runDefault(Program::Sprdump, work, " /g/m sprite.wax" + t.dumpTail);
    EXPECT_EQ(dump.err, "");
    EXPECT_EQ(dump.out, "Saving " + t.sheetName + "\n");
    // The sheet is the one drawn; what sprdump names its makefile rebuilds the same bytes.
    const gfxkit::Picture sheet = readBack(work / t.sheetName, gfxkit::upperCase(t.sheetName));
    ASSERT_EQ(sheet.width, t.width);
    ASSERT_EQ(sheet.height, t.height);
    EXPECT_EQ(topDown(sheet), topDown(keptCells(drawn, t)));
    fs::remove(work / "sprite.wax");
    const testkit::ConsoleRun again = testkit::runDefault(Program::Sprpack, work, " sprite.txt");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(testkit::readFile(work / "sprite.wax"), wax);
  }
}

TEST(SheetDump, TheMakefileNamesEveryRow) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(testkit::makePicture(8, 90, sheetPixel)));
  testkit::writeText(dir / "make.txt", "SHEET walker.wax\nsheet.bmp 8 2 6\nsheet.bmp 1 1 2 C=0 WH=9\n\n");
  ASSERT_EQ(testkit::sprpackIn(dir, " make.txt").find("Error"), std::string::npos);
  EXPECT_EQ(testkit::sprdumpIn(dir, " /g/m walker.wax"), "Saving walkercs.bmp\n");
  EXPECT_EQ(testkit::lf(testkit::readText(dir / "walker.txt")),
            "#Generated by SPRDUMP\n\nSET INDIR\nSET OUTDIR\nSET PALDIR\n\n"
            "# walkercs.bmp: 9 rows of 2 cells of 4 x 10, a row for each view\n"
            "# row 0: entry 0 view 0, sequence 0\n# row 1: entry 0 view 1, sequence 1\n"
            "# row 2: entry 0 view 2, sequence 2\n# row 3: entry 0 view 3, sequence 3\n"
            "# row 4: entry 0 view 4, sequence 4\n# row 5: entry 0 view 5, sequence 5\n"
            "# row 6: entry 0 view 6, sequence 6\n# row 7: entry 0 view 7, sequence 7\n"
            "# row 8: entry 1, every direction, sequence 8\n"
            "SHEET walker.WAX\n"
            "walkercs.bmp 8 2 6  # entry 0\n"
            "walkercs.bmp 1 1 2 C=0 WH=9  # entry 1\n");
}

// A WAX of the long makefile: sequences shared by views, a cell shown plain and mirrored, cells
// of other sizes at other offsets.
const std::string kShared =
    "WAX shared\nWAXES 2\n"
    "0: SEQ8=0,1,1,1,2,3,3,3 FR=6\n"
    "1: SEQ32=4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4 FR=1\n"
    "SEQS 5\n0: FRAMES=0,1\n1: FRAMES=2\n2: FRAMES=3,4\n3: FRAMES=5\n4: FRAMES=6\n"
    "FRAMES 7\n0: CELL=0\n1: CELL=1\n2: CELL=2\n3: CELL=0 X=-1\n4: CELL=1\n5: CELL=2 FLIP=1\n6: CELL=3 Y=2\n"
    "CELLS 4\n0: BMP=a\n1: BMP=b\n2: BMP=c\n3: BMP=d C=0\n\n";

TEST(SheetDump, OtherWaxesAreDrawnAsTheyAreShownAndSaySoWhenTheyDoNotPackBack) {
  testkit::TempDir dir;
  const auto cell = [](unsigned w, unsigned h, unsigned seed) {
    return testkit::makePicture(w, h, [=](unsigned x, unsigned y) { return 32 + seed * 40 + x + 7 * y; });
  };
  const gfxkit::Picture a = cell(4, 6, 0), b = cell(2, 3, 1), c = cell(5, 6, 2), d = cell(3, 2, 3);
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(a));
  testkit::writeFile(dir / "b.bmp", testkit::bmpBytes(b));
  testkit::writeFile(dir / "c.bmp", testkit::bmpBytes(c));
  testkit::writeFile(dir / "d.bmp", testkit::bmpBytes(d));
  testkit::writeText(dir / "long.txt", kShared);
  ASSERT_TRUE(testkit::sprpackIn(dir, " long.txt").ends_with("Done.\n"));

  const testkit::ConsoleRun dump = testkit::runDefault(Program::Sprdump, dir, " /g/m shared.wax");
  const std::string says = "Warning: The sheet packs back to another WAX: ";
  EXPECT_EQ(dump.err,
            says + "a sequence of several rows is packed once for each file: shared.wax\n" + says +
                "a cell of several frames is packed once for each file: shared.wax\n" + says +
                "mirrored frames are packed as drawn, not mirrored file: shared.wax\n" + says +
                "every cell is packed at the sheet's cell size and offsets file: shared.wax\n" + says +
                "views with fewer frames than their entry's longest get empty frames file: shared.wax\n");
  EXPECT_EQ(dump.status, 0);
  // The box holds every frame at its offsets: x from -2 to 3 (c 5 wide at -2, a at -1), y from
  // -6 to 4 (d 2 high at 2).
  const gfxkit::Picture sheet = readBack(dir / "sharedcs.bmp", "SHAREDCS.BMP");
  const unsigned W = 5, H = 10;
  ASSERT_EQ(sheet.width, 2 * W);
  ASSERT_EQ(sheet.height, 9 * H);
  const auto at = [&](unsigned row, unsigned col, int x, int y) {
    return sheet.topRow(unsigned(int(row * H) + y + 6))[unsigned(int(col * W) + x + 2)];
  };
  // Row 0, frame 0: a at (-2, -6); frame 1: b at (-1, -3).
  EXPECT_EQ(at(0, 0, -2, -6), a.topRow(0)[0]);
  EXPECT_EQ(at(0, 0, 1, -1), a.topRow(5)[3]);
  EXPECT_EQ(at(0, 0, 2, -6), 0);
  EXPECT_EQ(at(0, 1, -1, -3), b.topRow(0)[0]);
  // Rows 1 to 3 show sequence 1 (c), row 2 the same as row 1; a single frame leaves column 1 empty.
  for (unsigned row : {1u, 2u, 3u}) EXPECT_EQ(at(row, 0, -2, -6), c.topRow(0)[0]);
  EXPECT_EQ(at(1, 1, 0, -3), 0);
  // Row 4: a moved by x=-1.
  EXPECT_EQ(at(4, 0, -1, -6), a.topRow(0)[0]);
  // Rows 5 to 7: c mirrored in its place.
  EXPECT_EQ(at(5, 0, -2, -6), c.topRow(0)[4]);
  EXPECT_EQ(at(7, 0, 2, -1), c.topRow(5)[0]);
  // Row 8: the one view of entry 1, d at y=2.
  EXPECT_EQ(at(8, 0, -1, 2), d.topRow(0)[0]);
  EXPECT_EQ(at(8, 0, 1, 3), d.topRow(1)[2]);

  // What it packs back to shows every frame as the sheet does: its own sheet is the same, and
  // that WAX packs back to its bytes.
  testkit::TempDir work;
  fs::copy_file(dir / "sharedcs.bmp", work / "sharedcs.bmp");
  fs::copy_file(dir / "shared.txt", work / "shared.txt");
  ASSERT_EQ(testkit::runDefault(Program::Sprpack, work, " shared.txt").status, 0);
  fs::rename(work / "sharedcs.bmp", work / "first.bmp");
  const testkit::ConsoleRun second = testkit::runDefault(Program::Sprdump, work, " /g shared.wax");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(testkit::readFile(work / "sharedcs.bmp"), testkit::readFile(work / "first.bmp"));
}

// What only the bytes hold: the sheet says it is not kept.
TEST(SheetDump, RecordsOutsideSprpacksLayoutAreSaid) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(testkit::makePicture(6, 16, sheetPixel)));
  testkit::writeText(dir / "make.txt", "SHEET s.wax sheet.bmp 8 2 6\n");
  ASSERT_EQ(testkit::sprpackIn(dir, " make.txt").find("Error"), std::string::npos);
  const std::vector<uint8_t> wax = testkit::readFile(dir / "s.wax");
  struct Case {
    std::string what;
    size_t at;
    uint32_t value;
    std::string lost;
  } cases[] = {
      {"the entry in header slot 3", 32 + 12, 160, "the records are not laid out as SPRPACK lays them out"},
      {"a frame rate of 300", 160 + 8, 300, "frame rate above 255"},
      {"a frame of no cell", 160 + 156 + 8 * 144 + 12, 0,
       "frames without a cell are packed with an empty one"},
      // The first cell coded with another flag than the others.
      {"cells of two C= values", 160 + 156 + 8 * 144 + 16 * 32 + 8, 2,
       "the cells of an entry are packed with its first cell's C="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> changed = wax;
    gfxkit::store32(&changed[c.at], c.value);
    if (c.at == 32 + 12) gfxkit::store32(&changed[32], 0);
    testkit::writeFile(dir / "s.wax", changed);
    EXPECT_EQ(testkit::sprdumpIn(dir, " /g s.wax"),
              "Warning: The sheet packs back to another WAX: " + c.lost + " file: S.WAX\nSaving scs.bmp\n");
  }
}

// SPRDUMP with a run limit on the pixels of a picture.
std::string dumpWithLimit(const testkit::TempDir& dir, const std::string& tail, uint64_t maxPixels) {
  std::ostringstream out;
  gfxkit::SpriteDumperContext ctx(out, dir.path());
  ctx.maxPixels = maxPixels;
  gfxkit::runSprdump(ctx, tail);
  return testkit::lf(out.str());
}

// Damaged records and cells: an error line and no outputs, or a sheet with its warnings.
TEST(SheetDump, DamagedBytesGiveACleanErrorOrASheet) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(testkit::makePicture(6, 16, sheetPixel)));
  testkit::writeText(dir / "make.txt", "SHEET s.wax sheet.bmp 8 2 6\n");
  ASSERT_EQ(testkit::sprpackIn(dir, " make.txt").find("Error"), std::string::npos);
  const std::vector<uint8_t> wax = testkit::readFile(dir / "s.wax");
  for (size_t pos = 0; pos < wax.size(); pos += pos < 2100 ? 3 : 1) {
    for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x07)}) {
      SCOPED_TRACE(std::to_string(pos) + " " + std::to_string(value));
      std::vector<uint8_t> damaged = wax;
      damaged[pos] = value;
      testkit::writeFile(dir / "s.wax", damaged);
      const std::string console = dumpWithLimit(dir, " /g/m s.wax", 1 << 20);
      std::istringstream lines(console);
      bool failed = false;
      for (std::string line; std::getline(lines, line);) {
        const bool error = line.starts_with("Error: ") || line.starts_with("Contact sheet too large") ||
                           line.starts_with("No picture to put");
        failed = failed || error;
        EXPECT_TRUE(error || line.starts_with("Warning: ") || line == "Saving scs.bmp") << line;
      }
      EXPECT_EQ(fs::exists(dir / "s.txt"), !failed);
      EXPECT_EQ(fs::exists(dir / "scs.bmp"), !failed);
      fs::remove(dir / "s.txt");
      fs::remove(dir / "scs.bmp");
    }
  }
}

TEST(SheetDump, SwitchesAndNames) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(testkit::makePicture(6, 16, sheetPixel)));
  testkit::writeText(dir / "make.txt", "SHEET s.wax sheet.bmp 8 2 6\n");
  ASSERT_EQ(testkit::sprpackIn(dir, " make.txt").find("Error"), std::string::npos);
  fs::create_directory(dir / "sub");
  struct Case {
    std::string tail;
    std::string console;
    std::vector<std::string> made;
  } cases[] = {
      {" /g s.wax", "Saving scs.bmp\n", {"scs.bmp"}},
      {" /g/c s.wax", "Saving scs.bmp\n", {"scs.bmp"}},
      {" /g/m/p s.wax", "Saving scs.png\n", {"s.txt", "scs.png"}},
      {" /g/m s.wax sub\\grid.pcx", "Saving SUB\\GRID.PCX\n", {"sub/grid.pcx", "sub/s.txt"}},
      {" /g/m/* s.wax", "", {"s.txt"}},
      {" /g/v s.wax", "Preview not available: no screen\n", {}},
  };
  const std::vector<std::string> before = testkit::listFolder(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(testkit::sprdumpIn(dir, c.tail), c.console);
    std::vector<std::string> want = before;
    want.insert(want.end(), c.made.begin(), c.made.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(testkit::listFolder(dir.path()), want);
    for (const std::string& name : c.made) fs::remove(dir / name);
  }
  // The makefile names the sheet without its folder: it stands beside it.
  EXPECT_EQ(testkit::sprdumpIn(dir, " /g/m s.wax sub\\grid.pcx"), "Saving SUB\\GRID.PCX\n");
  EXPECT_NE(testkit::readText(dir / "sub/s.txt").find("\r\nSHEET s.WAX grid.pcx 8 2 6  # entry 0\r\n"),
            std::string::npos);
}

// A sheet that cannot be made is one error line, and the dump writes nothing.
TEST(SheetDump, NoSheetNoOutputs) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(testkit::makePicture(6, 16, sheetPixel)));
  testkit::writeText(dir / "make.txt", "SHEET s.wax sheet.bmp 8 2 6\n");
  ASSERT_EQ(testkit::sprpackIn(dir, " make.txt").find("Error"), std::string::npos);
  // One cell of no pixels.
  gfxkit::WaxFile empty;
  empty.entries.push_back({});
  empty.entries[0].seqs.fill(0);
  empty.seqs.push_back({});
  empty.seqs[0].frames[0] = 0;
  empty.frames.push_back({.x = 0, .y = 0, .flip = 0, .cell = 0});
  empty.cells.push_back({});
  empty.cells[0].picture.width = 3;
  testkit::writeFile(dir / "empty.wax", gfxkit::encodeWaxFile(empty));
  const std::vector<std::string> before = testkit::listFolder(dir.path());
  EXPECT_EQ(dumpWithLimit(dir, " /g/m s.wax", 95), "Contact sheet too large: 6 x 16 pixels\n");
  EXPECT_EQ(dumpWithLimit(dir, " /g/m s.wax", 96), "Saving scs.bmp\n");
  fs::remove(dir / "scs.bmp");
  fs::remove(dir / "s.txt");
  EXPECT_EQ(dumpWithLimit(dir, " /g/m empty.wax", 1000), "No picture to put on a contact sheet\n");
  EXPECT_EQ(testkit::listFolder(dir.path()), before);
}

}  // namespace
