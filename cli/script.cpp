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
  DataFile file;
  if (!openExact(ctx, file, dosName)) return false;
  std::string text(size_t(file.size()), '\0');
  if (file.read(0, {reinterpret_cast<uint8_t*>(text.data()), text.size()}) != text.size()) return false;
  text_ = std::move(text);
  pos_ = 0;
  return true;
}

void ScriptReader::openText(std::string text) {
  text_ = std::move(text);
  pos_ = 0;
}

std::string ScriptReader::nextLine() {
  if (atEnd()) return {};
  size_t end = text_.find('\n', pos_);
  size_t stop = end == std::string::npos ? text_.size() : end;
  std::string line = text_.substr(pos_, stop - pos_);
  pos_ = end == std::string::npos ? text_.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void readScriptLine(ToolContext& ctx, ScriptReader& file, std::string& line, bool normalise) {
  line = file.nextLine();
  if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
  ++ctx.lineNumber;
  if (normalise) stripCommentAndUpcase(line);
}

void skipBlock(ToolContext& ctx, ScriptReader& file) {
  std::string line;
  while (!file.atEnd()) {
    readScriptLine(ctx, file, line, false);
    if (line.empty()) return;
  }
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

void runMessage(ToolContext& ctx, ScriptReader& file) {
  std::string line;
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
  ensureTrailingBackslash(*setting);
}

bool notAMakefile(ToolContext& ctx, const ScriptReader& file, std::string_view name) {
  // Text is a makefile whatever its name; only a binary file is taken for what it is.
  const std::span<const uint8_t> head = file.head();
  const bool text = std::all_of(head.begin(), head.end(),
                                [](uint8_t b) { return b >= 0x20 || b == '\r' || b == '\n' || b == '\t'; });
  if (text) return false;
  const std::optional<FileHandler> handler = handlerOf(head, extensionOf(name));
  if (!handler) return false;
  ctx.console.error("Error: Not a makefile: " + std::string(name));
  ctx.console.line(Severity::Detail, "Hint: " + std::string(name) + " is " + std::string(handler->what) +
                                         ", which " + std::string(handler->program) + " reads");
  return true;
}

}  // namespace gfxkit
