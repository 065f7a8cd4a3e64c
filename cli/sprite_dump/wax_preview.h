#pragma once
// The entries of a WAX as the preview plays them: each entry's sequences, one per view, at the
// entry's frame rate, and where each cell is first used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/preview.h"
#include "gfxkit/formats/wax.h"
#include "gfxkit/picture.h"

namespace gfxkit {

struct WaxShownFrame {
  uint32_t cell = 0;  // the cell's offset
  bool flip = false;  // shown mirrored
};

struct WaxShownEntry {
  uint32_t rate = 0;  // the entry's FR
  // The sequence of each view, as its frames: 8 views in the eight-view form, else 32.
  std::vector<std::vector<WaxShownFrame>> views;
};

// Where a cell is first shown: entry, view and frame, in the order the makefile lists them.
struct WaxCellUse {
  bool used = false;
  size_t entry = 0, view = 0, frame = 0;
};

struct WaxPlayback {
  std::vector<WaxShownEntry> entries;  // by entry number
  std::vector<WaxCellUse> cellUses;    // by cell number
};

// Reads the entries, sequences and frames again; false when a record cannot be read.
[[nodiscard]] bool readWaxPlayback(ByteSource& wax, const WaxObjects& objects, WaxPlayback& playback);

// One entry's views played at its FR; the left and right arrows turn the view while it plays.
// A cell that cannot be decoded stops the playing; the cell loop reports its fault when it
// comes to that cell.
class WaxEntryAnimation final : public AnimationSource {
 public:
  WaxEntryAnimation(ToolContext& ctx, ByteSource& wax, const WaxShownEntry& entry, size_t number,
                    const Palette& palette)
      : ctx_(ctx), wax_(wax), entry_(entry), number_(number), palette_(palette) {}

  double rate() const override { return entry_.rate; }
  size_t frameCount() const override { return entry_.views[view_].size(); }
  const Picture* frame(size_t i) override;
  std::string place(size_t i) const override;
  size_t viewCount() const override { return entry_.views.size(); }
  size_t view() const override { return view_; }
  void setView(size_t view) override { view_ = view < entry_.views.size() ? view : 0; }

 private:
  ToolContext& ctx_;
  ByteSource& wax_;
  const WaxShownEntry& entry_;
  size_t number_;
  const Palette& palette_;
  size_t view_ = 0;
  Picture picture_;
};

}  // namespace gfxkit
