#pragma once
// SPRDUMP: the context of one run, the WAX reader and the sprite makefile output.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/picture_io.h"
#include "cli/preview.h"
#include "cli/status.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/picture.h"

namespace gfxkit {

// How the cell loop ended: every cell done, by a fault it has reported (a failed dump leaves none
// of its outputs), or by the user from the preview.
enum class DumpEnd { Done, Failed, Terminated };

struct SpriteDumperContext : ToolContext {
  using ToolContext::ToolContext;

  bool makefileWanted = false;
  bool show = false;
  bool save = true;
  PictureType pictureType = PictureType::Bmp;
  std::string pictureExt = std::string(pictureFormat(PictureType::Bmp).extension);
  std::string stem;         // the name template: directory + at most 5 characters
  std::string waxName;      // file1 as typed
  std::string paletteName;  // as typed, empty when none (or when it could not be read)
  // The makefile names the palette given (its PAL line, pal=1 on the cells); in a whole archive's
  // tree it names none, and the cells keep their colour numbers.
  bool makefileNamesPalette = true;

  // The preview screen: supplied by main (the SDL window) or a test (a fake screen).
  std::function<std::unique_ptr<PreviewScreen>(std::string& whyNot)> openScreen;
  std::unique_ptr<PreviewScreen> screen;
  std::unique_ptr<Preview> preview;
  PreviewClock previewClock;  // the time the preview plays by; empty: the steady clock

  // /C: the cells go onto one contact sheet instead of files of their own.
  bool contactSheet = false;
  std::string contactSheetName;
  // /G: the cells on a sheet of a row for each view and a column for each frame instead, named
  // as /C names its sheet; with /M the makefile is the SHEET statement that packs it back.
  bool gridSheet = false;
  bool saveGridSheet = false;  // not with /V or /*
};

// The WAX the run dumps: the open file, and every object its header leads to.
struct WaxInput {
  DataFile file;
  WaxObjects objects;
};

void runSprdump(SpriteDumperContext& ctx, std::string commandTail);

// Every distinct cell in palette: shown, saved, or onto the contact sheet.
DumpEnd dumpCells(SpriteDumperContext& ctx, WaxInput& wax, const Palette& palette);
[[nodiscard]] Status writeSpriteMakefile(SpriteDumperContext& ctx, WaxInput& wax, const std::string& name);
// The lines every makefile SPRDUMP writes begins with.
std::vector<std::string> spriteMakefileHeader();
// Writes the lines as the makefile name (CR LF each), refusing a name that would land on the WAX.
[[nodiscard]] Status writeSpriteMakefileLines(SpriteDumperContext& ctx, WaxInput& wax,
                                              const std::string& name, const std::vector<std::string>& lines);
// /G: the sheet of views x frames, and with /M its SHEET makefile.
[[nodiscard]] Status dumpWaxSheet(SpriteDumperContext& ctx, WaxInput& wax, const Palette& palette);
// Creates the picture file name (the picture extension by default) as out; a name that would
// land on the WAX being read, or replace a true-colour picture, is refused with its error line.
[[nodiscard]] bool createCellPicture(SpriteDumperContext& ctx, const WaxInput& wax, DataFile& out,
                                     const std::string& name);
// Whether creating this (composed) name would truncate the WAX file being read.
bool landsOnWax(const SpriteDumperContext& ctx, const WaxInput& wax, std::string_view composedName);

}  // namespace gfxkit
