#include "fuzzkit.h"

#include <unistd.h>

#include <fstream>

namespace fuzzkit {
namespace fs = std::filesystem;

namespace {
// The folder goes with the process, so corpus replays leave nothing behind in /tmp.
struct Scratch {
  fs::path path;
  Scratch() : path(fs::temp_directory_path() / ("gfxkit-fuzz-" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
}  // namespace

const fs::path& scratchDir() {
  static const Scratch scratch;
  return scratch.path;
}

void clearScratch() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratchDir(), ec)) fs::remove_all(entry.path(), ec);
}

void writeInput(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(scratchDir() / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace fuzzkit
