#pragma once
// Sprites drawn on sheets: a picture of cells of one size, a row for each view of an entry and a
// column for each frame of the view's sequence, or one picture a cell named by a pattern
// (trooper_v{view}_f{frame}.png). SPRPACK's SHEET statement builds a WAX from them; SPRDUMP's
// sheet of a WAX is laid out the same way, so that it packs back.
//
// The WAX a sheet gives: for each entry, in order, one sequence for each view (view 0 first),
// one frame for each cell of the view's row (left to right) and one cell for each frame. Nothing
// is shared or mirrored; every frame has the entry's offsets, or the default ones of its cell.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfxkit/formats/wax.h"
#include "gfxkit/picture.h"

namespace gfxkit {

namespace sheet {
inline constexpr unsigned kMaxFrames = 32;   // the frame slots of a sequence
inline constexpr unsigned kMaxEntries = 32;  // the entry slots of the header
}  // namespace sheet

// The view counts an entry can have: 1 (every direction), 8 (the eight-view form) or 32.
inline bool sheetViewsAllowed(uint32_t views) { return views == 1 || views == 8 || views == 32; }
// The view shown in direction slot 0..31 of an entry of this many views.
unsigned sheetViewOfSlot(unsigned views, size_t slot);

struct SheetCounts {
  unsigned views = 1, frames = 1;
};
// Reads the views and the frames of an entry as written; the fault when they are none an entry
// can have ("Views must be 1, 8 or 32: 4"), else empty.
std::string parseSheetCounts(std::string_view viewsText, std::string_view framesText, SheetCounts& counts);
// Reads a frame rate, 0 to 255; the fault, else empty.
std::string parseSheetRate(std::string_view text, uint32_t& rate);

// A name that holds {view} or {frame} (in any case; {view2} ... {view9} pad the number with
// zeros to that many digits) is a pattern: a file for each cell.
bool isSheetPattern(std::string_view name);
// Whether the pattern numbers the views (or the frames).
bool patternNamesViews(std::string_view pattern);
bool patternNamesFrames(std::string_view pattern);
// The name of the cell of this view and frame.
std::string patternCellName(std::string_view pattern, unsigned view, unsigned frame);
// The pattern without its numbers, for naming an output after it (trooper_v{view}.png gives
// trooper_v.png).
std::string patternWithoutNumbers(std::string_view pattern);

// The cell at column x0, row y0 (from the top) of width w and height h, in the sheet's palette.
// The sheet is indexed and holds the cell. False when the memory cannot be had.
[[nodiscard]] bool cutSheetCell(const Picture& sheet, unsigned x0, unsigned y0, unsigned w, unsigned h,
                                Picture& cell);

// One entry of a sheet-made WAX, and its cells: views x frames, view 0's frames first.
struct SheetEntry {
  unsigned views = 1, frames = 1;
  uint32_t fr = wax::kDefaultFr;
  int32_t ww = wax::kDefaultWw, wh = wax::kDefaultWh;
  std::optional<int32_t> x, y;  // every frame's; else the cell's default
  uint32_t compressed = 1;
  std::vector<Picture> cells;
};

// The WAX of these entries, laid out as the note above says; the cells are moved into it.
WaxFile sheetWax(std::vector<SheetEntry> entries);

}  // namespace gfxkit
