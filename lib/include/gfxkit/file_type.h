#pragma once
// What kind of file some bytes hold, for a caller that has the bytes and perhaps a name but no
// mode: the game's files and the pictures and palettes around them, told apart by their content.
#include <cstdint>
#include <span>
#include <string_view>

namespace gfxkit {

enum class FileType { Unknown, Bm, Fme, Wax, Delt, Anim, Film, Lfd, Gob, Palette, Colormap, Picture };

// The type of a file that starts with bytes (the whole file: the formats without a magic number
// are told by how their records fill it). A magic number decides first: BM, GOB, WAX, PNG, BMP.
// Then extension (".fme", ".dlt", any case; empty for none), when it names one of the suite's
// types, as the programs choose by the name; then the layouts of the formats without a magic:
// an LFD's directory entry, a text palette's first line, a FILM's header and first block, an
// FME's header and cell, an ANIM's members filling the bytes, a DELT's records up to its end
// word at the end, a PLT whose range fills the bytes, a 768-byte PAL or ACT, a PCX's header, and
// a colormap's 32 tables (8192 bytes, and at most 256 more). Unknown for anything else.
FileType fileTypeOf(std::span<const uint8_t> bytes, std::string_view extension = {});
// The type's name as the documents write it: "BM", "FME", ..., "palette", "colormap",
// "picture", "unknown".
std::string_view fileTypeName(FileType type);

}  // namespace gfxkit
