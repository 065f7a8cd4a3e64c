#pragma once
// The progress line of long work (an archive's members, a makefile's blocks and makefiles): on
// standard error when it is a terminal, in the default console, redrawn in place at most ten
// times a second once the work has gone on for half a second, and wiped before any console line
// and at the end. Nothing of it anywhere else.
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace gfxkit {

class ProgressBar {
 public:
  // what: the things counted ("members"). A bar that is not shown costs a comparison a step.
  ProgressBar(std::ostream* terminal, size_t total, std::string what);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() { wipe(); }

  // done of the total are done: the line is drawn again when it is due.
  void step(size_t done);
  // Takes the line off the screen (before a console line); the next step draws it again.
  void wipe();
  // The line as it is drawn for done of total after elapsed seconds (for tests).
  static std::string line(size_t done, size_t total, const std::string& what, double elapsed);

 private:
  std::ostream* terminal_;
  size_t total_;
  std::string what_;
  std::chrono::steady_clock::time_point start_, drawn_;
  bool shown_ = false;
};

}  // namespace gfxkit
