#pragma once
// WAX animated sprite: a header with 32 entry slots; each entry names a sequence for each of 32
// viewing directions; a sequence lists up to 32 frames; a frame places one cell. Objects are
// shared by file offset (0 = no object); every offset is absolute from the start of the file.
#include <cstddef>
#include <cstdint>

#include "gfxkit/formats/wax.h"

namespace gfxkit::wax {

inline constexpr size_t kSlots = 32;  // entry slots, direction slots, frame slots

// WaxHeader, at offset 0.
inline constexpr size_t kHeaderSize = 160;
inline constexpr size_t kOffVersion = 0, kOffSeqCount = 4, kOffFrameCount = 8, kOffCellCount = 12;
inline constexpr size_t kOffEntryOffsets = 32;

// WaxEntry: one WAXES entry.
inline constexpr size_t kEntrySize = 156;
inline constexpr size_t kOffWw = 0, kOffWh = 4, kOffFr = 8;
inline constexpr size_t kOffSeqOffsets = 28;

// WaxSequence.
inline constexpr size_t kSequenceSize = 144;
inline constexpr size_t kOffFrameOffsets = 16;

// WaxFrame.
inline constexpr size_t kFrameSize = 32;
inline constexpr size_t kOffX = 0, kOffY = 4, kOffFlip = 8, kOffCellOffset = 12;

// The eight-view form: view v covers direction slots 4v-2 .. 4v+1 (view 0 wraps round 30, 31, 0, 1).
inline constexpr size_t kViews = 8;
inline constexpr size_t viewSlot(size_t view, size_t i) { return (4 * view + kSlots - 2 + i) % kSlots; }
inline constexpr size_t viewOfSlot(size_t slot) { return ((slot + 2) % kSlots) / 4; }

// Positions of the records SPRPACK writes for E entries, Q sequences and R frames.
inline constexpr uint32_t entryPos(uint32_t k) { return uint32_t(kHeaderSize + kEntrySize * k); }
inline constexpr uint32_t firstSequence(uint32_t entries) { return entryPos(entries); }
inline constexpr uint32_t firstFrame(uint32_t entries, uint32_t seqs) {
  return firstSequence(entries) + uint32_t(kSequenceSize) * seqs;
}
inline constexpr uint32_t firstCell(uint32_t entries, uint32_t seqs, uint32_t frames) {
  return firstFrame(entries, seqs) + uint32_t(kFrameSize) * frames;
}

static_assert(viewSlot(0, 0) == 30 && viewSlot(0, 3) == 1 && viewSlot(7, 3) == 29);
static_assert(viewOfSlot(30) == 0 && viewOfSlot(1) == 0 && viewOfSlot(2) == 1 && viewOfSlot(29) == 7);
static_assert(firstCell(1, 1, 1) == 492);

}  // namespace gfxkit::wax
