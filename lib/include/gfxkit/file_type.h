#pragma once
// What kind of file some bytes hold, for a caller that has the bytes and perhaps a name but no
// mode: the game's files and the pictures and palettes around them, told apart by their content.
#include <cstdint>
#include <span>
#include <string_view>

#include "gfxkit/palette.h"

namespace gfxkit {

enum class FileType {
  Unknown,
  Bm,
  Fme,
  Wax,
  Delt,
  Anim,
  Film,
  Lfd,
  Gob,
  Palette,
  Colormap,
  Picture,
  Fnt,
  Font
};

// The type of a file that starts with bytes (the whole file: the formats without a magic number
// are told by how their records fill it). A magic number decides first: BM, GOB (or "GOB" and
// another byte with the directory's count in the bytes, as openGob opens it), WAX, FNT, PNG, BMP. Then
// extension (".fme", ".dlt", any case; empty for none), when it names one of the suite's types, as the
// programs choose by the name (".fnt" a FNT, its name in a GOB; ".fon", as the LFD splitter names FONT
// members, and ".font" a FONT); then the layouts of the formats without a magic: an LFD's directory entry, a
// text palette's first line, a FILM's header and first block, an FME's header and cell, an ANIM's members
// filling the bytes, a DELT's records up to its end word at the end, a FONT's header, advance widths and
// glyphs filling the bytes, a PLT whose range and colours fill the bytes or are followed by a count byte and
// its cycles filling them, a 768-byte PAL or ACT, a PCX's header, and a colormap's 32 tables (8192 bytes, and
// at most 256 more: a whole CMP's 8320 among them). Unknown for anything else.
FileType fileTypeOf(std::span<const uint8_t> bytes, std::string_view extension = {});
// The type's name as the documents write it: "BM", "FME", ..., "FNT", "FONT", "palette",
// "colormap", "picture", "unknown".
std::string_view fileTypeName(FileType type);
// The form of a file that fileTypeOf calls a palette, by the same rules: as paletteFormOf tells
// it (a binary file named ".plt" is a PLT), and a PLT when only a PLT's layout makes it a palette
// (decodePltFile reads it whole). A 768-byte PLT (first 0, last 254, no cycles) is a PAL or an ACT
// unless named.
PaletteForm paletteFormOfFile(std::span<const uint8_t> bytes, std::string_view extension = {});

}  // namespace gfxkit
