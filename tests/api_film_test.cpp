// FILMs over bytes and the script form in the library: its compiler gives the FILM gfxpack
// writes and the errors gfxpack reports, its writer the lines gfxdump writes; damaged FILMs and
// fields too large for the file come back as results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfxkit/formats/film.h"
#include "support/film_fixtures.h"
#include "support/testkit.h"

namespace {

using gfxkit::CodecError;
using gfxkit::FilmScript;
using testkit::TempDir;
using Row = std::vector<uint8_t>;

Row encoded(const FilmScript& script) {
  gfxkit::VectorSink sink;
  const gfxkit::CodecResult result = gfxkit::encodeFilmFile(sink, script);
  EXPECT_TRUE(result.ok()) << gfxkit::errorMessage(result);
  return sink.take();
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Every kind of command line: named values, seconds, percentages, random words, a raw opcode
// with parameters and one with bytes, switch words, a second block and a named END.
const std::string kScene =
    "100%\n"
    ">view MAIN   # a comment\n"
    "move -1 -2 -3 -4\n"
    "MOVETO 1 2 3 4 5 6 7\n"
    "time final\n"
    "*TIME* filmlength\n"
    "\"12\" 1 2 3\n"
    "CUT FadeToBlack New\n"
    "SOUND On 50% 10 20\n"
    "\"15\" BYTES 1 2 3 4 5\n"
    "LAYER RANDOMX\n"
    "MOVE RANDOMSPEED RANDOMY 0 0\n"
    "END\n"
    ">PLTT\tpal  /x\n"
    "*TIME* 2.5\n"
    "SWITCH On\n"
    "END\n"
    ">END Last\n";
const std::string kSecond = "RANDOM\n>DELT a\n*TIME* 0\nLAYER RANDOM\nEND\n>END\n";

TEST(FilmApi, CompiledScriptsAreTheFilmsGfxpackWrites) {
  TempDir dir;
  testkit::writeText(dir / "make.txt", testkit::crlf("FILM scene\n" + kScene + "\nFILM second\n" + kSecond));
  ASSERT_EQ(
      testkit::gfxpackIn(dir, " make.txt"),
      "Writing SCENE.flm\nWarning: Block VIEW main does not start with *TIME*: the game never runs it file: "
      "SCENE.flm\nWriting SECOND.flm\n");
  // The random words of the second script go on from the first one's draws.
  uint32_t seed = 0;
  const gfxkit::FilmCompiled scene = gfxkit::compileFilmScript(kScene, seed);
  ASSERT_TRUE(scene.ok()) << scene.error->message;
  EXPECT_EQ(scene.lines, 18u);
  EXPECT_EQ(scene.script.blocks.size(), 2u);
  EXPECT_EQ(scene.script.endName, "last");
  EXPECT_EQ(encoded(scene.script), testkit::readFile(dir / "scene.flm"));
  const gfxkit::FilmCompiled second = gfxkit::compileFilmScript(testkit::crlf(kSecond), seed);
  ASSERT_TRUE(second.ok()) << second.error->message;
  EXPECT_EQ(encoded(second.script), testkit::readFile(dir / "second.flm"));
}

TEST(FilmApi, SyntaxErrorsAreThoseGfxpackReports) {
  struct Case {
    std::string script;
    std::string message;
    size_t line;
  };
  const std::vector<Case> cases = {
      {"2.X\n", "Bad value: 2.X", 1},
      {"FINAL\n", "Bad value: FINAL", 1},
      {"1\n>FILM x\n", "Unknown keyword >FILM", 2},
      {"1\nLAYER 3\n", "Block identifier expected", 2},
      {"1\n>DELT ninechars\n", "Filename must be <=8 characters", 2},
      {"1\n>DELT a\n\"X\" 1\n", "Invalid number: X", 3},
      {"1\n>DELT a\n>END\n", "Every block must end with END command", 3},
      {"1\n>DELT a\nLAYER 3/4\n", "Unrecognized parameters", 3},
      {"1\n>DELT a\n\"9\" BYTES 256\n", "Unrecognized parameters", 3},
      {"1\n>DELT a\nMOVE 1 2 3 4 5\n", "Wrong number of parameters", 3},
      // The block runs past the end of the text, into the empty lines that follow it.
      {"1\n>DELT a\nLAYER 1", "Unknown keyword ", 4},
  };
  for (const Case& c : cases) {
    uint32_t seed = 0;
    const gfxkit::FilmCompiled compiled = gfxkit::compileFilmScript(c.script, seed);
    ASSERT_FALSE(compiled.ok()) << c.script;
    EXPECT_EQ(compiled.error->message, c.message) << c.script;
    EXPECT_EQ(compiled.error->line, c.line) << c.script;
    EXPECT_EQ(compiled.lines, c.line) << c.script;
    TempDir dir;
    testkit::writeText(dir / "make.txt", testkit::crlf("FILM bad\n" + c.script));
    EXPECT_EQ(testkit::gfxpackIn(dir, " make.txt"), "Writing BAD.flm\nSyntax: " + c.message + " line: " +
                                                        std::to_string(c.line + 1) + "\nDeleting BAD.flm\n")
        << c.script;
  }
}

TEST(FilmApi, AScriptEndsAtAnEmptyLineOrItsEndLine) {
  uint32_t seed = 0;
  const gfxkit::FilmCompiled blank =
      gfxkit::compileFilmScript("1\n>VIEW v\nEND\n  # only a comment\n>DELT d\n", seed);
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(blank.lines, 4u);
  EXPECT_EQ(blank.script.blocks.size(), 1u);
  EXPECT_EQ(blank.script.endName, "UNTITLED");
  const gfxkit::FilmCompiled named = gfxkit::compileFilmScript("1\n>END Fin\n>VIEW v\n", seed);
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named.lines, 2u);
  EXPECT_EQ(named.script.endName, "fin");
  // Past the text's end the lines are empty: the script ends on the first of them.
  const gfxkit::FilmCompiled open = gfxkit::compileFilmScript("1\r\n>VIEW v\r\nEND", seed);
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(open.lines, 4u);

  // A line at a time: nothing is taken once the script is done.
  gfxkit::FilmScriptCompiler compiler(seed);
  using Step = gfxkit::FilmScriptCompiler::Step;
  EXPECT_EQ(compiler.addLine("3"), Step::More);
  EXPECT_EQ(compiler.addLine(">END"), Step::Done);
  EXPECT_EQ(compiler.addLine(">VIEW v"), Step::Done);
  EXPECT_EQ(compiler.lines(), 2u);
  EXPECT_EQ(compiler.script().length, 3);
}

// What gfxdump writes for a FILM, the writer gives line for line; the lines compile back to the
// FILM. A FILM cut short gives the lines up to the cut, as gfxdump writes them.
TEST(FilmApi, ScriptLinesAreWhatGfxdumpWrites) {
  uint32_t seed = 0;
  const Row film = encoded(gfxkit::compileFilmScript(kScene, seed).script);
  const size_t cutInSecondBlock = film.size() - 18 - 6;
  for (const size_t size : {film.size(), cutInSecondBlock}) {
    SCOPED_TRACE(size);
    const Row bytes(film.begin(), film.begin() + long(size));
    const gfxkit::Decoded<gfxkit::FilmRead> read = gfxkit::decodeFilmFile(bytes);
    EXPECT_EQ(read.ok(), size == film.size());
    const std::vector<std::string> lines = gfxkit::filmScriptLines(*read);
    TempDir dir;
    testkit::writeFile(dir / "scene.flm", bytes);
    (void)testkit::gfxdumpIn(dir, " scene.flm");
    // A damaged FILM is a failed dump, which leaves no makefile; the library still gives the
    // lines of what was read.
    if (size != film.size()) {
      EXPECT_FALSE(std::filesystem::exists(dir / "scene.txt"));
      EXPECT_EQ(lines.back(), "*TIME* 2.5");
      continue;
    }
    EXPECT_EQ(testkit::readText(dir / "scene.txt"),
              "#Generated by GFXDUMP\r\n\r\nFILM scene.FLM\r\n" + joined(lines, "\r\n"));
    EXPECT_EQ(lines[1], ">VIEW main");
    const gfxkit::FilmCompiled back = gfxkit::compileFilmScript(joined(lines, "\n"), seed);
    ASSERT_TRUE(back.ok()) << back.error->message;
    EXPECT_EQ(back.lines, lines.size() - 1);
    EXPECT_EQ(encoded(back.script), film);
  }
  EXPECT_TRUE(gfxkit::filmScriptLines(gfxkit::FilmRead{}).empty());
}

// Every cut is an UnexpectedEof that keeps the blocks and records before it.
TEST(FilmApi, CutAndDamagedFilms) {
  uint32_t seed = 0;
  const FilmScript whole = gfxkit::compileFilmScript(kScene, seed).script;
  const Row film = encoded(whole);
  for (size_t n = 0; n < film.size(); ++n) {
    const gfxkit::Decoded<gfxkit::FilmRead> cut = gfxkit::decodeFilmFile(std::span(film).first(n));
    ASSERT_EQ(cut.result.error, CodecError::UnexpectedEof) << n;
    EXPECT_EQ(cut->haveHeader, n >= 6) << n;
    EXPECT_FALSE(cut->haveEnd) << n;
    const std::vector<gfxkit::FilmBlock>& blocks = cut->script.blocks;
    ASSERT_LE(blocks.size(), whole.blocks.size()) << n;
    for (size_t b = 0; b < blocks.size(); ++b) {
      EXPECT_EQ(blocks[b].name, whole.blocks[b].name) << n;
      ASSERT_LE(blocks[b].records.size(), whole.blocks[b].records.size()) << n;
      for (size_t r = 0; r < blocks[b].records.size(); ++r)
        EXPECT_EQ(blocks[b].records[r].params, whole.blocks[b].records[r].params) << n;
    }
  }
  // A record smaller than its own header; another version than 4.
  Row small = film;
  small[6 + 22] = 3;
  EXPECT_EQ(gfxkit::decodeFilmFile(small).result.error, CodecError::UnexpectedEof);
  Row version = film;
  version[0] = 3;
  const gfxkit::Decoded<gfxkit::FilmRead> other = gfxkit::decodeFilmFile(version);
  EXPECT_TRUE(other.ok());
  EXPECT_EQ(other.result.warning, gfxkit::CodecWarning::FilmVersion);
}

TEST(FilmApi, EncodeRefusesFieldsTheFileCannotHold) {
  auto script = [](auto change) {
    FilmScript s;
    s.blocks.push_back({"DELT", "title", 3, {{3, {0}, false, {}}}});
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    FilmScript script;
    CodecError error;
  };
  const std::vector<Case> cases = {
      {"type of 5", script([](FilmScript& s) { s.blocks[0].type = "DELTA"; }), CodecError::BadMemberName},
      {"name of 9", script([](FilmScript& s) { s.blocks[0].name = "ninechars"; }), CodecError::BadMemberName},
      {"zero in a name", script([](FilmScript& s) { s.blocks[0].name = std::string("a\0b", 3); }),
       CodecError::BadMemberName},
      {"END name of 9", script([](FilmScript& s) { s.endName = "ninechars"; }), CodecError::BadMemberName},
      {"END type of 5", script([](FilmScript& s) { s.endType = "ENDED"; }), CodecError::BadMemberName},
      {"32768 blocks", script([](FilmScript& s) { s.blocks.resize(32768); }), CodecError::SizeOverflow},
      {"record of 65536 bytes", script([](FilmScript& s) { s.blocks[0].records[0].params.resize(32766); }),
       CodecError::SizeOverflow},
      {"records of 65536 bytes", script([](FilmScript& s) { s.blocks[0].records.resize(16384); }),
       CodecError::SizeOverflow},
  };
  for (const Case& c : cases) {
    gfxkit::VectorSink sink;
    EXPECT_EQ(gfxkit::encodeFilmFile(sink, c.script).error, c.error) << c.what;
    EXPECT_EQ(sink.position(), 0u) << c.what;
  }
  // The largest that fit: a record of 65,535 bytes (byte parameters) alone in its block.
  FilmScript largest = script([](FilmScript& s) {
    s.blocks[0].records[0] = {7, {}, true, Row(65531, 1)};
    s.endName = "eightchr";
  });
  const Row bytes = encoded(largest);
  const gfxkit::Decoded<gfxkit::FilmRead> back = gfxkit::decodeFilmFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->script.blocks[0].records[0].bytes.size(), 65531u);
  EXPECT_EQ(back->script.endName, "eightchr");
}

}  // namespace
