/*
 * Skips makefile runs that the build state finds up to date, and runs jobs on several threads
 * while their completion steps keep index order. The outermost runMakefileUnit call puts a
 * BuildState into the context; nested calls use that one and append their RunLog to their
 * caller's, so the outermost log covers the whole tree. ConsoleRecording fits runInOrder: a job
 * can write into a recording and its done step can replay it in turn.
 */
#include "cli/rebuild.h"

#include <atomic>
#include <charconv>
#include <memory>

#include "cli/dosnames.h"
#include "cli/messages.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/threads.h"

namespace gfxkit {

namespace fs = std::filesystem;

namespace {

fs::path startFolder(const ToolContext& ctx) {
  if (!ctx.shownFrom.empty()) return ctx.shownFrom;
  std::error_code ec;
  return fs::current_path(ec);
}

// The make rules of the run, as the file --deps names (relative to the folder the run started
// in), replaced whole.
void writeDeps(ToolContext& ctx, const RunLog& log) {
  const fs::path from = startFolder(ctx);
  fs::path target = ctx.depsFile;
  if (target.is_relative()) target = from / target;
  const std::string text = makeRules(log, from);
  fs::path temp;
  const NativeFile file = createNativeTemp(target, temp);
  bool ok = file != kNoFile;
  if (ok) {
    int error = 0;
    ok = writeNative(file, 0, text.data(), text.size(), error) == text.size() && error == 0;
    // The close comes first in the condition so that the file is closed even after a short write.
    // The target is replaced only when both write and close succeeded; otherwise the temporary
    // file is removed.
    ok = closeNative(file) == 0 && ok && commitNativeTemp(temp, target, true, false) == 0;
    if (!ok) removeNative(temp);
  }
  if (!ok) ctx.console.error(std::string(msg::kErrorCreating) + ctx.depsFile);
}

}  // namespace

void runMakefileUnit(ToolContext& ctx, const ScriptReader& makefile, const std::function<void()>& body,
                     uint32_t* carried) {
  if (ctx.dos() || makefile.path().empty()) {
    body();
    return;
  }
  const bool top = ctx.buildState == nullptr;
  BuildState state;
  if (top) {
    // Asked of the folder's index, which has read the makefile's folder already.
    state.load(makefile.folder(), !ctx.folders.find(makefile.folder(), BuildState::kFileName).empty());
    ctx.buildState = &state;
  }
  RunLog own;
  own.read(makefile.path());
  own.makefile = own.steps.front().in.front();
  const fs::path self = own.makefile;
  RunLog* const outer = ctx.log;
  // Taken before upToDate and body, which both get at the carried number, so the record holds the
  // value this run started from as well as the one it left.
  const uint32_t carriedIn = carried ? *carried : 0;
  if (!ctx.always && ctx.buildState->upToDate(makefile.path(), ctx.buildSettings, carried)) {
    // A skipped makefile hands over the steps stored from its earlier run, so the outer log and
    // the make rules still include them.
    own = ctx.buildState->logOf(makefile.path());
    for (RunLog::Step& step : own.steps) step.fromState = true;
    if (top) {
      std::error_code ec;
      const fs::path from = fs::absolute(startFolder(ctx), ec);
      ctx.console.line("Up to date: " + self.lexically_proximate(from).string());
    }
  } else {
    ctx.log = &own;
    // Comparing with this count afterwards keeps errors printed by earlier makefiles from counting
    // against this one.
    const size_t errors = ctx.console.errorLines();
    body();
    ctx.log = outer;
    PendingRecord record = ctx.buildState->note(makefile.path(), ctx.buildSettings, own, carriedIn,
                                                carried ? *carried : 0, ctx.console.errorLines() == errors);
    // With a pending list in the context the record is only queued here, and the shared state is
    // left unchanged by this call.
    if (ctx.pendingRecords)
      ctx.pendingRecords->push_back(std::move(record));
    else
      ctx.buildState->apply(std::move(record));
  }
  if (outer) outer->append(own);
  if (top) {
    // The state is a help to the next run only: one that cannot be kept costs that run its time.
    (void)state.save();
    ctx.buildState = nullptr;
    if (!ctx.depsFile.empty()) writeDeps(ctx, own);
  }
}

ConsoleRecording::ConsoleRecording() = default;

std::streamsize ConsoleRecording::Buffer::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  // Neighbouring writes to the same stream share one piece; a change of stream starts a new one,
  // which is what preserves the order between output and errors.
  if (pieces_.empty() || pieces_.back().error != error_) pieces_.push_back(Piece{error_, {}});
  pieces_.back().text.append(s, size_t(n));
  return n;
}

// The buffer has no put area, so single characters arrive here and go through xsputn as well.
ConsoleRecording::Buffer::int_type ConsoleRecording::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

void ConsoleRecording::replay(std::ostream& out, std::ostream* err) {
  for (const Piece& piece : pieces_) {
    std::ostream& to = piece.error && err ? *err : out;
    // The two streams keep their order on a terminal.
    if (&to != &out) out.flush();
    to.write(piece.text.data(), std::streamsize(piece.text.size()));
    if (&to != &out) to.flush();
  }
  pieces_.clear();
}

void runInOrder(size_t count, unsigned jobs, const std::function<void(size_t)>& job,
                const std::function<void(size_t)>& done) {
  if (jobs <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) {
      job(i);
      done(i);
    }
    return;
  }
  std::atomic<size_t> next{0};
  const std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[count]);
  for (size_t i = 0; i < count; ++i) finished[i].store(false, std::memory_order_relaxed);
  size_t shown = 0;
  // Stops at the first unfinished job: if job 2 ends before job 0, nothing is shown until 0 and 1
  // are finished too. The acquire load pairs with the release store below, so done sees everything
  // its job wrote.
  const auto showReady = [&] {
    while (shown < count && finished[shown].load(std::memory_order_acquire)) done(shown++);
  };
  runJob(unsigned(std::min<size_t>(jobs, count)) - 1, [&](unsigned worker) {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      job(i);
      finished[i].store(true, std::memory_order_release);
      // Only worker 0 drains during the run, which is why shown needs no lock.
      if (worker == 0) showReady();
    }
  });
  // Picks up jobs that other workers finished after worker 0 last looked.
  showReady();
}

unsigned jobsFrom(unsigned option, bool optionGiven) {
  unsigned n = option;
  if (!optionGiven) {
    n = 0;
    const std::string text = environmentValue("GFXKIT_JOBS").value_or("");
    unsigned value = 0;
    // The whole text must be a number: "8" gives 8, while "8x" or an overflowing value leaves 0
    // and so selects the processor count. Explicit numbers are capped at 256.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!text.empty() && ec == std::errc() && ptr == text.data() + text.size()) n = value;
  }
  return n == 0 ? processorCount() : std::min(n, 256u);
}

}  // namespace gfxkit
