#pragma once
// FILM files built byte by byte: the file header, a block's header and the END block.
#include <string>

#include "support/testkit.h"

namespace filmtest {

inline testkit::Bytes header(int version, int length, int blocks) {
  return std::move(testkit::Bytes().u16(version).u16(uint16_t(length)).u16(uint16_t(blocks)));
}

inline testkit::Bytes& blockHeader(testkit::Bytes& b, const std::string& type, const std::string& name,
                                   unsigned code, unsigned count, unsigned bytes) {
  b.str(type).zeros(4 - type.size()).str(name).zeros(8 - name.size());
  return b.u32(22 + bytes).u16(code).u16(count).u16(bytes);
}

inline testkit::Bytes& endBlock(testkit::Bytes& b, const std::string& name) {
  return b.str("END").u8(0).str(name).zeros(8 - name.size()).u32(18).u16(1);
}

}  // namespace filmtest
