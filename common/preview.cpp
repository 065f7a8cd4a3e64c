/*
 * Shows indexed pictures on a 320 x 200 screen and lets the user scroll them by key. showPicture
 * prepares the screen, loads the palette and draws, then loops: it waits for a key, moves the
 * scroll position, redraws and decides whether to return. The Preview object remembers between
 * pictures whether graphics mode is on and how large the last one was, which tells prepare what to
 * clear.
 */
#include "common/preview.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

constexpr int kW = PreviewScreen::kWidth;
constexpr int kH = PreviewScreen::kHeight;

namespace scan = keys::scan;
namespace chr = keys::chr;

}  // namespace

void loadScreenPalette(PreviewScreen& screen, const Picture& picture) {
  std::array<uint8_t, 768> sixBit;
  // 255 becomes 63, the largest 6-bit component.
  for (size_t i = 0; i < sixBit.size(); ++i) sixBit[i] = uint8_t(picture.palette.rgb[i] >> 2);
  screen.setPalette(sixBit);
}

void drawPicture(PreviewScreen& screen, const Picture& picture, int scrollX, int scrollY) {
  // A 400-pixel-wide picture scrolled by 100 has 300 columns left, so 300 bytes are copied per
  // row, not 320.
  const int visibleWidth = std::min(int(picture.width) - scrollX, kW);
  const int visibleRows = std::min(int(picture.height) - scrollY, kH);
  if (visibleRows > 0 && visibleWidth > 0) {
    uint8_t* frame = screen.pixels();
    for (int i = 0; i < visibleRows; ++i)
      std::memcpy(frame + size_t(i) * kW, picture.topRow(unsigned(scrollY + i)) + scrollX,
                  size_t(visibleWidth));
  }
  screen.present();
}

void clearArea(PreviewScreen& screen, int x, int y, int width, int rows) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, kW), y1 = std::min(y + rows, kH);
  // Empty or wholly off-screen rectangles end here; a negative difference turned into size_t would
  // be a huge memset length.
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
    // Example: after a 320 x 200 picture comes one of 100 x 50. The first call clears 220 x 200 at
    // x = 100, the second 100 x 150 at y = 50, and the two areas do not overlap.
    const int keptW = std::min(int(picture.width), lastW), keptH = std::min(int(picture.height), lastH);
    clearArea(screen_, keptW, 0, lastW - keptW, lastH);
    clearArea(screen_, 0, keptH, keptW, lastH - keptH);
  }
  lastShownWidth_ = picture.width;
  lastShownHeight_ = picture.height;
  enterGraphicsMode();
}

PreviewResult Preview::showPicture(const Picture& picture) {
  prepare(picture);
  const int width = picture.width, height = picture.height;
  const bool wide = width > kW, tall = height > kH;
  int scrollX = 0, scrollY = 0;
  loadScreenPalette(screen_, picture);
  drawPicture(screen_, picture, scrollX, scrollY);

  for (;;) {
    const Key key = screen_.readKey();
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
        // At height 500, page down goes from 0 to 200 and then to 300, where the last row sits at
        // the screen's bottom.
        if (tall) scrollY = scrollY + 2 * kH < height ? scrollY + kH : height - kH;
        break;
      default:
        scrollKey = false;
    }
    if (scrollKey) drawPicture(screen_, picture, scrollX, scrollY);

    // Scrolling looks at the scan code, leaving at the character, so a key passes through both
    // switches.
    switch (key.ch) {
      case chr::kEsc:
        if (style_ == PreviewStyle::SpriteDumper) return PreviewResult::Next;
        leaveGraphicsMode();
        return PreviewResult::EndProgram;
      case chr::kSpace:
      case chr::kEnter:
        return PreviewResult::Next;
      case chr::kCtrlC:
        // This break leaves only the switch, so the loop waits for another key.
        if (style_ == PreviewStyle::Dumper) break;
        leaveGraphicsMode();
        return PreviewResult::EndProgram;
      default:
        break;
    }
  }
}

#ifndef GFXKIT_HAVE_SDL
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle, std::string& whyNot) {
  whyNot = "this build has no SDL2";
  return nullptr;
}
#endif

}  // namespace gfx
