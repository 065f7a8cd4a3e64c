// The FILM script words: values, statements and the text forms of records.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gfxkit/formats/film.h"

namespace {

using gfxkit::filmValue;

// Values wrap to 16 bits: 70000 - 65536 = 4464. A decimal is ten times the whole part plus one
// digit, added even below zero: 2.55 gives 20 + 5 = 25, -1.5 gives -10 + 5 = -5.
TEST(FilmValue, NumbersWordsAndSeconds) {
  struct Case {
    const char* word;
    // Empty when the word is refused. -32000 is the mark of a bad value, so words that come to it
    // are refused too: $8300 is 33536, and 33536 - 65536 = -32000.
    std::optional<int16_t> value;
  };
  const Case cases[] = {
      {"50", 50},
      {"50%", 50},
      {"-7", -7},
      {"$10", 16},
      {"70000", 4464},
      {"1.5", 15},
      {"2.55", 25},
      {"2.5", 25},
      {"-1.5", -5},
      {"-0.5", 5},
      {"$1.5", 15},
      {"START", 0},
      {"BACKWARDS", -1},
      {"SPECIAL", 128},
      {"[TWELVE]", 12},
      {"FADETOBLACK", 2333},
      {"STAGELEFT", -320},
      {"CENTER", 127},
      {"MIDDLE", 128},
      {"END", 2},
      {"!SOUND", 28},
      {"NEW", 4},
      {"FINISH", 3},
      {"DOUBLERIGHT", 640},
      {".5", std::nullopt},
      {"2.", std::nullopt},
      {"1.-5", std::nullopt},
      {"-32000", std::nullopt},
      {"$8300", std::nullopt},
      {"33536", std::nullopt},
      {"-3200.0", std::nullopt},
      {"", std::nullopt},
      {"%", std::nullopt},
      {"WINDOW", std::nullopt},
      {"START%%", std::nullopt},
      {"start", std::nullopt},
      // Only the first 20 characters count, the "%" among them.
      {"000000000000000000015", 1},
      {"0000000000000000001%", 1},
      {"RANDOMSPEEDXXXXXXXXXX", std::nullopt},
  };
  for (const Case& c : cases) {
    uint32_t seed = 0;
    EXPECT_EQ(filmValue(c.word, int16_t(100), seed), c.value) << c.word;
    // A fixed word must leave the seed alone, or it would shift the random values drawn after it.
    EXPECT_EQ(seed, 0u) << c.word;
  }
}

// FINAL is the length less one, FILMLENGTH the length itself; without a length both are refused,
// not read as 0.
TEST(FilmValue, FinalAndFilmLengthNeedTheLength) {
  uint32_t seed = 0;
  EXPECT_EQ(filmValue("FINAL", int16_t(100), seed), 99);
  EXPECT_EQ(filmValue("FILMLENGTH", int16_t(100), seed), 100);
  EXPECT_EQ(filmValue("FINAL", std::nullopt, seed), std::nullopt);
  EXPECT_EQ(filmValue("FILMLENGTH", std::nullopt, seed), std::nullopt);
  // FINAL of -31999 would be the bad mark.
  EXPECT_EQ(filmValue("FINAL", int16_t(-31999), seed), std::nullopt);
  EXPECT_EQ(filmValue("FILMLENGTH", int16_t(-32000), seed), std::nullopt);
}

TEST(FilmValue, RandomWordsShareOneSequence) {
  const char* words[] = {"RANDOMX", "RANDOMY", "RANDOM", "RANDOMSPEED"};
  // The first draw from seed 0 is 0; RANDOMSPEED takes 3 off its draw, hence -3.
  const int first[] = {0, 0, 0, -3};
  for (int i = 0; i < 4; ++i) {
    uint32_t seed = 0;
    EXPECT_EQ(filmValue(words[i], int16_t(0), seed), first[i]) << words[i];
    EXPECT_EQ(seed, 1u);
  }
  const int second[] = {10, 6, 8};
  for (int i = 0; i < 3; ++i) {
    uint32_t seed = 0;
    // Moves the seed from 0 to 1. The value drawn is 0, yet the check passes, as an optional
    // holding 0 still counts as true.
    ASSERT_TRUE(filmValue("RANDOM", int16_t(0), seed));
    EXPECT_EQ(filmValue(words[i], int16_t(0), seed), second[i]) << words[i];
  }
  // Every draw stays in range, and the same start gives the same run.
  uint32_t a = 0, b = 0;
  for (int i = 0; i < 1000; ++i) {
    std::optional<int16_t> v = filmValue("RANDOMSPEED%", int16_t(0), a);
    ASSERT_TRUE(v);
    EXPECT_GE(*v, -3);
    EXPECT_LE(*v, 3);
    // b advances in step with a, so this also proves that a RANDOMSPEED value takes exactly one
    // draw: 0..6 less 3 is -3..3.
    EXPECT_EQ(gfxkit::filmRandom(b, 7) - 3, *v);
  }
}

TEST(FilmStatements, TableOrderAndLimits) {
  struct Case {
    const char* word;
    int code, min, max;
  };
  const Case cases[] = {
      {"END", 2, 0, 0},     {"*TIME*", 3, 1, 1},   {"TIME", 3, 1, 1},     {"MOVE", 4, 4, 7},
      {"MOVETO", 4, 4, 7},  {"SPEED", 5, 4, 7},    {"LAYER", 6, 1, 1},    {"FRAME", 7, 2, 2},
      {"ANIMATE", 8, 2, 2}, {"CUE", 9, 1, 1},      {"VAR", 10, 2, 2},     {"WINDOW", 11, 4, 4},
      {"SWITCH", 13, 1, 1}, {"????", 14, 2, 2},    {"PALETTE", 15, 1, 1}, {"CUT", 18, 2, 2},
      {"LOOP", 20, 1, 1},   {"PRELOAD", 24, 1, 1}, {"SOUND", 25, 4, 4},   {"STEREO", 28, 7, 7},
      {"!SOUND", 28, 7, 7}, {">END", -1, 0, 0},    {">VIEW", -2, 0, 0},   {">DELT", -3, 0, 0},
      {">ANIM", -3, 0, 0},  {">CUST", -3, 0, 0},   {">PLTT", -4, 0, 0},   {">VOIC", -5, 0, 0},
  };
  for (const Case& c : cases) {
    const gfxkit::FilmStatement* s = gfxkit::lookupFilmStatement(c.word);
    ASSERT_NE(s, nullptr) << c.word;
    // TIME and *TIME* share code and limits, so only the keyword shows which entry was found.
    EXPECT_EQ(s->keyword, c.word);
    EXPECT_EQ(s->code, c.code) << c.word;
    EXPECT_EQ(s->minParams, c.min) << c.word;
    EXPECT_EQ(s->maxParams, c.max) << c.word;
  }
  // The whole word must match, case and spaces included. The quoted number is how filmCommandName
  // writes an opcode without a name, but it is no keyword here.
  for (const char* word : {"SIZE", "END ", "end", ">FILM", "", "\"12\"", "TIMES"})
    EXPECT_EQ(gfxkit::lookupFilmStatement(word), nullptr) << word;
}

TEST(FilmText, RecordLines) {
  struct Case {
    uint16_t opcode;
    std::vector<int16_t> params;
    const char* line;
  };
  // Times are split by division that rounds toward zero: -15 gives -1 and remainder -5, written
  // -1.-5. The names are not the reverse of filmValue: CUT writes 3 as End, while the word END
  // reads as 2. SOUND puts "%" on its second value only when the first is 1.
  const Case cases[] = {
      {12, {1, 2, 3}, "\"12\" 1 2 3"},
      {3, {0}, "*TIME* Start"},
      {3, {35}, "*TIME* 3.5"},
      {3, {40}, "*TIME* 4.0"},
      {3, {-15}, "*TIME* -1.-5"},
      {3, {-5}, "*TIME* 0.-5"},
      {8, {-1, 5}, "ANIMATE Backwards 5"},
      {8, {1, 0}, "ANIMATE Forwards 0"},
      {13, {1}, "SWITCH On"},
      {13, {7}, "SWITCH 7"},
      {18, {2333, 4}, "CUT FadeToBlack New"},
      {18, {99, 7}, "CUT 99 7"},
      {18, {1, 3}, "CUT Swap End"},
      {25, {1, 50, 10, 20}, "SOUND On 50% 10 20"},
      {25, {0, 5, 6, 7}, "SOUND Off 5 6 7"},
      {25, {1, 50, 10, 20, 255}, "SOUND On 50% 10 20 Right"},
      {25, {1, 50, 10, 20, 128, 9}, "SOUND On 50% 10 20 Center 9"},
      {25, {2, 50, 10, 20}, "SOUND 2 50 10 20"},
      {4, {1, -2, 3, 4}, "MOVE 1 -2 3 4"},
      {2, {}, "END"},
      {28, {1, 2, 3, 4, 5, 6, 7}, "STEREO 1 2 3 4 5 6 7"},
      {0, {}, "\"0\""},
      {65535, {5}, "\"65535\" 5"},
      {11, {}, "WINDOW"},
      // Fewer parameters than the named form uses: only what is there.
      {3, {}, "*TIME*"},
      {8, {}, "ANIMATE"},
      {13, {}, "SWITCH"},
      {18, {21}, "CUT FadeUpDown"},
      {25, {}, "SOUND"},
      {25, {1}, "SOUND On"},
      {25, {1, 50}, "SOUND On 50%"},
      {25, {1, 50, 10}, "SOUND On 50% 10"},
  };
  // The parameter text brings a space before each value, so the parts join directly and an empty
  // list leaves the bare name.
  for (const Case& c : cases)
    EXPECT_EQ(gfxkit::filmCommandName(c.opcode) + gfxkit::filmParameterText(c.opcode, c.params), c.line);
}

TEST(FilmText, EveryParameterOfALongRecord) {
  std::vector<int16_t> params;
  std::string expected = "\"12\"";
  for (int i = 0; i < 40; ++i) {
    // Runs from -20000 to 39 * 1000 - 20000 = 19000, which fits int16_t. Forty values are far
    // above the statement table's largest limit of 7, so a cut at that limit would show.
    params.push_back(int16_t(i * 1000 - 20000));
    expected += " " + std::to_string(i * 1000 - 20000);
  }
  EXPECT_EQ(gfxkit::filmCommandName(12) + gfxkit::filmParameterText(12, params), expected);
}

}  // namespace
