#pragma once
// Words, numbers and DOS file-name helpers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {

std::string lowerCase(std::string_view s);
std::string upperCase(std::string_view s);
void stripCommentAndUpcase(std::string& line);

struct ParsedInt {
  int32_t value = 0;
  int errorPos = 0;  // 0 on success, else the 1-based position of the first bad character
  bool ok() const { return errorPos == 0; }
};
ParsedInt parseInt(std::string_view text);

std::string extensionOf(std::string_view name);
std::string baseNameOf(std::string_view name);
// The bytes of text that hold at most `most` of them and end on a whole UTF-8 character.
size_t cutOnCharacter(std::string_view text, size_t most);
// Whether baseNameOf cuts the name's base (it has more than 8 characters).
bool baseNameIsCut(std::string_view name);
std::string directoryOf(std::string_view name);
std::string shortNameOf(std::string_view name);
void ensureTrailingBackslash(std::string& dir);
std::string twoDigits(unsigned n);
std::string threeDigits(unsigned n);
// stem + number + ext. Numbers 0..999 get three digits; larger numbers shorten the stem's base
// name so that base name plus digits stay within eight characters.
std::string numberedName(std::string_view stem, unsigned n, std::string_view ext);
std::string cellStem(std::string_view name);
// A fixed-width text field of a file, up to its first zero byte.
std::string fieldText(const uint8_t* field, size_t width);
// Splits at the first '='; false (outputs unchanged) when there is none.
bool splitAssignment(std::string_view text, std::string& left, std::string& right);

}  // namespace gfx
