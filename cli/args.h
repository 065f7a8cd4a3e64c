#pragma once
// The line splitter: one command line or makefile line becomes switch letters and file words.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/context.h"
#include "cli/messages.h"

namespace gfxkit {

struct ArgList {
  static constexpr size_t kMaxSwitches = 20;
  static constexpr size_t kMaxFiles = 4;
  static constexpr size_t kMaxWord = msg::kMaxName;

  std::string switches;                            // one upper-case letter per switch word
  std::array<uint16_t, kMaxSwitches> switchPos{};  // 1-based column of each switch word
  std::array<std::string, kMaxFiles> files;        // File1 .. File4
  std::array<std::string, kMaxFiles> typedFiles;   // File1 .. File4 in the case they were typed
  std::string extraFiles;                          // the file words after File4, blank-separated
  size_t fileWords = 0;                            // all the file words of the line

  bool has(char letter) const { return switches.find(letter) != std::string::npos; }
  const std::string& file(size_t oneBased) const { return files[oneBased - 1]; }
};

// The word at 1-based column start (blanks and tabs skipped); next is the column after it.
std::string nextWord(std::string_view line, size_t start, size_t& next);
// Whether the '/' at text[at], inside a word, starts a switch rather than a folder's end: one
// letter or digit follows it, then the word's end, '=' or another '/' ("name.bmp/t/c=1", as the
// dumpers write picture lines). Else, in the default console, it separates folders.
bool slashStartsSwitch(std::string_view text, size_t at);
// Turns those '/' of a line into '\\', for a line whose words are taken without splitArgs (which
// does it itself in the default console).
void slashesAreSeparators(const ToolContext& ctx, std::string& line);

// Normalises line in place (comment cut, upper-cased) and splits it.
void splitArgs(ToolContext& ctx, std::string& line, ArgList& args);

// Reads the value of the "/0=#" switch from the split line; sets backgroundIndex when valid.
void parseTransparentSwitch(ToolContext& ctx, const ArgList& args, std::string_view line,
                            uint8_t& backgroundIndex);

// The text after "=" in the switch word of letter on the split, normalised line ("/T=$08"
// gives "$08"); empty when the word has no "=" (a plain "/T"); nullopt when no switch word of
// that letter is on the line.
std::optional<std::string> switchValue(const ArgList& args, std::string_view line, char letter);

struct ArgumentRoles {
  std::string output;   // output name (the input's base name when not given)
  std::string palette;  // palette name, empty when none
};
ArgumentRoles resolvePaletteArgument(const ArgList& args);
// When the output is named after File1 and its base had to be cut to 8 characters, a warning
// that says so (run after run of long names would otherwise write one file without a word).
void warnCutOutputName(ToolContext& ctx, const ArgList& args, const ArgumentRoles& roles);

// The files named on the command line are looked up in the case they were typed first.
void rememberTypedNames(ToolContext& ctx, const ArgList& commandLine);

// In the default console, a switch of the command line whose letter is not among known is a
// usage error: it names the switch ("Unknown switch /Q") and sets ctx.usageError. True then. The
// DOS console ignores such switches, as the DOS programs did.
bool unknownSwitch(ToolContext& ctx, const ArgList& args, std::string_view line, std::string_view known);

// A command line of more file words than the program takes (most) is a usage error: it names
// the words beyond them, says what the likely cause is, and sets ctx.usageError. True then.
// File word i (from 0) as it was typed, its folders separated by '/' again.
std::string typedFile(const ArgList& args, size_t i);

bool tooManyFiles(ToolContext& ctx, const ArgList& args, size_t most);

}  // namespace gfxkit
