#include <array>
#include <vector>

#include "gfxkit/formats/film.h"
#include "lib/core/bytes.h"
#include "lib/core/text.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

class FilmDecoder {
 public:
  FilmDecoder(ByteSource& source, FilmRead& film) : in_(source), film_(film) {}

  // False when the bytes end before the records do or a record's size cannot be right.
  bool decode(CodecResult& result) {
    std::array<uint8_t, film::kHeaderSize> header{};
    if (!read(header.data(), header.size())) return false;
    film_.haveHeader = true;
    FilmScript& script = film_.script;
    script.version = load16(&header[film::kVersionOffset]);
    if (script.version != film::kVersion) result.warn(CodecWarning::FilmVersion);
    script.length = load16s(&header[film::kLengthOffset]);

    const int16_t blockCount = load16s(&header[film::kBlockCountOffset]);
    for (int b = 0; b < blockCount; ++b)
      if (!decodeBlock()) return false;

    std::array<uint8_t, film::kEndBlockSize> end{};
    if (!read(end.data(), end.size())) return false;
    script.endType = fieldText(&end[film::kBlockTypeOffset], film::kBlockTypeSize);
    script.endName = fieldText(&end[film::kBlockNameOffset], film::kBlockNameSize);
    film_.haveEnd = true;
    return true;
  }

 private:
  bool read(void* buffer, size_t count) { return in_.read(buffer, count) == count && !in_.failed(); }

  bool decodeBlock() {
    std::array<uint8_t, film::kBlockHeaderSize> header{};
    if (!read(header.data(), header.size())) return false;
    FilmBlock& block = film_.script.blocks.emplace_back();
    block.type = fieldText(&header[film::kBlockTypeOffset], film::kBlockTypeSize);
    block.name = fieldText(&header[film::kBlockNameOffset], film::kBlockNameSize);
    block.code = load16(&header[film::kBlockCodeOffset]);
    // Records are read in sequence by the count; the byte totals are not needed.
    const uint16_t commandCount = load16(&header[film::kCommandCountOffset]);
    for (unsigned c = 0; c < commandCount; ++c) {
      std::array<uint8_t, film::kRecordHeaderSize> record{};
      if (!read(record.data(), record.size())) return false;
      const uint16_t recordSize = load16(&record[film::kRecordSizeOffset]);
      if (recordSize < film::kRecordHeaderSize) return false;
      // The game steps from record to record by the size: a record of an odd size holds byte
      // parameters and is kept byte for byte.
      const size_t bytes = recordSize - film::kRecordHeaderSize;
      raw_.resize(bytes);
      if (!read(raw_.data(), raw_.size())) return false;
      FilmRecord& r = block.records.emplace_back();
      r.opcode = load16(&record[film::kOpcodeOffset]);
      if (bytes % 2 != 0) {
        r.byteForm = true;
        r.bytes = raw_;
        continue;
      }
      r.params.resize(bytes / 2);
      for (size_t i = 0; i < bytes / 2; ++i) r.params[i] = load16s(&raw_[2 * i]);
    }
    return true;
  }

  SourceReader in_;
  FilmRead& film_;
  std::vector<uint8_t> raw_;
};

}  // namespace

CodecResult decodeFilm(ByteSource& source, FilmRead& film) {
  film = FilmRead{};
  CodecResult result;
  FilmDecoder decoder(source, film);
  if (!decoder.decode(result)) result.error = CodecError::UnexpectedEof;
  return result;
}

}  // namespace gfxkit
