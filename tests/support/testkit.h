#pragma once
// Shared test helpers: temporary folders, file access, little-endian builders, pictures.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/preview.h"
#include "cli/status.h"
#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/format.h"

namespace testkit {

// A fresh empty folder under the system temp dir, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The names in a folder and below it, sorted ('/' between levels); hidden temporary files too.
std::vector<std::string> listFolder(const std::filesystem::path& dir);

// While it lives, no file of this process can grow past `bytes`: a write beyond it fails as on a
// full disk (EFBIG; the signal the system would send is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t previous_;
  void (*previousHandler_)(int);
};

// Console text with CR LF turned into LF, for readable comparisons.
std::string lf(const std::string& crlf);

// A temporary folder, and a run's context working in it with a captured console.
struct Folder {
  TempDir dir;
  std::ostringstream out;
  gfxkit::ToolContext ctx{out, dir.path()};
  std::string console() const { return lf(out.str()); }
};

// Reads picture files of one name in a Folder as the programs read them, through the table of
// picture formats.
struct Reader : Folder {
  explicit Reader(std::string name = "PIC.BMP") : name(std::move(name)) {}
  std::string name;  // the DOS name the bytes are written and read under; its extension picks the format
  gfxkit::Picture picture;
  gfxkit::Status read(const std::vector<uint8_t>& bytes);
};

std::vector<uint8_t> readFile(const std::filesystem::path& p);
std::string readText(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& p, const std::string& text);

// Little-endian byte builder for fixtures.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& u8(unsigned x) {
    v.push_back(uint8_t(x));
    return *this;
  }
  Bytes& u16(unsigned x) {
    u8(x & 0xFF);
    return u8((x >> 8) & 0xFF);
  }
  Bytes& u32(uint32_t x) {
    u16(x & 0xFFFF);
    return u16(x >> 16);
  }
  Bytes& str(const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
};

// A picture whose pixel (x, y from the top) is f(x, y), with a simple grey-ramp palette.
template <class F>
gfxkit::Picture makePicture(unsigned w, unsigned h, F f) {
  gfxkit::Picture p;
  p.width = uint16_t(w);
  p.height = uint16_t(h);
  for (unsigned i = 0; i < 256; ++i) {
    p.palette.rgb[i * 3] = uint8_t(i);
    p.palette.rgb[i * 3 + 1] = uint8_t(255 - i);
    p.palette.rgb[i * 3 + 2] = uint8_t(i * 7);
  }
  if (!p.allocate()) std::abort();
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) p.topRow(y)[x] = uint8_t(f(x, y));
  return p;
}

// The bytes of a BMP or PCX as the suite writes them.
std::vector<uint8_t> bmpBytes(const gfxkit::Picture& p);
std::vector<uint8_t> pcxBytes(const gfxkit::Picture& p);

// A full PLT palette: entry 0 black, entry 32 near black, every other entry light grey.
std::vector<uint8_t> greyPlt();

// What a run gets from its openScreen: passes everything on to the test's own screen, which
// outlives the run and keeps what it was asked to do.
class ScreenProxy : public gfxkit::PreviewScreen {
 public:
  explicit ScreenProxy(gfxkit::PreviewScreen& s) : s_(s) {}
  void enterGraphics() override { s_.enterGraphics(); }
  void leaveGraphics() override { s_.leaveGraphics(); }
  void setPalette(const std::array<uint8_t, 768>& p) override { s_.setPalette(p); }
  uint8_t* pixels() override { return s_.pixels(); }
  void present() override { s_.present(); }
  gfxkit::Key readKey() override { return s_.readKey(); }
  std::optional<gfxkit::Key> pollKey(std::chrono::milliseconds timeout) override {
    return s_.pollKey(timeout);
  }
  void setTitle(const std::string& title) override { s_.setTitle(title); }

 private:
  gfxkit::PreviewScreen& s_;
};

// Text with LF lines turned into CR LF ones, as the programs' makefiles are written.
std::string crlf(const std::string& lf);

// One program run in-process on the folder with the command tail (as DOS passes it, with its
// leading blank); returns the console output with CR LF turned into LF.
std::string gfxpackIn(const TempDir& dir, const std::string& tail);
std::string gfxdumpIn(const TempDir& dir, const std::string& tail);
std::string sprpackIn(const TempDir& dir, const std::string& tail);
std::string sprdumpIn(const TempDir& dir, const std::string& tail);

// The same with the default console: what went to standard output and to standard error, and
// the exit status.
struct ConsoleRun {
  std::string out, err;
  int status = 0;
};
enum class Program { Gfxpack, Gfxdump, Sprpack, Sprdump };
ConsoleRun runDefault(Program program, const TempDir& dir, const std::string& tail);
// The same with the run's context set up first (jobs, --always...).
ConsoleRun runDefault(Program program, const TempDir& dir, const std::string& tail,
                      const std::function<void(gfxkit::ToolContext&)>& setup);

}  // namespace testkit
