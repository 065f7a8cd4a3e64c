/*
 * Converts between the bytes of a WAX, whose records point at each other by file offset, and a
 * WaxFile, whose records name each other by number. Decoding collects the distinct objects first
 * and turns each offset into its place in the list. Encoding checks the file, builds a WaxBlock,
 * writes the cells behind room left for the records, and patches the records in once the cells'
 * offsets are known.
 */
#include <array>
#include <string>

#include "gfxkit/formats/wax.h"
#include "lib/core/bytes.h"
#include "lib/core/faults.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

namespace {

constexpr std::string_view kTooManyEntries = "More than 32 entries";
constexpr std::string_view kTooManyRecords = "More than 255 sequences, frames or cells";
constexpr std::string_view kBadFrameRate = "Frame rate above 255";
constexpr std::string_view kNoSequence = "An entry's direction names no sequence";
constexpr std::string_view kNoFrame = "A sequence's slot names no frame";
constexpr std::string_view kNoCell = "A frame names no cell";

// The numbers in a list of the 32 offsets of a slot table.
WaxSlots numbersOf(const OffsetList& list, const uint8_t* slots) {
  WaxSlots numbers;
  for (size_t j = 0; j < kWaxSlots; ++j) numbers[j] = list.numberOf(load32(slots + 4 * j));
  return numbers;
}

// Whether number names one of count records (none only when allowed).
bool names(int32_t number, size_t count, bool noneAllowed) {
  // Numbers count from 0, so with 3 records 2 is the last good one and 3 is refused.
  return number == kWaxNone ? noneAllowed : number >= 0 && size_t(number) < count;
}

// The block SPRPACK would hold for these records: tags are the records' numbers.
WaxBlock blockOf(const WaxFile& file) {
  // The casts to 8 bits lose nothing only because waxFileFault has already bounded the frame rate
  // and the numbers, so it must pass first.
  WaxBlock block;
  for (const WaxEntry& e : file.entries) {
    WaxesEntryDef& def = block.entries.emplace_back();
    def.ww = e.ww;
    def.wh = e.wh;
    def.fr = uint8_t(e.fr);
    // No case for kWaxNone is needed here, unlike in the frame slots below: waxFileFault demands a
    // sequence for every direction.
    for (size_t j = 0; j < kWaxSlots; ++j) def.seqTags[j] = uint8_t(e.seqs[j]);
  }
  for (const WaxSequence& s : file.seqs) {
    SeqDef& def = block.seqs.emplace_back();
    for (size_t j = 0; j < kWaxSlots; ++j)
      def.frameTags[j] = s.frames[j] == kWaxNone ? kNoTag : uint8_t(s.frames[j]);
  }
  for (const WaxFrame& f : file.frames)
    block.frames.push_back(
        {.x = f.x, .y = f.y, .haveX = true, .haveY = true, .flip = f.flip, .cellTag = uint8_t(f.cell)});
  for (const Cell& c : file.cells)
    block.cells.push_back(
        {.width = c.picture.width, .height = c.picture.height, .compressed = c.compressed, .offset = 0});
  // Tags equal record numbers, so each map simply leads k to k.
  for (size_t k = 0; k < block.seqs.size(); ++k) block.seqMap.index[k] = uint8_t(k);
  for (size_t k = 0; k < block.frames.size(); ++k) block.frameMap.index[k] = uint8_t(k);
  for (size_t k = 0; k < block.cells.size(); ++k) block.cellMap.index[k] = uint8_t(k);
  return block;
}

}  // namespace

Decoded<WaxFile> decodeWaxFile(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  Decoded<WaxFile> wax;
  SpanSource source(bytes);
  WaxObjects o;
  // Fills the lists of offsets that the loops below walk. A failure here returns before any record
  // is put into the value.
  wax.result = collectWaxObjects(source, o);
  if (!wax.ok()) return wax;
  // collectWaxObjects has read every record: they lie inside the bytes.
  for (size_t k = 0; k < o.entries.size(); ++k) {
    std::array<uint8_t, wax::kEntrySize> rec;
    (void)readWaxRecord(source, o.entries[k], rec.data(), rec.size());
    // numbersOf gives places in o.seqs, and the next loop appends the sequences in that same
    // order, so number k names wax->seqs[k]. Frames and cells rely on the same match, so no record
    // may be skipped or reordered.
    wax->entries.push_back({.ww = load32s(&rec[wax::kOffWw]),
                            .wh = load32s(&rec[wax::kOffWh]),
                            .fr = load32(&rec[wax::kOffFr]),
                            .seqs = numbersOf(o.seqs, &rec[wax::kOffSeqOffsets])});
  }
  for (size_t k = 0; k < o.seqs.size(); ++k) {
    std::array<uint8_t, wax::kSequenceSize> rec;
    (void)readWaxRecord(source, o.seqs[k], rec.data(), rec.size());
    wax->seqs.push_back({.frames = numbersOf(o.frames, &rec[wax::kOffFrameOffsets])});
  }
  for (size_t k = 0; k < o.frames.size(); ++k) {
    std::array<uint8_t, wax::kFrameSize> rec;
    (void)readWaxRecord(source, o.frames[k], rec.data(), rec.size());
    wax->frames.push_back({.x = load32s(&rec[wax::kOffX]),
                           .y = load32s(&rec[wax::kOffY]),
                           .flip = load32s(&rec[wax::kOffFlip]),
                           .cell = o.cells.numberOf(load32(&rec[wax::kOffCellOffset]))});
  }
  // The picture limit holds for all cells together: with a limit of 1000 bytes and 600 already
  // held, the next cell may take 400.
  uint64_t held = 0;
  for (size_t k = 0; k < o.cells.size(); ++k) {
    Cell cell{.picture = {}, .compressed = o.cellInfo[k].compressed};
    cell.picture.palette = defaultPalette();
    DecodeLimits left = limits;
    left.maxPictureBytes -= held;
    const CodecResult result = decodeWaxCell(source, o.cells[k], left, cell.picture);
    // Warnings add up over the cells, while the warning kept is that of the latest cell to have
    // one. The fields are copied one by one because assigning the whole result would wipe out the
    // earlier count.
    if (result.warnings != 0) {
      wax.result.warning = result.warning;
      wax.result.warnings += result.warnings;
    }
    // The cells decoded before the bad one stay in the value, but the bad one is not added, so
    // frames may then name cells that are missing.
    if (!result.ok()) {
      wax.result.error = result.error;
      wax.result.needed = result.needed;
      wax.result.limit = result.limit;
      return wax;
    }
    held += cell.picture.pixels.size();
    wax->cells.push_back(std::move(cell));
  }
  return wax;
}

// Returns the first fault found, or an empty text. The counts are checked before anything else,
// which bounds the numbers and keeps the 32-bit sum in firstCell from overflowing.
std::string_view waxFileFault(const WaxFile& file) {
  if (file.entries.size() > kWaxSlots) return kTooManyEntries;
  if (file.seqs.size() > kMaxDefs || file.frames.size() > kMaxDefs || file.cells.size() > kMaxDefs)
    return kTooManyRecords;
  for (const WaxEntry& e : file.entries) {
    // The rate is read from the file as 32 bits, but blockOf narrows it to 8.
    if (e.fr > 255) return kBadFrameRate;
    // Each direction must name a sequence, whereas a sequence's slot may hold kWaxNone.
    for (int32_t s : e.seqs)
      if (!names(s, file.seqs.size(), false)) return kNoSequence;
  }
  for (const WaxSequence& s : file.seqs)
    for (int32_t f : s.frames)
      if (!names(f, file.frames.size(), true)) return kNoFrame;
  for (const WaxFrame& f : file.frames)
    if (!names(f.cell, file.cells.size(), false)) return kNoCell;
  // Bounds the size of the file without encoding it: the records, plus the most each cell can
  // take. One entry, sequence and frame give 160 + 156 + 144 + 32 = 492 bytes before the first
  // cell.
  uint64_t bytes =
      wax::firstCell(uint32_t(file.entries.size()), uint32_t(file.seqs.size()), uint32_t(file.frames.size()));
  for (const Cell& c : file.cells) {
    if (const std::string_view fault = cellFault(c); !fault.empty()) return fault;
    bytes += maxCellBytes(c.picture.width, c.picture.height, c.compressed);
  }
  if (bytes > kMostOffsetBytes) return kTooLargeForOffsets;
  return {};
}

// Returns false before touching the sink if the file has a fault.
bool encodeWaxFile(ByteSink& sink, const WaxFile& file) {
  if (!waxFileFault(file).empty()) return false;
  WaxBlock block = blockOf(file);
  // The cells first, behind room for the records, which then point at them.
  const uint64_t start = sink.position();
  sink.fill(firstCellOffset(block));
  for (size_t k = 0; k < file.cells.size(); ++k) {
    // Offsets count from where the WAX starts, which need not be the start of the sink: with start
    // at 1000, a cell written at 1492 gets offset 492. They must be set before the records are
    // encoded.
    block.cells[k].offset = uint32_t(sink.position() - start);
    encodeCell(sink, file.cells[k].picture, file.cells[k].compressed);
  }
  std::vector<uint8_t> records;
  (void)encodeWaxRecords(block, records);  // every number was checked to name a record
  // The records go into the room filled earlier, so their length must match firstCellOffset.
  sink.patch(start, records);
  return true;
}

// An empty vector means the file was refused, as a written WAX has at least its header.
std::vector<uint8_t> encodeWaxFile(const WaxFile& file) {
  VectorSink sink;
  if (!encodeWaxFile(sink, file)) return {};
  return sink.take();
}

GameWarnings waxWarnings(const WaxFile& file) {
  GameWarnings warnings;
  for (size_t i = 0; i < file.frames.size(); ++i)
    for (GameWarning& w : shiftWarnings(file.frames[i].x, file.frames[i].y)) {
      // Frames are numbered from 0 here, the same numbers by which sequences name them.
      w.text = "Frame " + std::to_string(i) + ": " + w.text;
      warnings.push_back(std::move(w));
    }
  return warnings;
}

}  // namespace gfxkit
