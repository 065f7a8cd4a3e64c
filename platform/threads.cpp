#include "platform/threads.h"

#ifdef GFXKIT_NO_THREADS

// A build without threads (WebAssembly without shared memory): every job runs on the caller and
// no task runs in the background, which the callers already allow for.
namespace gfxkit {

unsigned processorCount() { return 1; }

void runJob(unsigned, const std::function<void(unsigned worker)>& turn) { turn(0); }

bool runInBackground(std::function<void()>) { return false; }

}  // namespace gfxkit

#else

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/signals.h"
#include "platform/simd.h"

namespace gfxkit {

namespace {

// A thread with nothing to do spins a little on the processor before it sleeps: a job's turn
// takes about as long as waking a sleeping thread.
constexpr unsigned kSpins = 500;

void pause() {
#ifdef GFXKIT_X86_DISPATCH
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Starting a thread (and faulting in its stack) costs the caller more than a small job's turn,
// and a conversion runs several jobs: the threads are kept.
// A job's seats go to the threads that are free; background tasks go first, and a task that
// finds no thread free gets a new one, so that it never waits behind a job whose helpers wait
// for the caller, who may be waiting for the task.
class Pool {
 public:
  // Never destroyed: its threads wait until the program ends, and no static destructor can
  // find it gone.
  static Pool& shared() {
    static Pool* const pool = new Pool;
    return *pool;
  }

  void run(unsigned helpers, const std::function<void(unsigned worker)>& turn) {
    if (helpers == 0) {
      turn(0);
      return;
    }
    Job job{&turn, helpers};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Enough threads that each seat may find one free; when no more can be started, the seats
      // left go to whichever frees up first, or to nobody.
      while (idle_ < helpers + tasks_.size() && threads_ < kMostJobThreads && start()) {
      }
      jobs_.push_back(&job);
    }
    posted_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    turn(0);
    std::unique_lock<std::mutex> lock(mutex_);
    job.seats = job.taken;  // no seat is given after the caller's turn
    std::erase(jobs_, &job);
    ended_.wait(lock, [&] { return job.running == 0; });
  }

  bool post(std::function<void()> task) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      if (tasks_.size() > idle_ && !start()) {
        tasks_.pop_back();
        return false;
      }
    }
    posted_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    return true;
  }

 private:
  // Job helpers are started up to this many threads; background tasks start more when they must.
  static constexpr unsigned kMostJobThreads = 64;

  struct Job {
    const std::function<void(unsigned)>* turn;
    unsigned seats;
    unsigned taken = 0;    // seats given
    unsigned running = 0;  // turns under way
  };

  Pool() = default;

  // A new thread, counted idle until it takes work; under the lock.
  bool start() {
    try {
      const SignalsHeld held;  // the thread inherits the mask it is made under
      std::thread([this] { serve(); }).detach();
    } catch (const std::exception&) {  // no thread, or no memory for its start
      return false;
    }
    ++threads_;
    ++idle_;
    return true;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!tasks_.empty()) {
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        --idle_;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        ++idle_;
        continue;
      }
      if (!jobs_.empty()) {
        Job& job = *jobs_.front();
        const unsigned worker = ++job.taken;
        if (job.taken == job.seats) jobs_.erase(jobs_.begin());
        ++job.running;
        --idle_;
        lock.unlock();
        (*job.turn)(worker);
        lock.lock();
        ++idle_;
        if (--job.running == 0) ended_.notify_all();
        continue;
      }
      // Spin a little for the next piece of work, then sleep until one is posted.
      const uint32_t seen = posted_.load(std::memory_order_acquire);
      lock.unlock();
      for (unsigned turns = 0; turns < kSpins && posted_.load(std::memory_order_acquire) == seen; ++turns)
        pause();
      lock.lock();
      wake_.wait(lock, [&] { return !jobs_.empty() || !tasks_.empty(); });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::vector<Job*> jobs_;  // the jobs with seats left, oldest first
  std::deque<std::function<void()> > tasks_;
  unsigned threads_ = 0;
  unsigned idle_ = 0;                // threads not running a turn or a task
  std::atomic<uint32_t> posted_{0};  // work posted, watched by the threads that spin
};

}  // namespace

unsigned processorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void runJob(unsigned helpers, const std::function<void(unsigned worker)>& turn) {
  Pool::shared().run(helpers, turn);
}

bool runInBackground(std::function<void()> task) { return Pool::shared().post(std::move(task)); }

}  // namespace gfxkit

#endif
