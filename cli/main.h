#pragma once
// What a program's main() does around the DOS command line: the long options of the suite
// (--dos, --posix, --help and -h, --version), the console form, and the exit status.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/context.h"
#include "cli/dosnames.h"
#include "cli/rebuild.h"
#include "platform/host.h"

namespace gfxkit {

struct LongOptions {
  bool dos = false;  // the DOS console; else the default one (the POSIX form)
  bool help = false;
  bool version = false;
  std::string unknown;  // the first other word that starts with "--"
  // Whole runs: -j N, -jN, --jobs=N or --jobs N (jobsGiven), --always, --deps=FILE or --deps FILE.
  unsigned jobs = 0;
  bool jobsGiven = false;
  bool always = false;
  std::string deps;
};

// Takes the long options out of args; a lone "--" ends them (it goes too, the words after it
// stay as they are). dosByDefault: the environment asks for the DOS console; the last of --dos
// and --posix on the command line wins over it.
LongOptions takeLongOptions(std::vector<std::string>& args, bool dosByDefault);

// The exit status of a run: 0 as on DOS; in the POSIX form 2 after a usage error, 1 when an
// error line was printed, else 0.
int exitStatus(const ToolContext& ctx);

// The version line: "GFXPACK 1.0".
std::string versionLine(std::string_view program);

// The whole of a program's main(): options, then run(ctx, command tail) with the help text for
// --help (an empty command line prints it), then the exit status.
template <class Context, class Run>
int runMain(Context& ctx, int argc, char** argv, std::string_view program, Run run) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  const LongOptions options = takeLongOptions(args, dosFromEnvironment());
  if (!options.dos) ctx.console.usePosix(std::cerr);
  ctx.maxPixels = maxPixelsFromEnvironment(ctx.maxPixels);
  ctx.jobs = jobsFrom(options.jobs, options.jobsGiven);
  if (!options.dos && standardErrorIsTerminal()) ctx.progress = &std::cerr;
  ctx.always = options.always;
  ctx.depsFile = options.deps;
  ctx.buildSettings = versionLine(program);
  if (!options.unknown.empty()) {
    ctx.console.error("Error: Unknown option " + options.unknown);
    ctx.usageError = true;
  } else if (options.version) {
    ctx.console.line(versionLine(program));
  } else {
    run(ctx, options.help ? std::string() : joinCommandTail(args));
  }
  ctx.console.finish();
  return exitStatus(ctx);
}

}  // namespace gfxkit
