#pragma once
// The BM decoder: the header after the magic, the pixels of the single form, and the frame rate
// and sub-bitmaps of the multiple form.
// The BM coder: the single form, and the multiple form picture by picture.
// BmFile: a whole BM over bytes, decoded and encoded with those.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

namespace bm {
inline constexpr uint8_t kMagic[4] = {0x42, 0x4D, 0x20, 0x1E};
inline constexpr size_t kMagicSize = 4;
// The header after the magic, and the header of each sub-bitmap of the multiple form.
inline constexpr size_t kHeaderSize = 28;
inline constexpr size_t kSubHeaderSize = 28;
// The transparency byte: 0x3E for a picture marked transparent, 0x36 for an opaque one. The game
// looks only at bit 3: a byte with it set (0x08, 0x1E, 0x3E) makes colour 0 see-through.
inline constexpr uint8_t kOpaque = 0x36, kTransparent = 0x3E;
inline constexpr uint8_t kTransparentBit = 0x08;
// The compression byte of a single BM: plain columns, run-length coded ones, or coded runs of
// colour 0 only.
inline constexpr uint8_t kPlain = 0, kRle = 1, kZeroRuns = 2;
}  // namespace bm

// The 28-byte header after the magic: NotBm without the magic, ReadFault when cut short.
CodecResult decodeBmHeader(ByteSource& source, uint8_t (&header)[bm::kHeaderSize]);
// The header is the multiple form's: its second width field is 0xFFFE.
bool isMultipleBm(const uint8_t* header);
// The pixels of a single BM, plain or coded (compression byte 1 or 2; BmCompressed for any
// other value). ReadFault when a column table or a coded column runs past the file.
CodecResult decodeSingleBm(ByteSource& source, const uint8_t* header, const DecodeLimits& limits,
                           Picture& picture);
// The multiple form's frame rate and the byte after it.
CodecResult decodeBmFrameRate(ByteSource& source, uint8_t& rate);
// Sub-bitmap index's header, and where its pixels start; ReadFault when the file cannot hold
// its table entry or its header.
CodecResult decodeBmSubHeader(ByteSource& source, unsigned index, uint8_t (&sub)[bm::kSubHeaderSize],
                              uint64_t& pixelsAt);
// The pixels of the sub-bitmap whose header decodeBmSubHeader gave.
CodecResult decodeSubBitmap(ByteSource& source, const uint8_t* sub, uint64_t pixelsAt,
                            const DecodeLimits& limits, Picture& picture);

// The second width and height of a single BM's header (file offsets 8 to 11). GFXPACK writes the
// picture's size there; some of the game's files store other values (a 2 x 2 BM stores 0), which
// the game reads only to tell the multiple form (a second width of 0xFFFE).
struct BmSize {
  uint16_t width = 0;
  uint16_t height = 0;
  bool operator==(const BmSize&) const = default;
};

struct BmWriteFlags {
  uint8_t compression = bm::kPlain;    // single BMs: bm::kRle or bm::kZeroRuns codes the columns
  uint8_t transparency = bm::kOpaque;  // the header's transparency byte, stored as it stands
  std::optional<BmSize> secondSize;    // single BMs: stored instead of the picture's size
};

// floor(log2(value)); 0xFF for 0.
uint8_t log2Floor(uint16_t value);
// All columns of the picture, leftmost first, each bottom pixel first.
void encodeBmColumns(ByteSink& sink, const Picture& picture);
// Codes one column (n pixels) with bm::kRle or bm::kZeroRuns; out holds 2 * n bytes at the
// least. Returns the bytes written. The same pixels always give the same bytes.
size_t encodeBmColumn(const uint8_t* pixels, size_t n, uint8_t compression, uint8_t* out);
// One complete single-form BM.
void encodeBm(ByteSink& sink, const Picture& picture, const BmWriteFlags& flags);

// A multiple-form BM: the header and the offsets table are placeholders until finish().
class MultipleBmWriter {
 public:
  // A negative frame count is stored as it stands; it has no table and no sub-bitmaps.
  MultipleBmWriter(ByteSink& sink, int16_t frames, uint8_t rate);
  // The next sub-bitmap, with its offset entered in the table.
  void add(const Picture& picture, const BmWriteFlags& flags);
  // Patches the header; returns the length of the file.
  uint64_t finish();

 private:
  ByteSink& sink_;
  int16_t frames_;
  unsigned added_ = 0;
};

// A BM whole. The single form holds one frame, plain or coded; the multiple form any number of
// plain frames, shown in turn at frameRate frames a second, or as the states of a switch when
// frameRate is 0.
struct BmFrame {
  Picture picture;
  uint8_t transparency = bm::kOpaque;  // the frame's header byte, as stored
};

struct BmFile {
  bool multiple = false;
  std::vector<BmFrame> frames;
  uint8_t compression = bm::kPlain;  // the single form's columns: bm::kPlain, bm::kRle, bm::kZeroRuns
  uint8_t frameRate = 0;             // the multiple form's
  // A multiple BM may store a count below 0; it then has no frames (the game finds an empty
  // list). That count, else 0.
  int16_t negativeCount = 0;
  // A single BM's second width and height when they are not the picture's size (see BmSize);
  // empty, the picture's size is written there.
  std::optional<BmSize> secondSize;

  bool isSwitch() const { return multiple && frameRate == 0; }
};

// The BM in bytes, with the errors of the streaming decoder: NotBm without the magic, ReadFault
// for a header, an offset table entry or pixels past the bytes, BmCompressed for a compression
// byte other than 0, 1 and 2, LowMemory and TooLarge when the limits refuse a frame, before it
// is allocated. Each frame must fit in what limits.maxPictureBytes leaves after the frames before
// it, so that the limit bounds the whole file (frames may share pixels in the file). After a
// fault the frames decoded before it are there. Pictures get the built-in palette. A single BM's
// second width and height are kept in secondSize when they differ from its size. Header bytes
// GFXPACK always writes the same way (the multiple form's own transparency byte, the byte after
// the compression byte, the sub-headers' constant bytes) are not kept.
Decoded<BmFile> decodeBmFile(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// Why the BM cannot be written, empty when it can: a single BM with other than one frame, a
// compression other than 0, 1 and 2 (or any in the multiple form, which the game reads plain), a
// negative count with frames, more than 32767 frames, a frame whose pixels do not fill its size
// or that is true colour, a file too large for its 32-bit offsets, a second size in the multiple
// form or with a width of 0xFFFE (it would be read as the multiple form).
std::string_view bmFileFault(const BmFile& file);
// The BM as GFXPACK writes it; empty when bmFileFault refuses it.
std::vector<uint8_t> encodeBmFile(const BmFile& file);
// The same into sink; false, with the sink untouched, when bmFileFault refuses it.
[[nodiscard]] bool encodeBmFile(ByteSink& sink, const BmFile& file);

}  // namespace gfxkit
