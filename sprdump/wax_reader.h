#pragma once
// The WAX decoder: the walk from the header to every distinct record and cell, and the cells.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"

namespace gfx {

struct WaxCellInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t compressed = 0;
};

// Distinct file offsets in order of first reference; a number is a position in the list.
class OffsetList {
 public:
  void clear() {
    offsets_.clear();
    numbers_.clear();
  }
  void add(uint32_t offset) {
    if (offset != 0 && numbers_.emplace(offset, int32_t(offsets_.size())).second) offsets_.push_back(offset);
  }
  int32_t numberOf(uint32_t offset) const {  // -1 when not in the list (0 never is)
    auto it = numbers_.find(offset);
    return it == numbers_.end() ? -1 : it->second;
  }
  size_t size() const { return offsets_.size(); }
  uint32_t operator[](size_t i) const { return offsets_[i]; }

 private:
  std::vector<uint32_t> offsets_;
  std::unordered_map<uint32_t, int32_t> numbers_;
};

struct WaxObjects {
  OffsetList entries, seqs, frames, cells;
  std::vector<WaxCellInfo> cellInfo;  // one per cell
};

// count bytes at offset; false when the bytes do not hold them.
[[nodiscard]] bool readWaxRecord(ByteSource& source, uint32_t offset, uint8_t* buffer, size_t count);
// Every entry, sequence, frame and cell the header leads to; ReadFault when a record lies
// outside the bytes.
CodecResult collectWaxObjects(ByteSource& source, WaxObjects& objects);
// The cell at offset into picture: ReadFault for a cell cut short, LowMemory (the cell can be
// skipped), DamagedCell.
CodecResult decodeWaxCell(ByteSource& source, uint32_t offset, const DecodeLimits& limits, Picture& picture);

}  // namespace gfx
