/*
 * Follows a WAX from entries to sequences, frames and cells by the offsets in its records, and
 * plays the result. readWaxPlayback keeps no pixels; WaxEntryAnimation decodes a cell each time a
 * frame is asked for, into one picture that the next call overwrites.
 */
#include "cli/sprite_dump/wax_preview.h"

#include <algorithm>
#include <array>

#include "lib/core/bytes.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

namespace {

// True when the four slots of every view hold the same offset; one slot that differs makes the
// entry a 32-view one.
bool eightViews(const uint8_t* slots) {
  for (size_t v = 0; v < wax::kViews; ++v)
    for (size_t i = 1; i < 4; ++i)
      if (load32(slots + 4 * wax::viewSlot(v, i)) != load32(slots + 4 * wax::viewSlot(v, 0))) return false;
  return true;
}

}  // namespace

// On false, playback is left part filled, so the caller has to clear it before use.
bool readWaxPlayback(ByteSource& wax, const WaxObjects& o, WaxPlayback& playback) {
  playback = WaxPlayback{};
  playback.cellUses.resize(o.cells.size());
  for (size_t k = 0; k < o.entries.size(); ++k) {
    std::array<uint8_t, wax::kEntrySize> entry;
    if (!readWaxRecord(wax, o.entries[k], entry.data(), entry.size())) return false;
    const uint8_t* slots = &entry[wax::kOffSeqOffsets];
    WaxShownEntry shown;
    shown.rate = load32(&entry[wax::kOffFr]);
    const bool eight = eightViews(slots);
    shown.views.resize(eight ? wax::kViews : wax::kSlots);
    for (size_t v = 0; v < shown.views.size(); ++v) {
      // The sequence of view v of the eight-view form is the one in slot 4v.
      const uint32_t seq = load32(slots + 4 * (eight ? 4 * v : v));
      if (seq == 0) continue;
      std::array<uint8_t, wax::kSequenceSize> sequence;
      if (!readWaxRecord(wax, seq, sequence.data(), sequence.size())) return false;
      for (size_t j = 0; j < wax::kSlots; ++j) {
        const uint32_t at = load32(&sequence[wax::kOffFrameOffsets + 4 * j]);
        // The first empty slot ends the sequence, whatever the later slots hold.
        if (at == 0) break;
        std::array<uint8_t, wax::kFrameSize> frame;
        if (!readWaxRecord(wax, at, frame.data(), frame.size())) return false;
        const uint32_t cell = load32(&frame[wax::kOffCellOffset]);
        const int32_t number = o.cells.numberOf(cell);
        if (number < 0) continue;  // a frame without a cell shows nothing
        WaxCellUse& use = playback.cellUses[size_t(number)];
        // Taken before the push below, size() is the index this frame is about to get. Frames
        // without a cell are not counted: of three frames whose second has none, the third gets
        // index 1.
        if (!use.used) use = {true, k, v, shown.views[v].size()};
        shown.views[v].push_back({cell, load32(&frame[wax::kOffFlip]) != 0});
      }
    }
    playback.entries.push_back(std::move(shown));
  }
  return true;
}

const Picture* WaxEntryAnimation::frame(size_t i) {
  const std::vector<WaxShownFrame>& frames = entry_.views[view_];
  if (i >= frames.size()) return nullptr;
  if (!decodeWaxCell(wax_, frames[i].cell, decodeLimits(ctx_), picture_).ok()) return nullptr;
  picture_.palette = palette_;
  if (frames[i].flip)
    for (unsigned y = 0; y < picture_.height; ++y) {
      // Mirroring in place works because picture_ is decoded anew on each call.
      uint8_t* row = picture_.topRow(y);
      std::reverse(row, row + picture_.width);
    }
  return &picture_;
}

// Frames count from 1 here, entries and views from 0.
std::string WaxEntryAnimation::place(size_t i) const {
  return "entry " + std::to_string(number_) + " view " + std::to_string(view_) + " frame " +
         std::to_string(i + 1) + "/" + std::to_string(frameCount());
}

}  // namespace gfxkit
