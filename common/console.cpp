#include "common/console.h"

namespace gfx {

void Console::text(std::string_view s) {
  if (s.empty()) return;
  out_.write(s.data(), std::streamsize(s.size()));
  open_ = s.back() != '\n';
}

void Console::line(std::string_view s) {
  text(s);
  endLine();
}

void Console::endLine() {
  out_.write("\r\n", 2);
  open_ = false;
}

}  // namespace gfx
