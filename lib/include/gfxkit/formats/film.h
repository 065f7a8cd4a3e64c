#pragma once
// A FILM cut-scene script as records: what the FILM compiler builds and the FILM coder writes,
// and what the FILM decoder reads back for the script writer.
// The FILM decoder: the records of a FILM, as far as they go.
// The FILM coder.
// The FILM script language: its compiler and its writer, which agree on keywords, value words
// and the text forms of named parameters.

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

// Decodes the FILM that is all of bytes, as decodeFilm does: UnexpectedEof when the records end
// early or a record's size is below its 4-byte header, a FilmVersion warning for a version
// other than 4. After a fault the value holds what came before it (haveHeader, haveEnd say how
// far the FILM went).
Decoded<FilmRead> decodeFilmFile(std::span<const uint8_t> bytes);

// Writes script as encodeFilm does (the block lengths and byte totals computed), once its
// fields can hold it. Refuses before writing anything: BadMemberName for a block or END type of
// more than 4 characters, a name of more than 8, or either holding a zero byte; SizeOverflow
// for more than 32,767 blocks, more than 65,535 records in a block, a record of more than
// 65,535 bytes or a block whose records take more than 65,535.
CodecResult encodeFilmFile(ByteSink& sink, const FilmScript& script);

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

// An error in a FILM script: the text gfxpack prints after "Syntax: ", and the line it is on
// (1 is the script's first line, the one of its length).
struct FilmSyntaxError {
  std::string message;
  size_t line = 0;
};

// Compiles the script form of a FILM a line at a time, as gfxpack's FILM block reads it from a
// makefile: the film's length on the first line; then blocks, each a keyword line (">DELT name")
// followed by its command lines up to the END command; the script ends at an empty line or at
// the >END line, which may name the END block. A line is taken as the makefile reader takes
// it: its first 255 characters up to a '#', letters in either case. Errors are those gfxpack
// reports ("Bad value: 2.X", "Unknown keyword >FILM", "Wrong number of parameters", ...).
class FilmScriptCompiler {
 public:
  enum class Step { More, Done, Failed };
  // Random words (RANDOMX, RANDOM, ...) draw from randomSeed, which goes on from one script to
  // the next for as long as the caller keeps it.
  explicit FilmScriptCompiler(uint32_t& randomSeed) : seed_(randomSeed) {}
  // Takes the next line. More: the script goes on; Done: it is complete (script()); Failed:
  // error() says why. Once done or failed, lines are no longer taken.
  Step addLine(std::string_view line);
  Step step() const { return step_; }
  // The records so far: complete once done; after a failure, the blocks up to it.
  const FilmScript& script() const { return script_; }
  FilmScript& script() { return script_; }
  const FilmSyntaxError& error() const { return error_; }
  size_t lines() const { return lines_; }  // the lines taken

 private:
  enum class Expect { Length, Block, Command };
  Step fail(std::string message);
  Step blockLine(const std::vector<std::string>& words);
  Step commandLine(const std::vector<std::string>& words);

  uint32_t& seed_;
  Step step_ = Step::More;
  Expect expect_ = Expect::Length;
  FilmScript script_;
  FilmSyntaxError error_;
  size_t lines_ = 0;
};

struct FilmCompiled {
  FilmScript script;  // complete when ok(); after an error, the blocks up to it
  size_t lines = 0;   // the lines the script took, the empty line that ends it included
  std::optional<FilmSyntaxError> error;
  bool ok() const { return !error; }
};

// The script in text, lines ended by LF or CR LF; lines past its end are taken as empty, as the
// makefile reader gives them (the count of lines taken may then pass the text's last by one).
FilmCompiled compileFilmScript(std::string_view text, uint32_t& randomSeed);

// The script form of what was read, line by line, as gfxdump writes it into the FILM block of
// its makefile: the length ("2.5 Seconds"), each block's keyword line (">DELT title") and
// command lines, then the END block's line and an empty line. A FILM cut short gives the lines
// up to the cut: none without the header, no END line without the END block. The lines of a
// FILM gfxpack wrote compile back (FilmScriptCompiler) to its bytes; a block of a type the
// language has no keyword for (XYZW) does not compile.
std::vector<std::string> filmScriptLines(const FilmRead& film);

// The script name of an opcode, or its number between double quotes when it has none.
std::string filmCommandName(uint16_t opcode);
// All parameters of a record as script text, each after one blank, named values where the
// command has them.
std::string filmParameterText(uint16_t opcode, std::span<const int16_t> params);

}  // namespace gfxkit
