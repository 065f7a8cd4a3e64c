#pragma once
// The LFD coder: the directory entry, the directory, then every member as a copy of its entry
// followed by its bytes, which the caller writes.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/byteio.h"
#include "common/formats/lfd.h"

namespace gfx {

using LfdEntry = std::array<uint8_t, lfd::kEntrySize>;
LfdEntry makeLfdEntry(std::string_view type, std::string_view name, uint32_t size);

class LfdWriter {
 public:
  // A negative count keeps its meaning: the directory entry's size is 16 times it, as a 32-bit
  // pattern, and no member follows.
  LfdWriter(ByteSink& sink, int16_t count);
  // The next member's entry; its size bytes follow it.
  void addEntry(std::string_view type, std::string_view name, uint32_t size);
  // The directory, once every member is in.
  void finish();

 private:
  ByteSink& sink_;
  std::vector<LfdEntry> slots_;
  size_t added_ = 0;
};

}  // namespace gfx
