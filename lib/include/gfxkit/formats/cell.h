#pragma once
// The sprite cell shared by FME and WAX files: a 24-byte header and the pixels stored column by
// column (leftmost first, each bottom pixel first), plain or with the transparent colour 0
// run-length coded. Cell: one cell over bytes, both ways.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

struct CellHeader {
  static constexpr size_t kSize = 24;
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

// The most bytes a cell of this size takes, header included.
inline constexpr uint64_t maxCellBytes(uint16_t width, uint16_t height, uint32_t compressed) {
  return CellHeader::kSize +
         (compressed != 0 ? uint64_t(width) * (4 + maxCodedColumn(height)) : uint64_t(width) * height);
}

// Codes one column; out holds maxCodedColumn(n) bytes. Returns the coded bytes written.
size_t encodeColumn(const uint8_t* pixels, size_t n, uint8_t* out);
// Decodes coded bytes into column (capacity bytes; kColumnDecodeLimit + 127 hold every pixel a
// column can give, and pixels beyond capacity are dropped, never written).
// Returns the pixels produced, or -1 when the limit was reached with coded bytes left.
long decodeColumn(const uint8_t* coded, size_t count, uint8_t* column, size_t capacity);

// Writes the header and body at the sink's position (the cell start), coded when compressed is
// not 0 (that value is stored); the header and the column table are patched in at the end.
void encodeCell(ByteSink& sink, const Picture& picture, uint32_t compressed);

// The bytes after its header that a cell of this size needs at the least: its column table when
// coded, else all its pixels. A reader refuses a cell whose minimum runs past the file's end.
inline uint64_t cellBodyMinimum(const CellHeader& header, uint16_t width, uint16_t height) {
  return header.compressed != 0 ? uint64_t(width) * 4 : uint64_t(width) * height;
}

// The header of the cell at cellStart; ReadFault when the bytes cannot hold it.
CodecResult readCellHeader(ByteSource& source, uint64_t cellStart, CellHeader& header);
// ReadFault when the bytes cannot hold the least body of the cell (cellBodyMinimum).
CodecResult checkCellBody(const ByteSource& source, uint64_t cellStart, const CellHeader& header);
// Decodes the body of the cell at cellStart into picture, whose size and pixel buffer the caller
// has set from the header; coded when header.compressed is not 0 (as the game's renderer reads
// it). Coded columns are decoded as the game does, each from its own table entry until height
// pixels are out: entries may share bytes and run in any order. A table entry outside the file
// is DamagedCell; a cell cut short by the end of the bytes is ReadFault, with what is there
// decoded; a piece that runs past a column's height is cut there with a ColumnLength warning.
CodecResult decodeCellBody(ByteSource& source, const CellHeader& header, uint64_t cellStart,
                           Picture& picture);

// A cell whole, for the file coders: its picture and its compressed field as stored (0 plain,
// any other value coded columns).
struct Cell {
  Picture picture;
  uint32_t compressed = 1;
};

// The cell that starts at offset in bytes; the picture gets the built-in palette (a cell holds
// none). ReadFault when its header, its column table or its least body lies past the bytes, or
// a column runs past them (what is there is decoded); DamagedCell for a column table entry
// outside the bytes; LowMemory or TooLarge when the limits refuse its picture, before anything
// is allocated. ColumnLength warnings come with a good result.
Decoded<Cell> decodeCell(std::span<const uint8_t> bytes, uint64_t offset = 0,
                         const DecodeLimits& limits = {});
// Why the cell cannot be written (its pixels do not fill its size, it is true colour, or it is
// too large for the 32-bit sizes), empty when it can.
std::string_view cellFault(const Cell& cell);
// The cell's header and body; empty when cellFault refuses it.
std::vector<uint8_t> encodeCell(const Cell& cell);
// The same into sink; false, with the sink untouched, when cellFault refuses it.
[[nodiscard]] bool encodeCell(ByteSink& sink, const Cell& cell);

}  // namespace gfxkit
