#pragma once
// SPRPACK: the context of one run, the sprite makefile tables and the WAX writer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/context.h"
#include "common/datafile.h"
#include "common/formats/wax.h"
#include "common/palette.h"
#include "common/picture.h"
#include "common/script.h"
#include "common/status.h"

namespace gfx {

inline constexpr size_t kMaxDefs = 255;
inline constexpr uint8_t kNoTag = 255;  // empty slot, or a tag no record has

struct WaxesEntryDef {
  int32_t ww = wax::kDefaultWw;
  int32_t wh = wax::kDefaultWh;
  uint8_t fr = wax::kDefaultFr;
  std::array<uint8_t, 32> seqTags{};
};

struct SeqDef {
  std::array<uint8_t, 32> frameTags;
  SeqDef() { frameTags.fill(kNoTag); }
};

inline constexpr int16_t kShiftNotGiven = -32767;

struct FrameDef {
  int16_t x = kShiftNotGiven;
  int16_t y = kShiftNotGiven;
  uint8_t flip = 0;
  uint8_t cellTag = 0;
};

struct CellDef {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t compressed = 1;
  uint32_t offset = 0;
};

// Tag (0..254) -> index of the record in makefile order, kNoTag when no record has it.
struct TagMap {
  std::array<uint8_t, 256> index;
  TagMap() { index.fill(kNoTag); }
};

// The definitions of the WAX block being read.
struct WaxBlock {
  std::vector<WaxesEntryDef> entries;
  std::vector<SeqDef> seqs;
  std::vector<FrameDef> frames;
  std::vector<CellDef> cells;
  TagMap seqMap, frameMap, cellMap;
  bool haveWaxes = false, haveSeqs = false, haveFrames = false;
  Palette target;  // of the colour conversions in this block
};

struct SpritePackerContext : ToolContext {
  using ToolContext::ToolContext;

  ScriptReader makefile;
  DataFile output;  // the WAX file of the block being built
  WaxBlock block;
  Picture picture;
};

void runSprpack(SpritePackerContext& ctx, std::string commandTail);
void runSpriteMakefile(SpritePackerContext& ctx);
[[nodiscard]] Status buildWax(SpritePackerContext& ctx, std::string_view outputName);

enum class TagListOutcome { Complete, TooFew, Extra, BadNumber, TagTooBig };
TagListOutcome parseTagList(std::string_view value, size_t wanted, uint8_t* slots);

// The WAX writer.
struct CellSource {
  std::string fileName;  // as written in the makefile entry
  bool pcx = false;
  uint8_t compressed = 1;
  bool convert = false;
  PaletteConversionSettings settings;
};
[[nodiscard]] Status packWaxCell(SpritePackerContext& ctx, const CellSource& source, size_t index);
[[nodiscard]] Status writeWaxRecords(SpritePackerContext& ctx);

}  // namespace gfx
