#pragma once
// The GOB decoder: the directory, every entry checked against the file before any member is used.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/formats/gob.h"

namespace gfx {

struct GobMember {
  std::string name;  // as stored, up to the first NUL
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct GobDirectory {
  uint32_t directoryOffset = 0;
  std::vector<GobMember> members;  // in directory order
};

// NotGob without the magic; DamagedGob when the header, the directory or its count, or any
// member's bytes lie outside the file.
CodecResult decodeGob(ByteSource& source, GobDirectory& directory);

}  // namespace gfx
