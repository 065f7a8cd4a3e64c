#include "cli/names.h"

#include <cstdint>

#include "cli/messages.h"

namespace gfxkit {

std::string extensionOf(std::string_view name) {
  name = name.substr(0, msg::kMaxName);
  size_t n = name.size();
  for (size_t k = 0; k < 4 && k < n; ++k) {
    size_t i = n - 1 - k;
    if (name[i] == '.') return std::string(name.substr(i));
  }
  return {};
}

std::string baseNameOf(std::string_view name) {
  // The file's part: a dot in a folder's name ("..\\CORPUS.GOB") does not end the base name.
  const size_t sep = name.find_last_of("\\:");
  if (sep != std::string_view::npos) name = name.substr(sep + 1);
  const std::string_view head = name.substr(0, name.find('.'));
  return lowerCase(head.substr(0, cutOnCharacter(head, 8)));
}

size_t cutOnCharacter(std::string_view text, size_t most) {
  if (text.size() <= most) return text.size();
  // A byte 10xxxxxx goes on a character that starts before it.
  while (most > 0 && (uint8_t(text[most]) & 0xC0) == 0x80) --most;
  return most;
}

bool baseNameIsCut(std::string_view name) {
  std::string_view head = name.substr(0, name.find('.'));
  const size_t sep = head.find_last_of("\\:");
  if (sep != std::string_view::npos) head = head.substr(sep + 1);
  return head.size() > 8;
}

std::string directoryOf(std::string_view name) {
  name = name.substr(0, msg::kMaxName);
  size_t sep = name.find_last_of("\\:");
  if (sep == std::string_view::npos) return {};
  return std::string(name.substr(0, sep + 1));
}

std::string shortNameOf(std::string_view name) { return baseNameOf(name) + extensionOf(name); }

void ensureTrailingBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
}

std::string twoDigits(unsigned n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s = "0" + s;
  return s.substr(0, 2);
}

std::string hexByte(uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("$") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string threeDigits(unsigned n) {
  std::string s = std::to_string(n);
  while (s.size() < 3) s = "0" + s;
  return s;
}

std::string numberedName(std::string_view stem, unsigned n, std::string_view ext) {
  std::string digits = threeDigits(n);
  std::string s(stem.substr(0, msg::kMaxName));
  if (digits.size() > 3) {
    // Keep base name plus digits within eight characters.
    size_t sep = s.find_last_of("\\:");
    size_t baseStart = sep == std::string::npos ? 0 : sep + 1;
    size_t room = digits.size() >= 8 ? 0 : 8 - digits.size();
    if (s.size() - baseStart > room) s.erase(baseStart + room);
  }
  s += digits;
  s += ext.substr(0, 4);
  return s.substr(0, msg::kMaxName);
}

std::string cellStem(std::string_view name) { return directoryOf(name) + baseNameOf(name).substr(0, 5); }

bool splitAssignment(std::string_view text, std::string& left, std::string& right) {
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  left = std::string(text.substr(0, eq));
  right = std::string(text.substr(eq + 1));
  return true;
}

void stripCommentAndUpcase(std::string& line) {
  size_t hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

}  // namespace gfxkit
