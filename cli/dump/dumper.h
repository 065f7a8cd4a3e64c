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

enum class DumpMode { Bm, Fme, Delt, Anim, Film, Lfd, Gob, Palette };

// How a flow ended: normally (also after a reported failure), or by the user from the preview.
enum class FlowEnd { Done, EndProgram };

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
  std::string makefileName;
  DataFile makefile;            // open when makefileWanted
  bool makefileFailed = false;  // a makefile line could not be written; reported at the end

  DataFile input;
  DataFile output;
  Picture picture;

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
void writeMakefileLine(DumperContext& ctx, std::string_view text);
// Shows ctx.picture when pictures are shown, its title naming the input and place (its place in
// the file, "3/12"), with the animation the picture belongs to (frame being its frame there);
// EndProgram when the user ended the program. With /C a copy of the picture is kept for the
// contact sheet first.
FlowEnd showIfWanted(DumperContext& ctx, std::string place = {}, AnimationSource* animation = nullptr,
                     size_t frame = 0);
// "3/12": picture index (from 0) of count, as the title counts.
std::string placeText(size_t index, size_t count);
// The picture's palette: the named one (default extension given), else defaultPalette, in
// which case paletteName is forgotten.
void loadPictureOutputPalette(DumperContext& ctx, std::string_view defaultExt);
// The name the output picture is created under (also with /V, when it is not created).
std::string outputPictureName(const DumperContext& ctx);
// Creates name as a picture file (default extension outputExt) and saves ctx.picture into it;
// a failed save deletes the half-written file. The file is closed afterwards.
[[nodiscard]] Status savePictureAs(DumperContext& ctx, std::string_view name);
// Creates ctx.output as a picture file (default extension outputExt); a name that would land on
// the input or the open makefile is refused with the creating error, since both are still in use.
[[nodiscard]] Status createPictureOutput(DumperContext& ctx, std::string_view name);
// Whether creating this (composed) name would truncate the input or the open makefile.
bool wouldOverwriteOpenFile(const DumperContext& ctx, std::string_view composedName);
// An archive member, size bytes from offset of the input: written to ctx.output as the file
// outName ("Writing NAME", left open for the caller to close), or, when no files are made, only
// named with its size; the line is left open. False when the run ends here: the error is said
// and nothing half-written is left (a member the archive's end cuts short is a read fault when
// sayReadFault).
[[nodiscard]] bool startMemberFile(DumperContext& ctx, const std::string& outName, uint64_t offset,
                                   uint64_t size, bool sayReadFault);
// Saves ctx.picture into the freshly created ctx.output and closes it; a failed save or close
// deletes the half-written file.
[[nodiscard]] Status saveOpenedPicture(DumperContext& ctx);
// A one-picture flow's output: ctx.picture saved as ctx.outputName, unless /V, which creates
// nothing. pictureName gets the name of the file written, or the one it would have had, for
// the makefile.
[[nodiscard]] Status saveFlowPicture(DumperContext& ctx, std::string& pictureName);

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

FlowEnd unpackBm(DumperContext& ctx);
FlowEnd unpackFme(DumperContext& ctx);
FlowEnd unpackDelt(DumperContext& ctx);
FlowEnd unpackAnim(DumperContext& ctx);
FlowEnd unpackFilm(DumperContext& ctx);
// File1 a palette: File2 (a palette name) gets it in the form its extension names, else a
// swatch picture of it is saved.
FlowEnd unpackPalette(DumperContext& ctx);
// The name ends in a palette file's extension (.pal, .plt, .act, .gpl).
bool isPaletteFileName(std::string_view name);
// 16 x 16 squares, colour i at row i div 16 and column i mod 16 counted from the top left.
Picture paletteSwatch(const Palette& palette);
FlowEnd unpackLfd(DumperContext& ctx);
FlowEnd unpackGob(DumperContext& ctx);

}  // namespace gfxkit
