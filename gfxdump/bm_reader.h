#pragma once
// The BM decoder: the header after the magic, the pixels of the single form, and the frame rate
// and sub-bitmaps of the multiple form.
#include <cstdint>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/formats/bm.h"
#include "common/picture.h"

namespace gfx {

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

}  // namespace gfx
