#pragma once
// The LFD decoder: the directory entry and the members' entries, in file order.
#include <array>
#include <cstdint>

#include "common/byteio.h"
#include "common/formats/lfd.h"

namespace gfx {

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

}  // namespace gfx
