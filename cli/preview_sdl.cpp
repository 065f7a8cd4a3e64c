// The preview screen as an SDL2 window: the 320 x 200 frame scaled up by a whole factor with
// nearest-neighbour sampling, letterboxed when the window is resized, keys turned into the BIOS
// scan and character codes the preview logic expects. "Text mode" is the window hidden.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/dosnames.h"
#include "cli/preview.h"
#include "platform/host.h"

namespace gfxkit {

namespace {

namespace scan = keys::scan;
namespace chr = keys::chr;

constexpr int kW = PreviewScreen::kWidth;
constexpr int kH = PreviewScreen::kHeight;

// A 6-bit DAC value v is shown as (v << 2) | (v >> 4): 0 stays black and 63 becomes full 255,
// which plain v * 4 (252) would miss.
constexpr uint8_t expandSixBit(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// The BIOS codes of the keys the preview tells apart; other keys give scan code 0 and, when
// they have one, their ASCII character (with Ctrl held, the control character, as the BIOS does).
Key translateKey(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_HOME:
      return {scan::kHome, 0};
    case SDLK_UP:
      return {scan::kUp, 0};
    case SDLK_PAGEUP:
      return {scan::kPgUp, 0};
    case SDLK_LEFT:
      return {scan::kLeft, 0};
    case SDLK_RIGHT:
      return {scan::kRight, 0};
    case SDLK_END:
      return {scan::kEnd, 0};
    case SDLK_DOWN:
      return {scan::kDown, 0};
    case SDLK_PAGEDOWN:
      return {scan::kPgDn, 0};
    case SDLK_ESCAPE:
      return {scan::kEsc, chr::kEsc};
    case SDLK_SPACE:
      return {scan::kSpace, chr::kSpace};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {scan::kEnter, chr::kEnter};
    case SDLK_KP_PLUS:
      return {0, chr::kPlus};
    case SDLK_KP_MINUS:
      return {0, chr::kMinus};
    default:
      break;
  }
  // Without Num Lock the keypad is the cursor block, as on the PC keyboard the codes come from.
  if ((k.mod & KMOD_NUM) == 0) {
    switch (k.sym) {
      case SDLK_KP_7:
        return {scan::kHome, 0};
      case SDLK_KP_8:
        return {scan::kUp, 0};
      case SDLK_KP_9:
        return {scan::kPgUp, 0};
      case SDLK_KP_4:
        return {scan::kLeft, 0};
      case SDLK_KP_6:
        return {scan::kRight, 0};
      case SDLK_KP_1:
        return {scan::kEnd, 0};
      case SDLK_KP_2:
        return {scan::kDown, 0};
      case SDLK_KP_3:
        return {scan::kPgDn, 0};
      default:
        break;
    }
  }
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  if (k.sym >= 'a' && k.sym <= 'z') {
    if (ctrl) return {k.sym == 'c' ? scan::kC : uint8_t(0), uint8_t((k.sym - 'a') + 1)};
    const bool upper = ((k.mod & KMOD_SHIFT) != 0) != ((k.mod & KMOD_CAPS) != 0);
    return {0, uint8_t(upper ? k.sym - 'a' + 'A' : k.sym)};
  }
  // Key codes are the unshifted characters; on the common layouts + is Shift and =.
  if (k.sym == SDLK_EQUALS && (k.mod & KMOD_SHIFT) != 0) return {0, chr::kPlus};
  if (k.sym > 32 && k.sym < 127) return {0, uint8_t(k.sym)};
  return {0, 0};
}

bool isModifier(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

// SDL2 is opened when a window is first wanted instead of being linked in: linked, its fifty-odd
// libraries cost every run of the dumpers some 5 ms and 4 MiB, whether it shows a picture or not.
// Every SDL function used below is called through this table.
// clang-format off
#define GFXKIT_SDL_FUNCTIONS(X) \
  X(SDL_DestroyTexture) X(SDL_DestroyRenderer) X(SDL_DestroyWindow) X(SDL_QuitSubSystem) \
  X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDisplayUsableBounds) X(SDL_CreateWindow) X(SDL_SetWindowMinimumSize) \
  X(SDL_CreateRenderer) X(SDL_RenderSetLogicalSize) X(SDL_RenderSetIntegerScale) \
  X(SDL_CreateTexture) X(SDL_ShowWindow) X(SDL_RaiseWindow) X(SDL_HideWindow) X(SDL_PumpEvents) \
  X(SDL_LockTexture) X(SDL_UnlockTexture) X(SDL_SetRenderDrawColor) X(SDL_RenderClear) \
  X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_GetError) \
  X(SDL_SetWindowTitle)
// clang-format on

struct SdlApi {
#define GFXKIT_SDL_POINTER(name) decltype(&::name) name = nullptr;
  GFXKIT_SDL_FUNCTIONS(GFXKIT_SDL_POINTER)
#undef GFXKIT_SDL_POINTER

  // Opens the library and finds every function; false, with the reason, when that fails. The
  // library stays loaded until the program ends.
  bool load(std::string& whyNot) {
    if (loaded_) return true;
    void* library = openSharedLibrary(kLibrary);
    if (!library) {
      whyNot = std::string("SDL2 (") + kLibrary + ") could not be loaded";
      return false;
    }
#define GFXKIT_SDL_FIND(name)                                      \
  if (!findFunction(library, #name, name)) {                       \
    whyNot = std::string("SDL2 (") + kLibrary + ") has no " #name; \
    return false;                                                  \
  }
    GFXKIT_SDL_FUNCTIONS(GFXKIT_SDL_FIND)
#undef GFXKIT_SDL_FIND
    loaded_ = true;
    return true;
  }

 private:
  static constexpr const char* kLibrary = "libSDL2-2.0.so.0";
  bool loaded_ = false;

  template <class F>
  static bool findFunction(void* library, const char* name, F& to) {
    void* address = sharedLibrarySymbol(library, name);
    if (!address) return false;
    static_assert(sizeof to == sizeof address);
    std::memcpy(&to, &address, sizeof to);  // a data pointer turned into the function it names
    return true;
  }
};

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The video drivers SDL may try, decided from the environment before SDL is loaded, so that a run
// without a display costs no more than one without the preview. False, with the reason, when
// there is nothing to show on. Left alone, SDL would fall back to its offscreen driver: an
// invisible window whose key source never delivers. So only drivers that have a display are
// named, unless the user names some in SDL_VIDEODRIVER (then drivers stays empty).
bool chooseVideoDrivers(std::string& drivers, std::string& whyNot) {
  drivers.clear();
  if (isSet("SDL_VIDEODRIVER")) {
    const std::string named = std::getenv("SDL_VIDEODRIVER");
    std::string_view rest = named;
    bool anyDisplay = false;
    while (!rest.empty() && !anyDisplay) {
      const size_t comma = std::min(rest.find(','), rest.size());
      const std::string_view driver = rest.substr(0, comma);
      anyDisplay = !driver.empty() && driver != "dummy" && driver != "offscreen";
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    if (!anyDisplay) {
      whyNot = "no display (SDL video driver " + named + ")";
      return false;
    }
    return true;
  }
  auto add = [&](const char* name) { drivers += (drivers.empty() ? "" : ",") + std::string(name); };
  if (isSet("DISPLAY")) add("x11");
  if (isSet("WAYLAND_DISPLAY")) add("wayland");
  std::error_code noDri;
  if (std::filesystem::exists("/dev/dri", noDri)) add("KMSDRM");
  if (drivers.empty()) {
    whyNot = "no display (DISPLAY is not set)";
    return false;
  }
  return true;
}

class SdlScreen final : public PreviewScreen {
 public:
  explicit SdlScreen(PreviewStyle style) : style_(style) {}
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  ~SdlScreen() override {
    if (texture_) api_.SDL_DestroyTexture(texture_);
    if (renderer_) api_.SDL_DestroyRenderer(renderer_);
    if (window_) api_.SDL_DestroyWindow(window_);
    if (initialised_) api_.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(std::string& whyNot) {
    std::string drivers;
    if (!chooseVideoDrivers(drivers, whyNot)) return false;
    if (!api_.load(whyNot)) return false;
    // Ctrl-C in the terminal must still stop the program, not become a window event.
    api_.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api_.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!drivers.empty()) api_.SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (api_.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(whyNot);
    initialised_ = true;
    const std::string driver = api_.SDL_GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy") {
      whyNot = "no display (SDL video driver " + driver + ")";
      return false;
    }

    int scale = 3;
    SDL_Rect usable;
    if (api_.SDL_GetDisplayUsableBounds(0, &usable) == 0)
      scale = std::clamp(std::min(usable.w * 4 / 5 / kW, usable.h * 4 / 5 / kH), 1, 4);
    const char* title = style_ == PreviewStyle::Dumper ? "GFXDUMP preview" : "SPRDUMP preview";
    window_ = api_.SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW * scale,
                                    kH * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return fail(whyNot);
    api_.SDL_SetWindowMinimumSize(window_, kW, kH);
    renderer_ = api_.SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = api_.SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail(whyNot);
    // Whole-number scaling of the 320 x 200 screen, black bars around it in an odd-sized window.
    if (api_.SDL_RenderSetLogicalSize(renderer_, kW, kH) != 0 ||
        api_.SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0)
      return fail(whyNot);
    texture_ =
        api_.SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (!texture_) return fail(whyNot);
    return true;
  }

  void enterGraphics() override {
    std::memset(frame_, 0, sizeof frame_);
    api_.SDL_ShowWindow(window_);
    api_.SDL_RaiseWindow(window_);
    present();
  }

  void leaveGraphics() override {
    api_.SDL_HideWindow(window_);
    api_.SDL_PumpEvents();
  }

  void setPalette(const std::array<uint8_t, 768>& sixBit) override {
    for (unsigned i = 0; i < 256; ++i)
      colours_[i] = 0xFF000000u | uint32_t(expandSixBit(sixBit[i * 3] & 63)) << 16 |
                    uint32_t(expandSixBit(sixBit[i * 3 + 1] & 63)) << 8 |
                    expandSixBit(sixBit[i * 3 + 2] & 63);
  }

  uint8_t* pixels() override { return frame_; }

  void present() override {
    void* target = nullptr;
    int pitch = 0;
    if (api_.SDL_LockTexture(texture_, nullptr, &target, &pitch) == 0) {
      for (int y = 0; y < kH; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + size_t(y) * pitch);
        const uint8_t* in = frame_ + size_t(y) * kW;
        for (int x = 0; x < kW; ++x) out[x] = colours_[in[x]];
      }
      api_.SDL_UnlockTexture(texture_);
    }
    api_.SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    api_.SDL_RenderClear(renderer_);
    api_.SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    api_.SDL_RenderPresent(renderer_);
  }

  Key readKey() override {
    SDL_Event event;
    for (;;) {
      if (api_.SDL_WaitEvent(&event) == 0) return endKey();  // the event queue is gone
      if (std::optional<Key> key = keyOf(event)) return *key;
    }
  }

  std::optional<Key> pollKey(std::chrono::milliseconds timeout) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + timeout;
    SDL_Event event;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      // 0 is both "timed out" and "failed"; either way no key came.
      if (api_.SDL_WaitEventTimeout(&event, int(std::clamp<long long>(left, 0, 1 << 30))) == 0)
        return std::nullopt;
      if (std::optional<Key> key = keyOf(event)) return key;
      if (Clock::now() >= end) return std::nullopt;
    }
  }

  void setTitle(const std::string& title) override { api_.SDL_SetWindowTitle(window_, title.c_str()); }

 private:
  bool fail(std::string& whyNot) {
    whyNot = api_.SDL_GetError();
    if (whyNot.empty()) whyNot = "no window could be opened";
    return false;
  }

  // The key an event stands for, or nothing for the events that are no key (a redraw when the
  // window was uncovered or resized).
  std::optional<Key> keyOf(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        return endKey();
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return endKey();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          present();
        return std::nullopt;
      case SDL_KEYDOWN:
        if (!isModifier(event.key.keysym.sym)) return translateKey(event.key.keysym);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // Closing the window ends the program the way that program's own end key does.
  Key endKey() const {
    return style_ == PreviewStyle::Dumper ? Key{scan::kEsc, chr::kEsc} : Key{scan::kC, chr::kCtrlC};
  }

  SdlApi api_;
  PreviewStyle style_;
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint8_t frame_[kW * kH] = {};
  uint32_t colours_[256] = {};
};

}  // namespace

std::unique_ptr<PreviewScreen> openPreviewWindow(PreviewStyle style, std::string& whyNot) {
  auto screen = std::make_unique<SdlScreen>(style);
  if (!screen->open(whyNot)) return nullptr;
  return screen;
}

}  // namespace gfxkit
