/*
 * Reads makefile text line by line, runs the MESSAGE and SET statements, and settles where a block
 * of lines ends. A ScriptReader holds the whole text; readScriptLine takes lines from it and
 * counts them in ctx.lineNumber, which the report functions print. Whoever steps back with unread
 * must take one off that count, or later errors name the wrong line. In the DOS console only an
 * empty line ends a block; the default console also heeds comment lines, lines of blanks and a
 * following statement.
 */
#include "cli/script.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/datafile.h"
#include "cli/dosnames.h"
#include "cli/file_kind.h"
#include "cli/names.h"

namespace gfxkit {

bool ScriptReader::open(ToolContext& ctx, std::string_view dosName) {
  // Opened as every input is, so that the run knows it reads this file.
  // The rebuild notes a makefile as its own run's (runMakefileUnit), not as what the run that
  // names it read.
  DataFile file;
  // The log is put back before the result is looked at, so a failed open does not leave the run
  // without one.
  RunLog* const log = ctx.log;
  ctx.log = nullptr;
  const bool opened = openExact(ctx, file, dosName);
  ctx.log = log;
  if (!opened) return false;
  std::string text(size_t(file.size()), '\0');
  // A short read fails the open. The members are set only after it, so a reader that fails to open
  // keeps its earlier text and position.
  if (file.read(0, {reinterpret_cast<uint8_t*>(text.data()), text.size()}) != text.size()) return false;
  text_ = std::make_shared<const std::string>(std::move(text));
  pos_ = lastPos_ = 0;
  folder_ = file.nativePath().parent_path();
  path_ = file.nativePath();
  return true;
}

void ScriptReader::openText(std::string text) {
  text_ = std::make_shared<const std::string>(std::move(text));
  pos_ = lastPos_ = 0;
}

// The text "A\r\nB" gives "A" and moves pos_ to 3, then gives "B" and moves it to 4, the end. From
// there the result is an empty string, as for an empty line, so callers ask atEnd to tell them
// apart.
std::string ScriptReader::nextLine() {
  if (atEnd()) return {};
  const std::string& text = *text_;
  size_t end = text.find('\n', pos_);
  size_t stop = end == std::string::npos ? text.size() : end;
  std::string line = text.substr(pos_, stop - pos_);
  lastPos_ = pos_;
  pos_ = end == std::string::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void readScriptLine(ToolContext& ctx, ScriptReader& file, std::string& line, bool normalise) {
  line = file.nextLine();
  // The reader already stands past the whole line, so what is cut off beyond 255 characters is
  // lost, not given as a next line.
  if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
  ++ctx.lineNumber;
  if (normalise) stripCommentAndUpcase(line);
}

void skipBlock(ToolContext& ctx, ScriptReader& file) {
  std::string line;
  while (!file.atEnd()) {
    readScriptLine(ctx, file, line, false);
    if (line.empty()) return;
    if (ctx.dos()) continue;
    if (isBlankLine(line)) return;
    if (isStatementLine(line)) {
      file.unread();
      --ctx.lineNumber;
      return;
    }
  }
}

bool isCommentLine(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool isStatementLine(std::string_view line) {
  static constexpr std::string_view kKeywords[] = {"SIMPLE", "FRAME", "ANIMATED", "SWITCH", "DELT", "ANIM",
                                                   "FILM",   "LFD",   "GOB",      "CMP",    "FNT",  "FONT",
                                                   "WAX",    "SET",   "MAKE",     "SHEET"};
  std::string text(line);
  stripCommentAndUpcase(text);
  size_t next = 0;
  const std::string keyword = nextWord(text, 0, next);
  if (keyword == "MESSAGE") return true;
  if (std::find(std::begin(kKeywords), std::end(kKeywords), keyword) == std::end(kKeywords)) return false;
  // A keyword alone may be a member line: "wax hero.wax" starts a statement, "wax" does not.
  return !nextWord(text, next, next).empty();
}

void readBlockLine(ToolContext& ctx, ScriptReader& file, std::string& line, bool normalise) {
  do {
    readScriptLine(ctx, file, line, false);
  } while (!ctx.dos() && isCommentLine(line) && !file.atEnd());
  // The loop also stops on a comment that is the file's last line; emptied, it reads as the
  // block's end.
  if (!ctx.dos() && isCommentLine(line)) line.clear();
  if (normalise) stripCommentAndUpcase(line);
}

bool expectBlockEnd(ToolContext& ctx, ScriptReader& file, size_t lines) {
  if (ctx.dos()) return true;
  std::string line;
  while (!file.atEnd()) {
    readScriptLine(ctx, file, line, false);
    if (isCommentLine(line)) continue;
    if (isBlankLine(line)) return true;
    // The error is reported before the count goes back, so it names the statement's own line. The
    // result is still true, as the block before it has all its lines.
    if (isStatementLine(line)) {
      ctx.console.text(Severity::Error, "Error: Empty line expected before the next block");
      reportLine(ctx);
      file.unread();
      --ctx.lineNumber;
      return true;
    }
    const std::string block =
        lines == kUncounted ? std::string("the block")
                            : "the block's " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
    ctx.console.text(Severity::Error, "Error: Empty line expected after " + block);
    reportLine(ctx);
    skipBlock(ctx, file);
    return false;
  }
  return true;
}

void reportLine(ToolContext& ctx) {
  ctx.console.text(Severity::Detail, " line: ");
  ctx.console.line(std::to_string(ctx.lineNumber));
}

void reportSyntax(ToolContext& ctx, std::string_view text) {
  if (!text.empty()) {
    ctx.console.text(Severity::Error, "Syntax: ");
    ctx.console.text(text);
  }
  reportLine(ctx);
}

void reportWarning(ToolContext& ctx, std::string_view text) {
  if (!text.empty()) {
    ctx.console.text(Severity::Warning, "Warning: ");
    ctx.console.text(text);
  }
  reportLine(ctx);
}

// Works on a reader of its own, so neither the caller's position nor ctx.lineNumber moves.
bool isSpriteMakefile(const ScriptReader& file) {
  ScriptReader copy;
  copy.openText(file.text());
  bool message = false;
  while (!copy.atEnd()) {
    std::string line = copy.nextLine();
    stripCommentAndUpcase(line);
    if (message) {
      message = !line.empty();
      continue;
    }
    size_t next = 0;
    const std::string keyword = nextWord(line, 0, next);
    // Blank lines and SET do not decide the language; the first other statement after them does.
    if (keyword.empty() || keyword == "SET") continue;
    if (keyword == "MESSAGE") {
      message = true;
      continue;
    }
    return keyword == "WAX" || keyword == "SHEET";
  }
  return false;
}

bool openMakefile(ToolContext& ctx, ScriptReader& file, std::string_view name) {
  if (!file.open(ctx, name)) {
    ctx.console.error("Can't open makefile " + shownName(ctx, name));
    return false;
  }
  if (notAMakefile(ctx, file, name)) return false;
  // Set only once the file has passed as a makefile; a refused one leaves workDir alone.
  if (!ctx.dos()) ctx.workDir = file.folder();
  return true;
}

void runMessage(ToolContext& ctx, ScriptReader& file) {
  std::string line;
  // The empty line that ends the message is printed too.
  do {
    readScriptLine(ctx, file, line, false);
    ctx.console.line(line);
  } while (!line.empty() && !file.atEnd());
}

void runSet(ToolContext& ctx, const ArgList& args) {
  std::string* setting = nullptr;
  const std::string& which = args.files[1];
  if (which == "INDIR")
    setting = &ctx.dirs.inDir;
  else if (which == "OUTDIR")
    setting = &ctx.dirs.outDir;
  else if (which == "PALDIR")
    setting = &ctx.dirs.palDir;
  if (!setting) {
    reportSyntax(ctx, "Invalid SET statement ");
    return;
  }
  *setting = args.files[2].substr(0, 68);
  // At most 68 characters are kept before this, so the setting can reach 69.
  ensureTrailingBackslash(*setting);
}

bool notAMakefile(ToolContext& ctx, const ScriptReader& file, std::string_view name) {
  // Text is a makefile whatever its name; only a binary file is taken for what it is.
  const std::span<const uint8_t> head = file.head();
  // Bytes from 0x80 up count as text, and so does an empty file, as all_of holds for no bytes.
  const bool text = std::all_of(head.begin(), head.end(),
                                [](uint8_t b) { return b >= 0x20 || b == '\r' || b == '\n' || b == '\t'; });
  if (text) return false;
  const std::optional<FileHandler> handler = handlerOf(head, extensionOf(name));
  // A binary file that no handler knows is let through as a makefile.
  if (!handler) return false;
  ctx.console.error("Error: Not a makefile: " + shownName(ctx, name));
  ctx.console.line(Severity::Detail, "Hint: " + shownName(ctx, name) + " is " + std::string(handler->what) +
                                         ", which " + std::string(handler->program) + " reads");
  return true;
}

}  // namespace gfxkit
