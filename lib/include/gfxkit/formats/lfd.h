#pragma once
// The LFD decoder: the directory entry and the members' entries, in file order.
// The LFD coder: the directory entry, the directory, then every member as a copy of its entry
// followed by its bytes, which the caller writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"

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

}  // namespace gfxkit
