// A large file in lanes side by side: each lane's stretch asked of a
// connection of its own and joined in order, a stop resumed lane by lane
// with nothing fetched twice, a host that ignores ranges served down one
// lane, and a joined file that fails its check fetched once more.

#include "model/download_lanes.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "tests/model/scripted_hub.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string contentOfSize(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

// Each connection a copy of one scripted hub; what each was asked is kept.
struct Connections {
    ScriptedHub hub;
    std::mutex lock;
    std::vector<std::string> asked;  // every connection's requests, sorted at the end
    std::vector<ScriptedHub*> open;

    SourceMaker maker() {
        return [this](std::function<bool()> alsoStop) -> std::unique_ptr<HttpSource> {
            struct Recorded : ScriptedHub {
                Connections* owner = nullptr;
                ~Recorded() override {
                    const std::lock_guard<std::mutex> guard(owner->lock);
                    owner->asked.insert(owner->asked.end(), asked.begin(), asked.end());
                }
            };
            auto copy = std::make_unique<Recorded>();
            static_cast<ScriptedHub&>(*copy) = hub;
            copy->owner = this;
            copy->stopped = std::move(alsoStop);
            return copy;
        };
    }
    std::vector<std::string> sortedAsked() {
        std::sort(asked.begin(), asked.end());
        return std::exchange(asked, {});
    }
};

}  // namespace

TEST(DownloadLanes, StretchesSideBySideJoinedResumedOrDownOneLane) {
    const std::string content = contentOfSize(1000);
    const std::string url = "https://hub/o/r/resolve/" + kScriptedCommit + "/model.safetensors";
    const HubFile file{"model.safetensors", content.size(), scriptedDigestOf(content)};
    const auto makePart = [](const fs::path& p) { return std::make_unique<FilePart>(p); };
    const std::string route = "/o/r/resolve/" + kScriptedCommit + "/model.safetensors";
    const std::uint64_t stretch = content.size() / kLanes;
    // Each lane's request for its stretch, as the connections record them, sorted.
    const auto requestsFrom = [&](const std::vector<std::uint64_t>& starts) {
        std::vector<std::string> requests;
        for (int lane = 0; lane < kLanes; ++lane) {
            const std::uint64_t end = lane + 1 == kLanes ? content.size() : stretch * (lane + 1);
            requests.push_back(route + (starts[lane] ? " from " + std::to_string(starts[lane]) : "") + " to " +
                               std::to_string(end));
        }
        std::sort(requests.begin(), requests.end());
        return requests;
    };
    std::vector<std::uint64_t> starts;
    for (int lane = 0; lane < kLanes; ++lane) starts.push_back(stretch * lane);
    const std::vector<std::string> everyStretch = requestsFrom(starts);
    const struct {
        const char* story;
        std::size_t stopAfter;      // bytes each lane's connection sends before a stop
        bool ignoresRanges;
        std::string digest;
        FileResult result;
        std::vector<std::string> asked;
    } cases[] = {
        {"side by side", SIZE_MAX, false, file.sha256, FileResult::Done, everyStretch},
        {"stopped part-way", 60, false, file.sha256, FileResult::Stopped, {}},
        {"resumed where each lane stopped", SIZE_MAX, false, file.sha256, FileResult::Done, {}},
        {"a host without ranges", SIZE_MAX, true, file.sha256, FileResult::Done, {}},
        {"a wrong digest, twice", SIZE_MAX, false, std::string(64, '0'), FileResult::ChecksumMismatch, {}},
    };
    TempFolder temp;
    std::vector<std::string> resumeAt;  // after the stop: each lane's next request
    for (const auto& c : cases) {
        Connections connections;
        connections.hub.answers.push_back({"/model.safetensors", {200, content}});
        connections.hub.pieceBytes = 7;
        connections.hub.stopAfter = c.stopAfter;
        connections.hub.ignoresRanges = c.ignoresRanges;
        const fs::path part = fs::path(widePath(temp.path())) / "model.safetensors.part";
        HubFile asked = file;
        asked.sha256 = c.digest;
        std::uint64_t heard = 0;
        const FileOutcome outcome = downloadInLanes(asked, url, connections.maker(), makePart, part,
                                                    [&](std::uint64_t bytes) { heard = bytes; }, 0);
        EXPECT_EQ(outcome.result, c.result) << c.story << ": " << outcome.detail;
        // Without ranges, what the first lane had comes again: nothing else ever does.
        if (!c.ignoresRanges) EXPECT_EQ(outcome.fetchedTwice, 0u) << c.story;
        const std::vector<std::string> requests = connections.sortedAsked();
        if (!c.asked.empty()) EXPECT_EQ(requests, c.asked) << c.story;
        if (!resumeAt.empty()) EXPECT_EQ(requests, std::exchange(resumeAt, {})) << c.story;
        if (c.result == FileResult::Done) {
            {
                std::ifstream joined(part, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(joined), {}), content) << c.story;
            }
            EXPECT_EQ(heard, content.size()) << c.story;
            EXPECT_EQ(laneBytesThere(part), content.size()) << c.story << ": the lanes' own files are gone";
            fs::remove(part);
        }
        if (c.result == FileResult::Stopped) {
            // One lane stopped, the others stop too; each resumes where its own file ends.
            std::vector<std::uint64_t> resumed;
            for (int lane = 0; lane < kLanes; ++lane) {
                std::error_code missing;  // a lane stopped before its first byte has no file
                const std::uint64_t there = fs::file_size(lanePartPath(part, lane), missing);
                resumed.push_back(stretch * lane + (missing ? 0 : there));
            }
            resumeAt = requestsFrom(resumed);
            EXPECT_LT(laneBytesThere(part), content.size()) << c.story;
        }
    }
}
