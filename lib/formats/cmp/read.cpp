/*
 * Splits the bytes of a CMP into light tables, ramp and whatever follows them.
 */
#include <algorithm>

#include "gfxkit/formats/cmp.h"
#include "lib/formats/cmp/layout.h"

namespace gfxkit {

Decoded<CmpFile> decodeCmpFile(std::span<const uint8_t> bytes) {
  Decoded<CmpFile> cmp;
  // The copies below rely on this check to stay in range. Longer input is accepted, its surplus
  // kept in trailing.
  if (bytes.size() < cmp::kFileSize) {
    cmp.result = CodecResult::fail(CodecError::CmpShort);
    return cmp;
  }
  for (unsigned level = 0; level < cmp::kLevels; ++level)
    std::copy_n(bytes.begin() + ptrdiff_t(cmp::kTables + level * cmp::kTableSize), cmp::kTableSize,
                cmp->tables[level].begin());
  std::copy_n(bytes.begin() + cmp::kRamp, cmp::kRampSize, cmp->ramp.begin());
  cmp->trailing.assign(bytes.begin() + cmp::kFileSize, bytes.end());
  return cmp;
}

}  // namespace gfxkit
