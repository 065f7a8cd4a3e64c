// GFXDUMP's driver: command line, mode choice, output naming, the makefile and its header,
// the preview, and the dispatch to the unpacking flow of the input kind.
#include <array>
#include <string>

#include "cli/contact_sheet.h"
#include "cli/dosnames.h"
#include "cli/dump/dumper.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"
#include "gfxkit/colormap.h"

namespace gfxkit {

namespace {

constexpr std::array<const char*, 53> kHelp = {
    "GFXDUMP - converts different Dark Forces graphics file formats",
    "to Windows 256 color BMP or PCX files. Also disassembles LFD files",
    "GFXDUMP [switches] [file1] [file2] [file3]",
    "File1 - file to process, File2 - BMP file, File3 - PAL file",
    "If palette is not specified, default is used",
    "Switches:",
    "/X - force PCX output",
    "/P - force PNG output",
    "/F - force FME input",
    "/D - force DELT input (DLT, DF briefings)",
    "/B - force BM input",
    "/L - force LFD input",
    "/A - force ANIM input",
    "/Z - force FILM input (sorry, ran out of letters)",
    "/M - generate makefile for GFXPACK (see GFXKIT.TXT and MAKEFILE.TXT)",
    "/S - show loaded files",
    "/V - show loaded files and do not perform any conversion (View)",
    "/C - save all pictures on one contact sheet (file2 names it)",
    "/R - a whole GOB or LFD as a tree: a folder of pictures and a makefile for each",
    "     member, the others copied, and a top makefile that rebuilds the archive",
    "     ([file2] the tree's folder, [file3] the pictures' palette)",
    "/0=# - set color # a background (transparent) color for DELT and ANIM.",
    "IMPORTANT! [file2](pal file) for DELT files must be LFD style palette (.plt)",
    "not standard DF .pal file!",
    "In case of LFD input file [file2] is the output directory",
    "A palette (PAL, PLT, ACT, JASC-PAL, GIMP) as [file1] is written as [file2]",
    "(.pal, .plt, .act or .gpl), or else as a picture of its 256 colors",
    "GOB files (.gob) are split like LFD files: [file2] is the output directory",
    "A font (FNT, or an LFD's FONT as .fon) as [file1] is written as a picture",
    "of each glyph (file2 names them) and, with /M, its FNT or FONT block",
    "A colormap (CMP) as [file1] is written as a 256 x 32 picture of its light",
    "tables (a row for each) and, with /M, its CMP block with the light ramp",
    "Pictures: BMP, PCX (/X or .pcx) or 8-bit PNG (/P or .png)",
    "Preview keys: arrows, PgUp, PgDn, Home, End scroll; Space, Enter next picture;",
    "  P play, + and - faster and slower, L and Shift-L light level; Esc end",
    "Examples:",
    " gfxdump brick.bm secbase.pal",
    " gfxdump /b/m bars.bm",
    " gfxdump /f vader01.fm1 secbase.pal",
    " gfxdump dfbrief.lfd",
    " gfxdump /s/m zaspin.bm",
    " gfxdump /m secbase.dlt brf-jan.plt",
    " gfxdump /m textures.gob out",
    " gfxdump /c/x zaspin.bm sheet",
    " gfxdump /m hudnum.fnt secbase.pal",
    "Options: --help (-h), --version; -- ends the options",
    "--dos or GFXKIT_DOS=1 - DOS console: CR LF, all on standard output, exit code 0",
    "--posix or GFXKIT_POSIX=1 - the default console: LF, errors on standard error,",
    "  exit code 0, 1 after an error, 2 for a usage error (such as an unknown switch)",
    "GFXKIT_MAX_PIXELS=# - the most pixels a picture may have (268435456)",
    "-j N, --jobs=N or GFXKIT_JOBS=N - /R dumps N members at once (-j alone, 0 or",
    "  unset: as many as there are processors)",
    "--always, --deps FILE - for GFXPACK's and SPRPACK's makefiles: none in a dump",
};

DumpMode modeFromExtension(const std::string& file1) {
  const std::string e = lowerCase(extensionOf(file1));
  if (e == ".fme") return DumpMode::Fme;
  if (e == ".dlt") return DumpMode::Delt;
  if (e == ".anm") return DumpMode::Anim;
  if (e == ".lfd") return DumpMode::Lfd;
  if (e == ".flm") return DumpMode::Film;
  if (e == ".gob") return DumpMode::Gob;
  if (e == ".cmp") return DumpMode::Cmp;
  if (e == ".fnt" || e == ".fon") return DumpMode::Font;
  if (isPaletteFileName(file1)) return DumpMode::Palette;
  return DumpMode::Bm;
}

void setOutputFormat(DumperContext& ctx, const PictureFormat& format) {
  ctx.pictureOutputType = format.type;
  ctx.outputExt = format.extension;
}

void takeSettings(DumperContext& ctx, const std::string& normalisedTail) {
  const ArgList& args = ctx.command;
  ctx.mode = modeFromExtension(args.file(1));
  ctx.makefileWanted = args.has('M');
  if (args.has('S')) ctx.showPictures = true;
  if (const PictureFormat* f = pictureFormatBySwitches(args.switches)) setOutputFormat(ctx, *f);
  if (args.has('V')) {
    ctx.showPictures = true;
    ctx.convertPictures = false;
  }
  ctx.contactSheet = args.has('C');
  parseTransparentSwitch(ctx, args, normalisedTail, ctx.backgroundIndex);

  // Tested in this order, so the last one present wins.
  constexpr std::array<std::pair<char, DumpMode>, 6> kModeSwitches = {{{'F', DumpMode::Fme},
                                                                       {'B', DumpMode::Bm},
                                                                       {'D', DumpMode::Delt},
                                                                       {'L', DumpMode::Lfd},
                                                                       {'A', DumpMode::Anim},
                                                                       {'Z', DumpMode::Film}}};
  for (const auto& [letter, mode] : kModeSwitches)
    if (args.has(letter)) ctx.mode = mode;

  if (ctx.mode == DumpMode::Lfd || ctx.mode == DumpMode::Gob) {
    ctx.outputDir = args.file(2);
    ensureTrailingBackslash(ctx.outputDir);
    ctx.command.files[1] = ctx.outputDir;
  } else if (ctx.mode == DumpMode::Palette) {
    // A palette in: File2 is the output, whatever its extension; there is no makefile.
    ctx.outputName = args.file(2).substr(0, ArgList::kMaxWord);
    ctx.makefileWanted = false;
  } else {
    ArgumentRoles roles = resolvePaletteArgument(args);
    warnCutOutputName(ctx, args, roles);
    ctx.outputName = roles.output.substr(0, ArgList::kMaxWord);
    ctx.paletteName = roles.palette.substr(0, ArgList::kMaxWord);
  }
  if (ctx.mode == DumpMode::Film) ctx.makefileWanted = true;
  if (const PictureFormat* f = pictureFormatNamed(ctx.outputName)) setOutputFormat(ctx, *f);
  // FILM scripts and LFD members are not pictures: no sheet. With /V nothing is written.
  if (ctx.mode == DumpMode::Film || ctx.mode == DumpMode::Lfd || !ctx.convertPictures)
    ctx.contactSheet = false;
  if (ctx.contactSheet) {
    ctx.contactSheetName = contactSheetName(ctx.command);
    // The pictures are kept for the sheet, not written; the makefile names them as without /C.
    ctx.convertPictures = false;
  }
}

// False when the program is to end (the makefile exists already).
bool createMakefile(DumperContext& ctx) {
  if (!ctx.makefileWanted) return true;
  if (ctx.mode == DumpMode::Film) {
    ctx.makefileName = ctx.outputName;
    if (extensionOf(ctx.makefileName).empty()) ctx.makefileName += ".txt";
  } else {
    ctx.makefileName = directoryOf(ctx.outputName) + baseNameOf(ctx.command.file(1)) + ".txt";
  }
  DataFile existing;
  if (openExact(ctx, existing, ctx.makefileName)) {
    ctx.console.error("Error: File " + fileNameOf(existing) + " exists!");
    return false;
  }
  // The makefile takes its name only if no other run has given the name a file meanwhile.
  if (!createExact(ctx, ctx.makefile, ctx.makefileName, false)) {
    ctx.console.error("Can't create makefile" + shownName(ctx, ctx.makefileName));
    ctx.makefileWanted = false;
  }
  return true;
}

void openPreview(DumperContext& ctx) {
  // FILM scripts and LFD members are not pictures: nothing to show.
  if (ctx.mode == DumpMode::Film || ctx.mode == DumpMode::Lfd || ctx.mode == DumpMode::Gob)
    ctx.showPictures = false;
  if (!ctx.showPictures) return;
  std::string whyNot = "no screen to show it on";
  if (ctx.openScreen) ctx.screen = ctx.openScreen(whyNot);
  if (!ctx.screen) {
    ctx.console.warning("Preview not available: " + whyNot);
    ctx.showPictures = false;
    return;
  }
  ctx.preview = std::make_unique<Preview>(*ctx.screen, PreviewStyle::Dumper,
                                          ctx.previewClock ? ctx.previewClock : steadyPreviewClock());
}

// The sheet of every picture the flow decoded.
Status saveContactSheet(DumperContext& ctx, const DataFile& input) {
  std::vector<Picture> pictures = std::move(ctx.sheetPictures);
  ctx.sheetPictures.clear();
  if (pictures.empty()) return kOk;
  Picture sheet;
  const ContactSheetResult made =
      composeContactSheet(pictures, pictures.front().palette, ctx.maxPixels, sheet);
  pictures.clear();
  if (!made.ok) {
    ctx.console.error(made.message);
    return kFail;
  }
  DataFile output;
  if (createPictureOutput(ctx, input, output, ctx.contactSheetName) != kOk) {
    ctx.console.endLine();
    return kFail;
  }
  ctx.console.line("Saving " + fileNameOf(output));
  return savePictureFile(ctx, output, sheet, ctx.pictureOutputType, false);
}

FlowEnd dispatch(DumperContext& ctx, DataFile& input) {
  switch (ctx.mode) {
    case DumpMode::Lfd:
      return unpackLfd(ctx, input);
    case DumpMode::Gob:
      return unpackGob(ctx, input);
    case DumpMode::Fme:
      return unpackFme(ctx, input);
    case DumpMode::Delt:
      return unpackDelt(ctx, input);
    case DumpMode::Anim:
      return unpackAnim(ctx, input);
    case DumpMode::Film:
      return unpackFilm(ctx, input);
    case DumpMode::Palette:
      return unpackPalette(ctx, input);
    case DumpMode::Cmp:
      return unpackCmp(ctx, input);
    case DumpMode::Font:
      return unpackFont(ctx, input);
    case DumpMode::Bm:
      break;
  }
  return unpackBm(ctx, input);
}

// The dump is one job: its makefile and pictures take their names only when it succeeded, and a
// failed dump leaves none of them (an earlier file of their names stays as it was).
void finish(DumperContext& ctx, bool failed) {
  if (ctx.preview) ctx.preview->leaveGraphicsMode();
  std::vector<PendingOutput>& pending = *ctx.deferredOutputs;
  // A line that a message left open stays open, as on the DOS console.
  if (ctx.makefile.isOpen()) {
    if (failed || ctx.makefile.size() == 0) {
      // An empty makefile would only stop the next run with "exists!".
      ctx.makefile.discard();
    } else if (ctx.makefile.close() == EEXIST && !ctx.makefileFailed) {
      ctx.console.error("Error: File " + shownName(ctx, ctx.makefileName) + " exists!");
    } else if (ctx.makefile.failed()) {
      ctx.makefileFailed = true;
    }
  }
  if (ctx.makefileFailed) reportFileError(ctx, msg::kWriteFault, ctx.makefile);
  if (failed || ctx.makefileFailed)
    discardPendingOutputs(ctx, pending);
  else
    (void)commitPendingOutputs(ctx, pending);
  ctx.deferredOutputs = nullptr;
  ctx.preview.reset();
  ctx.screen.reset();
}

}  // namespace

void printDumperHelp(DumperContext& ctx, std::string_view message) {
  if (!message.empty()) ctx.console.line(message);
  for (const char* line : kHelp) ctx.console.line(line);
}

void runGfxdump(DumperContext& ctx, std::string commandTail) {
  ctx.program = "GFXDUMP";
  ctx.commandTail = std::move(commandTail);
  // Error lines belong on the text screen.
  ctx.beforeErrorLine = [&ctx] {
    if (ctx.preview) ctx.preview->leaveGraphicsMode();
  };
  std::string line = ctx.commandTail;
  splitArgs(ctx, line, ctx.command);
  if (ctx.command.file(1).empty()) {
    printDumperHelp(ctx, {});
    return;
  }
  if (unknownSwitch(ctx, ctx.command, line, "XPFDBLAZMSVC0R")) return;
  if (tooManyFiles(ctx, ctx.command, 3)) return;
  rememberTypedNames(ctx, ctx.command);
  if (ctx.command.has('R')) {
    ctx.paletteName = ctx.command.file(3);
    runTreeDump(ctx);
    return;
  }
  takeSettings(ctx, line);
  std::vector<PendingOutput> pending;
  ctx.deferredOutputs = &pending;
  if (ctx.convertPictures && ctx.mode != DumpMode::Film && !canSavePictures(ctx, ctx.pictureOutputType)) {
    finish(ctx, true);
    return;
  }
  if (!createMakefile(ctx)) {
    finish(ctx, true);
    return;
  }
  openPreview(ctx);
  // Ended normally, after a failure, or by the user: the same ending. As the pictures saved
  // before a failure stay, the sheet holds the pictures decoded before it; ending the program
  // from the preview saves nothing more.
  DataFile input;
  const FlowEnd end = dispatch(ctx, input);
  bool failed = end == FlowEnd::Failed;
  if (end == FlowEnd::Done && ctx.contactSheet && saveContactSheet(ctx, input) != kOk) failed = true;
  (void)input.close();
  finish(ctx, failed);
}

}  // namespace gfxkit
