#include "web/src/json.h"

#include <cstdio>

namespace gfxkit::web {

void Json::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_) text_ += ',';
  first_ = false;
}

Json& Json::put(char c) {
  separate();
  text_ += c;
  first_ = true;
  return *this;
}

Json& Json::end(char c) {
  text_ += c;
  first_ = false;
  return *this;
}

Json& Json::key(std::string_view name) {
  value(name);
  text_ += ':';
  afterKey_ = true;
  return *this;
}

Json& Json::value(std::string_view s) {
  separate();
  text_ += '"';
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += c;
    } else if (u < 0x20 || u >= 0x7F) {
      // Names from files are bytes of any code page: each byte outside ASCII is shown as the
      // character of its value, so that no byte breaks the text.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      text_ += escaped;
    } else {
      text_ += c;
    }
  }
  text_ += '"';
  return *this;
}

Json& Json::value(int64_t n) {
  separate();
  text_ += std::to_string(n);
  return *this;
}

Json& Json::value(bool b) {
  separate();
  text_ += b ? "true" : "false";
  return *this;
}

}  // namespace gfxkit::web
