#pragma once
// One piece of model work at a time (an import, a download) on a thread of
// its own, so the window that started it stays usable. Any thread may start,
// stop or ask; the work and its `done` run on the worker's thread, without
// any lock of this class, and `done` runs once running() is false.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class ModelWorker {
public:
    ModelWorker() = default;
    // Stops the running work and waits for it.
    ~ModelWorker();
    ModelWorker(const ModelWorker&) = delete;
    ModelWorker& operator=(const ModelWorker&) = delete;

    // `work` reads the stop flag between its steps. False, and nothing
    // started, while other work runs.
    template <class Outcome>
    bool start(std::function<Outcome(const std::atomic<bool>& stopRequested)> work,
               std::function<void(const Outcome&)> done) {
        return launch([this, work = std::move(work), done = std::move(done)] {
            const Outcome outcome = work(stopRequested);
            busy = false;
            if (done) done(outcome);
        });
    }
    void stop() { stopRequested = true; }
    bool running() const { return busy; }

private:
    bool launch(std::function<void()> body);

    std::mutex mutex;  // start against start
    std::thread worker;
    std::atomic<bool> busy{false};
    std::atomic<bool> stopRequested{false};
};
