#pragma once
// GFXDUMP: the context of one run and the unpacking flows of its input kinds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/args.h"
#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/picture_io.h"
#include "cli/preview.h"
#include "gfxkit/picture.h"

namespace gfxkit {

// Font: a FNT, or a FONT (an LFD member), told apart by the FNT signature.
enum class DumpMode { Bm, Fme, Delt, Anim, Film, Lfd, Gob, Palette, Cmp, Font };

// How a flow ended: with its whole job done, by a fault it has reported (a failed dump leaves
// none of its outputs), or by the user from the preview.
enum class FlowEnd { Done, Failed, EndProgram };

struct DumperContext : ToolContext {
  using ToolContext::ToolContext;

  std::string commandTail;
  ArgList command;
  DumpMode mode = DumpMode::Bm;
  bool makefileWanted = false;
  bool showPictures = false;
  bool convertPictures = true;
  PictureType pictureOutputType = PictureType::Bmp;
  std::string outputExt = std::string(pictureFormat(PictureType::Bmp).extension);
  uint8_t backgroundIndex = 0;
  std::string outputName;
  std::string outputDir;  // LFD and GOB mode: File2 with a trailing backslash (also left in File2)
  std::string paletteName;
  // The makefile's picture lines name the palette given, as the dumpers have always written them;
  // in a whole archive's tree they name none: the pictures keep their colour numbers, and their
  // palette goes with them in the picture files.
  bool makefileNamesPalette = true;
  std::string makefileName;
  DataFile makefile;            // open when makefileWanted
  bool makefileFailed = false;  // a makefile line could not be written; reported at the end

  // The preview screen: supplied by main (the SDL window) or a test (a fake screen).
  // When showPictures is set and no screen can be had, the driver reports it and goes on.
  std::function<std::unique_ptr<PreviewScreen>(std::string& whyNot)> openScreen;
  std::unique_ptr<PreviewScreen> screen;
  std::unique_ptr<Preview> preview;
  PreviewClock previewClock;  // the time the preview plays by; empty: the steady clock

  // /C: the pictures go onto one contact sheet instead of files of their own.
  bool contactSheet = false;
  std::string contactSheetName;
  std::vector<Picture> sheetPictures;  // every picture decoded so far, in file order
};

void runGfxdump(DumperContext& ctx, std::string commandTail);
// The help text, after message when it is not empty.
void printDumperHelp(DumperContext& ctx, std::string_view message);

void writeMakefileHeader(DumperContext& ctx, std::string_view inDirText, bool full);
// The palette a makefile's picture line names: the one given, as far as the makefile names one.
std::string makefilePalette(const DumperContext& ctx);
void writeMakefileLine(DumperContext& ctx, std::string_view text);
// Shows picture when pictures are shown, its title naming the input and place (its place in
// the file, "3/12"), with the animation the picture belongs to (frame being its frame there);
// EndProgram when the user ended the program. With /C a copy of the picture is kept for the
// contact sheet first.
FlowEnd showIfWanted(DumperContext& ctx, const Picture& picture, std::string place = {},
                     AnimationSource* animation = nullptr, size_t frame = 0);
// "3/12": picture index (from 0) of count, as the title counts.
std::string placeText(size_t index, size_t count);
// The output pictures' palette: the named one (default extension given), else defaultPalette,
// in which case paletteName is forgotten.
Palette loadPictureOutputPalette(DumperContext& ctx, std::string_view defaultExt);
// The name the output picture is created under (also with /V, when it is not created).
std::string outputPictureName(const DumperContext& ctx);
// Creates name as a picture file (default extension outputExt) and saves picture into it; a
// failed save deletes the half-written file. The file is closed afterwards. input is the file the
// run dumps (see createPictureOutput).
[[nodiscard]] Status savePictureAs(DumperContext& ctx, const DataFile& input, std::string_view name,
                                   const Picture& picture);
// Creates output as a picture file (default extension outputExt); a name that would land on the
// input or the open makefile is refused with the creating error, since both are still in use.
[[nodiscard]] Status createPictureOutput(DumperContext& ctx, const DataFile& input, DataFile& output,
                                         std::string_view name);
// Whether creating this (composed) name would truncate the input or the open makefile.
bool wouldOverwriteOpenFile(const DumperContext& ctx, const DataFile& input, std::string_view composedName);
// An archive member, size bytes from offset of input: written to output as the file outName
// ("Writing NAME", left open for the caller to close), or, when no files are made, only named
// with its size; the line is left open. False when the run ends here: the error is said and
// nothing half-written is left (a member the archive's end cuts short is the fault named).
[[nodiscard]] bool startMemberFile(DumperContext& ctx, DataFile& input, DataFile& output,
                                   const std::string& outName, uint64_t offset, uint64_t size,
                                   std::string_view fault);
// Saves picture into the freshly created output and closes it; a failed save or close deletes
// the half-written file.
[[nodiscard]] Status saveOpenedPicture(DumperContext& ctx, DataFile& output, const Picture& picture);
// A one-picture flow's output: picture saved as ctx.outputName, unless /V, which creates
// nothing. pictureName gets the name of the file written, or the one it would have had, for
// the makefile.
[[nodiscard]] Status saveFlowPicture(DumperContext& ctx, const DataFile& input, const Picture& picture,
                                     std::string& pictureName);

struct FmeInfo;
// The FME in file into picture (size and pixels; the palette is left alone), its faults reported.
[[nodiscard]] Status readFme(ToolContext& ctx, DataFile& file, Picture& picture, FmeInfo& info);
// The DELT of size bytes from the file's position on into picture (its palette left alone), its
// faults reported; the file is left after the bytes that were read.
[[nodiscard]] Status readDelt(DumperContext& ctx, DataFile& file, uint32_t size, Picture& picture);

// Names the sub-bitmaps of a multiple BM in file order: the first hundred get the output's base
// name cut to six characters and two digits; later ones the next free number of three or more
// digits after a stem cut to keep eight characters, so that no two share a name.
class SubBitmapNamer {
 public:
  SubBitmapNamer(std::string_view outputName, std::string_view ext);
  std::string next();

 private:
  std::string dir_, base_, ext_;
  unsigned index_ = 0;
  unsigned number_ = 100;
  std::unordered_set<std::string> used_;
};

// The flows of the input kinds. Each opens File1 into input, which the driver closes when the
// run is over (a contact sheet is saved after the flow, while it is still open).
FlowEnd unpackBm(DumperContext& ctx, DataFile& input);
FlowEnd unpackFme(DumperContext& ctx, DataFile& input);
FlowEnd unpackDelt(DumperContext& ctx, DataFile& input);
FlowEnd unpackAnim(DumperContext& ctx, DataFile& input);
FlowEnd unpackFilm(DumperContext& ctx, DataFile& input);
// File1 a palette: File2 (a palette name) gets it in the form its extension names, else a
// swatch picture of it is saved.
FlowEnd unpackPalette(DumperContext& ctx, DataFile& input);
// The name ends in a palette file's extension (.pal, .plt, .act, .gpl).
bool isPaletteFileName(std::string_view name);
// 16 x 16 squares, colour i at row i div 16 and column i mod 16 counted from the top left.
Picture paletteSwatch(const Palette& palette);
FlowEnd unpackLfd(DumperContext& ctx, DataFile& input);
// /R: the archive File1 (a GOB, or an LFD) as a tree in the folder File2 (its name without one):
// a folder of pictures and a makefile for each member the suite reads, a copy of every other,
// and the top makefile that rebuilds every member and then the archive. File3 is the pictures'
// palette, which the makefiles do not name.
void runTreeDump(DumperContext& ctx);
// A colormap: its tables as a 256 x 32 picture, its light ramp in the makefile.
FlowEnd unpackCmp(DumperContext& ctx, DataFile& input);
FlowEnd unpackGob(DumperContext& ctx, DataFile& input);
// A FNT (.fnt with its signature) or a FONT (.fon, or .fnt without it): a picture per glyph.
FlowEnd unpackFont(DumperContext& ctx, DataFile& input);

}  // namespace gfxkit
