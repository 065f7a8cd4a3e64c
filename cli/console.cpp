#include "cli/console.h"

#include <array>
#include <cstdint>
#include <string>

#include "cli/dosnames.h"

namespace gfxkit {

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when it is not a valid one.
size_t utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t b = byte(i);
  size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing above U+10FFFF.
  if (n == 3 && ((b == 0xE0 && byte(i + 1) < 0xA0) || (b == 0xED && byte(i + 1) >= 0xA0))) return 0;
  if (n == 4 && ((b == 0xF0 && byte(i + 1) < 0x90) || (b == 0xF4 && byte(i + 1) >= 0x90))) return 0;
  return n;
}

// Text as the console shows it: a blank carried inside a name is a blank, and a control byte or
// a byte that is not text (not valid UTF-8) is "?", so that no message prints raw bytes of a file.
// Line ends and CR pass.
bool plainText(std::string_view s) {
  for (char c : s) {
    const uint8_t b = uint8_t(c);
    if ((b < 0x20 && c != '\r' && c != '\n') || b >= 0x7F) return false;
  }
  return true;
}

std::string shownText(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    if (b >= 0x80) {
      const size_t n = utf8Length(s, i);
      if (n > 0) {
        r.append(s.substr(i, n));
        i += n;
        continue;
      }
      r += '?';
    } else if (s[i] == kBlankInName) {
      r += ' ';
    } else if ((b < 0x20 && s[i] != '\r' && s[i] != '\n') || b == 0x7F) {
      r += '?';
    } else {
      r += s[i];
    }
    ++i;
  }
  return r;
}

}  // namespace

void Console::usePosix(std::ostream& err) { err_ = &err; }

void Console::text(std::string_view s) {
  if (s.empty()) return;
  if (posix() && pending_.empty()) pendingSeverity_ = Severity::Info;
  show(s);
}

void Console::text(Severity severity, std::string_view s) {
  if (s.empty()) return;
  if (severity == Severity::Error) ++errorLines_;
  if (posix()) {
    // A message starts a line of its own; a detail goes on with the open line.
    if (severity != Severity::Detail && !pending_.empty()) emitPending();
    if (pending_.empty()) pendingSeverity_ = severity;
  }
  show(s);
}

void Console::show(std::string_view s) {
  if (plainText(s)) return put(s);
  const std::string shown = shownText(s);
  put(shown);
}

void Console::put(std::string_view s) {
  if (!posix()) {
    out_.write(s.data(), std::streamsize(s.size()));
    open_ = s.back() != '\n';
    return;
  }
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

void Console::line(Severity severity, std::string_view s) {
  text(severity, s);
  endLine();
}

void Console::endLine() {
  if (posix()) {
    // An empty line of a help text is a line too; the end of a progress line that is ended
    // already is not another one.
    if (pending_.empty() && !endedByText_) {
      pending_ = " ";
      pendingSeverity_ = Severity::Info;
    }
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
  const Severity severity = pendingSeverity_ == Severity::Detail ? lastSeverity_ : pendingSeverity_;
  std::ostream& to = severity == Severity::Info ? out_ : *err_;
  if (severity != Severity::Info) out_.flush();  // the two streams keep their order on a terminal
  to.write(text.data(), std::streamsize(text.size()));
  to.put('\n');
  lastSeverity_ = severity;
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

}  // namespace gfxkit
