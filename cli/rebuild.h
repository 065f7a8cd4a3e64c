#pragma once
// The makefile runs of a rebuild (see build_state.h), and the jobs of a whole run that go at
// once, their console lines shown in the order a run of one job at a time shows them.
#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/context.h"
#include "cli/script.h"

namespace gfxkit {

// Runs body, the run of a makefile open in makefile, as a run of the rebuild: left out when
// nothing that its last run read or wrote has changed since (in the default console; --always
// runs it whatever), noted when it ends without an error line. The run of the makefile named on
// the command line reads and writes the state file beside that makefile, says "Up to date" when
// it is left out, and writes the make rules of --deps.
// carried: a number the run takes and leaves for the next (the FILM blocks' random words).
void runMakefileUnit(ToolContext& ctx, const ScriptReader& makefile, const std::function<void()>& body,
                     uint32_t* carried = nullptr);

// The console lines of a job run beside others, kept in order with the stream each went to and
// written out when the job's turn comes.
class ConsoleRecording {
 public:
  ConsoleRecording();
  ConsoleRecording(const ConsoleRecording&) = delete;
  ConsoleRecording& operator=(const ConsoleRecording&) = delete;
  std::ostream& output() { return out_; }
  bool empty() const { return pieces_.empty(); }
  std::ostream& errors() { return err_; }
  // Writes what was kept to the streams (errors to err, or to out when it is null) and forgets it.
  void replay(std::ostream& out, std::ostream* err);

 private:
  struct Piece {
    bool error;
    std::string text;
  };
  class Buffer final : public std::streambuf {
   public:
    Buffer(std::vector<Piece>& pieces, bool error) : pieces_(pieces), error_(error) {}

   protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c) override;

   private:
    std::vector<Piece>& pieces_;
    bool error_;
  };
  std::vector<Piece> pieces_;
  Buffer outBuffer_{pieces_, false}, errBuffer_{pieces_, true};
  std::ostream out_{&outBuffer_}, err_{&errBuffer_};
};

// Runs job(i) for i in [0, count) on up to jobs threads, and then, for each i in order as soon as
// it and every job before it are done, done(i) on the calling thread. With one job (or one
// item) everything runs on the calling thread, each job's done() right after it.
void runInOrder(size_t count, unsigned jobs, const std::function<void(size_t)>& job,
                const std::function<void(size_t)>& done);

// The number of jobs the run may give: -j's number, else GFXKIT_JOBS, else the processors; 0 in
// either is the processors too.
unsigned jobsFrom(unsigned option, bool optionGiven);

}  // namespace gfxkit
