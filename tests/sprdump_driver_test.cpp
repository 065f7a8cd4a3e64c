// SPRDUMP end to end: names and switches, the makefile it writes, palettes, the preview through
// a fake screen, damaged files, low memory and long lists.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "common/bytes.h"
#include "common/palette.h"
#include "sprdump/sprdump.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;

// The preview's screen in memory: each presented frame is kept, keys come from a queue (Enter
// when it runs dry).
class FakeScreen : public gfx::PreviewScreen {
 public:
  // Filled by the test before the run and used up from the front. An empty queue answers Enter, so
  // a test that queues too few keys cannot hang.
  std::deque<gfx::Key> keys;
  std::vector<std::string> events;
  // Copies taken at present(), so drawing the next cell into the same buffer leaves the earlier
  // frames as they were.
  std::vector<std::vector<uint8_t>> frames;

  void enterGraphics() override {
    events.push_back("enter");
    frame_.assign(kWidth * kHeight, 0);
  }
  void leaveGraphics() override { events.push_back("leave"); }
  void setPalette(const std::array<uint8_t, 768>&) override {}
  uint8_t* pixels() override { return frame_.data(); }
  void present() override { frames.push_back(frame_); }
  gfx::Key readKey() override {
    if (keys.empty()) return kEnter;
    gfx::Key k = keys.front();
    keys.pop_front();
    return k;
  }
  // Each key pairs a PC keyboard scan code with the character it gives, so Esc is 1 and 27.
  static constexpr gfx::Key kEsc{1, 27}, kEnter{28, 13}, kCtrlC{46, 3};

 private:
  // Sized from the start, so pixels() has a full buffer even before enterGraphics() clears it.
  std::vector<uint8_t> frame_ = std::vector<uint8_t>(kWidth * kHeight, 0);
};

// What the run owns: passes everything on to the test's screen.
class ScreenProxy : public gfx::PreviewScreen {
 public:
  explicit ScreenProxy(FakeScreen& s) : s_(s) {}
  void enterGraphics() override { s_.enterGraphics(); }
  void leaveGraphics() override { s_.leaveGraphics(); }
  void setPalette(const std::array<uint8_t, 768>& p) override { s_.setPalette(p); }
  uint8_t* pixels() override { return s_.pixels(); }
  void present() override { s_.present(); }
  gfx::Key readKey() override { return s_.readKey(); }

 private:
  // Not owned: destroying the proxy at the end of a run leaves the test's screen, with its events
  // and frames, to be checked. The screen must outlive the run.
  FakeScreen& s_;
};

// Runs one command line with the temporary folder as its working folder and returns the console
// text with plain \n line ends. The tail is what follows the program name, leading space included.
// Without a screen the opener fails with a fixed reason, which shows up in the console text only
// when a preview is asked for.
std::string spriteDump(const testkit::TempDir& dir, const std::string& tail, FakeScreen* screen = nullptr,
                    const std::function<void(gfx::SpriteDumperContext&)>& setup = {}) {
  std::ostringstream out;
  gfx::SpriteDumperContext ctx(out, dir.path());
  ctx.openScreen = [screen](std::string& whyNot) -> std::unique_ptr<gfx::PreviewScreen> {
    if (!screen) {
      whyNot = "no display in this test";
      return nullptr;
    }
    // The run takes ownership of what it gets, so it is handed a fresh proxy and not the test's
    // own screen.
    return std::make_unique<ScreenProxy>(*screen);
  };
  // Called last before the run, so a test can replace anything set above.
  if (setup) setup(ctx);
  gfx::runSprdump(ctx, tail);
  return testkit::lf(out.str());
}

// Grows the file as needed and fills the gap with zeros. The builders below rely on that: a field
// or slot they do not write reads as 0, which means empty for an offset.
void put32(std::vector<uint8_t>& f, size_t pos, uint32_t v) {
  if (f.size() < pos + 4) f.resize(pos + 4);
  gfx::store32(&f[pos], v);
}

// A pattern with holes: where x + y + seed divides by 4 the pixel is 0, elsewhere it lies in
// 32..231. With seed 1, pixel (0, 0) is 33 and pixel (3, 0) is 0. Different seeds keep the two
// fixture cells from being mistaken for each other.
gfx::Picture cellPicture(unsigned w, unsigned h, unsigned seed) {
  gfx::Picture p = testkit::makePicture(w, h, [seed](unsigned x, unsigned y) {
    return (x + y + seed) % 4 == 0 ? 0 : 32 + (x * 7 + y * 3 + seed) % 200;
  });
  // A run without a palette argument saves with the default palette, and the tests compare whole
  // picture files, so the expected picture must carry it too.
  p.palette = gfx::defaultPalette();
  return p;
}

// Writes a 24-byte header (width, height, compression flag, pixel count) and the pixels right
// behind it. The flag is stored as given, but the pixels are laid out plain whatever it says.
void putPlainCell(std::vector<uint8_t>& f, size_t pos, const gfx::Picture& p, uint32_t compressed = 0) {
  put32(f, pos, p.width);
  put32(f, pos + 4, p.height);
  put32(f, pos + 8, compressed);
  put32(f, pos + 12, uint32_t(p.width) * p.height);
  put32(f, pos + 20, 0);
  size_t at = pos + 24;
  // The max keeps a file that already reaches further from being cut short.
  f.resize(std::max(f.size(), at + size_t(p.width) * p.height));
  // Pixels are stored column by column, so x is the outer loop: the second column of C0 starts 60
  // bytes after the first.
  for (unsigned x = 0; x < p.width; ++x)
    for (unsigned row = 0; row < p.height; ++row) f[at++] = p.row(row)[x];
}

// Two entries (one of them in three header slots), two sequences, four frames, two cells:
//  E0 160  eight views: even views S0, odd views S1
//  E1 316  32 directions: S1, except slot 3 = S0 and slot 10 empty; fr 300, ww 5, wh -6
//  S0 472  frame slots F0, empty, F1        S1 616  F2, F3
//  F0 760  C0 with its default offsets      F1 792  C0, x -18, flip 2
//  F2 824  C1 with its default offsets      F3 856  no cell, x -17, y -60
//  C0 888  35 x 60 plain                    C1 after it: 3 x 2 with the compression flag 7
struct Fixture {
  // Kept beside the bytes as the expected result. Both are built before the constructor body runs,
  // which copies their pixels into the file.
  gfx::Picture c0 = cellPicture(35, 60, 1), c1 = cellPicture(3, 2, 2);
  std::vector<uint8_t> bytes;
  Fixture() {
    auto& f = bytes;
    put32(f, 0, 0x00011000);
    // The table of entries starts at 32 with 4 bytes a slot. Slots 0 and 7 hold the same offset,
    // so three used slots must still give "WAXES 2".
    put32(f, 32, 160);
    put32(f, 32 + 4 * 5, 316);
    put32(f, 32 + 4 * 7, 160);
    // Both sizes at 65536 are the defaults and get no field in the makefile, unlike the 5 and -6
    // of E1, which come out as ww and wh. The frame rate 8 is written as fr=8.
    put32(f, 160, 65536);
    put32(f, 164, 65536);
    put32(f, 168, 8);
    // A view covers four slots, shifted by two: slots 30, 31, 0 and 1 are view 0, slots 2 to 5
    // view 1. For j = 30, (30 + 2) % 32 / 4 is 0, so it wraps to S0. The regular pattern is what
    // lets the makefile use the short Seq8 form.
    for (int j = 0; j < 32; ++j) put32(f, 160 + 28 + 4 * j, ((j + 2) % 32 / 4) % 2 ? 616 : 472);
    put32(f, 316, 5);
    put32(f, 320, uint32_t(-6));
    put32(f, 324, 300);
    // Slot 3 differs from its neighbours 2, 4 and 5 in the same view, so this entry cannot be told
    // in eight views and needs Seq32. The empty slot 10 becomes -1.
    for (int j = 0; j < 32; ++j) put32(f, 316 + 28 + 4 * j, j == 3 ? 472 : j == 10 ? 0 : 616);
    // Frame slots start 16 bytes into a sequence. Slot 1 (at +20) stays 0, and the makefile's list
    // for S0 ends at that gap: "Frames=0". F1 behind the gap is still collected and gets its own
    // line as frame 1.
    put32(f, 472 + 16, 760);
    put32(f, 472 + 24, 792);
    put32(f, 616 + 16, 824);
    put32(f, 616 + 20, 856);
    // C1 follows the last pixel of C0: 888 + 24 + 2100 = 3012. Tests that patch the second cell
    // repeat this sum.
    const uint32_t C0 = 888, C1 = C0 + 24 + 35 * 60;
    // One 32-byte frame record. The write at +28 makes the last record full length, and the words
    // between stay 0.
    auto frame = [&](size_t pos, int32_t x, int32_t y, uint32_t flip, uint32_t cell) {
      put32(f, pos, uint32_t(x));
      put32(f, pos + 4, uint32_t(y));
      put32(f, pos + 8, flip);
      put32(f, pos + 12, cell);
      put32(f, pos + 28, 0);
    };
    // The default offsets are minus half the width, rounded towards zero, and minus the height:
    // -17 and -60 for 35 x 60, -1 and -2 for 3 x 2. Fields equal to them are left out of the
    // makefile, so F1 shows x=-18 but no y. F3 has no cell to derive defaults from, so both its
    // offsets are written.
    frame(760, -17, -60, 0, C0);
    frame(792, -18, -60, 2, C0);
    frame(824, -1, -2, 0, C1);
    frame(856, -17, -60, 0, 0);
    putPlainCell(f, C0, c0);
    putPlainCell(f, C1, c1, 7);
  }
};

// What a run with /m and no palette must write for the fixture. Objects are numbered in the order
// they are first met, and the picture names take five letters of the input's name plus three
// digits. Kept with \n ends; crlf() turns it into the bytes on disk.
const std::string kFixtureMakefile =
    "#Generated by SPRDUMP\n\nSET INDIR\nSET OUTDIR\nSET PALDIR\n\n"
    "WAX stormfin.WAX\n"
    "PAL \n"
    "WAXES 2\n"
    "0: Seq8=0,1,0,1,0,1,0,1 fr=8\n"
    "1: Seq32=1,1,1,0,1,1,1,1,1,1,-1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1 fr=300 ww=5 wh=-6\n"
    "SEQS 2\n"
    "0: Frames=0\n"
    "1: Frames=2,3\n"
    "Frames 4\n"
    "0: Cell=0\n"
    "1: Cell=0 x=-18 flip=2\n"
    "2: Cell=1\n"
    "3: Cell=-1 x=-17 y=-60\n"
    "Cells 2\n"
    "0: bmp=storm000.bmp c=0\n"
    "1: bmp=storm001.bmp c=7\n";

// Expects text with bare \n only; a \r\n in the input would come out as \r\r\n.
std::string crlf(const std::string& lf) {
  std::string s;
  for (char c : lf) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return s;
}

class SprdumpRun : public ::testing::Test {
 protected:
  // Each test gets its own folder and a new copy of the file, so damage done by one does not reach
  // the next.
  void SetUp() override { testkit::writeFile(dir / "stormfin.wax", fixture.bytes); }
  // Lists files in subfolders too, with forward slashes. Sorted, because a directory walk has no
  // fixed order.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir.path()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  testkit::TempDir dir;
  Fixture fixture;
};

TEST_F(SprdumpRun, MakefileNamesEveryObjectOnce) {
  EXPECT_EQ(spriteDump(dir, " /m stormfin.wax"), "");
  EXPECT_EQ(testkit::readText(dir / "stormfin.txt"), crlf(kFixtureMakefile));
  EXPECT_EQ(testkit::readFile(dir / "storm000.bmp"), testkit::bmpBytes(fixture.c0));
  // The flag 7 is no coding: the cell is read as plain columns.
  EXPECT_EQ(testkit::readFile(dir / "storm001.bmp"), testkit::bmpBytes(fixture.c1));
}

TEST_F(SprdumpRun, NamesKindsAndSwitches) {
  fs::create_directory(dir / "sub");
  struct Case {
    std::string tail;
    std::vector<std::string> files;  // besides stormfin.wax
    // The content to expect, which the extension does not decide: pic.gif holds PCX data with -x
    // and BMP data without it.
    bool pcx = false;
  } cases[] = {
      {" stormfin.wax", {"storm000.bmp", "storm001.bmp"}},
      {" stormfin", {"storm000.bmp", "storm001.bmp"}},
      {" /x stormfin.wax", {"storm000.pcx", "storm001.pcx"}, true},
      {" stormfin.wax out.pcx", {"out000.pcx", "out001.pcx"}, true},
      {" -x stormfin.wax pic.gif", {"pic000.gif", "pic001.gif"}, true},
      {" stormfin.wax pic.gif", {"pic000.gif", "pic001.gif"}},
      {" /* /m stormfin.wax", {"stormfin.txt"}},
      {" /m stormfin.wax sub\\mohcloud", {"sub/mohcl000.bmp", "sub/mohcl001.bmp", "sub/stormfin.txt"}},
  };
  // The whole folder listing is compared, so each round must remove what it made or the next one
  // would see stray files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(spriteDump(dir, c.tail), "");
    std::vector<std::string> want = c.files;
    want.push_back("stormfin.wax");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files(), want);
    for (const std::string& name : c.files) {
      if (name.ends_with(".txt")) continue;
      const bool pcx = c.pcx;
      // Picture 000 is the first cell; the other name in each case is the second.
      const gfx::Picture& p = name.find("000") != std::string::npos ? fixture.c0 : fixture.c1;
      EXPECT_EQ(testkit::readFile(dir / name), pcx ? testkit::pcxBytes(p) : testkit::bmpBytes(p)) << name;
      fs::remove(dir / name);
    }
    // The loop above skips the makefile, so it goes here. Removing a file that is not there is no
    // error, which lets one pair of lines serve cases with and without /m.
    fs::remove(dir / "stormfin.txt");
    fs::remove(dir / "sub" / "stormfin.txt");
  }
  spriteDump(dir, " /* /m /x stormfin.wax");
  EXPECT_NE(testkit::lf(testkit::readText(dir / "stormfin.txt")).find("0: pcx=storm000.pcx c=0\n1: pcx=storm001.pcx c=7\n"),
            std::string::npos);
}

TEST_F(SprdumpRun, OutputsNeverLandOnTheWaxBeingRead) {
  const std::vector<uint8_t> wax = fixture.bytes;
  // The makefile would be named like the input.
  testkit::writeFile(dir / "droid.txt", wax);
  // The makefile is dropped without a message, unlike the refused picture below.
  EXPECT_EQ(spriteDump(dir, " /m droid.txt"), "");
  EXPECT_EQ(testkit::readFile(dir / "droid.txt"), wax);
  // The first cell picture would be named like the input: it is refused, the others are saved.
  testkit::writeFile(dir / "storm000.bmp", wax);
  EXPECT_EQ(spriteDump(dir, " storm000.bmp storm.bmp"), "Error creating file storm000.bmp\n");
  EXPECT_EQ(testkit::readFile(dir / "storm000.bmp"), wax);
  EXPECT_EQ(testkit::readFile(dir / "storm001.bmp"), testkit::bmpBytes(fixture.c1));
}

TEST_F(SprdumpRun, CompressionFlagIsItsLowByteAndCellNamesDropTheTemplatesFolder) {
  // The second cell's flag 7 becomes 257: its low byte 1 needs no c= field.
  std::vector<uint8_t> wax = fixture.bytes;
  gfx::store32(&wax[888 + 24 + 35 * 60 + 8], 257);
  testkit::writeFile(dir / "stormfin.wax", wax);
  // The folder needs a dot of its own, so that the template's first dot comes before the file
  // name.
  fs::create_directory(dir / "o.d");
  EXPECT_EQ(spriteDump(dir, " /m /* stormfin.wax o.d\\mohc"), "");
  const std::string text = testkit::lf(testkit::readText(dir / "o.d" / "stormfin.txt"));
  // The base name stops at the template's first dot (O.D\\MOHC gives o); the folder is dropped.
  EXPECT_NE(text.find("Cells 2\n0: bmp=o000.bmp c=0\n1: bmp=o001.bmp\n"), std::string::npos);
}

TEST_F(SprdumpRun, HelpAndMissingFile) {
  // A switch alone names no file, so the help text is printed.
  EXPECT_EQ(spriteDump(dir, " /m"),
            "SPRDUMP - converts WAX files (DF sprites) to Windows 256 color BMP files.\n"
            "SPRDUMP [switches] file1 [file2] [file3]\n"
            "File1 - WAX file to process, File2 - BMP file template, File3 - PAL file\n"
            "If palette is not specified, default is used\n"
            "Switches:\n"
            "/M - generate makefile for SPRPACK (see GFXKIT.TXT and MAKEFILE.TXT)\n"
            "/S - show loaded files\n"
            "/X - force PCX output\n"
            "/* - do not save files\n"
            "/V - show loaded files and do not perform any conversion (View)\n"
            "Examples:\n"
            " sprdump stormfin.wax\n"
            " sprdump kell.wax jabship.pal /v\n"
            " sprdump /s/m/x phase3x.wax mohc arc.pal\n");
  // The name is reported in capitals, with the default extension added in lower case and no line
  // end.
  EXPECT_EQ(spriteDump(dir, " /m nothere"), "Error opening file NOTHERE.wax");
}

TEST_F(SprdumpRun, PaletteGivenOrUnreadable) {
  std::vector<uint8_t> pal(768);
  // Values stay in 0..63, the range of a PAL file.
  for (size_t i = 0; i < 768; ++i) pal[i] = uint8_t((i * 5 + 1) % 64);
  testkit::writeFile(dir / "arc.pal", pal);
  EXPECT_EQ(spriteDump(dir, " /m/x stormfin.wax mohc arc.pal"), "");
  gfx::Picture c0 = fixture.c0;
  // The 0..63 levels are multiplied by 4 in the saved picture: byte 1 is 6 in the file and 24
  // here, and 63 would become 252.
  for (size_t i = 0; i < 768; ++i) c0.palette.rgb[i] = uint8_t(pal[i] * 4);
  EXPECT_EQ(testkit::readFile(dir / "mohc000.pcx"), testkit::pcxBytes(c0));
  std::string mk = testkit::lf(testkit::readText(dir / "stormfin.txt"));
  EXPECT_NE(mk.find("\nPAL arc.PAL\n"), std::string::npos);
  // A palette that was loaded marks each cell line with pal=1.
  EXPECT_NE(mk.find("\n0: pcx=mohc000.pcx c=0 pal=1\n1: pcx=mohc001.pcx c=7 pal=1\n"), std::string::npos);

  // A palette that cannot be read: its message, then the default palette and no conversion.
  testkit::writeFile(dir / "full.plt", std::vector<uint8_t>(770, 0));
  testkit::writeFile(dir / "part.plt", {1, 255, 0, 0, 0});
  EXPECT_EQ(spriteDump(dir, " /m stormfin.wax nothere.pal"), "Error opening file NOTHERE.PAL");
  // The failed palette leaves no trace in the makefile: an empty PAL line and no pal=1 fields.
  EXPECT_EQ(testkit::readText(dir / "stormfin.txt"), crlf(kFixtureMakefile));
  EXPECT_EQ(testkit::readFile(dir / "storm000.bmp"), testkit::bmpBytes(fixture.c0));
  EXPECT_EQ(spriteDump(dir, " stormfin.wax part.plt"), "Error: Not full pallette file: PART.PLT\n");
  EXPECT_EQ(testkit::readFile(dir / "storm000.bmp"), testkit::bmpBytes(fixture.c0));
}

TEST_F(SprdumpRun, PreviewShowsEachCellEscMovesOnCtrlCTerminates) {
  FakeScreen screen;
  // Esc answers the first cell and Enter the second; two frames show that Esc did not end the run.
  screen.keys = {FakeScreen::kEsc, FakeScreen::kEnter};
  EXPECT_EQ(spriteDump(dir, " /s stormfin.wax", &screen), "");
  EXPECT_EQ(screen.frames.size(), 2u);
  EXPECT_EQ(screen.events, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(screen.frames[0][0], fixture.c0.topRow(0)[0]);
  // Frames are 320 bytes a row, so this is column 34 of row 59, the last pixel of the 35 x 60
  // cell.
  EXPECT_EQ(screen.frames[0][320 * 59 + 34], fixture.c0.topRow(59)[34]);
  EXPECT_TRUE(fs::exists(dir / "storm001.bmp"));
  // The second cell is smaller: what the first left outside it is cleared.
  EXPECT_EQ(screen.frames[1][320 * 10 + 20], 0);
  EXPECT_EQ(screen.frames[1][320 * 1 + 2], fixture.c1.topRow(1)[2]);

  // Pictures left by the run above would make the checks after Ctrl-C meaningless.
  fs::remove(dir / "storm000.bmp");
  fs::remove(dir / "storm001.bmp");
  FakeScreen stop;
  stop.keys = {FakeScreen::kCtrlC};
  EXPECT_EQ(spriteDump(dir, " /s/m stormfin.wax", &stop), "Terminated\n");
  EXPECT_EQ(stop.frames.size(), 1u);
  // The screen is left properly even when the run is broken off.
  EXPECT_EQ(stop.events, (std::vector<std::string>{"enter", "leave"}));
  // A cell is shown before it is saved, so stopping at the first one leaves no picture.
  EXPECT_FALSE(fs::exists(dir / "storm000.bmp"));
  EXPECT_FALSE(fs::exists(dir / "stormfin.txt"));

  // /V shows and saves nothing; without a screen it goes on as if not asked.
  FakeScreen view;
  EXPECT_EQ(spriteDump(dir, " stormfin.wax /v", &view), "");
  EXPECT_EQ(view.frames.size(), 2u);
  EXPECT_EQ(spriteDump(dir, " /v/m stormfin.wax"), "Preview not available: no display in this test\n");
  // Covers both /v runs: neither saved a picture, while /m still wrote its makefile.
  EXPECT_EQ(files(), (std::vector<std::string>{"stormfin.txt", "stormfin.wax"}));
}

TEST_F(SprdumpRun, ACellThatDoesNotFitInMemoryIsSkipped) {
  std::string console = spriteDump(dir, " /m stormfin.wax", nullptr, [](gfx::SpriteDumperContext& ctx) {
    // The first cell needs 35 * 60 = 2100 bytes, reported as 2 Kb, and is refused; the second
    // needs 6 and fits.
    ctx.freeMemory = [] { return uint64_t(1000); };
  });
  EXPECT_EQ(console, "Error: Low memory: 2 Kb needed file: STORMFIN.WAX\n");
  EXPECT_FALSE(fs::exists(dir / "storm000.bmp"));
  EXPECT_EQ(testkit::readFile(dir / "storm001.bmp"), testkit::bmpBytes(fixture.c1));
  // The skipped cell keeps its number and line, so the makefile is the same as after a full run.
  EXPECT_EQ(testkit::readText(dir / "stormfin.txt"), crlf(kFixtureMakefile));
}

// Every cut of the file: one "Read fault" line, only whole pictures saved, and no makefile.
TEST_F(SprdumpRun, TruncatedFilesStopWithOneReadFault) {
  // The intact run supplies the picture to compare with and shows that the file is good before it
  // is cut.
  ASSERT_EQ(spriteDump(dir, " /m stormfin.wax"), "");
  const auto pic0 = testkit::readFile(dir / "storm000.bmp");
  const auto pic1 = testkit::readFile(dir / "storm001.bmp");
  // Each length up to 1000 is tried, which takes in the records and the first cell's header, then
  // steps of 97. The last cut, 3037, holds the whole first cell but one of the six pixels of the
  // second.
  for (size_t cut = 0; cut < fixture.bytes.size(); cut += cut < 1000 ? 1 : 97) {
    SCOPED_TRACE(cut);
    // Outputs of the round before must go, or they would pass for outputs of this one.
    for (const char* name : {"storm000.bmp", "storm001.bmp", "stormfin.txt"}) fs::remove(dir / name);
    testkit::writeFile(dir / "stormfin.wax",
                       std::vector<uint8_t>(fixture.bytes.begin(), fixture.bytes.begin() + long(cut)));
    EXPECT_EQ(spriteDump(dir, " /m stormfin.wax"), "Error: Read fault file: STORMFIN.WAX\n");
    EXPECT_FALSE(fs::exists(dir / "stormfin.txt"));
    // The second cell ends the file, so each cut damages it or something before it.
    EXPECT_FALSE(fs::exists(dir / "storm001.bmp"));
    if (fs::exists(dir / "storm000.bmp")) {
      EXPECT_EQ(testkit::readFile(dir / "storm000.bmp"), pic0);
    }
  }
  (void)pic1;
}

// Damaged bytes anywhere in the records and cell headers: error lines in the suite's form or a
// complete run, never a makefile after a fault.
TEST_F(SprdumpRun, DamagedBytesGiveACleanErrorOrAResult) {
  // Each byte of the records and the first cell header is tried, then samples 251 apart.
  for (size_t pos = 0; pos < 888 + 24 + 3000; pos += pos < 912 ? 1 : 251) {
    for (uint8_t value : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
      SCOPED_TRACE(std::to_string(pos) + " " + std::to_string(value));
      std::vector<uint8_t> damaged = fixture.bytes;
      // Leaves the loop over values only; later positions past the end stop here as well.
      if (pos >= damaged.size()) break;
      damaged[pos] = value;
      fs::remove(dir / "stormfin.txt");
      testkit::writeFile(dir / "stormfin.wax", damaged);
      std::string console = spriteDump(dir, " /m stormfin.wax", nullptr, [](gfx::SpriteDumperContext& ctx) {
        // A damaged size can ask for far more than the file holds. A fixed 16 MiB gives the same
        // answer on each machine.
        ctx.freeMemory = [] { return uint64_t(1) << 24; };
      });
      std::istringstream lines(console);
      bool fault = false;
      for (std::string line; std::getline(lines, line);) {
        // Other errors do not count as faults: after "Low memory", for one, a run goes on and
        // writes its makefile.
        fault = fault || line.starts_with("Error: Read fault") || line.starts_with("Error: Damaged");
        EXPECT_TRUE(line.starts_with("Error: ") || line.starts_with("Warning: collumn length mismatch "))
            << line;
      }
      EXPECT_FALSE(fault && fs::exists(dir / "stormfin.txt"));
    }
  }
}

// Cells with no pixels (no columns, or columns of no pixels) are saved as empty pictures.
TEST(SprdumpCells, EmptyCells) {
  testkit::TempDir dir;
  for (uint32_t compressed : {0u, 1u}) {
    SCOPED_TRACE(compressed);
    std::vector<uint8_t> f;
    // The smallest chain: one entry at 160, one sequence at 316, two frames at 460 and 492, and
    // two bare headers at 524 and 548.
    put32(f, 32, 160);
    for (int j = 0; j < 32; ++j) put32(f, 160 + 28 + 4 * j, 316);
    put32(f, 316 + 16, 460);
    put32(f, 316 + 20, 492);
    put32(f, 460 + 12, 524);
    put32(f, 492 + 12, 548);
    // The height is left at 0 by the zero fill.
    put32(f, 524, 3);  // 3 x 0
    put32(f, 524 + 8, compressed);
    put32(f, 548 + 4, 5);  // 0 x 5
    put32(f, 548 + 8, compressed);
    // Fills the last header up to its 24 bytes; without it the file would end inside the header.
    put32(f, 548 + 20, 0);
    testkit::writeFile(dir / "empty.wax", f);
    EXPECT_EQ(spriteDump(dir, " /m empty.wax"), "");
    // The expected pictures have a size but no pixels, so only width and height change between the
    // two.
    gfx::Picture none;
    none.palette = gfx::defaultPalette();
    none.width = 3;
    EXPECT_EQ(testkit::readFile(dir / "empty000.bmp"), testkit::bmpBytes(none));
    none.width = 0;
    none.height = 5;
    EXPECT_EQ(testkit::readFile(dir / "empty001.bmp"), testkit::bmpBytes(none));
    EXPECT_NE(testkit::readText(dir / "empty.txt").find("Cells 2\r\n"), std::string::npos);
  }
}

// 1100 cells (two entries, 35 sequences of up to 32 frames): the lists grow past 1024 and the
// names past 999 keep eight characters.
TEST(SprdumpLists, ManyCellsKeepTheirOwnNames) {
  testkit::TempDir dir;
  const uint32_t cells = 1100, seqs = 35;
  // Sizes of the records: 156 bytes an entry (28 + 32 slots), 144 a sequence (16 + 32 slots), 32 a
  // frame. That puts the sequences at 472, the frames at 5512 and the cells at 40712.
  const uint32_t S = 160 + 2 * 156, F = S + 144 * seqs, C = F + 32 * cells;
  std::vector<uint8_t> f;
  put32(f, 32, 160);
  put32(f, 36, 316);
  for (uint32_t j = 0; j < 32; ++j) {
    put32(f, 160 + 28 + 4 * j, S + 144 * j);
    // An entry has 32 slots, so the first names sequences 0 to 31 and the second 32 to 34,
    // repeating 34 in the slots left over.
    put32(f, 316 + 28 + 4 * j, S + 144 * (32 + std::min(j, 2u)));
  }
  for (uint32_t k = 0; k < cells; ++k) {
    // Sequences are filled 32 frames at a time: frame 1099 goes to slot 11 of sequence 34, the
    // last one, which holds 12.
    put32(f, S + 144 * (k / 32) + 16 + 4 * (k % 32), F + 32 * k);
    // A 1 x 1 cell takes 24 + 1 bytes. The frame's offsets stay 0.
    put32(f, F + 32 * k + 12, C + 25 * k);
    putPlainCell(f, C + 25 * k, testkit::makePicture(1, 1, [k](unsigned, unsigned) { return k % 251; }));
  }
  testkit::writeFile(dir / "many.wax", f);
  EXPECT_EQ(spriteDump(dir, " /m many.wax manycells"), "");
  EXPECT_TRUE(fs::exists(dir / "manyc000.bmp"));
  EXPECT_TRUE(fs::exists(dir / "manyc999.bmp"));
  // The fourth digit costs a letter of the template: manyc999 is followed by many1000.
  EXPECT_TRUE(fs::exists(dir / "many1000.bmp"));
  EXPECT_TRUE(fs::exists(dir / "many1099.bmp"));
  std::string mk = testkit::lf(testkit::readText(dir / "many.txt"));
  EXPECT_NE(mk.find("\nSEQS 35\n"), std::string::npos);
  EXPECT_NE(mk.find("\nFrames 1100\n"), std::string::npos);
  // For a 1 x 1 cell the default offsets are 0 and -1, so the stored y of 0 is written and the x
  // is not.
  EXPECT_NE(mk.find("\n1099: Cell=1099 y=0\n"), std::string::npos);
  EXPECT_NE(mk.find("\nCells 1100\n"), std::string::npos);
  EXPECT_NE(mk.find("\n999: bmp=manyc999.bmp c=0\n1000: bmp=many1000.bmp c=0\n"), std::string::npos);
  EXPECT_TRUE(mk.ends_with("\n1099: bmp=many1099.bmp c=0\n"));
}

}  // namespace
