#pragma once
// Makefile line reading and the statements both makefile languages share (MESSAGE, SET).
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/context.h"

namespace gfxkit {

// A text file read line by line. Lines may end in CR LF or LF alone; the CR is not part of the
// line, and a last line without a line end is a line.
class ScriptReader {
 public:
  // Opens the file under exactly this DOS name.
  [[nodiscard]] bool open(ToolContext& ctx, std::string_view dosName);
  void openText(std::string text);  // for tests and fuzzing
  bool atEnd() const { return pos_ >= text_.size(); }
  std::string nextLine();
  // The first bytes of the script, to tell a makefile from a file of another kind.
  std::span<const uint8_t> head() const {
    return {reinterpret_cast<const uint8_t*>(text_.data()), std::min<size_t>(text_.size(), 16)};
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

inline constexpr size_t kMaxScriptLine = 255;

void readScriptLine(ToolContext& ctx, ScriptReader& file, std::string& line, bool normalise);
void skipBlock(ToolContext& ctx, ScriptReader& file);
void reportLine(ToolContext& ctx);
void reportSyntax(ToolContext& ctx, std::string_view text);
void reportWarning(ToolContext& ctx, std::string_view text);
// A makefile that is a file of another kind the suite reads (a picture, a game file) is not run:
// an error naming it, and the program that reads it. True then.
bool notAMakefile(ToolContext& ctx, const ScriptReader& file, std::string_view name);
void runMessage(ToolContext& ctx, ScriptReader& file);
// SET INDIR|OUTDIR|PALDIR [dir]: File2 names the setting, File3 the directory.
void runSet(ToolContext& ctx, const ArgList& args);

}  // namespace gfxkit
