#pragma once
// The preview: a 320 x 200 indexed-colour screen on which the dumpers show each picture, with
// the scroll keys of the DOS original. The screen is an interface; the SDL2 window is one
// realisation, a fake screen in the tests another.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gfxkit/colormap.h"
#include "gfxkit/picture.h"

namespace gfxkit {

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
inline constexpr uint8_t kCtrlC = 3, kEnter = 13, kEsc = 27, kSpace = 32, kPlus = '+', kMinus = '-';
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
  // Waits for one key at most timeout; nothing when none came. A screen that cannot wait with a
  // limit hands out the next key, so an animation there moves on key presses.
  virtual std::optional<Key> pollKey(std::chrono::milliseconds timeout);
  // The text that says what is shown (a window's title); screens without one ignore it.
  virtual void setTitle(const std::string& title);
};

// The time the preview plays by: any fixed start, steadily counting. Tests pass their own.
using PreviewClock = std::function<std::chrono::microseconds()>;
PreviewClock steadyPreviewClock();

// The frames a shown picture belongs to, supplied by the flow that shows it: the sub-bitmaps of
// an animated BM at its frame rate, a WAX entry's sequences (one per view) at the entry's FR,
// the members of an ANIM at 10 per second. A SWITCH, whose states step by key only, has rate 0.
class AnimationSource {
 public:
  virtual ~AnimationSource() = default;
  // Frames per second; 0 or less: the pictures do not play.
  virtual double rate() const = 0;
  // The frames of the current view.
  virtual size_t frameCount() const = 0;
  // Frame i (< frameCount()) of the current view, valid until the next call of frame or setView;
  // null when it cannot be had (the flow has said why), which stops the playing.
  virtual const Picture* frame(size_t i) = 0;
  // Where frame i stands, for the title: "3/12", "entry 2 view 5 frame 3/8".
  virtual std::string place(size_t i) const = 0;
  // The views the left and right arrows turn through while playing (a WAX entry's 8 or 32);
  // 1 for everything else.
  virtual size_t viewCount() const { return 1; }
  virtual size_t view() const { return 0; }
  virtual void setView(size_t /*view*/) {}
};

// What a flow shows, and what the title says about it.
struct ShownPicture {
  explicit ShownPicture(const Picture& picture, std::string file = {}, std::string place = {},
                        AnimationSource* animation = nullptr, size_t frame = 0)
      : picture(picture),
        file(std::move(file)),
        place(std::move(place)),
        animation(animation),
        frame(frame) {}

  const Picture& picture;
  std::string file;            // the file the picture comes from, as the console names it
  std::string place;           // its place in that file ("3/12"); empty for a lone picture
  AnimationSource* animation;  // the frames the picture belongs to, or none
  size_t frame;                // the picture's frame in animation's current view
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

// Draws through a light table: the screen shows lightTable[index] for each pixel (null: index).
void drawPicture(PreviewScreen& screen, const Picture& picture, int scrollX, int scrollY,
                 const uint8_t* lightTable);

// Frames per second that + and - stop at.
inline constexpr double kFastestPlay = 256, kSlowestPlay = 1.0 / 16;

// The keys of today scroll and end the preview as they always have. Added to them:
// - P (or Shift-P) plays the animation of a shown picture that has one with a rate, and pauses
//   it; + and - (also on the keypad) double and halve the rate while it plays; while it plays
//   the left and right arrows turn the view of an animation with views instead of scrolling.
//   Space and Enter (and SPRDUMP's Esc) stop the playing and move on, as from a still picture.
// - L steps the light level down, Shift-L up, when a colormap is set; nothing otherwise.
// The title reads "GFXDUMP preview - FILE - W x H - PLACE - light N" ("no colormap" in place of
// the light), with " - playing R/s" while it plays; parts the flow leaves empty are left out.
class Preview {
 public:
  Preview(PreviewScreen& screen, PreviewStyle style, PreviewClock clock = steadyPreviewClock())
      : screen_(screen), style_(style), clock_(std::move(clock)) {}
  // Shows one picture until the user asks for the next one (Next) or ends the program
  // (EndProgram, graphics mode already left; SPRDUMP's driver then prints "Terminated").
  // Leaves the screen's title as it is.
  PreviewResult showPicture(const Picture& picture);
  // The same, with the title saying what is shown, and with the keys of playing when
  // shown.animation is given. Moving on from a frame reached by playing is moving on from the
  // shown picture: the flow goes on with the picture after the one it showed.
  PreviewResult show(const ShownPicture& shown);

  // The light tables pictures are drawn through from now on (a copy is kept), at the brightest
  // level; null for none. L steps the level down, Shift-L up.
  void setColormap(const Colormap* colormap);
  bool hasColormap() const { return colormap_.has_value(); }
  unsigned lightLevel() const { return lightLevel_; }

  void enterGraphicsMode();
  void leaveGraphicsMode();
  bool graphicsActive() const { return graphicsActive_; }
  uint16_t lastShownWidth() const { return lastShownWidth_; }
  uint16_t lastShownHeight() const { return lastShownHeight_; }

 private:
  struct Showing;

  PreviewResult run(const ShownPicture& shown, bool titled);
  void prepare(const Picture& picture);
  void draw(const Showing& s);
  void moveTo(Showing& s, size_t frame);
  void turnView(Showing& s, int step);
  void startPlaying(Showing& s);
  void changeRate(Showing& s, double factor);
  void updateTitle(Showing& s);
  const uint8_t* lightTable() const;

  PreviewScreen& screen_;
  PreviewStyle style_;
  PreviewClock clock_;
  bool graphicsActive_ = false;
  // SPRDUMP clears only what the last picture covered and the new one does not.
  uint16_t lastShownWidth_ = 320, lastShownHeight_ = 200;
  std::optional<Colormap> colormap_;
  unsigned lightLevel_ = Colormap::kBrightest;
};

// Opens the real window (hidden until graphics mode); null with the reason in whyNot when none
// can be opened. Where the environment names no display the window library is not even loaded.
std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle style, std::string& whyNot);

}  // namespace gfxkit
