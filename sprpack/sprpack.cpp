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
  c.line("See GFXKIT.TXT for details");
  c.line("Examples:");
  c.line(" SPRPACK reeyees.txt");
}

}  // namespace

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
  for (char letter : {'V', 'F', 'R'}) {
    const std::optional<std::string> value = switchValue(args, commandTail, letter);
    oneStep = oneStep || (value && !value->empty());
  }
  if (oneStep) {
    if (tooManyFiles(ctx, args, 3)) return;
    rememberTypedNames(ctx, args);
    runSheetCommand(ctx, args, commandTail);
    return;
  }
  for (char letter : {'V', 'F', 'R'}) {
    if (ctx.dos() || !args.has(letter)) continue;
    ctx.console.error(std::string("Error: /") + letter + " needs a number: /" + char(letter + 'a' - 'A') +
                      "=N");
    ctx.usageError = true;
    return;
  }
  if (tooManyFiles(ctx, args, 1)) return;
  rememberTypedNames(ctx, args);
  // The makefile is opened under exactly the name given.
  if (!openMakefile(ctx, ctx.makefile, name)) return;
  runSpriteMakefile(ctx);
}

}  // namespace gfxkit
