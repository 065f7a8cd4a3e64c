/*
 * Decodes a PLT held in memory, placing its colours at their own indexes in the palette. A failure
 * is set in the result, while the value keeps whatever was decoded before it.
 */
#include <algorithm>

#include "gfxkit/formats/plt.h"
#include "lib/core/bytes.h"
#include "lib/formats/plt/layout.h"

namespace gfxkit {

Decoded<PltFile> decodePltFile(std::span<const uint8_t> bytes) {
  Decoded<PltFile> plt;
  if (bytes.size() < plt::kColours) {
    plt.result = CodecResult::fail(CodecError::ReadFault);
    return plt;
  }
  PltFile& f = *plt;
  f.first = bytes[plt::kFirst];
  f.last = bytes[plt::kLast];
  if (f.last < f.first) {
    plt.result = CodecResult::fail(CodecError::PltRange);
    return plt;
  }
  // First 16 and last 31 give 16 colours, or 48 bytes, copied to rgb from byte 48 on.
  const size_t colours = (size_t(f.last) - f.first + 1) * 3;
  const size_t have = std::min(colours, bytes.size() - plt::kColours);
  // Copies what there is even if the colours are cut short; the shortfall is reported just after.
  std::copy_n(bytes.begin() + plt::kColours, have, f.palette.rgb.begin() + f.first * 3);
  size_t at = plt::kColours + have;
  if (have < colours) {
    plt.result = CodecResult::fail(CodecError::ReadFault);
    return plt;
  }
  // A file may end right after the colours. hasCount keeps that apart from a count of 0, so that
  // writing gives back the same form.
  f.hasCount = at < bytes.size();
  if (!f.hasCount) return plt;
  const size_t count = bytes[at++];
  for (size_t i = 0; i < count; ++i, at += plt::kCycleSize) {
    // at never passes the end, so this subtraction cannot wrap.
    if (bytes.size() - at < plt::kCycleSize) {
      plt.result = CodecResult::fail(CodecError::ReadFault);
      return plt;
    }
    f.cycles.push_back({load16(&bytes[at + plt::kRate]), bytes[at + plt::kLow], bytes[at + plt::kHigh]});
  }
  f.trailing.assign(bytes.begin() + ptrdiff_t(at), bytes.end());
  return plt;
}

}  // namespace gfxkit
