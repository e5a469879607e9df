#include "core/container/work_pool.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vaultine {

unsigned DefaultThreadCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

WorkPool::WorkPool(unsigned threads) {
#ifdef __GLIBC__
    // Buffers of 256 KiB and more are mapped and unmapped, so a freed one goes back to the system
    // at once. Left to itself glibc raises that threshold to the largest buffer freed and keeps
    // freed memory in each thread's arena: with 16 threads, tens of MiB that no entry uses.
    static const bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 256 * 1024) != 0;
    (void)fixedThreshold;
#endif
    threads_.reserve(threads ? threads : 1);
    for (unsigned i = 0; i < (threads ? threads : 1); ++i)
        threads_.emplace_back([this] { Run(); });
}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkPool::Submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkPool::Run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace vaultine
