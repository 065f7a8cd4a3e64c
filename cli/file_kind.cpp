#include "cli/file_kind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "cli/names.h"
#include "gfxkit/pictures/format.h"
#include "lib/core/bytes.h"
#include "lib/formats/bm/layout.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

namespace {

// The game formats, by the extensions the suite gives them.
constexpr std::array<std::string_view, 11> kGameExtensions = {".bm",  ".fme", ".wax", ".dlt", ".anm", ".flm",
                                                              ".lfd", ".gob", ".pal", ".plt", ".cmp"};

bool isGameExtension(std::string_view extension) {
  const std::string lower = lowerCase(extension);
  return std::find(kGameExtensions.begin(), kGameExtensions.end(), lower) != kGameExtensions.end();
}

}  // namespace

FileKind kindOfContent(std::span<const uint8_t> head, std::string_view extension) {
  if (head.size() >= bm::kMagicSize && std::memcmp(head.data(), bm::kMagic, bm::kMagicSize) == 0)
    return FileKind::GameFile;
  for (const PictureFormat& f : pictureFormats())
    if (f.probe(head)) return FileKind::Picture;
  if (isGameExtension(extension)) return FileKind::GameFile;
  return FileKind::Unknown;
}

FileKind kindOfOutput(std::string_view defaultExtension) {
  if (defaultExtension.empty()) return FileKind::Unknown;
  if (pictureFormatByExtension(lowerCase(defaultExtension))) return FileKind::Picture;
  if (isGameExtension(defaultExtension)) return FileKind::GameFile;
  if (lowerCase(defaultExtension) == ".txt") return FileKind::Text;
  return FileKind::Unknown;
}

std::optional<FileHandler> handlerOf(std::span<const uint8_t> head, std::string_view extension) {
  if (head.size() >= bm::kMagicSize && std::memcmp(head.data(), bm::kMagic, bm::kMagicSize) == 0)
    return FileHandler{"a BM wall picture", "GFXDUMP"};
  if (head.size() >= 4 && load32(head.data()) == wax::kVersion) return FileHandler{"a WAX sprite", "SPRDUMP"};
  for (const PictureFormat& f : pictureFormats())
    if (f.probe(head)) return FileHandler{"a picture", "GFXPACK"};
  // clang-format off
  static constexpr struct { std::string_view extension, what, program; } kByExtension[] = {
      {".fme", "an FME sprite frame", "GFXDUMP"}, {".dlt", "a DELT picture", "GFXDUMP"},
      {".anm", "an ANIM animation", "GFXDUMP"},   {".flm", "a FILM script", "GFXDUMP"},
      {".lfd", "an LFD archive", "GFXDUMP"},      {".wax", "a WAX sprite", "SPRDUMP"},
  };
  // clang-format on
  const std::string lower = lowerCase(extension);
  for (const auto& e : kByExtension)
    if (e.extension == lower) return FileHandler{e.what, e.program};
  return std::nullopt;
}

std::string_view kindName(FileKind kind) {
  switch (kind) {
    case FileKind::Picture:
      return "picture";
    case FileKind::GameFile:
      return "game file";
    case FileKind::Text:
      return "text file";
    case FileKind::Unknown:
      break;
  }
  return "file";
}

}  // namespace gfxkit
