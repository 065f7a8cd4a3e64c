#pragma once
// The LFD decoder: the directory entry and the members' entries, in file order.
// The LFD coder: the directory entry, the directory, then every member as a copy of its entry
// followed by its bytes, which the caller writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace lfd {
// An entry of the directory and the copy of it in front of every member: type, name, size.
inline constexpr size_t kEntrySize = 16;
}  // namespace lfd

using LfdEntryBytes = std::array<uint8_t, lfd::kEntrySize>;

struct LfdMemberEntry {
  LfdEntryBytes bytes{};
  uint32_t size = 0;
  uint64_t dataOffset = 0;  // where the member's bytes start
};

// The directory's own entry; false when the bytes do not hold it. firstMember is where the
// member after the directory starts.
bool decodeLfdDirectory(ByteSource& source, uint32_t& directoryBytes, uint64_t& firstMember);
// The member entry at position; false when the bytes do not hold its 16 bytes.
bool decodeLfdMember(ByteSource& source, uint64_t position, LfdMemberEntry& member);

using LfdEntry = std::array<uint8_t, lfd::kEntrySize>;
LfdEntry makeLfdEntry(std::string_view type, std::string_view name, uint32_t size);

class LfdWriter {
 public:
  // A negative count keeps its meaning: the directory entry's size is 16 times it, as a 32-bit
  // pattern, and no member follows.
  LfdWriter(ByteSink& sink, int16_t count);
  // The next member's entry; its size bytes follow it.
  void addEntry(std::string_view type, std::string_view name, uint32_t size);
  // The directory, once every member is in.
  void finish();

 private:
  ByteSink& sink_;
  std::vector<LfdEntry> slots_;
  size_t added_ = 0;
};

// A member as its entry in front of its bytes gives it.
struct LfdMember {
  std::string type;  // as stored, up to the first zero byte (4 characters at the most)
  std::string name;  // as stored, up to the first zero byte (8 characters at the most)
  uint32_t size = 0;
  uint64_t offset = 0;  // where its bytes start in the archive
};

// An LFD open over its bytes: the members' entries are read when it is opened, a member's bytes
// only when they are asked for. The source must outlive the archive.
class LfdArchive {
 public:
  // Every member the directory lists, in file order, as their entries in front of their bytes
  // give them (the programs read those, not the directory's copies).
  const std::vector<LfdMember>& members() const { return members_; }
  // The first member of this type and name, each compared without regard to the case of ASCII
  // letters; null when there is none.
  const LfdMember* find(std::string_view type, std::string_view name) const;
  // The member's bytes; ReadFault when the source cannot give them all.
  Decoded<std::vector<uint8_t>> read(const LfdMember& member) const;

 private:
  friend Decoded<LfdArchive> openLfd(ByteSource& source);
  ByteSource* source_ = nullptr;
  std::vector<LfdMember> members_;
};

// Opens the LFD of the source's bytes: the directory's entry, then the entry in front of each
// member the directory lists, each checked against the source before the next one is read.
// Refuses with DamagedLfd when the bytes end before the directory's entry or the directory it
// announces, when the directory's size is 2 GiB or more (no archive lists that many members),
// or when they end before a listed member's entry or the bytes that entry announces; with
// ReadFault when the source failed. The value then lists the members before the fault.
Decoded<LfdArchive> openLfd(ByteSource& source);

// A member to store: type exactly 4 characters, name up to 8, neither holding a zero byte.
struct LfdMemberBytes {
  std::string_view type;
  std::string_view name;
  std::span<const uint8_t> bytes;
};

// Writes an LFD of the members in the game's layout, as gfxpack's LFD block does: the
// directory's entry, the directory, then each member's entry followed by its bytes. Refuses
// before writing anything: BadMemberName for a type or name the entry cannot hold as given,
// SizeOverflow for more than 32,767 members or a member of 4 GiB or more. The sink must be
// empty: the directory is patched in at its start.
CodecResult encodeLfdFile(ByteSink& sink, std::span<const LfdMemberBytes> members);

}  // namespace gfxkit
