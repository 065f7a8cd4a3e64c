#pragma once
// A FILM cut-scene script as records: what the FILM compiler builds and the FILM coder writes,
// and what the FILM decoder reads back for the script writer.
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

struct FilmRecord {
  uint16_t opcode = 0;
  std::vector<int16_t> params;
  // A record whose parameters are bytes (an odd size, as of a SETRGB record of five bytes): the
  // bytes after the opcode as stored, written instead of params. The script shows them after the
  // word BYTES.
  bool byteForm = false;
  std::vector<uint8_t> bytes;

  size_t parameterBytes() const { return byteForm ? bytes.size() : 2 * params.size(); }
};

struct FilmBlock {
  std::string type;  // VIEW, DELT, ANIM, CUST, PLTT or VOIC, as stored (at most 4 characters)
  std::string name;  // the resource's name, as stored (at most 8 characters)
  uint16_t code = 0;
  std::vector<FilmRecord> records;
};

struct FilmScript {
  uint16_t version = 4;
  int16_t length = 0;  // tenths of a second
  std::vector<FilmBlock> blocks;
  std::string endType = "END";
  std::string endName = "UNTITLED";  // as a script without a >END statement leaves it
};

}  // namespace gfx
