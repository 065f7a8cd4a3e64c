// /G: the WAX on one sheet, a row for each view of each entry and a column for each frame, and
// the SHEET makefile that packs it back. Every cell sits in a box of one size where its frame's
// offsets put it: the box is the smallest that holds every frame's cell at its offsets from a
// common point, so that the rows play as the game places them. A flipped frame is drawn
// mirrored in its place.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/contact_sheet.h"
#include "cli/names.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "cli/sprite_dump/sprdump.h"
#include "cli/sprite_sheet.h"
#include "lib/formats/cell/layout.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {
namespace {

// A row of the sheet: a view of an entry and the frames of its sequence.
struct SheetRow {
  size_t entry = 0;
  unsigned view = 0;
  int32_t seq = kWaxNone;
  std::vector<int32_t> frames;  // up to the sequence's first empty slot
};

struct EntryLayout {
  unsigned views = 1;
  unsigned frames = 1;  // the longest of its rows (1 when all are empty)
  size_t firstRow = 0;
};

struct SheetLayout {
  std::vector<EntryLayout> entries;
  std::vector<SheetRow> rows;
  unsigned columns = 1;
  int64_t left = 0, top = 0;  // of the box, from the point the frames' offsets count from
  unsigned boxWidth = 0, boxHeight = 0;
};

// 1 when every direction shows one sequence, 8 in the eight-view form, else 32.
unsigned viewsOf(const WaxEntry& e) {
  if (std::all_of(e.seqs.begin(), e.seqs.end(), [&](int32_t s) { return s == e.seqs[0]; })) return 1;
  for (size_t slot = 0; slot < kWaxSlots; ++slot)
    if (e.seqs[slot] != e.seqs[wax::viewSlot(wax::viewOfSlot(slot), 0)]) return unsigned(kWaxSlots);
  return unsigned(wax::kViews);
}

// The slot whose sequence a view shows.
size_t slotOfView(unsigned views, unsigned view) {
  return views == wax::kViews ? wax::viewSlot(view, 0) : view;
}

// A frame whose cell has pixels, the only ones that take room on the sheet.
const Cell* drawnCell(const WaxFile& wax, int32_t frame) {
  const int32_t cell = wax.frames[size_t(frame)].cell;
  if (cell < 0) return nullptr;
  const Cell& c = wax.cells[size_t(cell)];
  return c.picture.width > 0 && c.picture.height > 0 ? &c : nullptr;
}

ContactSheetResult planSheet(const WaxFile& wax, uint64_t maxPixels, SheetLayout& layout) {
  int64_t right = 0, bottom = 0;
  bool any = false;
  for (size_t k = 0; k < wax.entries.size(); ++k) {
    const WaxEntry& e = wax.entries[k];
    EntryLayout entry{.views = viewsOf(e), .frames = 1, .firstRow = layout.rows.size()};
    for (unsigned v = 0; v < entry.views; ++v) {
      SheetRow row{.entry = k, .view = v, .seq = e.seqs[slotOfView(entry.views, v)], .frames = {}};
      if (row.seq >= 0)
        for (int32_t f : wax.seqs[size_t(row.seq)].frames) {
          if (f < 0) break;
          row.frames.push_back(f);
          const Cell* c = drawnCell(wax, f);
          if (!c) continue;
          const WaxFrame& frame = wax.frames[size_t(f)];
          const int64_t x = frame.x, y = frame.y;
          layout.left = any ? std::min(layout.left, x) : x;
          layout.top = any ? std::min(layout.top, y) : y;
          right = any ? std::max(right, x + c->picture.width) : x + c->picture.width;
          bottom = any ? std::max(bottom, y + c->picture.height) : y + c->picture.height;
          any = true;
        }
      entry.frames = std::max(entry.frames, unsigned(row.frames.size()));
      layout.rows.push_back(std::move(row));
    }
    layout.columns = std::max(layout.columns, entry.frames);
    layout.entries.push_back(entry);
  }
  if (!any) return {false, std::string(kNoContactSheetPicture)};
  const uint64_t boxW = uint64_t(right - layout.left), boxH = uint64_t(bottom - layout.top);
  ContactSheetResult fits =
      checkContactSheetSize(boxW * layout.columns, boxH * layout.rows.size(), maxPixels);
  if (!fits.ok) return fits;
  layout.boxWidth = unsigned(boxW);
  layout.boxHeight = unsigned(boxH);
  return fits;
}

void drawSheet(const WaxFile& wax, const SheetLayout& layout, Picture& sheet) {
  for (size_t r = 0; r < layout.rows.size(); ++r) {
    const SheetRow& row = layout.rows[r];
    for (size_t col = 0; col < row.frames.size(); ++col) {
      const Cell* c = drawnCell(wax, row.frames[col]);
      if (!c) continue;
      const WaxFrame& frame = wax.frames[size_t(row.frames[col])];
      const unsigned x0 = unsigned(col * layout.boxWidth + (frame.x - layout.left));
      const unsigned y0 = unsigned(r * layout.boxHeight + (frame.y - layout.top));
      const Picture& p = c->picture;
      for (unsigned y = 0; y < p.height; ++y) {
        uint8_t* to = sheet.topRow(y0 + y) + x0;
        const uint8_t* from = p.topRow(y);
        if (frame.flip != 0)
          std::reverse_copy(from, from + p.width, to);
        else
          std::copy(from, from + p.width, to);
      }
    }
  }
}

// The compressed value an entry's line gives its cells: the first cell's.
uint32_t entryCompressed(const WaxFile& wax, const SheetLayout& layout, size_t k) {
  const EntryLayout& e = layout.entries[k];
  for (size_t r = e.firstRow; r < e.firstRow + e.views; ++r)
    for (int32_t f : layout.rows[r].frames)
      if (wax.frames[size_t(f)].cell >= 0) return wax.cells[size_t(wax.frames[size_t(f)].cell)].compressed;
  return 1;
}

// The WAX SPRPACK makes of the sheet and the makefile (the cells converted to the palette they
// are drawn in keep their colours).
WaxFile packedBack(const WaxFile& wax, const SheetLayout& layout, const Picture& sheet) {
  std::vector<SheetEntry> entries;
  for (size_t k = 0; k < layout.entries.size(); ++k) {
    const EntryLayout& e = layout.entries[k];
    SheetEntry entry;
    entry.views = e.views;
    entry.frames = e.frames;
    entry.fr = wax.entries[k].fr;
    entry.ww = wax.entries[k].ww;
    entry.wh = wax.entries[k].wh;
    entry.x = int32_t(layout.left);
    entry.y = int32_t(layout.top);
    entry.compressed = entryCompressed(wax, layout, k);
    for (unsigned v = 0; v < e.views; ++v)
      for (unsigned f = 0; f < e.frames; ++f) {
        Picture cell;
        if (!cutSheetCell(sheet, f * layout.boxWidth, unsigned(e.firstRow + v) * layout.boxHeight,
                          layout.boxWidth, layout.boxHeight, cell))
          return {};
        entry.cells.push_back(std::move(cell));
      }
    entries.push_back(std::move(entry));
  }
  return sheetWax(std::move(entries));
}

// What the sheet does not keep of this WAX, a phrase each.
std::vector<std::string> notKept(const WaxFile& wax, const SheetLayout& layout) {
  std::map<int32_t, int> seqUses, frameUses, cellUses;
  bool flipped = false, noCell = false, placed = false, shortRows = false, mixedC = false;
  for (const SheetRow& row : layout.rows) {
    const EntryLayout& e = layout.entries[row.entry];
    shortRows = shortRows || row.frames.size() != e.frames;
    // A sequence's frames are counted once, however many rows show it.
    if (row.seq >= 0 && ++seqUses[row.seq] > 1) continue;
    for (int32_t f : row.frames) {
      const WaxFrame& frame = wax.frames[size_t(f)];
      if (++frameUses[f] > 1) continue;
      flipped = flipped || frame.flip != 0;
      if (frame.cell < 0) {
        noCell = true;
        continue;
      }
      ++cellUses[frame.cell];
      const Cell& c = wax.cells[size_t(frame.cell)];
      placed = placed || frame.x != layout.left || frame.y != layout.top ||
               c.picture.width != layout.boxWidth || c.picture.height != layout.boxHeight;
      mixedC = mixedC || c.compressed != entryCompressed(wax, layout, row.entry);
    }
  }
  const auto shared = [](const std::map<int32_t, int>& uses) {
    return std::any_of(uses.begin(), uses.end(), [](const auto& u) { return u.second > 1; });
  };
  std::vector<std::string> lost;
  if (shared(seqUses)) lost.push_back("a sequence of several rows is packed once for each");
  if (shared(frameUses)) lost.push_back("a frame of several sequences is packed once for each");
  if (shared(cellUses)) lost.push_back("a cell of several frames is packed once for each");
  if (flipped) lost.push_back("mirrored frames are packed as drawn, not mirrored");
  if (noCell) lost.push_back("frames without a cell are packed with an empty one");
  if (placed) lost.push_back("every cell is packed at the sheet's cell size and offsets");
  if (shortRows) lost.push_back("views with fewer frames than their entry's longest get empty frames");
  if (mixedC) lost.push_back("the cells of an entry are packed with its first cell's C=");
  return lost;
}

// The warnings of a sheet that does not pack back to the bytes of the WAX.
void warnNotPackedBack(SpriteDumperContext& ctx, const WaxInput& wax, const std::vector<uint8_t>& bytes,
                       const WaxFile& decoded, const SheetLayout& layout, const Picture& sheet) {
  const WaxFile back = packedBack(decoded, layout, sheet);
  const std::vector<uint8_t> packed = encodeWaxFile(back);
  if (packed == bytes) return;
  std::vector<std::string> lost = notKept(decoded, layout);
  if (std::string fault(waxFileFault(back)); packed.empty() && !fault.empty()) {
    fault[0] = lowerCase(fault.substr(0, 1))[0];
    lost.push_back(fault);
  }
  // What else the records hold: empty header slots, counts, unused records or bytes.
  if (lost.empty()) lost.push_back("the records are not laid out as SPRPACK lays them out");
  for (const std::string& what : lost)
    reportFileWarning(ctx, "The sheet packs back to another WAX: " + what, fileNameOf(wax.file));
}

// The SHEET statement: a line for each entry, each naming the sheet; the rows named in comments
// before it (a comment line inside the block would end it in the DOS console).
std::vector<std::string> sheetMakefile(const SpriteDumperContext& ctx, const WaxFile& wax,
                                       const SheetLayout& layout, const std::string& sheetFile) {
  std::vector<std::string> lines = spriteMakefileHeader();
  lines.push_back("# " + sheetFile + ": " + std::to_string(layout.rows.size()) + " rows of " +
                  std::to_string(layout.columns) + " cells of " + std::to_string(layout.boxWidth) + " x " +
                  std::to_string(layout.boxHeight) + ", a row for each view");
  std::map<int32_t, size_t> firstRowOf;
  for (size_t r = 0; r < layout.rows.size(); ++r) {
    const SheetRow& row = layout.rows[r];
    std::string text = "# row " + std::to_string(r) + ": entry " + std::to_string(row.entry);
    text += layout.entries[row.entry].views == 1 ? ", every direction" : " view " + std::to_string(row.view);
    if (row.seq < 0) {
      text += ", no sequence";
    } else {
      text += ", sequence " + std::to_string(row.seq);
      const auto [first, added] = firstRowOf.emplace(row.seq, r);
      if (!added) text += " (as row " + std::to_string(first->second) + ")";
    }
    lines.push_back(text);
  }
  std::vector<std::string> entries;
  for (size_t k = 0; k < layout.entries.size(); ++k) {
    const EntryLayout& e = layout.entries[k];
    std::string text = sheetFile + " " + std::to_string(e.views) + " " + std::to_string(e.frames) + " " +
                       std::to_string(wax.entries[k].fr);
    if (layout.left != cell::defaultX(uint16_t(layout.boxWidth))) text += " X=" + std::to_string(layout.left);
    if (layout.top != cell::defaultY(uint16_t(layout.boxHeight))) text += " Y=" + std::to_string(layout.top);
    if (const uint32_t c = entryCompressed(wax, layout, k); c != 1)
      text += " C=" + std::to_string(int32_t(c));
    if (wax.entries[k].ww != wax::kDefaultWw) text += " WW=" + std::to_string(wax.entries[k].ww);
    if (wax.entries[k].wh != wax::kDefaultWh) text += " WH=" + std::to_string(wax.entries[k].wh);
    if (!ctx.paletteName.empty()) text += " PAL=1";
    entries.push_back(text + "  # entry " + std::to_string(k));
  }
  // One entry goes on the statement's line.
  const std::string statement = "SHEET " + shortNameOf(ctx.waxName);
  if (entries.size() == 1) {
    lines.push_back(statement + " " + entries[0]);
    entries.clear();
  } else {
    lines.push_back(statement);
  }
  if (!ctx.paletteName.empty()) lines.push_back("PAL " + shortNameOf(ctx.paletteName));
  lines.insert(lines.end(), entries.begin(), entries.end());
  return lines;
}

}  // namespace

Status dumpWaxSheet(SpriteDumperContext& ctx, WaxInput& wax, const Palette& palette) {
  std::vector<uint8_t> bytes(size_t(wax.file.size()));
  if (wax.file.read(0, bytes) != bytes.size()) {
    reportReadFault(ctx, wax.file);
    return kFail;
  }
  Decoded<WaxFile> decoded = decodeWaxFile(bytes, decodeLimits(ctx));
  CodecResult result = decoded.result;
  // With /S the cell loop has said the cells' warnings already.
  if (ctx.show) result.warnings = 0;
  if (reportResult(ctx, result, wax.file) != kOk) return kFail;
  SheetLayout layout;
  Picture sheet;
  ContactSheetResult planned = planSheet(*decoded, ctx.maxPixels, layout);
  if (planned.ok) {
    sheet.width = uint16_t(layout.boxWidth * layout.columns);
    sheet.height = uint16_t(layout.boxHeight * layout.rows.size());
    sheet.palette = palette;
    if (!sheet.allocate())
      planned = {false,
                 "Low memory: " + std::to_string(uint64_t(sheet.width) * sheet.height / 1024) + " Kb needed"};
  }
  if (!planned.ok) {
    ctx.console.error(planned.message);
    return kFail;
  }
  drawSheet(*decoded, layout, sheet);
  warnNotPackedBack(ctx, wax, bytes, *decoded, layout, sheet);

  const std::string composed = composeName(ctx.dirs.outDir, ctx.contactSheetName, ctx.pictureExt);
  const std::string sheetFile = lowerCase(composed.substr(directoryOf(composed).size()));
  if (ctx.saveGridSheet) {
    DataFile out;
    if (!createCellPicture(ctx, wax, out, ctx.contactSheetName)) return kFail;
    ctx.console.line("Saving " + fileNameOf(out));
    if (savePictureFile(ctx, out, sheet, ctx.pictureType, false) != kOk) return kFail;
  }
  if (!ctx.makefileWanted) return kOk;
  return writeSpriteMakefileLines(ctx, wax, directoryOf(ctx.stem) + baseNameOf(ctx.waxName) + ".txt",
                                  sheetMakefile(ctx, *decoded, layout, sheetFile));
}

}  // namespace gfxkit
