#pragma once
// The GOB decoder: the directory, every entry checked against the file before any member is used.
// The GOB coder, in the game's layout: the 8-byte header, the members' bytes in directory order
// (the caller writes them), then the directory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/limits.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace gob {
inline constexpr uint8_t kMagic[4] = {'G', 'O', 'B', 0x0A};
inline constexpr size_t kMagicSize = 4;
// The game checks only "GOB": some files store another byte after it.
inline constexpr size_t kMagicChecked = 3;
inline constexpr uint8_t kMagicByte = kMagic[3];
// A directory entry: offset, size and a NUL-padded name of 12 characters at the most.
inline constexpr size_t kEntrySize = 21;
inline constexpr size_t kNameSize = 13;
}  // namespace gob

struct GobMember {
  std::string name;  // as stored, up to the first NUL
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct GobDirectory {
  uint8_t magicByte = gob::kMagicByte;  // the byte after "GOB", as stored
  uint32_t directoryOffset = 0;
  std::vector<GobMember> members;  // in directory order
};

// NotGob without the magic (with anyMagicByte, without "GOB": any byte may follow it);
// DamagedGob when the header, the directory or its count, or any member's bytes lie outside the
// file.
CodecResult decodeGob(ByteSource& source, GobDirectory& directory, bool anyMagicByte = false);

class GobWriter {
 public:
  // Writes the header, magicByte after "GOB", with the directory offset as a placeholder.
  explicit GobWriter(ByteSink& sink, uint8_t magicByte = gob::kMagicByte);
  // The next member starts at the sink's position; its size bytes follow. name holds at most
  // gob::kNameSize - 1 characters.
  void add(std::string_view name, uint32_t size);
  // The directory, and its offset patched into the header.
  void finish();

 private:
  using Entry = std::array<uint8_t, gob::kEntrySize>;
  ByteSink& sink_;
  std::vector<Entry> entries_;
};

// A GOB open over its bytes: the directory is read and checked when it is opened, a member's
// bytes only when they are asked for. The source must outlive the archive.
class GobArchive {
 public:
  // In directory order.
  const std::vector<GobMember>& members() const { return directory_.members; }
  uint32_t directoryOffset() const { return directory_.directoryOffset; }
  // The byte after "GOB" (gob::kMagicByte in the game's own files).
  uint8_t magicByte() const { return directory_.magicByte; }
  // The first member in directory order whose name equals name without regard to the case of
  // ASCII letters, as the game finds them; null when there is none.
  const GobMember* find(std::string_view name) const;
  // The member's bytes; ReadFault when the source cannot give them all (DamagedGob for a member
  // that lies outside the source).
  Decoded<std::vector<uint8_t>> read(const GobMember& member) const;

 private:
  friend Decoded<GobArchive> openGob(ByteSource& source);
  ByteSource* source_ = nullptr;
  GobDirectory directory_;
};

// Opens the GOB of the source's bytes as the game reads it: NotGob without "GOB" (any byte may
// follow it: magicByte() keeps it and gobWarnings warns of one other than 0x0A), DamagedGob when
// the header, the directory, its count or any member lies outside the bytes, ReadFault when the
// source failed. No member is listed after a fault.
Decoded<GobArchive> openGob(ByteSource& source);
// Where the archive is not as the game's own files are: a byte other than 0x0A after "GOB".
GameWarnings gobWarnings(const GobArchive& archive);
// The same for a GOB whose directory decodeGob read.
GameWarnings gobMagicWarnings(uint8_t magicByte);

// A member to store: a name of 1 to 12 characters without a zero byte.
struct GobMemberBytes {
  std::string_view name;
  std::span<const uint8_t> bytes;
};

// Writes a GOB of the members in the game's layout, as gfxpack's GOB block does: the 8-byte
// header, the members' bytes in directory order, then the directory. Refuses before writing
// anything: BadMemberName for a name the entry cannot hold, SizeOverflow when a member would
// end past the 32-bit offsets (the archive's members and the directory's count within 4 GiB).
// The sink must be empty: the offsets count from its start. magicByte follows "GOB" (an archive
// that openGob read keeps its own with archive.magicByte()).
CodecResult encodeGobFile(ByteSink& sink, std::span<const GobMemberBytes> members,
                          uint8_t magicByte = gob::kMagicByte);

}  // namespace gfxkit
