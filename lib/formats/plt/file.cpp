// What keeps a PLT from being written, and where the game would misread one.
#include <string>

#include "gfxkit/formats/plt.h"

namespace gfxkit {

namespace {

constexpr std::string_view kRange = "Last colour below the first";
constexpr std::string_view kTooManyCycles = "More than 255 colour cycles";
constexpr std::string_view kNoCount = "Colour cycles or bytes after the colours without a count byte";

}  // namespace

// Returns the first fault found, or an empty text if the palette can be written; encodePltFile
// refuses to write on any fault.
std::string_view pltFileFault(const PltFile& file) {
  // Equal indexes are fine and mean a single colour.
  if (file.last < file.first) return kRange;
  if (file.cycles.size() > plt::kMostCycles) return kTooManyCycles;
  // Without a count byte the file has to end after the colours: decodePltFile would take the first
  // byte that follows as the count.
  if (!file.hasCount && (!file.cycles.empty() || !file.trailing.empty())) return kNoCount;
  return {};
}

// These are only notes for the caller and do not stop a file from being written. Cycles are
// numbered from 1 in the text, so cycles[0] is called colour cycle 1.
GameWarnings pltWarnings(const PltFile& file, bool menu) {
  GameWarnings warnings;
  for (size_t i = 0; i < file.cycles.size(); ++i)
    if (file.cycles[i].rate == 0)
      warnings.push_back({GameLimit::CycleRate,
                          "Colour cycle " + std::to_string(i + 1) + " of rate 0, which crashes the game"});
  if (file.cycles.size() > plt::kUsedCycles)
    warnings.push_back({GameLimit::UnusedCycles,
                        std::to_string(file.cycles.size()) + " colour cycles, the game uses the first 4"});
  if (menu && file.first != 0)
    warnings.push_back({GameLimit::MenuPalette, "Palette from colour " + std::to_string(file.first) +
                                                    ", shown from colour 0 in a menu"});
  return warnings;
}

}  // namespace gfxkit
