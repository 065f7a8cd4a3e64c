#pragma once
// GFXPACK: the context of one run and the flows and makefile blocks of its formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/args.h"
#include "common/context.h"
#include "common/datafile.h"
#include "common/palette.h"
#include "common/picture.h"
#include "common/script.h"

namespace gfx {

struct PackerContext : ToolContext {
  using ToolContext::ToolContext;

  std::string commandTail;  // normalised by splitArgs; "/0=#" is read back from it
  ArgList command;
  PaletteConversionSettings conversion;  // backgroundIndex lives here
  bool forcePcxInput = false;
  Palette target;                        // the conversion target palette
  Picture picture;                       // the one picture of the run

  // The shared files of the flows and blocks; the block frame closes them after every block.
  DataFile input;
  DataFile output;
  bool blockFailed = false;    // the block's failure mark
  bool outputCreated = false;  // this block created `output`

  uint32_t randomSeed = 0;     // FILM random words; never reseeded
  std::vector<uint8_t> copyBuffer;
};

// Runs the program on one command tail (" /t bars.bmp bars.bm").
void runGfxpack(PackerContext& ctx, std::string commandTail);

// Prints message (when not empty) and the help text.
void printPackerHelp(PackerContext& ctx, std::string_view message);

// Creates the block's output through ctx.output and remembers that this block created it.
[[nodiscard]] Status createBlockOutput(PackerContext& ctx, std::string_view name, std::string_view defaultExt);
// Opens and reads a picture into ctx.picture (closing ctx.input afterwards when close is set).
[[nodiscard]] Status readInputPicture(PackerContext& ctx, std::string_view name, bool close);
// Loads a conversion palette into ctx.target and converts ctx.picture with ctx.conversion
// (the calling flow sets ctx.conversion.excludeTransparent first).
[[nodiscard]] Status convertToPalette(PackerContext& ctx, std::string_view name, std::string_view defaultExt);
// Reads the next line of a BM or FRAME block into line: its L and S switches set
// ctx.conversion (transparent colour not excluded), and its picture, converted to the line's
// .PAL palette when it names one, comes into ctx.picture.
[[nodiscard]] Status readPictureLine(PackerContext& ctx, ScriptReader& makefile, ArgList& line);

void runPackerMakefile(PackerContext& ctx, std::string_view name);

// BM writing.
struct BmWriteFlags {
  int16_t compression = 0;  // always 0: GFXPACK writes no compressed BM data
  bool transparent = false;
};
// floor(log2(value)); 0xFF for 0.
uint8_t log2Floor(uint16_t value);
// All columns of the picture, leftmost first, each bottom pixel first; "Write fault" on error.
[[nodiscard]] Status writeBmColumns(PackerContext& ctx, DataFile& file, const Picture& picture);
// One complete single-form BM into a freshly created file, with its "Writing " line.
[[nodiscard]] Status writeBmFile(PackerContext& ctx, DataFile& file, const Picture& picture,
                                 const BmWriteFlags& flags);

// Command-line flows (argument roles settled: File2 output, File3 palette).
void packBm(PackerContext& ctx);
void packFme(PackerContext& ctx);
void packDelt(PackerContext& ctx);

// Makefile blocks. Each gets the makefile and its split statement line (File1 the keyword).
// The block frame has set ctx.blockFailed; a handler clears it when its output is complete,
// and ends each message that leaves its line open with reportLine. The frame then closes
// ctx.input and ctx.output, clears the I/O state, deletes a failed output this block created,
// and skips to the empty line.
void runSimpleBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runAnimatedBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runSwitchBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runFrameBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runDeltBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runAnimBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runFilmBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);
void runLfdBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args);

}  // namespace gfx
