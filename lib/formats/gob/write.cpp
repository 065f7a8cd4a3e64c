/*
 * Writes a GOB front to back and patches the directory's offset in at the end. The order is the
 * constructor, then add followed by that member's bytes for each member, then finish once.
 */
#include "gfxkit/formats/gob.h"
#include "lib/core/bytes.h"
#include "lib/formats/gob/layout.h"

namespace gfxkit {

GobWriter::GobWriter(ByteSink& sink, uint8_t magicByte) : sink_(sink) {
  sink_.write(gob::kMagic, gob::kMagicChecked);
  sink_.write(&magicByte, 1);
  sink_.fill(gob::kHeaderSize - gob::kMagicSize);
}

void GobWriter::add(std::string_view name, uint32_t size) {
  Entry e{};
  // Positions serve directly as file offsets, so the archive must begin at position 0 of the sink.
  store32(e.data() + gob::kEntryOffset, uint32_t(sink_.position()));
  store32(e.data() + gob::kEntrySizeField, size);
  // Stops one byte short of the field, so a NUL from the zeroed entry always ends the name.
  for (size_t i = 0; i < name.size() && i + 1 < gob::kNameSize; ++i)
    e[gob::kEntryName + i] = uint8_t(name[i]);
  entries_.push_back(e);
}

void GobWriter::finish() {
  uint8_t offset[4];
  store32(offset, uint32_t(sink_.position()));
  uint8_t count[gob::kCountSize];
  store32(count, uint32_t(entries_.size()));
  sink_.write(count, sizeof count);
  for (const Entry& e : entries_) sink_.write(e.data(), e.size());
  sink_.patch(gob::kDirectoryOffset, offset);
}

}  // namespace gfxkit
