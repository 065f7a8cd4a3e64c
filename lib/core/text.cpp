/*
 * Helpers for names and numbers, working on bytes with ASCII rules and no locale. The name
 * functions build on one another: a short name is a base name in lower case, cut to eight bytes,
 * and an extension of up to four with its dot, while numberedName puts digits between a stem and
 * an extension.
 */
#include "lib/core/text.h"

#include <algorithm>

namespace gfxkit {

std::string lowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

std::string upperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

ParsedInt parseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The second field is the 1-based place of the fault, 0 on success: "12x" gives 3 and an empty
  // text 1.
  auto fail = [](size_t pos) { return ParsedInt{0, int(pos + 1)}; };
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    value = value * (hex ? 16 : 10) + uint64_t(d);
    // Tested at each digit, so value stays far below 64 bits however long the text is.
    if (hex ? value > 0xFFFFFFFFull : value > 2147483648ull) return fail(i);
  }
  if (i < text.size() || digits == 0) return fail(i);
  int64_t v;
  if (hex) {
    // Hex is taken as a 32-bit pattern: $FFFFFFFF is -1.
    v = int64_t(int32_t(uint32_t(value)));
  } else {
    // 2147483648 fits only with a minus; the place given is its last digit.
    if (!negative && value > 2147483647ull) return fail(i - 1);
    v = int64_t(value);
  }
  if (negative) v = -v;
  // Negating $80000000 gives 2147483648 in 64 bits, which wraps back to -2147483648 here.
  return ParsedInt{int32_t(uint32_t(uint64_t(v))), 0};
}

std::string fileExtension(std::string_view name) {
  const size_t n = name.size();
  // Only the last four bytes are searched for the dot: "A.BM" gives ".BM", "A.JPEG" nothing.
  for (size_t k = 0; k < 4 && k < n; ++k) {
    const size_t i = n - 1 - k;
    if (name[i] == '.') return std::string(name.substr(i));
  }
  return {};
}

std::string fieldText(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

std::string extensionOf(std::string_view name) {
  name = name.substr(0, kMaxNameLength);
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

// Gives a length of at most most that does not split a UTF-8 character: with a two-byte one at 7
// and 8, a cut at 8 moves back to 7.
size_t cutOnCharacter(std::string_view text, size_t most) {
  if (text.size() <= most) return text.size();
  // A byte 10xxxxxx goes on a character that starts before it.
  while (most > 0 && (uint8_t(text[most]) & 0xC0) == 0x80) --most;
  return most;
}

std::string shortNameOf(std::string_view name) { return baseNameOf(name) + extensionOf(name); }

std::string threeDigits(unsigned n) {
  std::string s = std::to_string(n);
  while (s.size() < 3) s = "0" + s;
  return s;
}

std::string numberedName(std::string_view stem, unsigned n, std::string_view ext) {
  std::string digits = threeDigits(n);
  std::string s(stem.substr(0, kMaxNameLength));
  if (digits.size() > 3) {
    // Keep base name plus digits within eight characters.
    size_t sep = s.find_last_of("\\:");
    size_t baseStart = sep == std::string::npos ? 0 : sep + 1;
    // Digits beyond three take the place of the stem's end: LONGNAME with 1234 has room for 4 and
    // gives LONG1234, while with 7 it stays whole, LONGNAME007.
    size_t room = digits.size() >= 8 ? 0 : 8 - digits.size();
    if (s.size() - baseStart > room) s.erase(baseStart + room);
  }
  s += digits;
  s += ext.substr(0, 4);
  return s.substr(0, kMaxNameLength);
}

}  // namespace gfxkit
