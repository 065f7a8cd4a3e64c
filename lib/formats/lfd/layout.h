#pragma once
// LFD resource archive: a directory entry, the directory, then every member as a copy of its
// entry followed by its data. Little-endian, no padding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfxkit/formats/lfd.h"

namespace gfxkit::lfd {

// LfdEntry (16 bytes).
inline constexpr size_t kTypeOffset = 0;
inline constexpr size_t kTypeSize = 4;
inline constexpr size_t kNameOffset = 4;
inline constexpr size_t kNameSize = 8;
inline constexpr size_t kSizeOffset = 12;

// The directory's own entry.
inline constexpr std::string_view kDirectoryType = "RMAP";
inline constexpr std::string_view kDirectoryName = "resource";

// The directory holds one entry per member; slot i (0-based) lies at (i + 1) * kEntrySize.
// Computed in 64 bits: every count of the 16-bit field places its slots where they belong.
inline constexpr int64_t directorySize(int32_t count) { return int64_t(count) * int64_t(kEntrySize); }
inline constexpr uint64_t slotOffset(uint32_t index) { return (uint64_t(index) + 1) * kEntrySize; }

struct TypeExtension {
  std::string_view extension;
  std::string_view type;
};

// The packer's choice of type for a member line without a tag (extensions upper case, first match).
inline constexpr std::array<TypeExtension, 12> kTypeByExtension{{
    {".ANM", "ANIM"},
    {".DLT", "DELT"},
    {".FLM", "FILM"},
    {".FNT", "FONT"},
    {".PLT", "PLTT"},
    {".GMD", "GMID"},
    {".VOC", "VOIC"},
    {".MID", "GMID"},
    {".DEL", "DELT"},
    {".ANI", "ANIM"},
    {".FON", "FONT"},
    {".TXT", "TEXT"},
}};

// The splitter's extension for a known type; each maps back to its type through kTypeByExtension.
inline constexpr std::array<TypeExtension, 8> kExtensionByType{{
    {".anm", "ANIM"},
    {".dlt", "DELT"},
    {".flm", "FILM"},
    {".fon", "FONT"},
    {".plt", "PLTT"},
    {".gmd", "GMID"},
    {".voc", "VOIC"},
    {".txt", "TEXT"},
}};

}  // namespace gfxkit::lfd
