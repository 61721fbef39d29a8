/*
 * Runs tasks from one locked queue on a fixed set of threads. A task may leave one follow-up in
 * its worker's thread-local slot, which that worker runs before it returns to the queue.
 */
#include "thread_pool.h"

#include <utility>

#include "worker_context.h"

namespace ehost {

namespace {

// The worker's pool, and the task it runs after the current one.
struct WorkerSlot {
    const ThreadPool* pool = nullptr;
    std::function<void()> next;
};

thread_local WorkerSlot slot;

}  // namespace

ThreadPool::ThreadPool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ThreadPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::postNext(std::function<void()> task) {
    // A second follow-up finds the slot taken and is queued, where another worker can pick it up.
    if (slot.pool == this && !slot.next) {
        slot.next = std::move(task);
    } else {
        post(std::move(task));
    }
}

void ThreadPool::work() {
    workerContext().isWorker = true;
    slot.pool = this;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Waking to an empty queue means stopping_ is set, so workers leave only once the
            // queue is drained.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        while (slot.next) std::exchange(slot.next, nullptr)();
    }
}

}  // namespace ehost
