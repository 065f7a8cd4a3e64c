#pragma once
// DOS file names as the programs compose and cut them, and the words of their lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core/text.h"

namespace gfxkit {

// Cuts the comment ("#" and after) and upper-cases the rest.
void stripCommentAndUpcase(std::string& line);

// The extension of a name as shown (msg::kMaxName characters at most).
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
// A byte as the makefiles write one in hexadecimal: "$3E".
std::string hexByte(uint8_t byte);
// stem + number + ext. Numbers 0..999 get three digits; larger numbers shorten the stem's base
// name so that base name plus digits stay within eight characters.
std::string numberedName(std::string_view stem, unsigned n, std::string_view ext);
std::string cellStem(std::string_view name);
// Splits at the first '='; false (outputs unchanged) when there is none.
bool splitAssignment(std::string_view text, std::string& left, std::string& right);

}  // namespace gfxkit
