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
// A fixed-width text field of a file, up to its first zero byte.
std::string fieldText(const uint8_t* field, size_t width);

}  // namespace gfxkit
