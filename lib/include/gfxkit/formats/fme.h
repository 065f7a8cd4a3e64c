#pragma once
// The FME decoder: the header, the cell and what the makefile needs to rebuild the file.
// The FME coder: a header that places the picture, then one cell.
// FmeFile: a whole FME over bytes, decoded and encoded with those.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/formats/cell.h"
#include "gfxkit/limits.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

struct FmeInfo {
  uint32_t compressed = 0;  // the cell's compressed field as stored (not 0: coded columns)
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;  // as stored; not 0 mirrors the frame in the game (the picture is as stored)
};

// The FME into picture (size and pixels; the palette is left alone).
CodecResult decodeFme(ByteSource& source, const DecodeLimits& limits, Picture& picture, FmeInfo& info);

struct FmeParams {
  uint32_t compressed = 1;  // the cell's field: 0 plain, any other value coded
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;
};

void encodeFme(ByteSink& sink, const Picture& picture, const FmeParams& params);

// An FME whole: its cell and the header fields that place it.
struct FmeFile {
  Cell cell;
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;  // not 0 mirrors the frame in the game; the picture is as stored
};

// The FME in bytes, with decodeFme's errors (ReadFault for a header or a cell past the bytes,
// DamagedCell, LowMemory and TooLarge before anything is allocated); the picture gets the
// built-in palette. The header's cell offset and its unused bytes are not kept: the cell is
// written back right after the header, as GFXPACK places it.
Decoded<FmeFile> decodeFmeFile(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// Why the FME cannot be written (cellFault), empty when it can.
std::string_view fmeFileFault(const FmeFile& file);
// The FME as GFXPACK writes it; empty when fmeFileFault refuses it.
std::vector<uint8_t> encodeFmeFile(const FmeFile& file);
// The same into sink; false, with the sink untouched, when fmeFileFault refuses it.
[[nodiscard]] bool encodeFmeFile(ByteSink& sink, const FmeFile& file);

// Where the game would misread the FME: shiftWarnings of its X and Y shift.
GameWarnings fmeWarnings(const FmeFile& file);

}  // namespace gfxkit
