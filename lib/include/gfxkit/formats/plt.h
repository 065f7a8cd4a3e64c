#pragma once
// PLT (the LFD member PLTT), the palette of a cut scene or a menu, whole: the first and last
// index, 8-bit triples for the entries from first to last, then a count byte and that many colour
// cycles, each a 16-bit rate and the low and high index of the colours it turns round.
// PltFile: a whole PLT over bytes, written back byte for byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/limits.h"
#include "gfxkit/palette.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace plt {
inline constexpr size_t kCycleSize = 4;
inline constexpr size_t kMostCycles = 255;  // what the count byte holds
inline constexpr size_t kUsedCycles = 4;    // what the game uses of them
}  // namespace plt

struct PaletteCycle {
  uint16_t rate = 0;  // the game turns the colours 4915 / rate times a second or so; 0 stops it
  uint8_t low = 0;    // the first and the last index of the colours turned round
  uint8_t high = 0;
  bool operator==(const PaletteCycle&) const = default;
};

struct PltFile {
  uint8_t first = 0;
  uint8_t last = 255;
  Palette palette;  // the entries first..last as stored; the others black
  // Whether the file has its count byte. A PLT that ends after its colours (as the suite wrote
  // them before it wrote the count) is kept without one; the game reads one byte past such a
  // file, and a stray byte there starts cycles.
  bool hasCount = true;
  std::vector<PaletteCycle> cycles;
  std::vector<uint8_t> trailing;  // the bytes after the cycles, as stored (none in a file the suite writes)
};

// The PLT in bytes: ReadFault when the bytes end before the colours or the cycles they announce
// (value holds the entries and cycles that are there), PltRange for a last index below the first.
Decoded<PltFile> decodePltFile(std::span<const uint8_t> bytes);
// Why the PLT cannot be written, empty when it can: a last index below the first, more than 255
// cycles, cycles or trailing bytes without a count byte.
std::string_view pltFileFault(const PltFile& file);
// The PLT's bytes; empty when pltFileFault refuses it.
std::vector<uint8_t> encodePltFile(const PltFile& file);
// The same into sink; false, with the sink untouched, when pltFileFault refuses it.
[[nodiscard]] bool encodePltFile(ByteSink& sink, const PltFile& file);

// Where the game would misread the PLT, a warning each: a cycle of rate 0 (the game divides by
// it), cycles past the fourth (it uses 4); for a palette of a menu's LFD (menu), a first index
// other than 0 (the menus' reader puts colour `first` at index 0).
GameWarnings pltWarnings(const PltFile& file, bool menu = false);

}  // namespace gfxkit
