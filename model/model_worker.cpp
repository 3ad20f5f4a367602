/*
 * Starts the worker thread under the mutex and joins it on reuse and on destruction.
 */
#include "model/model_worker.h"

ModelWorker::~ModelWorker() {
    // stop() only raises the flag; the join below then waits for the work to notice it.
    stop();
    const std::lock_guard<std::mutex> lock(mutex);
    if (worker.joinable()) worker.join();
}

bool ModelWorker::launch(std::function<void()> body) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (busy) return false;
    if (worker.joinable()) worker.join();  // finished: its last callback has returned
    busy = true;
    stopRequested = false;
    worker = std::thread(std::move(body));
    return true;
}
