// SPRPACK's one step: a WAX from a sheet or a pattern of pictures, on the command line or in a
// SHEET statement, is the WAX of the long makefile that lists the same cells; its errors write
// nothing; the forms from before it stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Program;

// The pixel of cell (view, frame) of entry `entry`: runs of colour 0 among colours from 32 up,
// different in every cell.
uint8_t cellPixel(unsigned entry, unsigned view, unsigned frame, unsigned x, unsigned y) {
  // The multipliers are smaller than the prime 23, so a step of one in x, y, view, frame or entry
  // always moves v. That keeps neighbouring cells unlike each other, and a cell taken from the
  // wrong row or column shows up in the bytes.
  const unsigned v = (x * 7 + y * 3 + view * 11 + frame * 5 + entry * 13) % 23;
  // v runs from 0 to 22. Values 0 to 5 give colour 0 and the rest land in 32 to 251, which fits a
  // byte. In cell (0, 0) of entry 0, x=0 y=0 gives v=0 and so colour 0, while x=1 y=0 gives v=7
  // and 32 + 63 = 95.
  return v < 6 ? 0 : uint8_t(32 + (v * 9 + view * 3 + frame + entry * 40) % 220);
}

// Coordinates start at 0 in each cell, as stackedSheet does with x % w and y % h, so a cell file
// holds the same pixels as that cell's place on the sheet.
gfxkit::Picture cellPicture(unsigned entry, unsigned view, unsigned frame, unsigned w, unsigned h) {
  return testkit::makePicture(w, h,
                              [=](unsigned x, unsigned y) { return cellPixel(entry, view, frame, x, y); });
}

// An entry drawn on a sheet and what the long makefile says of it.
struct EntryCase {
  // The sheet has a row of cells for each view and a column for each frame.
  unsigned views, frames, rate;
  // This and the three strings below are appended straight after other text, so a value that isn't
  // empty has to begin with a blank.
  std::string fields;       // of the SHEET line, after the rate
  std::string waxesFields;  // the same in the WAXES entry
  std::string frameFields;  // in each FRAMES entry
  std::string cellFields;   // in each CELLS entry
};

// The sheet of entries stacked one under the other, cells of w x h.
gfxkit::Picture stackedSheet(const std::vector<EntryCase>& entries, unsigned w, unsigned h) {
  // The sheet is as wide as the entry with the most frames and as tall as all views together.
  // Entries of 8 x 2, 1 x 4 and 8 x 1 (views x frames) with cells of 10 x 12 make 4 columns and 17
  // rows, a picture of 40 x 204.
  unsigned columns = 0, rows = 0;
  for (const EntryCase& e : entries) {
    columns = std::max(columns, e.frames);
    rows += e.views;
  }
  return testkit::makePicture(columns * w, rows * h, [&](unsigned x, unsigned y) -> uint8_t {
    unsigned row = y / h;
    for (unsigned k = 0; k < entries.size(); ++k) {
      // Here row counts from the top of entry k. An entry with fewer frames than the sheet has
      // columns leaves colour 0 to its right.
      if (row < entries[k].views)
        return x / w < entries[k].frames ? cellPixel(k, row, x / w, x % w, y % h) : 0;
      // Skips entry k's rows. With the first entry eight views tall, sheet row 8 becomes row 0 of
      // the second entry, its view 0.
      row -= entries[k].views;
    }
    return 0;
  });
}

// The WAX block that lists every cell of the entries, as cell files e<k>_v<v>_f<f>.bmp.
std::string longMakefile(const std::string& name, const std::vector<EntryCase>& entries,
                         const std::string& pal) {
  std::string waxes, seqs, frames, cells;
  // Both counters run on through all entries, since the tags of SEQS, FRAMES and CELLS are shared
  // by the whole WAX. After an entry of 8 views x 2 frames, the next one starts at sequence 8 and
  // cell 16.
  unsigned seq = 0, cell = 0;
  for (unsigned k = 0; k < entries.size(); ++k) {
    const EntryCase& e = entries[k];
    std::string tags;
    // One view still fills the eight slots of SEQ8, each naming the same sequence; eight views
    // name eight in a row. An entry of 32 views takes the SEQ32 form. The tags are built before
    // the view loop moves seq, so they count from the entry's first sequence.
    const unsigned slots = e.views == 32 ? 32 : 8;
    for (unsigned i = 0; i < slots; ++i)
      tags += (i ? "," : "") + std::to_string(seq + (e.views == 1 ? 0 : i));
    waxes += std::to_string(k) + ": " + (slots == 32 ? "SEQ32=" : "SEQ8=") + tags +
             " FR=" + std::to_string(e.rate) + e.waxesFields + "\n";
    for (unsigned v = 0; v < e.views; ++v, ++seq) {
      seqs += std::to_string(seq) + ": FRAMES=";
      // Each cell gets a frame of its own with the same number, so one counter serves both
      // sections.
      for (unsigned f = 0; f < e.frames; ++f, ++cell) {
        seqs += (f ? "," : "") + std::to_string(cell);
        frames += std::to_string(cell) + ": CELL=" + std::to_string(cell) + e.frameFields + "\n";
        // This name has to match the one writeCells gives the file, and the pattern
        // e<k>_v{view}_f{frame}.bmp that the first test builds.
        cells += std::to_string(cell) + ": BMP=e" + std::to_string(k) + "_v" + std::to_string(v) + "_f" +
                 std::to_string(f) + ".bmp" + e.cellFields + "\n";
      }
      seqs += "\n";
    }
  }
  // The text is put together last because each section line needs its final count. The PAL line is
  // left out when pal is empty, and the closing line break makes the empty line that ends the
  // block.
  return "WAX " + name + "\n" + (pal.empty() ? "" : "PAL " + pal + "\n") + "WAXES " +
         std::to_string(entries.size()) + "\n" + waxes + "SEQS " + std::to_string(seq) + "\n" + seqs +
         "FRAMES " + std::to_string(cell) + "\n" + frames + "CELLS " + std::to_string(cell) + "\n" + cells +
         "\n";
}

// Saves each cell as a picture of its own, for both the long makefile and the pattern form;
// neither of them reads the sheet.
void writeCells(const testkit::TempDir& dir, const std::vector<EntryCase>& entries, unsigned w, unsigned h) {
  for (unsigned k = 0; k < entries.size(); ++k)
    for (unsigned v = 0; v < entries[k].views; ++v)
      for (unsigned f = 0; f < entries[k].frames; ++f)
        testkit::writeFile(
            dir / ("e" + std::to_string(k) + "_v" + std::to_string(v) + "_f" + std::to_string(f) + ".bmp"),
            testkit::bmpBytes(cellPicture(k, v, f, w, h)));
}

// A palette of distinct colours (converting to it keeps every index of a picture in it).
std::vector<uint8_t> gamePalette() {
  // Three bytes for each of 256 colours, each byte from 0 to 63.
  std::vector<uint8_t> pal(768);
  for (size_t i = 0; i < 256; ++i) {
    // i % 64 and i / 64 together give back i, so no two colours are equal and a nearest match
    // can't pick another index. Colour 200, for example, is 8, 48, 55.
    pal[3 * i] = uint8_t(i % 64);
    pal[3 * i + 1] = uint8_t(i / 64 * 16);
    pal[3 * i + 2] = uint8_t(63 - i % 64);
  }
  return pal;
}

struct Trip {
  std::string what;
  std::vector<EntryCase> entries;
  // The size of one cell; the sheet's size follows from it and the entries.
  unsigned w, h;
  // When set, the long makefile and the SHEET blocks both get a PAL line. The entries themselves
  // must also carry PAL=1, in fields and in cellFields.
  bool palette = false;
};

// The trips take in 1, 8 and 32 views, 32 frames, and rates 0 and 255. In the fields trip the
// SHEET line says Y=$10 and the long makefile Y=16, the same number in hexadecimal and decimal.
const std::vector<Trip> kTrips = {
    {"one view, every direction", {{1, 4, 6, "", "", "", ""}}, 9, 14},
    {"eight views", {{8, 3, 10, "", "", "", ""}}, 24, 32},
    {"thirty-two views, one frame", {{32, 1, 0, "", "", "", ""}}, 5, 6},
    {"thirty-two frames", {{1, 32, 255, "", "", "", ""}}, 3, 2},
    {"fields: offsets, plain cells, world size",
     {{8, 2, 5, " X=-3 Y=$10 C=0 WW=32768 WH=-1", " WW=32768 WH=-1", " X=-3 Y=16", " C=0"}},
     7,
     9},
    {"odd width, flag 5", {{8, 1, 8, " C=5", "", "", " C=5"}}, 13, 4},
    {"entries stacked on one sheet",
     {{8, 2, 6, "", "", "", ""}, {1, 4, 12, " C=0", "", "", " C=0"}, {8, 1, 3, "", "", "", ""}},
     10,
     12},
    {"converted to the palette", {{8, 2, 6, " PAL=1", "", "", " PAL=1"}}, 6, 8, true},
};

// Every line gets the same source. That suits a sheet shared by all entries; for patterns the
// caller passes one entry at a time, because the file name holds the entry's number.
std::string sheetLines(const std::vector<EntryCase>& entries, const std::string& source) {
  std::string text;
  for (const EntryCase& e : entries)
    text += source + " " + std::to_string(e.views) + " " + std::to_string(e.frames) + " " +
            std::to_string(e.rate) + e.fields + "\n";
  return text;
}

TEST(SheetPack, TheSameBytesAsTheLongMakefile) {
  for (const Trip& t : kTrips) {
    SCOPED_TRACE(t.what);
    testkit::TempDir dir;
    // Both sets of pictures come from cellPixel, so a difference between the WAX files comes from
    // the packing and not from the input.
    writeCells(dir, t.entries, t.w, t.h);
    testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(stackedSheet(t.entries, t.w, t.h)));
    testkit::writeFile(dir / "game.pal", gamePalette());
    const std::string pal = t.palette ? "game.pal" : "";
    testkit::writeText(dir / "long.txt", longMakefile("long", t.entries, pal));
    // The long makefile's WAX is the reference for all that follows, so a failure here ends the
    // whole test, the remaining trips included.
    ASSERT_TRUE(testkit::sprpackIn(dir, " long.txt").ends_with("Done.\n"));
    const std::vector<uint8_t> want = testkit::readFile(dir / "long.wax");
    ASSERT_FALSE(want.empty());

    // The block of a line an entry, and the first entry on the statement's line.
    const std::string lines = sheetLines(t.entries, "sheet.bmp");
    // The line stands before the entries in the first block and after them in the second, and both
    // have to give the same bytes.
    const std::string palLine = t.palette ? "PAL game.pal\n" : "";
    // Each entry line ends in a line break, so the extra one makes the empty line that closes the
    // block. In short.wax the first entry shares the statement's line and any others follow on
    // lines of their own.
    testkit::writeText(dir / "block.txt",
                       "SHEET block.wax\n" + palLine + lines + "\nSHEET short.wax " + lines + palLine + "\n");
    const std::string console = testkit::sprpackIn(dir, " block.txt");
    EXPECT_EQ(console.find("Error"), std::string::npos) << console;
    EXPECT_EQ(testkit::readFile(dir / "block.wax"), want);
    EXPECT_EQ(testkit::readFile(dir / "short.wax"), want);

    for (size_t k = 0; k < t.entries.size(); ++k) {
      const EntryCase& e = t.entries[k];
      // The program has to work out the cell size from the sheet. Eight views x 3 frames on 72 x
      // 256 pixels must be said as 24 x 32, and a count of one takes the singular word.
      const std::string said = "Entry " + std::to_string(k) + ": SHEET.BMP, " + std::to_string(e.views) +
                               (e.views == 1 ? " view x " : " views x ") + std::to_string(e.frames) +
                               (e.frames == 1 ? " frame of " : " frames of ") + std::to_string(t.w) + " x " +
                               std::to_string(t.h) + ", framerate=" + std::to_string(e.rate) + "\n";
      EXPECT_NE(console.find(said), std::string::npos) << said;
    }
    // The pictures of a pattern give the same WAX as the sheet.
    std::string patterns;
    // Each entry names its own pattern through the e<k> prefix, so here no picture is shared
    // between entries, unlike on the sheet.
    for (size_t k = 0; k < t.entries.size(); ++k)
      patterns += sheetLines({t.entries[k]}, "e" + std::to_string(k) + "_v{view}_f{frame}.bmp");
    testkit::writeText(dir / "pattern.txt", "SHEET pattern.wax\n" + palLine + patterns);
    const testkit::ConsoleRun run = testkit::runDefault(Program::Sprpack, dir, " pattern.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testkit::readFile(dir / "pattern.wax"), want);
  }
}

// The command line of one entry is the statement of one entry.
TEST(SheetPack, TheCommandLineIsTheStatement) {
  // The cases also pin what is filled in when left out: 1 view, framerate 8, and a WAX named after
  // the picture. The pattern t_v{view}_f{frame}.bmp loses its placeholders and gives t_v_f.wax. A
  // palette on the command line equals a PAL line plus PAL=1 on the entry.
  struct Case {
    std::string tail;
    std::string wax;  // written
    std::string statement;
    std::string console;
  } cases[] = {
      {" /v=8 /f=3 /r=6 sheet.bmp trooper.wax", "trooper.wax", "SHEET s.wax sheet.bmp 8 3 6",
       "Entry 0: SHEET.BMP, 8 views x 3 frames of 4 x 5, framerate=6\nWriting TROOPER.WAX\n"},
      {" -r=6 sheet.bmp -f=3 /v=8", "sheet.wax", "SHEET s.wax sheet.bmp 8 3 6",
       "Entry 0: SHEET.BMP, 8 views x 3 frames of 4 x 5, framerate=6\nWriting sheet.wax\n"},
      {" /f=3 sheet.bmp boom", "boom.wax", "SHEET s.wax sheet.bmp 1 3",
       "Entry 0: SHEET.BMP, 1 view x 3 frames of 4 x 40, framerate=8\nWriting BOOM.wax\n"},
      {" /v=8 /f=3 t_v{view}_f{frame}.bmp", "t_v_f.wax", "SHEET s.wax sheet.bmp 8 3",
       "Entry 0: T_V{VIEW}_F{FRAME}.BMP, 8 views x 3 frames of 4 x 5, framerate=8\nWriting t_v_f.wax\n"},
      {" /v=8 /f=3 sheet.bmp game.pal", "sheet.wax", "SHEET s.wax sheet.bmp 8 3 8 PAL=1\nPAL game.pal",
       "Converting palette...\nEntry 0: SHEET.BMP, 8 views x 3 frames of 4 x 5, framerate=8\nWriting "
       "sheet.wax\n"},
      {" /v=8 /f=3 sheet.bmp out game.pal", "out.wax", "SHEET s.wax sheet.bmp 8 3 8 PAL=1\nPAL game.pal",
       "Converting palette...\nEntry 0: SHEET.BMP, 8 views x 3 frames of 4 x 5, framerate=8\nWriting "
       "OUT.wax\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    testkit::TempDir dir;
    // Only the views and frames matter here, as they set the sheet to 12 x 40 pixels; the rate
    // under test comes from each case's command line.
    const std::vector<EntryCase> entries = {{8, 3, 6, "", "", "", ""}};
    testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(stackedSheet(entries, 4, 5)));
    // The sheet's own cells again, under the names the pattern case asks for, so that case can be
    // held against a statement that reads sheet.bmp.
    for (unsigned v = 0; v < 8; ++v)
      for (unsigned f = 0; f < 3; ++f)
        testkit::writeFile(dir / ("t_v" + std::to_string(v) + "_f" + std::to_string(f) + ".bmp"),
                           testkit::bmpBytes(cellPicture(0, v, f, 4, 5)));
    testkit::writeFile(dir / "game.pal", gamePalette());
    EXPECT_EQ(testkit::sprpackIn(dir, c.tail), c.console);
    testkit::writeText(dir / "s.txt", c.statement + "\n");
    // The statement writes s.wax, a name no command line here uses, so the two results stand side
    // by side. The check on the last console line makes sure it was written before the bytes are
    // compared.
    ASSERT_TRUE(testkit::sprpackIn(dir, " s.txt").ends_with("Writing S.WAX\n"));
    EXPECT_EQ(testkit::readFile(dir / c.wax), testkit::readFile(dir / "s.wax"));
  }
}

// Every fault is one error line (on standard error in the default console, status 1) and
// nothing is written.
TEST(SheetPack, ErrorsWriteNothing) {
  struct Case {
    std::string tail;
    std::string err;
    // Stays empty for a case that is refused before its entry is announced.
    std::string out = "";
  } cases[] = {
      {" /v=8 /f=3 sheet.bmp out.wax",
       "Error: 16 x 40 pixels do not divide into 3 frames x 8 views file: sheet.bmp\n"},
      {" /v=8 /f=5 sheet.bmp out.wax",
       "Error: 16 x 40 pixels do not divide into 5 frames x 8 views file: sheet.bmp\n"},
      {" /v=32 sheet.bmp out.wax",
       "Error: 16 x 40 pixels do not divide into 1 frame x 32 views file: sheet.bmp\n"},
      {" /f=32 sheet.bmp out.wax",
       "Error: 16 x 40 pixels do not divide into 32 frames x 1 view file: sheet.bmp\n"},
      {" /v=8 /f=4 p{view}_{frame}.bmp out.wax", "Error opening file p2_3.bmp\n"},
      {" /v=8 /f=4 p{frame}.bmp out.wax", "Error: The pattern names no {view} for 8 views: p{frame}.bmp\n"},
      {" /v=1 /f=4 p{view}.bmp out.wax", "Error: The pattern names no {frame} for 4 frames: p{view}.bmp\n"},
      {" /v=4 /f=4 sheet.bmp out.wax", "Error: Views must be 1, 8 or 32: 4\n"},
      {" /v=8 /f=0 sheet.bmp out.wax", "Error: Frames must be 1 to 32: 0\n"},
      {" /v=8 /f=33 sheet.bmp out.wax", "Error: Frames must be 1 to 32: 33\n"},
      {" /v=8 /f sheet.bmp out.wax", "Error: Frames must be 1 to 32:\n"},
      {" /v=8 /r=256 sheet.bmp out.wax", "Error: Frame rate must be 0 to 255: 256\n"},
      {" /v=32 /f=8 sheet.bmp out.wax", "Error: Too many cells: 256, a WAX holds 255\n"},
      {" /v=8 /f=4 nothere.bmp out.wax", "Error opening file nothere.bmp\n"},
      {" /v=8 /f=4 sheet.bmp out.wax nothere.pal", "Error opening file nothere.pal\n"},
      {" /v=8 /f=4 rgb.bmp out.wax",
       "Error: True color picture needs a game palette; name one for the file: rgb.bmp\n"},
      // Read in full before it is refused.
      {" /v=8 /f=4 sheet.bmp sheet.bmp", "Error: Not replacing the picture sheet.bmp\n",
       "Entry 0: sheet.bmp, 8 views x 4 frames of 4 x 5, framerate=8\n"},
  };
  // All cases share this one folder, which works only as long as each leaves its listing
  // unchanged.
  testkit::TempDir dir;
  // Four frames x 8 views of 4 x 5 make 16 x 40 pixels. 16 does not divide by 3 or 5, and 40 does
  // not divide by 32. The case of 32 views x 8 frames would fail on the rows too, but expects the
  // cell count error, so the count has to be checked before the grid.
  testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(stackedSheet({{8, 4, 6, "", "", "", ""}}, 4, 5)));
  // The cell of view 2, frame 3 is left out, so the pattern p{view}_{frame}.bmp fails on p2_3.bmp
  // although its other files are there.
  for (unsigned v = 0; v < 8; ++v)
    for (unsigned f = 0; f < 4; ++f)
      if (v != 2 || f != 3)
        testkit::writeFile(dir / ("p" + std::to_string(v) + "_" + std::to_string(f) + ".bmp"),
                           testkit::bmpBytes(cellPicture(0, v, f, 4, 5)));
  // A 24-bit BMP: 16 x 40 of one colour.
  testkit::Bytes rgb;
  // A file header of 14 bytes and an info header of 40 put the pixels at offset 54.
  rgb.str("BM").u32(54 + 16 * 40 * 3).u32(0).u32(54).u32(40).u32(16).u32(40).u16(1).u16(24).u32(0);
  rgb.u32(16 * 40 * 3).u32(0).u32(0).u32(0).u32(0);
  // A row is 16 x 3 = 48 bytes, already a multiple of four, so the rows need no padding.
  for (int i = 0; i < 16 * 40; ++i) rgb.u8(10).u8(200).u8(30);
  testkit::writeFile(dir / "rgb.bmp", rgb.v);
  // Taken once the inputs are all in place, so any file a case adds shows as a difference.
  const std::vector<std::string> before = testkit::listFolder(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const testkit::ConsoleRun run = testkit::runDefault(Program::Sprpack, dir, c.tail);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(testkit::listFolder(dir.path()), before);
  }
}

// In a makefile each fault names its line; the block writes nothing and the next one runs.
TEST(SheetPack, StatementErrorsNameTheirLine) {
  struct Case {
    std::string block;
    std::string console;
  } cases[] = {
      {"SHEET out.wax sheet.bmp 4 2\n", "Syntax: Views must be 1, 8 or 32: 4 line: 1\n"},
      {"SHEET out.wax\nsheet.bmp 8\n", "Syntax: Frames must be 1 to 32:  line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2 300\n", "Syntax: Frame rate must be 0 to 255: 300 line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2 6 X=\n", "Syntax: Invalid number: X= line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2 6 PAL=4\n", "Syntax: Invalid number: PAL=4 line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2 6 FLIP=1\n", "Syntax: Invalid field: FLIP line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2 6 Y\n", "Syntax: Invalid statement: Y line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2 /x\n", "Syntax: Invalid field: /X line: 2\n"},
      {"SHEET out.wax /x\nsheet.bmp 8 2\n", "Syntax: Invalid field: /X line: 1\n"},
      {"SHEET out.wax\nsheet.bmp 32 4\nsheet.bmp 32 4\n",
       "Syntax: Too many cells: 256, a WAX holds 255 line: 3\n"},
      {"SHEET out.wax\n", "Syntax: SHEET names no picture line: 1\n"},
      {"SHEET\n", "Error: Empty filename  line: 1\n"},
      // The grid of a picture named twice is its two entries' rows: 16 rows of 40 do not divide.
      {"SHEET out.wax\nsheet.bmp 8 2\nsheet.bmp 8 2\nwreck.bmp 1 1\n",
       "Error: 16 x 40 pixels do not divide into 2 frames x 16 views file: SHEET.BMP\n line: 2\n"},
      {"SHEET out.wax\nsheet.bmp 8 2\nnothere.bmp 1 1\n",
       "Entry 0: SHEET.BMP, 8 views x 2 frames of 8 x 5, framerate=8\nError opening file NOTHERE.BMP line: "
       "3\n"},
      {"SHEET out.wax\nPAL nothere\nsheet.bmp 8 2 8 PAL=1\n",
       "Error opening file NOTHERE.pal line: 2\nConverting palette...\nEntry 0: SHEET.BMP, 8 views x 2 "
       "frames "
       "of 8 x 5, framerate=8\nWriting OUT.WAX\n"},
  };
  // The leading line break makes the empty line that ends the faulty block. The good block after
  // it shows that the program goes on to the next statement.
  const std::string next = "\nSHEET good.wax wreck.bmp 1 1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    testkit::TempDir dir;
    // Two frames x 8 views of 8 x 5, again 16 x 40 pixels.
    testkit::writeFile(dir / "sheet.bmp", testkit::bmpBytes(stackedSheet({{8, 2, 6, "", "", "", ""}}, 8, 5)));
    testkit::writeFile(dir / "wreck.bmp", testkit::bmpBytes(cellPicture(1, 0, 0, 3, 3)));
    testkit::writeText(dir / "m.txt", c.block + next);
    const std::string console = testkit::sprpackIn(dir, " m.txt");
    // The whole console text is compared, so a fault may add no second message, and the next block
    // has to number its entries from 0 again.
    EXPECT_EQ(console,
              c.console + "Entry 0: WRECK.BMP, 1 view x 1 frame of 3 x 3, framerate=8\nWriting GOOD.WAX\n");
    EXPECT_TRUE(fs::exists(dir / "good.wax"));
    // A palette that can't be opened is reported, yet its block still runs and writes out.wax. The
    // expected console text tells that case from the others, where the file must not exist.
    EXPECT_EQ(fs::exists(dir / "out.wax"), c.console.ends_with("Writing OUT.WAX\n"));
  }
}

// The block ends at an empty line; comment lines stand anywhere in the default console, and a
// statement right after it is said and run.
TEST(SheetPack, BlocksOfTheDefaultConsole) {
  testkit::TempDir dir;
  fs::create_directories(dir / "sub/art");
  fs::create_directories(dir / "sub/out");
  // Sixteen rows of one 4 x 5 cell, 4 x 80 pixels. The first block's two entries share the 16
  // rows, so cells are 4 x 5; the second block reads the same picture as 8 views x 2 frames, so
  // cells are 2 x 10.
  testkit::writeFile(
      dir / "sub/art/Walk.bmp",
      testkit::bmpBytes(stackedSheet({{8, 1, 6, "", "", "", ""}, {8, 1, 4, "", "", "", ""}}, 4, 5)));
  testkit::writeText(dir / "sub/m.txt",
                     "# two entries of one sheet\nSHEET out/t.wax\n# the walk\nart/walk.bmp 8 1 6  # first\n"
                     "# more\nart/walk.bmp 8 1 4\nSHEET two.wax art/walk.bmp 8 2\n");
  const testkit::ConsoleRun run = testkit::runDefault(Program::Sprpack, dir, " sub\\m.txt");
  EXPECT_EQ(run.out,
            "Entry 0: sub/art/Walk.bmp, 8 views x 1 frame of 4 x 5, framerate=6\n"
            "Entry 1: sub/art/Walk.bmp, 8 views x 1 frame of 4 x 5, framerate=4\n"
            "Writing sub/out/t.wax\n"
            "Entry 0: sub/art/Walk.bmp, 8 views x 2 frames of 2 x 10, framerate=8\n"
            "Writing sub/two.wax\n");
  EXPECT_EQ(run.err, "Error: Empty line expected before the next block line: 7\n");
  // The missing empty line alone makes the status 1; both files are still written.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(fs::exists(dir / "sub/out/t.wax"));
  EXPECT_TRUE(fs::exists(dir / "sub/two.wax"));
}

// The forms from before: one makefile, switches of no meaning ignored by the DOS console; the
// bare count letters are a usage error in the default console.
TEST(SheetPack, TheOldFormsAsTheyWere) {
  testkit::TempDir dir;
  testkit::writeFile(dir / "a.bmp", testkit::bmpBytes(cellPicture(0, 0, 0, 4, 3)));
  testkit::writeText(dir / "s.txt",
                     "WAX t\nWAXES 1\n0: SEQ8=0,0,0,0,0,0,0,0\nSEQS 1\n0: FRAMES=0\nFRAMES 1\n0: CELL=0\n"
                     "CELLS 1\n0: BMP=a\n\n");
  const std::string built = "Writing A       \rCreating references...\nDone.\n";
  // Switches before or after the makefile, with a slash or a dash, must leave the output the same
  // to the byte.
  for (const char* tail : {" s.txt", " /v s.txt", " s.txt /f /r /q", " -v s.txt"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(testkit::sprpackIn(dir, tail), built);
  }
  // With a makefile the WAX is named inside it, so a second name on the command line is one too
  // many and not an output name.
  EXPECT_EQ(
      testkit::sprpackIn(dir, " s.txt t.wax"),
      "Error: Too many file names: T.WAX (a wildcard, or a name with blanks that is not in quotes, gives "
      "more names than meant)\n");
  // The builds above have already left t.wax here, so the listing shows only that the refused
  // calls add or remove no file.
  const std::vector<std::string> before = testkit::listFolder(dir.path());
  // The list needs elements of one type, and std::pair turns literals of different lengths into
  // the same pair of pointers. The messages name the switch with a slash and a capital even when
  // it was typed as -r.
  for (const auto& [tail, err] : {std::pair{" /v s.txt", "Error: /V needs a number: /v=N\n"},
                                  std::pair{" s.txt -r", "Error: /R needs a number: /r=N\n"},
                                  std::pair{" /g s.txt", "Unknown switch /G\n"}}) {
    SCOPED_TRACE(tail);
    const testkit::ConsoleRun run = testkit::runDefault(Program::Sprpack, dir, tail);
    EXPECT_EQ(run.err, err);
    // Status 2 marks a wrong command line, apart from the 1 of a run that fails on its input.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(testkit::listFolder(dir.path()), before);
  }
  // The same makefile without switches succeeds in the default console, so the refusals above come
  // from the switches alone.
  EXPECT_EQ(testkit::runDefault(Program::Sprpack, dir, " s.txt").status, 0);
}

}  // namespace
