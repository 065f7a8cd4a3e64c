#pragma once
// The bytes of an archive's member, read when they are asked for.
#include <cstdint>
#include <new>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The size bytes at offset; ReadFault when the source does not hold them all or a transfer
// failed, LowMemory when there is no room for them.
inline Decoded<std::vector<uint8_t>> readMemberBytes(ByteSource& source, uint64_t offset, uint32_t size) {
  Decoded<std::vector<uint8_t>> out;
  if (offset > source.size() || size > source.size() - offset) {
    out.result = CodecResult::fail(CodecError::ReadFault);
    return out;
  }
  try {
    out.value.resize(size);
  } catch (const std::bad_alloc&) {
    out.result.error = CodecError::LowMemory;
    out.result.needed = size;
    return out;
  }
  if (source.read(offset, out.value) != size || source.failed())
    out.result = CodecResult::fail(CodecError::ReadFault);
  return out;
}

}  // namespace gfxkit
