#include "model/download_lanes.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::uint64_t sizeOf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

std::uint64_t laneStart(std::uint64_t size, int lane) { return size / kLanes * static_cast<std::uint64_t>(lane); }
std::uint64_t laneEnd(std::uint64_t size, int lane) { return lane + 1 == kLanes ? size : laneStart(size, lane + 1); }

void removeLaneFiles(const fs::path& partPath) {
    for (int lane = 1; lane < kLanes; ++lane) {
        std::error_code ignored;
        fs::remove(lanePartPath(partPath, lane), ignored);
    }
}

bool anyLaneFile(const fs::path& partPath) {
    for (int lane = 1; lane < kLanes; ++lane) {
        std::error_code ignored;
        if (fs::exists(lanePartPath(partPath, lane), ignored)) return true;
    }
    return false;
}

// The later lanes' bytes appended to the first lane's part file, in order;
// each lane's file goes once it is in.
bool joinLanes(PartStore& first, const fs::path& partPath) {
    std::vector<char> buffer(1 << 20);
    for (int lane = 1; lane < kLanes; ++lane) {
        const fs::path path = lanePartPath(partPath, lane);
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto read = static_cast<std::size_t>(in.gcount());
            if (read > 0 && !first.append(std::string_view(buffer.data(), read))) return false;
        }
        if (!in.eof()) return false;
        in.close();
        std::error_code error;
        fs::remove(path, error);
        if (error) return false;
    }
    return true;
}

// Every lane once, side by side, into the parts given (the first lane's
// part is the file's own); the first failure (a stop before others) ends the
// rest.
FileOutcome runLanes(const HubFile& file, const std::string& url, const SourceMaker& makeSource,
                     std::vector<std::unique_ptr<PartStore>>& parts,
                     const std::function<void(std::uint64_t)>& onProgress) {
    std::atomic<bool> abandon{false};
    std::vector<std::atomic<std::uint64_t>> done(kLanes);
    std::vector<FileOutcome> outcomes(kLanes);
    std::mutex progressLock;
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes.emplace_back([&, lane] {
            const HubFile stretch{file.name, laneEnd(file.size, lane) - laneStart(file.size, lane), {}};
            const std::unique_ptr<HttpSource> source = makeSource([&abandon] { return abandon.load(); });
            outcomes[lane] = downloadFile(
                stretch, url, *source, *parts[lane],
                [&](std::uint64_t bytes) {
                    done[lane] = bytes;
                    std::uint64_t all = 0;
                    for (const auto& lanesBytes : done) all += lanesBytes;
                    const std::lock_guard<std::mutex> lock(progressLock);
                    if (onProgress) onProgress(all);
                },
                LaneOf{laneStart(file.size, lane)});
            if (outcomes[lane].result != FileResult::Done) abandon = true;
        });
    }
    for (std::thread& lane : lanes) lane.join();
    FileOutcome outcome;
    for (const FileOutcome& lane : outcomes) {
        outcome.fetchedTwice += lane.fetchedTwice;
        // A lane stopped because another failed does not hide why.
        if (lane.result != FileResult::Done && (outcome.result == FileResult::Done || outcome.result == FileResult::Stopped)) {
            outcome.result = lane.result;
            outcome.status = lane.status;
            outcome.detail = lane.detail;
        }
    }
    return outcome;
}

}  // namespace

fs::path lanePartPath(const fs::path& partPath, int lane) {
    return lane == 0 ? partPath : fs::path(partPath) += std::to_string(lane);
}

std::uint64_t laneBytesThere(const fs::path& partPath) {
    std::uint64_t bytes = 0;
    for (int lane = 0; lane < kLanes; ++lane) bytes += sizeOf(lanePartPath(partPath, lane));
    return bytes;
}

FileOutcome downloadInLanes(const HubFile& file, const std::string& url, const SourceMaker& makeSource,
                            const PartStoreMaker& makePart, const fs::path& partPath,
                            const std::function<void(std::uint64_t)>& onProgress, std::uint64_t lanesFrom) {
    std::uint64_t fetchedTwice = 0;
    // An earlier run's one-lane part file goes on as it was.
    const bool oneLane = file.size < lanesFrom || (sizeOf(partPath) > 0 && !anyLaneFile(partPath));
    for (int attempt = 0; !oneLane && attempt < 2; ++attempt) {
        // The first lane's part keeps its running digest through the join;
        // the others' digests are never asked.
        std::vector<std::unique_ptr<PartStore>> parts;
        for (int lane = 0; lane < kLanes; ++lane) {
            // Every lane's file there from the start: a stop before a lane's
            // first byte still leaves this file downloading in lanes.
            if (lane > 0 && !std::ofstream(lanePartPath(partPath, lane), std::ios::binary | std::ios::app))
                return {FileResult::CannotWrite, 0, file.name, fetchedTwice};
            parts.push_back(makePart(lanePartPath(partPath, lane)));
            if (lane > 0 || file.sha256.empty()) parts.back()->skipDigest();
        }
        const FileOutcome lanes = runLanes(file, url, makeSource, parts, onProgress);
        fetchedTwice += lanes.fetchedTwice;
        if (lanes.result == FileResult::RangesIgnored) {
            parts.clear();
            removeLaneFiles(partPath);  // the first lane's bytes are the file's start: one lane goes on
            break;
        }
        if (lanes.result != FileResult::Done) return {lanes.result, lanes.status, lanes.detail, fetchedTwice};
        const std::unique_ptr<PartStore> whole = std::move(parts.front());
        parts.clear();  // the lanes' files closed before they are read and removed
        if (!joinLanes(*whole, partPath)) return {FileResult::CannotWrite, 0, file.name, fetchedTwice};
        if (whole->size() == file.size && (file.sha256.empty() || whole->sha256() == file.sha256))
            return {FileResult::Done, 206, {}, fetchedTwice};
        if (attempt == 1 || !whole->clear())
            return {FileResult::ChecksumMismatch, 206, file.name + ": sha256 differs", fetchedTwice};
    }
    const std::unique_ptr<PartStore> part = makePart(partPath);
    const std::unique_ptr<HttpSource> source = makeSource([] { return false; });
    FileOutcome outcome = downloadFile(file, url, *source, *part, onProgress);
    outcome.fetchedTwice += fetchedTwice;
    return outcome;
}
