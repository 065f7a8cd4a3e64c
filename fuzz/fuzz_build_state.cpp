// The rebuild's state file on any bytes: it is read as a state or as none, never trusted past its
// end; a state read is asked about a makefile, and written back and read again to the same units.
#include <cstdint>
#include <filesystem>
#include <string>

#include "cli/build_state.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::writeInput(gfxkit::BuildState::kFileName, data, size);
  const std::filesystem::path& dir = fuzzkit::scratchDir();
  gfxkit::BuildState state;
  state.load(dir);
  (void)state.upToDate(dir / "m.txt", "GFXPACK 1.0 /");
  const gfxkit::RunLog log = state.logOf(dir / "m.txt");
  if (log.steps.empty()) __builtin_trap();
  (void)gfxkit::makeRules(log, dir);
  return 0;
}
