// The preview's playing, titles and light against a screen in memory whose clock moves only
// when the preview waits for a key.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "cli/preview.h"
#include "gfxkit/colormap.h"
#include "support/testkit.h"

namespace {

using gfxkit::Key;
using gfxkit::Preview;
using gfxkit::PreviewResult;
using gfxkit::PreviewStyle;
using gfxkit::ShownPicture;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The screen size all the expected frames are built on, one byte for each pixel. It also sets the
// scroll limits used below: a picture of 400 x 250 can scroll by at most 400 - 320 = 80 and 250 -
// 200 = 50.
constexpr int kW = 320, kH = 200;

// The arrows and End carry a code and no character, while the letters, plus and minus below carry
// a character and code 0, so the preview has to look at both members to tell the keys apart.
const Key kLeft{75, 0}, kRight{77, 0}, kEnd{79, 0};
const Key kEsc{1, 27}, kSpace{57, 32}, kEnter{28, 13}, kCtrlC{46, 3};
const Key kP{0, 'p'}, kShiftP{0, 'P'}, kPlus{0, '+'}, kMinus{0, '-'}, kLightDown{0, 'l'}, kLightUp{0, 'L'};

using Frame = std::vector<uint8_t>;

// The time counts from the clock's zero, not from the key before. Only the front of the queue is
// looked at, so a test must list its keys in order of time.
struct TimedKey {
  int atMs;
  Key key;
};

struct Shot {
  microseconds at;
  Frame frame;
};

// Keys arrive at the times the test gives; waiting for one moves the clock to it, and a wait
// with a limit that ends before the next key moves the clock by the limit. Every present is kept
// with its time.
struct ClockedScreen final : gfxkit::PreviewScreen {
  microseconds now{0};
  Frame frame = Frame(kW * kH, 0);
  bool graphics = false;
  // readKey counts in waits and pollKey in polls, so a test can tell waiting without a limit, as
  // when nothing plays, from the limited waits between frames.
  int leaves = 0, waits = 0, polls = 0;
  std::deque<TimedKey> keys;
  std::vector<Shot> shots;
  std::vector<std::string> titles;
  microseconds presentCost{0};  // a slow screen: the time each present takes
  int costlyPresents = 0;       // how many presents take it

  void enterGraphics() override {
    // Starts from colour 0, which view() expects wherever the picture does not reach.
    std::fill(frame.begin(), frame.end(), 0);
    graphics = true;
  }
  void leaveGraphics() override {
    graphics = false;
    ++leaves;
  }
  // Frames are compared by colour index, so the palette has no part in these tests.
  void setPalette(const std::array<uint8_t, 768>&) override {}
  uint8_t* pixels() override { return frame.data(); }
  void present() override {
    // Keeps a copy, as the preview goes on drawing into the same buffer. The time is taken before
    // the cost is added, so a shot bears the moment its present began.
    shots.push_back({now, frame});
    if (costlyPresents > 0) {
      --costlyPresents;
      now += presentCost;
    }
  }
  Key readKey() override {
    ++waits;
    return take();
  }
  std::optional<Key> pollKey(milliseconds timeout) override {
    ++polls;
    // A key due exactly when the limit ends still counts as arriving within it. With the clock at
    // 200 ms and a limit of 100, a key at 300 is returned, while one at 301 gives no key and
    // leaves the clock at 300.
    if (!keys.empty() && milliseconds(keys.front().atMs) <= now + timeout) return take();
    now += timeout;
    return std::nullopt;
  }
  void setTitle(const std::string& title) override { titles.push_back(title); }

  // Both ways of getting a key end here. When the queue is empty the test fails, but a Space is
  // still returned, since that key ends a show and a preview that asks too often should not loop
  // for ever.
  Key take() {
    if (keys.empty()) {
      ADD_FAILURE() << "the preview asked for more keys than the test gave";
      return kSpace;
    }
    const TimedKey k = keys.front();
    keys.pop_front();
    // The clock never goes back: a key whose time has passed, for instance during a slow present,
    // is handed over at the present time.
    now = std::max(now, microseconds(milliseconds(k.atMs)));
    return k.key;
  }
  // The function reads this object's clock through its address, so the screen must stay in place
  // for as long as the preview uses it. The tests declare the screen first, so the preview is
  // destroyed before it.
  gfxkit::PreviewClock clock() {
    return [this] { return now; };
  }
};

gfxkit::Picture flat(unsigned w, unsigned h, uint8_t colour) {
  return testkit::makePicture(w, h, [=](unsigned, unsigned) { return colour; });
}

// Neighbouring pixels differ in an irregular way, so a scroll that is off by a single pixel shows
// up in the comparison, which a flat picture would hide. The unsigned arithmetic wraps by design,
// and the top byte of the last product is the colour.
gfxkit::Picture noise(unsigned w, unsigned h, unsigned seed) {
  return testkit::makePicture(w, h, [=](unsigned x, unsigned y) {
    uint32_t v = (x + 1) * 73856093u ^ (y + 1) * 19349663u ^ seed * 83492791u;
    v ^= v >> 13;
    return uint8_t(v * 0x5bd1e995u >> 24);
  });
}

// The screen as it must look with the picture at this scroll position over colour 0, each pixel
// through the light table when one is given.
Frame view(const gfxkit::Picture& p, int scrollX = 0, int scrollY = 0, const uint8_t* table = nullptr) {
  // Pixels outside the picture keep this 0 and do not pass through the light table, so a preview
  // that lit the background as well would fail the comparison.
  Frame f(kW * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (scrollX + x < p.width && scrollY + y < p.height) {
        const uint8_t index = p.topRow(unsigned(scrollY + y))[scrollX + x];
        f[size_t(y) * kW + x] = table ? table[index] : index;
      }
  return f;
}

// An animation with views; frame i of view v is views[v][i]. A frame in `missing` cannot be had.
struct TestAnimation final : gfxkit::AnimationSource {
  std::vector<std::vector<gfxkit::Picture>> views;
  double fps = 5;
  size_t current = 0;
  // The largest size_t is no index of a frame, so by default every frame can be had.
  size_t missing = size_t(-1);

  double rate() const override { return fps; }
  size_t frameCount() const override { return views[current].size(); }
  // The pointer leads into views, so it holds only while that vector is left unchanged. The
  // missing index applies to whichever view is current.
  const gfxkit::Picture* frame(size_t i) override { return i == missing ? nullptr : &views[current][i]; }
  // Views are counted from 0 but frames from 1, so index 1 of 3 frames in view 0 reads "view 0
  // frame 2/3".
  std::string place(size_t i) const override {
    return "view " + std::to_string(current) + " frame " + std::to_string(i + 1) + "/" +
           std::to_string(frameCount());
  }
  size_t viewCount() const override { return views.size(); }
  size_t view() const override { return current; }
  void setView(size_t v) override { current = v; }
};

// One view of flat frames of colours 1, 2, 3... and sizes that differ.
TestAnimation flatAnimation(size_t count, double fps) {
  TestAnimation a;
  a.fps = fps;
  a.views.resize(1);
  // Colours start at 1 so that no frame can be taken for the background of 0. Frame 0 is 20 x 10,
  // frame 1 is 27 x 13 and frame 2 is 34 x 16.
  for (size_t i = 0; i < count; ++i)
    a.views[0].push_back(flat(20 + unsigned(i) * 7, 10 + unsigned(i) * 3, uint8_t(i + 1)));
  return a;
}

TEST(PreviewPlay, FramesFollowEachOtherAtTheAnimationsRate) {
  // 3 per second does not divide a second in whole milliseconds: the frames must still not drift.
  for (double fps : {5.0, 10.0, 8.0, 2.5, 3.0}) {
    SCOPED_TRACE(testing::Message() << fps << " frames per second");
    TestAnimation a = flatAnimation(3, fps);
    ClockedScreen screen;
    Preview preview(screen, PreviewStyle::Dumper, screen.clock());
    const int frames = 30;
    const double period = 1000 / fps;
    // The Space comes half a period after the last expected frame, clear of both neighbours. At 5
    // per second frame 30 is due at 6000 ms, the Space at 6100 and frame 31 at 6200.
    screen.keys = {{0, kP}, {int(std::lround((frames + 0.5) * period)), kSpace}};
    ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "1/3", &a, 0)), PreviewResult::Next);

    ASSERT_EQ(screen.shots.size(), size_t(frames) + 1);
    EXPECT_EQ(screen.shots[0].frame, view(a.views[0][0]));
    for (int n = 1; n <= frames; ++n) {
      const Shot& shot = screen.shots[size_t(n)];
      // Times are in microseconds, so the tolerance is one millisecond however many frames have
      // gone by. At 3 per second frame 30 is due at 10000 ms; steps of a fixed 333 ms would bring
      // it at 9990 and fail.
      EXPECT_NEAR(double(shot.at.count()), n * period * 1000, 1000) << "frame " << n;
      EXPECT_EQ(shot.frame, view(a.views[0][size_t(n % 3)])) << "frame " << n;
    }
    EXPECT_EQ(screen.waits, 1) << "only the first key is waited for without a limit";
  }
}

TEST(PreviewPlay, PlusDoublesAndMinusHalvesTheRate) {
  TestAnimation a = flatAnimation(2, 4);
  ClockedScreen screen;
  Preview preview(screen, PreviewStyle::SpriteDumper, screen.clock());
  // 4 per second: frames at 250 and 500; + at 600 makes it 8 per second from the frame of 500
  // on; two - at 1010 make it 2 per second from the frame of 1000 on.
  screen.keys = {{0, kP}, {600, kPlus}, {1010, kMinus}, {1010, kMinus}, {2100, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), PreviewResult::Next);
  std::vector<long> times;
  // Shot 0 is the still picture shown before P, so the times start with the first frame that was
  // played.
  for (size_t i = 1; i < screen.shots.size(); ++i) times.push_back(long(screen.shots[i].at.count() / 1000));
  EXPECT_EQ(times, (std::vector<long>{250, 500, 625, 750, 875, 1000, 1500, 2000}));

  std::vector<std::string> rates;
  for (const std::string& t : screen.titles)
    if (size_t at = t.find(" - playing "); at != std::string::npos) {
      const std::string rate = t.substr(at + 11);
      // Each frame may set the title again with the same rate, so repeats are dropped and only the
      // changes remain. The second 4/s is from the first of the two minus keys at 1010, though no
      // frame is shown at that rate.
      if (rates.empty() || rates.back() != rate) rates.push_back(rate);
    }
  EXPECT_EQ(rates, (std::vector<std::string>{"4/s", "8/s", "4/s", "2/s"}));
}

TEST(PreviewPlay, RateStopsAtItsLimits) {
  for (const Key& k : {kPlus, kMinus}) {
    TestAnimation a = flatAnimation(2, 4);
    ClockedScreen screen;
    Preview preview(screen, PreviewStyle::Dumper, screen.clock());
    screen.keys = {{0, kP}};
    // Nine presses are more than the six that have an effect. All come at 1 ms, before the first
    // frame is due even at 256 per second, so no frame adds a title to the count below.
    for (int i = 0; i < 9; ++i) screen.keys.push_back({1, k});
    screen.keys.push_back({1, kSpace});
    ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), PreviewResult::Next);
    const std::string& last = screen.titles.back();
    EXPECT_EQ(last.substr(last.rfind(" - ") + 3), k.ch == '+' ? "playing 256/s" : "playing 0.0625/s");
    EXPECT_EQ(screen.titles.size(), 8u) << "the first, the one of P and six steps: 4 * 64 = 256, 4 / 64";
  }
}

TEST(PreviewPlay, ASlowScreenDropsFramesInsteadOfRushingThemLater) {
  TestAnimation a = flatAnimation(3, 4);
  ClockedScreen screen;
  screen.presentCost = milliseconds(500);  // two periods of 4 per second
  // The first still uses up one of the six slow presents. More than ten shots are asked for below,
  // so at least five follow at normal speed, and there a preview that made up for lost time would
  // show gaps under 250 ms.
  screen.costlyPresents = 6;
  Preview preview(screen, PreviewStyle::Dumper, screen.clock());
  screen.keys = {{0, kP}, {6000, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), PreviewResult::Next);
  ASSERT_GT(screen.shots.size(), 10u);
  // Starts at 2 because the gap before shot 1 also holds the wait for P, which the rate does not
  // govern.
  for (size_t i = 2; i < screen.shots.size(); ++i)
    EXPECT_GE(screen.shots[i].at - screen.shots[i - 1].at, milliseconds(250)) << "frame " << i;
}

TEST(PreviewPlay, PausedTheKeysOfTodayScrollTheFrameOnScreen) {
  TestAnimation a;
  a.fps = 4;
  a.views = {{noise(400, 250, 1), noise(400, 250, 2), noise(400, 250, 3)}};
  ClockedScreen screen;
  Preview preview(screen, PreviewStyle::Dumper, screen.clock());
  // Frame 2 comes at 250; P at 300 pauses on it (Shift-P plays as well as P).
  screen.keys = {{0, kShiftP}, {300, kP}, {5000, kRight}, {5100, kEnd}, {5200, kLeft}, {6000, kEnter}};
  ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), PreviewResult::Next);
  ASSERT_EQ(screen.shots.size(), 5u);
  EXPECT_EQ(screen.shots[1].at, milliseconds(250));
  EXPECT_EQ(screen.shots[1].frame, view(a.views[0][1]));
  // At 4 per second the next frame would have come at 500.
  EXPECT_EQ(screen.shots[2].at, milliseconds(5000)) << "nothing moves while paused";
  EXPECT_EQ(screen.shots[2].frame, view(a.views[0][1], 1, 0));
  EXPECT_EQ(screen.shots[3].frame, view(a.views[0][1], 80, 50));
  EXPECT_EQ(screen.shots[4].frame, view(a.views[0][1], 79, 50));
  // One wait for the Shift-P that starts the playing and four for the keys after the pause. The P
  // at 300 comes in through a wait with a limit.
  EXPECT_EQ(screen.waits, 5);
}

TEST(PreviewPlay, ArrowsTurnTheViewWhilePlayingAndScrollOtherwise) {
  TestAnimation a;
  a.fps = 10;
  // View 1 has no frames and is passed over.
  a.views = {{flat(30, 20, 1), flat(30, 20, 2)}, {}, {flat(30, 20, 21), flat(30, 20, 22), flat(30, 20, 23)}};
  ClockedScreen screen;
  Preview preview(screen, PreviewStyle::SpriteDumper, screen.clock());
  // P at 10 puts the frames at 110 and 210. Turning the view at 150 must not restart the period,
  // or the next frame would come at 250 instead of 210. The Space at 280 ends the show before the
  // frame due at 310.
  screen.keys = {{0, kRight}, {10, kP}, {150, kRight}, {250, kLeft}, {255, kLeft}, {280, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "S.WAX", "", &a, 0)), PreviewResult::Next);
  struct Expected {
    long atMs;
    size_t view, frame;
  };
  const Expected expected[] = {
      {0, 0, 0},    // shown
      {0, 0, 0},    // Right before playing: a scroll key, the same picture redrawn
      {110, 0, 1},  // playing from 10
      {150, 2, 1},  // Right: view 2, same frame
      {210, 2, 2},  // next frame
      {250, 0, 0},  // Left: back past the empty view to view 0; frame 2 of 2 frames is frame 0
      {255, 2, 0},  // Left again wraps round to view 2
  };
  ASSERT_EQ(screen.shots.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(screen.shots[i].at, milliseconds(expected[i].atMs)) << i;
    EXPECT_EQ(screen.shots[i].frame, view(a.views[expected[i].view][expected[i].frame])) << i;
  }
  EXPECT_EQ(screen.titles.back(),
            "SPRDUMP preview - S.WAX - 30 x 20 - view 2 frame 1/3 - no colormap - playing 10/s");
}

struct EndCase {
  PreviewStyle style;
  Key key;
  PreviewResult result;
  bool playsOn;  // the key is ignored: playing goes on until the Space that follows
};

TEST(PreviewPlay, EndKeysWhilePlayingKeepTheirMeaning) {
  const EndCase cases[] = {
      {PreviewStyle::Dumper, kEsc, PreviewResult::EndProgram, false},
      {PreviewStyle::Dumper, kSpace, PreviewResult::Next, false},
      {PreviewStyle::Dumper, kEnter, PreviewResult::Next, false},
      {PreviewStyle::Dumper, kCtrlC, PreviewResult::Next, true},
      {PreviewStyle::SpriteDumper, kEsc, PreviewResult::Next, false},
      {PreviewStyle::SpriteDumper, kSpace, PreviewResult::Next, false},
      {PreviewStyle::SpriteDumper, kCtrlC, PreviewResult::EndProgram, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.style == PreviewStyle::Dumper ? "GFXDUMP" : "SPRDUMP") << " key "
                                    << int(c.key.ch));
    TestAnimation a = flatAnimation(2, 10);
    ClockedScreen screen;
    Preview preview(screen, c.style, screen.clock());
    // At 10 per second frames come at 100 and 200 before the key under test. If it is ignored,
    // those of 300 and 400 follow until the Space; otherwise the Space stays in the queue and the
    // last shot is that of 200.
    screen.keys = {{0, kP}, {250, c.key}, {450, kSpace}};
    EXPECT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), c.result);
    EXPECT_EQ(screen.keys.size(), c.playsOn ? 0u : 1u);
    EXPECT_EQ(screen.shots.back().at, milliseconds(c.playsOn ? 400 : 200));
    const bool ended = c.result == PreviewResult::EndProgram;
    // Ending the program leaves graphics mode exactly once, while Next keeps it on for the picture
    // that follows.
    EXPECT_EQ(screen.graphics, !ended);
    EXPECT_EQ(preview.graphicsActive(), !ended);
    EXPECT_EQ(screen.leaves, ended ? 1 : 0);
  }
}

TEST(PreviewPlay, NothingPlaysWithoutAnAnimationOrWithASwitch) {
  // A rate of 0 marks an animation that has frames but does not play, so P must do nothing, just
  // as with no animation at all.
  TestAnimation switchStates = flatAnimation(2, 0);
  for (gfxkit::AnimationSource* animation : {static_cast<gfxkit::AnimationSource*>(nullptr),
                                             static_cast<gfxkit::AnimationSource*>(&switchStates)}) {
    SCOPED_TRACE(animation ? "a switch" : "no animation");
    ClockedScreen screen;
    Preview preview(screen, PreviewStyle::Dumper, screen.clock());
    screen.keys = {{0, kP},        {10, kPlus},   {20, kMinus},  {30, kLightDown},
                   {40, kLightUp}, {50, kShiftP}, {5000, kSpace}};
    const gfxkit::Picture p = flat(30, 20, 1);
    ASSERT_EQ(preview.show(ShownPicture(p, "SW.BM", "1/2", animation, 0)), PreviewResult::Next);
    EXPECT_EQ(screen.shots.size(), 1u);
    EXPECT_EQ(screen.titles,
              (std::vector<std::string>{"GFXDUMP preview - SW.BM - 30 x 20 - 1/2 - no colormap"}));
    EXPECT_EQ(screen.waits, 7);
    EXPECT_EQ(screen.polls, 0);
  }
}

TEST(PreviewPlay, FramesOfOtherSizesAreClearedAndScrolledLikeNewPictures) {
  for (PreviewStyle style : {PreviewStyle::Dumper, PreviewStyle::SpriteDumper}) {
    SCOPED_TRACE(style == PreviewStyle::Dumper ? "GFXDUMP" : "SPRDUMP");
    TestAnimation a;
    a.fps = 10;
    a.views = {{noise(400, 250, 1), noise(340, 220, 2), flat(40, 30, 5), flat(100, 80, 9)}};
    ClockedScreen screen;
    Preview preview(screen, style, screen.clock());
    // End scrolls the first frame to 80, 50; the second can go no further than 20, 20.
    screen.keys = {{0, kEnd}, {0, kP}, {350, kSpace}};
    ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), PreviewResult::Next);
    ASSERT_EQ(screen.shots.size(), 5u);
    EXPECT_EQ(screen.shots[1].frame, view(a.views[0][0], 80, 50));
    EXPECT_EQ(screen.shots[2].frame, view(a.views[0][1], 20, 20));
    // The whole screen is compared, so anything left of the larger frame before it would fail
    // here. The scroll must also be back at 0, 0, as this frame fits on the screen.
    EXPECT_EQ(screen.shots[3].frame, view(a.views[0][2]));
    EXPECT_EQ(screen.shots[4].frame, view(a.views[0][3]));
    if (style == PreviewStyle::SpriteDumper) {
      // The size is that of the last frame played, not of the 400 x 250 picture that was handed to
      // show.
      EXPECT_EQ(preview.lastShownWidth(), 100);
      EXPECT_EQ(preview.lastShownHeight(), 80);
    }
  }
}

TEST(PreviewPlay, AFrameThatCannotBeHadStopsThePlaying) {
  TestAnimation a = flatAnimation(3, 4);
  // Frame 1 comes at 250, and the frame due at 500 is the one that cannot be had. The preview then
  // keeps frame 1 on screen, drops the rate from the title and waits for a key without a limit.
  a.missing = 2;
  ClockedScreen screen;
  Preview preview(screen, PreviewStyle::Dumper, screen.clock());
  screen.keys = {{0, kP}, {3000, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "1/3", &a, 0)), PreviewResult::Next);
  ASSERT_EQ(screen.shots.size(), 2u);
  EXPECT_EQ(screen.shots[1].frame, view(a.views[0][1]));
  EXPECT_EQ(screen.waits, 2) << "P and the Space are waited for without a limit";
  EXPECT_EQ(screen.titles.back(), "GFXDUMP preview - A.BM - 27 x 13 - view 0 frame 2/3 - no colormap");
}

TEST(PreviewTitle, SaysWhatIsShown) {
  ClockedScreen screen;
  Preview preview(screen, PreviewStyle::SpriteDumper, screen.clock());
  const gfxkit::Picture p = flat(64, 48, 3);
  screen.keys = {{0, kSpace}, {0, kSpace}, {0, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(p, "SPRITE.WAX", "entry 2 view 5 frame 3/8")), PreviewResult::Next);
  // With no name and no place given, their parts of the title are left out together with their
  // separators.
  ASSERT_EQ(preview.show(ShownPicture(p)), PreviewResult::Next);
  ASSERT_EQ(preview.showPicture(p), PreviewResult::Next);
  EXPECT_EQ(screen.titles,
            (std::vector<std::string>{
                "SPRDUMP preview - SPRITE.WAX - 64 x 48 - entry 2 view 5 frame 3/8 - no colormap",
                "SPRDUMP preview - 64 x 48 - no colormap"}))
      << "showPicture leaves the title alone";
}

// Level l maps index i to a colour no other level maps it to.
gfxkit::Colormap testColormap() {
  gfxkit::Colormap c;
  // Since 5 is odd, the indices also stay distinct within a level. Index 10 becomes 50 + 93 + 1 =
  // 144 at level 31 and 141 at level 30. Index 0 never maps to 0, so a lit background would be
  // noticed.
  for (unsigned level = 0; level < 32; ++level)
    for (unsigned i = 0; i < 256; ++i) c.tables[level][i] = uint8_t(i * 5 + level * 3 + 1);
  return c;
}

TEST(PreviewLight, TheKeysStepThroughTheLightTables) {
  const gfxkit::Colormap colormap = testColormap();
  ClockedScreen screen;
  Preview preview(screen, PreviewStyle::Dumper, screen.clock());
  preview.setColormap(&colormap);
  const gfxkit::Picture p = noise(64, 48, 7);
  screen.keys = {{0, kLightDown}, {0, kLightUp}, {0, kLightUp}};
  for (int i = 0; i < 33; ++i) screen.keys.push_back({0, kLightDown});
  screen.keys.push_back({0, kLightUp});
  screen.keys.push_back({0, kSpace});
  ASSERT_EQ(preview.show(ShownPicture(p, "WALL.BM")), PreviewResult::Next);

  // Down to 30, up to 31 (a second Shift-L stays at 31), down to 0 (the last two stay), up to 1.
  std::vector<unsigned> levels = {31, 30, 31};
  for (int level = 30; level >= 0; --level) levels.push_back(unsigned(level));
  levels.push_back(1);
  // Only a press that changes the level draws and sets the title again. Of the 37 light keys three
  // hit a limit, which leaves 34 changes and the first showing: 35 shots and 35 titles.
  ASSERT_EQ(screen.shots.size(), levels.size());
  ASSERT_EQ(screen.titles.size(), levels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(screen.shots[i].frame, view(p, 0, 0, colormap.tables[levels[i]].data())) << i;
    EXPECT_EQ(screen.titles[i], "GFXDUMP preview - WALL.BM - 64 x 48 - light " + std::to_string(levels[i]))
        << i;
  }

  // The level stays for the next picture, and frames that play are lit too.
  TestAnimation a;
  a.fps = 10;
  a.views = {{noise(20, 20, 1), noise(20, 20, 2)}};
  screen.shots.clear();
  // Every key so far was due at 0, so the clock still stands at 0 and the frame of 100 comes
  // before this Space.
  screen.keys = {{0, kP}, {150, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(a.views[0][0], "A.BM", "", &a, 0)), PreviewResult::Next);
  ASSERT_EQ(screen.shots.size(), 2u);
  EXPECT_EQ(screen.shots[0].frame, view(a.views[0][0], 0, 0, colormap.tables[1].data()));
  EXPECT_EQ(screen.shots[1].frame, view(a.views[0][1], 0, 0, colormap.tables[1].data()));
  EXPECT_EQ(preview.lightLevel(), 1u);

  // Without the colormap the picture is drawn as it is and the keys do nothing.
  preview.setColormap(nullptr);
  screen.shots.clear();
  screen.titles.clear();
  // The clock now stands at 150, so these keys are overdue and are handed over at once without
  // moving it.
  screen.keys = {{0, kLightUp}, {0, kLightDown}, {0, kSpace}};
  ASSERT_EQ(preview.show(ShownPicture(p, "WALL.BM")), PreviewResult::Next);
  ASSERT_EQ(screen.shots.size(), 1u);
  EXPECT_EQ(screen.shots[0].frame, view(p));
  EXPECT_EQ(screen.titles, (std::vector<std::string>{"GFXDUMP preview - WALL.BM - 64 x 48 - no colormap"}));
}

}  // namespace
