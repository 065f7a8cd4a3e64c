#pragma once
// Makefile line reading and the statements both makefile languages share (MESSAGE, SET).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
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
  bool atEnd() const { return pos_ >= text_->size(); }
  // The folder the opened file is in (empty for openText).
  const std::filesystem::path& folder() const { return folder_; }
  // The opened file as found on disk (empty for openText).
  const std::filesystem::path& path() const { return path_; }
  std::string nextLine();
  const std::string& text() const { return *text_; }
  // Steps back over the line nextLine gave last: the next call gives it again.
  void unread() { pos_ = lastPos_; }
  // Where the next line starts, and back there (a copy of the reader shares the text).
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = lastPos_ = pos; }
  // The first bytes of the script, to tell a makefile from a file of another kind.
  std::span<const uint8_t> head() const {
    return {reinterpret_cast<const uint8_t*>(text_->data()), std::min<size_t>(text_->size(), 16)};
  }

 private:
  std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
  size_t pos_ = 0;
  size_t lastPos_ = 0;
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

inline constexpr size_t kMaxScriptLine = 255;

void readScriptLine(ToolContext& ctx, ScriptReader& file, std::string& line, bool normalise);
// Skips the rest of a block: up to its empty line or the end of the file. In the default console
// a line of blanks is empty too, and the next statement's line ends the block (it is read again).
void skipBlock(ToolContext& ctx, ScriptReader& file);

// The default console's makefiles: "#" lines stand anywhere, and a block ends in one way only.
// A line that holds nothing but a comment.
bool isCommentLine(std::string_view line);
// A line of blanks or of nothing.
bool isBlankLine(std::string_view line);
// A line that starts a statement: a keyword of the makefile languages (SIMPLE, WAX, SET...)
// followed by a word, or MESSAGE.
bool isStatementLine(std::string_view line);
// Reads the next line of a block, passing over comment lines in the default console.
void readBlockLine(ToolContext& ctx, ScriptReader& file, std::string& line, bool normalise);
// After a block of `lines` member lines has read them all, in the default console: its end must
// follow, an empty line or the end of the file (comment lines between). The next statement's
// line without an empty line before it is an error (the statement runs next); any other line
// is a member line beyond the count: an error, the rest of the block skipped, and false. A block
// of sections, not counted in lines, gives kUncounted.
inline constexpr size_t kUncounted = SIZE_MAX;
[[nodiscard]] bool expectBlockEnd(ToolContext& ctx, ScriptReader& file, size_t lines);
void reportLine(ToolContext& ctx);
void reportSyntax(ToolContext& ctx, std::string_view text);
void reportWarning(ToolContext& ctx, std::string_view text);
// A makefile that is a file of another kind the suite reads (a picture, a game file) is not run:
// an error naming it, and the program that reads it. True then.
bool notAMakefile(ToolContext& ctx, const ScriptReader& file, std::string_view name);
void runMessage(ToolContext& ctx, ScriptReader& file);
// Whether the script's first statement is WAX or SHEET: a sprite makefile, which SPRPACK's language
// reads, rather than a packer makefile.
bool isSpriteMakefile(const ScriptReader& file);
// Opens the makefile named on the command line (exactly that name); false, with "Can't open
// makefile", when it cannot be read, and false when it is a file of another kind (notAMakefile).
// In the default console the makefile's names are then its folder's.
[[nodiscard]] bool openMakefile(ToolContext& ctx, ScriptReader& file, std::string_view name);
// SET INDIR|OUTDIR|PALDIR [dir]: File2 names the setting, File3 the directory.
void runSet(ToolContext& ctx, const ArgList& args);

}  // namespace gfxkit
