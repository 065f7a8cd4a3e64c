// The cell loop: every distinct cell is shown and saved as a picture of its own.
#include <string>

#include "common/dospath.h"
#include "common/messages.h"
#include "common/picture_io.h"
#include "common/report.h"
#include "common/text.h"
#include "sprdump/sprdump.h"

namespace gfx {

namespace {

enum class CellRead { Ok, Skipped, Fault };

CellRead readWaxCell(SpriteDumperContext& ctx, uint32_t offset) {
  const CodecResult result = decodeWaxCell(ctx.wax, offset, decodeLimits(ctx), ctx.picture);
  if (reportResult(ctx, result, ctx.wax) == kOk) return CellRead::Ok;
  // A cell too big for the memory there is is left out; the others still come.
  return result.error == CodecError::LowMemory ? CellRead::Skipped : CellRead::Fault;
}

void saveCell(SpriteDumperContext& ctx, size_t number) {
  DataFile out;
  std::string name = numberedName(ctx.stem, unsigned(number), ctx.pictureExt);
  if (landsOnWax(ctx, composeName(ctx.dirs.outDir, name, ctx.pictureExt))) {
    ctx.console.line(std::string(msg::kErrorCreating) + name.substr(0, msg::kMaxName));
    return;
  }
  if (createOutput(ctx, out, name, ctx.pictureExt) != kOk) {
    ctx.console.endLine();
    return;
  }
  (void)savePictureFile(ctx, out, ctx.picture, ctx.pictureType, false);
}

}  // namespace

bool landsOnWax(const SpriteDumperContext& ctx, std::string_view composedName) {
  return wouldReplace(ctx, composedName, ctx.wax);
}

DumpEnd dumpCells(SpriteDumperContext& ctx) {
  if (!ctx.show && !ctx.save) return DumpEnd::Done;
  const OffsetList& cells = ctx.objects.cells;
  for (size_t i = 0; i < cells.size(); ++i) {
    CellRead read = readWaxCell(ctx, cells[i]);
    if (read == CellRead::Fault) return DumpEnd::ReadFault;
    if (read == CellRead::Skipped) continue;
    if (ctx.show && ctx.preview && ctx.preview->showPicture(ctx.picture) == PreviewResult::EndProgram)
      return DumpEnd::Terminated;
    if (ctx.save) saveCell(ctx, i);
  }
  return DumpEnd::Done;
}

}  // namespace gfx
