#pragma once
// The GOB decoder: the directory, every entry checked against the file before any member is used.
// The GOB coder, in the game's layout: the 8-byte header, the members' bytes in directory order
// (the caller writes them), then the directory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace gob {
inline constexpr uint8_t kMagic[4] = {'G', 'O', 'B', 0x0A};
inline constexpr size_t kMagicSize = 4;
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
  uint32_t directoryOffset = 0;
  std::vector<GobMember> members;  // in directory order
};

// NotGob without the magic; DamagedGob when the header, the directory or its count, or any
// member's bytes lie outside the file.
CodecResult decodeGob(ByteSource& source, GobDirectory& directory);

class GobWriter {
 public:
  // Writes the header with the directory offset as a placeholder.
  explicit GobWriter(ByteSink& sink);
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

}  // namespace gfxkit
