#include "core/container/work_pool.h"

namespace vaultine {

unsigned DefaultThreadCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

WorkPool::WorkPool(unsigned threads) {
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
