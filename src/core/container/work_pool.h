#pragma once
// A small pool of threads for a job's worker: tasks start in the order they were given, so a
// caller that takes their results in that order always waits on a task that runs or has run.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vaultine {

// One thread per core: the figure a job uses when it is given none (0).
unsigned DefaultThreadCount();

class WorkPool {
  public:
    explicit WorkPool(unsigned threads);
    // Runs the tasks still queued, then joins the threads.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void Submit(std::function<void()> task);
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vaultine
