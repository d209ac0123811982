// workers: a fixed set of threads that run the chunk jobs of a pass. The
// main thread hands them a job over a window of the file, goes on with its
// own work (reading a stream's next window) and takes parts of the job
// while it waits; it alone talks to the device, so every key poll, signal
// and exit stays where it was.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class workers {
public:
    // The most threads a run may use, the main thread included.
    static constexpr int most = 64;
    // A job: part i of the work behind ctx.
    using job = void (*)(void* ctx, int i);

    // n threads, started at once; each blocks every signal first (readings).
    explicit workers(int n);
    // Stops and joins the threads; a job still running ends at its next look at stopping().
    ~workers();
    workers(const workers&) = delete;
    workers& operator=(const workers&) = delete;

    // Runs fn(ctx, i) for i in [0, count) on the threads; returns at once.
    // The job before it must have been waited for (readings).
    void start(job fn, void* ctx, int count);
    // Runs parts of the job started last on the calling thread while any
    // are left, then waits until every part has returned (readings).
    void wait();
    // The run is ending: jobs return early; a pass reads it between lines (chunk jobs).
    bool stopping() const { return stop_.load(std::memory_order_relaxed); }
    // Asks the running job to end early (a pass left by a key or an exit).
    void stop() { stop_.store(true, std::memory_order_relaxed); }
    // Clears a stop before the next pass (readings).
    void resume() { stop_.store(false, std::memory_order_relaxed); }
    int size() const { return (int)threads_.size(); }

private:
    void loop();
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable work_, done_;
    job fn_ = nullptr;
    void* ctx_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    int places_ = 0;  // threads that may still enter the current job
    int busy_ = 0;    // threads inside the current job
    uint64_t generation_ = 0;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
};

// Waits for the job in flight when a pass is left, however it ends (readings).
struct workerguard {
    workers* w;
    ~workerguard();
};
