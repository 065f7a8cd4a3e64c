/*
 * Translates between the words of a film script and the numbers of its records, in both
 * directions. Reading goes through lookupFilmStatement for keywords and filmValue for parameters;
 * writing goes through filmCommandName and filmParameterText. The constant tables are searched
 * from the front, so the first match wins and the order of rows matters. Comparison is exact and
 * the table words are in capitals, so words to be read must arrive in capitals too. The one state
 * that changes is the caller's random seed, which moves on with each random word.
 */
#include <array>

#include "gfxkit/formats/film.h"
#include "lib/core/text.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// Words are cut to this many characters before any comparison, so whatever follows the twentieth
// has no effect.
constexpr size_t kWordLimit = 20;

// Positive codes are opcodes and negative ones belong to the block headings. Opcodes 3, 4 and 28
// appear twice; the earlier row supplies the name when a record is written out, so new aliases
// belong after it.
constexpr std::array<FilmStatement, 28> kFilmStatements{{
    {"END", 2, 0, 0},      {"*TIME*", 3, 1, 1},  {"MOVE", 4, 4, 7},    {"SPEED", 5, 4, 7},
    {"LAYER", 6, 1, 1},    {"FRAME", 7, 2, 2},   {"ANIMATE", 8, 2, 2}, {"CUE", 9, 1, 1},
    {"VAR", 10, 2, 2},     {"WINDOW", 11, 4, 4}, {"SWITCH", 13, 1, 1}, {"????", 14, 2, 2},
    {"PALETTE", 15, 1, 1}, {"CUT", 18, 2, 2},    {"LOOP", 20, 1, 1},   {"PRELOAD", 24, 1, 1},
    {"SOUND", 25, 4, 4},   {"STEREO", 28, 7, 7}, {"TIME", 3, 1, 1},    {"!SOUND", 28, 7, 7},
    {"MOVETO", 4, 4, 7},   {">END", -1, 0, 0},   {">VIEW", -2, 0, 0},  {">DELT", -3, 0, 0},
    {">ANIM", -3, 0, 0},   {">CUST", -3, 0, 0},  {">PLTT", -4, 0, 0},  {">VOIC", -5, 0, 0},
}};

// Final and FilmLength yield a value only when the caller knows the film's length.
enum class ValueKind : uint8_t { Fixed, Final, FilmLength, Random };

struct FilmValueWord {
  std::string_view word;
  int16_t value;  // Fixed: the value; Random: the range n
  ValueKind kind = ValueKind::Fixed;
  int16_t offset = 0;  // added to a random draw
};

// Command names stand here as well, so a parameter may be given as the word for an opcode.
constexpr std::array<FilmValueWord, 75> kFilmValues{{
    {"NORMAL", 0},
    {"SPECIAL", 128},
    {"STRANGE", 64},
    {"START", 0},
    {"OFF", 0},
    {"ON", 1},
    {"FORWARDS", 1},
    {"BACKWARDS", -1},
    {"SET", 0},
    {"FINAL", 0, ValueKind::Final},
    {"FILMLENGTH", 0, ValueKind::FilmLength},
    {"RANDOMX", 320, ValueKind::Random},
    {"RANDOMY", 200, ValueKind::Random},
    {"RANDOM", 256, ValueKind::Random},
    {"RANDOMSPEED", 7, ValueKind::Random, -3},
    {"END", 2},
    {"*TIME*", 3},
    {"TIME", 3},
    {"MOVE", 4},
    {"MOVETO", 4},
    {"SPEED", 5},
    {"LAYER", 6},
    {"FRAME", 7},
    {"ANIMATE", 8},
    {"CUE", 9},
    {"VAR", 10},
    {"SIZE", 11},
    {"[TWELVE]", 12},
    {"SWITCH", 13},
    {"????", 14},
    {"PALETTE", 15},
    {"[SIXTEEN]", 16},
    {"[SEVENTEEN]", 17},
    {"CUT", 18},
    {"[NINETEEN]", 19},
    {"LOOP", 20},
    {"[TWENTYONE]", 21},
    {"[TWENTYTWO]", 22},
    {"[TWENTYTHREE]", 23},
    {"PRELOAD", 24},
    {"SOUND", 25},
    {"[TWENTYSIX]", 26},
    {"[TWENTYSEVEN]", 27},
    {"!SOUND", 28},
    {"STEREO", 28},
    {"LEFT", 0},
    {"CENTERLEFT", 63},
    {"MIDDLELEFT", 64},
    {"CENTER", 127},
    {"MIDDLE", 128},
    {"CENTERRIGHT", 191},
    {"MIDDLERIGHT", 192},
    {"RIGHT", 255},
    {"ABOVE", -200},
    {"BELOW", 200},
    {"DOUBLEABOVE", -400},
    {"DOUBLEBELOW", 400},
    {"STAGELEFT", -320},
    {"STAGERIGHT", 320},
    {"DOUBLELEFT", -640},
    {"DOUBLERIGHT", 640},
    {"SWAP", 1},
    {"CLEAR", 2},
    {"DIRTY", 3},
    {"FADERIGHT", 12},
    {"FADELEFT", 13},
    {"FADEUP", 14},
    {"FADEDOWN", 15},
    {"FADEUPDOWN", 21},
    {"STOP", 23},
    {"FADETOBLACK", 2333},
    {"LOAD", 1},
    {"OLD", 2},
    {"FINISH", 3},
    {"NEW", 4},
}};

struct NamedValue {
  int16_t value;
  std::string_view text;
};

// Each text carries its own leading space, so it can be appended to a command name or to earlier
// parameters as it is.
constexpr std::array<NamedValue, 3> kAnimateNames{{{0, " Off"}, {1, " Forwards"}, {-1, " Backwards"}}};
constexpr std::array<NamedValue, 2> kSwitchNames{{{0, " Off"}, {1, " On"}}};
constexpr std::array<NamedValue, 10> kCutFirstNames{{{1, " Swap"},
                                                     {2, " Clear"},
                                                     {3, " Dirty"},
                                                     {12, " FadeRight"},
                                                     {13, " FadeLeft"},
                                                     {14, " FadeUp"},
                                                     {15, " FadeDown"},
                                                     {21, " FadeUpDown"},
                                                     {23, " Stop"},
                                                     {2333, " FadeToBlack"}}};
constexpr std::array<NamedValue, 3> kCutSecondNames{{{2, " Old"}, {3, " End"}, {4, " New"}}};
constexpr std::array<NamedValue, 4> kSoundPositionNames{
    {{0, " Left"}, {127, " Center"}, {128, " Center"}, {255, " Right"}}};

std::string plain(int16_t v) { return " " + std::to_string(v); }

// A value without a name falls back to its number, so no parameter is dropped from the text.
template <size_t N>
std::string named(const std::array<NamedValue, N>& names, int16_t v) {
  for (const NamedValue& n : names)
    if (n.value == v) return std::string(n.text);
  return plain(v);
}

std::optional<int16_t> wordValue(const FilmValueWord& w, std::optional<int16_t> filmLength, uint32_t& seed) {
  switch (w.kind) {
    case ValueKind::Fixed:
      return w.value;
    case ValueKind::Final:
      if (!filmLength) return std::nullopt;
      // The length is in tenths of a second, so a film of 100 tenths has 99 as its final value.
      return int16_t(*filmLength - 1);
    case ValueKind::FilmLength:
      return filmLength;
    case ValueKind::Random:
      // The draw runs from 0 to the range less one: RANDOMSPEED draws 0 to 6 and adds -3, giving
      // -3 to 3.
      return int16_t(filmRandom(seed, uint32_t(w.value)) + w.offset);
  }
  return std::nullopt;
}

// Tries an integer, then a table word, then seconds with a decimal point; nullopt means none of
// them matched or a film length was needed and absent.
std::optional<int16_t> rawValue(std::string_view word, std::optional<int16_t> filmLength, uint32_t& seed) {
  // The value is reduced to its low 16 bits and not refused when too large: 65535 becomes -1.
  if (ParsedInt n = parseInt(word); n.ok()) return int16_t(uint16_t(uint32_t(n.value)));
  for (const FilmValueWord& w : kFilmValues)
    if (w.word == word) return wordValue(w, filmLength, seed);
  size_t dot = word.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // Seconds: the integer part and the one digit of tenths after the first dot.
  ParsedInt whole = parseInt(word.substr(0, dot));
  // A word ending in its dot gives an empty piece here, as substr accepts a start equal to the
  // length. Further digits are ignored.
  ParsedInt tenth = parseInt(word.substr(dot + 1, 1));
  if (!whole.ok() || !tenth.ok()) return std::nullopt;
  // 12.57 gives 12 * 10 + 5 = 125 tenths. Unsigned arithmetic makes a large number wrap, where
  // signed arithmetic could overflow.
  return int16_t(uint16_t(uint32_t(whole.value) * 10u + uint32_t(tenth.value)));
}

}  // namespace

// The result points into the constant table and stays valid for the whole run; it is null for an
// unknown keyword.
const FilmStatement* lookupFilmStatement(std::string_view word) {
  word = word.substr(0, kWordLimit);
  for (const FilmStatement& s : kFilmStatements)
    if (s.keyword == word) return &s;
  return nullptr;
}

// Steps the seed modulo 2^32, then scales it to 0 .. n-1 by taking the high half of a 64-bit
// product. From seed 0 with n = 256 the first draw is 0 (seed 1) and the second 8 (seed
// 134775814).
int32_t filmRandom(uint32_t& seed, uint32_t n) {
  seed = seed * 134775813u + 1u;
  return int32_t((uint64_t(seed) * n) >> 32);
}

std::optional<int16_t> filmValue(std::string_view word, std::optional<int16_t> filmLength,
                                 uint32_t& randomSeed) {
  word = word.substr(0, kWordLimit);
  // filmParameterText writes a sound's second parameter with a percent sign, so 80% must read back
  // as 80. One sign is removed, after the cut to the word limit.
  if (!word.empty() && word.back() == '%') word.remove_suffix(1);
  std::optional<int16_t> v = rawValue(word, filmLength, randomSeed);
  // This number is reserved as a mark of failure, so it is refused even when a script spells it
  // out.
  if (v && *v == film::kBadValue) return std::nullopt;
  return v;
}

std::string filmCommandName(uint16_t opcode) {
  // The first keyword of the opcode: "TIME", "!SOUND" and "MOVETO" come after the names a
  // script is written with.
  for (const FilmStatement& s : kFilmStatements)
    if (s.code > 0 && s.code == opcode) return std::string(s.keyword);
  // An opcode without a keyword is written as its number in quotes, such as "12", so the record
  // still gets a line.
  return "\"" + std::to_string(opcode) + "\"";
}

// Builds the names of the leading parameters first, then appends the rest as numbers from
// firstPlain on. Each parameter brings its leading space, and a record without parameters gives an
// empty string.
std::string filmParameterText(uint16_t opcode, std::span<const int16_t> p) {
  std::string text;
  size_t firstPlain = 0;  // 0-based index of the first parameter written as a plain number
  const size_t n = p.size();
  // A named form covers only the parameters the record holds.
  switch (opcode) {
    case film::kOpTime:
      if (n >= 1) {
        if (p[0] == 0)
          text = " Start";
        else
          text = " " + std::to_string(p[0] / 10) + "." + std::to_string(p[0] % 10);
      }
      // This may exceed the number of parameters held; the closing loop then has nothing to do.
      firstPlain = 1;
      break;
    case film::kOpAnimate:
      if (n >= 1) text = named(kAnimateNames, p[0]);
      firstPlain = 1;
      break;
    case film::kOpSwitch:
      if (n >= 1) text = named(kSwitchNames, p[0]);
      firstPlain = 1;
      break;
    case film::kOpCut:
      if (n >= 1) text = named(kCutFirstNames, p[0]);
      if (n >= 2) text += named(kCutSecondNames, p[1]);
      firstPlain = 2;
      break;
    case film::kOpSound:
      firstPlain = 1;
      if (n == 0) break;
      // Only a first value of 1 gives the following parameters their special forms: 1, 80, 0, 0,
      // 255 becomes " On 80% 0 0 Right". After 0 or another value they are plain numbers.
      if (p[0] == 0) {
        text = " Off";
      } else if (p[0] == 1) {
        text = " On";
        if (n >= 2) text += " " + std::to_string(p[1]) + "%";
        if (n >= 3) text += plain(p[2]);
        if (n >= 4) text += plain(p[3]);
        if (n >= 5) text += named(kSoundPositionNames, p[4]);
        firstPlain = 5;
      } else {
        text = plain(p[0]);
      }
      break;
    default:
      break;
  }
  for (size_t i = firstPlain; i < n; ++i) text += plain(p[i]);
  return text;
}

}  // namespace gfxkit
