#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "lib/core/bands.h"

namespace {

// Band b codes b % 5 * 37 bytes of the value b (none for every fifth band), as any coder would:
// a fixed result for each band, whichever thread codes it.
class Pattern final : public gfxkit::BandCoder {
 public:
  explicit Pattern(size_t count) : coded_(new std::atomic<int>[count]) {
    for (size_t b = 0; b < count; ++b) coded_[b] = 0;
  }
  size_t code(size_t band, uint8_t* room) override {
    ++coded_[band];
    const size_t n = band % 5 * 37;
    for (size_t i = 0; i < n; ++i) room[i] = uint8_t(band);
    return n;
  }
  void take(size_t band, const uint8_t* bytes, size_t count) override {
    order.push_back(band);
    out.insert(out.end(), bytes, bytes + count);
  }
  int timesCoded(size_t band) const { return coded_[band]; }

  std::vector<size_t> order;
  std::vector<uint8_t> out;

 private:
  std::unique_ptr<std::atomic<int>[]> coded_;
};

TEST(CommonBands, EveryBandIsCodedOnceAndTakenInOrder) {
  for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(300)}) {
    for (const unsigned helpers : {0u, 1u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(count) + " bands, " + std::to_string(helpers) + " helpers");
      Pattern coder(count);
      gfxkit::codeBands(coder, count, 4 * 37, helpers);
      std::vector<size_t> order;
      std::vector<uint8_t> out;
      for (size_t b = 0; b < count; ++b) {
        order.push_back(b);
        out.insert(out.end(), b % 5 * 37, uint8_t(b));
        EXPECT_EQ(coder.timesCoded(b), 1) << "band " << b;
      }
      EXPECT_EQ(coder.order, order);
      EXPECT_EQ(coder.out, out);
    }
  }
}

// A take that throws ends the job with that exception, every helper ended (none is left to
// code into bands that are gone).
TEST(CommonBands, ATakeThatThrowsEndsTheJob) {
  class Failing final : public gfxkit::BandCoder {
   public:
    size_t code(size_t, uint8_t* room) override {
      room[0] = 1;
      return 1;
    }
    void take(size_t band, const uint8_t*, size_t) override {
      if (band == 5) throw std::bad_alloc();
    }
  };
  for (const unsigned helpers : {0u, 3u}) {
    Failing coder;
    EXPECT_THROW(gfxkit::codeBands(coder, 200, 16, helpers), std::bad_alloc) << helpers << " helpers";
  }
}

// Unordered bands: each runs once, on a worker of its own number (0 to helpers); an exception
// ends the job and comes out of it.
TEST(CommonBands, RunBandsRunsEachBandOnceAndPassesAFaultOn) {
  for (const size_t count : {size_t(0), size_t(1), size_t(5), size_t(500)}) {
    for (const unsigned helpers : {0u, 3u}) {
      SCOPED_TRACE(std::to_string(count) + " bands, " + std::to_string(helpers) + " helpers");
      const std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[std::max<size_t>(count, 1)]);
      for (size_t b = 0; b < count; ++b) runs[b] = 0;
      std::atomic<bool> workerInRange{true};
      gfxkit::runBands(count, helpers, [&](size_t band, unsigned worker) {
        ++runs[band];
        if (worker > helpers) workerInRange = false;
      });
      for (size_t b = 0; b < count; ++b) EXPECT_EQ(runs[b], 1) << "band " << b;
      EXPECT_TRUE(workerInRange);
    }
  }
  EXPECT_THROW(gfxkit::runBands(100, 3,
                                [](size_t band, unsigned) {
                                  if (band == 40) throw std::bad_alloc();
                                }),
               std::bad_alloc);
}

// The helper threads are kept between jobs and shared by callers on several threads at once:
// every job still runs each band once, and no worker number is in use twice in a job at a time
// (a worker's room would be written by two threads).
TEST(CommonBands, JobsFromSeveralThreadsAtOnceShareTheHelpers) {
  constexpr size_t kBands = 40;
  constexpr unsigned kHelpers = 3;
  std::atomic<bool> allOnce{true}, workersApart{true}, codedInOrder{true};
  auto caller = [&] {
    for (int job = 0; job < 150; ++job) {
      std::atomic<int> runs[kBands] = {};
      std::atomic<int> inUse[kHelpers + 1] = {};
      gfxkit::runBands(kBands, kHelpers, [&](size_t band, unsigned worker) {
        if (inUse[worker].fetch_add(1) != 0) workersApart = false;
        ++runs[band];
        inUse[worker].fetch_sub(1);
      });
      for (const std::atomic<int>& r : runs)
        if (r != 1) allOnce = false;
      if (job % 10 == 0) {
        Pattern coder(kBands);
        gfxkit::codeBands(coder, kBands, 4 * 37, kHelpers);
        for (size_t b = 0; b < kBands; ++b)
          if (coder.order[b] != b || coder.timesCoded(b) != 1) codedInOrder = false;
      }
    }
  };
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) callers.emplace_back(caller);
  for (std::thread& t : callers) t.join();
  EXPECT_TRUE(allOnce);
  EXPECT_TRUE(workersApart);
  EXPECT_TRUE(codedInOrder);
}

// A helper takes a turn while the caller works: band 0 waits (at most 10 s) until a band has run
// on another worker.
TEST(CommonBands, HelpersTakeBandsWhileTheCallerWorks) {
  for (int job = 0; job < 3; ++job) {
    std::atomic<bool> helped{false};
    gfxkit::runBands(8, 2, [&](size_t band, unsigned worker) {
      if (worker != 0) helped = true;
      if (band != 0) return;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!helped && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    EXPECT_TRUE(helped) << "job " << job;
  }
}

TEST(CommonBands, SmallJobsStartNoThread) {
  EXPECT_EQ(gfxkit::bandHelpers(0), 0u);
  EXPECT_EQ(gfxkit::bandHelpers(gfxkit::kBandedFrom - 1), 0u);
  EXPECT_LE(gfxkit::bandHelpers(gfxkit::kBandedFrom), gfxkit::kMostHelpers);
}

TEST(CommonBands, BigJobsTakeUpToTheHelpersAskedForAndNoMoreThanTheProcessorsLeave) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  for (const unsigned most : {1u, gfxkit::kMostHelpers, 7u}) {
    SCOPED_TRACE(most);
    EXPECT_EQ(gfxkit::bandHelpers(gfxkit::kBandedFrom - 1, most), 0u);
    const unsigned helpers = gfxkit::bandHelpers(gfxkit::kBandedFrom, most);
    EXPECT_LE(helpers, most);
    EXPECT_LT(helpers, processors);
    if (processors > most) {
      EXPECT_EQ(helpers, most);
    }
  }
}

}  // namespace
