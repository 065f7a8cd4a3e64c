#pragma once
// The bytes a codec reads and writes. A codec sees a ByteSource (bytes in memory, or an open file
// read a window at a time) and a ByteSink (a growing buffer, or an open file written through a
// buffer); it knows neither a console nor a file name. A failed transfer stays failed: the codec
// goes on and its caller asks once, at the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gfxkit {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The number of bytes there are.
  virtual uint64_t size() const = 0;
  // Copies the bytes from offset on into dest; returns how many came, fewer only at the end of
  // the bytes or after a failed transfer.
  virtual size_t read(uint64_t offset, std::span<uint8_t> dest) = 0;
  // The bytes from offset on, at most count of them (fewer at the end); valid until the next
  // call on this source.
  virtual std::span<const uint8_t> view(uint64_t offset, size_t count) = 0;
  // A transfer failed; reaching the end of the bytes is no failure.
  virtual bool failed() const { return false; }
};

// Bytes that are in memory already.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  size_t read(uint64_t offset, std::span<uint8_t> dest) override;
  std::span<const uint8_t> view(uint64_t offset, size_t count) override;

 private:
  std::span<const uint8_t> bytes_;
};

// The reads a codec makes one after another. What lies past the end reads as zeros and makes the
// read short, which is remembered: the codec decodes what is there and tells its caller once.
class SourceReader {
 public:
  explicit SourceReader(ByteSource& source, uint64_t position = 0) : source_(source), position_(position) {}
  ByteSource& source() { return source_; }
  uint64_t size() const { return source_.size(); }
  uint64_t position() const { return position_; }
  void seek(uint64_t position) { position_ = position; }
  // Fills count bytes of dest from the position on and moves past them; returns the bytes that came.
  size_t read(void* dest, size_t count);
  size_t readAt(uint64_t offset, void* dest, size_t count) {
    seek(offset);
    return read(dest, count);
  }
  void markShort() { short_ = true; }
  bool cutShort() const { return short_; }
  // A read came back short, or the source failed.
  bool failed() const { return short_ || source_.failed(); }

 private:
  ByteSource& source_;
  uint64_t position_;
  bool short_ = false;
};

// The most room a coder asks for at a time for its big output's pieces to be cut where the
// system takes them best (see ByteSink::reserve).
constexpr size_t kSinkStep = size_t(16) << 10;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // The bytes written so far; the next one goes there.
  virtual uint64_t position() const = 0;
  // Room for the next count bytes, filled in place; commit(n) with n <= count makes the first n
  // of them output. The room is valid until the next call on this sink. A big output asked for
  // at most kSinkStep at a time goes to its file in pieces that end on aligned positions, which
  // the system takes quicker; bigger asks work as well.
  virtual std::span<uint8_t> reserve(size_t count) = 0;
  virtual void commit(size_t count) = 0;
  // Overwrites bytes written before (a header patched once its sizes are known); the range must
  // lie below position().
  virtual void patch(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // A transfer failed; every later one is dropped.
  virtual bool failed() const = 0;

  // Copies the bytes out (a sink may hand big ones over without a copy).
  virtual void write(const void* data, size_t count);
  void write(std::span<const uint8_t> bytes) { write(bytes.data(), bytes.size()); }
  // count bytes of value: the placeholder of a table patched in later.
  void fill(size_t count, uint8_t value = 0);
};

// Output gathered in memory.
class VectorSink final : public ByteSink {
 public:
  uint64_t position() const override { return used_; }
  std::span<uint8_t> reserve(size_t count) override;
  void commit(size_t count) override { used_ += count; }
  void patch(uint64_t offset, std::span<const uint8_t> bytes) override;
  bool failed() const override { return false; }

  std::span<const uint8_t> bytes() const { return {bytes_.data(), used_}; }
  std::vector<uint8_t> take();

 private:
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

// Copies count bytes from offset of the source to the sink, a piece at a time; returns how many
// came (fewer when the source ends first).
uint64_t copyRange(ByteSource& source, uint64_t offset, uint64_t count, ByteSink& sink);

// A buffer for the big transfers of a picture (strips of columns), placed so that each piece
// sits at the same offset within a 4 KiB page as the file position it is read from or written
// to. The kernel's copy between the page cache and this buffer then runs page against page; a
// source just below the destination's page offset makes that copy more than twice as slow on
// some CPUs (AMD Zen), which showed as a quarter of a BMP -> BM run.
class TransferBuffer {
 public:
  explicit TransferBuffer(size_t size = 0) : storage_(size + kPage) {}
  size_t size() const { return storage_.size() - kPage; }
  // Grows the room to at least size bytes (the contents are not kept).
  void ensure(size_t size) {
    if (size > this->size()) std::vector<uint8_t>(size + kPage).swap(storage_);
  }
  // Room for size() bytes, for the transfer at this file position.
  uint8_t* at(uint64_t position) {
    return storage_.data() + ((position - reinterpret_cast<uintptr_t>(storage_.data())) & (kPage - 1));
  }

 private:
  static constexpr size_t kPage = 4096;
  std::vector<uint8_t> storage_;
};

}  // namespace gfxkit
