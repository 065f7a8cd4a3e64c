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
  uint8_t scan = 0;  // BIOS scan code (Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81)
  uint8_t ch = 0;    // character code (Esc 27, Space 32, Enter 13, Ctrl-C 3), 0 for none
};

class PreviewScreen {
 public:
  static constexpr int kWidth = 320, kHeight = 200;
  virtual ~PreviewScreen() = default;
  virtual void enterGraphics() = 0;  // all pixels colour 0
  virtual void leaveGraphics() = 0;  // back to text mode (window hidden or closed)
  virtual void setPalette(const std::array<uint8_t, 768>& sixBit) = 0;
  // The 320 x 200 frame, row 0 on top; present shows it.
  virtual uint8_t* pixels() = 0;
  virtual void present() = 0;
  // Waits for one key. A closed window delivers the program's end key.
  virtual Key readKey() = 0;
};

enum class PreviewStyle { Dumper, SpriteDumper };
enum class PreviewResult { Next, EndProgram };

class Preview {
 public:
  Preview(PreviewScreen& screen, PreviewStyle style) : screen_(screen), style_(style) {}
  PreviewResult showPicture(const Picture& picture);
  void enterGraphicsMode();
  void leaveGraphicsMode();
  bool graphicsActive() const { return graphicsActive_; }

 private:
  PreviewScreen& screen_;
  PreviewStyle style_;
  bool graphicsActive_ = false;
  uint16_t lastShownWidth_ = 320, lastShownHeight_ = 200;
};

// Opens the real window; null with the reason in whyNot when none can be opened.
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle style, std::string& whyNot);

}  // namespace gfx
