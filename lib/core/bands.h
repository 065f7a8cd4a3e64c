#pragma once
// Codes a big picture in bands on helper threads and hands the bands' bytes over in order, for
// coders whose lines (or columns) code on their own: the coder's time on a picture of many
// megabytes is then shared out, while its output stays the same, byte for byte.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace gfxkit {

class BandCoder {
 public:
  virtual ~BandCoder() = default;
  // Codes band into room (the capacity given to codeBands) and returns the bytes placed. Every
  // band is coded once, on any of the threads, several at the same time and in any order.
  virtual size_t code(size_t band, uint8_t* room) = 0;
  // Takes the bytes of a band, on the thread that called codeBands, in band order.
  virtual void take(size_t band, const uint8_t* bytes, size_t count) = 0;
};

// Helpers for a job of this many pixels: none below kBandedFrom (a batch of small pictures
// starts no thread), else up to most, one fewer than the processors there are.
inline constexpr uint64_t kBandedFrom = uint64_t(1) << 20;
inline constexpr unsigned kMostHelpers = 3;
unsigned bandHelpers(uint64_t pixels, unsigned most = kMostHelpers);

// The helper threads of both kinds of job are kept between jobs, for the rest of the program;
// a job takes up to helpers of those that are free, besides the caller, which works too and
// does what no helper has begun (all of it with none, or when no thread can be started).

// Codes bands 0 to count - 1, each into room of capacity bytes, with up to helpers threads
// besides the caller.
void codeBands(BandCoder& coder, size_t count, size_t capacity, unsigned helpers);

// Runs work(band, worker) once for each of bands 0 to count - 1, in any order, with up to
// helpers threads besides the caller; worker (0 to helpers) tells the threads apart, for room
// of their own. An exception from work ends the job: no band is begun after it, and it is
// passed on once every thread of the job has ended.
void runBands(size_t count, unsigned helpers, const std::function<void(size_t band, unsigned worker)>& work);

}  // namespace gfxkit
