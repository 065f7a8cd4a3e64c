#include "cli/main.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cli/names.h"

#ifndef GFXKIT_VERSION
#define GFXKIT_VERSION "1.0"
#endif

namespace gfxkit {

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of a -j option at args[i] (moving i past a number in a word of its own): -j N, -jN,
// --jobs=N, --jobs N (alone: 0, as many as there are processors); nullopt when the word is none
// of these (a name that starts with the letters is a name).
std::optional<std::string> jobsWord(const std::vector<std::string>& args, size_t& i) {
  const std::string& a = args[i];
  if (a == "-j" || a == "--jobs") {
    if (i + 1 < args.size() && allDigits(args[i + 1])) return args[++i];
    return std::string("0");  // as many as there are processors
  }
  if (a.starts_with("--jobs=")) return a.substr(7);
  if (a.size() > 2 && a.starts_with("-j") && allDigits(std::string_view(a).substr(2))) return a.substr(2);
  return std::nullopt;
}

bool jobsNumber(const std::string& text, unsigned& n) {
  if (!allDigits(text)) return false;
  // As many as asked, up to the most a run takes (jobsFrom).
  n = text.size() > 4 ? 9999u : unsigned(std::stoul(text));
  return true;
}

}  // namespace

LongOptions takeLongOptions(std::vector<std::string>& args, bool dosByDefault) {
  LongOptions options;
  options.dos = dosByDefault;
  std::vector<std::string> kept;
  kept.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      kept.insert(kept.end(), args.begin() + long(i) + 1, args.end());
      break;
    }
    if (a == "--posix") {
      options.dos = false;
    } else if (a == "--dos") {
      options.dos = true;
    } else if (a == "--help" || a == "-h" || a == "-H") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--always") {
      options.always = true;
    } else if (a == "--deps" || a.starts_with("--deps=")) {
      if (a == "--deps" && i + 1 == args.size()) {
        if (options.unknown.empty()) options.unknown = a;
        continue;
      }
      options.deps = a == "--deps" ? args[++i] : a.substr(7);
      if (options.deps.empty() && options.unknown.empty()) options.unknown = a;
    } else if (const std::optional<std::string> n = jobsWord(args, i); n) {
      if (!jobsNumber(*n, options.jobs) && options.unknown.empty()) options.unknown = a;
      options.jobsGiven = true;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (options.unknown.empty()) options.unknown = a;
    } else {
      kept.push_back(a);
    }
  }
  args = std::move(kept);
  return options;
}

int exitStatus(const ToolContext& ctx) {
  if (!ctx.console.posix()) return 0;
  if (ctx.usageError) return 2;
  return ctx.console.errorLines() > 0 ? 1 : 0;
}

std::string versionLine(std::string_view program) { return upperCase(program) + " " + GFXKIT_VERSION; }

}  // namespace gfxkit
