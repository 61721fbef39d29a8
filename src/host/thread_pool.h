// The host's worker threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ehost {

class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();  // runs what is queued, then joins the workers
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(std::function<void()> task);
    // A task that follows from the calling task: on one of this pool's workers the
    // first such task runs on that worker as soon as the calling task returns, where
    // what it just made is still in the caches; any other is posted.
    void postNext(std::function<void()> task);
    int size() const { return static_cast<int>(workers_.size()); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace ehost
