#include "platform/host.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <dlfcn.h>
#endif
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace gfxkit {

#ifdef __EMSCRIPTEN__

// WebAssembly: the memory is the module's own heap, which may grow up to its maximum; there are
// no shared libraries to open.
uint64_t systemFreeMemory() {
  const size_t most = emscripten_get_heap_max(), now = emscripten_get_heap_size();
  return most > now ? most - now : 0;
}

void* openSharedLibrary(const char*) { return nullptr; }

void* sharedLibrarySymbol(void*, const char*) { return nullptr; }

#else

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

void* openSharedLibrary(const char* fileName) { return dlopen(fileName, RTLD_NOW | RTLD_LOCAL); }

void* sharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

#endif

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

bool standardErrorIsTerminal() {
  // Only a character device can be a terminal: a file or a pipe is told without asking (and
  // without a failed call).
  struct stat st {};
  return ::fstat(STDERR_FILENO, &st) == 0 && S_ISCHR(st.st_mode) && ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> environmentValue(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return std::nullopt;
  return std::string(text);
}

}  // namespace gfxkit
