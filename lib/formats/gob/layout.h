#pragma once
// GOB archive, the game's store of BM, FME, WAX, PAL, CMP and level files: a 4-byte magic and
// the offset of the directory, the members' bytes, and the directory: a count, then per member
// its offset, its size and a 13-byte name (8.3, NUL-padded). The game keeps the members in
// directory order right after the 8-byte header and the directory last, and finds members by
// case-blind name. Little-endian.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfxkit/formats/gob.h"

namespace gfxkit::gob {

inline constexpr size_t kDirectoryOffset = 4;  // 32-bit: where the directory starts
inline constexpr size_t kHeaderSize = 8;

// The directory: a 32-bit count, then the entries.
inline constexpr size_t kCountSize = 4;
inline constexpr size_t kEntryOffset = 0, kEntrySizeField = 4, kEntryName = 8;
inline constexpr size_t kMaxBase = 8, kMaxExtension = 3;

// A name of 8.3 at the most: a base of 1 to 8 characters, and at most one dot followed by an
// extension of up to 3.
inline constexpr bool isEightDotThree(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return !name.empty() && name.size() <= kMaxBase;
  return dot >= 1 && dot <= kMaxBase && name.find('.', dot + 1) == std::string_view::npos &&
         name.size() - dot - 1 <= kMaxExtension;
}

}  // namespace gfxkit::gob
