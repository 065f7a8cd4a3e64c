#pragma once
// The FILM script language, shared by the compiler (GFXPACK) and the script writer (GFXDUMP) so
// that both sides agree on keywords, value words and the text forms of named parameters.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gfx {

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

}  // namespace gfx
