#include "lib/formats/delt/file.h"

#include <algorithm>
#include <new>
#include <vector>

#include "lib/core/bytes.h"
#include "lib/formats/delt/layout.h"

namespace gfxkit {

namespace {

CodecResult lowMemory(size_t bytes) {
  CodecResult r;
  r.error = CodecError::LowMemory;
  r.needed = uint32_t(std::min<size_t>(bytes, UINT32_MAX));
  return r;
}

// Marks the stored pixels of a DELT decoded into file.picture. Unless a stored pixel may have
// the background colour they are the pixels of other colours; else the DELT is decoded once more
// with another background colour, and a pixel is stored where both decodings agree.
CodecResult markStored(ByteSource& source, uint64_t start, uint32_t size, const DeltOptions& options,
                       bool exact, DeltFile& file) try {
  const PixelBuffer& pixels = file.picture.pixels;
  file.stored.assign(pixels.size(), 0);
  if (!exact) {
    for (size_t i = 0; i < pixels.size(); ++i) file.stored[i] = pixels[i] != options.background;
    return {};
  }
  Picture other;
  (void)decodeDelt(source, start, size, uint8_t(options.background ^ 1), options.limits, other);
  if (other.pixels.size() != pixels.size()) return lowMemory(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) file.stored[i] = pixels[i] == other.pixels[i];
  return {};
} catch (const std::bad_alloc&) {
  file.stored.clear();
  return lowMemory(file.picture.pixels.size());
}

// The rectangle of the pixels to store, and whether they are exactly those not of the
// background colour.
struct StoredShape {
  bool any = false;
  bool byColour = true;
  DeltRect bounds;
};

bool isStored(const DeltFile& file, unsigned x, unsigned y) {
  const Picture& p = file.picture;
  if (file.stored.empty()) return p.topRow(y)[x] != file.background;
  return file.stored[size_t(p.height - 1u - y) * p.width + x] != 0;
}

StoredShape shapeOf(const DeltFile& file) {
  StoredShape shape;
  const Picture& p = file.picture;
  for (unsigned y = 0; y < p.height; ++y) {
    const uint8_t* row = p.topRow(y);
    for (unsigned x = 0; x < p.width; ++x) {
      const bool stored = isStored(file, x, y);
      if (stored != (row[x] != file.background)) shape.byColour = false;
      if (!stored) continue;
      DeltRect& b = shape.bounds;
      if (!shape.any) {
        b = DeltRect{uint16_t(x), uint16_t(y), uint16_t(x), uint16_t(y)};
        shape.any = true;
      }
      b.left = std::min(b.left, uint16_t(x));
      b.right = std::max(b.right, uint16_t(x));
      b.bottom = uint16_t(y);
    }
  }
  return shape;
}

void storeHeader(uint8_t* header, const DeltRect& r) {
  store16(header + delt::kLeft, r.left);
  store16(header + delt::kTop, r.top);
  store16(header + delt::kRight, r.right);
  store16(header + delt::kBottom, r.bottom);
}

// The records of the stored pixels, span by span: the spans and packets encodeDeltLine makes
// of the same pixels, for stored pixels of the background colour and unstored ones of others.
void writeMaskedRecords(ByteSink& sink, const DeltFile& file) {
  const Picture& p = file.picture;
  std::vector<uint8_t> packed(delt::kMaxSpan + delt::kMaxSpan / delt::kMaxPacketCount + 1);
  for (unsigned y = 0; y < p.height; ++y) {
    const uint8_t* row = p.topRow(y);
    for (unsigned x = 0; x < p.width;) {
      if (!isStored(file, x, y)) {
        ++x;
        continue;
      }
      unsigned end = x + 1;
      while (end < p.width && end - x < delt::kMaxSpan && isStored(file, end, y)) ++end;
      const unsigned n = end - x;
      const size_t coded = packDeltSpan(row + x, n, packed.data());
      uint8_t header[delt::kRecordHeaderSize];
      store16(header + delt::kSizeAndFlag, uint16_t(2 * n + (coded < n ? delt::kCodedFlag : 0)));
      store16(header + delt::kX, uint16_t(x));
      store16(header + delt::kY, uint16_t(y));
      sink.write(header, sizeof header);
      if (coded < n)
        sink.write(packed.data(), coded);
      else
        sink.write(row + x, n);
      x = end;
    }
  }
}

}  // namespace

Decoded<DeltFile> decodeDeltFileAt(ByteSource& source, uint64_t start, uint32_t size,
                                   const DeltOptions& options) {
  Decoded<DeltFile> out;
  DeltFile& file = out.value;
  file.background = options.background;
  uint8_t header[delt::kHeaderSize];
  if (size >= sizeof header && source.read(start, header) == sizeof header)
    file.placement = DeltRect{load16(header + delt::kLeft), load16(header + delt::kTop),
                              load16(header + delt::kRight), load16(header + delt::kBottom)};
  bool storesBackground = false;
  out.result = decodeDelt(source, start, size, options.background, options.limits, file.picture, nullptr,
                          nullptr, &storesBackground);
  // After a fault the record at fault may have left pixels of any colour unnoted.
  const CodecResult marked = markStored(source, start, size, options, storesBackground || !out.ok(), file);
  if (out.ok() && !marked.ok()) out.result = marked;
  return out;
}

CodecResult checkDeltFile(const DeltFile& file) {
  const Picture& p = file.picture;
  if (const CodecResult limits = checkDeltPicture(p); !limits.ok()) return limits;
  const size_t pixels = size_t(p.width) * p.height;
  if (p.pixels.size() != pixels || (!file.stored.empty() && file.stored.size() != pixels))
    return CodecResult::fail(CodecError::OutOfBounds);
  if (file.placement) {
    const StoredShape shape = shapeOf(file);
    const DeltRect& r = *file.placement;
    const DeltRect& b = shape.bounds;
    if (shape.any && (b.left < r.left || b.top < r.top || b.right > r.right || b.bottom > r.bottom))
      return CodecResult::fail(CodecError::OutOfBounds);
  }
  return {};
}

void writeDeltFile(ByteSink& sink, const DeltFile& file, bool sizePrefix) {
  const uint64_t start = sink.position();
  const uint64_t headerAt = start + (sizePrefix ? 4 : 0);
  const StoredShape shape = file.stored.empty() ? StoredShape{} : shapeOf(file);
  if (shape.byColour) {
    encodeDelt(sink, file.picture, file.background, sizePrefix);
    if (file.placement) {
      uint8_t header[delt::kHeaderSize];
      storeHeader(header, *file.placement);
      sink.patch(headerAt, header);
    }
    return;
  }
  // A DELT is at most some 3.7 GB (7 bytes a pixel of 32,511 x 32,768), so its size fits.
  if (sizePrefix) sink.fill(4);
  uint8_t header[delt::kHeaderSize];
  storeHeader(header, file.placement ? *file.placement : shape.any ? shape.bounds : DeltRect{});
  sink.write(header, sizeof header);
  writeMaskedRecords(sink, file);
  sink.fill(delt::kEndWordSize);
  if (sizePrefix) {
    uint8_t bytes[4];
    store32(bytes, uint32_t(sink.position() - headerAt));
    sink.patch(start, bytes);
  }
}

Decoded<DeltFile> decodeDeltFile(std::span<const uint8_t> bytes, const DeltOptions& options) {
  SpanSource source(bytes);
  return decodeDeltFileAt(source, 0, uint32_t(std::min<size_t>(bytes.size(), UINT32_MAX)), options);
}

CodecResult encodeDeltFile(ByteSink& sink, const DeltFile& file) {
  if (const CodecResult check = checkDeltFile(file); !check.ok()) return check;
  writeDeltFile(sink, file, false);
  return {};
}

}  // namespace gfxkit
