#pragma once
// Bytes in memory that note every transfer a reader asks for, and fail the ones that reach past
// a given offset, as a file whose disk gives out there.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "gfxkit/byteio.h"

namespace testkit {

class RecordingSource final : public gfxkit::ByteSource {
 public:
  explicit RecordingSource(std::span<const uint8_t> bytes) : inner_(bytes) {}
  uint64_t size() const override { return inner_.size(); }
  size_t read(uint64_t offset, std::span<uint8_t> dest) override {
    transfers.emplace_back(offset, dest.size());
    if (offset + dest.size() > failFrom) {
      failed_ = true;
      dest = dest.first(size_t(std::max(offset, failFrom) - offset));
    }
    return inner_.read(offset, dest);
  }
  std::span<const uint8_t> view(uint64_t offset, size_t count) override {
    transfers.emplace_back(offset, count);
    if (offset + count > failFrom) {
      failed_ = true;
      count = size_t(std::max(offset, failFrom) - offset);
    }
    return inner_.view(offset, count);
  }
  bool failed() const override { return failed_; }

  std::vector<std::pair<uint64_t, size_t>> transfers;  // offset and size of each, in order
  uint64_t failFrom = UINT64_MAX;

 private:
  gfxkit::SpanSource inner_;
  bool failed_ = false;
};

}  // namespace testkit
