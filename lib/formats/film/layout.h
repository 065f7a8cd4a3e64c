#pragma once
// FILM cut-scene script: a 6-byte header, blocks of command records, and an 18-byte END block.
// Little-endian, no padding.
#include <cstddef>
#include <cstdint>

namespace gfxkit::film {

inline constexpr uint16_t kVersion = 4;

// File header.
inline constexpr size_t kHeaderSize = 6;
inline constexpr size_t kVersionOffset = 0;
inline constexpr size_t kLengthOffset = 2;      // signed, tenths of a second
inline constexpr size_t kBlockCountOffset = 4;  // not counting the END block

// FilmBlock header.
inline constexpr size_t kBlockHeaderSize = 22;
inline constexpr size_t kBlockTypeOffset = 0;
inline constexpr size_t kBlockTypeSize = 4;
inline constexpr size_t kBlockNameOffset = 4;
inline constexpr size_t kBlockNameSize = 8;
inline constexpr size_t kBlockLengthOffset = 12;  // 32-bit: header plus command bytes
inline constexpr size_t kBlockCodeOffset = 16;
inline constexpr size_t kCommandCountOffset = 18;
inline constexpr size_t kCommandBytesOffset = 20;

// The END block is the first 18 bytes of a block header: no count fields.
inline constexpr size_t kEndBlockSize = 18;
inline constexpr uint16_t kEndBlockCode = 1;

// Command record: size, opcode, then 16-bit signed parameters.
inline constexpr size_t kRecordHeaderSize = 4;
inline constexpr size_t kRecordSizeOffset = 0;
inline constexpr size_t kOpcodeOffset = 2;
inline constexpr size_t kParametersOffset = 4;

inline constexpr uint16_t kOpEnd = 2;
inline constexpr uint16_t kOpTime = 3;
inline constexpr uint16_t kOpAnimate = 8;
inline constexpr uint16_t kOpSwitch = 13;
inline constexpr uint16_t kOpCut = 18;
inline constexpr uint16_t kOpSound = 25;

// The script word after a command that makes its parameters bytes (a record of odd size).
inline constexpr const char* kBytesWord = "BYTES";

// A value no script notation may produce.
inline constexpr int16_t kBadValue = -32000;

}  // namespace gfxkit::film
