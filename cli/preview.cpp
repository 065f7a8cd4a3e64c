/*
 * Shows pictures on a 320 x 200 indexed screen and runs the key loop that scrolls them, plays
 * their animation and changes the light level. run prepares the screen, gathers the state of one
 * showing in a Showing, then loops: while playing it waits for a key only until the next frame is
 * due, otherwise it blocks until one comes. Scroll position, frame and play rate end with that
 * call; graphics mode, the last shown size, the colormap and the light level stay in Preview and
 * carry over to the next picture.
 */
#include "cli/preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gfxkit {

namespace {

constexpr int kW = PreviewScreen::kWidth;
constexpr int kH = PreviewScreen::kHeight;

namespace scan = keys::scan;
namespace chr = keys::chr;

using std::chrono::microseconds;
using std::chrono::milliseconds;

// When the n-th frame after the anchor is due: counted from the anchor each time, so that the
// rounding of one period does not add up over a long play.
microseconds frameTime(uint64_t n, double rate) { return microseconds(std::llround(double(n) * 1e6 / rate)); }

// %g drops trailing zeros, so 10 gives "10/s" and the slowest rate gives "0.0625/s".
std::string rateText(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g/s", rate);
  return text;
}

}  // namespace

std::optional<Key> PreviewScreen::pollKey(milliseconds) { return readKey(); }

void PreviewScreen::setTitle(const std::string&) {}

PreviewClock steadyPreviewClock() {
  return [] {
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  };
}

void loadScreenPalette(PreviewScreen& screen, const Picture& picture) {
  std::array<uint8_t, 768> sixBit;
  for (size_t i = 0; i < sixBit.size(); ++i) sixBit[i] = uint8_t(picture.palette.rgb[i] >> 2);
  screen.setPalette(sixBit);
}

void drawPicture(PreviewScreen& screen, const Picture& picture, int scrollX, int scrollY) {
  drawPicture(screen, picture, scrollX, scrollY, nullptr);
}

void drawPicture(PreviewScreen& screen, const Picture& picture, int scrollX, int scrollY,
                 const uint8_t* lightTable) {
  // The sizes are taken as int so that a scroll past the picture's edge gives a negative count,
  // which the test below rejects. The scroll values themselves must not be negative, since they
  // are added to the source row and column unchecked.
  const int visibleWidth = std::min(int(picture.width) - scrollX, kW);
  const int visibleRows = std::min(int(picture.height) - scrollY, kH);
  if (visibleRows > 0 && visibleWidth > 0) {
    uint8_t* frame = screen.pixels();
    for (int i = 0; i < visibleRows; ++i) {
      const uint8_t* from = picture.topRow(unsigned(scrollY + i)) + scrollX;
      uint8_t* to = frame + size_t(i) * kW;
      if (lightTable == nullptr)
        std::memcpy(to, from, size_t(visibleWidth));
      else
        for (int x = 0; x < visibleWidth; ++x) to[x] = lightTable[from[x]];
    }
  }
  screen.present();
}

void clearArea(PreviewScreen& screen, int x, int y, int width, int rows) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, kW), y1 = std::min(y + rows, kH);
  if (x1 <= x0 || y1 <= y0) return;
  uint8_t* frame = screen.pixels();
  for (int row = y0; row < y1; ++row) std::memset(frame + size_t(row) * kW + x0, 0, size_t(x1 - x0));
}

void Preview::enterGraphicsMode() {
  if (graphicsActive_) return;
  screen_.enterGraphics();
  graphicsActive_ = true;
}

void Preview::leaveGraphicsMode() {
  if (!graphicsActive_) return;
  screen_.leaveGraphics();
  graphicsActive_ = false;
}

// Dumper blanks the whole screen for each picture. The other style clears only what the new
// picture leaves uncovered. Neither clears on entering graphics mode, which starts with all pixels
// colour 0.
void Preview::prepare(const Picture& picture) {
  if (style_ == PreviewStyle::Dumper) {
    if (graphicsActive_)
      clearArea(screen_, 0, 0, kW, kH);
    else
      enterGraphicsMode();
    return;
  }
  if (graphicsActive_) {
    // Clear the part of the last picture's rectangle that the new one will not cover.
    const int lastW = std::min(int(lastShownWidth_), kW), lastH = std::min(int(lastShownHeight_), kH);
    const int keptW = std::min(int(picture.width), lastW), keptH = std::min(int(picture.height), lastH);
    // Two strips that do not overlap: after a 200 x 150 picture, a 120 x 100 one clears 80 x 150
    // pixels at column 120, then 120 x 50 at row 100. A picture at least as large gives empty
    // strips, which clearArea ignores.
    clearArea(screen_, keptW, 0, lastW - keptW, lastH);
    clearArea(screen_, 0, keptH, keptW, lastH - keptH);
  }
  lastShownWidth_ = picture.width;
  lastShownHeight_ = picture.height;
  enterGraphicsMode();
}

// The state of one call of run. It refers to the caller's ShownPicture, so it must not outlive
// that call. A rate of 0 means playing has not started yet; pausing keeps the rate.
struct Preview::Showing {
  const ShownPicture& shown;
  bool titled;
  const Picture* picture;  // the one on screen: the shown picture or a frame of its animation
  std::string place;
  size_t frame;
  int scrollX = 0, scrollY = 0;
  bool playing = false;
  double rate = 0;         // frames per second, once playing has started
  microseconds anchor{0};  // when the frame of tick 0 was shown
  uint64_t ticks = 0;      // frames shown since the anchor
  std::string lastTitle;

  AnimationSource* animation() const { return shown.animation; }
  // Counts one period past the frame on screen: at 10 per second with ticks 4, the next frame is
  // due 500 ms after the anchor.
  microseconds due() const { return anchor + frameTime(ticks + 1, rate); }
};

void Preview::setColormap(const Colormap* colormap) {
  if (colormap)
    colormap_ = *colormap;
  else
    colormap_.reset();
  lightLevel_ = Colormap::kBrightest;
}

const uint8_t* Preview::lightTable() const {
  return colormap_ ? colormap_->tables[lightLevel_].data() : nullptr;
}

void Preview::draw(const Showing& s) { drawPicture(screen_, *s.picture, s.scrollX, s.scrollY, lightTable()); }

void Preview::updateTitle(Showing& s) {
  if (!s.titled) return;
  std::string title = style_ == PreviewStyle::Dumper ? "GFXDUMP preview" : "SPRDUMP preview";
  auto add = [&](const std::string& part) {
    if (!part.empty()) title += " - " + part;
  };
  add(s.shown.file);
  add(std::to_string(s.picture->width) + " x " + std::to_string(s.picture->height));
  add(s.place);
  add(colormap_ ? "light " + std::to_string(lightLevel_) : "no colormap");
  if (s.playing) add("playing " + rateText(s.rate));
  // The screen is told only of a changed title, so callers may call this after any step that might
  // affect it.
  if (title == s.lastTitle) return;
  s.lastTitle = title;
  screen_.setTitle(title);
}

void Preview::moveTo(Showing& s, size_t frame) {
  const Picture* next = s.animation()->frame(frame);
  if (next == nullptr) {
    s.playing = false;
    updateTitle(s);
    return;
  }
  s.picture = next;
  s.frame = frame;
  s.place = s.animation()->place(frame);
  // Clearing comes before drawing, because drawPicture leaves pixels outside the picture as they
  // are.
  prepare(*next);
  // Frames can differ in size, so the scroll is kept only as far as the new one allows: a 400-wide
  // frame permits up to 80, a 300-wide one only 0.
  s.scrollX = std::clamp(s.scrollX, 0, std::max(int(next->width) - kW, 0));
  s.scrollY = std::clamp(s.scrollY, 0, std::max(int(next->height) - kH, 0));
  loadScreenPalette(screen_, *next);
  draw(s);
  updateTitle(s);
}

void Preview::turnView(Showing& s, int step) {
  AnimationSource& a = *s.animation();
  const size_t views = a.viewCount(), from = a.view();
  // Views without frames (empty sequences) are passed over.
  for (size_t k = 1; k < views; ++k) {
    // Adding views - k steps backwards without going below zero in unsigned arithmetic: from view
    // 0 of 8, the first step left gives 7.
    const size_t view = (from + (step > 0 ? k : views - k)) % views;
    a.setView(view);
    const size_t count = a.frameCount();
    // The frame number is carried over and wrapped: frame 7 becomes frame 2 in a view of 5. The
    // anchor and ticks are untouched, so the beat goes on.
    if (count > 0) return moveTo(s, s.frame % count);
  }
  // The search has moved the source's view, so it is put back when no other view has frames.
  a.setView(from);
}

void Preview::startPlaying(Showing& s) {
  AnimationSource* a = s.animation();
  // Written as !(rate > 0) so that a NaN rate is refused along with zero and negative ones.
  if (a == nullptr || !(a->rate() > 0) || a->frameCount() == 0) return;
  // The source's rate is taken only the first time; playing again after a pause keeps what + and -
  // have set.
  if (s.rate == 0) s.rate = std::clamp(a->rate(), kSlowestPlay, kFastestPlay);
  s.frame %= a->frameCount();
  s.playing = true;
  s.anchor = clock_();
  s.ticks = 0;
  updateTitle(s);
}

// Called only while playing, so s.rate is not 0. The anchor moves to the due time of the current
// frame and must do so by the old rate: at 10 per second with ticks 3 it moves 300 ms, and after
// doubling the next frame is due 50 ms later.
void Preview::changeRate(Showing& s, double factor) {
  const double rate = std::clamp(s.rate * factor, kSlowestPlay, kFastestPlay);
  if (rate == s.rate) return;
  // The next frame follows the one on screen by the new period.
  s.anchor += frameTime(s.ticks, s.rate);
  s.ticks = 0;
  s.rate = rate;
  updateTitle(s);
}

PreviewResult Preview::showPicture(const Picture& picture) { return run(ShownPicture{picture}, false); }

PreviewResult Preview::show(const ShownPicture& shown) { return run(shown, true); }

PreviewResult Preview::run(const ShownPicture& shown, bool titled) {
  prepare(shown.picture);
  Showing s{shown, titled, &shown.picture, shown.place, shown.frame, 0, 0, false, 0, microseconds(0), 0, {}};
  loadScreenPalette(screen_, shown.picture);
  updateTitle(s);
  draw(s);

  for (;;) {
    std::optional<Key> polled;
    if (s.playing) {
      const microseconds now = clock_();
      if (now >= s.due()) {
        const size_t count = s.animation()->frameCount();
        if (count == 0) {
          s.playing = false;
          updateTitle(s);
          continue;
        }
        // Counted before moveTo, so that due() below already speaks of the frame after the one
        // being shown.
        ++s.ticks;
        moveTo(s, (s.frame + 1) % count);
        // Behind by a whole period (a slow screen): the frames missed are dropped, not rushed.
        if (clock_() >= s.due()) {
          // now was read before the frame was drawn, so the next period runs from that moment and
          // not from the end of drawing.
          s.anchor = now;
          s.ticks = 0;
        }
        continue;
      }
      // Rounded up: with 400 microseconds left, rounding down would wait 0 ms and spin until the
      // frame is due.
      polled = screen_.pollKey(std::chrono::ceil<milliseconds>(s.due() - now));
      if (!polled) continue;
    }
    const Key key = polled ? *polled : screen_.readKey();
    const int width = s.picture->width, height = s.picture->height;
    const bool wide = width > kW, tall = height > kH;
    int& scrollX = s.scrollX;
    int& scrollY = s.scrollY;

    // Tested before the scroll keys, which would otherwise take the same arrows. Playing implies
    // an animation, so the pointer is not null here.
    if (s.playing && s.animation()->viewCount() > 1 &&
        (key.scan == scan::kLeft || key.scan == scan::kRight)) {
      turnView(s, key.scan == scan::kLeft ? -1 : 1);
      continue;
    }
    // A key passes through both switches: its scan code may scroll, then its character may give a
    // command.
    bool scrollKey = true;
    switch (key.scan) {
      case scan::kHome:
        scrollX = scrollY = 0;
        break;
      case scan::kUp:
        if (scrollY > 0) --scrollY;
        break;
      case scan::kPgUp:
        scrollY = scrollY > kH ? scrollY - kH : 0;
        break;
      case scan::kLeft:
        if (scrollX > 0) --scrollX;
        break;
      case scan::kRight:
        if (wide && scrollX + kW < width) ++scrollX;
        break;
      case scan::kEnd:
        if (tall) scrollY = height - kH;
        if (wide) scrollX = width - kW;
        break;
      case scan::kDown:
        if (tall && scrollY < height - kH) ++scrollY;
        break;
      case scan::kPgDn:
        // Stops at the last full screen: with 500 rows, PgDn goes from 0 to 200, then to 300,
        // since 200 + 400 is past the end.
        if (tall) scrollY = scrollY + 2 * kH < height ? scrollY + kH : height - kH;
        break;
      default:
        scrollKey = false;
    }
    if (scrollKey) draw(s);

    switch (key.ch) {
      case chr::kEsc:
        if (style_ == PreviewStyle::SpriteDumper) return PreviewResult::Next;
        leaveGraphicsMode();
        return PreviewResult::EndProgram;
      case chr::kSpace:
      case chr::kEnter:
        // Graphics mode stays on for Next, so the following prepare can clear just what is needed;
        // the EndProgram paths leave it first.
        return PreviewResult::Next;
      case chr::kCtrlC:
        if (style_ == PreviewStyle::Dumper) break;
        leaveGraphicsMode();
        return PreviewResult::EndProgram;
      case 'p':
      case 'P':
        if (s.playing) {
          s.playing = false;
          updateTitle(s);
        } else {
          startPlaying(s);
        }
        break;
      case chr::kPlus:
        if (s.playing) changeRate(s, 2);
        break;
      case chr::kMinus:
        if (s.playing) changeRate(s, 0.5);
        break;
      case 'l':
      case 'L':
        if (colormap_) {
          // The level is unsigned, so 0 is tested before subtracting; otherwise it would wrap to a
          // huge index into the light tables.
          const unsigned level = key.ch == 'l' ? (lightLevel_ > 0 ? lightLevel_ - 1 : 0)
                                               : std::min(lightLevel_ + 1, Colormap::kBrightest);
          if (level != lightLevel_) {
            lightLevel_ = level;
            draw(s);
            updateTitle(s);
          }
        }
        break;
      default:
        break;
    }
  }
}

#ifndef GFXKIT_HAVE_SDL
// Built only without SDL2: the null result and the reason tell the caller that there is no screen
// to preview on.
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle, std::string& whyNot) {
  whyNot = "this build has no SDL2";
  return nullptr;
}
#endif

}  // namespace gfxkit
