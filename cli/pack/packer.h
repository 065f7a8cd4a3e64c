#pragma once
// GFXPACK: the context of one run and the flows and makefile blocks of its formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/script.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/format.h"

namespace gfxkit {

struct PackerContext : ToolContext {
  using ToolContext::ToolContext;

  std::string commandTail;  // normalised by splitArgs; "/0=#" is read back from it
  ArgList command;
  PaletteConversionSettings conversion;  // backgroundIndex lives here
  // The format every picture is read as (the X switch); null: chosen by each picture's name.
  const PictureFormat* inputFormat = nullptr;
  Palette target;   // the conversion target palette
  Picture picture;  // the one picture of the run

  // The shared files of the flows and blocks; the block frame closes them after every block.
  DataFile input;
  DataFile output;
  bool outputCreated = false;  // this block created `output`

  // The last statement line and picture line, normalised, for the values of switch words
  // ("/T=$08").
  std::string statementLine;
  std::string pictureLine;

  uint32_t randomSeed = 0;  // FILM random words; never reseeded
};

// Runs the program on one command tail (" /t bars.bmp bars.bm").
void runGfxpack(PackerContext& ctx, std::string commandTail);

// Prints message (when not empty) and the help text.
void printPackerHelp(PackerContext& ctx, std::string_view message);

// Creates the block's output through ctx.output and remembers that this block created it.
// Closes the block's output now, so that a write the system could not take counts as well:
// "Write fault" and kFail then (the block's frame says "Deleting").
[[nodiscard]] Status finishBlockOutput(PackerContext& ctx);
[[nodiscard]] Status createBlockOutput(PackerContext& ctx, std::string_view name,
                                       std::string_view defaultExt);
// Opens and reads a picture into ctx.picture (closing ctx.input afterwards when close is set).
[[nodiscard]] Status readInputPicture(PackerContext& ctx, std::string_view name, bool close);
// Loads a conversion palette into ctx.target and converts ctx.picture with ctx.conversion
// (the calling flow sets ctx.conversion.excludeTransparent first); a true-colour picture is
// mapped, its transparent pixels to transparent. With no name nothing is converted, and a
// true-colour picture is refused (it names ctx.input).
[[nodiscard]] Status convertToPalette(PackerContext& ctx, std::string_view name, std::string_view defaultExt,
                                      uint8_t transparent = 0);
// Reads the next line of a BM or FRAME block into line: its L and S switches set
// ctx.conversion (transparent colour not excluded), and its picture, converted to the line's
// .PAL palette when it names one, comes into ctx.picture.
[[nodiscard]] Status readPictureLine(PackerContext& ctx, ScriptReader& makefile, ArgList& line);

void runPackerMakefile(PackerContext& ctx, std::string_view name);

struct FmeParams;
// A whole FME into a freshly created file, with its "Writing " line; "Write fault" on a failed
// transfer.
[[nodiscard]] Status writeFmeFile(ToolContext& ctx, DataFile& file, const Picture& picture,
                                  const FmeParams& params);

// One complete DELT of picture at the file's position, after its 32-bit size when sizePrefix
// (an ANIM member); source is the file the picture came from, named when the picture is refused.
[[nodiscard]] Status writeDelt(PackerContext& ctx, DataFile& file, const Picture& picture,
                               const DataFile& source, bool sizePrefix = false);
// Every DELT and ANIM picture is converted with light colours allowed and colour 0 usable; with
// the S switch no opaque pixel may turn into the transparent colour.
void setLfdPaletteSettings(PackerContext& ctx, bool solidSwitch);

// Command-line flows (argument roles settled: File2 output, File3 palette).
void packBm(PackerContext& ctx);
void packFme(PackerContext& ctx);
void packDelt(PackerContext& ctx);

// Makefile blocks. Each gets the makefile and its split statement line (File1 the keyword), and
// returns kOk when its output is complete; it ends each message that leaves its line open with
// reportLine. The frame then closes ctx.input and ctx.output (a failed close is a write fault),
// deletes the output of a failed block that created one, and skips to the empty line.
using BlockHandler = Status (*)(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runSimpleBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runAnimatedBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runSwitchBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runFrameBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runDeltBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runAnimBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runFilmBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runLfdBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
[[nodiscard]] Status runGobBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);

// A failed step of a block: ends the open line with the makefile line number.
inline Status failLine(PackerContext& ctx) {
  reportLine(ctx);
  return kFail;
}

}  // namespace gfxkit
