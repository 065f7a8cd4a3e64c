// GFXDUMP's driver: command line, mode choice, output naming, the makefile and its header,
// the preview, and the dispatch to the unpacking flow of the input kind.
#include <array>
#include <string>

#include "common/colormap.h"
#include "common/contact_sheet.h"
#include "common/dospath.h"
#include "common/messages.h"
#include "common/palette_file.h"
#include "common/picture_io.h"
#include "common/text.h"
#include "gfxdump/dumper.h"

namespace gfx {

namespace {

constexpr std::array<const char*, 31> kHelp = {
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
    "/0=# - set color # a background (transparent) color for DELT and ANIM.",
    "IMPORTANT! [file2](pal file) for DELT files must be LFD style palette (.plt)",
    "not standard DF .pal file!",
    "In case of LFD input file [file2] is the output directory",
    "A palette (PAL, PLT, ACT, JASC-PAL, GIMP) as [file1] is written as [file2]",
    "(.pal, .plt, .act or .gpl), or else as a picture of its 256 colors",
    "Examples:",
    " gfxdump brick.bm secbase.pal",
    " gfxdump /b/m bars.bm",
    " gfxdump /f vader01.fm1 secbase.pal",
    " gfxdump dfbrief.lfd",
    " gfxdump /s/m zaspin.bm",
    " gfxdump /m secbase.dlt brf-jan.plt",
};

DumpMode modeFromExtension(const std::string& file1) {
  const std::string e = lowerCase(extensionOf(file1));
  if (e == ".fme") return DumpMode::Fme;
  if (e == ".dlt") return DumpMode::Delt;
  if (e == ".anm") return DumpMode::Anim;
  if (e == ".lfd") return DumpMode::Lfd;
  if (e == ".flm") return DumpMode::Film;
  if (e == ".gob") return DumpMode::Gob;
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
    ctx.console.line("Error: File " + ctx.makefileName + " exists!");
    return false;
  }
  // The makefile takes its name only if no other run has given the name a file meanwhile.
  if (!createExact(ctx, ctx.makefile, ctx.makefileName, false)) {
    ctx.console.line("Can't create makefile" + ctx.makefileName);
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
    ctx.console.line("Preview not available: " + whyNot);
    ctx.showPictures = false;
    return;
  }
  ctx.preview = std::make_unique<Preview>(*ctx.screen, PreviewStyle::Dumper,
                                          ctx.previewClock ? ctx.previewClock : steadyPreviewClock());
}

// The sheet of every picture the flow decoded.
void saveContactSheet(DumperContext& ctx) {
  std::vector<Picture> pictures = std::move(ctx.sheetPictures);
  ctx.sheetPictures.clear();
  if (pictures.empty()) return;
  Picture sheet;
  const ContactSheetResult made =
      composeContactSheet(pictures, pictures.front().palette, ctx.maxPixels, sheet);
  pictures.clear();
  if (!made.ok) {
    ctx.console.line(made.message);
    return;
  }
  if (createPictureOutput(ctx, ctx.contactSheetName) != kOk) {
    ctx.console.endLine();
    return;
  }
  ctx.console.line("Saving " + fileNameOf(ctx.output));
  (void)savePictureFile(ctx, ctx.output, sheet, ctx.pictureOutputType, false);
}

FlowEnd dispatch(DumperContext& ctx) {
  switch (ctx.mode) {
    case DumpMode::Lfd:
      return unpackLfd(ctx);
    case DumpMode::Gob:
      return unpackGob(ctx);
    case DumpMode::Fme:
      return unpackFme(ctx);
    case DumpMode::Delt:
      return unpackDelt(ctx);
    case DumpMode::Anim:
      return unpackAnim(ctx);
    case DumpMode::Film:
      return unpackFilm(ctx);
    case DumpMode::Palette:
      return unpackPalette(ctx);
    case DumpMode::Bm:
      break;
  }
  return unpackBm(ctx);
}

void finish(DumperContext& ctx) {
  if (ctx.preview) ctx.preview->leaveGraphicsMode();
  // A line that a message left open stays open, as on the DOS console.
  if (ctx.makefile.isOpen()) {
    if (ctx.makefile.size() == 0) {
      // The dump failed before its first line: an empty makefile would only stop the next run
      // with "exists!".
      ctx.makefile.discard();
    } else if (ctx.makefile.close() == EEXIST && !ctx.makefileFailed) {
      ctx.console.line("Error: File " + ctx.makefileName + " exists!");
    } else if (ctx.makefile.failed()) {
      ctx.makefileFailed = true;
    }
  }
  if (ctx.makefileFailed) reportFileError(ctx, msg::kWriteFault, ctx.makefile);
  (void)ctx.input.close();
  (void)ctx.output.close();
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
  if (tooManyFiles(ctx, ctx.command, 3)) return;
  rememberTypedNames(ctx, ctx.command);
  takeSettings(ctx, line);
  if (ctx.convertPictures && ctx.mode != DumpMode::Film && !canSavePictures(ctx, ctx.pictureOutputType)) {
    finish(ctx);
    return;
  }
  if (!createMakefile(ctx)) {
    finish(ctx);
    return;
  }
  openPreview(ctx);
  // Ended normally, after a failure, or by the user: the same ending. As the pictures saved
  // before a failure stay, the sheet holds the pictures decoded before it; ending the program
  // from the preview saves nothing more.
  if (dispatch(ctx) == FlowEnd::Done && ctx.contactSheet) saveContactSheet(ctx);
  finish(ctx);
}

void writeMakefileLine(DumperContext& ctx, std::string_view text) {
  if (!ctx.makefileWanted || !ctx.makefile.isOpen()) return;
  writeTextLine(ctx.makefile, text);
  if (ctx.makefile.failed()) ctx.makefileFailed = true;
}

void writeMakefileHeader(DumperContext& ctx, std::string_view inDirText, bool full) {
  writeMakefileLine(ctx, "#Generated by GFXDUMP");
  writeMakefileLine(ctx, "");
  if (!full) return;
  writeMakefileLine(ctx, "SET INDIR " + std::string(inDirText));
  writeMakefileLine(ctx, "SET OUTDIR ");
  writeMakefileLine(ctx, "SET PALDIR ");
  writeMakefileLine(ctx, "");
}

FlowEnd showIfWanted(DumperContext& ctx, std::string place, AnimationSource* animation, size_t frame) {
  if (ctx.contactSheet) ctx.sheetPictures.push_back(ctx.picture);
  if (!ctx.showPictures || !ctx.preview) return FlowEnd::Done;
  const ShownPicture shown(ctx.picture, ctx.command.file(1), std::move(place), animation, frame);
  return ctx.preview->show(shown) == PreviewResult::EndProgram ? FlowEnd::EndProgram : FlowEnd::Done;
}

std::string placeText(size_t index, size_t count) {
  return std::to_string(index + 1) + "/" + std::to_string(count);
}

void loadPictureOutputPalette(DumperContext& ctx, std::string_view defaultExt) {
  // Entries that a PLT range does not cover keep the default colours.
  ctx.picture.palette = defaultPalette();
  if (!ctx.paletteName.empty()) {
    // The opening message and the range warning leave their line open; the run goes on.
    if (loadPalette(ctx, ctx.paletteName, defaultExt, ctx.picture.palette, PaletteLoader::Dumper) == kOk) {
      // The makefile names the palette with the extension it was opened with: an ANIM's "pal"
      // is pal.pal, which GFXPACK's ANIM lines (default ".plt") would otherwise miss.
      ctx.paletteName = composeName("", ctx.paletteName, defaultExt);
      // The level's light tables beside its palette, for the preview's light keys.
      Colormap colormap;
      if (ctx.preview &&
          loadColormapBesidePalette(ctx, composeName(ctx.dirs.inDir, ctx.paletteName, ""), colormap))
        ctx.preview->setColormap(&colormap);
      return;
    }
  }
  ctx.picture.palette = defaultPalette();
  ctx.paletteName.clear();
}

std::string outputPictureName(const DumperContext& ctx) {
  return composeName(ctx.dirs.outDir, ctx.outputName, ctx.outputExt);
}

Status saveOpenedPicture(DumperContext& ctx) {
  return savePictureFile(ctx, ctx.output, ctx.picture, ctx.pictureOutputType, true);
}

bool wouldOverwriteOpenFile(const DumperContext& ctx, std::string_view composedName) {
  return wouldReplace(ctx, composedName, ctx.input) || wouldReplace(ctx, composedName, ctx.makefile);
}

bool startMemberFile(DumperContext& ctx, const std::string& outName, uint64_t offset, uint64_t size,
                     bool sayReadFault) {
  if (!ctx.convertPictures) {
    ctx.console.text(outName + " " + std::to_string(size) + " bytes");
    return true;
  }
  // A member named like the archive or the makefile (a TEXT member "brief" of BRIEF.LFD with
  // /m) would truncate a file that is still being read or written.
  if (wouldOverwriteOpenFile(ctx, composeName(ctx.dirs.outDir, outName, ""))) {
    ctx.console.text(std::string(msg::kErrorCreating) + outName);
    return false;
  }
  if (createOutput(ctx, ctx.output, outName, "") != kOk) return false;
  ctx.console.text(std::string(msg::kWriting) + outName);
  if (copyRange(ctx.input, offset, size, ctx.output) < size) {
    // The archive ended inside this member: no half member is left behind.
    ctx.console.endLine();
    if (sayReadFault) reportFileError(ctx, msg::kReadFault, ctx.input);
    deleteOutput(ctx, ctx.output);
    return false;
  }
  return true;
}

Status createPictureOutput(DumperContext& ctx, std::string_view name) {
  const std::string composed = composeName(ctx.dirs.outDir, name, ctx.outputExt);
  if (wouldOverwriteOpenFile(ctx, composed)) {
    ctx.console.text(std::string(msg::kErrorCreating) + composed.substr(0, msg::kMaxName));
    return kFail;
  }
  return createOutput(ctx, ctx.output, name, ctx.outputExt);
}

Status saveFlowPicture(DumperContext& ctx, std::string& pictureName) {
  pictureName = outputPictureName(ctx);
  if (!ctx.convertPictures) return kOk;
  if (createPictureOutput(ctx, ctx.outputName) != kOk) return kFail;
  pictureName = fileNameOf(ctx.output);
  return saveOpenedPicture(ctx);
}

Status savePictureAs(DumperContext& ctx, std::string_view name) {
  if (createPictureOutput(ctx, name) != kOk) return kFail;
  return saveOpenedPicture(ctx);
}

}  // namespace gfx
