#pragma once
// The BM coder: the single form, and the multiple form picture by picture.
#include <cstdint>

#include "common/byteio.h"
#include "common/formats/bm.h"
#include "common/picture.h"

namespace gfx {

struct BmWriteFlags {
  uint8_t compression = bm::kPlain;    // single BMs: bm::kRle or bm::kZeroRuns codes the columns
  uint8_t transparency = bm::kOpaque;  // the header's transparency byte, stored as it stands
};

// floor(log2(value)); 0xFF for 0.
uint8_t log2Floor(uint16_t value);
// All columns of the picture, leftmost first, each bottom pixel first.
void encodeBmColumns(ByteSink& sink, const Picture& picture);
// Codes one column (n pixels) with bm::kRle or bm::kZeroRuns; out holds 2 * n bytes at the
// least. Returns the bytes written. The same pixels always give the same bytes.
size_t encodeBmColumn(const uint8_t* pixels, size_t n, uint8_t compression, uint8_t* out);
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
