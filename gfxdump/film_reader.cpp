// FILM input: the FILM is written back as the script of a packer-makefile FILM block.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/film_tables.h"
#include "common/formats/film.h"
#include "common/text.h"
#include "gfxdump/dumper.h"

namespace gfx {

namespace {

// Tenths of a second as seconds with one decimal; the sign stands in front of the whole.
std::string secondsText(int16_t tenths) {
  int magnitude = std::abs(int(tenths));
  return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

class ScriptWriter {
 public:
  explicit ScriptWriter(DumperContext& ctx) : ctx_(ctx) {}

  void line(std::string_view text) {
    if (ctx_.makefileWanted) writeMakefileLine(ctx_, text);
  }

  // False when the file ended before the bytes asked for.
  bool read(void* buffer, size_t count) { return readChecked(ctx_, ctx_.input, buffer, count) == count; }

  // Writes the script of the whole file; false when the file is cut short or a record's size
  // cannot be right. What was written until then stays.
  bool write() {
    std::array<uint8_t, film::kHeaderSize> header{};
    if (!read(header.data(), header.size())) return false;
    if (load16(&header[film::kVersionOffset]) != film::kVersion)
      ctx_.console.line("Warning: Possibly corrupted FILM " + fileNameOf(ctx_.input));
    line(secondsText(load16s(&header[film::kLengthOffset])) + " Seconds");

    const int16_t blockCount = load16s(&header[film::kBlockCountOffset]);
    for (int b = 0; b < blockCount; ++b)
      if (!writeBlock()) return false;

    std::array<uint8_t, film::kEndBlockSize> end{};
    if (!read(end.data(), end.size())) return false;
    line(">" + fieldText(&end[film::kBlockTypeOffset], film::kBlockTypeSize) + " " +
         fieldText(&end[film::kBlockNameOffset], film::kBlockNameSize));
    line("");
    return true;
  }

 private:
  bool writeBlock() {
    std::array<uint8_t, film::kBlockHeaderSize> block{};
    if (!read(block.data(), block.size())) return false;
    line(">" + fieldText(&block[film::kBlockTypeOffset], film::kBlockTypeSize) + " " +
         fieldText(&block[film::kBlockNameOffset], film::kBlockNameSize));
    // Records are read in sequence by the count; the byte totals are not needed.
    const uint16_t commandCount = load16(&block[film::kCommandCountOffset]);
    for (unsigned c = 0; c < commandCount; ++c) {
      std::array<uint8_t, film::kRecordHeaderSize> record{};
      if (!read(record.data(), record.size())) return false;
      const uint16_t recordSize = load16(&record[film::kRecordSizeOffset]);
      const uint16_t opcode = load16(&record[film::kOpcodeOffset]);
      if (recordSize < film::kRecordHeaderSize) return false;
      const size_t n = (recordSize - film::kRecordHeaderSize) / 2;
      raw_.resize(2 * n);
      if (!read(raw_.data(), raw_.size())) return false;
      params_.resize(n);
      for (size_t i = 0; i < n; ++i) params_[i] = load16s(&raw_[2 * i]);
      std::string text = filmCommandName(opcode) + filmParameterText(opcode, params_);
      if (opcode == film::kOpEnd) text += " #######END OF BLOCK######";
      line(text);
    }
    return true;
  }

  DumperContext& ctx_;
  std::vector<uint8_t> raw_;
  std::vector<int16_t> params_;
};

}  // namespace

FlowEnd unpackFilm(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".flm") != kOk) return FlowEnd::Done;
  ctx.console.line("Processing " + fileNameOf(ctx.input));
  if (ctx.makefileWanted) writeMakefileHeader(ctx, "", false);
  ScriptWriter writer(ctx);
  writer.line("FILM " + shortNameOf(fileNameOf(ctx.input)));
  bool complete = writer.write();
  if (takeIoError(ctx) != 0 || !complete) reportFileError(ctx, "Unexpected EOF", ctx.input);
  return FlowEnd::Done;
}

}  // namespace gfx
