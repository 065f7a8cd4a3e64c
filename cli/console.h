#pragma once
// The console sink. As the DOS programs had it: every line ends with CR LF, a message may leave
// its line open for the next piece of text (" line: " and the number in makefile runs), and a
// progress line ends with a bare CR that the next line overwrites; everything goes to one stream.
// In the POSIX form, for scripts: lines end with LF, every line is ended (a progress line too,
// its padding cut), errors and warnings go to the error stream and the rest to the output, and
// the error lines are counted for the exit status.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace gfxkit {

// What a console line is, said by the code that writes it: what the run did (Info), a warning,
// an error (counted for the exit status), or a Detail of the message before it (the makefile
// line number on a line of its own, a hint), which goes where that message went.
enum class Severity : uint8_t { Info, Warning, Error, Detail };

class Console {
 public:
  explicit Console(std::ostream& out) : out_(out) {}
  // Switches to the POSIX form, errors and warnings to err.
  void usePosix(std::ostream& err);
  bool posix() const { return err_ != nullptr; }

  // Text, no line end: it goes on with the open line, or starts an Info line when none is open.
  void text(std::string_view s);
  // Text that starts a message of this severity; in the POSIX form an open line is ended first.
  void text(Severity severity, std::string_view s);
  void line(std::string_view s = {});  // s, then the line end
  void line(Severity severity, std::string_view s);
  void error(std::string_view s) { line(Severity::Error, s); }
  void warning(std::string_view s) { line(Severity::Warning, s); }
  void endLine();                           // the line end
  void returnToLineStart() { text("\r"); }  // the next output overwrites the line (POSIX: a new line)
  // Ends a line left open (POSIX form) and hands everything over.
  void finish();
  void flush();
  bool lineOpen() const { return open_; }
  // Error messages printed so far.
  size_t errorLines() const { return errorLines_; }
  // Those a run inside this one printed on its own console (a makefile a makefile runs).
  void countErrorLines(size_t n) { errorLines_ += n; }
  // The streams, for the console of such a run: the output, and the errors (null in the DOS form).
  std::ostream& output() const { return out_; }
  std::ostream* errors() const { return err_; }

 private:
  void put(std::string_view s);  // text as it is to be shown
  void show(std::string_view s);
  void emitPending();

  std::ostream& out_;
  std::ostream* err_ = nullptr;
  bool open_ = false;
  std::string pending_;                        // POSIX form: the line being built
  bool endedByText_ = false;                   // the last text ended its line with a CR or LF
  Severity pendingSeverity_ = Severity::Info;  // of the line being built
  Severity lastSeverity_ = Severity::Info;     // of the last line emitted
  size_t errorLines_ = 0;
};

}  // namespace gfxkit
