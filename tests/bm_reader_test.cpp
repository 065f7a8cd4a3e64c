// GFXDUMP on BM files: pictures, makefile blocks, preview, palettes and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <span>

#include "cli/datafile.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/palette.h"
#include "lib/core/bytes.h"
#include "support/gfxdump_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace gfxdumptest;
using testkit::readFile;
using testkit::readText;
using testkit::TempDir;
using testkit::writeFile;

// Values wrap at 256, and the steps of 7 across and 13 down make neighbouring pixels differ, so
// swapped rows and columns show up in the comparison. At x = 63, y = 0, seed 1 the value is 442 &
// 0xFF = 186.
gfxkit::Picture picture(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h,
                              [seed](unsigned x, unsigned y) { return (x * 7 + y * 13 + seed) & 0xFF; });
}

// Dumped pictures carry a palette, so the expected BMP or PCX bytes need the same one. The picture
// is taken by value and the caller's copy stays without it.
gfxkit::Picture withPalette(gfxkit::Picture p, const gfxkit::Palette& pal) {
  p.palette = pal;
  return p;
}

// A PAL file whose entry i is (i, 63 - i, i / 2) in 6-bit values, and that palette loaded.
std::vector<uint8_t> palFile() {
  std::vector<uint8_t> v;
  // The index is masked with 63, so the pattern repeats every 64 entries and each component stays
  // in the 6-bit range. Entry 65 is (1, 62, 0).
  for (unsigned i = 0; i < 256; ++i) {
    v.push_back(uint8_t(i & 63));
    v.push_back(uint8_t(63 - (i & 63)));
    v.push_back(uint8_t((i & 63) / 2));
  }
  return v;
}
// Loading multiplies each 6-bit value by 4, so the highest is 63 * 4 = 252 and nothing overflows a
// byte.
gfxkit::Palette loadedPal() {
  gfxkit::Palette p;
  std::vector<uint8_t> v = palFile();
  for (size_t i = 0; i < 768; ++i) p.rgb[i] = uint8_t(v[i] * 4);
  return p;
}

// Counts regular files directly in the directory, the test's own input files included;
// subdirectories and what they hold are left out.
size_t filesIn(const TempDir& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) n += e.is_regular_file();
  return n;
}

TEST(BmReader, SingleTransparentWithoutPaletteGivesSimpleBlock) {
  TempDir dir;
  gfxkit::Picture p = picture(64, 64, 1);
  // 0x3E is 0x36 with bit 0x08 added. That bit is what puts /t after the picture's name in the
  // makefile.
  writeFile(dir / "bars.bm", singleBm(p, 0x3E));
  DumpRun run = runDump(dir, " /m bars.bm");
  // The progress line ends in a carriage return without a newline, so on a screen the next message
  // is written over it.
  EXPECT_EQ(run.console, "Saving bars.bmp        \r");
  EXPECT_EQ(testkit::lf(readText(dir / "bars.txt")), kHeader + "SIMPLE bars.BM\nbars.bmp/t  \n\n");
  EXPECT_EQ(readFile(dir / "bars.bmp"), testkit::bmpBytes(withPalette(p, gfxkit::defaultPalette())));
}

TEST(BmReader, SingleWithPaletteAndOddWidthGivesPaletteName) {
  TempDir dir;
  // The odd width matters because PCX lines hold an even number of bytes: each line of 33 pixels
  // needs a padding byte that must not end up in the picture.
  gfxkit::Picture p = picture(33, 7, 2);
  writeFile(dir / "bars.bm", singleBm(p, 0x36));
  writeFile(dir / "secbase.pal", palFile());
  DumpRun run = runDump(dir, " /m/x bars.bm secbase.pal");
  EXPECT_EQ(run.console, "Saving bars.pcx        \r");
  EXPECT_EQ(testkit::lf(readText(dir / "bars.txt")), kHeader + "SIMPLE bars.BM\nbars.pcx secbase.PAL\n\n");
  EXPECT_EQ(readFile(dir / "bars.pcx"), testkit::pcxBytes(withPalette(p, loadedPal())));
}

TEST(BmReader, PaletteThatDoesNotLoadFallsBackToDefault) {
  TempDir dir;
  gfxkit::Picture p = picture(5, 4, 3);
  writeFile(dir / "bars.bm", singleBm(p));
  writeFile(dir / "short.pal", std::vector<uint8_t>(100, 1));  // shorter than 768 bytes
  for (std::string pal : {"nope.pal", "short.pal"}) {
    // Removed so that the makefile read below can only come from this round's run.
    fs::remove(dir / "bars.txt");
    DumpRun run = runDump(dir, " /m bars.bm " + pal);
    std::string opening =
        pal == "nope.pal" ? "Error opening file NOPE.PAL" : "Error: Read fault file: SHORT.PAL\n";
    EXPECT_EQ(run.console, opening + "Saving bars.bmp        \r") << pal;
    EXPECT_EQ(testkit::lf(readText(dir / "bars.txt")), kHeader + "SIMPLE bars.BM\nbars.bmp \n\n") << pal;
    EXPECT_EQ(readFile(dir / "bars.bmp"), testkit::bmpBytes(withPalette(p, gfxkit::defaultPalette()))) << pal;
  }
}

TEST(BmReader, AnimatedBlockNamesEverySubBitmap) {
  TempDir dir;
  // Only the middle sub-bitmap has the transparent flag, so /t must follow each one's own header
  // and not the first one's.
  std::vector<SubBitmap> subs = {
      {picture(4, 6, 1), 0x36}, {picture(8, 2, 2), 0x3E}, {picture(3, 3, 3), 0x36}};
  writeFile(dir / "zaspin.bm", multipleBm(subs, 5));
  writeFile(dir / "secbase.pal", palFile());
  DumpRun run = runDump(dir, " /m zaspin.bm secbase.pal");
  EXPECT_EQ(run.console,
            "Saving zaspin00.bmp        \rSaving zaspin01.bmp        \r"
            "Saving zaspin02.bmp        \r");
  EXPECT_EQ(testkit::lf(readText(dir / "zaspin.txt")),
            kHeader +
                "Animated zaspin.BM 3 5\nzaspin00.bmp secbase.PAL\nzaspin01.bmp /t  secbase.PAL\n"
                "zaspin02.bmp secbase.PAL\n");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(readFile(dir / ("zaspin0" + std::to_string(i) + ".bmp")),
              testkit::bmpBytes(withPalette(subs[size_t(i)].picture, loadedPal())));
}

TEST(BmReader, SwitchAndEmptyMultipleBms) {
  TempDir dir;
  // The last argument decides the block: 0 gives Switch, anything else gives Animated with that
  // number after the count.
  writeFile(dir / "sw.bm", multipleBm({{picture(2, 2, 1)}, {picture(2, 3, 2)}, {picture(1, 1, 3)}}, 0));
  runDump(dir, " /m sw.bm");
  // Three states: the count is written, or GFXPACK would rebuild two.
  EXPECT_EQ(testkit::lf(readText(dir / "sw.txt")),
            kHeader + "Switch sw.BM 3\nsw00.bmp \nsw01.bmp \nsw02.bmp \n");
  EXPECT_TRUE(fs::exists(dir / "sw02.bmp"));

  TempDir two;
  // With two states the count is left out of the Switch line, as two is what GFXPACK takes when
  // none is given.
  writeFile(two / "sw.bm", multipleBm({{picture(2, 2, 1), 0x3E}, {picture(2, 3, 2)}}, 0));
  runDump(two, " /m sw.bm");
  EXPECT_EQ(testkit::lf(readText(two / "sw.txt")), kHeader + "Switch sw.BM\nsw00.bmp /t  \nsw01.bmp \n");

  TempDir empty;
  writeFile(empty / "none.bm", multipleBm({}, 7));
  DumpRun run = runDump(empty, " /m none.bm");
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(testkit::lf(readText(empty / "none.txt")), kHeader + "Animated none.BM 0 7\n");
  // Just the BM and its makefile: no sub-bitmaps means no pictures, though the block line is still
  // written with a count of 0.
  EXPECT_EQ(filesIn(empty), 2u);
}

TEST(BmReader, SubBitmapNamesKeepTheOutputDirectoryAndSixCharacters) {
  TempDir dir;
  fs::create_directory(dir / "out");
  writeFile(dir / "anim.bm", multipleBm({{picture(2, 2, 1)}, {picture(2, 2, 2)}}, 5));
  // The stem is cut to six characters so that two digits still fit in an eight-character name. The
  // makefile goes to the same directory but keeps the BM's name, and it lists the pictures without
  // their directory.
  runDump(dir, " /m/x anim.bm out\\longname");
  EXPECT_TRUE(fs::exists(dir / "out" / "longna00.pcx"));
  EXPECT_TRUE(fs::exists(dir / "out" / "longna01.pcx"));
  EXPECT_EQ(testkit::lf(readText(dir / "out" / "anim.txt")),
            kHeader + "Animated anim.BM 2 5\nlongna00.pcx \nlongna01.pcx \n");
}

// 250 sub-bitmaps, all the same 1 x 1 picture, named after a stem whose sixth character is a
// digit: the three-digit names must not repeat the two-digit ones (zaspi1 + 00 = zaspi100).
TEST(BmReader, MoreThanAHundredSubBitmapsGetDistinctShortNames) {
  TempDir dir;
  std::vector<SubBitmap> subs(250, SubBitmap{picture(1, 1, 9)});
  writeFile(dir / "many.bm", multipleBm(subs, 5));
  runDump(dir, " /m many.bm zaspi1.bmp");
  std::string makefile = testkit::lf(readText(dir / "many.txt"));
  // The stream starts after the fixed header text, so its first line is the block line and each
  // one after it names a picture.
  std::istringstream lines(makefile.substr(kHeader.size()));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Animated many.BM 250 5");
  std::set<std::string> names;
  std::vector<std::string> order;
  while (std::getline(lines, line)) {
    // Without a palette or /t a picture's line is its name and one space. That space is checked
    // and then taken off to get the file name.
    ASSERT_EQ(line.substr(line.size() - 1), " ");
    std::string name = line.substr(0, line.size() - 1);
    // The dot's position is the length of the name before it, so this holds names to eight
    // characters; a name with no dot would give npos and fail too.
    EXPECT_LE(name.find('.'), 8u) << name;
    EXPECT_TRUE(fs::exists(dir / name)) << name;
    names.insert(name);
    order.push_back(name);
  }
  ASSERT_EQ(order.size(), 250u);
  EXPECT_EQ(names.size(), 250u);
  // The first hundred add two digits to zaspi1 and use up zaspi100 to zaspi199. From index 100 the
  // stem is cut to zaspi and the numbers go on from 200, so index 249 becomes 349.
  EXPECT_EQ(order[0], "zaspi100.bmp");
  EXPECT_EQ(order[99], "zaspi199.bmp");
  EXPECT_EQ(order[100], "zaspi200.bmp");
  EXPECT_EQ(order[249], "zaspi349.bmp");
  // The 250 pictures, the BM and the makefile. Had one picture overwritten another, the count
  // would be lower.
  EXPECT_EQ(filesIn(dir), 252u);
}

TEST(BmReader, NamerGoesOnPastAThousand) {
  gfxkit::SubBitmapNamer namer("OUT\\BARS", ".bmp");
  std::set<std::string> names;
  std::string last;
  // The set drops repeats, so its size shows whether every name was new, while last keeps the name
  // made most recently.
  for (int i = 0; i < 1200; ++i) names.insert(last = namer.next());
  EXPECT_EQ(names.size(), 1200u);
  EXPECT_EQ(*names.begin(), "OUT\\bars00.bmp");
  // This stem has no digit at its end, so longer numbers cannot repeat shorter ones and the number
  // stays equal to the index. At 1199 the name is exactly eight characters long.
  EXPECT_EQ(last, "OUT\\bars1199.bmp");
}

TEST(BmReader, ViewWithMakefileWritesNoPictureButNamesIt) {
  for (std::string sw : {"/v/m", "/v/m/x"}) {
    TempDir dir;
    writeFile(dir / "bars.bm", singleBm(picture(3, 3, 1), 0x3E));
    FakeScreen screen;
    runDump(dir, " " + sw + " bars.bm", &screen);
    // The longer switch string is the one with /x, which makes the makefile name a PCX instead of
    // a BMP.
    std::string ext = sw.size() > 4 ? "pcx" : "bmp";
    EXPECT_EQ(testkit::lf(readText(dir / "bars.txt")), kHeader + "SIMPLE bars.BM\nbars." + ext + "/t  \n\n");
    // The BM and the makefile are all there is: with /v the picture is shown but not saved,
    // although the makefile names it.
    EXPECT_EQ(filesIn(dir), 2u);
    EXPECT_EQ(screen.frames.size(), 1u);
  }
}

TEST(BmReader, ShowDrawsEachSubBitmapWithItsPalette) {
  TempDir dir;
  gfxkit::Picture a = picture(4, 3, 1), b = picture(2, 5, 2);
  writeFile(dir / "zaspin.bm", multipleBm({{a}, {b}}, 5));
  writeFile(dir / "secbase.pal", palFile());
  FakeScreen screen;
  DumpRun run = runDump(dir, " /s zaspin.bm secbase.pal", &screen);
  ASSERT_EQ(screen.frames.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const gfxkit::Picture& p = k == 0 ? a : b;
    // The expected frame is a 320 x 200 screen of index 0 with the picture in its top left corner,
    // row y starting at y * 320.
    std::vector<uint8_t> expected(320 * 200, 0);
    for (unsigned y = 0; y < p.height; ++y)
      for (unsigned x = 0; x < p.width; ++x) expected[y * 320 + x] = p.topRow(y)[x];
    EXPECT_EQ(screen.frames[size_t(k)], expected) << k;
  }
  gfxkit::Palette pal = loadedPal();
  // The screen takes 6-bit components, so the loaded values are shifted back by two: 252 becomes
  // 63 again.
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(screen.palette[i], pal.rgb[i] >> 2);
  EXPECT_EQ(screen.events.back(), "leave");
  // Unlike /v, /s saves the pictures as well as showing them.
  EXPECT_TRUE(fs::exists(dir / "zaspin01.bmp"));
}

TEST(BmReader, EscInThePreviewEndsBeforeSaving) {
  TempDir dir;
  writeFile(dir / "zaspin.bm", multipleBm({{picture(4, 3, 1)}, {picture(2, 5, 2)}}, 5));
  FakeScreen screen;
  // One key is used per picture: Enter lets the first be saved, Esc at the second stops before it
  // is written.
  screen.keys = {kEnter, kEsc};
  DumpRun run = runDump(dir, " /s/m zaspin.bm", &screen);
  EXPECT_EQ(run.console, "Saving zaspin00.bmp        \r");
  EXPECT_TRUE(fs::exists(dir / "zaspin00.bmp"));
  EXPECT_FALSE(fs::exists(dir / "zaspin01.bmp"));
  // The block line with the full count of 2 is written before the pictures, so it stays as it is
  // when Esc ends the list after one name.
  EXPECT_EQ(testkit::lf(readText(dir / "zaspin.txt")), kHeader + "Animated zaspin.BM 2 5\nzaspin00.bmp \n");
  EXPECT_EQ(screen.events.back(), "leave");
}

TEST(BmReader, RefusedFiles) {
  TempDir dir;
  writeFile(dir / "comp.bm", singleBm(picture(2, 2, 1), 0x36, 3));  // a coding the game does not have
  writeFile(dir / "text.bm", {'h', 'e', 'l', 'l', 'o', '!'});
  writeFile(dir / "tiny.bm", {0x42});
  // Each message is the error's text, then " file: " and the name in upper case. A name given
  // without an extension gets .bm added in lower case, after the upper-casing.
  struct Case {
    std::string tail, console;
  } cases[] = {
      {" comp.bm", "Error: Compressed BM not supported file: COMP.BM\n"},
      {" text.bm", "Error: Not a BM file file: TEXT.BM\n"},
      {" tiny.bm", "Error: Not a BM file file: TINY.BM\n"},
      {" missing.bm", "Error opening file MISSING.BM"},
      {" missing", "Error opening file MISSING.bm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runDump(dir, c.tail).console, c.console) << c.tail;
  }
  // Only the three inputs are left, so a refused file leaves neither a picture nor a makefile
  // behind.
  EXPECT_EQ(filesIn(dir), 3u);
}

TEST(BmReader, LowMemoryIsCheckedBeforeThePixels) {
  TempDir dir;
  writeFile(dir / "bars.bm", singleBm(picture(64, 64, 1)));
  // The picture needs 64 * 64 = 4096 bytes and one byte less is reported as free, so this is the
  // closest case that must be refused.
  DumpRun run = runDump(dir, " bars.bm", nullptr,
                        [](gfxkit::DumperContext& ctx) { ctx.freeMemory = [] { return uint64_t(4095); }; });
  EXPECT_EQ(run.console, "Error: Low memory: 4 Kb needed file: BARS.BM\n");
  EXPECT_FALSE(fs::exists(dir / "bars.bmp"));
}

TEST(BmReader, SizesThatDoNotFitTheFileAreAReadFault) {
  TempDir dir;
  std::vector<uint8_t> single = singleBm(picture(16, 16, 1));
  single.resize(single.size() - 1);
  writeFile(dir / "cut.bm", single);

  std::vector<uint8_t> huge = singleBm(picture(2, 2, 1));
  // Width and height are the 16-bit values at bytes 4 and 6. Together they ask for about 4 GB,
  // which must be refused by comparing with the file's size, not by trying to allocate it.
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // 65535 x 65535 in a 36-byte file
  writeFile(dir / "huge.bm", huge);

  std::vector<SubBitmap> subs = {{picture(2, 2, 1)}, {picture(3, 3, 2)}, {picture(2, 2, 3)}};
  std::vector<uint8_t> outside = multipleBm(subs, 5);
  // The offsets table starts at 34, after the 32-byte header and two more bytes, with four bytes
  // per sub-bitmap; +4 is the second entry. The first stays good, so one picture is saved before
  // the fault.
  gfxkit::store32(outside.data() + 34 + 4, 0x7FFFFFF0);  // second sub-bitmap far beyond the end
  writeFile(dir / "outside.bm", outside);

  std::vector<uint8_t> table = multipleBm(subs, 5);
  // Leaves the first offset whole and half of the second. No Saving line is expected, so the table
  // has to be read in full before any picture is written.
  table.resize(34 + 6);  // the offsets table itself is cut
  writeFile(dir / "table.bm", table);

  std::vector<uint8_t> subCut = multipleBm(subs, 5);
  // The first two sub-bitmaps are whole and get saved, so the fault in the third must also delete
  // those two.
  subCut.resize(subCut.size() - 2);  // the last sub-bitmap's pixels
  writeFile(dir / "subcut.bm", subCut);

  struct Case {
    std::string tail, console;
    std::vector<std::string> pictures, noPictures;
  } cases[] = {
      {" cut.bm", "Error: Read fault file: CUT.BM\n", {}, {"cut.bmp"}},
      {" huge.bm", "Error: Read fault file: HUGE.BM\n", {}, {"huge.bmp"}},
      // A failed dump leaves none of its pictures, those saved before the fault neither.
      {" outside.bm",
       "Saving outsid00.bmp        \rError: Read fault file: OUTSIDE.BM\nDeleting outsid00.bmp\n",
       {},
       {"outsid00.bmp", "outsid01.bmp"}},
      {" table.bm", "Error: Read fault file: TABLE.BM\n", {}, {"table00.bmp"}},
      {" subcut.bm",
       "Saving subcut00.bmp        \rSaving subcut01.bmp        \rError: Read fault file: SUBCUT.BM\n"
       "Deleting subcut00.bmp\nDeleting subcut01.bmp\n",
       {},
       {"subcut00.bmp", "subcut01.bmp", "subcut02.bmp"}},
  };
  for (const Case& c : cases) {
    // Plenty of memory: the sizes must be refused for not fitting the file.
    std::string console = runDump(dir, c.tail, nullptr, [](gfxkit::DumperContext& ctx) {
                            ctx.freeMemory = [] { return UINT64_MAX; };
                          }).console;
    EXPECT_EQ(console, c.console) << c.tail;
    for (const auto& p : c.pictures) EXPECT_TRUE(fs::exists(dir / p)) << p;
    for (const auto& p : c.noPictures) EXPECT_FALSE(fs::exists(dir / p)) << p;
  }
}

TEST(BmReader, PicturesWithoutPixels) {
  TempDir dir;
  // One picture has no rows and the other no columns. Both are valid: they must give files with a
  // header and palette, not an error or a division by zero.
  gfxkit::Picture flat = picture(5, 0, 1), thin = picture(0, 3, 1);
  writeFile(dir / "flat.bm", singleBm(flat));
  writeFile(dir / "anim.bm", multipleBm({{thin}, {flat}}, 5));
  EXPECT_EQ(runDump(dir, " flat.bm").console, "Saving flat.bmp        \r");
  EXPECT_EQ(readFile(dir / "flat.bmp"), testkit::bmpBytes(withPalette(flat, gfxkit::defaultPalette())));
  EXPECT_EQ(runDump(dir, " /x anim.bm").console, "Saving anim00.pcx        \rSaving anim01.pcx        \r");
  EXPECT_EQ(readFile(dir / "anim00.pcx"), testkit::pcxBytes(withPalette(thin, gfxkit::defaultPalette())));
  EXPECT_EQ(readFile(dir / "anim01.pcx"), testkit::pcxBytes(withPalette(flat, gfxkit::defaultPalette())));
}

TEST(BmReader, ErrorLineLeavesThePreviewFirst) {
  TempDir dir;
  std::vector<uint8_t> bm = multipleBm({{picture(2, 2, 1)}, {picture(3, 3, 2)}}, 5);
  // The second offset points past the end of this small file, so the first sub-bitmap is already
  // on the screen when the fault is found.
  gfxkit::store32(bm.data() + 34 + 4, 0x10000);
  writeFile(dir / "anim.bm", bm);
  FakeScreen screen;
  DumpRun run = runDump(dir, " /v anim.bm", &screen);
  EXPECT_EQ(run.console, "Error: Read fault file: ANIM.BM\n");
  // One present, for the first sub-bitmap. The screen is left before the error is printed, as text
  // written in graphics mode would be lost.
  EXPECT_EQ(screen.events, (std::vector<std::string>{"enter", "present", "leave"}));
  EXPECT_EQ(screen.consoleAtLeave, 0u);  // left before the line was written
}

// Every cut and many flipped bytes of a valid multiple BM: a clean message or pictures, never
// a crash (the sanitizer build watches the reads).
TEST(BmReader, DamagedFilesNeverCrash) {
  std::vector<uint8_t> good = multipleBm({{picture(3, 4, 1), 0x3E}, {picture(5, 2, 2)}}, 5);
  TempDir dir;
  // Starts with the empty file and stops one byte short of the whole one, so each piece lacks
  // something and must end in an error message.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    writeFile(dir / "d.bm", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    DumpRun run = runDump(dir, " /v d.bm");
    EXPECT_NE(run.console.find("Error: "), std::string::npos) << cut;
  }
  for (size_t at = 0; at < good.size(); ++at) {
    // XOR with a value other than 0 always changes the byte: its lowest bit, its highest bit or
    // all eight. The result is not checked, since a changed pixel, for one, still leaves a valid
    // BM.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bad = good;
      bad[at] ^= flip;
      writeFile(dir / "d.bm", bad);
      (void)runDump(dir, " /v d.bm");
    }
  }
}

// A big BM's columns are read and turned a strip at a time: the picture, from memory and from a
// file, for widths that end in a part strip.
TEST(BmReader, BigPicturesReadWhole) {
  TempDir dir;
  // The fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 rng(5);
  struct Size {
    unsigned width, height;
  };
  for (const Size size : {Size{1100, 1000}, Size{1024, 1024}, Size{4100, 300}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    gfxkit::Picture original =
        testkit::makePicture(size.width, size.height, [](unsigned, unsigned) { return 0; });
    // The blank picture is filled with random bytes, so a column or strip put in the wrong place
    // cannot match by chance, as it could in a regular pattern.
    for (uint8_t& p : original.pixels) p = uint8_t(rng());
    gfxkit::VectorSink sink;
    gfxkit::encodeBm(sink, original, {});
    const std::vector<uint8_t> bytes(sink.bytes().begin(), sink.bytes().end());
    writeFile(dir / "big.bm", bytes);

    gfxkit::DataFile file;
    const fs::path path = dir / "big.bm";
    file.attach(gfxkit::openNativeForReading(path), "BIG.BM", path);
    gfxkit::SpanSource memory(bytes);
    // The same bytes are read through both kinds of source, so a difference between them points to
    // the source and not to the decoder. The casts give the list a single element type.
    for (gfxkit::ByteSource* source :
         {static_cast<gfxkit::ByteSource*>(&memory), static_cast<gfxkit::ByteSource*>(&file)}) {
      uint8_t header[gfxkit::bm::kHeaderSize];
      // The header must be read first: it moves the source on to the pixels, and decodeSingleBm
      // takes the picture's size from these bytes.
      ASSERT_TRUE(gfxkit::decodeBmHeader(*source, header).ok());
      gfxkit::Picture got;
      ASSERT_TRUE(gfxkit::decodeSingleBm(*source, header, {}, got).ok());
      EXPECT_EQ(got.width, original.width);
      EXPECT_EQ(got.height, original.height);
      EXPECT_TRUE(got.pixels == std::vector<uint8_t>(original.pixels.begin(), original.pixels.end()));
    }
  }
}

}  // namespace
