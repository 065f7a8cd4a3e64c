#pragma once
// Rebuilding only what changed. Every makefile run (the one named on the command line and each
// that a MAKE statement runs) notes the files it read and wrote, a step for each block; when it
// ends without an error line the notes are kept with the files' sizes, times and a hash of their
// bytes in a state file beside the top makefile. The next run of that makefile with the same
// settings is left out when every file it read and wrote holds what it held: by content, so a
// file touched but unchanged still counts as the same.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfxkit {

// What a run read and wrote (absolute paths, in the order met). Each block's files are a step
// of their own, its makefile among what it read; step 0 holds what the run read outside them.
struct RunLog {
  struct Step {
    std::vector<std::filesystem::path> in, out;
    // Names the run looked for and did not find (an input an earlier job had still to make).
    std::vector<std::filesystem::path> absent;
    // The step of a run left out, as its last run noted it: nothing of it was written now.
    bool fromState = false;
  };
  std::vector<Step> steps{1};
  size_t current = 0;
  std::filesystem::path makefile;  // of the run

  void beginStep() {
    steps.emplace_back();
    current = steps.size() - 1;
    if (!makefile.empty()) steps.back().in.push_back(makefile);
  }
  void endStep() { current = 0; }
  void read(const std::filesystem::path& path);
  void wrote(const std::filesystem::path& path);
  void missed(const std::filesystem::path& path);
  // The outputs of the step under way go: it failed, and they were not written.
  void dropOutputs() { steps[current].out.clear(); }
  // The steps of a run inside this one.
  void append(const RunLog& inner);
  // The notes of a part of this run kept apart (a job run beside others).
  void merge(const RunLog& part);
};

// A file's identity for the comparison: its length, its modification time and its bytes' hash.
struct FileStamp {
  uint64_t size = 0;
  int64_t time = 0;  // nanoseconds
  uint64_t hashLow = 0, hashHigh = 0;
  bool operator==(const FileStamp&) const = default;
};

struct PendingRecord;

class BuildState {
 public:
  struct Noted {
    std::string path;
    FileStamp stamp;
  };
  // A run as it is kept: its settings and numbers, and its files' stamps by step.
  struct Unit {
    std::string settings;
    uint32_t carriedIn = 0, carriedOut = 0;
    std::vector<std::vector<Noted>> in, out;
  };

  // Whether this build can hash files (it is built with libxxhash); without, every run converts.
  static bool available();
  static constexpr const char* kFileName = ".gfxkit-state";
  // The name a block of a makefile is kept under: the makefile's, and a hash of what the block
  // is (its lines, the folders it reads and writes in). Empty without a hash.
  static std::filesystem::path blockName(const std::filesystem::path& makefile, std::string_view what);

  // Reads the state file of a folder (exists: whether it is there); a missing or damaged one
  // is an empty state.
  void load(const std::filesystem::path& folder, bool exists = true);
  // Writes it back when something changed (replacing it whole); false when it cannot be written.
  bool save();

  // Whether the makefile's last run under these settings read and wrote what is there now. The
  // files' notes are brought up to date when only their times changed.
  // A run that carries a number from run to run (the FILM blocks' random words) is up to date
  // only when it starts from the number its last run started from; *carried becomes the number
  // that run left.
  bool upToDate(const std::filesystem::path& makefile, const std::string& settings,
                uint32_t* carried = nullptr);
  // The steps of that last run.
  RunLog logOf(const std::filesystem::path& makefile) const;
  // The notes of a run with its files stamped now (on the caller's thread: a job stamps its
  // own): kept, a run that ended without an error (kept true); else the run is to be forgotten.
  PendingRecord note(const std::filesystem::path& makefile, const std::string& settings, const RunLog& log,
                     uint32_t carriedIn, uint32_t carriedOut, bool kept);
  // Keeps the notes (or forgets the run).
  void apply(PendingRecord record);
  // Hashes what a job read, on the job's thread, for the note the run makes of it later.
  void learnInputs(const RunLog& log);
  void record(const std::filesystem::path& makefile, const std::string& settings, const RunLog& log,
              uint32_t carriedIn = 0, uint32_t carriedOut = 0);
  void forget(const std::filesystem::path& makefile);

 private:
  // Whether the file at path is one this run saw as the state says, unchanged since (its stamp).
  bool seenUnchanged(const std::filesystem::path& path, FileStamp& stamp);

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::map<std::string, Unit> units_;
  // The stamps of files this run has hashed or found as the state says: noting one again while
  // its length and time are the same needs no new hash.
  std::map<std::string, FileStamp> seen_;
  bool changed_ = false;
};

// A run's notes not yet kept: a job run beside others keeps them only once it is taken.
struct PendingRecord {
  std::filesystem::path makefile;
  std::optional<BuildState::Unit> unit;  // none: the run is forgotten
};

// The stamp of the file at path now (without hash: its hash left 0); false when there is none
// or it cannot be read.
bool stampOf(const std::filesystem::path& path, FileStamp& stamp, bool hash = true);
// Whether a stamp holds a hash.
bool hashed(const FileStamp& stamp);

// The make rules of a run, one line for each step that wrote something: its outputs, ':', what
// the step read. Paths below base are written relative to it.
std::string makeRules(const RunLog& log, const std::filesystem::path& base);

}  // namespace gfxkit
