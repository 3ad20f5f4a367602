#include "model/download_file.h"

#include <algorithm>
#include <charconv>

namespace {

FileOutcome ended(FileResult result, int status, std::string detail, std::uint64_t fetchedTwice) {
    return {result, status, std::move(detail), fetchedTwice};
}

}  // namespace

FileResult unauthorisedResult(std::string_view errorCode) {
    if (errorCode == "RepoNotFound" || errorCode == "EntryNotFound" || errorCode == "RevisionNotFound")
        return FileResult::NotFound;
    return FileResult::Gated;
}

int rateLimitSeconds(std::string_view header) {
    const std::size_t at = header.find("t=");
    if (at == std::string_view::npos) return 60;
    int seconds = 0;
    const char* first = header.data() + at + 2;
    const auto [end, error] = std::from_chars(first, header.data() + header.size(), seconds);
    if (error != std::errc() || end == first || seconds < 0) return 60;
    return std::min(seconds, kLongestRateLimitWait);
}

FileOutcome downloadFile(const HubFile& file, const std::string& url, HttpSource& source, PartStore& part,
                         const std::function<void(std::uint64_t)>& onProgress, std::optional<LaneOf> lane) {
    const std::uint64_t offset = lane ? lane->offset : 0;
    int idleAttempts = 0;     // attempts since the last byte arrived
    int waits = 0;            // rate limits waited out
    bool retriedCheck = false;  // a file that failed its check is fetched once more
    std::uint64_t fetchedTwice = 0;
    int lastStatus = 0;
    while (true) {
        std::uint64_t have = part.size();
        if (have > file.size && !part.clear()) return ended(FileResult::CannotWrite, lastStatus, file.name, fetchedTwice);
        have = part.size();
        if (have == file.size) {
            // All there: checked before anyone uses it.
            const bool sizeOk = part.size() == file.size;
            const bool shaOk = file.sha256.empty() || part.sha256() == file.sha256;
            if (sizeOk && shaOk) return ended(FileResult::Done, lastStatus, {}, fetchedTwice);
            if (retriedCheck || !part.clear())
                return ended(FileResult::ChecksumMismatch, lastStatus, file.name + ": sha256 differs", fetchedTwice);
            retriedCheck = true;
            continue;
        }
        if (idleAttempts >= kAttemptsWithoutProgress) {
            const FileResult why = lastStatus == 0                           ? FileResult::NoNetwork
                                   : lastStatus == 200 || lastStatus == 206 ? FileResult::Stalled
                                                                            : FileResult::HubFailed;
            return ended(why, lastStatus, file.name + ": no progress", fetchedTwice);
        }

        HttpReply reply;
        bool writeFailed = false;
        bool restarted = false;
        bool rangesIgnored = false;
        bool full = false;  // all the bytes asked for are there; the rest of a body is a later lane's
        const std::uint64_t before = have;
        std::uint64_t inPart = have;  // counted here: no file system call for each piece
        const auto wanted = [&](const HttpReply& answer) {
            if (answer.status == 200 && offset > 0) {  // the whole file, not the stretch
                rangesIgnored = true;
                return false;
            }
            if (answer.status == 200 && have > 0) {
                // The range was not honoured: the body starts from zero again.
                fetchedTwice += have;
                restarted = true;
                inPart = 0;
                if (!part.clear()) writeFailed = true;
                return !writeFailed;
            }
            if (answer.status == 206 && answer.rangeStart != offset + have) {
                restarted = true;
                return false;
            }
            return answer.status == 200 || answer.status == 206;
        };
        const auto piece = [&](std::string_view bytes) {
            const std::uint64_t room = file.size - std::min(file.size, inPart);
            full = bytes.size() >= room;
            const std::string_view kept = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size())));
            if (!part.append(kept)) {
                writeFailed = true;
                return false;
            }
            inPart += kept.size();
            if (onProgress) onProgress(inPart);
            return !full;
        };
        // A lane asks for its own stretch only: the next lane's bytes are not sent twice.
        const ByteRange range(offset + have, lane ? offset + file.size : 0);
        const BodyEnd end = source.get(url, range, reply, wanted, piece);
        lastStatus = reply.status;
        if (writeFailed) return ended(FileResult::CannotWrite, lastStatus, file.name, fetchedTwice);
        if (rangesIgnored) return ended(FileResult::RangesIgnored, 200, file.name + ": ranges not honoured", fetchedTwice);
        if (end == BodyEnd::Stopped && !full) return ended(FileResult::Stopped, lastStatus, file.name, fetchedTwice);
        const std::uint64_t now = part.size();
        if (now > before || (restarted && now > 0)) idleAttempts = 0;
        else ++idleAttempts;

        switch (reply.status) {
        case 200:
        case 206:
            if (reply.status == 206 && reply.rangeStart != offset + before && !part.clear())
                return ended(FileResult::CannotWrite, lastStatus, file.name, fetchedTwice);
            continue;  // complete, cut or restarted: the top of the loop sees how much is there
        case 416:      // nothing left after the range asked: the check decides
            if (part.size() != file.size && !part.clear())
                return ended(FileResult::CannotWrite, lastStatus, file.name, fetchedTwice);
            continue;
        case 401:
            return ended(unauthorisedResult(reply.errorCode), 401, file.name + ": " + reply.errorCode, fetchedTwice);
        case 403:  // a storage link that has expired: the hub's address gives a fresh one
            continue;
        case 404:
            return ended(FileResult::NotFound, 404, file.name + ": " + reply.errorCode, fetchedTwice);
        case 429:
            idleAttempts = 0;
            if (++waits > kRateLimitWaits) return ended(FileResult::RateLimited, 429, file.name, fetchedTwice);
            if (!source.wait(rateLimitSeconds(reply.rateLimit)))
                return ended(FileResult::Stopped, 429, file.name, fetchedTwice);
            continue;
        case 0:
            continue;  // counted as an attempt without progress
        default:
            if (reply.status >= 500) continue;
            return ended(FileResult::HubFailed, reply.status, file.name + ": HTTP " + std::to_string(reply.status),
                         fetchedTwice);
        }
    }
}
