/*
 * Writes an LFD front to back with room left for the directory, whose size is fixed by the count
 * given at the start. Each addEntry fills a slot in memory and writes the same entry before the
 * member's data; finish then patches all slots in at once.
 */
#include <algorithm>

#include "gfxkit/formats/lfd.h"
#include "lib/core/bytes.h"
#include "lib/formats/lfd/layout.h"

namespace gfxkit {

LfdEntry makeLfdEntry(std::string_view type, std::string_view name, uint32_t size) {
  LfdEntry e{};
  for (size_t i = 0; i < lfd::kTypeSize && i < type.size(); ++i) e[lfd::kTypeOffset + i] = uint8_t(type[i]);
  for (size_t i = 0; i < lfd::kNameSize && i < name.size(); ++i) e[lfd::kNameOffset + i] = uint8_t(name[i]);
  store32(&e[lfd::kSizeOffset], size);
  return e;
}

// For 2 members this writes 16 bytes of entry and leaves 32 bytes of room, so the first member
// starts at 48.
LfdWriter::LfdWriter(ByteSink& sink, int16_t count) : sink_(sink), slots_(size_t(std::max<int>(count, 0))) {
  const LfdEntry directory =
      makeLfdEntry(lfd::kDirectoryType, lfd::kDirectoryName, uint32_t(lfd::directorySize(count)));
  sink_.write(directory);
  sink_.fill(slots_.size() * lfd::kEntrySize);
}

void LfdWriter::addEntry(std::string_view type, std::string_view name, uint32_t size) {
  // at() throws if more entries are added than the constructor made room for.
  LfdEntry& slot = slots_.at(added_++);
  slot = makeLfdEntry(type, name, size);
  sink_.write(slot);
}

void LfdWriter::finish() {
  // front() must not be called on an empty list, and without members there is nothing to patch.
  if (slots_.empty()) return;
  sink_.patch(lfd::slotOffset(0), {slots_.front().data(), slots_.size() * lfd::kEntrySize});
}

}  // namespace gfxkit
