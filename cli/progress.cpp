/*
 * Draws a one-line progress display that overwrites itself on the terminal. The constructor drops
 * the terminal when there is at most one item, which turns step into a no-op. Otherwise step
 * passes the count and elapsed time to line, and shown_ tells wipe whether there is anything to
 * erase.
 */
#include "cli/progress.h"

#include <cmath>
#include <cstdio>

namespace gfxkit {

namespace {

std::string clock(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::ostream* terminal, size_t total, std::string what)
    : terminal_(total > 1 ? terminal : nullptr),
      total_(total),
      what_(std::move(what)),
      start_(std::chrono::steady_clock::now()),
      drawn_(start_) {}

// For 5 of 20 after 2 seconds, 5 * 24 / 20 gives six '=' signs, then '>' and 17 spaces; the rate
// is 2.5/s and the remaining 15 need 0:06.
std::string ProgressBar::line(size_t done, size_t total, const std::string& what, double elapsed) {
  constexpr size_t kWidth = 24;
  const size_t filled = total ? done * kWidth / total : kWidth;
  std::string bar(filled, '=');
  if (filled < kWidth) bar += '>' + std::string(kWidth - filled - 1, ' ');
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " " + what + " [" + bar + "]";
  if (elapsed > 0 && done > 0) {
    const double rate = double(done) / elapsed;
    char shown[32];
    std::snprintf(shown, sizeof shown, rate >= 10 ? " %.0f/s" : " %.1f/s", rate);
    text += shown;
    text += " " + clock(double(total - done) / rate) + " left";
  }
  return text;
}

void ProgressBar::step(size_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The 100 ms limit applies only while a line is showing, so the first step after a wipe redraws
  // at once.
  if (now - start_ < std::chrono::milliseconds(500) ||
      (shown_ && now - drawn_ < std::chrono::milliseconds(100)))
    return;
  drawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  *terminal_ << "\r" << line(done, total_, what_, elapsed) << "\x1b[K" << std::flush;
  shown_ = true;
}

void ProgressBar::wipe() {
  if (!shown_) return;
  *terminal_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace gfxkit
