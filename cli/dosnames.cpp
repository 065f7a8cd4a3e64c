#include "cli/dosnames.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"

namespace gfxkit {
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

fs::path FolderIndex::find(const fs::path& dir, const std::string& part, bool checkExpected, bool forCreate) {
  auto [folder, added] = folders_.try_emplace(dir.string());
  const std::string low = lower(part);
  bool fresh = false;  // the folder was read by this call
  if (!folder->second.read) {
    std::error_code ec;
    // Only a big folder is left unread after its first lookup.
    if (!added || folderSize(dir) >= kBigFolder) {
      fs::path exact = dir / part;
      if (fs::exists(fs::symlink_status(exact, ec))) return exact;
      if (low != part) {
        fs::path lowered = dir / low;
        if (fs::exists(fs::symlink_status(lowered, ec))) return lowered;
      }
      if (forCreate) {
        std::string high = part;
        for (char& c : high)
          if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (high != part && fs::exists(fs::symlink_status(dir / high, ec))) return dir / high;
        return {};
      }
    }
    ++foldersRead_;
    // Taken before the names, so that a change made while they are read shows later.
    folder->second.changed = fs::last_write_time(dir, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      folder->second.names[lower(name)].push_back(Entry{std::move(name), true});
    }
    folder->second.read = true;
    fresh = true;
  }
  const auto hit = folder->second.names.find(low);
  if (hit == folder->second.names.end()) {
    // A name the index does not hold may have come since the folder was read: the folder's time
    // tells (one call that finds the folder), and it is read again only then.
    if (fresh) return {};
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
  if (fresh) return {};
  // The listed file has gone since: the folder is read again, once, for another match.
  folders_.erase(folder);
  return find(dir, part, checkExpected);
}

void FolderIndex::expect(const fs::path& dir, const std::string& name) {
  const auto folder = folders_.find(dir.string());
  if (folder == folders_.end() || !folder->second.read) return;
  std::vector<Entry>& entries = folder->second.names[lower(name)];
  if (entries.empty()) entries.push_back(Entry{name, false});
}

void FolderIndex::added(const fs::path& file) {
  const fs::path dir = file.parent_path();
  const auto folder = folders_.find(dir.string());
  // A folder not read yet holds what the system shows when it is.
  if (folder == folders_.end() || !folder->second.read) return;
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
  fs::path existing = index != nullptr ? index->find(dir, file, false, true) : findIn(dir, file, nullptr);
  if (!existing.empty()) {
    if (exists) *exists = true;
    return existing;
  }
  if (index != nullptr) index->expect(dir, lower(file));
  return dir / lower(file);
}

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
  const std::optional<std::string> value = environmentValue("GFXKIT_MAX_PIXELS");
  if (!value || value->empty()) return fallback;
  uint64_t n = 0;
  for (const char* p = value->c_str(); *p; ++p) {
    if (*p < '0' || *p > '9') return fallback;
    n = n * 10 + uint64_t(*p - '0');
    if (n > uint64_t(65535) * 65535) return fallback;
  }
  return n == 0 ? fallback : n;
}

bool dosFromEnvironment() {
  return environmentValue("GFXKIT_DOS") == "1" && environmentValue("GFXKIT_POSIX") != "1";
}

}  // namespace gfxkit
