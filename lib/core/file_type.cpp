/*
 * Finds a file's type from its bytes and its extension, the first match winning. fileTypeOf tries
 * the distinct magics, then a known extension, then checks of each format's layout, and last those
 * that rest on a few bytes or the size alone. The checks test the length before they read a field
 * and only answer yes or no, so their order settles bytes that fit several formats.
 * paletteFormOfFile uses the same extension table and PLT check to choose how a palette is read.
 */
#include "gfxkit/file_type.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "gfxkit/colormap.h"
#include "gfxkit/formats/bm.h"
#include "gfxkit/formats/fnt.h"
#include "gfxkit/formats/font.h"
#include "gfxkit/formats/gob.h"
#include "gfxkit/formats/plt.h"
#include "gfxkit/palette.h"
#include "gfxkit/pictures/png.h"
#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/formats/anim/layout.h"
#include "lib/formats/cell/layout.h"
#include "lib/formats/delt/layout.h"
#include "lib/formats/film/layout.h"
#include "lib/formats/fme/layout.h"
#include "lib/formats/font/layout.h"
#include "lib/formats/gob/layout.h"
#include "lib/formats/lfd/layout.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

namespace {

using Bytes = std::span<const uint8_t>;

bool startsWith(Bytes bytes, const void* magic, size_t size) {
  return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
}

// The first 14 bytes of a BMP's file header and the size of the header after it.
bool isBmp(Bytes b) {
  if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t info = load32(&b[14]);
  return info >= 12 && info <= 124;
}

// The game checks only the "GOB" of the magic: another byte after it, with the directory's count
// within the bytes, is a GOB as openGob opens it.
bool isGobOfAnyByte(Bytes b) {
  if (!startsWith(b, gob::kMagic, gob::kMagicChecked) || b.size() < gob::kHeaderSize + gob::kCountSize)
    return false;
  // Held in 64 bits: an offset near 2^32 plus the count's size would wrap in 32 and pass the test.
  const uint64_t directory = load32(&b[gob::kDirectoryOffset]);
  return directory >= gob::kHeaderSize && directory + gob::kCountSize <= b.size();
}

// Only the first entry is looked at: its type must be the directory's.
bool isLfd(Bytes b) {
  return b.size() >= lfd::kEntrySize &&
         std::memcmp(b.data() + lfd::kTypeOffset, lfd::kDirectoryType.data(), lfd::kTypeSize) == 0;
}

// A block type as the FILM stores it: letters, and zero bytes after them.
bool isFilmType(const uint8_t* type) {
  if (!std::isalpha(type[0])) return false;
  bool ended = false;
  for (size_t i = 1; i < film::kBlockTypeSize; ++i) {
    // Nothing but zeros may follow the first zero: A, B, 0 passes and A, 0, B does not. Digits
    // pass too, but not as the first character.
    if (type[i] == 0)
      ended = true;
    else if (ended || !std::isalnum(type[i]))
      return false;
  }
  return true;
}

// The version, the block count and the first block's type decide; the blocks after it are not
// walked.
bool isFilm(Bytes b) {
  if (b.size() < film::kHeaderSize + film::kEndBlockSize) return false;
  if (load16(&b[film::kVersionOffset]) != film::kVersion || load16s(&b[film::kBlockCountOffset]) < 0)
    return false;
  return isFilmType(&b[film::kHeaderSize + film::kBlockTypeOffset]);
}

bool isFme(Bytes b) {
  if (b.size() < fme::kHeaderSize + cell::kHeaderSize) return false;
  const uint64_t at = load32(&b[fme::kOffCellOffset]);
  if (at < fme::kHeaderSize || at + cell::kHeaderSize > b.size()) return false;
  const CellHeader header = CellHeader::parse(&b[at]);
  // Sizes past 16 bits are refused first, since the casts below would cut them: 65537 would become
  // 1.
  if (header.width == 0 || header.height == 0 || header.width > 0xFFFF || header.height > 0xFFFF)
    return false;
  return at + cell::kHeaderSize + cellBodyMinimum(header, uint16_t(header.width), uint16_t(header.height)) <=
         b.size();
}

// A DELT's rectangle and records, each within the bytes, up to an end word that ends them.
bool isDelt(Bytes b) {
  if (b.size() < delt::kEmptySize) return false;
  if (load16(&b[delt::kLeft]) > load16(&b[delt::kRight]) ||
      load16(&b[delt::kTop]) > load16(&b[delt::kBottom]))
    return false;
  size_t at = delt::kHeaderSize;
  while (at + delt::kEndWordSize <= b.size()) {
    const uint16_t word = load16(&b[at]);
    // Zero ends the records, and must be the last thing in the bytes.
    if (word == 0) return at + delt::kEndWordSize == b.size();
    if (at + delt::kRecordHeaderSize > b.size()) return false;
    at += delt::kRecordHeaderSize;
    // The pixel count lies above the word's lowest bit: 9 >> 1 is 4 pixels. A plain record has a
    // byte for each; a coded one has runs until the count is used up.
    size_t pixels = word >> 1;
    if ((word & delt::kCodedFlag) == 0) {
      // This may pass the end of the bytes; the loop's test then fails and the answer is no.
      at += pixels;
      continue;
    }
    while (pixels > 0) {
      if (at >= b.size()) return false;
      const uint8_t control = b[at++];
      const size_t count = control / 2;
      // A count of 0 would never end the loop, and one above pixels would wrap the subtraction
      // below.
      if (count == 0 || count > pixels) return false;
      // Control 7 is a run of 3 pixels from one byte; control 6 is 3 pixels with a byte each.
      at += (control & 1) != 0 ? 1 : count;
      pixels -= count;
    }
  }
  return false;
}

// An ANIM's members, each a size and that many bytes, filling the bytes exactly.
bool isAnim(Bytes b) {
  if (b.size() < anim::kCountSize + anim::kMemberSizeField + delt::kEmptySize) return false;
  const int16_t count = load16s(&b[anim::kCount]);
  if (count <= 0) return false;
  uint64_t at = anim::kCountSize;
  for (int i = 0; i < count; ++i) {
    if (at + anim::kMemberSizeField > b.size()) return false;
    const uint32_t size = load32(&b[at]);
    if (size < delt::kEmptySize) return false;
    // 64 bits hold the sum of up to 32767 sizes of 32 bits, so a huge size cannot wrap back to a
    // fitting end: the next test or the last one refuses it.
    at += anim::kMemberSizeField + uint64_t(size);
  }
  return at == b.size();
}

// A FONT's header, an advance width for each glyph and the glyphs' rows, filling the bytes exactly.
bool isFont(Bytes b) {
  if (b.size() < font::kHeaderSize) return false;
  const uint64_t count = load16(&b[font::kCount]);
  const uint16_t width = load16(&b[font::kWidth]);
  const uint64_t height = load16(&b[font::kHeight]);
  if (count == 0 || width == 0 || height == 0) return false;
  // 10 glyphs of 8 rows need kAdvances + 10 bytes and 80 times the bytes of a row. The 64-bit
  // factors keep large header values from wrapping.
  return font::kAdvances + count + count * height * fontRowBytes(width) == b.size();
}

// A PLT's range and colours, then nothing (as the suite wrote PLTs before they had a count) or a
// count byte and that many cycles, filling the bytes exactly.
bool isPlt(Bytes b) {
  if (b.size() < 2 || b[0] > b[1]) return false;
  // First 16 and last 31 give 2 + 3 * 16 = 50 bytes; b[50], if there, counts the cycles.
  const size_t colours = 2 + 3 * (size_t(b[1]) - b[0] + 1);
  if (b.size() == colours) return true;
  return b.size() > colours && b.size() == colours + 1 + plt::kCycleSize * b[colours];
}

bool isPcx(Bytes b) { return b.size() >= 128 && b[0] == 10 && b[1] <= 5 && b[2] == 1; }

// The size alone decides, so fileTypeOf asks this last.
bool isColormap(Bytes b) { return b.size() >= Colormap::kBytes && b.size() <= Colormap::kBytes + 256; }

FileType typeOfExtension(std::string_view extension) {
  struct Row {
    std::string_view extension;
    FileType type;
  };
  // Rows are in lower case with their dot. The array's count must match them: a spare row would
  // have an empty extension and match a file without one.
  static constexpr std::array<Row, 21> kRows{{
      {".bm", FileType::Bm},       {".fme", FileType::Fme},     {".wax", FileType::Wax},
      {".dlt", FileType::Delt},    {".del", FileType::Delt},    {".anm", FileType::Anim},
      {".ani", FileType::Anim},    {".flm", FileType::Film},    {".lfd", FileType::Lfd},
      {".gob", FileType::Gob},     {".fnt", FileType::Fnt},     {".fon", FileType::Font},
      {".font", FileType::Font},   {".pal", FileType::Palette}, {".plt", FileType::Palette},
      {".act", FileType::Palette}, {".gpl", FileType::Palette}, {".cmp", FileType::Colormap},
      {".bmp", FileType::Picture}, {".pcx", FileType::Picture}, {".png", FileType::Picture},
  }};
  const std::string lower = lowerCase(extension);
  for (const Row& row : kRows)
    if (row.extension == lower) return row.type;
  return FileType::Unknown;
}

}  // namespace

FileType fileTypeOf(std::span<const uint8_t> bytes, std::string_view extension) {
  if (startsWith(bytes, bm::kMagic, bm::kMagicSize)) return FileType::Bm;
  if (startsWith(bytes, gob::kMagic, gob::kMagicSize) || isGobOfAnyByte(bytes)) return FileType::Gob;
  if (bytes.size() >= 4 && load32(bytes.data()) == wax::kVersion) return FileType::Wax;
  if (startsWith(bytes, fnt::kMagic, sizeof fnt::kMagic)) return FileType::Fnt;
  if (probePng(bytes) || isBmp(bytes)) return FileType::Picture;
  // A known extension outranks the layout checks below but not the magics above: a BM named .dlt
  // is still a BM.
  if (const FileType named = typeOfExtension(extension); named != FileType::Unknown) return named;
  if (isLfd(bytes)) return FileType::Lfd;
  const PaletteForm form = paletteFormOf(bytes, false);
  if (form == PaletteForm::Jasc || form == PaletteForm::Gimp) return FileType::Palette;
  // NotPalette ends the search; the checks below run only for bytes that paletteFormOf gives some
  // palette form.
  if (form == PaletteForm::NotPalette) return FileType::Unknown;
  // Asked before the palette sizes, so that a FILM of exactly kPalSize bytes is not taken for a
  // palette.
  if (isFilm(bytes)) return FileType::Film;
  if (bytes.size() == kPalSize || (form == PaletteForm::Act && bytes.size() == kPalSize + 4))
    return FileType::Palette;
  if (isFme(bytes)) return FileType::Fme;
  if (isAnim(bytes)) return FileType::Anim;
  if (isDelt(bytes)) return FileType::Delt;
  if (isFont(bytes)) return FileType::Font;
  if (isPlt(bytes)) return FileType::Palette;
  if (isPcx(bytes)) return FileType::Picture;
  if (isColormap(bytes)) return FileType::Colormap;
  return FileType::Unknown;
}

PaletteForm paletteFormOfFile(std::span<const uint8_t> bytes, std::string_view extension) {
  const PaletteForm form = paletteFormOf(bytes, lowerCase(extension) == ".plt");
  // Named as a palette, the file is read as the programs read it by that name.
  if (typeOfExtension(extension) == FileType::Palette || form != PaletteForm::Pal) return form;
  // Bytes that read as a plain Pal but fill a PLT exactly are a PLT, unless they have a PAL's
  // size, which goes first.
  return bytes.size() != kPalSize && isPlt(bytes) ? PaletteForm::Plt : form;
}

std::string_view fileTypeName(FileType type) {
  // There is no default, so a compiler can warn when a new type has no name here.
  switch (type) {
    case FileType::Bm:
      return "BM";
    case FileType::Fme:
      return "FME";
    case FileType::Wax:
      return "WAX";
    case FileType::Delt:
      return "DELT";
    case FileType::Anim:
      return "ANIM";
    case FileType::Film:
      return "FILM";
    case FileType::Lfd:
      return "LFD";
    case FileType::Gob:
      return "GOB";
    case FileType::Palette:
      return "palette";
    case FileType::Colormap:
      return "colormap";
    case FileType::Picture:
      return "picture";
    case FileType::Fnt:
      return "FNT";
    case FileType::Font:
      return "FONT";
    case FileType::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace gfxkit
