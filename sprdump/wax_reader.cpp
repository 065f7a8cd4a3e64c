// The WAX reader: the walk from the header to every distinct cell, and the cell loop.
#include <array>

#include "common/bmp.h"
#include "common/bytes.h"
#include "common/cell.h"
#include "common/dospath.h"
#include "common/formats/wax.h"
#include "common/pcx.h"
#include "common/text.h"
#include "sprdump/sprdump.h"

namespace gfx {

// The sum is made in 64 bits so that a large offset cannot wrap past the bound: 0xFFFFFFF0 plus 32
// is 0x100000010, where 32 bits would give 16 and pass. ctx.waxSize must be set first. One error
// check after the read covers the seek too.
bool readRecord(SpriteDumperContext& ctx, uint32_t offset, uint8_t* buffer, size_t count) {
  if (uint64_t(offset) + count > ctx.waxSize) return false;
  seekTo(ctx, ctx.wax, offset);
  readChecked(ctx, ctx.wax, buffer, count);
  return takeIoError(ctx) == 0;
}

namespace {

Status readFault(SpriteDumperContext& ctx) {
  reportFileError(ctx, "Read fault", ctx.wax);
  return kFail;
}

// Adds the 32 offsets of a slot table to a list.
void addSlots(OffsetList& list, const uint8_t* slots) {
  // An empty slot holds 0, which add drops along with offsets already listed, so a record shared
  // by several slots is walked once.
  for (size_t j = 0; j < wax::kSlots; ++j) list.add(load32(slots + 4 * j));
}

}  // namespace

// Walks level by level, since a kind's list is complete only after every record of the kind above
// was read. The first unreadable record ends the walk with kFail and leaves the lists as far as
// they got.
Status collectWaxObjects(SpriteDumperContext& ctx) {
  WaxObjects& o = ctx.objects;
  o = WaxObjects{};
  ctx.waxSize = sizeOf(ctx.wax);
  std::array<uint8_t, wax::kHeaderSize> header;
  if (!readRecord(ctx, 0, header.data(), header.size())) return readFault(ctx);
  addSlots(o.entries, &header[wax::kOffEntryOffsets]);
  // Each list grows while the next kind is collected from it, so walk by index.
  for (size_t k = 0; k < o.entries.size(); ++k) {
    std::array<uint8_t, wax::kEntrySize> rec;
    if (!readRecord(ctx, o.entries[k], rec.data(), rec.size())) return readFault(ctx);
    addSlots(o.seqs, &rec[wax::kOffSeqOffsets]);
  }
  for (size_t k = 0; k < o.seqs.size(); ++k) {
    std::array<uint8_t, wax::kSequenceSize> rec;
    if (!readRecord(ctx, o.seqs[k], rec.data(), rec.size())) return readFault(ctx);
    addSlots(o.frames, &rec[wax::kOffFrameOffsets]);
  }
  for (size_t k = 0; k < o.frames.size(); ++k) {
    std::array<uint8_t, wax::kFrameSize> rec;
    if (!readRecord(ctx, o.frames[k], rec.data(), rec.size())) return readFault(ctx);
    o.cells.add(load32(&rec[wax::kOffCellOffset]));
  }
  o.cellInfo.reserve(o.cells.size());
  for (size_t k = 0; k < o.cells.size(); ++k) {
    std::array<uint8_t, CellHeader::kSize> rec;
    if (!readRecord(ctx, o.cells[k], rec.data(), rec.size())) return readFault(ctx);
    CellHeader h = CellHeader::parse(rec.data());
    o.cellInfo.push_back({uint16_t(h.width), uint16_t(h.height), h.compressed});
  }
  return kOk;
}

namespace {

enum class CellRead { Ok, Skipped, Fault };

// Leaves the decoded cell in ctx.picture, which the preview and saveCell then use and the next
// call overwrites.
CellRead readWaxCell(SpriteDumperContext& ctx, uint32_t offset) {
  std::array<uint8_t, CellHeader::kSize> rec;
  if (!readRecord(ctx, offset, rec.data(), rec.size())) {
    (void)readFault(ctx);
    return CellRead::Fault;
  }
  CellHeader h = CellHeader::parse(rec.data());
  Picture& p = ctx.picture;
  p.width = uint16_t(h.width);
  p.height = uint16_t(h.height);
  // A cell whose pixels or column table would run past the end of the file is cut short.
  if (offset + CellHeader::kSize + cellBodyMinimum(h, p.width, p.height) > ctx.waxSize) {
    (void)readFault(ctx);
    return CellRead::Fault;
  }
  // Checked before allocate, so a cell too big for memory is passed over while the dump goes on to
  // the next.
  if (checkMemory(ctx, p.width, p.height, ctx.wax) != kOk) return CellRead::Skipped;
  p.allocate();
  if (p.pixels.empty()) return CellRead::Ok;  // no columns or empty ones: nothing to read
  // On a refused cell the pending I/O error is taken without a Read fault line from here; a cell
  // that decodes is still checked for one below.
  if (readCell(ctx, ctx.wax, ctx.waxSize, h, offset, p) != kOk) {
    (void)takeIoError(ctx);
    return CellRead::Fault;
  }
  if (takeIoError(ctx) != 0) {
    (void)readFault(ctx);
    return CellRead::Fault;
  }
  return CellRead::Ok;
}

void saveCell(SpriteDumperContext& ctx, size_t number) {
  DataFile out;
  std::string name = numberedName(ctx.stem, unsigned(number), ctx.pictureExt);
  // Must come before createOutput, because later cells are still to be read from the WAX file.
  if (landsOnWax(ctx, composeName(ctx.dirs.outDir, name, ctx.pictureExt))) {
    ctx.console.line("Error creating file " + name.substr(0, 80));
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

// Needs the list that collectWaxObjects fills. A cell's number is its place in that list, so a
// skipped cell leaves a gap: of cells 0, 1 and 2 with 1 skipped, files 0 and 2 are saved.
DumpEnd dumpCells(SpriteDumperContext& ctx) {
  if (!ctx.show && !ctx.save) return DumpEnd::Done;
  const OffsetList& cells = ctx.objects.cells;
  for (size_t i = 0; i < cells.size(); ++i) {
    CellRead read = readWaxCell(ctx, cells[i]);
    if (read == CellRead::Fault) return DumpEnd::ReadFault;
    if (read == CellRead::Skipped) continue;
    // Shown before it is saved, so ending the program here leaves this cell without a file.
    if (ctx.show && ctx.preview &&
        ctx.preview->showPicture(ctx.picture) == PreviewResult::EndProgram)
      return DumpEnd::Terminated;
    if (ctx.save) saveCell(ctx, i);
  }
  return DumpEnd::Done;
}

}  // namespace gfx
