#include "lib/core/bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/simd.h"
#include "platform/threads.h"

namespace gfxkit {

unsigned bandHelpers(uint64_t pixels, unsigned most) {
  if (pixels < kBandedFrom) return 0;
  const unsigned processors = processorCount();
  return processors <= 1 ? 0 : std::min(most, processors - 1);
}

namespace {

// A thread that waits spins a little on the processor, then sleeps until woken: a band takes
// about as long as waking a sleeping thread, while a long wait (for the output to take a band)
// must not keep a processor busy.
constexpr unsigned kSpins = 500;

void pause() {
#ifdef GFXKIT_X86_DISPATCH
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// The bands under way: band b is coded into slot b % slots, and may be taken up only once the
// band that had the slot before it (b - slots) has been handed over. No thread ever waits while
// holding a band: a band is claimed only when its slot is free, so every claimed band is coded.
class Bands {
 public:
  Bands(BandCoder& coder, uint32_t count, size_t capacity, uint32_t slots)
      : coder_(coder),
        count_(count),
        capacity_(capacity),
        slots_(slots),
        room_(new uint8_t[slots * capacity]),
        slot_(new Slot[slots]) {}

  // A helper's turn: codes bands while there are any to claim.
  void help() {
    for (;;) {
      uint32_t taken = 0;
      const Claim claim = codeOne(taken);
      if (claim == Claim::Ended) return;
      if (claim == Claim::Coded) continue;
      // Every slot is full: wait for the caller to hand a band over.
      unsigned turns = 0;
      while (taken_.load(std::memory_order_acquire) == taken) {
        if (turns < kSpins) {
          ++turns;
          pause();
        } else {
          taken_.wait(taken, std::memory_order_acquire);
        }
      }
    }
  }

  // The caller's turn: hands the bands over in order, coding others while the next is not ready.
  void run() {
    for (uint32_t b = 0; b < count_; ++b) {
      Slot& s = slot_[b % slots_];
      unsigned turns = 0;
      for (uint32_t seen = s.band.load(std::memory_order_acquire); seen != b;
           seen = s.band.load(std::memory_order_acquire)) {
        uint32_t taken = 0;
        if (codeOne(taken) == Claim::Coded) continue;
        // Band b is being coded on another thread (none is left to claim but it).
        if (turns < kSpins) {
          ++turns;
          pause();
        } else {
          s.band.wait(seen, std::memory_order_acquire);
        }
      }
      coder_.take(b, room(b), s.bytes);
      taken_.store(b + 1, std::memory_order_release);
      // The helpers that sleep for a free slot are woken once half the slots are free, to code
      // bands for all of them: waking one for every band took longer than coding the band
      // when the output was slower than the coders. Until then the caller codes what it may.
      if ((b + 1) % (slots_ / 2) == 0) taken_.notify_all();
    }
    taken_.notify_all();  // none is left: the helpers end
  }

  // After a take that failed: the helpers claim nothing more and end once their bands are coded.
  void stop() {
    next_.store(count_, std::memory_order_relaxed);
    taken_.store(count_, std::memory_order_release);
    taken_.notify_all();
  }

 private:
  enum class Claim { Coded, Full, Ended };
  static constexpr uint32_t kNoBand = UINT32_MAX;

  struct alignas(64) Slot {
    std::atomic<uint32_t> band{kNoBand};  // the band whose bytes the slot holds
    size_t bytes = 0;
  };

  uint8_t* room(size_t band) { return room_.get() + (band % slots_) * capacity_; }

  // Claims and codes one band. Full: the band to claim has no free slot yet (taken gets the
  // bands handed over, as seen); Ended: none is left.
  Claim codeOne(uint32_t& taken) {
    uint32_t b = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (b >= count_) return Claim::Ended;
      taken = taken_.load(std::memory_order_acquire);
      if (b >= taken + slots_) return Claim::Full;
      if (next_.compare_exchange_weak(b, b + 1, std::memory_order_relaxed)) break;
    }
    Slot& s = slot_[b % slots_];
    s.bytes = coder_.code(b, room(b));
    s.band.store(b, std::memory_order_release);
    s.band.notify_one();
    return Claim::Coded;
  }

  BandCoder& coder_;
  const uint32_t count_;
  const size_t capacity_;
  const uint32_t slots_;
  std::unique_ptr<uint8_t[]> room_;  // not cleared: each band writes what it hands over
  std::unique_ptr<Slot[]> slot_;
  alignas(64) std::atomic<uint32_t> next_{0};
  alignas(64) std::atomic<uint32_t> taken_{0};
};

}  // namespace

void codeBands(BandCoder& coder, size_t count, size_t capacity, unsigned helpers) {
  if (count == 0) return;
  if (count >= UINT32_MAX / 2) helpers = 0;  // never from a picture: bands are counted in 32 bits
  helpers = unsigned(std::min<size_t>(helpers, count - 1));
  if (helpers == 0) {
    const std::unique_ptr<uint8_t[]> room(new uint8_t[std::max<size_t>(capacity, 1)]);
    for (size_t b = 0; b < count; ++b) coder.take(b, room.get(), coder.code(b, room.get()));
    return;
  }
  // Two slots a thread: a thread that has coded its band finds another free.
  Bands bands(coder, uint32_t(count), capacity, 2 * (helpers + 1));
  std::exception_ptr fault;
  runJob(helpers, [&](unsigned worker) {
    if (worker != 0) {
      bands.help();
      return;
    }
    try {
      bands.run();
    } catch (...) {
      // A take that throws (no memory for the output) ends the job: the helpers are waited for
      // before the bands they code go.
      fault = std::current_exception();
      bands.stop();
    }
  });
  if (fault) std::rethrow_exception(fault);
}

void runBands(size_t count, unsigned helpers, const std::function<void(size_t band, unsigned worker)>& work) {
  if (count == 0) return;
  helpers = unsigned(std::min<size_t>(helpers, count - 1));
  std::atomic<size_t> next{0};
  std::mutex faultLock;
  std::exception_ptr fault;
  auto loop = [&](unsigned worker) {
    try {
      for (size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(b, worker);
    } catch (...) {
      next.store(count, std::memory_order_relaxed);
      const std::lock_guard<std::mutex> lock(faultLock);
      if (!fault) fault = std::current_exception();
    }
  };
  if (helpers == 0) {
    loop(0);
  } else {
    runJob(helpers, loop);
  }
  if (fault) std::rethrow_exception(fault);
}

}  // namespace gfxkit
