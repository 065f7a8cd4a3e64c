#pragma once
// The sprite cell shared by FME and WAX files: a 24-byte header and the pixels stored column by
// column (leftmost first, each bottom pixel first), plain or with the transparent colour 0
// run-length coded.
#include <cstddef>
#include <cstdint>

#include "common/context.h"
#include "common/datafile.h"
#include "common/picture.h"
#include "common/status.h"

namespace gfx {

struct CellHeader {
  static constexpr size_t kSize = 24;
  static constexpr size_t kOffWidth = 0, kOffHeight = 4, kOffCompressed = 8, kOffDataSize = 12;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t compressed = 0;
  uint32_t dataSize = 0;

  static CellHeader parse(const uint8_t* bytes);
  void store(uint8_t* bytes) const;  // 24 bytes, reserved ones zero
};

// Decoding stops at this many pixels per column.
inline constexpr size_t kColumnDecodeLimit = 5744;

// Worst-case coded size of a column of n pixels.
inline constexpr size_t maxCodedColumn(size_t n) { return n + (n + 126) / 127; }

// Codes one column; out holds maxCodedColumn(n) bytes. Returns the coded bytes written.
size_t encodeColumn(const uint8_t* pixels, size_t n, uint8_t* out);
// Decodes coded bytes into column (capacity bytes; kColumnDecodeLimit + 127 hold every pixel a
// column can give, and pixels beyond capacity are dropped, never written).
// Returns the pixels produced, or -1 when the limit was reached with coded bytes left.
long decodeColumn(const uint8_t* coded, size_t count, uint8_t* column, size_t capacity);

// Writes the header and body at the current position (the cell start), coded when compressed
// is not 0 (that value is stored); leaves the file after the cell. Write errors are the
// caller's to ask for (takeIoError).
void writeCell(ToolContext& ctx, DataFile& file, const Picture& picture, uint32_t compressed);

// The bytes after its header that a cell of this size needs at the least: its column table when
// coded, else all its pixels. A reader refuses a cell whose minimum runs past the file's end.
inline uint64_t cellBodyMinimum(const CellHeader& header, uint16_t width, uint16_t height) {
  return header.compressed == 1 ? uint64_t(width) * 4 : uint64_t(width) * height;
}

// Reads the body of a cell whose header was just read from file, fileSize bytes long; picture
// width, height and pixel buffer are set by the caller. Coded when header.compressed is 1. A damaged cell (a column table
// entry outside the cell or the file, a negative column length) gets one error line naming the
// file ("Damaged cell") and -1. Read errors are the caller's to ask for: a cell cut short by the
// end of the file leaves the I/O flag set, with the columns that are there decoded.
[[nodiscard]] Status readCell(ToolContext& ctx, DataFile& file, uint64_t fileSize, const CellHeader& header,
                              uint64_t cellStart, Picture& picture);

}  // namespace gfx
