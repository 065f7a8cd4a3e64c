// The FILM block: compiles a cut-scene script into a FILM.
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/film.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// The words of a script line, normalised, as the line splitter finds them with dashIsSwitch
// off (so negative numbers are words), without its limit of four words: a command takes as
// many parameters as its line holds.
struct ScriptLine {
  std::vector<std::string> words;  // every word, switch words ("/...") included
  size_t first = 0;                // the first file word; words.size() when there is none

  bool empty() const { return first == words.size(); }
  std::string file(size_t k) const {  // the k-th file word (0-based), switch words skipped
    for (size_t i = first, seen = 0; i < words.size(); ++i)
      if (words[i][0] != '/' && seen++ == k) return words[i];
    return {};
  }
};

ScriptLine readScriptWords(PackerContext& ctx, ScriptReader& makefile) {
  std::string line;
  readScriptLine(ctx, makefile, line, true);
  ScriptLine result;
  size_t column = 1;
  while (column <= line.size()) {
    size_t next = 0;
    std::string word = nextWord(line, column, next);
    if (word.empty()) break;
    result.words.push_back(word.substr(0, ArgList::kMaxWord));
    column = next;
  }
  while (result.first < result.words.size() && result.words[result.first][0] == '/') ++result.first;
  return result;
}

class FilmCompiler {
 public:
  FilmCompiler(PackerContext& ctx, ScriptReader& makefile) : ctx_(ctx), makefile_(makefile) {}

  // Builds the whole FILM's records; a syntax error has been reported when it fails.
  [[nodiscard]] Status compile() {
    std::string lengthWord = readScriptWords(ctx_, makefile_).file(0);
    // FINAL and FILMLENGTH have no value while the length itself is being read.
    std::optional<int16_t> length = filmValue(lengthWord, std::nullopt, ctx_.randomSeed);
    if (!length) return syntax("Bad value: " + lengthWord);
    script_.version = film::kVersion;
    script_.length = *length;

    for (;;) {
      ScriptLine blockLine = readScriptWords(ctx_, makefile_);
      if (blockLine.empty()) break;  // an empty line ends the script
      const std::string keyword = blockLine.file(0);
      const FilmStatement* row = lookupFilmStatement(keyword);
      if (!row) return syntax("Unknown keyword " + keyword);
      if (row->code > 0) return syntax("Block identifier expected");
      std::string name = blockLine.file(1);
      if (name.size() > film::kBlockNameSize) return syntax("Filename must be <=8 characters");
      name = lowerCase(name);
      if (row->code == -int(film::kEndBlockCode)) {
        script_.endName = name;
        break;
      }
      if (compileBlock(*row, name) != kOk) return kFail;
    }
    return kOk;
  }

  const FilmScript& script() const { return script_; }

 private:
  Status syntax(const std::string& message) {
    reportSyntax(ctx_, message);
    return kFail;
  }

  // The block header, then its command lines up to and including END.
  Status compileBlock(const FilmStatement& row, const std::string& name) {
    FilmBlock& block = script_.blocks.emplace_back();
    block.type = std::string(row.keyword.substr(1));
    block.name = name;
    block.code = uint16_t(-row.code);

    for (;;) {
      const ScriptLine commandLine = readScriptWords(ctx_, makefile_);
      const std::string first = commandLine.file(0);
      uint16_t opcode = 0;
      const FilmStatement* command = nullptr;
      if (!first.empty() && first[0] == '"') {
        // A quoted number is a raw opcode with any number of parameters.
        std::string number = first.size() >= 2 ? first.substr(1, first.size() - 2) : std::string();
        ParsedInt n = parseInt(number);
        if (!n.ok()) return syntax("Invalid number: " + number);
        opcode = uint16_t(uint32_t(n.value));
      } else {
        command = lookupFilmStatement(first);
        if (!command) return syntax("Unknown keyword " + first);
        if (command->code < 0) return syntax("Every block must end with END command");
        opcode = uint16_t(command->code);
      }

      // Every word after the command is a parameter, a "/" word as well (it is no value).
      FilmRecord record;
      record.opcode = opcode;
      const size_t firstParam = commandLine.first + 1;
      if (firstParam < commandLine.words.size() && commandLine.words[firstParam] == film::kBytesWord) {
        // BYTES: byte parameters, as many as follow (a record of any size, odd ones too).
        record.byteForm = true;
        for (size_t i = firstParam + 1; i < commandLine.words.size(); ++i) {
          const ParsedInt b = parseInt(commandLine.words[i]);
          if (!b.ok() || b.value < 0 || b.value > 255) return syntax("Unrecognized parameters");
          record.bytes.push_back(uint8_t(b.value));
        }
        block.records.push_back(std::move(record));
        if (opcode == film::kOpEnd) return kOk;
        continue;
      }
      for (size_t i = firstParam; i < commandLine.words.size(); ++i) {
        std::optional<int16_t> v = filmValue(commandLine.words[i], script_.length, ctx_.randomSeed);
        if (!v) return syntax("Unrecognized parameters");
        record.params.push_back(*v);
      }
      if (command && record.params.size() != command->minParams && record.params.size() != command->maxParams)
        return syntax("Wrong number of parameters");
      block.records.push_back(std::move(record));
      if (opcode == film::kOpEnd) return kOk;
    }
  }

  PackerContext& ctx_;
  ScriptReader& makefile_;
  FilmScript script_;
};

}  // namespace

Status runFilmBlock(PackerContext& ctx, Block& block) {
  if (createBlockOutput(ctx, block, block.args.file(2), ".flm") != kOk) return failLine(ctx);
  DataFile& output = block.output;
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(output));
  FilmCompiler compiler(ctx, block.makefile);
  if (compiler.compile() != kOk) return kFail;
  // The game runs a block from its *TIME* command on.
  for (const FilmBlock& block : compiler.script().blocks)
    if (block.records.empty() || block.records.front().opcode != film::kOpTime)
      reportFileWarning(
          ctx,
          "Block " + block.type + " " + block.name + " does not start with *TIME*: the game never runs it",
          fileNameOf(output));
  encodeFilm(output, compiler.script());
  // Closed here so that a write the system could not take counts as well; a write error
  // leaves the block failed, without a message, and the frame deletes the output.
  (void)output.close();
  return output.failed() ? kFail : kOk;
}

}  // namespace gfxkit
