/*
 * Notes by path which files each step of a makefile run read and wrote, and decides from their
 * stamps whether that run can be left out next time. RunLog gathers the paths; note() stamps them,
 * apply() puts the result in units_, and load() and save() move units_ between memory and a
 * line-based text file. upToDate() compares those notes with the disk, and logOf() turns them back
 * into a log, from which makeRules() can write make rules. load() comes first, as save() writes
 * nothing until the file's name is set. The shared maps are guarded by mutex_, which is not
 * recursive.
 */
#include "cli/build_state.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.h"

#ifdef GFXKIT_HAVE_XXHASH
#include <xxhash.h>
#endif

namespace gfxkit {

namespace fs = std::filesystem;

namespace {

// load() wants exactly this text and then a line end, so a file that starts with any other header
// counts as an empty state. Change it whenever the line format below changes.
constexpr std::string_view kHeader = "gfxkit-state 1";

// Keeps the order of first meeting. Paths are compared as text, so callers pass them through
// absoluteOf() first or take them from a log that did.
void addOnce(std::vector<fs::path>& list, const fs::path& path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

// The programs never change their folder: it is asked for once.
fs::path absoluteOf(const fs::path& path) {
  // The normalising is textual only: "/w/a/../b" becomes "/w/b" without a look at the disk, so
  // links are not resolved. The result serves as the key in the maps, and one file must give the
  // same text each time.
  if (path.is_absolute()) return path.lexically_normal();
  static const fs::path start = [] {
    std::error_code ec;
    return fs::current_path(ec);
  }();
  return (start / path).lexically_normal();
}

// Fills only the two hash fields, and only on success; on false they stay as stampOf() cleared
// them. size is the length found just before, and no byte beyond it is read.
bool hashFile(const fs::path& path, uint64_t size, FileStamp& stamp) {
#ifdef GFXKIT_HAVE_XXHASH
  const NativeFile file = openNativeForReading(path);
  if (file == kNoFile) return false;
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), XXH3_freeState);
  bool ok = state && XXH3_128bits_reset(state.get()) == XXH_OK;
  // At least one byte and at most 1 MiB: a file of 2.5 MiB is read in three pieces, one of 10
  // bytes in a single piece. An empty file skips the loop and gets the hash of no bytes.
  std::vector<uint8_t> buffer(size_t(std::clamp<uint64_t>(size, 1, uint64_t(1) << 20)));
  uint64_t offset = 0;
  while (ok && offset < size) {
    int error = 0;
    const size_t got = readNative(file, offset, buffer.data(),
                                  size_t(std::min<uint64_t>(buffer.size(), size - offset)), error);
    if (error != 0) ok = false;
    // A read of nothing before the end means the file became shorter; offset then stays below size
    // and the test after the loop refuses the hash.
    if (!ok || got == 0) break;
    ok = XXH3_128bits_update(state.get(), buffer.data(), got) == XXH_OK;
    offset += got;
  }
  (void)closeNative(file);
  if (!ok || offset != size) return false;  // it changed while it was read
  const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
  stamp.hashLow = hash.low64;
  stamp.hashHigh = hash.high64;
  return true;
#else
  (void)path;
  (void)size;
  (void)stamp;
  return false;
#endif
}

// Fills from the last digit backwards, so 255 gives fourteen zeros and "ff". The fixed width lets
// blockName() join two of them without a separator.
std::string hex16(uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

// Takes the number up to the next blank and moves line past that blank: "12 34 x" gives 12 and
// leaves "34 x". The whole word must be digits of the base and a blank must follow; otherwise line
// is left as it was.
template <class T>
bool number(std::string_view& line, T& value, int base = 10) {
  const size_t end = line.find(' ');
  if (end == std::string_view::npos) return false;
  const std::string_view word = line.substr(0, end);
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (ec != std::errc() || ptr != word.data() + word.size()) return false;
  line.remove_prefix(end + 1);
  return true;
}

}  // namespace

void RunLog::read(const fs::path& path) { addOnce(steps[current].in, absoluteOf(path)); }

void RunLog::wrote(const fs::path& path) { addOnce(steps[current].out, absoluteOf(path)); }

void RunLog::missed(const fs::path& path) { addOnce(steps[current].absent, absoluteOf(path)); }

// The inner step 0 goes in after the inner blocks, and only when it read something. current is not
// moved, so what the outer run reads next still goes to its own step.
void RunLog::append(const RunLog& inner) {
  // What the inner run read outside its blocks (its makefile) is a step of its own here.
  steps.insert(steps.end(), inner.steps.begin() + 1, inner.steps.end());
  if (!inner.steps.front().in.empty()) {
    Step whole;
    whole.in = inner.steps.front().in;
    whole.fromState = inner.steps.front().fromState;
    steps.push_back(std::move(whole));
  }
}

// Unlike append(), the part belongs to the same run, so what it read outside blocks joins the step
// under way instead of becoming a new one.
void RunLog::merge(const RunLog& part) {
  for (const fs::path& p : part.steps.front().in) addOnce(steps[current].in, p);
  steps.insert(steps.end(), part.steps.begin() + 1, part.steps.end());
}

// The result has the form "/w/a.mak#" and 32 hex digits. It is used as a key like a makefile's own
// path, so blocks of one makefile with different text are kept apart.
fs::path BuildState::blockName(const fs::path& makefile, std::string_view what) {
#ifdef GFXKIT_HAVE_XXHASH
  const XXH128_hash_t hash = XXH3_128bits(what.data(), what.size());
  return fs::path(absoluteOf(makefile).native() + "#" + hex16(hash.high64) + hex16(hash.low64));
#else
  (void)makefile;
  (void)what;
  return {};
#endif
}

bool BuildState::available() {
#ifdef GFXKIT_HAVE_XXHASH
  return true;
#else
  return false;
#endif
}

// Both halves zero is the mark for "not hashed", which is why stampOf() clears them before
// anything else.
bool hashed(const FileStamp& stamp) { return stamp.hashLow != 0 || stamp.hashHigh != 0; }

// Length and time are taken before the bytes are read. With hash asked for, false can also mean
// that the length and time were filled but the hashing failed.
bool stampOf(const fs::path& path, FileStamp& stamp, bool hash) {
  stamp.hashLow = stamp.hashHigh = 0;
  if (!regularFileTimes(path, stamp.size, stamp.time)) return false;
  return !hash || hashFile(path, stamp.size, stamp);
}

void BuildState::load(const fs::path& folder, bool exists) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Set even when there is no file yet, because save() needs the name to create it.
  file_ = absoluteOf(folder / kFileName);
  units_.clear();
  changed_ = false;
  if (!exists) return;
  const NativeFile file = openNativeForReading(file_);
  if (file == kNoFile) return;
  std::string text;
  const uint64_t size = nativeSize(file);
  // A state file is small (some bytes a file); one far larger than any is not one.
  if (size <= (uint64_t(1) << 30)) {
    text.resize(size_t(size));
    int error = 0;
    // A short or failed read leaves no text, which then fails the header test below like a damaged
    // file.
    if (readNative(file, 0, text.data(), text.size(), error) != text.size() || error != 0) text.clear();
  }
  (void)closeNative(file);

  // Parsed into a map of its own and moved to units_ only when every line was good, so damage
  // anywhere gives an empty state and not half of one. unit points into this map, whose elements
  // stay in place as others are added.
  std::map<std::string, Unit> units;
  Unit* unit = nullptr;
  bool ok = text.compare(0, kHeader.size(), kHeader) == 0;
  size_t pos = text.find('\n');
  ok = ok && pos == kHeader.size();
  while (ok && pos + 1 < text.size()) {
    const size_t end = text.find('\n', pos + 1);
    // Each line must end in a line end, so a file cut off in the middle of a line is refused.
    if (end == std::string::npos) {
      ok = false;
      break;
    }
    std::string_view line(text.data() + pos + 1, end - pos - 1);
    pos = end;
    // Every line is a tag letter, a blank and its text. The "T" lines carry a "-" for no other
    // reason than to have some text.
    if (line.size() < 2 || line[1] != ' ') {
      ok = false;
      break;
    }
    const char tag = line[0];
    line.remove_prefix(2);
    if (tag == 'U') {
      unit = &units[std::string(line)];
      *unit = Unit{};
    } else if (tag == 'S' && unit) {
      unit->settings = line;
    } else if (tag == 'R' && unit) {
      ok = number(line, unit->carriedIn);
      if (ok) {
        // The second number ends the line with no blank after it, so number() cannot read it.
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), unit->carriedOut);
        ok = ec == std::errc() && ptr == line.data() + line.size();
      }
    } else if (tag == 'T' && unit) {
      // Both lists grow together, so one index means the same step in in and out. An "I" or "O"
      // line before the first "T" of its unit is refused.
      unit->in.emplace_back();
      unit->out.emplace_back();
    } else if ((tag == 'I' || tag == 'O') && unit && !unit->in.empty()) {
      Noted noted;
      // The path comes last and takes the rest of the line, so it may hold blanks. The high half
      // of the hash stands before the low one, as save() writes them.
      ok = number(line, noted.stamp.size) && number(line, noted.stamp.time) &&
           number(line, noted.stamp.hashHigh, 16) && number(line, noted.stamp.hashLow, 16) && !line.empty();
      noted.path = line;
      (tag == 'I' ? unit->in : unit->out).back().push_back(std::move(noted));
    } else {
      ok = false;
    }
  }
  if (ok) units_ = std::move(units);
}

bool BuildState::save() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Nothing to write counts as success.
  if (!changed_ || file_.empty()) return true;
  std::string text(kHeader);
  text += '\n';
  for (const auto& [path, unit] : units_) {
    text += "U " + path + "\nS " + unit.settings + "\nR " + std::to_string(unit.carriedIn) + " " +
            std::to_string(unit.carriedOut) + "\n";
    for (size_t s = 0; s < unit.in.size(); ++s) {
      text += "T -\n";
      for (const auto* list : {&unit.in[s], &unit.out[s]})
        for (const Noted& n : *list) {
          text += list == &unit.in[s] ? "I " : "O ";
          text += std::to_string(n.stamp.size) + " " + std::to_string(n.stamp.time) + " " +
                  hex16(n.stamp.hashHigh) + " " + hex16(n.stamp.hashLow) + " " + n.path + "\n";
        }
    }
  }
  // The text goes to a temporary file that takes the state file's place only when complete. On
  // failure changed_ stays true, so a later save() tries again.
  fs::path temp;
  const NativeFile file = createNativeTemp(file_, temp);
  if (file == kNoFile) return false;
  int error = 0;
  const bool written = writeNative(file, 0, text.data(), text.size(), error) == text.size() && error == 0;
  // The close is tested first so that it happens even after a failed write; the commit is reached
  // only when both went well.
  if (closeNative(file) != 0 || !written || commitNativeTemp(temp, file_, true, false) != 0) {
    removeNative(temp);
    return false;
  }
  changed_ = false;
  return true;
}

bool BuildState::upToDate(const fs::path& makefile, const std::string& settings, uint32_t* carried) {
  if (!available()) return false;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = units_.find(absoluteOf(makefile).native());
  if (it == units_.end() || it->second.settings != settings) return false;
  // Without carried the number is not compared at all.
  if (carried && *carried != it->second.carriedIn) return false;
  Unit& unit = it->second;
  // The cheap look first: a file whose length and time are as noted is as it was.
  std::vector<Noted*> touched;
  for (auto* lists : {&unit.in, &unit.out})
    for (auto& step : *lists)
      for (Noted& n : step) {
        FileStamp now;
        if (!stampOf(n.path, now, false) || now.size != n.stamp.size) return false;
        if (now.time != n.stamp.time) touched.push_back(&n);
      }
  for (Noted* n : touched) {
    FileStamp now;
    // A note without a hash cannot prove that the bytes are the same, so an output noted by length
    // and time alone ends here once its time differs. An input with a new time but the same hash
    // passes.
    if (!hashed(n->stamp) || !stampOf(n->path, now) || now.hashLow != n->stamp.hashLow ||
        now.hashHigh != n->stamp.hashHigh)
      return false;
  }
  // New times are stored only after every touched file matched, so a run that is out of date keeps
  // its old notes. Once saved, they let the next look pass without hashing.
  for (Noted* n : touched) {
    FileStamp now;
    if (stampOf(n->path, now)) n->stamp = now;
    changed_ = true;
  }
  // Lets note() and learnInputs() reuse these stamps through seenUnchanged() in place of hashing
  // the files again.
  for (const auto* lists : {&unit.in, &unit.out})
    for (const auto& step : *lists)
      for (const Noted& n : step) seen_[n.path] = n.stamp;
  if (carried) *carried = unit.carriedOut;
  return true;
}

RunLog BuildState::logOf(const fs::path& makefile) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  RunLog log;
  const auto it = units_.find(absoluteOf(makefile).native());
  if (it == units_.end()) return log;
  log.steps.clear();
  for (size_t s = 0; s < it->second.in.size(); ++s) {
    RunLog::Step step;
    for (const Noted& n : it->second.in[s]) step.in.emplace_back(n.path);
    for (const Noted& n : it->second.out[s]) step.out.emplace_back(n.path);
    log.steps.push_back(std::move(step));
  }
  // A log must have its step 0, since RunLog works on steps[current] and append() and merge() take
  // the front one.
  if (log.steps.empty()) log.steps.emplace_back();
  return log;
}

// Locks mutex_ itself, so it must be called without the lock. stamp is overwritten as soon as the
// path is known, even when the answer is then false, and may lack a hash.
bool BuildState::seenUnchanged(const fs::path& path, FileStamp& stamp) {
  FileStamp now;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = seen_.find(path.native());
    if (it == seen_.end()) return false;
    stamp = it->second;
  }
  return stampOf(path, now, false) && now.size == stamp.size && now.time == stamp.time;
}

PendingRecord BuildState::note(const fs::path& makefile, const std::string& settings, const RunLog& log,
                               uint32_t carriedIn, uint32_t carriedOut, bool kept) {
  // With no unit in it, the record tells apply() to forget the run; every early return below
  // relies on that.
  PendingRecord record{absoluteOf(makefile), std::nullopt};
  // A line end in the settings would break the state file's one-line "S" entry.
  if (!available() || !kept || settings.find('\n') != std::string::npos) return record;
  Unit unit;
  unit.settings = settings;
  unit.carriedIn = carriedIn;
  unit.carriedOut = carriedOut;
  // What a run read is noted with the hash of its bytes; what it wrote, by its length and time
  // only: an output found changed in time is made again, whatever its bytes (and an output that
  // a later step read is hashed as what it read).
  std::unordered_map<std::string, FileStamp> stamps;  // a file of many steps is stamped once
  // Looks first among this run's stamps, then in seen_, and only then at the disk. A known stamp
  // without a hash does not do when a hash is asked for.
  const auto stampFor = [&](const fs::path& path, bool hash, FileStamp& stamp) {
    if (const auto known = stamps.find(path.native());
        known != stamps.end() && (!hash || hashed(known->second))) {
      stamp = known->second;
      return true;
    }
    if (seenUnchanged(path, stamp) && (!hash || hashed(stamp))) {
      stamps[path.native()] = stamp;
      return true;
    }
    if (!stampOf(path, stamp, hash)) return false;
    stamps[path.native()] = stamp;
    // Locked for the store alone: seenUnchanged() above needs the lock free, and jobs can hash
    // their files side by side.
    const std::lock_guard<std::mutex> lock(mutex_);
    seen_[path.native()] = stamp;
    return true;
  };
  unit.in.resize(log.steps.size());
  unit.out.resize(log.steps.size());
  // Inputs of all steps go first, so a file that one step wrote and another read is already
  // stamped with its hash when it comes up as an output, and that stamp is used for both.
  for (const bool inputs : {true, false})
    for (size_t s = 0; s < log.steps.size(); ++s)
      for (const fs::path& path : inputs ? log.steps[s].in : log.steps[s].out) {
        Noted n{path.native(), {}};
        // A name the state file cannot hold, or a file gone or unreadable: the run is not kept,
        // and runs again next time.
        if (n.path.find('\n') != std::string::npos || !stampFor(path, inputs, n.stamp)) return record;
        (inputs ? unit.in[s] : unit.out[s]).push_back(std::move(n));
      }
  record.unit = std::move(unit);
  return record;
}

void BuildState::learnInputs(const RunLog& log) {
  if (!available()) return;
  for (const RunLog::Step& step : log.steps)
    for (const fs::path& path : step.in) {
      FileStamp stamp;
      // Skips a file whose hash is already known and current, and one that cannot be stamped;
      // note() meets the latter again and then does not keep the run.
      if ((seenUnchanged(path, stamp) && hashed(stamp)) || !stampOf(path, stamp)) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      seen_[path.native()] = stamp;
    }
}

void BuildState::apply(PendingRecord record) {
  // Has to come before the lock, because forget() takes it too.
  if (!record.unit) return forget(record.makefile);
  const std::lock_guard<std::mutex> lock(mutex_);
  units_[record.makefile.native()] = std::move(*record.unit);
  changed_ = true;
}

void BuildState::record(const fs::path& makefile, const std::string& settings, const RunLog& log,
                        uint32_t carriedIn, uint32_t carriedOut) {
  apply(note(makefile, settings, log, carriedIn, carriedOut, true));
}

void BuildState::forget(const fs::path& makefile) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // An unknown run leaves changed_ alone, so the state file is not rewritten for nothing.
  if (units_.erase(absoluteOf(makefile).native()) != 0) changed_ = true;
}

std::string makeRules(const RunLog& log, const fs::path& base) {
  const fs::path from = absoluteOf(base);
  const auto shown = [&](const fs::path& path) {
    const fs::path relative = path.lexically_relative(from);
    // With base "/w", "/w/a/b.bmp" is shown as "a/b.bmp", while "/x/c.bmp" would need ".." and is
    // shown whole.
    std::string s = !relative.empty() && *relative.begin() != ".." ? relative.native() : path.native();
    // make's own escapes for the characters of its syntax.
    std::string r;
    for (char c : s) {
      if (c == ' ' || c == '#' || c == ':' || c == '\\') r += '\\';
      if (c == '$') r += '$';
      r += c;
    }
    return r;
  };
  // Each output names, besides what its step read, the files those were made from, down to the
  // files the run made nothing of: so a rule of an outer Makefile that makes the last output is
  // run when any file under it changed, without a recipe for the outputs between.
  std::unordered_map<std::string, size_t> madeBy;
  // Starts at 1, as step 0 stands for no block and gets no rule. When several steps wrote one
  // file, the last of them counts as its maker.
  for (size_t s = 1; s < log.steps.size(); ++s)
    for (const fs::path& out : log.steps[s].out) madeBy[out.native()] = s;
  std::vector<std::vector<fs::path>> under(log.steps.size());
  std::vector<char> state(log.steps.size(), 0);  // 1: under way, 2: done
  const std::function<const std::vector<fs::path>&(size_t)> inputsUnder =
      [&](size_t s) -> const std::vector<fs::path>& {
    // Each step is worked out once. In a loop, the step still under way gives its list as it is,
    // still empty, which ends the recursion.
    if (state[s] != 0) return under[s];  // done, or a loop (left as it stands)
    state[s] = 1;
    std::vector<fs::path> all;
    std::unordered_set<std::string> listed;
    const auto add = [&](const fs::path& p) {
      if (listed.insert(p.native()).second) all.push_back(p);
    };
    for (const fs::path& in : log.steps[s].in) {
      const auto made = madeBy.find(in.native());
      // A file that the step both reads and makes would otherwise be listed as needed for itself.
      if (made != madeBy.end() && made->second == s) continue;
      add(in);
      // If step 1 makes a.bmp from a.src and step 2 makes a.out from a.bmp, the second rule reads
      // "a.out: a.bmp a.src".
      if (made != madeBy.end())
        for (const fs::path& p : inputsUnder(made->second)) add(p);
    }
    under[s] = std::move(all);
    state[s] = 2;
    return under[s];
  };
  std::string text;
  for (size_t s = 1; s < log.steps.size(); ++s) {
    const RunLog::Step& step = log.steps[s];
    // A rule needs a target, so a step that only read files gives no line.
    if (step.out.empty()) continue;
    for (const fs::path& out : step.out) text += (out == step.out.front() ? "" : " ") + shown(out);
    text += ":";
    for (const fs::path& in : inputsUnder(s)) text += " " + shown(in);
    text += "\n";
  }
  return text;
}

}  // namespace gfxkit
