#include "common/console.h"

#include <array>

namespace gfx {

namespace {

// The beginnings of the suite's error and warning lines.
// clang-format off
constexpr std::array<std::string_view, 14> kErrorStarts = {
    "Error", "Syntax:", "Can't ", "Invalid ", "# of transparent", "No SEQ with", "No FRAME with",
    "No Cell with", "Unrecognized keyword", "Unrecongnized keyword", "Use GFXPACK", "Use SPRPACK",
    "Compressed BMP not supported", "Colormap shorter",
};
constexpr std::array<std::string_view, 2> kWarningStarts = {"Warning", "Preview not available"};
// clang-format on

bool startsWith(std::string_view s, std::string_view start) { return s.substr(0, start.size()) == start; }

}  // namespace

LineKind kindOfLine(std::string_view line) {
  for (std::string_view start : kErrorStarts)
    if (startsWith(line, start)) return LineKind::Error;
  for (std::string_view start : kWarningStarts)
    if (startsWith(line, start)) return LineKind::Warning;
  return LineKind::Output;
}

void Console::usePosix(std::ostream& err) { err_ = &err; }

void Console::text(std::string_view s) {
  if (s.empty()) return;
  if (!posix()) {
    out_.write(s.data(), std::streamsize(s.size()));
    open_ = s.back() != '\n';
    return;
  }
  // A message that starts while a line is open starts a line of its own.
  if (!pending_.empty() && kindOfLine(s) != LineKind::Output) emitPending();
  for (char c : s) {
    if (c == '\r' || c == '\n') {
      emitPending();
      endedByText_ = true;
    } else {
      pending_ += c;
      endedByText_ = false;
    }
  }
  open_ = !pending_.empty();
}

void Console::line(std::string_view s) {
  text(s);
  endLine();
}

void Console::endLine() {
  if (posix()) {
    // An empty line of a help text is a line too; the end of a progress line that is ended
    // already is not another one.
    if (pending_.empty() && !endedByText_) pending_ = " ";
    emitPending();
    endedByText_ = false;
  } else {
    out_.write("\r\n", 2);
  }
  open_ = false;
}

void Console::emitPending() {
  if (pending_.empty()) return;
  // Progress lines are padded with blanks for the line that overwrote them on DOS.
  const size_t end = pending_.find_last_not_of(' ');
  std::string_view text(pending_.data(), end == std::string::npos ? 0 : end + 1);
  // A line that goes on with the makefile line number belongs to the message before it.
  const bool continuation = startsWith(text, " line:");
  const LineKind kind = continuation ? lastKind_ : kindOfLine(text);
  if (kind == LineKind::Error && !continuation) ++errorLines_;
  std::ostream& to = kind == LineKind::Output ? out_ : *err_;
  if (kind != LineKind::Output) out_.flush();  // the two streams keep their order on a terminal
  to.write(text.data(), std::streamsize(text.size()));
  to.put('\n');
  lastKind_ = kind;
  pending_.clear();
  open_ = false;
}

void Console::finish() {
  if (posix()) emitPending();
  flush();
}

void Console::flush() {
  out_.flush();
  if (err_) err_->flush();
}

}  // namespace gfx
