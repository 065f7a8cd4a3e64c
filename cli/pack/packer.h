#pragma once
// GFXPACK: the context of one run and the flows and makefile blocks of its formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
  // The command line's conversion switches (L, S and the background colour of /0=#), as the
  // driver set them; every flow and picture line takes its own settings from these.
  PaletteConversionSettings conversion;
  // The format every picture is read as (the X switch); null: chosen by each picture's name.
  const PictureFormat* inputFormat = nullptr;

  uint32_t randomSeed = 0;  // FILM random words; never reseeded
  unsigned makeDepth = 0;   // how many MAKE statements this makefile is run inside
  // The makefile block under way: the member lines its statement gives and those read so far,
  // and whether its end (its empty line, or the next statement's) has been read already.
  struct BlockLines {
    size_t expected = 0, read = 0;
    bool ended = false;
    bool readAgain = false;  // the line read last is the next statement's
  } blockLines;
};

// Runs the program on one command tail (" /t bars.bmp bars.bm").
void runGfxpack(PackerContext& ctx, std::string commandTail);

// Prints message (when not empty) and the help text.
void printPackerHelp(PackerContext& ctx, std::string_view message);

// A makefile block: its statement and its one output. The frame around every block closes the
// output of a block that succeeded (a failed close is a write fault) and deletes the output of
// one that failed, when the block created it.
struct Block {
  Block(ScriptReader& makefile, ArgList& args, std::string line)
      : makefile(makefile), args(args), line(std::move(line)) {}
  ScriptReader& makefile;
  ArgList& args;     // the statement line, split: File1 the keyword
  std::string line;  // the statement line, normalised, for the values of switch words ("/F=1")
  DataFile output;
  bool outputCreated = false;
};

// Creates the block's output and remembers that the block created it.
[[nodiscard]] Status createBlockOutput(PackerContext& ctx, Block& block, std::string_view name,
                                       std::string_view defaultExt);
// Closes the block's output now, so that a write the system could not take counts as well:
// "Write fault" and kFail then (the block's frame says "Deleting").
[[nodiscard]] Status finishBlockOutput(PackerContext& ctx, Block& block);

// Opens the picture file name as input and reads it into picture; input stays open.
[[nodiscard]] Status readInputPicture(PackerContext& ctx, std::string_view name, DataFile& input,
                                      Picture& picture);
// Loads the palette name and converts picture to it with settings; a true-colour picture is
// mapped, its transparent pixels to transparent. With no name nothing is converted, and a
// true-colour picture is refused (it names input, the file it came from).
[[nodiscard]] Status convertToPalette(PackerContext& ctx, Picture& picture, const DataFile& input,
                                      std::string_view name, std::string_view defaultExt,
                                      const PaletteConversionSettings& settings, uint8_t transparent = 0);

// A picture line of a BM or FRAME block: its words and its text (normalised).
struct PictureLine {
  ArgList args;
  std::string text;
};
// Reads the next member line of a block. In the default console comment lines are passed over,
// and a block that ends before its count of member lines (its empty line, the end of the file,
// the next statement's line, which is read again) says so, leaving its line open for the line
// number; false then.
[[nodiscard]] bool readMemberLine(PackerContext& ctx, ScriptReader& makefile, std::string& line,
                                  bool normalise);

// Reads the next picture line of a BM or FRAME block into line and its picture into picture:
// converted with the line's L and S switches (transparent colour not excluded) to the line's
// .PAL palette when it names one.
[[nodiscard]] Status readPictureLine(PackerContext& ctx, ScriptReader& makefile, PictureLine& line,
                                     Picture& picture);

void runPackerMakefile(PackerContext& ctx, std::string_view name);

struct FmeParams;
// A whole FME into a freshly created file, with its "Writing " line; "Write fault" on a failed
// transfer.
[[nodiscard]] Status writeFmeFile(ToolContext& ctx, DataFile& file, const Picture& picture,
                                  const FmeParams& params);

// One complete DELT of picture at the file's position, background its transparent colour,
// after its 32-bit size when sizePrefix (an ANIM member); source is the file the picture came
// from, named when the picture is refused.
[[nodiscard]] Status writeDelt(ToolContext& ctx, DataFile& file, const Picture& picture,
                               const DataFile& source, uint8_t background, bool sizePrefix = false);
// The settings every DELT and ANIM picture is converted with: light colours allowed and colour 0
// usable; with the S switch no opaque pixel may turn into the transparent colour.
PaletteConversionSettings lfdConversion(const PaletteConversionSettings& run, bool solidSwitch);

// Command-line flows (argument roles settled: File2 output, File3 palette); line is the
// normalised command tail, for the values of switch words.
void packBm(PackerContext& ctx, const ArgList& args, std::string_view line);
void packFme(PackerContext& ctx, const ArgList& args);
void packDelt(PackerContext& ctx, const ArgList& args);
// /K: a colormap made for the palette File1 (File3 a CMP whose colours 0 to 31 and ramp it takes).
void packCmp(PackerContext& ctx, const ArgList& args);

// Makefile blocks. Each reads its lines from block.makefile and returns kOk when its output is
// complete; it ends each message that leaves its line open with reportLine. The frame then
// closes or deletes the output and skips to the empty line.
using BlockHandler = Status (*)(PackerContext& ctx, Block& block);
[[nodiscard]] Status runSimpleBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runAnimatedBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runSwitchBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runFrameBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runDeltBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runAnimBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runFilmBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runLfdBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runGobBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runCmpBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runFntBlock(PackerContext& ctx, Block& block);
[[nodiscard]] Status runFontBlock(PackerContext& ctx, Block& block);

// A failed step of a block: ends the open line with the makefile line number.
inline Status failLine(PackerContext& ctx) {
  reportLine(ctx);
  return kFail;
}

}  // namespace gfxkit
