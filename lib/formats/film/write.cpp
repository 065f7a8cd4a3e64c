/*
 * Writes a script as its header, its blocks with their records, and the closing END block. Each
 * block's records are walked twice: once to total their sizes, because the block header comes
 * first and holds the total, and once to write them. Counts and sizes are narrowed to their fields
 * without a check, so the caller must have kept them in range, as encodeFilmFile does.
 */
#include <string_view>

#include "gfxkit/formats/film.h"
#include "lib/core/bytes.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// Text longer than the field is cut and shorter text leaves the remaining bytes alone, so the
// field must already be zeroed.
void putText(uint8_t* field, std::string_view text, size_t width) {
  for (size_t i = 0; i < width && i < text.size(); ++i) field[i] = uint8_t(text[i]);
}

}  // namespace

void encodeFilm(ByteSink& sink, const FilmScript& script) {
  uint8_t header[film::kHeaderSize] = {};
  store16(header + film::kVersionOffset, script.version);
  store16(header + film::kLengthOffset, uint16_t(script.length));
  // The END block is left out of this count; the decoder reads it separately after the counted
  // blocks.
  store16(header + film::kBlockCountOffset, uint16_t(script.blocks.size()));
  sink.write(header, sizeof header);
  for (const FilmBlock& block : script.blocks) {
    uint32_t commandBytes = 0;
    for (const FilmRecord& r : block.records)
      commandBytes += uint32_t(film::kRecordHeaderSize + r.parameterBytes());
    uint8_t b[film::kBlockHeaderSize] = {};
    putText(b + film::kBlockTypeOffset, block.type, film::kBlockTypeSize);
    putText(b + film::kBlockNameOffset, block.name, film::kBlockNameSize);
    // This length includes the block header while the field at kCommandBytesOffset does not: one
    // 8-byte record gives 30 here and 8 there.
    store32(b + film::kBlockLengthOffset, uint32_t(film::kBlockHeaderSize) + commandBytes);
    store16(b + film::kBlockCodeOffset, block.code);
    store16(b + film::kCommandCountOffset, uint16_t(block.records.size()));
    store16(b + film::kCommandBytesOffset, uint16_t(commandBytes));
    sink.write(b, sizeof b);
    for (const FilmRecord& r : block.records) {
      // A script line holds at most 255 characters, so a record stays far below 64 KiB.
      const size_t recordSize = film::kRecordHeaderSize + r.parameterBytes();
      uint8_t* rec = sink.reserve(recordSize).data();
      store16(rec + film::kRecordSizeOffset, uint16_t(recordSize));
      store16(rec + film::kOpcodeOffset, r.opcode);
      if (r.byteForm) {
        // Byte parameters go out unpadded, so an odd count makes an odd record size, by which the
        // decoder recognises this form.
        for (size_t i = 0; i < r.bytes.size(); ++i) rec[film::kParametersOffset + i] = r.bytes[i];
      } else {
        for (size_t i = 0; i < r.params.size(); ++i)
          store16(rec + film::kParametersOffset + 2 * i, uint16_t(r.params[i]));
      }
      sink.commit(recordSize);
    }
  }
  uint8_t end[film::kEndBlockSize] = {};
  putText(end + film::kBlockTypeOffset, script.endType, film::kBlockTypeSize);
  putText(end + film::kBlockNameOffset, script.endName, film::kBlockNameSize);
  // The END block's length is its own 18 bytes, as no records follow it.
  store32(end + film::kBlockLengthOffset, film::kEndBlockSize);
  store16(end + film::kBlockCodeOffset, film::kEndBlockCode);
  sink.write(end, sizeof end);
}

}  // namespace gfxkit
