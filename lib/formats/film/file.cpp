// Whole FILMs over bytes in memory, their fields checked before they are written.
#include <cstdint>

#include "gfxkit/formats/film.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// The encoder copies text into a zeroed field, so a zero byte inside the text could not be told
// from padding. A text that fills the field exactly passes: 8 characters fit a block name, with no
// terminator after them.
bool fits(const std::string& text, size_t width) {
  return text.size() <= width && text.find('\0') == std::string::npos;
}

}  // namespace

Decoded<FilmRead> decodeFilmFile(std::span<const uint8_t> bytes) {
  Decoded<FilmRead> out;
  SpanSource source(bytes);
  out.result = decodeFilm(source, out.value);
  return out;
}

CodecResult encodeFilmFile(ByteSink& sink, const FilmScript& script) {
  if (!fits(script.endType, film::kBlockTypeSize) || !fits(script.endName, film::kBlockNameSize))
    return CodecResult::fail(CodecError::BadMemberName);
  // The decoder reads the block count as a signed word.
  if (script.blocks.size() > size_t(INT16_MAX)) return CodecResult::fail(CodecError::SizeOverflow);
  // Every block is checked before encodeFilm writes anything, so a refused script leaves the sink
  // untouched.
  for (const FilmBlock& block : script.blocks) {
    if (!fits(block.type, film::kBlockTypeSize) || !fits(block.name, film::kBlockNameSize))
      return CodecResult::fail(CodecError::BadMemberName);
    // The count is stored in 16 bits. Since a record takes at least 4 bytes, the total below is
    // the tighter bound: 16383 bare records make 65532 bytes.
    if (block.records.size() > UINT16_MAX) return CodecResult::fail(CodecError::SizeOverflow);
    uint64_t commandBytes = 0;
    for (const FilmRecord& r : block.records) {
      const uint64_t recordSize = film::kRecordHeaderSize + uint64_t(r.parameterBytes());
      if (recordSize > UINT16_MAX) return CodecResult::fail(CodecError::SizeOverflow);
      commandBytes += recordSize;
    }
    if (commandBytes > UINT16_MAX) return CodecResult::fail(CodecError::SizeOverflow);
  }
  encodeFilm(sink, script);
  return {};
}

}  // namespace gfxkit
