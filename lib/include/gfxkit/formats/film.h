#pragma once
// A FILM cut-scene script as records: what the FILM compiler builds and the FILM coder writes,
// and what the FILM decoder reads back for the script writer.
// The FILM decoder: the records of a FILM, as far as they go.
// The FILM coder.
// The FILM script language, shared by the compiler (GFXPACK) and the script writer (GFXDUMP) so
// that both sides agree on keywords, value words and the text forms of named parameters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/result.h"

namespace gfxkit {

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

// What was read: a FILM cut short keeps the blocks and records before the cut.
struct FilmRead {
  FilmScript script;
  bool haveHeader = false;  // the 6-byte header was there
  bool haveEnd = false;     // the END block was there
};

// UnexpectedEof when the records end early or a record's size cannot be right; FilmVersion
// warning for a version other than 4.
CodecResult decodeFilm(ByteSource& source, FilmRead& film);

// The whole FILM: header, every block with its records, the END block.
void encodeFilm(ByteSink& sink, const FilmScript& script);

struct FilmStatement {
  std::string_view keyword;
  int16_t code;  // the opcode; negative for a block keyword, whose blockCode is -code
  uint8_t minParams;
  uint8_t maxParams;
};

// The row whose keyword equals the word's first 20 characters, in table order; null for none.
const FilmStatement* lookupFilmStatement(std::string_view word);

// A parameter or film length: a number, a value word, or seconds ("2.5" is 25 tenths). An
// absent filmLength makes FINAL and FILMLENGTH bad (the length line itself). Random words draw
// from randomSeed. nullopt is a bad value.
std::optional<int16_t> filmValue(std::string_view word, std::optional<int16_t> filmLength,
                                 uint32_t& randomSeed);

// One draw of the random words' generator: a value in 0..n-1.
int32_t filmRandom(uint32_t& seed, uint32_t n);

// The script name of an opcode, or its number between double quotes when it has none.
std::string filmCommandName(uint16_t opcode);
// All parameters of a record as script text, each after one blank, named values where the
// command has them.
std::string filmParameterText(uint16_t opcode, std::span<const int16_t> params);

}  // namespace gfxkit
