#pragma once
// The preview: a 320 x 200 indexed-colour screen on which the dumpers show each picture, with
// the scroll keys of the DOS original. The screen is an interface; the SDL2 window is one
// realisation, a fake screen in the tests another.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/picture.h"

namespace gfx {

struct Key {
  uint8_t scan = 0;  // BIOS scan code, keys::scan
  uint8_t ch = 0;    // character code, keys::chr; 0 for none
};

// The BIOS codes of the keys the preview tells apart.
namespace keys {
namespace scan {
inline constexpr uint8_t kEsc = 1, kEnter = 28, kC = 46, kSpace = 57, kHome = 71, kUp = 72, kPgUp = 73,
                         kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81;
}
namespace chr {
inline constexpr uint8_t kCtrlC = 3, kEnter = 13, kEsc = 27, kSpace = 32;
}
}  // namespace keys

class PreviewScreen {
 public:
  static constexpr int kWidth = 320, kHeight = 200;
  virtual ~PreviewScreen() = default;
  virtual void enterGraphics() = 0;  // all pixels colour 0
  virtual void leaveGraphics() = 0;  // back to text mode (window hidden or closed)
  // 256 x (red, green, blue), 6-bit components 0..63, loaded at once.
  virtual void setPalette(const std::array<uint8_t, 768>& sixBit) = 0;
  // The 320 x 200 frame, kWidth bytes per row, row 0 on top; present shows it.
  virtual uint8_t* pixels() = 0;
  virtual void present() = 0;
  // Waits for one key. A closed window delivers the program's end key.
  virtual Key readKey() = 0;
};

enum class PreviewStyle { Dumper, SpriteDumper };
enum class PreviewResult { Next, EndProgram };

// Each component shifted right by two bits: 8-bit picture colours to the screen's 6-bit ones.
void loadScreenPalette(PreviewScreen& screen, const Picture& picture);
// Draws the picture with picture column scrollX and row scrollY (from the top) at the screen's
// top-left corner, then presents. Screen pixels outside the drawn area stay as they are.
void drawPicture(PreviewScreen& screen, const Picture& picture, int scrollX, int scrollY);
// Sets a rectangle of the screen to colour 0 (cut to the screen).
void clearArea(PreviewScreen& screen, int x, int y, int width, int rows);

class Preview {
 public:
  Preview(PreviewScreen& screen, PreviewStyle style) : screen_(screen), style_(style) {}
  // Shows one picture until the user asks for the next one (Next) or ends the program
  // (EndProgram, graphics mode already left; SPRDUMP's driver then prints "Terminated").
  PreviewResult showPicture(const Picture& picture);
  void enterGraphicsMode();
  void leaveGraphicsMode();
  bool graphicsActive() const { return graphicsActive_; }
  uint16_t lastShownWidth() const { return lastShownWidth_; }
  uint16_t lastShownHeight() const { return lastShownHeight_; }

 private:
  void prepare(const Picture& picture);

  PreviewScreen& screen_;
  PreviewStyle style_;
  bool graphicsActive_ = false;
  // SPRDUMP clears only what the last picture covered and the new one does not.
  uint16_t lastShownWidth_ = 320, lastShownHeight_ = 200;
};

// Opens the real window (hidden until graphics mode); null with the reason in whyNot when none
// can be opened.
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle style, std::string& whyNot);

}  // namespace gfx
