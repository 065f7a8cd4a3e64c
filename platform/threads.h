#pragma once
// The one pool of helper threads of a process. Every thread the suite starts is one of its
// threads, started with the ending signals held off (platform/signals.h) and kept waiting
// between uses for the rest of the program, so that the many small jobs of a batch start none.
// It serves two kinds of work: a job, whose turns run on the caller and on the threads that are
// free, and a background task, which runs on a thread of its own while the caller goes on.
#include <functional>

namespace gfxkit {

// The processors the system runs this process on; at least 1.
unsigned processorCount();

// Runs turn(0) on the caller and turn(1) to turn(helpers) on threads of the pool, those that
// begin before the caller's turn ends (a job never waits for a thread to wake up: the caller
// does what no helper has begun). Returns once every turn that began has ended. turn must not
// throw.
void runJob(unsigned helpers, const std::function<void(unsigned worker)>& turn);

// Runs task on a thread of the pool: a free one, else a new one. False when no thread can be
// had; the task is then not run, and the caller does the work itself. The caller waits for
// what the task does by its own means before anything the task uses goes.
[[nodiscard]] bool runInBackground(std::function<void()> task);

}  // namespace gfxkit
