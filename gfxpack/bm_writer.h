#pragma once
// The BM coder: the single form, and the multiple form picture by picture.
#include <cstdint>

#include "common/byteio.h"
#include "common/formats/bm.h"
#include "common/picture.h"

namespace gfx {

struct BmWriteFlags {
  int16_t compression = 0;  // always 0: GFXPACK writes no compressed BM data
  uint8_t transparency = bm::kOpaque;  // the header's transparency byte, stored as it stands
};

// floor(log2(value)); 0xFF for 0.
uint8_t log2Floor(uint16_t value);
// All columns of the picture, leftmost first, each bottom pixel first.
void encodeBmColumns(ByteSink& sink, const Picture& picture);
// One complete single-form BM.
void encodeBm(ByteSink& sink, const Picture& picture, const BmWriteFlags& flags);

// A multiple-form BM: the header and the offsets table are placeholders until finish().
class MultipleBmWriter {
 public:
  // A negative frame count is stored as it stands; it has no table and no sub-bitmaps.
  MultipleBmWriter(ByteSink& sink, int16_t frames, uint8_t rate);
  // The next sub-bitmap, with its offset entered in the table.
  void add(const Picture& picture, const BmWriteFlags& flags);
  // Patches the header; returns the length of the file.
  uint64_t finish();

 private:
  ByteSink& sink_;
  int16_t frames_;
  unsigned added_ = 0;
};

}  // namespace gfx
