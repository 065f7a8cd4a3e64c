#include "common/dospath.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/context.h"

namespace gfx {
namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

bool equalsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

struct Split {
  fs::path base;                   // where the walk starts
  std::vector<std::string> parts;  // the components to find in turn
};

Split splitDosName(const fs::path& workDir, std::string_view dosName) {
  Split s;
  // A drive letter names no folder here: C:\ART\X.BM is \ART\X.BM, c:bars is bars.
  if (dosName.size() >= 2 && dosName[1] == ':' &&
      ((dosName[0] >= 'A' && dosName[0] <= 'Z') || (dosName[0] >= 'a' && dosName[0] <= 'z')))
    dosName.remove_prefix(2);
  size_t i = 0;
  if (!dosName.empty() && (dosName[0] == '\\' || dosName[0] == '/')) {
    s.base = "/";
    i = 1;
  } else {
    s.base = workDir.empty() ? fs::path(".") : workDir;
  }
  std::string part;
  for (; i <= dosName.size(); ++i) {
    if (i == dosName.size() || dosName[i] == '\\' || dosName[i] == '/') {
      if (!part.empty()) s.parts.push_back(part);
      part.clear();
    } else {
      part += dosName[i] == kBlankInName ? ' ' : dosName[i];
    }
  }
  return s;
}

// Finds one component in dir: the exact name, its lower-case form, then any case-blind match.
// With an index, the index answers.
fs::path findIn(const fs::path& dir, const std::string& part, FolderIndex* index) {
  std::error_code ec;
  if (part == "." || part == "..") return dir / part;
  if (index != nullptr) return index->find(dir, part);
  fs::path exact = dir / part;
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  fs::path low = dir / lower(part);
  if (fs::exists(fs::symlink_status(low, ec))) return low;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (equalsCaseBlind(name, part)) return it->path();
  }
  return {};
}

}  // namespace

fs::path FolderIndex::find(const fs::path& dir, const std::string& part, bool checkExpected) {
  auto [folder, added] = folders_.try_emplace(dir.string());
  if (added) {
    ++foldersRead_;
    std::error_code ec;
    // Taken before the names, so that a change made while they are read shows later.
    folder->second.changed = fs::last_write_time(dir, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      folder->second.names[lower(name)].push_back(Entry{std::move(name), true});
    }
  }
  const std::string low = lower(part);
  const auto hit = folder->second.names.find(low);
  if (hit == folder->second.names.end()) {
    // A name the index does not hold may have come since the folder was read: the folder's time
    // tells (one call that finds the folder), and it is read again only then.
    if (added) return {};
    std::error_code ec;
    const fs::file_time_type changed = fs::last_write_time(dir, ec);
    if (ec || changed == folder->second.changed) return {};
    folders_.erase(folder);
    return find(dir, part, checkExpected);
  }
  // Of the names that differ only in case: the exact one, its lower-case form, the first listed.
  std::vector<Entry>& entries = hit->second;
  Entry* entry = &entries.front();
  for (Entry& e : entries)
    if (e.name == part || (e.name == low && entry->name != part)) entry = &e;
  if (!entry->listed && !checkExpected) return {};
  fs::path found = dir / entry->name;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(found, ec))) {
    entry->listed = true;
    return found;
  }
  if (!entry->listed) return {};  // expected, not made (yet)
  // Listed just now but not to be found (a folder that may be read but not searched): none.
  if (added) return {};
  // The listed file has gone since: the folder is read again, once, for another match.
  folders_.erase(folder);
  return find(dir, part, checkExpected);
}

void FolderIndex::expect(const fs::path& dir, const std::string& name) {
  const auto folder = folders_.find(dir.string());
  if (folder == folders_.end()) return;
  std::vector<Entry>& entries = folder->second.names[lower(name)];
  if (entries.empty()) entries.push_back(Entry{name, false});
}

void FolderIndex::added(const fs::path& file) {
  const fs::path dir = file.parent_path();
  const auto folder = folders_.find(dir.string());
  if (folder == folders_.end()) return;
  const std::string name = file.filename().string();
  std::vector<Entry>& entries = folder->second.names[lower(name)];
  const auto same =
      std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
  if (same != entries.end()) {
    same->listed = true;
  } else {
    entries.push_back(Entry{name, true});
  }
  // The folder has changed by this file: its new time is the one to compare with.
  std::error_code ec;
  const fs::file_time_type changed = fs::last_write_time(dir, ec);
  if (!ec) folder->second.changed = changed;
}

fs::path findExisting(const fs::path& workDir, std::string_view dosName, FolderIndex* index) {
  Split s = splitDosName(workDir, dosName);
  if (s.parts.empty()) return {};
  fs::path p = s.base;
  for (const std::string& part : s.parts) {
    p = findIn(p, part, index);
    if (p.empty()) return {};
  }
  return p;
}

fs::path pathForCreate(const fs::path& workDir, std::string_view dosName, FolderIndex* index, bool* exists) {
  if (exists) *exists = false;
  if (!dosName.empty() && (dosName.back() == '\\' || dosName.back() == '/')) return {};
  Split s = splitDosName(workDir, dosName);
  if (s.parts.empty()) return {};
  fs::path dir = s.base;
  for (size_t i = 0; i + 1 < s.parts.size(); ++i) {
    dir = findIn(dir, s.parts[i], index);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return {};
  }
  const std::string& file = s.parts.back();
  if (file == "." || file == "..") return {};
  // A name the run is about to make is not there until it has made it.
  fs::path existing = index != nullptr ? index->find(dir, file, false) : findIn(dir, file, nullptr);
  if (!existing.empty()) {
    if (exists) *exists = true;
    return existing;
  }
  if (index != nullptr) index->expect(dir, lower(file));
  return dir / lower(file);
}

NativeFile openNativeForReading(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

NativeFile createNative(const fs::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

namespace {

// The permissions a new file gets from the process's umask, read once (the call that reads it
// also sets it, so it is put back at once; the programs start no threads).
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

// Temporary outputs still open, removed when a signal ends the program (Ctrl-C, a kill): a signal
// handler can reach only static storage, so this is the one process-wide table of the suite. A
// slot holds a path, or an empty string.
constexpr size_t kTempSlots = 64;
constexpr size_t kTempPathBytes = 4096;
char tempSlots[kTempSlots][kTempPathBytes];
volatile sig_atomic_t tempHandlerInstalled = 0;

extern "C" void removeTempsAndDie(int sig) {
  for (auto& slot : tempSlots)
    if (slot[0] != '\0') ::unlink(slot);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void rememberTemp(const fs::path& temp) {
  const std::string& path = temp.native();
  if (path.size() >= kTempPathBytes) return;
  if (!tempHandlerInstalled) {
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
  }
  for (auto& slot : tempSlots)
    if (slot[0] == '\0') {
      std::memcpy(slot, path.c_str(), path.size() + 1);
      return;
    }
}

// Holds off the signals that remove the temporary files while one is made or renamed, so that
// none lands between the system's step and the table's.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void forgetTemp(const fs::path& temp) {
  for (auto& slot : tempSlots)
    if (slot[0] != '\0' && temp.native() == slot) {
      slot[0] = '\0';
      return;
    }
}

// A file that a rename replaces leaves the file system when its last handle goes: its pages are
// dropped and its blocks freed, and on a file system mounted with discard the freeing waits for
// the disk (4 to 5 ms for a replaced picture of 4 or 16 MiB on ext4, whatever its size). For a
// file that big, a handle taken on the old file before the rename is closed here, on a thread of
// its own, while the program goes on to its next output; the program waits for what is left
// when it ends. Small files go at once: their blocks free quickly, and a batch of them starts no
// thread.
class Releaser {
 public:
  ~Releaser() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Closes the handle, on the thread when it has room (and can be started), else at once.
  void release(int fd) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (pending_.size() < kPending && start()) {
        pending_.push_back(fd);
        wake_.notify_one();
        return;
      }
    }
    ::close(fd);
  }

  // Returns once every handle given so far is closed.
  void settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    settled_.wait(lock, [&] { return pending_.empty() && !closing_; });
  }

 private:
  // Handles waiting at most: a batch that replaces files faster than the disk frees them closes
  // the rest itself rather than hold more and more of them open.
  static constexpr size_t kPending = 8;

  bool start() {
    return thread_.joinable() || startHelperThread(thread_, [this] { run(); });
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopped with nothing left
      const int fd = pending_.front();
      pending_.pop_front();
      closing_ = true;
      lock.unlock();
      ::close(fd);
      lock.lock();
      closing_ = false;
      if (pending_.empty()) settled_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, settled_;
  std::deque<int> pending_;
  std::thread thread_;
  bool stop_ = false, closing_ = false;
};

Releaser& releaser() {
  static Releaser instance;
  return instance;
}

}  // namespace

void settleReplacedFiles() { releaser().settle(); }

bool startHelperThread(std::thread& thread, std::function<void()> body) {
  // The thread inherits the mask it is made under.
  const SignalsHeld held;
  try {
    thread = std::thread(std::move(body));
  } catch (const std::exception&) {  // no thread, or no memory for its start
    return false;
  }
  return true;
}

NativeFile createNativeTemp(const fs::path& target, fs::path& temp) {
  const std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const SignalsHeld held;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return kNoFile;
  (void)::fchmod(fd, newFileMode());
  temp = fs::path(name.data());
  rememberTemp(temp);
  return fd;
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

int closeNative(NativeFile file) {
  if (::close(file) == 0) return 0;
  return errno == EINTR ? 0 : (errno ? errno : EIO);
}

// What the process can still obtain, in bytes: the system's available memory, and the room left
// under an address-space limit by what the process has already mapped.
uint64_t systemFreeMemory() {
  uint64_t avail = UINT64_MAX;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      avail = value * 1024;
      break;
    }
  }
  rlimit lim{};
  if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    uint64_t mappedPages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> mappedPages;
    const long page = sysconf(_SC_PAGESIZE);
    const uint64_t mapped = mappedPages * uint64_t(page > 0 ? page : 4096);
    avail = std::min<uint64_t>(avail, mapped < lim.rlim_cur ? lim.rlim_cur - mapped : 0);
  }
  return avail;
}

void adviseLargeBuffer(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kBigPage = size_t(2) << 20;
  if (size < kBigPage) return;
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const uintptr_t page = uintptr_t(pageSize);
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  // Only the whole pages inside the buffer; a refusal changes nothing but the speed.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void* openSharedLibrary(const char* fileName) { return dlopen(fileName, RTLD_NOW | RTLD_LOCAL); }

void* sharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

std::string joinCommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& arg : args) {
    std::string word = arg;
    bool isPath = false;
    size_t lastSlash = arg.rfind('/');
    if (lastSlash != std::string::npos) {
      if (arg[0] != '/' && arg[0] != '-') {
        isPath = true;
      } else if (arg[0] == '/' && lastSlash > 0) {
        std::error_code ec;
        isPath = fs::is_directory(fs::path(arg.substr(0, lastSlash)), ec);
      }
    }
    if (isPath) std::replace(word.begin(), word.end(), '/', '\\');
    for (char& c : word)
      if (c == ' ' || c == '\t') c = kBlankInName;
    tail += ' ';
    tail += word;
  }
  return tail;
}

uint64_t maxPixelsFromEnvironment(uint64_t fallback) {
  const char* text = std::getenv("GFXKIT_MAX_PIXELS");
  if (!text || *text == '\0') return fallback;
  uint64_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return fallback;
    n = n * 10 + uint64_t(*p - '0');
    if (n > uint64_t(65535) * 65535) return fallback;
  }
  return n == 0 ? fallback : n;
}

bool posixFromEnvironment() {
  const char* text = std::getenv("GFXKIT_POSIX");
  return text && std::string_view(text) == "1";
}

}  // namespace gfx
