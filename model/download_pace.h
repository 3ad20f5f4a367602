#pragma once
// How fast a download goes and how long it has left, from its progress
// reports over time. Bytes that were there when it started (an earlier
// run's) do not count as speed. Pure: the caller gives the clock's reading.

#include <cstdint>
#include <optional>

class DownloadPace {
public:
    // `seconds` from any fixed start, never going back.
    void add(std::uint64_t done, std::uint64_t total, double seconds);
    // 0 until half a second of the download has passed.
    double bytesPerSecond() const;
    // None while the speed is not known yet.
    std::optional<double> secondsLeft() const;
    std::uint64_t done() const { return latest; }
    std::uint64_t total() const { return whole; }

private:
    bool started = false;
    std::uint64_t first = 0, latest = 0, whole = 0;
    double firstSeconds = 0, latestSeconds = 0;
};
