/*
 * Backs the shared test helpers: scratch folders, whole-file reads and writes, line-end
 * conversion, and in-process runs of the four programs. A run builds the program's own context
 * over a string stream and the test's folder, calls its entry function with the command tail, and
 * returns what the stream collected. The plain runs hand back one text with LF line ends, while
 * the default-console runs keep both streams as written along with the exit status. The file size
 * limit acts on the whole process, so it also holds for files that the helpers here write while it
 * is in force.
 */
#include "support/testkit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/datafile.h"
#include "cli/dump/dumper.h"
#include "cli/main.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/picture_io.h"
#include "cli/sprite_dump/sprdump.h"
#include "cli/sprite_pack/sprpack.h"

namespace testkit {

std::vector<std::string> listFolder(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    names.push_back(std::filesystem::relative(e.path(), dir).generic_string());
  // Directory iteration has no defined order, so sorting is what lets a test compare the list with
  // a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  // Ignored before the limit drops, because the default action of SIGXFSZ ends the process; once
  // ignored, the oversized write returns an error instead.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previous_ = limit.rlim_cur;
  // Only the soft limit changes. An unprivileged process could not raise a lowered hard limit
  // again, and the destructor has to.
  limit.rlim_cur = rlim_t(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(previous_);
  // The limit goes back up before the handler returns, so no write meets the low limit with the
  // signal active.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}
namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  // The process id separates test processes running side by side, the counter separates folders
  // within one process, and the random number avoids leftovers from an earlier process with the
  // same id.
  path_ = fs::temp_directory_path() / ("gfxkit-" + std::to_string(getpid()) + "-" +
                                       std::to_string(counter++) + "-" + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, a failed removal is dropped rather than thrown out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::vector<uint8_t> readFile(const fs::path& p) {
  // A file that cannot be opened yields an empty vector, the same as an empty file.
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const fs::path& p) {
  std::vector<uint8_t> b = readFile(p);
  return std::string(b.begin(), b.end());
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

gfxkit::Status Reader::read(const std::vector<uint8_t>& bytes) {
  // The bytes are stored under the lower-case name but opened under the name as given, so PIC.BMP
  // is written as pic.bmp.
  writeFile(dir / gfxkit::lowerCase(name), bytes);
  gfxkit::DataFile file;
  if (gfxkit::openInput(ctx, file, name, "") != gfxkit::kOk) return gfxkit::kFail;
  return gfxkit::readPicture(ctx, file, picture, gfxkit::pictureFormatFor(name));
}

namespace {
std::vector<uint8_t> encoded(const gfxkit::Picture& p, gfxkit::PictureType type) {
  gfxkit::VectorSink sink;
  gfxkit::pictureFormat(type).encode(sink, p);
  return sink.take();
}
}  // namespace

std::vector<uint8_t> bmpBytes(const gfxkit::Picture& p) { return encoded(p, gfxkit::PictureType::Bmp); }
std::vector<uint8_t> pcxBytes(const gfxkit::Picture& p) { return encoded(p, gfxkit::PictureType::Pcx); }

std::vector<uint8_t> greyPlt() {
  Bytes b;
  b.u8(0).u8(255);
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned v = i == 0 ? 0 : i == 32 ? 10 : 200;
    b.u8(v).u8(v).u8(v);
  }
  return b.v;
}

std::string lf(const std::string& crlf) {
  std::string r;
  for (size_t i = 0; i < crlf.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\r\n" becomes "a\r\n", and a lone CR stays.
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    r += crlf[i];
  }
  return r;
}

std::string crlf(const std::string& lf) {
  std::string r;
  std::istringstream lines(lf);
  // A last line without LF gains a line end too, so "a\nb" becomes "a\r\nb\r\n"; empty text stays
  // empty.
  for (std::string line; std::getline(lines, line);) r += line + "\r\n";
  return r;
}

namespace {
template <class Context, class Run>
std::string runIn(const TempDir& dir, const std::string& tail, Run run) {
  std::ostringstream out;
  Context ctx(out, dir.path());
  run(ctx, tail);
  return lf(out.str());
}
}  // namespace

std::string gfxpackIn(const TempDir& dir, const std::string& tail) {
  return runIn<gfxkit::PackerContext>(dir, tail, gfxkit::runGfxpack);
}
std::string gfxdumpIn(const TempDir& dir, const std::string& tail) {
  return runIn<gfxkit::DumperContext>(dir, tail, gfxkit::runGfxdump);
}
std::string sprpackIn(const TempDir& dir, const std::string& tail) {
  return runIn<gfxkit::SpritePackerContext>(dir, tail, gfxkit::runSprpack);
}
std::string sprdumpIn(const TempDir& dir, const std::string& tail) {
  return runIn<gfxkit::SpriteDumperContext>(dir, tail, gfxkit::runSprdump);
}

namespace {
template <class Context, class Run>
ConsoleRun runDefaultIn(const TempDir& dir, const std::string& tail, Run run,
                        const std::function<void(gfxkit::ToolContext&)>& setup = {}) {
  std::ostringstream out, err;
  Context ctx(out, dir.path());
  ctx.console.usePosix(err);
  // Runs after the console is set up and before the program starts, so a test's changes have the
  // last word.
  if (setup) setup(ctx);
  run(ctx, tail);
  // Must precede reading the streams and the status below, so that they reflect the finished
  // console.
  ctx.console.finish();
  return {out.str(), err.str(), gfxkit::exitStatus(ctx)};
}
}  // namespace

ConsoleRun runDefault(Program program, const TempDir& dir, const std::string& tail) {
  return runDefault(program, dir, tail, {});
}

ConsoleRun runDefault(Program program, const TempDir& dir, const std::string& tail,
                      const std::function<void(gfxkit::ToolContext&)>& setup) {
  switch (program) {
    case Program::Gfxpack:
      return runDefaultIn<gfxkit::PackerContext>(dir, tail, gfxkit::runGfxpack, setup);
    case Program::Gfxdump:
      return runDefaultIn<gfxkit::DumperContext>(dir, tail, gfxkit::runGfxdump, setup);
    case Program::Sprpack:
      return runDefaultIn<gfxkit::SpritePackerContext>(dir, tail, gfxkit::runSprpack, setup);
    case Program::Sprdump:
      return runDefaultIn<gfxkit::SpriteDumperContext>(dir, tail, gfxkit::runSprdump, setup);
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return {};
}

}  // namespace testkit
