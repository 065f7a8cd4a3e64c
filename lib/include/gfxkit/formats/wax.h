#pragma once
// The WAX decoder: the walk from the header to every distinct record and cell, and the cells.
// The WAX coder: the definitions of a WAX block, and the records in front of its cells once
// every reference is resolved.
// WaxFile: a whole WAX over bytes, decoded and encoded with those.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/formats/cell.h"
#include "gfxkit/limits.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace wax {
inline constexpr uint32_t kVersion = 0x00011000;
// Defaults of a WAXES entry when the makefile gives none.
inline constexpr int32_t kDefaultWw = 65536, kDefaultWh = 65536;
inline constexpr uint8_t kDefaultFr = 8;
}  // namespace wax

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

inline constexpr size_t kMaxDefs = 255;
inline constexpr uint8_t kNoTag = 255;  // empty slot, or a tag no record has

struct WaxesEntryDef {
  int32_t ww = wax::kDefaultWw;
  int32_t wh = wax::kDefaultWh;
  uint8_t fr = wax::kDefaultFr;
  std::array<uint8_t, 32> seqTags{};
};

struct SeqDef {
  std::array<uint8_t, 32> frameTags;
  SeqDef() { frameTags.fill(kNoTag); }
};

// A frame's place and flip as the game reads them: signed 32-bit, and any flip value (not 0
// mirrors the cell). Without x= or y= the cell's default place is taken.
struct FrameDef {
  int32_t x = 0;
  int32_t y = 0;
  bool haveX = false;
  bool haveY = false;
  int32_t flip = 0;
  uint8_t cellTag = 0;
};

struct CellDef {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t compressed = 1;  // stored as it stands; not 0 codes the columns
  uint32_t offset = 0;
};

// Tag (0..254) -> index of the record in makefile order, kNoTag when no record has it.
struct TagMap {
  std::array<uint8_t, 256> index;
  TagMap() { index.fill(kNoTag); }
};

// The definitions of the WAX block being read.
struct WaxBlock {
  std::vector<WaxesEntryDef> entries;
  std::vector<SeqDef> seqs;
  std::vector<FrameDef> frames;
  std::vector<CellDef> cells;
  TagMap seqMap, frameMap, cellMap;
  bool haveWaxes = false, haveSeqs = false, haveFrames = false;
  Palette target;  // of the colour conversions in this block
};

// Where the first cell goes: after the records of the entries, sequences and frames.
uint32_t firstCellOffset(const WaxBlock& block);

// A reference no record answers: the kind and the tag named.
struct WaxReference {
  enum Kind : uint8_t { Resolved, NoSeq, NoFrame, NoCell } kind = Resolved;
  uint8_t tag = 0;
  bool ok() const { return kind == Resolved; }
};

// The header and every entry, sequence and frame record, from offset 0 up to the first cell;
// the first reference without a record stops it.
WaxReference encodeWaxRecords(const WaxBlock& block, std::vector<uint8_t>& records);

// A WAX whole, its records as numbers into its lists: an entry names a sequence for each of 32
// directions, a sequence up to 32 frames, a frame one cell, and records shared in the file are
// the same number. Lists are in the order the file first refers to their records (entries in
// the order of the header's slots, each list as the walk from the entries meets its records),
// as SPRDUMP numbers them in its makefile.
inline constexpr size_t kWaxSlots = 32;
inline constexpr int32_t kWaxNone = -1;  // an empty slot

using WaxSlots = std::array<int32_t, kWaxSlots>;
inline constexpr WaxSlots kEmptyWaxSlots = [] {
  WaxSlots slots{};
  slots.fill(kWaxNone);
  return slots;
}();

struct WaxEntry {
  int32_t ww = wax::kDefaultWw;
  int32_t wh = wax::kDefaultWh;
  uint32_t fr = wax::kDefaultFr;   // frames a second; 0 steps only by hand
  WaxSlots seqs = kEmptyWaxSlots;  // a sequence for each direction
};

struct WaxSequence {
  WaxSlots frames = kEmptyWaxSlots;
};

struct WaxFrame {
  int32_t x = 0;  // the cell's place and flip as the game reads them (see FrameDef)
  int32_t y = 0;
  int32_t flip = 0;
  int32_t cell = kWaxNone;
};

struct WaxFile {
  std::vector<WaxEntry> entries;
  std::vector<WaxSequence> seqs;
  std::vector<WaxFrame> frames;
  std::vector<Cell> cells;
};

// The WAX in bytes: every record the header's entries lead to, and each distinct cell once. The
// errors of collectWaxObjects and decodeWaxCell: ReadFault for a record or a cell past the bytes,
// DamagedCell, LowMemory and TooLarge when the limits refuse a cell before it is allocated; each
// cell must fit in what limits.maxPictureBytes leaves after the cells before it, so that the limit
// bounds the whole file. After a fault in a cell, the records and the cells before it are there.
// Pictures get the built-in palette. Records nothing refers to, the header's counts, the places
// of its entry slots (the entries go back into the first slots, one each) and the records'
// unused bytes are not kept.
Decoded<WaxFile> decodeWaxFile(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// Why the WAX cannot be written, empty when it can: more than 32 entries, more than kMaxDefs
// sequences, frames or cells, a frame rate above 255, a number outside its list (or none where
// the file needs one: an entry's direction, a frame's cell), a cell cellFault refuses, or a file
// too large for its 32-bit offsets.
std::string_view waxFileFault(const WaxFile& file);
// The WAX in SPRPACK's layout: the header, the entries, sequences and frames in list order, then
// the cells in list order. The same bytes as SPRPACK writes for a makefile of these records;
// so the bytes of a file SPRPACK wrote from SPRDUMP's makefile come back. Empty when
// waxFileFault refuses it.
std::vector<uint8_t> encodeWaxFile(const WaxFile& file);
// The same into sink (the file's offsets counted from the sink's position); false, with the
// sink untouched, when waxFileFault refuses it.
[[nodiscard]] bool encodeWaxFile(ByteSink& sink, const WaxFile& file);

// Where the game would misread the WAX: shiftWarnings of each frame's x and y, the line starting
// with the frame's number in the list ("Frame 3: X shift ...").
GameWarnings waxWarnings(const WaxFile& file);

}  // namespace gfxkit
