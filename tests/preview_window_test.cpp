// Where there is no display, opening the preview window does not even load the window library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/preview.h"

#ifdef GFXKIT_HAVE_SDL
#include <dlfcn.h>
#endif

namespace {

#ifdef GFXKIT_HAVE_SDL

constexpr const char* kSdl = "libSDL2-2.0.so.0";

bool sdlLoaded() {
  void* library = dlopen(kSdl, RTLD_NOW | RTLD_NOLOAD);
  if (library) dlclose(library);
  return library != nullptr;
}

// Sets the display variables for one case and puts back what was there.
class DisplayEnvironment {
 public:
  DisplayEnvironment() {
    for (size_t i = 0; i < kCount; ++i)
      if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
  }
  ~DisplayEnvironment() {
    for (size_t i = 0; i < kCount; ++i) put(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  void set(const char* display, const char* wayland, const char* driver) {
    put("DISPLAY", display);
    put("WAYLAND_DISPLAY", wayland);
    put("SDL_VIDEODRIVER", driver);
  }

 private:
  static constexpr size_t kCount = 3;
  static constexpr const char* kNames[kCount] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  static void put(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> saved_[kCount];
};

TEST(PreviewWindow, NoDisplayLoadsNoWindowLibrary) {
  if (sdlLoaded()) GTEST_SKIP() << kSdl << " is loaded already";
  struct Case {
    const char *display, *wayland, *driver;
    const char* why;
  };
  const bool dri = std::filesystem::exists("/dev/dri");
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "no display (DISPLAY is not set)"},
      {"", "", nullptr, "no display (DISPLAY is not set)"},
      {":0", nullptr, "dummy", "no display (SDL video driver dummy)"},
      {nullptr, "wayland-0", "offscreen,dummy", "no display (SDL video driver offscreen,dummy)"},
  };
  DisplayEnvironment environment;
  for (const Case& c : cases) {
    // With /dev/dri the console may be a display: only the named drivers are certain.
    if (dri && c.driver == nullptr) continue;
    SCOPED_TRACE(c.why);
    environment.set(c.display, c.wayland, c.driver);
    std::string why;
    EXPECT_EQ(gfxkit::openPreviewWindow(gfxkit::PreviewStyle::Dumper, why), nullptr);
    EXPECT_EQ(why, c.why);
    EXPECT_FALSE(sdlLoaded());
  }

  // And the check sees the library once a display is named (one that is not there).
  if (void* present = dlopen(kSdl, RTLD_LAZY | RTLD_LOCAL)) {
    // Only to learn that it can be loaded at all; the probe below must find it loaded by the
    // preview, so this handle is let go at once (the library stays only while someone holds it).
    dlclose(present);
    if (sdlLoaded()) GTEST_SKIP() << kSdl << " stays loaded once opened here";
    environment.set(":65000", nullptr, nullptr);
    std::string why;
    EXPECT_EQ(gfxkit::openPreviewWindow(gfxkit::PreviewStyle::Dumper, why), nullptr);
    EXPECT_NE(why, "");
    EXPECT_TRUE(sdlLoaded());
  }
}

#endif

}  // namespace
