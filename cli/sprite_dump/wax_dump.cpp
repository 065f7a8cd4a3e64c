// The cell loop: every distinct cell is shown and saved as a picture of its own.
#include <memory>
#include <string>
#include <vector>

#include "cli/contact_sheet.h"
#include "cli/dosnames.h"
#include "cli/messages.h"
#include "cli/names.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "cli/sprite_dump/sprdump.h"
#include "cli/sprite_dump/wax_preview.h"

namespace gfxkit {

namespace {

enum class CellRead { Ok, Skipped, Fault };

CellRead readWaxCell(SpriteDumperContext& ctx, WaxInput& wax, uint32_t offset, Picture& picture) {
  const CodecResult result = decodeWaxCell(wax.file, offset, decodeLimits(ctx), picture);
  if (reportResult(ctx, result, wax.file) == kOk) return CellRead::Ok;
  // A cell too big for the memory there is is left out; the others still come.
  return result.error == CodecError::LowMemory ? CellRead::Skipped : CellRead::Fault;
}

Status saveCell(SpriteDumperContext& ctx, const WaxInput& wax, const Picture& picture, size_t number) {
  DataFile out;
  if (!createCellPicture(ctx, wax, out, numberedName(ctx.stem, unsigned(number), ctx.pictureExt)))
    return kFail;
  return savePictureFile(ctx, out, picture, ctx.pictureType, false);
}

// What the title says of cell i: its number, and where it is first shown.
std::string cellPlace(const WaxInput& wax, const WaxPlayback& playback, size_t i) {
  std::string text = "cell " + std::to_string(i + 1) + "/" + std::to_string(wax.objects.cells.size());
  if (i < playback.cellUses.size() && playback.cellUses[i].used) {
    const WaxCellUse& use = playback.cellUses[i];
    text += ", entry " + std::to_string(use.entry) + " view " + std::to_string(use.view) + " frame " +
            std::to_string(use.frame + 1) + "/" +
            std::to_string(playback.entries[use.entry].views[use.view].size());
  }
  return text;
}

// Shows cell i with the entry it is first used in; false when the user ended the program.
bool showCell(SpriteDumperContext& ctx, WaxInput& wax, const Picture& picture, const WaxPlayback& playback,
              size_t i) {
  std::unique_ptr<WaxEntryAnimation> animation;
  size_t frame = 0;
  if (i < playback.cellUses.size() && playback.cellUses[i].used) {
    const WaxCellUse& use = playback.cellUses[i];
    animation = std::make_unique<WaxEntryAnimation>(ctx, wax.file, playback.entries[use.entry], use.entry,
                                                    picture.palette);
    animation->setView(use.view);
    frame = use.frame;
  }
  const ShownPicture shown(picture, ctx.waxName, cellPlace(wax, playback, i), animation.get(), frame);
  return ctx.preview->show(shown) != PreviewResult::EndProgram;
}

// The sheet of every cell read, in file order.
Status saveSheet(SpriteDumperContext& ctx, const WaxInput& wax, std::vector<Picture>& cells,
                 const Palette& palette) {
  Picture sheet;
  const ContactSheetResult made = composeContactSheet(cells, palette, ctx.maxPixels, sheet);
  cells.clear();
  if (!made.ok) {
    ctx.console.error(made.message);
    return kFail;
  }
  DataFile out;
  if (!createCellPicture(ctx, wax, out, ctx.contactSheetName)) return kFail;
  ctx.console.line("Saving " + fileNameOf(out));
  return savePictureFile(ctx, out, sheet, ctx.pictureType, false);
}

}  // namespace

bool createCellPicture(SpriteDumperContext& ctx, const WaxInput& wax, DataFile& out,
                       const std::string& name) {
  const std::string composed = composeName(ctx.dirs.outDir, name, ctx.pictureExt);
  if (landsOnWax(ctx, wax, composed)) {
    ctx.console.error(std::string(msg::kErrorCreating) + shownName(ctx, name));
    return false;
  }
  if (replacesTrueColour(ctx, composed)) {
    ctx.console.error("Error: Not replacing the true-colour picture " + shownName(ctx, composed) +
                      "; name another output");
    return false;
  }
  if (createOutput(ctx, out, name, ctx.pictureExt) != kOk) {
    ctx.console.endLine();
    return false;
  }
  return true;
}

bool landsOnWax(const SpriteDumperContext& ctx, const WaxInput& wax, std::string_view composedName) {
  return wouldReplace(ctx, composedName, wax.file);
}

DumpEnd dumpCells(SpriteDumperContext& ctx, WaxInput& wax, const Palette& palette) {
  if (!ctx.show && !ctx.save && !ctx.contactSheet) return DumpEnd::Done;
  const OffsetList& cells = wax.objects.cells;
  // The entries are only read again for the preview; without them a cell is shown still.
  WaxPlayback playback;
  if (ctx.show && ctx.preview && !readWaxPlayback(wax.file, wax.objects, playback)) playback = WaxPlayback{};
  std::vector<Picture> sheetCells;
  Picture picture;
  picture.palette = palette;
  for (size_t i = 0; i < cells.size(); ++i) {
    CellRead read = readWaxCell(ctx, wax, cells[i], picture);
    if (read == CellRead::Fault) return DumpEnd::Failed;
    if (read == CellRead::Skipped) continue;
    if (ctx.contactSheet) sheetCells.push_back(picture);
    if (ctx.show && ctx.preview && !showCell(ctx, wax, picture, playback, i)) return DumpEnd::Terminated;
    if (ctx.save && saveCell(ctx, wax, picture, i) != kOk) return DumpEnd::Failed;
  }
  if (ctx.contactSheet && !sheetCells.empty() && saveSheet(ctx, wax, sheetCells, palette) != kOk)
    return DumpEnd::Failed;
  return DumpEnd::Done;
}

}  // namespace gfxkit
