#include "model/download_pace.h"

void DownloadPace::add(std::uint64_t done, std::uint64_t total, double seconds) {
    if (total == 0) return;  // the file list is not in yet
    if (!started || done < latest) {  // a file begun again starts the measure again
        started = true;
        first = done;
        firstSeconds = seconds;
    }
    latest = done;
    whole = total;
    latestSeconds = seconds;
}

double DownloadPace::bytesPerSecond() const {
    const double seconds = latestSeconds - firstSeconds;
    return seconds >= 0.5 ? static_cast<double>(latest - first) / seconds : 0.0;
}

std::optional<double> DownloadPace::secondsLeft() const {
    const double speed = bytesPerSecond();
    if (speed <= 0) return std::nullopt;
    return static_cast<double>(whole > latest ? whole - latest : 0) / speed;
}
