#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "platform/threads.h"

namespace gfxkit {
namespace fs = std::filesystem;

NativeFile openNativeForReading(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

NativeFile createNative(const fs::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

namespace {

// The temporary names tried for one output (".name.gfx000" on).
constexpr unsigned kTempNames = 1000;

// The permissions a new file gets from the process's umask, read once (the call that reads it
// also sets it, so it is put back at once, before any thread of the suite is started).
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

// Temporary outputs not yet given their names, removed when a signal ends the program (Ctrl-C, a
// kill): a signal handler can reach only static storage, so this is the one process-wide table of
// the suite. It grows by pages of slots that stay for the rest of the program, published to the
// handler only once they are filled in; a slot holds a path, or an empty string.
constexpr size_t kSlotsPerPage = 64;
constexpr size_t kTempPathBytes = 4096;
constexpr size_t kMostPages = 1024;  // 65,536 temporaries at once
using SlotPage = char[kSlotsPerPage][kTempPathBytes];
std::atomic<SlotPage*> tempPages[kMostPages];
std::atomic<size_t> tempPageCount{0};
volatile sig_atomic_t tempHandlerInstalled = 0;

extern "C" void removeTempsAndDie(int sig) {
  const size_t pages = tempPageCount.load(std::memory_order_acquire);
  for (size_t p = 0; p < pages; ++p) {
    SlotPage* page = tempPages[p].load(std::memory_order_acquire);
    for (auto& slot : *page)
      if (slot[0] != '\0') ::unlink(slot);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void installHandlers() {
  if (tempHandlerInstalled) return;
  tempHandlerInstalled = 1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = removeTempsAndDie;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    // A signal the caller chose to ignore stays ignored.
    if (::sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  // A file grown past the size limit (ulimit -f) is a failed write, said as such, not the end of
  // the program with its temporaries left behind.
  ::signal(SIGXFSZ, SIG_IGN);
}

// The table's slots are taken and given back under this lock (threads of one run write outputs
// at once); the handler reads them without it.
std::mutex tempTableMutex;

// Under SignalsHeld and tempTableMutex.
bool rememberTemp(const fs::path& temp) {
  const std::string& path = temp.native();
  if (path.size() >= kTempPathBytes) return false;
  installHandlers();
  const size_t pages = tempPageCount.load(std::memory_order_relaxed);
  for (size_t p = 0; p < pages; ++p)
    for (auto& slot : *tempPages[p].load(std::memory_order_relaxed))
      if (slot[0] == '\0') {
        std::memcpy(slot, path.c_str(), path.size() + 1);
        return true;
      }
  if (pages == kMostPages) return false;
  auto* page = new (std::nothrow) SlotPage[1];
  if (!page) return false;
  std::memset(page, 0, sizeof(SlotPage));
  std::memcpy((*page)[0], path.c_str(), path.size() + 1);
  tempPages[pages].store(page, std::memory_order_release);
  tempPageCount.store(pages + 1, std::memory_order_release);
  return true;
}

bool isRemembered(const fs::path& temp) {
  const size_t pages = tempPageCount.load(std::memory_order_relaxed);
  for (size_t p = 0; p < pages; ++p)
    for (auto& slot : *tempPages[p].load(std::memory_order_relaxed))
      if (slot[0] != '\0' && temp.native() == slot) return true;
  return false;
}

void forgetTemp(const fs::path& temp) {
  const std::lock_guard<std::mutex> lock(tempTableMutex);
  const size_t pages = tempPageCount.load(std::memory_order_relaxed);
  for (size_t p = 0; p < pages; ++p)
    for (auto& slot : *tempPages[p].load(std::memory_order_relaxed))
      if (slot[0] != '\0' && temp.native() == slot) {
        slot[0] = '\0';
        return;
      }
}

// A file that a rename replaces leaves the file system when its last handle goes: its pages are
// dropped and its blocks freed, and on a file system mounted with discard the freeing waits for
// the disk (some milliseconds for a replaced picture of a few MiB on ext4, whatever its size).
// For a file that big, a handle taken on the old file before the rename is closed in the
// background, while the program goes on to its next output; the program waits for what is left
// when it ends. Small files go at once: their blocks free quickly, and a batch of them asks the
// pool for nothing.
class Releaser {
 public:
  ~Releaser() { settle(); }

  // Closes the handle in the background when there is room (and a thread), else at once.
  void release(int fd) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (pending_.size() < kPending) {
        pending_.push_back(fd);
        if (draining_) return;
        draining_ = true;
        lock.unlock();
        if (runInBackground([this] { drain(); })) return;
        lock.lock();
        draining_ = false;
        pending_.pop_back();
      }
    }
    ::close(fd);
  }

  // Returns once every handle given so far is closed.
  void settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    settled_.wait(lock, [&] { return !draining_; });
  }

 private:
  // Handles waiting at most: a batch that replaces files faster than the disk frees them closes
  // the rest itself rather than hold more and more of them open.
  static constexpr size_t kPending = 8;

  // Closes the handles given until none is left.
  void drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!pending_.empty()) {
      const int fd = pending_.front();
      pending_.pop_front();
      lock.unlock();
      ::close(fd);
      lock.lock();
    }
    draining_ = false;
    settled_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable settled_;
  std::deque<int> pending_;
  bool draining_ = false;  // a task closes the pending handles
};

Releaser& releaser() {
  static Releaser instance;
  return instance;
}

}  // namespace

void settleReplacedFiles() { releaser().settle(); }

NativeFile createNativeTemp(const fs::path& target, fs::path& temp) {
  const std::string stem = (target.parent_path() / ("." + target.filename().string() + ".gfx")).string();
  const SignalsHeld held;
  // One thread at a time: a name another thread has just made is not taken for a leftover.
  const std::lock_guard<std::mutex> lock(tempTableMutex);
  // The names are tried in one order by every run, so that the temporary a killed run left
  // behind is found at once by the next run that writes that name (no folder is read), and
  // removed: only this process's own temporaries are kept.
  for (unsigned n = 0; n < kTempNames; ++n) {
    const std::string digits = std::to_string(n);
    const fs::path name = stem + std::string(3 - digits.size(), '0') + digits;
    if (isRemembered(name)) continue;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        (void)::fchmod(fd, newFileMode());
        if (!rememberTemp(name)) {
          ::close(fd);
          ::unlink(name.c_str());
          return kNoFile;
        }
        temp = name;
        return fd;
      }
      if (errno != EEXIST) return kNoFile;
      // A leftover of a run that ended before it could give it its name.
      struct stat st {};
      if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(name.c_str()) != 0) break;
    }
  }
  return kNoFile;
}

int commitNativeTemp(const fs::path& temp, const fs::path& target, bool replace, bool releaseOld) {
  const SignalsHeld held;
  int e = 0;
  if (replace) {
    // The old file, held for the releaser (the link itself when the name is a link, as the
    // rename replaces the link).
    int old = -1;
#ifdef O_PATH
    if (releaseOld) old = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#endif
    if (::rename(temp.c_str(), target.c_str()) != 0) e = errno;
    if (old >= 0) {
      if (e == 0)
        releaser().release(old);
      else
        ::close(old);
    }
  } else if (::link(temp.c_str(), target.c_str()) != 0) {
    e = errno;  // a hard link fails when the name exists
  } else {
    ::unlink(temp.c_str());
  }
  if (e == 0) forgetTemp(temp);
  return e;
}

void removeNative(const fs::path& path) {
  const SignalsHeld held;
  ::unlink(path.c_str());
  forgetTemp(path);
}

bool fileIdOf(NativeFile file, FileId& id) {
  struct stat st {};
  if (::fstat(file, &st) != 0) return false;
  id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

bool fileIdAt(const fs::path& path, FileId& id, uint64_t* size) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  if (size) *size = uint64_t(st.st_size);
  return true;
}

bool regularFileTimes(const fs::path& path, uint64_t& size, int64_t& modified) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = uint64_t(st.st_size);
  modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

NameEntry entryAt(const fs::path& path) {
  NameEntry e;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return e;
  e.kind = S_ISREG(st.st_mode)   ? NameEntry::Kind::Regular
           : S_ISLNK(st.st_mode) ? NameEntry::Kind::Link
           : S_ISDIR(st.st_mode) ? NameEntry::Kind::Folder
                                 : NameEntry::Kind::Other;
  e.id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  e.size = uint64_t(st.st_size);
  e.mode = uint32_t(st.st_mode & 07777);
  e.group = uint32_t(st.st_gid);
  return e;
}

bool mayReplace(const fs::path& path, const NameEntry& entry) {
  if (entry.kind != NameEntry::Kind::Regular) return true;
  // The superuser may write anything: it keeps only a file that nobody may write.
  if (::geteuid() == 0) return (entry.mode & 0222) != 0;
  return ::access(path.c_str(), W_OK) == 0;
}

void keepAttributes(NativeFile file, const NameEntry& replaced) {
  if (replaced.kind != NameEntry::Kind::Regular) return;
  (void)::fchown(file, uid_t(-1), gid_t(replaced.group));
  (void)::fchmod(file, mode_t(replaced.mode));
}

size_t readNative(NativeFile file, uint64_t offset, void* buffer, size_t count, int& error) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(file, static_cast<uint8_t*>(buffer) + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno ? errno : EIO;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

size_t writeNative(NativeFile file, uint64_t offset, const void* buffer, size_t count, int& error) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pwrite(file, static_cast<const uint8_t*>(buffer) + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 && errno ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  return done;
}

uint64_t nativeSize(NativeFile file) {
  struct stat st {};
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return uint64_t(st.st_size);
}

uint64_t folderSize(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  return uint64_t(st.st_size);
}

int closeNative(NativeFile file) {
  if (::close(file) == 0) return 0;
  return errno == EINTR ? 0 : (errno ? errno : EIO);
}

}  // namespace gfxkit
