/*
 * Reads the header and directory of a GOB, never the members' bytes. Each value is checked against
 * the file size before the next step relies on it: the header gives the directory's offset, the
 * count found there bounds the entries, and each entry's extent must lie inside the file. On
 * failure the directory may be left partly filled, which the caller has to deal with.
 */
#include <cstring>

#include "gfxkit/formats/gob.h"
#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/formats/gob/layout.h"

namespace gfxkit {

CodecResult decodeGob(ByteSource& source, GobDirectory& directory, bool anyMagicByte) {
  directory = GobDirectory{};
  const uint64_t fileSize = source.size();
  uint8_t header[gob::kHeaderSize] = {};
  const size_t got = source.read(0, header);
  const size_t checked = anyMagicByte ? gob::kMagicChecked : gob::kMagicSize;
  // A file too short for the magic is no GOB at all, while one that has the magic but not the
  // whole header counts as damaged. With anyMagicByte the last magic byte is left out of the
  // comparison and only recorded.
  if (got < gob::kMagicSize || std::memcmp(header, gob::kMagic, checked) != 0)
    return CodecResult::fail(CodecError::NotGob);
  directory.magicByte = header[gob::kMagicChecked];
  if (got < sizeof header) return CodecResult::fail(CodecError::DamagedGob);
  directory.directoryOffset = load32(header + gob::kDirectoryOffset);
  const uint64_t at = directory.directoryOffset;
  if (at + gob::kCountSize > fileSize) return CodecResult::fail(CodecError::DamagedGob);
  uint8_t countBytes[gob::kCountSize] = {};
  if (source.read(at, countBytes) != sizeof countBytes) return CodecResult::fail(CodecError::DamagedGob);
  const uint64_t count = load32(countBytes);
  // The count is held against the file before anything is allocated for it.
  if (count > (fileSize - at - gob::kCountSize) / gob::kEntrySize)
    return CodecResult::fail(CodecError::DamagedGob);
  std::vector<uint8_t> entries(size_t(count) * gob::kEntrySize);
  if (source.read(at + gob::kCountSize, entries) != entries.size())
    return CodecResult::fail(CodecError::DamagedGob);
  // All members exist from here on, so a failure in the loop leaves those after the bad entry at
  // their defaults.
  directory.members.resize(size_t(count));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + i * gob::kEntrySize;
    GobMember& m = directory.members[i];
    m.offset = load32(e + gob::kEntryOffset);
    m.size = load32(e + gob::kEntrySizeField);
    m.name = fieldText(e + gob::kEntryName, gob::kNameSize);
    if (uint64_t(m.offset) + m.size > fileSize) return CodecResult::fail(CodecError::DamagedGob);
  }
  if (source.failed()) return CodecResult::fail(CodecError::ReadFault);
  return {};
}

}  // namespace gfxkit
