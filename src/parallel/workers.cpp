// workers: the threads of a pass.

#include "parallel/workers.h"

#include <algorithm>

#include "os.h"

workers::workers(int n) {
    threads_.reserve((std::size_t)n);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
}

workers::~workers() {
    stop();
    {
        std::lock_guard<std::mutex> lk(m_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void workers::start(job fn, void* ctx, int count) {
    int wake;
    {
        std::lock_guard<std::mutex> lk(m_);
        fn_ = fn, ctx_ = ctx, count_ = count;
        next_.store(0, std::memory_order_relaxed);
        wake = places_ = std::min(count, (int)threads_.size());
        ++generation_;
    }
    // A thread woken for a job of fewer parts than threads would find none
    // left: most jobs are of one or two parts (a window's reads), and a
    // wake-up costs a switch of task each.
    if (wake == (int)threads_.size()) work_.notify_all();
    else
        for (int i = 0; i < wake; ++i) work_.notify_one();
}

void workers::wait() {
    // The waiting thread takes parts of the job too: it would only sleep.
    for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
        if (stopping()) break;
        fn_(ctx_, i);
    }
    std::unique_lock<std::mutex> lk(m_);
    // No part is left: a thread not in the job yet stays out of it.
    places_ = 0;
    done_.wait(lk, [this] { return busy_ == 0; });
}

void workers::loop() {
    // Signals go to the main thread, whose reads they must interrupt and
    // whose device acts on them.
    os::workerthread();
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
        work_.wait(lk, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        if (places_ == 0) continue;
        --places_;
        ++busy_;
        const job fn = fn_;
        void* const ctx = ctx_;
        const int count = count_;
        lk.unlock();
        for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;) {
            if (stopping()) break;
            fn(ctx, i);
        }
        lk.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

workerguard::~workerguard() {
    if (!w) return;
    w->wait();
    w->resume();
}
