// The FILM block: compiles a cut-scene script into a FILM.
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/film_tables.h"
#include "common/formats/film.h"
#include "common/text.h"
#include "gfxpack/packer.h"

namespace gfx {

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

  // Builds the whole FILM in memory; a syntax error has been reported when it fails.
  [[nodiscard]] Status compile() {
    std::string lengthWord = readScriptWords(ctx_, makefile_).file(0);
    // FINAL and FILMLENGTH have no value while the length itself is being read.
    std::optional<int16_t> length = filmValue(lengthWord, std::nullopt, ctx_.randomSeed);
    if (!length) return syntax("Bad value: " + lengthWord);
    length_ = *length;

    film_.assign(film::kHeaderSize, 0);
    store16(&film_[film::kVersionOffset], film::kVersion);
    store16(&film_[film::kLengthOffset], uint16_t(length_));

    uint16_t blockCount = 0;
    std::string endName = "UNTITLED";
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
        endName = name;
        break;
      }
      if (compileBlock(*row, name) != kOk) return kFail;
      ++blockCount;
    }

    size_t end = film_.size();
    film_.resize(end + film::kEndBlockSize, 0);
    putText(&film_[end + film::kBlockTypeOffset], "END", film::kBlockTypeSize);
    putText(&film_[end + film::kBlockNameOffset], endName, film::kBlockNameSize);
    store32(&film_[end + film::kBlockLengthOffset], film::kEndBlockSize);
    store16(&film_[end + film::kBlockCodeOffset], film::kEndBlockCode);
    store16(&film_[film::kBlockCountOffset], blockCount);
    return kOk;
  }

  const std::vector<uint8_t>& bytes() const { return film_; }

 private:
  Status syntax(const std::string& message) {
    reportSyntax(ctx_, message);
    return kFail;
  }

  static void putText(uint8_t* field, std::string_view text, size_t width) {
    for (size_t i = 0; i < width && i < text.size(); ++i) field[i] = uint8_t(text[i]);
  }

  // The block header, then its command lines up to and including END.
  Status compileBlock(const FilmStatement& row, const std::string& name) {
    size_t start = film_.size();
    film_.resize(start + film::kBlockHeaderSize, 0);
    putText(&film_[start + film::kBlockTypeOffset], row.keyword.substr(1), film::kBlockTypeSize);
    putText(&film_[start + film::kBlockNameOffset], name, film::kBlockNameSize);
    store16(&film_[start + film::kBlockCodeOffset], uint16_t(-row.code));
    uint32_t commandBytes = 0;
    uint16_t commandCount = 0;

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
      std::vector<int16_t> params;
      for (size_t i = commandLine.first + 1; i < commandLine.words.size(); ++i) {
        std::optional<int16_t> v = filmValue(commandLine.words[i], length_, ctx_.randomSeed);
        if (!v) return syntax("Unrecognized parameters");
        params.push_back(*v);
      }
      if (command && params.size() != command->minParams && params.size() != command->maxParams)
        return syntax("Wrong number of parameters");

      // A script line holds at most 255 characters, so a record stays far below 64 KiB.
      size_t recordSize = film::kRecordHeaderSize + 2 * params.size();
      size_t at = film_.size();
      film_.resize(at + recordSize);
      store16(&film_[at + film::kRecordSizeOffset], uint16_t(recordSize));
      store16(&film_[at + film::kOpcodeOffset], opcode);
      for (size_t i = 0; i < params.size(); ++i)
        store16(&film_[at + film::kParametersOffset + 2 * i], uint16_t(params[i]));
      commandBytes += uint32_t(recordSize);
      ++commandCount;

      if (opcode == film::kOpEnd) {
        store32(&film_[start + film::kBlockLengthOffset], uint32_t(film::kBlockHeaderSize) + commandBytes);
        store16(&film_[start + film::kCommandCountOffset], commandCount);
        store16(&film_[start + film::kCommandBytesOffset], uint16_t(commandBytes));
        return kOk;
      }
    }
  }

  PackerContext& ctx_;
  ScriptReader& makefile_;
  int16_t length_ = 0;
  std::vector<uint8_t> film_;
};

}  // namespace

void runFilmBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (createBlockOutput(ctx, args.file(2), ".flm") != kOk) {
    reportLine(ctx);
    return;
  }
  ctx.console.line("Writing " + fileNameOf(ctx.output));
  FilmCompiler compiler(ctx, makefile);
  if (compiler.compile() != kOk) return;
  writeChecked(ctx, ctx.output, compiler.bytes().data(), compiler.bytes().size());
  // Closed here so that a write the stream buffered and could not flush counts as well; a
  // write error leaves the block failed and the frame deletes the output.
  closeFile(ctx, ctx.output);
  if (takeIoError(ctx) == 0) ctx.blockFailed = false;
}

}  // namespace gfx
