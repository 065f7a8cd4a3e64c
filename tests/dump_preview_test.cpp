// GFXDUMP's and SPRDUMP's preview run whole: the titles, the animations of an ANIMATED BM, an ANIM
// and a WAX played at their own rates against a screen whose clock moves only when the preview
// waits for a key, the light of a colormap beside the palette, and the contact sheets of /C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/contact_sheet.h"
#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/sprite_dump/sprdump.h"
#include "gfxkit/palette.h"
#include "support/gfxdump_fixtures.h"
#include "support/testkit.h"

namespace {

namespace fs = std::filesystem;
using gfxkit::Key;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using testkit::Bytes;
using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;
using testkit::writeText;

constexpr int kW = 320, kH = 200;
const Key kRight{77, 0}, kLeft{75, 0}, kDown{80, 0};
const Key kSpace{57, 32}, kEnter{28, 13}, kEsc{1, 27};
const Key kP{0, 'p'}, kPlus{0, '+'}, kMinus{0, '-'}, kLightDown{0, 'l'}, kLightUp{0, 'L'};

using Frame = std::vector<uint8_t>;

struct TimedKey {
  int atMs;
  Key key;
};

struct Shot {
  microseconds at;
  Frame frame;
};

// Keys arrive at the times the test gives; waiting for one moves the clock to it, a wait with a
// limit that ends before the next key moves the clock by the limit. Every present is kept with
// its time, every title with the number of presents before it.
struct ClockedScreen final : gfxkit::PreviewScreen {
  microseconds now{0};
  Frame frame = Frame(kW * kH, 0);
  std::deque<TimedKey> keys;
  std::vector<Shot> shots;
  std::vector<std::string> titles;
  std::vector<size_t> titleShots;
  int polls = 0;

  void enterGraphics() override { std::fill(frame.begin(), frame.end(), 0); }
  void leaveGraphics() override {}
  void setPalette(const std::array<uint8_t, 768>&) override {}
  uint8_t* pixels() override { return frame.data(); }
  void present() override { shots.push_back({now, frame}); }
  Key readKey() override { return take(); }
  std::optional<Key> pollKey(milliseconds timeout) override {
    ++polls;
    if (!keys.empty() && milliseconds(keys.front().atMs) <= now + timeout) return take();
    now += timeout;
    return std::nullopt;
  }
  void setTitle(const std::string& title) override {
    titles.push_back(title);
    titleShots.push_back(shots.size());
  }
  Key take() {
    if (keys.empty()) return kEnter;  // the rest of the run moves on picture by picture
    const TimedKey k = keys.front();
    keys.pop_front();
    now = std::max(now, microseconds(milliseconds(k.atMs)));
    return k.key;
  }
  gfxkit::PreviewClock clock() {
    return [this] { return now; };
  }
  // The shots presented at exactly this time.
  std::vector<const Shot*> at(int ms) const {
    std::vector<const Shot*> found;
    for (const Shot& s : shots)
      if (s.at == microseconds(milliseconds(ms))) found.push_back(&s);
    return found;
  }
};

// The screen as it must look with the picture at the top-left corner over colour 0, each pixel
// through the table when one is given.
Frame view(const gfxkit::Picture& p, const uint8_t* table = nullptr, int scrollY = 0) {
  Frame f(kW * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x < p.width && scrollY + y < p.height) {
        const uint8_t index = p.topRow(unsigned(scrollY + y))[x];
        f[size_t(y) * kW + x] = table ? table[index] : index;
      }
  return f;
}

gfxkit::Picture flat(unsigned w, unsigned h, uint8_t colour) {
  return testkit::makePicture(w, h, [=](unsigned, unsigned) { return colour; });
}

// A picture in which every column and row differs, so that a mirror or a shift shows.
gfxkit::Picture ramp(unsigned w, unsigned h, uint8_t base) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) { return uint8_t(base + x + 3 * y); });
}

gfxkit::Picture mirrored(gfxkit::Picture p) {
  for (unsigned y = 0; y < p.height; ++y) std::reverse(p.topRow(y), p.topRow(y) + p.width);
  return p;
}

// Runs GFXDUMP with the clocked screen.
std::string dumpWith(const TempDir& dir, const std::string& tail, ClockedScreen& screen) {
  std::ostringstream out;
  gfxkit::DumperContext ctx(out, dir.path());
  ctx.openScreen = [&screen](std::string&) { return std::make_unique<testkit::ScreenProxy>(screen); };
  ctx.previewClock = screen.clock();
  gfxkit::runGfxdump(ctx, tail);
  return testkit::lf(out.str());
}

std::string spriteDumpWith(const TempDir& dir, const std::string& tail, ClockedScreen& screen) {
  std::ostringstream out;
  gfxkit::SpriteDumperContext ctx(out, dir.path());
  ctx.openScreen = [&screen](std::string&) { return std::make_unique<testkit::ScreenProxy>(screen); };
  ctx.previewClock = screen.clock();
  gfxkit::runSprdump(ctx, tail);
  return testkit::lf(out.str());
}

// Three sub-bitmaps of colours 1, 2, 3 and three sizes.
std::vector<gfxdumptest::SubBitmap> threeSubs() {
  return {{flat(8, 4, 1)}, {flat(12, 6, 2)}, {flat(5, 9, 3)}};
}

TEST(DumpPreview, AnimatedBmPlaysItsFramesAtItsRateDoubledAndHalved) {
  TempDir dir;
  const auto subs = threeSubs();
  writeFile(dir / "spin.bm", gfxdumptest::multipleBm(subs, 5));
  ClockedScreen screen;
  // P at 0; + at 450 ms (10 a second); - twice at 750 ms (2.5 a second); Space at 1700 ms.
  screen.keys = {{0, kP}, {450, kPlus}, {750, kMinus}, {750, kMinus}, {1700, kSpace}};
  EXPECT_EQ(dumpWith(dir, " /v spin.bm", screen), "");

  ASSERT_FALSE(screen.titles.empty());
  EXPECT_EQ(screen.titles[0], "GFXDUMP preview - SPIN.BM - 8 x 4 - 1/3 - no colormap");
  EXPECT_EQ(screen.titles[1], "GFXDUMP preview - SPIN.BM - 8 x 4 - 1/3 - no colormap - playing 5/s");
  // At 5 a second: 200, 400 ms; at 10 from the frame on screen on: 500, 600, 700; at 2.5 from
  // 700 on: 1100, 1500.
  const std::vector<std::pair<int, uint8_t>> expected = {{200, 2}, {400, 3},  {500, 1}, {600, 2},
                                                         {700, 3}, {1100, 1}, {1500, 2}};
  for (const auto& [ms, colour] : expected) {
    SCOPED_TRACE(ms);
    const auto at = screen.at(ms);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0]->frame, view(subs[colour - 1].picture));
  }
  for (int ms : {100, 300, 450, 800, 900, 1000, 1200, 1600}) EXPECT_TRUE(screen.at(ms).empty()) << ms;
  const bool sawHalved = std::find(screen.titles.begin(), screen.titles.end(),
                                   "GFXDUMP preview - SPIN.BM - 5 x 9 - 3/3 - no colormap - playing 2.5/s") !=
                         screen.titles.end();
  EXPECT_TRUE(sawHalved);
  // Space stopped the playing and moved on as from a still picture: the flow shows its second and
  // third sub-bitmap, each until Enter.
  EXPECT_EQ(screen.titles.back(), "GFXDUMP preview - SPIN.BM - 5 x 9 - 3/3 - no colormap");
  EXPECT_NE(std::find(screen.titles.begin(), screen.titles.end(),
                      "GFXDUMP preview - SPIN.BM - 12 x 6 - 2/3 - no colormap"),
            screen.titles.end());
  EXPECT_EQ(screen.shots.back().frame, view(subs[2].picture));
}

TEST(DumpPreview, SwitchStepsByKeyOnlyAndLonePicturesHaveNoPlace) {
  TempDir dir;
  writeFile(dir / "lever.bm", gfxdumptest::multipleBm(threeSubs(), 0));
  writeFile(dir / "bars.bm", gfxdumptest::singleBm(flat(6, 3, 7)));
  {
    ClockedScreen screen;
    screen.keys = {{0, kP}, {100, kPlus}, {2000, kSpace}};
    EXPECT_EQ(dumpWith(dir, " /v lever.bm", screen), "");
    EXPECT_EQ(screen.polls, 0) << "nothing plays, nothing waits with a limit";
    EXPECT_EQ(screen.titles,
              (std::vector<std::string>{"GFXDUMP preview - LEVER.BM - 8 x 4 - 1/3 - no colormap",
                                        "GFXDUMP preview - LEVER.BM - 12 x 6 - 2/3 - no colormap",
                                        "GFXDUMP preview - LEVER.BM - 5 x 9 - 3/3 - no colormap"}));
    EXPECT_EQ(screen.shots.size(), 3u);
  }
  {
    ClockedScreen screen;
    screen.keys = {{0, kP}, {10, kSpace}};
    EXPECT_EQ(dumpWith(dir, " /v bars.bm", screen), "");
    EXPECT_EQ(screen.titles, std::vector<std::string>{"GFXDUMP preview - BARS.BM - 6 x 3 - no colormap"});
  }
}

// Two DELTs: a run of three 9s, one pixel of colour 5.
const std::vector<uint8_t> kRunDelt =
    Bytes().u16(1).u16(1).u16(3).u16(1).u16(7).u16(1).u16(1).u8(7).u8(9).u16(0).v;
const std::vector<uint8_t> kPixelDelt =
    Bytes().u16(10).u16(20).u16(10).u16(20).u16(2).u16(10).u16(20).u8(5).u16(0).v;

std::vector<uint8_t> twoMemberAnim() {
  Bytes b;
  b.u16(2);
  for (const auto* m : {&kRunDelt, &kPixelDelt}) b.u32(uint32_t(m->size())).raw(*m);
  return b.v;
}

TEST(DumpPreview, AnimPlaysItsMembersTenASecond) {
  TempDir dir;
  writeFile(dir / "intro.anm", twoMemberAnim());
  // The members as the dump writes them, for what the screen must show.
  EXPECT_EQ(testkit::gfxdumpIn(dir, " intro.anm"),
            "Saving intro000.bmp        \rSaving intro001.bmp        \r");
  testkit::Reader first("INTRO000.BMP"), second("INTRO001.BMP");
  ASSERT_EQ(first.read(readFile(dir / "intro000.bmp")), gfxkit::kOk);
  ASSERT_EQ(second.read(readFile(dir / "intro001.bmp")), gfxkit::kOk);

  ClockedScreen screen;
  screen.keys = {{0, kP}, {250, kMinus}, {650, kEnter}};
  EXPECT_EQ(dumpWith(dir, " /v intro.anm", screen), "");
  ASSERT_GE(screen.titles.size(), 2u);
  EXPECT_EQ(screen.titles[0], "GFXDUMP preview - INTRO.ANM - 4 x 2 - 1/2 - no colormap");
  EXPECT_EQ(screen.titles[1], "GFXDUMP preview - INTRO.ANM - 4 x 2 - 1/2 - no colormap - playing 10/s");
  // 100, 200 at 10 a second; then 5 a second from the member shown at 200: 400, 600.
  const std::vector<std::pair<int, const gfxkit::Picture*>> expected = {
      {100, &second.picture}, {200, &first.picture}, {400, &second.picture}, {600, &first.picture}};
  for (const auto& [ms, picture] : expected) {
    SCOPED_TRACE(ms);
    const auto at = screen.at(ms);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0]->frame, view(*picture));
  }
  EXPECT_TRUE(screen.at(300).empty());
  // Enter moved on to the second member, shown still.
  EXPECT_EQ(screen.titles.back(), "GFXDUMP preview - INTRO.ANM - 11 x 21 - 2/2 - no colormap");
  EXPECT_EQ(screen.shots.back().frame, view(second.picture));
}

// A sprite: entry 0 in eight views at FR=4 (view 0 walks cells 0 and 1, view 1 shows cell 2 and
// cell 2 mirrored, the others cell 3), entry 1 one cell for all directions at FR=0.
struct Sprite {
  std::vector<gfxkit::Picture> cells = {ramp(6, 4, 10), ramp(7, 5, 40), ramp(9, 3, 80), flat(3, 3, 120),
                                        flat(4, 2, 130)};
  explicit Sprite(const TempDir& dir) {
    for (size_t i = 0; i < cells.size(); ++i)
      writeFile(dir / ("c" + std::to_string(i) + ".bmp"), testkit::bmpBytes(cells[i]));
    writeText(dir / "spr.txt",
              "WAX spr\r\n"
              "WAXES 2\r\n"
              "0: SEQ8=0,1,2,2,2,2,2,2 FR=4\r\n"
              "1: SEQ32=3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3 FR=0\r\n"
              "SEQS 4\r\n"
              "0: FRAMES=0,1\r\n"
              "1: FRAMES=2,3\r\n"
              "2: FRAMES=4\r\n"
              "3: FRAMES=5\r\n"
              "FRAMES 6\r\n"
              "0: CELL=0\r\n1: CELL=1\r\n2: CELL=2\r\n3: CELL=2 FLIP=1\r\n4: CELL=3\r\n5: CELL=4\r\n"
              "CELLS 5\r\n"
              "0: BMP=c0\r\n1: BMP=c1\r\n2: BMP=c2\r\n3: BMP=c3\r\n4: BMP=c4\r\n");
    const std::string packed = testkit::sprpackIn(dir, " spr.txt");
    if (!fs::exists(dir / "spr.wax")) ADD_FAILURE() << packed;
  }
};

TEST(DumpPreview, WaxEntryPlaysAtItsFrameRateAndTheArrowsTurnTheView) {
  TempDir dir;
  Sprite sprite(dir);
  ClockedScreen screen;
  // Cell 0: P at 0 (4 a second); Right at 600 turns to view 1; Left at 800 back to view 0 (its
  // frame 2/2 kept); Space at 1000. Cell 1 to 4: Enter each.
  screen.keys = {{0, kP}, {600, kRight}, {800, kLeft}, {1000, kSpace}};
  EXPECT_EQ(spriteDumpWith(dir, " /v spr.wax", screen), "");
  const std::string head = "SPRDUMP preview - SPR.WAX - ";
  ASSERT_GE(screen.titles.size(), 2u);
  EXPECT_EQ(screen.titles[0], head + "6 x 4 - cell 1/5, entry 0 view 0 frame 1/2 - no colormap");
  EXPECT_EQ(screen.titles[1],
            head + "6 x 4 - cell 1/5, entry 0 view 0 frame 1/2 - no colormap - playing 4/s");
  // 250: frame 2 of view 0 (cell 1); 500: frame 1 (cell 0); 600: view 1 frame 1 (cell 2);
  // 750: its frame 2, cell 2 mirrored; 800: view 0 frame 2 (cell 1); 1000 is the Space.
  const std::vector<std::pair<int, gfxkit::Picture>> expected = {{250, sprite.cells[1]},
                                                                 {500, sprite.cells[0]},
                                                                 {600, sprite.cells[2]},
                                                                 {750, mirrored(sprite.cells[2])},
                                                                 {800, sprite.cells[1]}};
  for (const auto& [ms, picture] : expected) {
    SCOPED_TRACE(ms);
    const auto at = screen.at(ms);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0]->frame, view(picture));
  }
  auto has = [&](const std::string& title) {
    return std::find(screen.titles.begin(), screen.titles.end(), head + title) != screen.titles.end();
  };
  EXPECT_TRUE(has("9 x 3 - entry 0 view 1 frame 2/2 - no colormap - playing 4/s"));
  EXPECT_TRUE(has("7 x 5 - entry 0 view 0 frame 2/2 - no colormap - playing 4/s"));
  // The cells after it, still, each with the place it is first used in.
  EXPECT_TRUE(has("9 x 3 - cell 3/5, entry 0 view 1 frame 1/2 - no colormap"));
  EXPECT_TRUE(has("3 x 3 - cell 4/5, entry 0 view 2 frame 1/1 - no colormap"));
  EXPECT_EQ(screen.titles.back(), head + "4 x 2 - cell 5/5, entry 1 view 0 frame 1/1 - no colormap");
}

TEST(DumpPreview, KeysOfTodayKeepTheirMeaningWhenNotPlaying) {
  TempDir dir;
  Sprite sprite(dir);
  // Not playing, Right and Left scroll (nothing to scroll here) and redraw the same cell; Esc moves
  // on in SPRDUMP as it always has.
  ClockedScreen screen;
  screen.keys = {{0, kRight}, {10, kLeft}, {20, kEsc}};
  EXPECT_EQ(spriteDumpWith(dir, " /v spr.wax", screen), "");
  ASSERT_GE(screen.shots.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(screen.shots[i].frame, view(sprite.cells[0])) << i;
  EXPECT_EQ(screen.shots[3].frame, view(sprite.cells[1]));
  EXPECT_EQ(screen.polls, 0);

  // In GFXDUMP a tall frame of an animated BM scrolls down, and Esc ends the program.
  const gfxkit::Picture tall = ramp(4, 230, 0);
  writeFile(dir / "tall.bm", gfxdumptest::multipleBm({{tall}, {flat(4, 4, 9)}}, 5));
  ClockedScreen gfx;
  gfx.keys = {{0, kDown}, {10, kEsc}};
  EXPECT_EQ(dumpWith(dir, " /s tall.bm", gfx), "");
  ASSERT_EQ(gfx.shots.size(), 2u);
  EXPECT_EQ(gfx.shots[1].frame, view(tall, nullptr, 1));
  EXPECT_FALSE(fs::exists(dir / "tall00.bmp"));
}

// A colormap whose level L maps index i to (i + 31 - L) % 256: level 31 leaves the picture as it
// is, each level below it shifts the colours by one more.
std::vector<uint8_t> shiftingColormap(size_t size = 8192) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i % 256) + 31 - (i / 256) % 32);
  return bytes;
}

TEST(DumpPreview, LightLevelsOfTheColormapBesideThePalette) {
  TempDir dir;
  const gfxkit::Picture bars = ramp(6, 3, 50);
  writeFile(dir / "bars.bm", gfxdumptest::singleBm(bars));
  writeFile(dir / "level.pal", std::vector<uint8_t>(768, 20));
  writeFile(dir / "LEVEL.CMP", shiftingColormap(8192 + 100));  // more after the tables is not read
  std::vector<uint8_t> table(256);
  ClockedScreen screen;
  screen.keys = {{0, kLightDown}, {10, kLightDown}, {20, kLightUp}, {30, kSpace}};
  EXPECT_EQ(dumpWith(dir, " /v bars.bm level.pal", screen), "");
  const std::string head = "GFXDUMP preview - BARS.BM - 6 x 3 - light ";
  EXPECT_EQ(screen.titles, (std::vector<std::string>{head + "31", head + "30", head + "29", head + "30"}));
  ASSERT_EQ(screen.shots.size(), 4u);
  for (const auto& [shot, level] :
       std::vector<std::pair<size_t, unsigned>>{{0, 31}, {1, 30}, {2, 29}, {3, 30}}) {
    for (size_t i = 0; i < 256; ++i) table[i] = uint8_t(i + 31 - level);
    EXPECT_EQ(screen.shots[shot].frame, view(bars, table.data())) << "level " << level;
  }

  // SPRDUMP finds it too; Shift-L at the brightest level changes nothing.
  Sprite sprite(dir);
  ClockedScreen sprites;
  sprites.keys = {{0, kLightUp}, {10, kLightDown}, {20, kSpace}};
  EXPECT_EQ(spriteDumpWith(dir, " /v spr.wax level.pal", sprites), "");
  EXPECT_EQ(sprites.titles[0],
            "SPRDUMP preview - SPR.WAX - 6 x 4 - cell 1/5, entry 0 view 0 frame 1/2 - light 31");
  EXPECT_EQ(sprites.titles[1],
            "SPRDUMP preview - SPR.WAX - 6 x 4 - cell 1/5, entry 0 view 0 frame 1/2 - light 30");
  EXPECT_EQ(sprites.shots.size(), 2 + 4u) << "a redraw for L only";
}

TEST(DumpPreview, NoColormapOrAShortOneLeavesTheLightKeysIdle) {
  TempDir dir;
  const gfxkit::Picture bars = ramp(6, 3, 50);
  writeFile(dir / "bars.bm", gfxdumptest::singleBm(bars));
  writeFile(dir / "plain.pal", std::vector<uint8_t>(768, 20));
  writeFile(dir / "short.pal", std::vector<uint8_t>(768, 20));
  writeFile(dir / "short.cmp", shiftingColormap(8191));
  struct Case {
    std::string tail, console;
  };
  for (const Case& c :
       std::vector<Case>{{" /v bars.bm plain.pal", ""},
                         {" /v bars.bm short.pal", "Colormap shorter than 8192 bytes: SHORT.cmp\n"},
                         {" /v bars.bm", ""}}) {
    SCOPED_TRACE(c.tail);
    ClockedScreen screen;
    screen.keys = {{0, kLightDown}, {10, kLightUp}, {20, kSpace}};
    EXPECT_EQ(dumpWith(dir, c.tail, screen), c.console);
    EXPECT_EQ(screen.titles, std::vector<std::string>{"GFXDUMP preview - BARS.BM - 6 x 3 - no colormap"});
    ASSERT_EQ(screen.shots.size(), 1u);
  }
  // Without the preview the colormap is not even looked at.
  EXPECT_EQ(testkit::gfxdumpIn(dir, " bars.bm short.pal"), "Saving bars.bmp        \r");
}

// Every pixel of the sheet: picture i of pictures in box i at its own size, colour 0 elsewhere;
// the sheet in the pictures' palette.
void expectSheet(const gfxkit::Picture& sheet, const std::vector<gfxkit::Picture>& pictures) {
  std::vector<gfxkit::PictureSize> sizes;
  for (const gfxkit::Picture& p : pictures) sizes.push_back({p.width, p.height});
  gfxkit::ContactSheetLayout layout;
  ASSERT_TRUE(gfxkit::planContactSheet(sizes, UINT64_MAX, layout).ok);
  ASSERT_EQ(sheet.width, layout.width);
  ASSERT_EQ(sheet.height, layout.height);
  EXPECT_EQ(sheet.palette.rgb, pictures.front().palette.rgb);
  std::vector<int> owner(size_t(sheet.width) * sheet.height, -1);
  for (size_t i = 0; i < pictures.size(); ++i)
    for (unsigned y = 0; y < pictures[i].height; ++y)
      for (unsigned x = 0; x < pictures[i].width; ++x)
        owner[size_t(layout.boxY(i) + y) * sheet.width + layout.boxX(i) + x] = int(i);
  size_t wrong = 0;
  for (unsigned y = 0; y < sheet.height; ++y)
    for (unsigned x = 0; x < sheet.width; ++x) {
      const int i = owner[size_t(y) * sheet.width + x];
      const uint8_t want =
          i < 0 ? 0 : pictures[size_t(i)].topRow(y - layout.boxY(size_t(i)))[x - layout.boxX(size_t(i))];
      if (sheet.topRow(y)[x] != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0u) << "pixels that differ";
}

gfxkit::Picture readPictureFile(const fs::path& path, const std::string& dosName) {
  testkit::Reader r(dosName);
  EXPECT_EQ(r.read(readFile(path)), gfxkit::kOk) << dosName << ": " << r.console();
  return r.picture;
}

TEST(DumpContactSheet, SheetsHoldThePicturesTheDumpWrites) {
  TempDir dir;
  const std::vector<gfxdumptest::SubBitmap> subs = {{ramp(8, 4, 1)}, {ramp(12, 6, 60)}, {ramp(5, 9, 120)}};
  writeFile(dir / "spin.bm", gfxdumptest::multipleBm(subs, 5));
  writeFile(dir / "intro.anm", twoMemberAnim());
  Sprite sprite(dir);
  struct Case {
    std::string dump;                 // the dump that writes the pictures (in a folder of its own)
    std::vector<std::string> pieces;  // the pictures it writes
    std::string sheetTail;            // the same with /C
    std::string console;              // of the /C run
    std::string sheet;                // the file written
    bool sprites = false;
  };
  const std::vector<Case> cases = {
      {" spin.bm",
       {"spin00.bmp", "spin01.bmp", "spin02.bmp"},
       " /c spin.bm",
       "Saving spincs.bmp\n",
       "spincs.bmp"},
      {" /x spin.bm",
       {"spin00.pcx", "spin01.pcx", "spin02.pcx"},
       " /c/x spin.bm",
       "Saving spincs.pcx\n",
       "spincs.pcx"},
      {" intro.anm",
       {"intro000.bmp", "intro001.bmp"},
       " intro.anm all.pcx /c",
       "Saving ALL.PCX\n",
       "all.pcx"},
      {" spr.wax",
       {"spr000.bmp", "spr001.bmp", "spr002.bmp", "spr003.bmp", "spr004.bmp"},
       " -c spr.wax",
       "Saving sprcs.bmp\n",
       "sprcs.bmp",
       true},
      {" /x spr.wax",
       {"spr000.pcx", "spr001.pcx", "spr002.pcx", "spr003.pcx", "spr004.pcx"},
       " /c spr.wax sheet.pcx",
       "Saving SHEET.PCX\n",
       "sheet.pcx",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheetTail);
    const std::vector<std::string> before = testkit::listFolder(dir.path());
    EXPECT_EQ(c.sprites ? testkit::sprdumpIn(dir, c.sheetTail) : testkit::gfxdumpIn(dir, c.sheetTail),
              c.console);
    std::vector<std::string> after = testkit::listFolder(dir.path());
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, std::vector<std::string>{c.sheet}) << "the sheet only, none of the pictures";

    (void)(c.sprites ? testkit::sprdumpIn(dir, c.dump) : testkit::gfxdumpIn(dir, c.dump));
    std::vector<gfxkit::Picture> pieces;
    for (const std::string& name : c.pieces)
      pieces.push_back(readPictureFile(dir / name, gfxkit::upperCase(name)));
    expectSheet(readPictureFile(dir / c.sheet, gfxkit::upperCase(c.sheet)), pieces);
    for (const std::string& name : c.pieces) fs::remove(dir / name);
    fs::remove(dir / c.sheet);
  }
}

TEST(DumpContactSheet, MakefileAsWithoutTheSwitchAndNothingWithView) {
  TempDir dir;
  writeFile(dir / "spin.bm", gfxdumptest::multipleBm(threeSubs(), 5));
  Sprite sprite(dir);
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /m spin.bm"),
            "Saving spin00.bmp        \rSaving spin01.bmp        \r"
            "Saving spin02.bmp        \r");
  const std::vector<uint8_t> makefile = readFile(dir / "spin.txt");
  fs::remove(dir / "spin.txt");
  EXPECT_EQ(testkit::sprdumpIn(dir, " /m spr.wax"), "");
  const std::vector<uint8_t> spriteMakefile = readFile(dir / "spr.txt");
  fs::remove(dir / "spr.txt");
  const std::vector<std::string> before = testkit::listFolder(dir.path());

  EXPECT_EQ(testkit::gfxdumpIn(dir, " /c/m spin.bm"), "Saving spincs.bmp\n");
  EXPECT_EQ(readFile(dir / "spin.txt"), makefile);
  EXPECT_EQ(testkit::sprdumpIn(dir, " /c/m spr.wax"), "Saving sprcs.bmp\n");
  EXPECT_EQ(readFile(dir / "spr.txt"), spriteMakefile);
  for (const char* name : {"spin.txt", "spr.txt", "spincs.bmp", "sprcs.bmp"}) fs::remove(dir / name);

  // /V writes no picture, no sheet either; nor does SPRDUMP's /*.
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /c/v spin.bm"), "Preview not available: no screen to show it on\n");
  EXPECT_EQ(testkit::sprdumpIn(dir, " /c/* spr.wax"), "");
  EXPECT_EQ(testkit::listFolder(dir.path()), before);
}

TEST(DumpContactSheet, AFaultyFileGivesNoSheet) {
  // A failed dump leaves none of its outputs: no sheet of the pictures decoded before the fault.
  TempDir dir;
  const std::vector<gfxdumptest::SubBitmap> subs = {{ramp(8, 4, 1)}, {ramp(12, 6, 60)}, {ramp(5, 9, 120)}};
  const std::vector<uint8_t> bm = gfxdumptest::multipleBm(subs, 5);
  ASSERT_GT(bm.size(), 10u);
  writeFile(dir / "cut.bm", {bm.begin(), bm.end() - 10});  // the last sub-bitmap cut short
  EXPECT_EQ(testkit::gfxdumpIn(dir, " /c cut.bm"), "Error: Read fault file: CUT.BM\n");
  EXPECT_EQ(testkit::listFolder(dir.path()), (std::vector<std::string>{"cut.bm"}));

  // Ending the program from the preview saves no sheet.
  writeFile(dir / "spin.bm", bm);
  ClockedScreen screen;
  screen.keys = {{0, kEnter}, {10, kEsc}};
  EXPECT_EQ(dumpWith(dir, " /s/c spin.bm", screen), "");
  EXPECT_EQ(testkit::listFolder(dir.path()), (std::vector<std::string>{"cut.bm", "spin.bm"}));
}

}  // namespace
