/*
 * Downloads a checkpoint repository from a hub into a folder, resuming across runs.
 * downloadCheckpoint first plans from the listing.json an earlier run saved, which pins the
 * commit. If that listing is missing or does not plan, fetchListing asks the hub, retrying cuts,
 * server errors and rate limits, and the listing is saved. Bytes already there are counted
 * (finished files under their names, partial ones as .part), free space is checked, and each
 * unfinished file is fetched in lanes or through one source. A file is renamed to its name only
 * once its fetch is Done. Once the index file is present, it must name no shard outside the plan.
 */
#include "model/checkpoint_download.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "model/download_lanes.h"

namespace fs = std::filesystem;

namespace {

constexpr char kListingFile[] = "listing.json";
// A file list larger than this is no hub's answer.
constexpr std::size_t kLargestListing = 16 * 1024 * 1024;

std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes go to a .part file that is renamed afterwards, so an interrupted write never leaves a
// truncated listing under the real name. The inner scope closes the stream before the rename.
bool writeWhole(const fs::path& path, const std::string& bytes) {
    const fs::path part = fs::path(path) += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) return false;
    }
    std::error_code error;
    fs::rename(part, path, error);
    return !error;
}

std::uint64_t sizeOf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

// A plan file's bytes in the folder: all of it once checked and renamed,
// else what its part file holds.
std::uint64_t bytesThere(const fs::path& folder, const HubFile& file) {
    const fs::path done = folder / file.name;
    // A file whose size matches the plan is complete. Otherwise its part file counts, capped at
    // the planned size: for a 1000-byte file with 1200 bytes in its part, 1000 is counted.
    return sizeOf(done) == file.size ? file.size : std::min(laneBytesThere(fs::path(done) += ".part"), file.size);
}

DownloadOutcome failed(DownloadResult result, std::string detail, std::uint64_t fetchedTwice = 0) {
    return {result, PlanProblem::None, std::move(detail), fetchedTwice};
}

DownloadOutcome refused(const DownloadPlan& plan) {
    return {DownloadResult::Refused, plan.problem, plan.detail, 0};
}

// The hub's file list, asked again after a cut, a server error or a rate
// limit, as a file is.
DownloadOutcome fetchListing(const CheckpointDownload& download, HttpSource& source, std::string& listing) {
    // Failures without progress and rate-limit waits are counted separately, so waiting on 429
    // answers does not use up the attempts.
    int attempts = 0, waits = 0;
    while (true) {
        HttpReply reply;
        listing.clear();
        // Only a 200 answer's body is taken. The sink stops the transfer once the listing passes
        // the size limit.
        const BodyEnd end = source.get(
            listingUrl(download.hub, download.repo, download.revision), 0, reply,
            [](const HttpReply& answer) { return answer.status == 200; },
            [&](std::string_view bytes) {
                listing += bytes;
                return listing.size() <= kLargestListing;
            });
        // A stop with the listing still within the limit came from the caller, not from the size
        // cap. A stop from the cap falls through to case 200 below.
        if (end == BodyEnd::Stopped && listing.size() <= kLargestListing) return failed(DownloadResult::Stopped, {});
        if (reply.status == 200 && end == BodyEnd::Complete) return {};
        const std::string what = download.repo + ": HTTP " + std::to_string(reply.status) + " " + reply.errorCode;
        switch (reply.status) {
        case 200:
            if (listing.size() > kLargestListing) return failed(DownloadResult::HubFailed, download.repo + ": list too long");
            break;
        case 401:
            return failed(downloadResultOf(unauthorisedResult(reply.errorCode)), what);
        case 404:
            return failed(DownloadResult::NotFound, what);
        case 429:
            if (++waits > kRateLimitWaits) return failed(DownloadResult::RateLimited, what);
            if (!source.wait(rateLimitSeconds(reply.rateLimit))) return failed(DownloadResult::Stopped, {});
            continue;
        default:
            // Any other 4xx is final. Status 0 (no answer), 5xx and an incomplete 200 body fall
            // through to the retry count.
            if (reply.status != 0 && reply.status < 500) return failed(DownloadResult::HubFailed, what);
        }
        // When the attempts run out, a missing answer is reported as NoNetwork and a bad answer as
        // HubFailed.
        if (++attempts >= kAttemptsWithoutProgress)
            return failed(reply.status == 0 ? DownloadResult::NoNetwork : DownloadResult::HubFailed, what);
    }
}

}  // namespace

std::optional<std::uint64_t> freeSpaceAt(const fs::path& where) {
    std::error_code error;
    fs::path existing = where;
    while (!existing.empty() && !fs::exists(existing, error)) existing = existing.parent_path();
    const fs::space_info space = fs::space(existing.empty() ? where : existing, error);
    if (error) return std::nullopt;
    return space.available;
}

fs::path downloadFolderFor(const fs::path& downloads, const std::string& repo) {
    std::string name = repo;
    // Only the first slash is replaced: "org/name" becomes "org--name".
    if (const std::size_t slash = name.find('/'); slash != std::string::npos) name.replace(slash, 1, "--");
    return downloads / name;
}

DownloadResult downloadResultOf(FileResult result) {
    switch (result) {
    case FileResult::Done: return DownloadResult::Done;
    case FileResult::Stopped: return DownloadResult::Stopped;
    case FileResult::NoNetwork: return DownloadResult::NoNetwork;
    case FileResult::Stalled: return DownloadResult::Stalled;
    case FileResult::NotFound: return DownloadResult::NotFound;
    case FileResult::Gated: return DownloadResult::Gated;
    case FileResult::ChecksumMismatch: return DownloadResult::ChecksumMismatch;
    case FileResult::CannotWrite: return DownloadResult::CannotWrite;
    case FileResult::RateLimited: return DownloadResult::RateLimited;
    // Both of these, and anything not listed, are reported as a hub failure.
    case FileResult::HubFailed:
    case FileResult::RangesIgnored: break;
    }
    return DownloadResult::HubFailed;
}

DownloadOutcome downloadCheckpoint(const CheckpointDownload& download, HttpSource& source,
                                   const PartStoreMaker& makePart, const FreeSpace& freeSpace,
                                   const std::function<void(const DownloadProgress&)>& onProgress,
                                   const SourceMaker& makeSource) {
    std::error_code error;
    fs::create_directories(download.folder, error);
    if (error) return failed(DownloadResult::CannotWrite, download.folder.string());

    // An earlier run's list pins the commit its files came from.
    const fs::path listingPath = download.folder / kListingFile;
    std::string listing = readWhole(listingPath).value_or("");
    // A missing or unplannable listing leaves a problem, and the hub is asked instead. The listing
    // is saved only after it plans, so a bad answer is never kept.
    DownloadPlan plan = planDownload(listing);
    if (plan.problem != PlanProblem::None) {
        if (DownloadOutcome asked = fetchListing(download, source, listing); asked.result != DownloadResult::Done)
            return asked;
        plan = planDownload(listing);
        if (plan.problem != PlanProblem::None) return refused(plan);
        if (!writeWhole(listingPath, listing)) return failed(DownloadResult::CannotWrite, listingPath.string());
    }

    // What is there already: checked files under their names, parts beside them.
    DownloadProgress progress{0, plan.totalBytes()};
    std::vector<std::uint64_t> there;  // each file's bytes, in plan order
    for (const HubFile& file : plan.files) {
        there.push_back(bytesThere(download.folder, file));
        progress.done += there.back();
    }
    if (freeSpace) {
        const std::optional<std::uint64_t> free = freeSpace(download.folder);
        // Room is also kept for the model to be written later: total times modelShare. For
        // example, with a total of 1,000,000, 400,000 done and a modelShare of 0.5, the check
        // needs 1,100,000 bytes free. An unknown free space does not block the download.
        const auto model = static_cast<std::uint64_t>(static_cast<double>(progress.total) * download.modelShare);
        if (free && *free < progress.total - progress.done + model)
            return failed(DownloadResult::NoSpace, download.folder.string() + ": " + std::to_string(*free) + " bytes free");
    }
    if (onProgress) onProgress(progress);

    std::uint64_t fetchedTwice = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const HubFile& file = plan.files[i];
        const fs::path done = download.folder / file.name;
        if (sizeOf(done) != file.size) {
            const fs::path partPath = fs::path(done) += ".part";
            fs::create_directories(done.parent_path(), error);
            // heard reports the other files' bytes plus this file's current count, capped at its
            // size, so progress never counts a file twice or beyond its size.
            const std::uint64_t others = progress.done - there[i];  // what the other files have
            const auto heard = [&](std::uint64_t bytes) {
                progress.done = others + std::min(bytes, file.size);
                if (onProgress) onProgress(progress);
            };
            const std::string url = fileUrl(download.hub, download.repo, plan.commit, file.name);
            FileOutcome outcome;
            // With a source maker the file is fetched over several lanes; otherwise it is fetched
            // through the one given source into a single part store.
            if (makeSource) {
                outcome = downloadInLanes(file, url, makeSource, makePart, partPath, heard);
            } else {
                const std::unique_ptr<PartStore> part = makePart(partPath);
                outcome = downloadFile(file, url, source, *part, heard);
            }
            fetchedTwice += outcome.fetchedTwice;
            if (outcome.result != FileResult::Done)
                return failed(downloadResultOf(outcome.result), outcome.detail, fetchedTwice);
            // Only a Done outcome reaches the rename; a failure leaves the part file in place for
            // the next run to resume.
            fs::rename(partPath, done, error);
            if (error) return failed(DownloadResult::CannotWrite, done.string(), fetchedTwice);
            there[i] = file.size;
            progress.done = others + file.size;
        }
        // This check runs whether the index was just fetched or already there. A shard the index
        // names but the plan lacks refuses the download, reported as UnsafeName when its name
        // fails isSafeFileName.
        if (file.name == "model.safetensors.index.json") {
            const std::string stray = shardNotInPlan(plan, readWhole(done).value_or(""));
            if (!stray.empty()) {
                DownloadPlan strayShard = plan;
                strayShard.problem = isSafeFileName(stray) ? PlanProblem::ShardMissing : PlanProblem::UnsafeName;
                strayShard.detail = stray;
                return refused(strayShard);
            }
        }
    }
    return {DownloadResult::Done, PlanProblem::None, {}, fetchedTwice};
}
