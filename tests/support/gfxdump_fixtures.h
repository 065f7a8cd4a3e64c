#pragma once
// GFXDUMP test helpers: BM files built from pictures, a fake preview screen, and a whole run
// of the program in-process.
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gfxdump/dumper.h"
#include "support/testkit.h"

namespace gfxdumptest {

inline uint8_t log2Floor(unsigned v) {
  uint8_t n = 0xFF;
  for (; v; v >>= 1) ++n;
  return n;
}

// The pixels column by column, each column bottom pixel first.
inline std::vector<uint8_t> bmColumns(const gfx::Picture& p) {
  std::vector<uint8_t> out;
  for (unsigned x = 0; x < p.width; ++x)
    for (unsigned k = 0; k < p.height; ++k) out.push_back(p.row(k)[x]);
  return out;
}

inline std::vector<uint8_t> singleBm(const gfx::Picture& p, uint8_t transparency = 0x36,
                                     uint16_t compression = 0) {
  testkit::Bytes b;
  b.u8(0x42).u8(0x4D).u8(0x20).u8(0x1E);
  b.u16(p.width).u16(p.height).u16(p.width).u16(p.height);
  b.u8(transparency).u8(log2Floor(p.height)).u16(compression).u32(uint32_t(p.width) * p.height);
  b.zeros(12).raw(bmColumns(p));
  return b.v;
}

struct SubBitmap {
  gfx::Picture picture;
  uint8_t transparency = 0x36;
};

inline std::vector<uint8_t> subBitmapBytes(const SubBitmap& s) {
  const gfx::Picture& p = s.picture;
  testkit::Bytes b;
  b.u16(p.width).u16(p.height).u16(p.width).u16(p.height).u32(uint32_t(p.width) * p.height);
  b.u8(log2Floor(p.height)).zeros(3).u8(0x74).u8(0x31).u8(0x44).zeros(5);
  b.u8(s.transparency).zeros(3).raw(bmColumns(p));
  return b.v;
}

// The multiple form as GFXPACK writes it.
inline std::vector<uint8_t> multipleBm(const std::vector<SubBitmap>& subs, uint8_t frameRate) {
  std::vector<uint8_t> body;
  std::vector<uint32_t> offsets;
  const uint32_t table = uint32_t(4 * subs.size());
  for (const SubBitmap& s : subs) {
    offsets.push_back(table + uint32_t(body.size()));
    std::vector<uint8_t> one = subBitmapBytes(s);
    body.insert(body.end(), one.begin(), one.end());
  }
  const uint32_t length = 34 + table + uint32_t(body.size());
  testkit::Bytes b;
  b.u8(0x42).u8(0x4D).u8(0x20).u8(0x1E);
  b.u16(1).u16((length - 32) & 0xFFFF).u16(0xFFFE).u16(unsigned(subs.size()));
  b.u8(0x36).u8(0).u16(0).u32(0).zeros(12);
  b.u8(frameRate).u8(2);
  for (uint32_t o : offsets) b.u32(o);
  b.raw(body);
  return b.v;
}

// A screen that remembers what it was asked to do; keys come from a list (Enter when empty).
class FakeScreen : public gfx::PreviewScreen {
 public:
  std::deque<gfx::Key> keys;
  std::vector<std::string> events;  // "enter", "leave", "present"
  std::vector<std::vector<uint8_t>> frames;
  std::array<uint8_t, 768> palette{};
  const std::ostringstream* console = nullptr;
  size_t consoleAtLeave = 0;  // console length when graphics mode was last left

  void enterGraphics() override {
    events.push_back("enter");
    frame_.assign(kWidth * kHeight, 0);
  }
  void leaveGraphics() override {
    events.push_back("leave");
    if (console) consoleAtLeave = console->str().size();
  }
  void setPalette(const std::array<uint8_t, 768>& sixBit) override { palette = sixBit; }
  uint8_t* pixels() override { return frame_.data(); }
  void present() override {
    events.push_back("present");
    frames.push_back(frame_);
  }
  gfx::Key readKey() override {
    if (keys.empty()) return {28, 13};
    gfx::Key k = keys.front();
    keys.pop_front();
    return k;
  }

 private:
  std::vector<uint8_t> frame_ = std::vector<uint8_t>(kWidth * kHeight, 0);
};

inline constexpr gfx::Key kEsc{1, 27};
inline constexpr gfx::Key kEnter{28, 13};

// What the run gets from openScreen: passes everything on to the test's FakeScreen.
class ScreenProxy : public gfx::PreviewScreen {
 public:
  explicit ScreenProxy(FakeScreen& s) : s_(s) {}
  void enterGraphics() override { s_.enterGraphics(); }
  void leaveGraphics() override { s_.leaveGraphics(); }
  void setPalette(const std::array<uint8_t, 768>& p) override { s_.setPalette(p); }
  uint8_t* pixels() override { return s_.pixels(); }
  void present() override { s_.present(); }
  gfx::Key readKey() override { return s_.readKey(); }

 private:
  FakeScreen& s_;
};

struct DumpRun {
  std::string console;  // CR LF turned into LF
  std::string raw;      // as written
};

// Runs GFXDUMP on the folder with the command tail; screen is the preview's screen, none
// meaning that no window can be opened.
inline DumpRun runDump(const testkit::TempDir& dir, const std::string& tail, FakeScreen* screen = nullptr,
                       const std::function<void(gfx::DumperContext&)>& setup = {}) {
  std::ostringstream out;
  gfx::DumperContext ctx(out, dir.path());
  if (screen) screen->console = &out;
  ctx.openScreen = [screen](std::string& whyNot) -> std::unique_ptr<gfx::PreviewScreen> {
    if (!screen) {
      whyNot = "no display in this test";
      return nullptr;
    }
    return std::make_unique<ScreenProxy>(*screen);
  };
  if (setup) setup(ctx);
  gfx::runGfxdump(ctx, tail);
  if (screen) screen->console = nullptr;
  return {testkit::lf(out.str()), out.str()};
}

// The makefile header lines GFXDUMP writes before a BM block, LF line ends.
inline const std::string kHeader = "#Generated by GFXDUMP\n\nSET INDIR \nSET OUTDIR \nSET PALDIR \n\n";

}  // namespace gfxdumptest
