/*
 * Sorts files by their first bytes and their extension, for the check before one file replaces
 * another and for the hint after an error. Where both are at hand, signatures are tried first and
 * the extension last, so a picture under a wrong name still counts as a picture. Extensions are
 * compared whole, in lower case and with their dot. The first match wins, which makes the order of
 * the tests part of the result.
 */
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
                                                              ".lfd", ".gob", ".cmp", ".fnt", ".fon"};
// The palette files the suite reads and writes.
constexpr std::array<std::string_view, 4> kPaletteExtensions = {".pal", ".plt", ".act", ".gpl"};

bool isGameExtension(std::string_view extension) {
  const std::string lower = lowerCase(extension);
  return std::find(kGameExtensions.begin(), kGameExtensions.end(), lower) != kGameExtensions.end();
}

bool isPaletteExtension(std::string_view extension) {
  const std::string lower = lowerCase(extension);
  return std::find(kPaletteExtensions.begin(), kPaletteExtensions.end(), lower) != kPaletteExtensions.end();
}

// The size test comes first, so a head shorter than the text is never read past its end.
bool startsWith(std::span<const uint8_t> head, std::string_view text) {
  return head.size() >= text.size() && std::memcmp(head.data(), text.data(), text.size()) == 0;
}

}  // namespace

// A picture named "x.pal" is a Picture, and JASC-PAL text named "x.bm" is a Palette. A ".bm" file
// without the magic number is still a GameFile if no earlier test claims it.
FileKind kindOfContent(std::span<const uint8_t> head, std::string_view extension) {
  if (head.size() >= bm::kMagicSize && std::memcmp(head.data(), bm::kMagic, bm::kMagicSize) == 0)
    return FileKind::GameFile;
  for (const PictureFormat& f : pictureFormats())
    if (f.probe(head)) return FileKind::Picture;
  if (startsWith(head, "JASC-PAL") || startsWith(head, "GIMP Palette") || isPaletteExtension(extension))
    return FileKind::Palette;
  if (isGameExtension(extension)) return FileKind::GameFile;
  return FileKind::Unknown;
}

FileKind kindOfOutput(std::string_view defaultExtension) {
  if (defaultExtension.empty()) return FileKind::Unknown;
  if (pictureFormatByExtension(lowerCase(defaultExtension))) return FileKind::Picture;
  if (isPaletteExtension(defaultExtension)) return FileKind::Palette;
  if (isGameExtension(defaultExtension)) return FileKind::GameFile;
  if (lowerCase(defaultExtension) == ".txt") return FileKind::Text;
  return FileKind::Unknown;
}

std::optional<FileHandler> handlerOf(std::span<const uint8_t> head, std::string_view extension) {
  if (head.size() >= bm::kMagicSize && std::memcmp(head.data(), bm::kMagic, bm::kMagicSize) == 0)
    return FileHandler{"a BM wall picture", "GFXDUMP"};
  // Four bytes must be there before load32 reads them.
  if (head.size() >= 4 && load32(head.data()) == wax::kVersion) return FileHandler{"a WAX sprite", "SPRDUMP"};
  for (const PictureFormat& f : pictureFormats())
    if (f.probe(head)) return FileHandler{"a picture", "GFXPACK"};
  // clang-format off
  static constexpr struct { std::string_view extension, what, program; } kByExtension[] = {
      {".fme", "an FME sprite frame", "GFXDUMP"}, {".dlt", "a DELT picture", "GFXDUMP"},
      {".anm", "an ANIM animation", "GFXDUMP"},   {".flm", "a FILM script", "GFXDUMP"},
      {".lfd", "an LFD archive", "GFXDUMP"},      {".wax", "a WAX sprite", "SPRDUMP"},
      {".fnt", "a font", "GFXDUMP"},              {".fon", "a FONT font", "GFXDUMP"},
  };
  // clang-format on
  const std::string lower = lowerCase(extension);
  // ".bm", ".gob" and ".cmp" have no entry, so such a file gets a hint only when its first bytes
  // match a test above.
  for (const auto& e : kByExtension)
    if (e.extension == lower) return FileHandler{e.what, e.program};
  return std::nullopt;
}

// Works on the head alone, so a transparency chunk that lies beyond it isn't seen. In a BMP, an
// info header of 12 bytes has its bits per pixel at offset 24, a longer one at 28.
bool isTrueColourPicture(std::span<const uint8_t> head) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The colour type is byte 25: 8 of signature, 8 of chunk length and type, 4 each of width and
  // height, 1 of bit depth.
  if (head.size() >= 26 && std::memcmp(head.data(), kPngSignature, 8) == 0) {
    if (head[25] != 3) return true;  // the IHDR's colour type: 3 is a palette
    // An indexed PNG with a transparency chunk before its pixels.
    for (size_t at = 8; at + 8 <= head.size();) {
      const uint32_t length =
          uint32_t(head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]);
      const std::string_view type(reinterpret_cast<const char*>(head.data() + at + 4), 4);
      if (type == "tRNS") return true;
      // A tRNS chunk must precede the pixels, so the first IDAT settles it. A length greater than
      // the head would lead past its end anyway.
      if (type == "IDAT" || length > head.size()) return false;
      // Length, type and checksum take 4 bytes each: from IHDR at 8 with 13 bytes of data, the
      // next chunk is at 33.
      at += 12 + size_t(length);
    }
    return false;
  }
  // A BMP: the bits per pixel of its info header.
  if (head.size() >= 30 && head[0] == 'B' && head[1] == 'M' && load32(head.data() + 14) >= 12)
    return load16(head.data() + (load32(head.data() + 14) == 12 ? 24 : 28)) > 8;
  // A PNG head under 26 bytes or a BMP head under 30 ends here too.
  return false;
}

std::string_view kindName(FileKind kind) {
  switch (kind) {
    case FileKind::Picture:
      return "picture";
    case FileKind::GameFile:
      return "game file";
    case FileKind::Palette:
      return "palette";
    case FileKind::Text:
      return "text file";
    case FileKind::Unknown:
      break;
  }
  return "file";
}

}  // namespace gfxkit
