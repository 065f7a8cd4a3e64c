// The packer's driver: command line, help text, file roles, global switches and mode choice,
// and the helpers that every flow and block shares for its output, picture and palette.
#include <array>
#include <string_view>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"

namespace gfxkit {

namespace {

// The count in the type must follow the list: too many lines do not compile, while too few leave
// empty entries that print as blank lines.
constexpr std::array<std::string_view, 45> kHelp = {
    "GFXPACK - converts Windows 256 color BMP into diffrenet Dark Forces",
    "graphics file format",
    "GFXPACK [switches] [file1] [file2] [file3]",
    "File1 - BMP file, File2 - FME or BM file. File2 - PAL file",
    "If you omit File3 (PAL file), no palette conversion is performed",
    "Pictures: BMP (any kind), PCX or PNG; true color ones (RGB, grey, alpha) need File3",
    "Palettes: PAL, PLT, Photoshop ACT, JASC-PAL or GIMP .gpl",
    "Switches:",
    "/U - uncompressed (FME).",
    "/F - force FME output",
    "/D - force DELT (DLT) output",
    "/B - force BM output",
    "/X - force PCX input",
    "/T - transparent (BM)",
    "",
    "/M - File1 is a makefile (see GFXKIT.TXT and MAKEFILE.TXT)",
    "/L - allow to use light-in-the-dark colors in palette conversion",
    "/0=# - set color # a background (transparent) color in DELT and ANIM",
    "/S - solid bitmap - no transparent areas",
    "/P - force PNG input (a PNG is recognised by its content anyway)",
    "/T=# - BM transparency byte # (/T is $3E, none $36; the game looks at bit $08)",
    "/C=# - compressed BM: /C or /C=1 runs of equal pixels, /C=2 runs of color 0",
    "/K - make the colormap (CMP) of the palette File1 (so does a File2 ending in .cmp):",
    "     File2 the CMP, File3 a CMP whose colors 0 to 31 and light ramp it keeps",
    "Makefiles (.txt, .mak or /M) also build ANIM, FILM, LFD, GOB and CMP files",
    "Examples:",
    " gfxpack /t bars.bmp bars.bm",
    " gfxpack /f vader01.bmp vader01.fme /l",
    " gfxpack /f/u redkey.bmp redkey.fme",
    " gfxpack /d brief01.bmp secbase.dlt brf-jan.plt",
    " gfxpack /t wall.png wall.bm secbase.pal",
    " gfxpack /m switches.txt",
    " gfxpack /c=2 bars.bmp bars.bm",
    " gfxpack examples/art.txt",
    " gfxpack /k secbase.pal secbase.cmp",
    "Options: --help (-h), --version; -- ends the options",
    "--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0",
    "--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,",
    "  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)",
    "GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)",
    "-j N, --jobs=N or GFXKIT_JOBS=N - run N blocks or MAKE lines that stand together",
    "  at once (-j alone, 0 or unset: as many as there are processors)",
    "--always - run every makefile; else one whose files hold what they held is",
    "  left out (\"Up to date: NAME\"; --dos runs them all)",
    "--deps FILE - write the make rules of the makefile run to FILE",
};

// One value for each flow that the switch at the end of runGfxpack can start.
enum class Mode { Makefile, Fme, Bm, Delt, Cmp };

}  // namespace

void printPackerHelp(PackerContext& ctx, std::string_view message) {
  if (!message.empty()) ctx.console.line(message);
  for (std::string_view line : kHelp) ctx.console.line(line);
}

// Splits the command tail, rejects bad usage, settles which file is output and which is palette,
// then picks one mode and runs its flow. The mode comes from the extensions first and the force
// switches after, so a switch overrides a file name.
void runGfxpack(PackerContext& ctx, std::string commandTail) {
  ctx.program = "GFXPACK";
  ctx.commandTail = std::move(commandTail);
  ArgList& args = ctx.command;
  splitArgs(ctx, ctx.commandTail, args);
  // Without a File1 there is nothing to convert, so the help is printed and the run ends.
  if (args.files[0].empty()) {
    printPackerHelp(ctx, "");
    return;
  }
  // The string lists the switch letters the program accepts; a new switch needs its letter here or
  // the run stops at this point.
  if (unknownSwitch(ctx, args, ctx.commandTail, "UFDBXPTCML0SK")) return;
  if (tooManyFiles(ctx, args, 3)) return;
  // Called while args still holds the names as typed, since the roles settled below overwrite the
  // second and third.
  rememberTypedNames(ctx, args);
  // A makefile's outputs depend on the switches its run was given, as on its files.
  ctx.buildSettings += " /" + args.switches + " " + switchValue(args, ctx.commandTail, '0').value_or("");
  // The flows find the output and the palette by position, so the settled roles are written back
  // into args before any extension is looked at.
  ArgumentRoles roles = resolvePaletteArgument(args);
  if (!args.has('M')) warnCutOutputName(ctx, args, roles);
  args.files[1] = roles.output;
  args.files[2] = roles.palette;

  // BM is the result when neither an extension nor a switch decides.
  Mode mode = Mode::Bm;
  // Lower-cased so that ART.TXT is taken for a makefile just as art.txt is.
  const std::string inExt = lowerCase(extensionOf(args.files[0]));
  if (inExt == ".txt" || inExt == ".mak") mode = Mode::Makefile;
  const std::string outExt = lowerCase(extensionOf(args.files[1]));
  // A known output extension replaces the makefile guess made from File1: art.txt with out.fme
  // gives Fme. An extension not listed here leaves the mode as it was.
  if (outExt == ".fme")
    mode = Mode::Fme;
  else if (outExt == ".bm")
    mode = Mode::Bm;
  else if (outExt == ".dlt")
    mode = Mode::Delt;
  else if (outExt == ".cmp")
    mode = Mode::Cmp;

  if (args.has('0')) parseTransparentSwitch(ctx, args, ctx.commandTail, ctx.conversion.backgroundIndex);
  // L and S only turn their settings on; without them the context's values stay as they are.
  if (args.has('L')) ctx.conversion.allowLight = true;
  if (args.has('S')) ctx.conversion.solid = true;
  // Tested in this order so that the last one present wins.
  if (args.has('M')) mode = Mode::Makefile;
  // The order of these tests counts, not the order of typing: /f/b and /b/f both end as Bm, and K
  // beats all the others.
  if (args.has('F')) mode = Mode::Fme;
  if (args.has('D')) mode = Mode::Delt;
  if (args.has('B')) mode = Mode::Bm;
  if (args.has('K')) mode = Mode::Cmp;
  // A null result means that no switch names an input format, and ctx.inputFormat keeps its value.
  if (const PictureFormat* f = pictureFormatBySwitches(args.switches)) ctx.inputFormat = f;

  switch (mode) {
    case Mode::Makefile:
      runPackerMakefile(ctx, args.files[0]);
      break;
    case Mode::Fme:
      packFme(ctx, args);
      break;
    case Mode::Delt:
      packDelt(ctx, args);
      break;
    case Mode::Bm:
      // Only this flow is also handed the command tail, where the numbers of switches such as /T=#
      // and /C=# stand.
      packBm(ctx, args, ctx.commandTail);
      break;
    case Mode::Cmp:
      packCmp(ctx, args);
      break;
  }
  // Reached after whichever flow ran; no result is taken from the flow here.
  ctx.console.flush();
}

}  // namespace gfxkit
