// LFD archives over a byte source: members listed when opened, their bytes read when asked for.
#include "gfxkit/formats/lfd.h"
#include "lib/core/bytes.h"
#include "lib/core/member_bytes.h"
#include "lib/core/text.h"
#include "lib/formats/lfd/layout.h"

namespace gfxkit {

namespace {

bool sameText(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Text may fill the whole width, as these fields need no closing NUL. A NUL inside it is refused
// because the name would seem to end there.
bool holds(std::string_view text, size_t width) {
  return text.size() <= width && text.find('\0') == std::string_view::npos;
}

}  // namespace

// Type and name must both match, ignoring ASCII case; the first match in file order wins.
const LfdMember* LfdArchive::find(std::string_view type, std::string_view name) const {
  for (const LfdMember& m : members_)
    if (sameText(m.type, type) && sameText(m.name, name)) return &m;
  return nullptr;
}

Decoded<std::vector<uint8_t>> LfdArchive::read(const LfdMember& member) const {
  if (!source_) return {{}, CodecResult::fail(CodecError::ReadFault)};
  return readMemberBytes(*source_, member.offset, member.size);
}

// Follows the chain of member headers instead of reading the directory's entries: the directory's
// size gives only the number of members and the place of the first, and each member's size leads
// to the next. The archive keeps a pointer to the source, which must outlive it.
Decoded<LfdArchive> openLfd(ByteSource& source) {
  Decoded<LfdArchive> out;
  LfdArchive& archive = out.value;
  archive.source_ = &source;
  const uint64_t fileSize = source.size();
  uint32_t directoryBytes = 0;
  uint64_t position = 0;
  // Members listed before the fault stay in the result, and a failed source is told apart from a
  // bad file.
  const auto damaged = [&] {
    out.result = CodecResult::fail(source.failed() ? CodecError::ReadFault : CodecError::DamagedLfd);
    return out;
  };
  if (!decodeLfdDirectory(source, directoryBytes, position) || directoryBytes > uint32_t(INT32_MAX) ||
      position > fileSize)
    return damaged();
  // Rounds down: a directory of 40 bytes lists 2 members, yet the first member is still looked for
  // at 16 + 40 = 56.
  const uint32_t listed = directoryBytes / uint32_t(lfd::kEntrySize);
  LfdMemberEntry entry;
  for (uint32_t i = 0; i < listed; ++i) {
    // The header must be read first: once it has been read whole, dataOffset cannot exceed
    // fileSize and the subtraction cannot wrap. In a file of 100 bytes, a header at 56 puts the
    // data at 72 and allows a size of up to 28.
    if (!decodeLfdMember(source, position, entry) || entry.size > fileSize - entry.dataOffset)
      return damaged();
    LfdMember& m = archive.members_.emplace_back();
    m.type = fieldText(entry.bytes.data() + lfd::kTypeOffset, lfd::kTypeSize);
    m.name = fieldText(entry.bytes.data() + lfd::kNameOffset, lfd::kNameSize);
    m.size = entry.size;
    m.offset = entry.dataOffset;
    position = entry.dataOffset + entry.size;
  }
  if (source.failed()) out.result = CodecResult::fail(CodecError::ReadFault);
  return out;
}

CodecResult encodeLfdFile(ByteSink& sink, std::span<const LfdMemberBytes> members) {
  // LfdWriter takes the count as a signed 16-bit number, so 32767 members are the most.
  if (members.size() > size_t(INT16_MAX)) return CodecResult::fail(CodecError::SizeOverflow);
  for (const LfdMemberBytes& m : members) {
    // The type must be exactly 4 characters, while the name may be shorter than its field or even
    // empty.
    if (m.type.size() != lfd::kTypeSize || !holds(m.type, lfd::kTypeSize) || !holds(m.name, lfd::kNameSize))
      return CodecResult::fail(CodecError::BadMemberName);
    if (m.bytes.size() > UINT32_MAX) return CodecResult::fail(CodecError::SizeOverflow);
  }
  LfdWriter writer(sink, int16_t(members.size()));
  for (const LfdMemberBytes& m : members) {
    // addEntry writes the copy of the entry that stands before the data, so the bytes must come
    // right after it.
    writer.addEntry(m.type, m.name, uint32_t(m.bytes.size()));
    sink.write(m.bytes);
  }
  writer.finish();
  return {};
}

}  // namespace gfxkit
