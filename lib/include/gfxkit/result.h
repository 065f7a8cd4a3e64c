#pragma once
// What every codec returns: nothing printed, only what went wrong and the detail its message
// needs, and the texts of those messages as the programs print them (the programs add the
// file's name and their console's form).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace gfxkit {

enum class CodecError : uint8_t {
  None,
  ReadFault,      // the bytes end before the data they announce, or a transfer failed
  LowMemory,      // the picture needs more bytes than the limits allow (`needed`)
  NotBmp,         // BMP: no "BM" signature
  NotBmp256,      // BMP: not 8 bits in one plane
  BmpCompressed,  // BMP: a compressed form
  PcxVersion,     // PCX: not version 5
  PcxNot256,      // PCX: not 8 bits in one plane
  PcxNoPalette,   // PCX: no palette marker at the end
  PltNotFull,     // PLT: not the whole range 0..255
  NotBm,          // BM: no BM signature
  BmCompressed,   // BM: compressed columns
  DamagedCell,    // cell: a column table entry outside the cell or the file
  OutOfBounds,    // DELT: a line record outside the picture's rectangle
  BadData,        // DELT: a packet of no pixels
  TooWide,        // DELT: a picture wider than a line record can hold
  TooTall,        // DELT: a picture taller than a record's line number can reach
  TooLarge,       // a picture of more pixels than the run accepts (`needed`: its pixels)
  UnexpectedEof,  // FILM: the records end early
  NotGob,         // GOB: no GOB signature
  DamagedGob,     // GOB: a directory, count or member outside the file
  NotPng,         // PNG: no PNG signature
  DamagedPng,     // PNG: a chunk, its checksum or its compressed rows are damaged
  NoPng,          // PNG: this build has no PNG library
  PictureTooBig,  // PNG: wider or taller than a picture can be (65535 pixels)
  NotPalette,     // palette: none of the forms PAL, PLT, ACT, JASC-PAL, GIMP
  NotPicture,     // picture: none of the picture formats by its first bytes
  BadMemberName,  // an archive member's (or FILM block's) name or type that its entry cannot hold
  SizeOverflow,   // a size, count or offset too large for the field of the file that holds it
  DamagedLfd,     // LFD: a directory, or a member, outside the file
  DamagedBmp,     // BMP: a header of no size a BMP header has
  DamagedAnim,    // ANIM: a member count below 0
  NotFnt,         // FNT: no "FNT" signature
  FntRange,       // FNT: a last character below the first
  GlyphsCut,      // FNT, FONT: the bytes end inside the glyphs (or the FONT's advance widths)
  PltRange,       // PLT: a last colour below the first
  CmpShort,       // CMP: fewer bytes than the 32 tables and the light ramp
};

// A warning a codec met while it went on decoding; each time is one console line.
enum class CodecWarning : uint8_t {
  None,
  PcxBadLine,      // a PCX line that did not decode to its length
  ColumnLength,    // a coded column that did not decode to the cell's height
  SuspiciousSpan,  // a DELT span whose packets did not add up to its length
  PartialPalette,  // a PLT that holds only part of the range (read all the same)
  FilmVersion,     // a FILM of another version than 4
};

struct [[nodiscard]] CodecResult {
  CodecError error = CodecError::None;
  uint32_t needed = 0;  // LowMemory: the bytes of the picture (width x height); TooLarge: its pixels
  uint64_t limit = 0;   // TooLarge: the most pixels the limits allowed
  CodecWarning warning = CodecWarning::None;
  uint32_t warnings = 0;  // how many times the warning was met

  bool ok() const { return error == CodecError::None; }
  static CodecResult fail(CodecError e) { return CodecResult{e}; }
  void warn(CodecWarning w) {
    warning = w;
    ++warnings;
  }
};

// What a decoder may allocate for one picture. The default pixel limit is the programs' own: a
// picture of 16384 x 16384 pixels, where a file of a few bytes may claim 65535 x 65535.
struct DecodeLimits {
  static constexpr uint64_t kDefaultMaxPixels = uint64_t(16384) * 16384;
  uint64_t maxPictureBytes = UINT64_MAX;
  // The most pixels (width x height) a picture may have, whatever memory is free.
  uint64_t maxPixels = kDefaultMaxPixels;
};

// A decoded value and how its decoding ended: value is complete only when ok(); after a fault it
// holds what was decoded before it (as the function that made it says).
template <class T>
struct [[nodiscard]] Decoded {
  T value{};
  CodecResult result;

  bool ok() const { return result.ok(); }
  explicit operator bool() const { return ok(); }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
  T& operator*() { return value; }
  const T& operator*() const { return value; }
};

// The text of an error as the programs print it: "Not a BM file", "Low memory: 16 Kb needed",
// "Picture of 70000 pixels, more than 65536". Empty for None.
std::string errorMessage(const CodecResult& result);
// The text of a warning as the programs print it: "bad data", "collumn length mismatch".
std::string_view warningMessage(CodecWarning warning);

}  // namespace gfxkit
