#pragma once
// Stop requests that long operations poll once per buffer or item. Each job owns its own (its
// context's stop source), seen on the thread that runs the job while a StopScope binds it there,
// so two jobs in one process stop independently. The process-wide request is for the whole
// program: Ctrl+C in the command-line tool and the loops a window runs on its own thread.
#include <stop_token>

namespace vaultine {

// True when the process-wide request or the stop of the job this thread runs is set.
bool AbortRequested();
void RequestAbort();
void ClearAbortRequest();

// The check long operations make at each step: true, with the last-error number 2581 and no
// message, when AbortRequested().
bool AbortSeen();

// Binds a job's stop to the current thread for the scope's lifetime.
class StopScope {
  public:
    explicit StopScope(std::stop_token token);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

  private:
    std::stop_token previous_;
};

} // namespace vaultine
