#pragma once
// The GOB coder, in the game's layout: the 8-byte header, the members' bytes in directory order
// (the caller writes them), then the directory.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/byteio.h"
#include "common/formats/gob.h"

namespace gfx {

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

}  // namespace gfx
