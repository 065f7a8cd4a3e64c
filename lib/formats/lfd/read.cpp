/*
 * Decodes the directory's own entry and the headers before the members, and works out where the
 * data after each begins. Neither function compares sizes with the file; openLfd does that.
 */
#include "gfxkit/formats/lfd.h"
#include "lib/core/bytes.h"
#include "lib/formats/lfd/layout.h"

namespace gfxkit {

bool decodeLfdDirectory(ByteSource& source, uint32_t& directoryBytes, uint64_t& firstMember) {
  LfdEntryBytes entry{};
  // The outputs are set even after a short read, so they count only if true is returned. A
  // directory of 32 bytes puts the first member at 48.
  const bool whole = source.read(0, entry) == entry.size();
  directoryBytes = load32(&entry[lfd::kSizeOffset]);
  firstMember = lfd::kEntrySize + uint64_t(directoryBytes);
  return whole;
}

bool decodeLfdMember(ByteSource& source, uint64_t position, LfdMemberEntry& member) {
  if (source.read(position, member.bytes) != member.bytes.size()) return false;
  member.size = load32(&member.bytes[lfd::kSizeOffset]);
  member.dataOffset = position + lfd::kEntrySize;
  return true;
}

}  // namespace gfxkit
