#pragma once
// SPRPACK: the context of one run, the sprite makefile tables and the WAX writer.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/script.h"
#include "cli/status.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/palette.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/format.h"

namespace gfxkit {

struct SpritePackerContext : ToolContext {
  using ToolContext::ToolContext;

  ScriptReader makefile;
  bool blockEnded = false;  // the WAX block's end has been read (the default console reads it)
};

// The WAX block being built: its definitions and its output.
struct WaxJob {
  WaxBlock block;
  DataFile output;
};

void runSprpack(SpritePackerContext& ctx, std::string commandTail);
void runSpriteMakefile(SpritePackerContext& ctx);
[[nodiscard]] Status buildWax(SpritePackerContext& ctx, std::string_view outputName);

enum class TagListOutcome { Complete, TooFew, Extra, BadNumber, TagTooBig };
TagListOutcome parseTagList(std::string_view value, size_t wanted, uint8_t* slots);

// A cell entry of the CELLS section.
struct CellSource {
  std::string fileName;                   // as written in the makefile entry
  const PictureFormat* format = nullptr;  // the field that named it: BMP= or PCX=
  int32_t compressed = 1;                 // C=, stored as a 32-bit value
  bool convert = false;
  PaletteConversionSettings settings;
};
// Reads the cell's picture, converts it when asked, and writes it as cell index at the output's
// position.
[[nodiscard]] Status packWaxCell(SpritePackerContext& ctx, WaxJob& job, const CellSource& source,
                                 size_t index);
// "Creating references...", then the records in front of the cells.
[[nodiscard]] Status writeWaxRecords(SpritePackerContext& ctx, WaxJob& job);
// The warnings of entries the game cannot show as meant: none at all, a world size of 0, sizes
// that differ between entries.
struct WaxEntrySize {
  int32_t ww = 0, wh = 0;
};
void warnWaxEntrySizes(SpritePackerContext& ctx, std::span<const WaxEntrySize> sizes,
                       const std::string& name);
// PAL= 0..3 of a cell: the colours its conversion may pick.
PaletteConversionSettings cellConversion(int32_t pal);

// The SHEET statement of the makefile, after its line was split into args: builds the WAX of
// its pictures or patterns.
void runSheetStatement(SpritePackerContext& ctx, const ArgList& args);
// The command line of one step (/v=, /f=, /r=): a picture or a pattern, the WAX, a palette.
void runSheetCommand(SpritePackerContext& ctx, const ArgList& args, std::string_view line);

}  // namespace gfxkit
