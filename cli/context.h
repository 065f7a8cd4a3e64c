#pragma once
// The process-wide state that every program of the suite shares, held in one object per run
// (no mutable globals), so a test can run a whole program in-process many times.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/build_state.h"
#include "cli/console.h"
#include "cli/dosnames.h"
#include "gfxkit/result.h"
#include "platform/files.h"
#include "platform/host.h"

namespace gfxkit {

// An output written in full whose name is given only when its whole job has succeeded: the
// pictures and members of a dump, none of which a failed dump leaves behind.
struct PendingOutput {
  std::filesystem::path temp, target;
  std::string name;  // as shown
  bool replace = true, releaseOld = false;
  bool replacing = false;  // a file had the name when the output was created
  FileId existing;         // that file, kept in the run's openOutputs until the output is settled
};

struct DefaultDirs {
  std::string inDir, outDir, palDir;  // set only by SET statements; end in '\' or ':' when not empty
};

// systemFreeMemory, asked again only when its last answer is more than a second old: a batch
// of small pictures would otherwise read the system's memory figures once for each of them, a
// tenth of the batch's time.
class RecentFreeMemory {
 public:
  explicit RecentFreeMemory(uint64_t (*source)() = systemFreeMemory) : source_(source) {}
  uint64_t operator()() {
    const auto now = std::chrono::steady_clock::now();
    if (!read_ || now - taken_ > std::chrono::seconds(1)) {
      bytes_ = source_();
      taken_ = now;
      read_ = true;
    }
    return bytes_;
  }

 private:
  uint64_t (*source_)();
  uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point taken_{};
  bool read_ = false;
};

struct ToolContext {
  explicit ToolContext(std::ostream& out, std::filesystem::path workDir = {})
      : console(out), workDir(workDir), shownFrom(std::move(workDir)) {}
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;
  virtual ~ToolContext() = default;

  // The files this job has read and the existing files that the run's open outputs are to
  // replace: no job replaces or deletes what it reads. Declared first, so that they outlive the
  // files of derived contexts that leave them when they close.
  std::vector<FileId> jobInputs;
  std::vector<FileId> openOutputs;
  Console console;
  // Relative DOS names are resolved against this folder; empty means the current directory. In
  // the default console a makefile's names are its folder's.
  std::filesystem::path workDir;
  // The folder the run started in: the default console shows names relative to it.
  std::filesystem::path shownFrom;
  DefaultDirs dirs;
  // The folders read for case-blind lookups so far (a cache: it changes no result).
  mutable FolderIndex folders;
  uint16_t lineNumber = 0;   // lines read by readScriptLine, never reset
  bool dashIsSwitch = true;  // a word starting with '-' is a switch word
  std::function<uint64_t()> freeMemory = RecentFreeMemory{};
  // The memory, in bytes, this run gives one picture whatever is free: beyond it a picture is
  // "Low memory" (tests and fuzzers set it low).
  uint64_t pictureLimit = UINT64_MAX;
  // The most pixels (width x height) a picture may have in this run: a file claiming more is
  // refused before anything is allocated or created. The programs take it from GFXKIT_MAX_PIXELS.
  static constexpr uint64_t kDefaultMaxPixels = DecodeLimits::kDefaultMaxPixels;
  uint64_t maxPixels = kDefaultMaxPixels;
  // The program that runs ("GFXPACK"), for the hints that name another one.
  std::string_view program;
  // The file names of the command line as they were typed, for lookups in that case first.
  std::vector<std::string> typedNames;
  // The file words of the makefile line under way as they were typed (default console).
  std::vector<std::string> lineNames;
  // The command line was not one the program takes (too many file names, an unknown option).
  bool usageError = false;
  // The DOS console: its forms and its bytes as the DOS programs had them (names upper-cased
  // with '\', unknown switches ignored); else the default console of today's systems.
  bool dos() const { return !console.posix(); }
  // Called before the standard error line is written (GFXDUMP leaves the preview first).
  std::function<void()> beforeErrorLine;
  // Where the outputs of the job under way wait for their names (commitPendingOutputs); null
  // when each output takes its name as it is closed.
  std::vector<PendingOutput>* deferredOutputs = nullptr;

  // Whole runs: how many jobs may run at once (-j), and the rebuild of only what changed. The
  // run's notes of what it read and wrote (null: none kept), the state of the makefile runs
  // (null outside one), what else the outputs depend on (the program and its switches), every
  // makefile run again whatever changed (--always), and the file of make rules to write (--deps).
  unsigned jobs = 1;
  // The terminal the progress line of long work goes to (standard error when it is one, in the
  // default console); null: none. A run inside this one draws none of its own.
  std::ostream* progress = nullptr;
  RunLog* log = nullptr;
  BuildState* buildState = nullptr;
  // Where a job run beside others leaves the notes of its makefile runs until it is taken; null:
  // they are kept at once.
  std::vector<PendingRecord>* pendingRecords = nullptr;
  std::string buildSettings;
  bool always = false;
  std::string depsFile;
};

// A context for a run inside this one (a makefile that a makefile runs, an archive's member that
// a dump dumps): its console writes where this one's does, and it takes this run's folder, limits
// and the folder its names are shown from. The caller adds its error lines to this run's.
template <class Context>
void startInside(const ToolContext& outer, Context& inner) {
  if (std::ostream* err = outer.console.errors()) inner.console.usePosix(*err);
  inner.shownFrom = outer.shownFrom;
  inner.maxPixels = outer.maxPixels;
  inner.pictureLimit = outer.pictureLimit;
  inner.freeMemory = outer.freeMemory;
  inner.program = outer.program;
  inner.jobs = outer.jobs;
  inner.log = outer.log;
  inner.buildState = outer.buildState;
  inner.pendingRecords = outer.pendingRecords;
  inner.buildSettings = outer.buildSettings;
  inner.always = outer.always;
}

// What a decoder of this run may allocate for one picture now.
inline DecodeLimits decodeLimits(ToolContext& ctx) {
  const uint64_t room = ctx.freeMemory ? ctx.freeMemory() : UINT64_MAX;
  return DecodeLimits{std::min(room, ctx.pictureLimit), ctx.maxPixels};
}

}  // namespace gfxkit
