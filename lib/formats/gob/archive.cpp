// GOB archives over a byte source: the directory read when opened, members when asked for.
#include <cstdio>

#include "gfxkit/formats/gob.h"
#include "lib/core/member_bytes.h"
#include "lib/formats/gob/layout.h"

namespace gfxkit {

namespace {

// Folds the ASCII letters only, so the result does not hang on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

// Walks the directory in order, so of two members with the same name the first is found. The
// pointer leads into this archive's own list and is good only as long as that list stays
// unchanged.
const GobMember* GobArchive::find(std::string_view name) const {
  for (const GobMember& m : directory_.members)
    if (sameName(m.name, name)) return &m;
  return nullptr;
}

Decoded<std::vector<uint8_t>> GobArchive::read(const GobMember& member) const {
  // The caller may pass a member that did not come from this directory, so its extent is checked
  // again. The sum is made in 64 bits: offset 0xFFFFFFFF with size 1 does not wrap to 0.
  if (!source_ || uint64_t(member.offset) + member.size > source_->size())
    return {{}, CodecResult::fail(CodecError::DamagedGob)};
  return readMemberBytes(*source_, member.offset, member.size);
}

// The archive keeps a pointer to the source, which must outlive it. Any last magic byte is
// accepted here; gobWarnings reports an unusual one afterwards.
Decoded<GobArchive> openGob(ByteSource& source) {
  Decoded<GobArchive> out;
  out.value.source_ = &source;
  out.result = decodeGob(source, out.value.directory_, true);
  // decodeGob can stop in the middle of the entries, so a half-filled list is dropped.
  if (!out.ok()) out.value.directory_.members.clear();
  return out;
}

GameWarnings gobWarnings(const GobArchive& archive) { return gobMagicWarnings(archive.magicByte()); }

GameWarnings gobMagicWarnings(uint8_t magicByte) {
  GameWarnings warnings;
  if (magicByte != gob::kMagicByte) {
    char text[64];
    std::snprintf(text, sizeof text, "GOB signature ends in 0x%02X, not 0x0A", magicByte);
    warnings.push_back({GameLimit::GobMagic, text});
  }
  return warnings;
}

// All members are checked before the writer is made, so a refusal leaves the sink untouched.
CodecResult encodeGobFile(ByteSink& sink, std::span<const GobMemberBytes> members, uint8_t magicByte) {
  // Each member's offset and size, and the count after the last, must lie within 32 bits.
  uint64_t end = gob::kHeaderSize;
  for (const GobMemberBytes& m : members) {
    // The name must be shorter than its field, which leaves room for the closing NUL.
    if (m.name.empty() || m.name.size() >= gob::kNameSize || m.name.find('\0') != std::string_view::npos)
      return CodecResult::fail(CodecError::BadMemberName);
    end += m.bytes.size();
    if (end + gob::kCountSize > UINT32_MAX) return CodecResult::fail(CodecError::SizeOverflow);
  }
  GobWriter writer(sink, magicByte);
  for (const GobMemberBytes& m : members) {
    // add takes the sink's position as the member's offset, so the bytes must follow it at once.
    writer.add(m.name, uint32_t(m.bytes.size()));
    sink.write(m.bytes);
  }
  writer.finish();
  return {};
}

}  // namespace gfxkit
