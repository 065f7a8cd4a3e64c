/*
 * Checks the picture preview without a real display: how it scrolls, clears, sets the palette and
 * reacts to keys, and what it reports when no window can be opened. Most tests put a Preview on a
 * FakeScreen, queue keys and call showPicture, which runs until a key ends the picture. The fake
 * calls onKey before handing out a key, so a test can compare the frame at that moment with an
 * expected one and then scribble over it. The queue must hold a key that ends the picture, or the
 * fake reports a failure.
 */
#include "cli/preview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

#include "support/testkit.h"

namespace {

using gfxkit::Key;
using gfxkit::Preview;
using gfxkit::PreviewResult;
using gfxkit::PreviewStyle;

constexpr int kW = 320, kH = 200;
// Must differ from 0 and from the flat colours 5 and 9 used below, or an untouched pixel could
// pass for a cleared or drawn one.
constexpr uint8_t kScribble = 0xAB;  // what the test paints to see which pixels a step touched

// These keys have character 0, so only the first number tells them apart.
const Key kHome{71, 0}, kUp{72, 0}, kPgUp{73, 0}, kLeft{75, 0}, kRight{77, 0}, kEnd{79, 0}, kDown{80, 0},
    kPgDn{81, 0};
const Key kEsc{1, 27}, kSpace{57, 32}, kEnter{28, 13}, kCtrlC{46, 3}, kLetterA{30, 'a'};

using Frame = std::vector<uint8_t>;

// A screen in memory with a scripted key source. Before each key is handed out, onKey sees the
// frame as the preview left it.
struct FakeScreen final : gfxkit::PreviewScreen {
  Frame frame = Frame(kW * kH, 0x5C);  // not 0: entering graphics mode must clear it
  std::array<uint8_t, 768> palette{};
  bool graphics = false;
  // Counters show repeated calls that the graphics flag alone would hide, such as entering the
  // mode twice.
  int enters = 0, leaves = 0, presents = 0, keysRead = 0;
  std::deque<Key> keys;
  std::function<void(int index)> onKey;

  void enterGraphics() override {
    std::fill(frame.begin(), frame.end(), 0);
    graphics = true;
    ++enters;
  }
  void leaveGraphics() override {
    graphics = false;
    ++leaves;
  }
  void setPalette(const std::array<uint8_t, 768>& sixBit) override { palette = sixBit; }
  uint8_t* pixels() override { return frame.data(); }
  void present() override { ++presents; }
  Key readKey() override {
    // The index is the number of keys already handed out: 0 means the picture as first drawn, and
    // i means the frame after the key at position i - 1.
    if (onKey) onKey(keysRead);
    ++keysRead;
    if (keys.empty()) {
      ADD_FAILURE() << "the preview asked for more keys than the test gave";
      // Space ends the picture in both styles, so a short key list gives a failed test and not an
      // endless loop.
      return kSpace;
    }
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  void scribble() { std::fill(frame.begin(), frame.end(), kScribble); }
};

uint8_t noise(unsigned x, unsigned y) {
  // The value depends only on x and y, and unsigned arithmetic wraps without undefined behaviour.
  // Varied neighbouring pixels make a picture drawn one column or row off show up as a mismatch,
  // which a flat colour would not.
  uint32_t v = x * 73856093u ^ y * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return uint8_t(v ^ (v >> 15));
}

gfxkit::Picture noisePicture(unsigned w, unsigned h) { return testkit::makePicture(w, h, noise); }
gfxkit::Picture flatPicture(unsigned w, unsigned h, uint8_t colour) {
  return testkit::makePicture(w, h, [=](unsigned, unsigned) { return colour; });
}

// The screen as it must look with the picture at this scroll position over the background.
Frame view(const gfxkit::Picture& p, int scrollX, int scrollY, uint8_t background) {
  // Pixels beyond the picture's right or bottom edge keep the background. A 400 x 250 picture at
  // 350, 100 fills only x 0 to 49 and y 0 to 149.
  Frame f(kW * kH, background);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (scrollX + x < p.width && scrollY + y < p.height)
        f[size_t(y) * kW + x] = p.topRow(unsigned(scrollY + y))[scrollX + x];
  return f;
}

struct Step {
  Key key;
  int scrollX, scrollY;  // where the picture must stand after the key
};

// Shows the picture with these keys, then Space. Between keys the whole screen is scribbled
// over, so each check also proves that a scroll key redraws the picture and clears nothing.
void expectScrolling(const gfxkit::Picture& p, const std::vector<Step>& steps) {
  FakeScreen screen;
  Preview preview(screen, PreviewStyle::Dumper);
  for (const Step& s : steps) screen.keys.push_back(s.key);
  screen.keys.push_back(kSpace);
  // Only the first wrong frame is reported, since one scrolling error would usually spoil the
  // hundreds of frames after it.
  int mismatches = 0;
  screen.onKey = [&](int i) {
    // Call i comes after i keys, so the position to expect is that of step i - 1. Call 0 comes
    // before any key, with the picture at its top left corner.
    const int sx = i == 0 ? 0 : steps[size_t(i) - 1].scrollX;
    const int sy = i == 0 ? 0 : steps[size_t(i) - 1].scrollY;
    // The first frame has background 0 because entering graphics mode cleared it. Later frames
    // must still show the scribble outside the picture, as a scroll key may not clear.
    if (screen.frame != view(p, sx, sy, i == 0 ? 0 : kScribble) && mismatches++ == 0)
      ADD_FAILURE() << p.width << " x " << p.height << ": after key " << i
                    << " the screen does not show the picture at " << sx << ", " << sy;
    // One present for the first drawing plus one for each key so far. This also holds for keys
    // that cannot move the picture any further.
    EXPECT_EQ(screen.presents, i + 1) << "each scroll key redraws once";
    screen.scribble();
  };
  EXPECT_EQ(preview.showPicture(p), PreviewResult::Next);
  // The extra key is the final Space. A smaller count would mean that a scroll key had ended the
  // picture.
  EXPECT_EQ(screen.keysRead, int(steps.size()) + 1);
}

TEST(Preview, SmallAndExactPicturesDoNotScroll) {
  // A 64 x 64 picture is smaller than the screen, so width minus 320 is negative and the limit
  // must be held at 0. At 320 x 200 the limit is exactly 0.
  for (auto [w, h] : {std::pair{64, 64}, std::pair{320, 200}}) {
    std::vector<Step> steps;
    for (Key k : {kRight, kDown, kPgDn, kEnd, kLeft, kUp, kPgUp, kHome}) steps.push_back({k, 0, 0});
    expectScrolling(noisePicture(w, h), steps);
  }
}

TEST(Preview, OnePixelLargerThanTheScreenScrollsByOne) {
  // The limits are 321 - 320 = 1 and 201 - 200 = 1. Home and End move both axes, while page keys
  // move only the vertical one: PgUp from 1, 1 gives 1, 0.
  expectScrolling(noisePicture(321, 201), {{kRight, 1, 0},
                                           {kRight, 1, 0},
                                           {kDown, 1, 1},
                                           {kDown, 1, 1},
                                           {kPgDn, 1, 1},
                                           {kHome, 0, 0},
                                           {kEnd, 1, 1},
                                           {kPgUp, 1, 0},
                                           {kLeft, 0, 0},
                                           {kLeft, 0, 0},
                                           {kUp, 0, 0}});
}

TEST(Preview, LargePictureScrollsWithinItsEdges) {
  std::vector<Step> steps;
  // The horizontal limit is 640 - 320 = 320, so the 321st key press must leave the picture where
  // it is.
  for (int i = 1; i <= 321; ++i) steps.push_back({kRight, std::min(i, 320), 0});
  steps.push_back({kEnd, 320, 280});  // columns 320 to 639, rows 280 to 479
  steps.push_back({kDown, 320, 280});
  steps.push_back({kPgDn, 320, 280});
  steps.push_back({kHome, 0, 0});
  steps.push_back({kLeft, 0, 0});
  steps.push_back({kUp, 0, 0});
  // A page is the full screen height of 200 rows, which from 0 stays below the vertical limit of
  // 480 - 200 = 280.
  steps.push_back({kPgDn, 0, 200});
  for (int i = 1; i <= 100; ++i) steps.push_back({kUp, 0, 200 - i});
  steps.push_back({kPgDn, 0, 280});  // from 100: 280, not 300
  for (int i = 1; i <= 30; ++i) steps.push_back({kUp, 0, 280 - i});
  steps.push_back({kPgUp, 0, 50});  // from 250
  for (int i = 1; i <= 100; ++i) steps.push_back({kDown, 0, 50 + i});
  steps.push_back({kPgUp, 0, 0});  // from 150
  steps.push_back({kLeft, 0, 0});
  expectScrolling(noisePicture(640, 480), steps);
}

TEST(Preview, DrawPictureCopiesOnlyTheVisiblePart) {
  FakeScreen screen;
  const gfxkit::Picture p = noisePicture(400, 250);
  screen.scribble();
  gfxkit::drawPicture(screen, p, 350, 100);  // 50 columns, 150 rows
  // The scribble background shows that drawPicture leaves the pixels beside and below the picture
  // alone.
  EXPECT_EQ(screen.frame, view(p, 350, 100, kScribble));

  screen.scribble();
  // A scroll position equal to the height is accepted and draws nothing, as does an empty picture.
  // The single check after both calls expects the scribble unchanged.
  gfxkit::drawPicture(screen, p, 0, 250);  // no rows left
  gfxkit::drawPicture(screen, gfxkit::Picture{}, 0, 0);
  EXPECT_EQ(screen.frame, Frame(kW * kH, kScribble));

  gfxkit::clearArea(screen, 300, 190, 100, 100);  // cut to the 20 x 10 corner
  Frame expected(kW * kH, kScribble);
  for (int y = 190; y < kH; ++y)
    for (int x = 300; x < kW; ++x) expected[size_t(y) * kW + x] = 0;
  EXPECT_EQ(screen.frame, expected);
}

TEST(Preview, PaletteIsShownWithSixBitComponents) {
  FakeScreen screen;
  Preview preview(screen, PreviewStyle::Dumper);
  gfxkit::Picture p = noisePicture(8, 8);
  // Entry 7 starts at byte 7 * 3 = 21. Dividing by 4 drops the two low bits: 252 gives 63, 128
  // gives 32 and 3 gives 0.
  p.palette.entry(7)[0] = 252;
  p.palette.entry(7)[1] = 128;
  p.palette.entry(7)[2] = 3;
  screen.keys = {kSpace};
  ASSERT_EQ(preview.showPicture(p), PreviewResult::Next);
  EXPECT_EQ(screen.palette[21], 63);
  EXPECT_EQ(screen.palette[22], 32);
  EXPECT_EQ(screen.palette[23], 0);
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(screen.palette[i], p.palette.rgb[i] / 4) << i;
}

// The last key in the list is the one that must end the picture; those before it must be ignored.
struct KeyCase {
  PreviewStyle style;
  std::vector<Key> keys;
  PreviewResult result;
  bool graphicsAfter;
};

TEST(Preview, EndKeysOfEachStyle) {
  const KeyCase cases[] = {
      {PreviewStyle::Dumper, {kEsc}, PreviewResult::EndProgram, false},
      {PreviewStyle::Dumper, {kSpace}, PreviewResult::Next, true},
      {PreviewStyle::Dumper, {kEnter}, PreviewResult::Next, true},
      {PreviewStyle::Dumper, {kCtrlC, kLetterA, kEnter}, PreviewResult::Next, true},
      {PreviewStyle::SpriteDumper, {kEsc}, PreviewResult::Next, true},
      {PreviewStyle::SpriteDumper, {kSpace}, PreviewResult::Next, true},
      {PreviewStyle::SpriteDumper, {kLetterA, kEnter}, PreviewResult::Next, true},
      {PreviewStyle::SpriteDumper, {kCtrlC}, PreviewResult::EndProgram, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.style == PreviewStyle::Dumper ? "GFXDUMP" : "SPRDUMP") << " key "
                                    << int(c.keys[0].ch));
    FakeScreen screen;
    Preview preview(screen, c.style);
    screen.keys.assign(c.keys.begin(), c.keys.end());
    int framesChangedByIgnoredKeys = 0;
    screen.onKey = [&](int i) {
      // Call 0 sees the freshly drawn picture and is left out. From then on the scribble must
      // survive, since an ignored key may not redraw anything.
      if (i > 0 && screen.frame != Frame(kW * kH, kScribble)) ++framesChangedByIgnoredKeys;
      screen.scribble();
    };
    EXPECT_EQ(preview.showPicture(noisePicture(30, 20)), c.result);
    // Equality shows that the picture ended on the last key and not on an earlier one.
    EXPECT_EQ(screen.keysRead, int(c.keys.size()));
    EXPECT_EQ(framesChangedByIgnoredKeys, 0);
    EXPECT_EQ(preview.graphicsActive(), c.graphicsAfter);
    EXPECT_EQ(screen.graphics, c.graphicsAfter);
    // EndProgram leaves graphics mode once, while Next keeps it active for the following picture.
    EXPECT_EQ(screen.leaves, c.graphicsAfter ? 0 : 1);
  }
}

TEST(Preview, GraphicsModeIsEnteredAndLeftOnce) {
  FakeScreen screen;
  Preview preview(screen, PreviewStyle::Dumper);
  EXPECT_FALSE(preview.graphicsActive());
  // Leaving before the mode was entered must not reach the screen, or the count of leaves below
  // would be 2.
  preview.leaveGraphicsMode();
  preview.enterGraphicsMode();
  preview.enterGraphicsMode();
  screen.keys = {kSpace};
  // The mode is already active here, so showPicture must not enter it again.
  ASSERT_EQ(preview.showPicture(noisePicture(4, 4)), PreviewResult::Next);
  EXPECT_TRUE(preview.graphicsActive());
  preview.leaveGraphicsMode();
  preview.leaveGraphicsMode();
  EXPECT_EQ(screen.enters, 1);
  EXPECT_EQ(screen.leaves, 1);
  EXPECT_FALSE(screen.graphics);
}

TEST(Preview, DumperClearsTheWholeScreenBetweenPictures) {
  FakeScreen screen;
  Preview preview(screen, PreviewStyle::Dumper);
  screen.keys = {kSpace};
  ASSERT_EQ(preview.showPicture(flatPicture(100, 80, 9)), PreviewResult::Next);
  // With the whole screen dirty, the zeros expected around the second picture prove a full clear,
  // not just one of the old 100 x 80 area.
  screen.scribble();
  const gfxkit::Picture second = flatPicture(40, 30, 5);
  screen.keys = {kSpace};
  screen.onKey = [&](int) { EXPECT_EQ(screen.frame, view(second, 0, 0, 0)); };
  ASSERT_EQ(preview.showPicture(second), PreviewResult::Next);
  // A count of 1 shows that the clearing did not come from entering graphics mode a second time.
  EXPECT_EQ(screen.enters, 1);
}

struct ClearCase {
  int lastW, lastH;  // 0 x 0: graphics entered before any picture (320 x 200 assumed)
  int newW, newH;
};

TEST(Preview, SpriteDumperClearsOnlyWhatTheLastPictureLeft) {
  const ClearCase cases[] = {
      {100, 80, 40, 30}, {640, 480, 40, 30}, {40, 30, 100, 80}, {100, 30, 30, 100}, {0, 0, 40, 30}};
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lastW << " x " << c.lastH << " then " << c.newW << " x " << c.newH);
    FakeScreen screen;
    Preview preview(screen, PreviewStyle::SpriteDumper);
    // With no earlier picture, the area to clear is taken to be the full screen.
    int coveredW = kW, coveredH = kH;
    if (c.lastW == 0) {
      preview.enterGraphicsMode();
    } else {
      // In this style Esc means Next and keeps graphics mode on; in the Dumper style it would end
      // the program.
      screen.keys = {kEsc};
      ASSERT_EQ(preview.showPicture(flatPicture(c.lastW, c.lastH, 9)), PreviewResult::Next);
      // Only the visible part counts: a 640 x 480 picture covered 320 x 200.
      coveredW = std::min(c.lastW, kW);
      coveredH = std::min(c.lastH, kH);
    }
    screen.scribble();
    Frame expected(kW * kH, kScribble);
    // The new picture wins where the areas overlap. For 100 x 30 then 30 x 100, columns 0 to 29 of
    // rows 0 to 99 hold 5, columns 30 to 99 of rows 0 to 29 hold 0, and the rest stays scribbled.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (x < c.newW && y < c.newH)
          expected[size_t(y) * kW + x] = 5;
        else if (x < coveredW && y < coveredH)
          expected[size_t(y) * kW + x] = 0;
    screen.keys = {kSpace};
    screen.onKey = [&](int) { EXPECT_EQ(screen.frame, expected); };
    ASSERT_EQ(preview.showPicture(flatPicture(c.newW, c.newH, 5)), PreviewResult::Next);
    EXPECT_EQ(preview.lastShownWidth(), c.newW);
    EXPECT_EQ(preview.lastShownHeight(), c.newH);
    EXPECT_EQ(screen.enters, 1);
  }
}

TEST(Preview, NoWindowWithoutADisplay) {
  std::string why;
#ifndef GFXKIT_HAVE_SDL
  EXPECT_EQ(gfxkit::openPreviewWindow(PreviewStyle::Dumper, why), nullptr);
  EXPECT_EQ(why, "this build has no SDL2");
#else
  // Only the presence of a variable is tested, so one set to an empty text also skips the test.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER") ||
      std::filesystem::exists("/dev/dri"))
    GTEST_SKIP() << "a display may be there";
  EXPECT_EQ(gfxkit::openPreviewWindow(PreviewStyle::Dumper, why), nullptr);
  EXPECT_EQ(why, "no display (DISPLAY is not set)");
#endif
}

}  // namespace
