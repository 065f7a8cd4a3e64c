#pragma once
// The ANIM decoder: a member count, then each member as a DELT after its 32-bit size.
// The ANIM coder: a member count, then each member as a DELT after its 32-bit size.

#include <cstdint>
#include <span>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The offset of the first member.
uint64_t firstAnimMember();
// The member count; ReadFault when the bytes hold none.
CodecResult decodeAnimCount(ByteSource& source, int16_t& count);
// The size field of the member at position; ReadFault when the bytes hold none.
CodecResult decodeAnimMemberSize(ByteSource& source, uint64_t position, uint32_t& size);
// The member's DELT, which follows its size field; next is where the member after it starts.
// stored and storesBackground as for decodeDelt.
CodecResult decodeAnimMember(ByteSource& source, uint64_t position, uint32_t size, uint8_t background,
                             const DecodeLimits& limits, Picture& picture, uint64_t& next,
                             StoredColours* stored = nullptr, bool* storesBackground = nullptr);

void encodeAnimCount(ByteSink& sink, int16_t count);
// One member; the picture must have passed checkDeltPicture.
void encodeAnimMember(ByteSink& sink, const Picture& picture, uint8_t background);

// A whole ANIM: its members in order, each a DELT.
struct AnimFile {
  std::vector<DeltFile> members;
};

// Decodes the ANIM that is all of bytes; options hold for every member. Bytes after the last
// member are left out. Refuses: DamagedAnim for a count of 0x8000 or more (below 0 as the game
// reads it), ReadFault when the bytes end before the count, a member's size field or the
// member, and each member's errors as
// decodeDeltFile gives them; the warnings of all members are counted together. After a fault
// the value holds the members before it, and the member at fault as far as it was decoded
// (none when its size field was cut).
Decoded<AnimFile> decodeAnimFile(std::span<const uint8_t> bytes, const DeltOptions& options = {});

// Writes anim: the member count, then each member after its 32-bit size, as encodeDeltFile
// writes it; a member with an empty placement and mask gets the bytes gfxpack's ANIM block
// writes for its picture. Refuses before writing anything: SizeOverflow for more than 32,767
// members, and the first member encodeDeltFile refuses, with its error.
CodecResult encodeAnimFile(ByteSink& sink, const AnimFile& anim);

}  // namespace gfxkit
