// gobpng: lists the members of a GOB and writes the first frame of every BM in it as a PNG
// (a BMP when the library has no PNG), with the library alone.
//   gobpng TEXTURES.GOB out
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/pictures/format.h"

namespace {

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Flushing here brings errors in the buffered bytes to light; the destructor would swallow them.
  return bool(out.flush());
}

bool isBm(const std::string& name) {
  // The length test keeps a member named just .BM out, as its stem would be empty.
  return name.size() > 3 && (name.ends_with(".BM") || name.ends_with(".bm"));
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when the archive cannot be opened or a BM fails, and
// 0 otherwise. A bad BM does not stop the loop: it is counted and the next member follows.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gobpng ARCHIVE.GOB FOLDER\n";
    return 2;
  }
  const std::vector<uint8_t> bytes = readFile(argv[1]);
  gfxkit::SpanSource source(bytes);
  const gfxkit::Decoded<gfxkit::GobArchive> gob = gfxkit::openGob(source);
  if (!gob) {
    std::cerr << argv[1] << ": " << gfxkit::errorMessage(gob.result) << "\n";
    return 1;
  }
  const bool png = gfxkit::pictureFormat(gfxkit::PictureType::Png).available;
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  int failed = 0;
  for (const gfxkit::GobMember& member : gob->members()) {
    std::cout << member.name << " " << member.size << " bytes\n";
    if (!isBm(member.name)) continue;
    const gfxkit::Decoded<std::vector<uint8_t>> data = gob->read(member);
    // If the member could not be read, its result is carried over beside an empty BmFile, so the
    // check below handles read and decode errors alike and prints the matching message.
    const gfxkit::Decoded<gfxkit::BmFile> bm =
        data ? gfxkit::decodeBmFile(*data) : gfxkit::Decoded<gfxkit::BmFile>{{}, data.result};
    if (!bm || bm->frames.empty()) {
      std::cerr << member.name << ": " << (bm ? "no frames" : gfxkit::errorMessage(bm.result)) << "\n";
      ++failed;
      continue;
    }
    const gfxkit::PictureType type = png ? gfxkit::PictureType::Png : gfxkit::PictureType::Bmp;
    const std::vector<uint8_t> picture = gfxkit::encodePicture(bm->frames.front().picture, type);
    // Drops the three characters of the extension: WALL.BM becomes WALL, then WALL.png or
    // WALL.bmp.
    const std::string stem = member.name.substr(0, member.name.size() - 3);
    const std::filesystem::path out = folder / (stem + (png ? ".png" : ".bmp"));
    // An empty vector from encodePicture counts as a failure, and then no file is created.
    if (picture.empty() || !writeFile(out, picture)) {
      std::cerr << out.string() << ": not written\n";
      ++failed;
      continue;
    }
    std::cout << "  -> " << out.string() << " (" << bm->frames.front().picture.width << " x "
              << bm->frames.front().picture.height << ")\n";
  }
  return failed == 0 ? 0 : 1;
}
