/*
 * Moves bytes from sources to sinks: clamped reads from memory, a reader that goes on past a short
 * source, and sinks written by taking room with reserve and handing it over with commit. copyRange
 * joins the two ends piece by piece.
 */
#include "gfxkit/byteio.h"

#include <algorithm>
#include <cstring>

namespace gfxkit {

size_t SpanSource::read(uint64_t offset, std::span<uint8_t> dest) {
  const std::span<const uint8_t> got = view(offset, dest.size());
  if (!got.empty()) std::memcpy(dest.data(), got.data(), got.size());
  return got.size();
}

std::span<const uint8_t> SpanSource::view(uint64_t offset, size_t count) {
  if (offset >= bytes_.size()) return {};
  return bytes_.subspan(size_t(offset), std::min<uint64_t>(count, bytes_.size() - offset));
}

size_t SourceReader::read(void* dest, size_t count) {
  if (count == 0) return 0;
  uint8_t* d = static_cast<uint8_t*>(dest);
  const size_t got = source_.read(position_, {d, count});
  // The missing bytes read as zeros and position_ still moves by the full count, so later fields
  // keep their offsets; short_ records it.
  if (got < count) {
    std::memset(d + got, 0, count - got);
    short_ = true;
  }
  position_ += count;
  return got;
}

void ByteSink::write(const void* data, size_t count) {
  if (count == 0) return;
  const std::span<uint8_t> room = reserve(count);
  std::memcpy(room.data(), data, count);
  commit(count);
}

void ByteSink::fill(size_t count, uint8_t value) {
  if (count == 0) return;
  const std::span<uint8_t> room = reserve(count);
  std::memset(room.data(), value, count);
  commit(count);
}

std::span<uint8_t> VectorSink::reserve(size_t count) {
  // Doubling spares small writes a resize each: with 100 of 100 bytes used, one more makes 200. A
  // resize may move the bytes, which ends earlier spans.
  if (bytes_.size() - used_ < count) bytes_.resize(std::max(used_ + count, 2 * bytes_.size()));
  return {bytes_.data() + used_, count};
}

void VectorSink::patch(uint64_t offset, std::span<const uint8_t> bytes) {
  // The subtraction cannot wrap after the first test; a patch reaching past the written bytes is
  // dropped whole.
  if (offset > used_ || bytes.size() > used_ - offset) return;
  if (!bytes.empty()) std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
}

std::vector<uint8_t> VectorSink::take() {
  bytes_.resize(used_);
  used_ = 0;
  return std::move(bytes_);
}

uint64_t copyRange(ByteSource& source, uint64_t offset, uint64_t count, ByteSink& sink) {
  constexpr size_t kPiece = size_t(1) << 20;
  uint64_t copied = 0;
  while (copied < count) {
    const size_t want = size_t(std::min<uint64_t>(kPiece, count - copied));
    const std::span<const uint8_t> piece = source.view(offset + copied, want);
    sink.write(piece);
    copied += piece.size();
    // A short piece means the source has no more; the caller sees it from the count returned.
    if (piece.size() < want) break;
  }
  return copied;
}

}  // namespace gfxkit
