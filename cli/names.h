#pragma once
// DOS file names as the programs compose and cut them (the library's, lib/core/text.h, and
// these), and the words of their lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core/text.h"

namespace gfxkit {

// Cuts the comment ("#" and after) and upper-cases the rest.
void stripCommentAndUpcase(std::string& line);

// Whether baseNameOf cuts the name's base (it has more than 8 characters).
bool baseNameIsCut(std::string_view name);
std::string directoryOf(std::string_view name);
void ensureTrailingBackslash(std::string& dir);
std::string twoDigits(unsigned n);
// A byte as the makefiles write one in hexadecimal: "$3E".
std::string hexByte(uint8_t byte);
std::string cellStem(std::string_view name);
// Splits at the first '='; false (outputs unchanged) when there is none.
bool splitAssignment(std::string_view text, std::string& left, std::string& right);

}  // namespace gfxkit
