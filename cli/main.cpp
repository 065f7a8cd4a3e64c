#include "cli/main.h"

#include <algorithm>

#include "cli/names.h"

#ifndef GFXKIT_VERSION
#define GFXKIT_VERSION "1.0"
#endif

namespace gfxkit {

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
