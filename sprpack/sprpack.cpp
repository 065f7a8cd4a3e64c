// SPRPACK driver: the makefile named on the command line builds every WAX it describes.
#include "cli/sprite_pack/sprpack.h"

#include "cli/args.h"

namespace gfxkit {
namespace {

void printHelp(SpritePackerContext& ctx) {
  Console& c = ctx.console;
  c.line("SPRPACK - converts  a set of Windows 256 color BMP files into a WAX.");
  c.line("SPRPACK makefile");
  c.line("makefile is the text file containing a description of a WAX file");
  c.line("SPRPACK [/V=views] [/F=frames] [/R=rate] sheet|pattern [WAX file] [PAL file]");
  c.line("sheet - a picture of views rows x frames columns of cells of one size");
  c.line("pattern - a picture a cell: trooper_v{view}_f{frame}.png (numbered from 0)");
  c.line("/V=# - views: 1, 8 or 32 (1 when left out)");
  c.line("/F=# - frames of each view: 1 to 32 (1 when left out)");
  c.line("/R=# - frame rate: 0 to 255 (8 when left out)");
  c.line("See GFXKIT.TXT for details");
  c.line("Cell pictures: BMP (any kind), PCX or PNG; true color ones need PAL=");
  c.line("The language: MAKEFILE.TXT, chapter 3");
  c.line("Other switches, and /V /F /R without a number, are errors (--dos: ignored)");
  c.line("Examples:");
  c.line(" SPRPACK reeyees.txt");
  c.line(" sprpack examples/sprite/droid.txt");
  c.line(" SPRPACK /v=8 /f=4 /r=6 trooper.png trooper.wax secbase.pal");
  c.line("Options: --help (-h), --version; -- ends the options");
  c.line("--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0");
  c.line("--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,");
  c.line("  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)");
  c.line("GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)");
  c.line("--always - run the makefile; else, when its files hold what they held, it is");
  c.line("  left out (\"Up to date: NAME\"; --dos runs it)");
  c.line("--deps FILE - write the make rules of the makefile run to FILE");
  c.line("-j N, --jobs=N or GFXKIT_JOBS=N - for GFXPACK's MAKE lines: none here");
}

}  // namespace

// Takes one of three ways: the help when no file is named, the one-step sheet form when a switch
// has a number, else the makefile form. The file test comes first, so switches without a file give
// the help and not an error.
void runSprpack(SpritePackerContext& ctx, std::string commandTail) {
  ctx.program = "SPRPACK";
  ArgList args;
  splitArgs(ctx, commandTail, args);
  const std::string& name = args.files[0];
  if (name.empty()) {
    printHelp(ctx);
    return;
  }
  if (unknownSwitch(ctx, args, commandTail, "VFR")) return;
  // A count or the rate with its number asks for the one-step form; the bare letters mean
  // nothing, as every switch did before it (the DOS console still ignores them).
  bool oneStep = false;
  // One letter with a value is enough: /v=8 alone picks the one-step form, while a bare /v, or one
  // whose value is empty, does not.
  for (char letter : {'V', 'F', 'R'}) {
    const std::optional<std::string> value = switchValue(args, commandTail, letter);
    oneStep = oneStep || (value && !value->empty());
  }
  // The file limit waits until the form is known: three names here, one for a makefile.
  if (oneStep) {
    if (tooManyFiles(ctx, args, 3)) return;
    rememberTypedNames(ctx, args);
    runSheetCommand(ctx, args, commandTail);
    return;
  }
  // Reached only when no switch had a number. The first bare letter ends the run, except on the
  // DOS console, where the loop passes over them all.
  for (char letter : {'V', 'F', 'R'}) {
    if (ctx.dos() || !args.has(letter)) continue;
    // Adding 'a' - 'A' makes the letter small, 86 + 32 = 118 for V, so the message reads "/V needs
    // a number: /v=N".
    ctx.console.error(std::string("Error: /") + letter + " needs a number: /" + char(letter + 'a' - 'A') +
                      "=N");
    ctx.usageError = true;
    return;
  }
  if (tooManyFiles(ctx, args, 1)) return;
  rememberTypedNames(ctx, args);
  // The makefile is opened under exactly the name given.
  if (!openMakefile(ctx, ctx.makefile, name)) return;
  // The makefile is open in ctx.makefile by now; the context is all that this call is given.
  runSpriteMakefile(ctx);
}

}  // namespace gfxkit
