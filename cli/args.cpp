/*
 * Splits a command line into file words and switches, then answers questions about the result.
 * splitArgs rewrites the line in place and records each switch as a letter plus the 1-based column
 * where it starts. The value of a switch is not stored: parseTransparentSwitch and switchValue
 * read it again from the line at that column, so they need the line as splitArgs left it. File
 * words are kept in two spellings, the rewritten one for use and the typed one for messages
 * outside DOS mode.
 */
#include "cli/args.h"

#include <algorithm>

#include "cli/names.h"

namespace gfxkit {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// In the default console a '/' inside a word ("art/brick.png") separates a path's folders, as
// on the command line, unless a switch starts there (slashStartsSwitch).
void slashesInWordsAreSeparators(const ToolContext& ctx, std::string& line, std::string* typed) {
  // Once a word is known to hold a switch, its later slashes stay until the next blank. Each
  // replacement is one character for one, so columns in line and typed keep matching.
  bool inWord = false, switchWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (isBlank(line[i])) {
      inWord = false;
      continue;
    }
    if (!inWord) {
      inWord = true;
      switchWord = line[i] == '/' || (line[i] == '-' && ctx.dashIsSwitch);
    } else if (line[i] == '/' && !switchWord) {
      if (slashStartsSwitch(line, i)) {
        switchWord = true;
      } else {
        line[i] = '\\';
        if (typed) (*typed)[i] = '\\';
      }
    }
  }
}

// A file word as it was typed, its folders separated by '/' again.
std::string typedWord(std::string word) {
  std::replace(word.begin(), word.end(), '\\', '/');
  return word;
}
}  // namespace

void slashesAreSeparators(const ToolContext& ctx, std::string& line) {
  slashesInWordsAreSeparators(ctx, line, nullptr);
}

// True when the slash is followed by one letter or digit and then the end, a blank, '=' or another
// slash. So "brick/0=5" holds a switch and "art/brick.png" does not, but "art/b" ends in switch b.
bool slashStartsSwitch(std::string_view text, size_t at) {
  const auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  if (at + 1 >= text.size() || !alnum(text[at + 1])) return false;
  if (at + 2 >= text.size()) return true;
  const char after = text[at + 2];
  return isBlank(after) || after == '=' || after == '/';
}

// Takes a 1-based column, with 0 read as 1. The first character is accepted even if it is a slash;
// after it a blank or a slash ends the word, so "A/0=5" gives "A" with next 2, then "/0=5" with
// next 6. A word is cut to 255 characters, but next still passes all of it. With no word left,
// next lies beyond the line and the result is empty.
std::string nextWord(std::string_view line, size_t start, size_t& next) {
  size_t i = start == 0 ? 0 : start - 1;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i >= line.size()) {
    next = line.size() + 1;
    return {};
  }
  size_t begin = i++;
  while (i < line.size() && !isBlank(line[i]) && line[i] != '/') ++i;
  next = i + 1;
  return std::string(line.substr(begin, std::min<size_t>(i - begin, 255)));
}

void splitArgs(ToolContext& ctx, std::string& line, ArgList& args) {
  std::string typed = line;
  stripCommentAndUpcase(line);
  typed.resize(line.size());  // upper-casing keeps every byte in its place
  if (!ctx.dos()) slashesInWordsAreSeparators(ctx, line, &typed);
  args = ArgList{};
  ctx.lineNames.clear();
  size_t column = 1;
  size_t fileCount = 0;
  while (column <= line.size()) {
    size_t next = 0;
    // Column of the word's first character, for switchPos.
    size_t first = column - 1;
    while (first < line.size() && isBlank(line[first])) ++first;
    std::string word = nextWord(line, column, next);
    if (word.empty()) break;
    bool isSwitch = word[0] == '/' || (word[0] == '-' && ctx.dashIsSwitch);
    if (isSwitch) {
      // A lone prefix character records no letter.
      if (word.size() >= 2 && args.switches.size() < ArgList::kMaxSwitches) {
        // The column goes in before the letter is appended, so that switches[k] and switchPos[k]
        // describe the same switch.
        args.switchPos[args.switches.size()] = uint16_t(std::min<size_t>(first + 1, 65535));
        args.switches += word[1];
      }
    } else {
      if (fileCount < ArgList::kMaxFiles) {
        args.typedFiles[fileCount] = typed.substr(first, std::min(word.size(), ArgList::kMaxWord));
        if (!ctx.dos()) ctx.lineNames.push_back(args.typedFiles[fileCount]);
        args.files[fileCount++] = word.substr(0, ArgList::kMaxWord);
      } else {
        // Words beyond the file slots are joined by blanks for the message of tooManyFiles;
        // fileWords counts them too.
        if (!args.extraFiles.empty()) args.extraFiles += ' ';
        args.extraFiles += word.substr(0, ArgList::kMaxWord);
      }
      ++args.fileWords;
    }
    column = next;
  }
}

void parseTransparentSwitch(ToolContext& ctx, const ArgList& args, std::string_view line,
                            uint8_t& backgroundIndex) {
  // A repeated switch counts once: find returns the first. On any error backgroundIndex keeps the
  // caller's value.
  size_t k = args.switches.find('0');
  if (k == std::string::npos) return;
  size_t next = 0;
  std::string word = nextWord(line, args.switchPos[k], next);
  if (word.size() < 4 || word[2] != '=') {
    ctx.console.error("Invalid /0=# switch");
    return;
  }
  std::string rest = word.substr(3);
  ParsedInt v = parseInt(rest);
  if (!v.ok()) {
    ctx.console.error("Invalid # of transparent color: " + rest);
    return;
  }
  // The range test sees the low 16 bits alone: -1 becomes 65535 and is refused, 65541 becomes 5
  // and is taken.
  uint16_t low = uint16_t(uint32_t(v.value));
  if (low > 255) {
    ctx.console.error("# of transparent color must be <=255");
    return;
  }
  backgroundIndex = uint8_t(low);
}

// No value means the switch is absent; an empty string means it was given without '=' or with
// nothing after it. A slash ends the value, as it ends any word.
std::optional<std::string> switchValue(const ArgList& args, std::string_view line, char letter) {
  const size_t k = args.switches.find(letter);
  if (k == std::string::npos) return std::nullopt;
  size_t next = 0;
  const std::string word = nextWord(line, args.switchPos[k], next);
  if (word.size() < 3 || word[2] != '=') return std::string();
  return word.substr(3);
}

ArgumentRoles resolvePaletteArgument(const ArgList& args) {
  const std::string& input = args.files[0];
  const std::string& second = args.files[1];
  const std::string& third = args.files[2];
  if (second.empty()) return {baseNameOf(input), {}};
  if (!third.empty()) return {second, third};
  std::string ext = lowerCase(extensionOf(second));
  // With two names the extension of the second decides, in either case of letters: a .pal or .plt
  // is the palette and the output takes its name from the input; anything else is the output.
  if (ext == ".pal" || ext == ".plt") return {baseNameOf(input), second};
  return {second, {}};
}

void warnCutOutputName(ToolContext& ctx, const ArgList& args, const ArgumentRoles& roles) {
  const std::string& input = args.files[0];
  // Warns only where the output has the name derived from the input and that derivation shortened
  // it.
  if (roles.output != baseNameOf(input) || !baseNameIsCut(input)) return;
  if (ctx.dos())
    ctx.console.warning("Warning: name cut to 8 characters: " + input + " gives " + upperCase(roles.output));
  else
    ctx.console.warning("Warning: name cut to 8 characters: " + typedWord(args.typedFiles[0]) + " gives " +
                        roles.output);
}

void rememberTypedNames(ToolContext& ctx, const ArgList& commandLine) {
  ctx.typedNames.clear();
  for (const std::string& name : commandLine.typedFiles)
    if (!name.empty()) ctx.typedNames.push_back(name);
}

std::string typedFile(const ArgList& args, size_t i) {
  return i < ArgList::kMaxFiles ? typedWord(args.typedFiles[i]) : std::string();
}

bool unknownSwitch(ToolContext& ctx, const ArgList& args, std::string_view line, std::string_view known) {
  // In DOS mode unknown switches pass without a message.
  if (ctx.dos()) return false;
  for (size_t i = 0; i < args.switches.size(); ++i) {
    if (known.find(args.switches[i]) != std::string_view::npos) continue;
    // switchPos is 1-based. The character found there shows the switch with the prefix the user
    // typed, '/' or '-'.
    const size_t at = args.switchPos[i] - 1u;
    const char prefix = at < line.size() ? line[at] : '/';
    ctx.console.error(std::string("Unknown switch ") + prefix + args.switches[i]);
    ctx.usageError = true;
    return true;
  }
  return false;
}

bool tooManyFiles(ToolContext& ctx, const ArgList& args, size_t most) {
  if (args.fileWords <= most) return false;
  std::string beyond;
  // Starts at the first name over the limit, so the message lists the surplus names alone.
  for (size_t i = most; i < ArgList::kMaxFiles && i < args.fileWords; ++i)
    beyond += " " + (ctx.dos() ? args.files[i] : typedWord(args.typedFiles[i]));
  if (!args.extraFiles.empty()) beyond += " " + args.extraFiles;
  ctx.console.error(
      "Error: Too many file names:" + beyond +
      " (a wildcard, or a name with blanks that is not in quotes, gives more names than meant)");
  ctx.usageError = true;
  return true;
}

}  // namespace gfxkit
