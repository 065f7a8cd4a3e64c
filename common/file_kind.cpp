/*
 * Derives a file's kind from the content and extension of a file, or from the default extension
 * alone for an output; both routes share one table of game extensions.
 */
#include "common/file_kind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/formats/bm.h"
#include "common/picture_format.h"
#include "common/text.h"

namespace gfx {

namespace {

// The game formats, by the extensions the suite gives them.
constexpr std::array<std::string_view, 11> kGameExtensions = {".bm",  ".fme", ".wax", ".dlt", ".anm", ".flm",
                                                              ".lfd", ".gob", ".pal", ".plt", ".cmp"};

// The table is lower-case and dotted, so ".BM" matches but "bm" does not.
bool isGameExtension(std::string_view extension) {
  const std::string lower = lowerCase(extension);
  return std::find(kGameExtensions.begin(), kGameExtensions.end(), lower) != kGameExtensions.end();
}

}  // namespace

FileKind kindOfContent(std::span<const uint8_t> head, std::string_view extension) {
  // The size test keeps memcmp inside a short or empty head.
  if (head.size() >= bm::kMagicSize && std::memcmp(head.data(), bm::kMagic, bm::kMagicSize) == 0)
    return FileKind::GameFile;
  for (const PictureFormat& f : pictureFormats())
    if (f.probe(head)) return FileKind::Picture;
  // Reached only when no content test matched: a picture named "x.pal" is still a Picture. Text is
  // never returned here.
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

std::string_view kindName(FileKind kind) {
  switch (kind) {
    case FileKind::Picture:
      return "picture";
    case FileKind::GameFile:
      return "game file";
    case FileKind::Text:
      return "text file";
    // Unknown, like a value outside the enum, falls through to the plain "file".
    case FileKind::Unknown:
      break;
  }
  return "file";
}

}  // namespace gfx
