// The script form of a FILM compiled into its records, a line at a time.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gfxkit/formats/film.h"
#include "lib/core/text.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// A makefile line keeps its first 255 characters; its words their first 80.
constexpr size_t kMaxLine = 255;
constexpr size_t kMaxWord = 80;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line as the makefile's line splitter finds them (a '/' begins a word of its
// own; a '-' does not, so negative numbers are words), comment cut and upper-cased, without the
// splitter's limit of four words: a command takes as many parameters as its line holds.
std::vector<std::string> scriptWords(std::string_view line) {
  line = line.substr(0, kMaxLine);
  line = line.substr(0, line.find('#'));
  std::vector<std::string> words;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t begin = i++;
    while (i < line.size() && !isBlank(line[i]) && line[i] != '/') ++i;
    std::string word(line.substr(begin, std::min(i - begin, kMaxWord)));
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    words.push_back(std::move(word));
  }
  return words;
}

bool isSwitch(const std::string& word) { return word[0] == '/'; }

// The k-th word (0-based) that is no switch word; empty when there is none.
std::string fileWord(const std::vector<std::string>& words, size_t k) {
  for (const std::string& w : words)
    if (!isSwitch(w) && k-- == 0) return w;
  return {};
}

}  // namespace

FilmScriptCompiler::Step FilmScriptCompiler::fail(std::string message) {
  error_ = FilmSyntaxError{std::move(message), lines_};
  return step_ = Step::Failed;
}

FilmScriptCompiler::Step FilmScriptCompiler::addLine(std::string_view line) {
  if (step_ != Step::More) return step_;
  ++lines_;
  const std::vector<std::string> words = scriptWords(line);
  switch (expect_) {
    case Expect::Length: {
      const std::string word = fileWord(words, 0);
      // FINAL and FILMLENGTH have no value while the length itself is being read.
      const std::optional<int16_t> length = filmValue(word, std::nullopt, seed_);
      if (!length) return fail("Bad value: " + word);
      script_.version = film::kVersion;
      script_.length = *length;
      expect_ = Expect::Block;
      return step_;
    }
    case Expect::Block:
      return blockLine(words);
    case Expect::Command:
      return commandLine(words);
  }
  return step_;
}

FilmScriptCompiler::Step FilmScriptCompiler::blockLine(const std::vector<std::string>& words) {
  if (std::all_of(words.begin(), words.end(), isSwitch)) return step_ = Step::Done;  // an empty line
  const std::string keyword = fileWord(words, 0);
  const FilmStatement* row = lookupFilmStatement(keyword);
  if (!row) return fail("Unknown keyword " + keyword);
  if (row->code > 0) return fail("Block identifier expected");
  const std::string name = fileWord(words, 1);
  if (name.size() > film::kBlockNameSize) return fail("Filename must be <=8 characters");
  if (row->code == -int(film::kEndBlockCode)) {
    script_.endName = lowerCase(name);
    return step_ = Step::Done;
  }
  FilmBlock& block = script_.blocks.emplace_back();
  block.type = std::string(row->keyword.substr(1));
  block.name = lowerCase(name);
  block.code = uint16_t(-row->code);
  expect_ = Expect::Command;
  return step_;
}

FilmScriptCompiler::Step FilmScriptCompiler::commandLine(const std::vector<std::string>& words) {
  FilmBlock& block = script_.blocks.back();
  const std::string first = fileWord(words, 0);
  FilmRecord record;
  const FilmStatement* command = nullptr;
  if (!first.empty() && first[0] == '"') {
    // A quoted number is a raw opcode with any number of parameters.
    const std::string number = first.size() >= 2 ? first.substr(1, first.size() - 2) : std::string();
    const ParsedInt n = parseInt(number);
    if (!n.ok()) return fail("Invalid number: " + number);
    record.opcode = uint16_t(uint32_t(n.value));
  } else {
    command = lookupFilmStatement(first);
    if (!command) return fail("Unknown keyword " + first);
    if (command->code < 0) return fail("Every block must end with END command");
    record.opcode = uint16_t(command->code);
  }

  // Every word after the command is a parameter, a "/" word as well (it is no value).
  const auto commandWord =
      std::find_if(words.begin(), words.end(), [](const std::string& w) { return !isSwitch(w); });
  const auto params = commandWord == words.end() ? words.end() : commandWord + 1;
  if (params != words.end() && *params == film::kBytesWord) {
    // BYTES: byte parameters, as many as follow (a record of any size, odd ones too).
    record.byteForm = true;
    for (auto w = params + 1; w != words.end(); ++w) {
      const ParsedInt b = parseInt(*w);
      if (!b.ok() || b.value < 0 || b.value > 255) return fail("Unrecognized parameters");
      record.bytes.push_back(uint8_t(b.value));
    }
  } else {
    for (auto w = params; w != words.end(); ++w) {
      const std::optional<int16_t> v = filmValue(*w, script_.length, seed_);
      if (!v) return fail("Unrecognized parameters");
      record.params.push_back(*v);
    }
    if (command && record.params.size() != command->minParams && record.params.size() != command->maxParams)
      return fail("Wrong number of parameters");
  }
  const bool end = record.opcode == film::kOpEnd;
  block.records.push_back(std::move(record));
  if (end) expect_ = Expect::Block;
  return step_;
}

FilmCompiled compileFilmScript(std::string_view text, uint32_t& randomSeed) {
  FilmScriptCompiler compiler(randomSeed);
  size_t pos = 0;
  while (compiler.step() == FilmScriptCompiler::Step::More) {
    // Past the end of the text every line is empty: the script ends within two of them.
    std::string_view line;
    if (pos < text.size()) {
      const size_t end = std::min(text.find('\n', pos), text.size());
      line = text.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    (void)compiler.addLine(line);
  }
  FilmCompiled out;
  out.lines = compiler.lines();
  if (compiler.step() == FilmScriptCompiler::Step::Failed) out.error = compiler.error();
  out.script = std::move(compiler.script());
  return out;
}

}  // namespace gfxkit
