// SPRDUMP driver: names and settings from the command line, then the walk, the cells and the
// makefile.
#include "cli/sprite_dump/sprdump.h"

#include "cli/args.h"
#include "cli/colormap_file.h"
#include "cli/contact_sheet.h"
#include "cli/datafile.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"
#include "cli/report.h"

namespace gfxkit {
namespace {

void printHelp(SpriteDumperContext& ctx) {
  Console& c = ctx.console;
  c.line("SPRDUMP - converts WAX files (DF sprites) to Windows 256 color BMP files.");
  c.line("SPRDUMP [switches] file1 [file2] [file3]");
  c.line("File1 - WAX file to process, File2 - BMP file template, File3 - PAL file");
  c.line("If palette is not specified, default is used");
  c.line("Switches:");
  c.line("/M - generate makefile for SPRPACK (see GFXKIT.TXT and MAKEFILE.TXT)");
  c.line("/S - show loaded files");
  c.line("/X - force PCX output");
  c.line("/P - force PNG output");
  c.line("/* - do not save files");
  c.line("/V - show loaded files and do not perform any conversion (View)");
  c.line("/C - save all cells on one contact sheet (file2 names it)");
  c.line("/G - save all cells on one sheet: a row for each view, a column for each frame");
  c.line("     (file2 names it); with /M the makefile packs the sheet back (SHEET)");
  c.line("Quote /* in the shell: '/*'");
  c.line("Pictures: BMP, PCX (/X or .pcx) or 8-bit PNG (/P or .png)");
  c.line("Palettes: PAL, full PLT, Photoshop ACT, JASC-PAL or GIMP .gpl");
  c.line("Preview keys: arrows, PgUp, PgDn, Home, End scroll; Space, Enter, Esc next cell;");
  c.line("  P play, + and - faster and slower, L and Shift-L light level; Ctrl-C end");
  c.line("Examples:");
  c.line(" sprdump stormfin.wax");
  c.line(" sprdump kell.wax jabship.pal /v");
  c.line(" sprdump /s/m/x phase3x.wax mohc arc.pal");
  c.line(" sprdump /c droid.wax");
  c.line(" sprdump /g/m stormfin.wax");
  c.line("Options: --help (-h), --version; -- ends the options");
  c.line("--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0");
  c.line("--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,");
  c.line("  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)");
  c.line("GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)");
  c.line("-j N, --jobs=N, GFXKIT_JOBS=N, --always, --deps FILE - for GFXPACK's and");
  c.line("  SPRPACK's makefiles and GFXDUMP /R: none in a dump");
}

// The run's palette: the named one, or the default one when none is named or it cannot be
// read (the name is then forgotten, so the makefile asks for no conversion).
Palette loadRunPalette(SpriteDumperContext& ctx) {
  Palette palette = defaultPalette();
  if (!ctx.paletteName.empty() &&
      loadPalette(ctx, ctx.paletteName, ".pal", palette, PaletteLoader::SpriteDumper) == kOk)
    return palette;
  // The loader's message leaves its line open, as every opening message does.
  ctx.paletteName.clear();
  return defaultPalette();
}

void openPreview(SpriteDumperContext& ctx) {
  std::string whyNot = "no screen";
  if (ctx.openScreen) ctx.screen = ctx.openScreen(whyNot);
  if (!ctx.screen) {
    ctx.console.warning("Preview not available: " + whyNot);
    ctx.show = false;
    return;
  }
  ctx.preview = std::make_unique<Preview>(*ctx.screen, PreviewStyle::SpriteDumper,
                                          ctx.previewClock ? ctx.previewClock : steadyPreviewClock());
  // The level's light tables beside its palette, for the preview's light keys.
  Colormap colormap;
  if (!ctx.paletteName.empty() &&
      loadColormapBesidePalette(ctx, composeName(ctx.dirs.inDir, ctx.paletteName, ".pal"), colormap))
    ctx.preview->setColormap(&colormap);
}

void leavePreview(SpriteDumperContext& ctx) {
  if (ctx.preview && ctx.preview->graphicsActive()) ctx.preview->leaveGraphicsMode();
}

}  // namespace

void runSprdump(SpriteDumperContext& ctx, std::string commandTail) {
  ctx.program = "SPRDUMP";
  ArgList args;
  splitArgs(ctx, commandTail, args);
  if (args.files[0].empty()) {
    printHelp(ctx);
    return;
  }
  if (unknownSwitch(ctx, args, commandTail, "MSXP*VCG")) return;
  if (tooManyFiles(ctx, args, 3)) return;
  rememberTypedNames(ctx, args);
  ctx.waxName = args.files[0];
  ArgumentRoles roles = resolvePaletteArgument(args);
  ctx.paletteName = roles.palette;
  const std::string& templateSource = roles.output;

  if (args.has('M')) ctx.makefileWanted = true;
  if (args.has('S')) ctx.show = true;
  if (const PictureFormat* f = pictureFormatBySwitches(args.switches)) ctx.pictureType = f->type;
  if (args.has('*')) ctx.save = false;
  if (args.has('V')) {
    ctx.save = false;
    ctx.show = true;
  }
  // With /V or /* nothing is saved, the sheet neither.
  if (args.has('C') && ctx.save) {
    ctx.contactSheet = true;
    ctx.contactSheetName = contactSheetName(args);
    ctx.save = false;  // the cells go onto the sheet instead
  }
  if (args.has('G')) {
    ctx.gridSheet = true;
    ctx.saveGridSheet = ctx.save || ctx.contactSheet;
    ctx.contactSheet = false;
    ctx.contactSheetName = contactSheetName(args);
    ctx.save = false;
  }
  std::string ext = lowerCase(extensionOf(templateSource));
  if (const PictureFormat* f = pictureFormatNamed(templateSource)) ctx.pictureType = f->type;
  if (ext.empty()) ext = pictureFormat(ctx.pictureType).extension;
  ctx.pictureExt = ext;
  ctx.stem = cellStem(templateSource);

  if ((ctx.save || ctx.saveGridSheet) && !canSavePictures(ctx, ctx.pictureType)) return;
  WaxInput wax;
  if (openInput(ctx, wax.file, ctx.waxName, ".wax") != kOk) return;
  if (reportResult(ctx, collectWaxObjects(wax.file, wax.objects), wax.file) != kOk) return;
  const Palette palette = loadRunPalette(ctx);
  if (ctx.show) openPreview(ctx);

  // The dump is one job: its cells, sheet and makefile take their names only when it succeeded
  // (or the user ended it from the preview), and a failed dump leaves none of them.
  std::vector<PendingOutput> pending;
  ctx.deferredOutputs = &pending;
  const DumpEnd end = dumpCells(ctx, wax, palette);
  bool failed = end == DumpEnd::Failed;
  if (end == DumpEnd::Terminated) {
    ctx.console.line("Terminated");
  } else if (!failed && ctx.gridSheet) {
    failed = dumpWaxSheet(ctx, wax, palette) != kOk;
  } else if (!failed && ctx.makefileWanted) {
    failed = writeSpriteMakefile(ctx, wax, directoryOf(ctx.stem) + baseNameOf(ctx.waxName) + ".txt") != kOk;
  }
  (void)wax.file.close();
  leavePreview(ctx);
  if (failed)
    discardPendingOutputs(ctx, pending);
  else
    (void)commitPendingOutputs(ctx, pending);
  ctx.deferredOutputs = nullptr;
}

}  // namespace gfxkit
