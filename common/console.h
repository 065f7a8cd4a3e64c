#pragma once
// The console sink: every line of the suite ends with CR LF; a message may leave its line open
// for the next piece of text (" line: " and the number in makefile runs).
#include <ostream>
#include <string_view>

namespace gfx {

class Console {
 public:
  explicit Console(std::ostream& out) : out_(out) {}

  void text(std::string_view s);            // no line end
  void line(std::string_view s = {});       // s, then CR LF
  void endLine();                           // CR LF
  void returnToLineStart() { text("\r"); }  // CR alone: the next output overwrites the line
  void flush() { out_.flush(); }
  bool lineOpen() const { return open_; }

 private:
  std::ostream& out_;
  bool open_ = false;
};

}  // namespace gfx
