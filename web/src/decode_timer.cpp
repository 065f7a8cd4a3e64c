// The page's decoding of an archive's members, natively: every member of a GOB or LFD decoded as
// the page decodes it (the same code), in passes, and the median time of a pass printed, for the
// browser test to compare with the page.
//   page_decode_timer ARCHIVE [passes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "web/src/document.h"

namespace {

using gfxkit::web::Kind;

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The kinds as the page's script picks them.
Kind kindOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : lower(name.substr(dot + 1));
  if (ext == "bm") return Kind::Bm;
  if (ext == "fme") return Kind::Fme;
  if (ext == "wax") return Kind::Wax;
  if (ext == "dlt" || ext == "del") return Kind::Delt;
  if (ext == "anm" || ext == "ani") return Kind::Anim;
  if (ext == "flm") return Kind::Film;
  if (ext == "pal" || ext == "act" || ext == "gpl") return Kind::Palette;
  if (ext == "plt") return Kind::PltPalette;
  if (ext == "cmp") return Kind::Colormap;
  if (ext == "bmp" || ext == "pcx") return Kind::Picture;
  return Kind::Other;
}

Kind kindOfType(const std::string& type) {
  if (type == "DELT") return Kind::Delt;
  if (type == "ANIM") return Kind::Anim;
  if (type == "FILM") return Kind::Film;
  if (type == "PLTT") return Kind::PltPalette;
  return Kind::Other;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_decode_timer ARCHIVE [passes]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = argv[1];
  const bool lfd = lower(name).ends_with(".lfd");
  const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const auto archive = gfxkit::web::decodeDocument(lfd ? Kind::Lfd : Kind::Gob, bytes, "ARCHIVE");
  if (!archive->error.empty()) {
    std::fprintf(stderr, "%s\n", archive->error.c_str());
    return 1;
  }
  std::vector<double> times;
  size_t pictures = 0;
  for (int pass = 0; pass < passes; ++pass) {
    pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const gfxkit::web::Member& m : archive->members) {
      const Kind kind = lfd ? kindOfType(m.type) : kindOfName(m.name);
      if (kind == Kind::Other) continue;
      const auto doc = gfxkit::web::decodeDocument(kind, {bytes.data() + m.offset, m.size}, m.name);
      pictures += doc->pictures.size();
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "{\"members\": %zu, \"pictures\": %zu, \"passes\": %d, \"medianMs\": %.3f, \"fastestMs\": %.3f}\n",
      archive->members.size(), pictures, passes, times[times.size() / 2], times.front());
  return 0;
}
