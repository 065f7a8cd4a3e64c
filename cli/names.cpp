/*
 * Cuts and composes DOS names, where a backslash or a colon ends the directory part, and splits
 * and formats the words of makefile lines.
 */
#include "cli/names.h"

#include <cstdint>

#include "cli/messages.h"

namespace gfxkit {

// The library cuts names where the programs show them.
static_assert(msg::kMaxName == kMaxNameLength);

bool baseNameIsCut(std::string_view name) {
  std::string_view head = name.substr(0, name.find('.'));
  const size_t sep = head.find_last_of("\\:");
  if (sep != std::string_view::npos) head = head.substr(sep + 1);
  return head.size() > 8;
}

// The cut to kMaxName comes first, so a separator beyond it doesn't count. The separator stays:
// "C:\MAPS\A.BM" gives "C:\MAPS\".
std::string directoryOf(std::string_view name) {
  name = name.substr(0, msg::kMaxName);
  size_t sep = name.find_last_of("\\:");
  if (sep == std::string_view::npos) return {};
  return std::string(name.substr(0, sep + 1));
}

// An empty directory stays empty and "C:" stays as it is, since a backslash would turn the current
// directory into the root.
void ensureTrailingBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
}

// 7 gives "07"; of a longer number the first two digits stay.
std::string twoDigits(unsigned n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s = "0" + s;
  return s.substr(0, 2);
}

std::string hexByte(uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("$") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string cellStem(std::string_view name) { return directoryOf(name) + baseNameOf(name).substr(0, 5); }

// Later '=' signs stay in right: "A=B=C" gives "A" and "B=C".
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
