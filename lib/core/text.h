#pragma once
// Words and numbers of the library's texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gfxkit {

std::string lowerCase(std::string_view s);
std::string upperCase(std::string_view s);

struct ParsedInt {
  int32_t value = 0;
  int errorPos = 0;  // 0 on success, else the 1-based position of the first bad character
  bool ok() const { return errorPos == 0; }
};
// A whole number, decimal or hexadecimal after '$', with an optional sign and leading blanks.
ParsedInt parseInt(std::string_view text);

// The extension of a file name: the last '.' among its last four characters and what follows
// it; empty when there is none.
std::string fileExtension(std::string_view name);
// Names as the programs compose and cut them: at most this many characters.
inline constexpr size_t kMaxNameLength = 80;
// The extension of a name as shown (kMaxNameLength characters at most).
std::string extensionOf(std::string_view name);
// The file's part before its first dot (a dot in a folder's name does not count), in lower
// case, cut to eight characters.
std::string baseNameOf(std::string_view name);
// The bytes of text that hold at most `most` of them and end on a whole UTF-8 character.
size_t cutOnCharacter(std::string_view text, size_t most);
std::string shortNameOf(std::string_view name);
std::string threeDigits(unsigned n);
// stem + number + ext. Numbers 0..999 get three digits; larger numbers shorten the stem's base
// name so that base name plus digits stay within eight characters.
std::string numberedName(std::string_view stem, unsigned n, std::string_view ext);
// A fixed-width text field of a file, up to its first zero byte.
std::string fieldText(const uint8_t* field, size_t width);

}  // namespace gfxkit
