#pragma once
// SPRDUMP: the context of one run, the WAX reader and the sprite makefile output.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/context.h"
#include "common/datafile.h"
#include "common/picture.h"
#include "common/picture_io.h"
#include "common/preview.h"
#include "common/status.h"

namespace gfx {

struct WaxCellInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t compressed = 0;
};

// Distinct file offsets in order of first reference; a number is a position in the list.
class OffsetList {
 public:
  void clear() {
    offsets_.clear();
    numbers_.clear();
  }
  void add(uint32_t offset) {
    if (offset != 0 && numbers_.emplace(offset, int32_t(offsets_.size())).second)
      offsets_.push_back(offset);
  }
  int32_t numberOf(uint32_t offset) const {  // -1 when not in the list (0 never is)
    auto it = numbers_.find(offset);
    return it == numbers_.end() ? -1 : it->second;
  }
  size_t size() const { return offsets_.size(); }
  uint32_t operator[](size_t i) const { return offsets_[i]; }

 private:
  std::vector<uint32_t> offsets_;
  std::unordered_map<uint32_t, int32_t> numbers_;
};

struct WaxObjects {
  OffsetList entries, seqs, frames, cells;
  std::vector<WaxCellInfo> cellInfo;  // one per cell
};

// How the cell loop ended.
enum class DumpEnd { Done, ReadFault, Terminated };

struct SpriteDumperContext : ToolContext {
  using ToolContext::ToolContext;

  bool makefileWanted = false;
  bool show = false;
  bool save = true;
  PictureType pictureType = PictureType::Bmp;
  std::string pictureExt = ".bmp";
  std::string stem;         // the name template: directory + at most 5 characters
  std::string waxName;      // file1 as typed
  std::string paletteName;  // as typed, empty when none (or when it could not be read)

  DataFile wax;
  uint64_t waxSize = 0;
  WaxObjects objects;
  Picture picture;

  // The preview screen: supplied by main (the SDL window) or a test (a fake screen).
  std::function<std::unique_ptr<PreviewScreen>(std::string& whyNot)> openScreen;
  std::unique_ptr<PreviewScreen> screen;
  std::unique_ptr<Preview> preview;
};

void runSprdump(SpriteDumperContext& ctx, std::string commandTail);

// Each reports a damaged or short file with one "Read fault" line and returns kFail.
[[nodiscard]] Status collectWaxObjects(SpriteDumperContext& ctx);
DumpEnd dumpCells(SpriteDumperContext& ctx);
[[nodiscard]] Status writeSpriteMakefile(SpriteDumperContext& ctx, const std::string& name);
// Whether creating this (composed) name would truncate the WAX file being read.
bool landsOnWax(const SpriteDumperContext& ctx, std::string_view composedName);

// Reads count bytes at offset; false when the file does not hold them.
[[nodiscard]] bool readRecord(SpriteDumperContext& ctx, uint32_t offset, uint8_t* buffer, size_t count);

}  // namespace gfx
