// A whole checkpoint from a scripted hub into a folder: the file list asked
// once and kept, so a later run resumes at the same commit; a repository
// refused before any of its files is fetched; the hub's answers told apart.

#include "model/checkpoint_download.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "tests/model/scripted_hub.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Bytes served by the scripted hub. The weight files are just 300 and 200 filler bytes, and the
// index maps a single tensor "t" to the only shard.
const std::map<std::string, std::string> kFiles = {
    {"config.json", R"({"d_model":384})"},
    {"vocab.json", R"({"a":0})"},
    {"model.safetensors", std::string(300, 'w')},
    {"model.safetensors.index.json", R"({"weight_map":{"t":"model-00001-of-00001.safetensors"}})"},
    {"model-00001-of-00001.safetensors", std::string(200, 's')},
    {"pytorch_model.bin", "pickle"},
};

// Defaults the contents to kFiles and forwards to the global hubWith, whose arguments come in a
// different order.
ScriptedHub hubWith(const std::vector<std::string>& names, Served listing = {},
                    const std::map<std::string, std::string>& contents = kFiles) {
    return ::hubWith(names, contents, std::move(listing));
}

}  // namespace

TEST(CheckpointDownload, TheFilesOfOneCommitOrWhyNot) {
    const std::vector<std::string> single = {"config.json", "vocab.json", "model.safetensors"};
    const std::vector<std::string> sharded = {"config.json", "vocab.json", "model.safetensors.index.json",
                                              "model-00001-of-00001.safetensors"};
    const struct {
        const char* story;
        ScriptedHub hub;
        DownloadResult result;
        // One request for the list plus one per file: 4 for the single-file layout, 5 for the
        // sharded one, and 1 whenever the list alone settles the result.
        std::size_t requests;  // the list and each file asked
        // The free space that the callback reports for the folder. 100 bytes is less than the 322
        // bytes of the single-file layout (15 + 7 + 300).
        std::optional<std::uint64_t> free = std::nullopt;
    } cases[] = {
        {"one weights file", hubWith(single), DownloadResult::Done, 4},
        {"an index and its shard", hubWith(sharded), DownloadResult::Done, 5},
        {"only pytorch_model.bin", hubWith({"config.json", "vocab.json", "pytorch_model.bin"}), DownloadResult::Refused, 1},
        {"gated", hubWith(single, {401, "", "GatedRepo"}), DownloadResult::Gated, 1},
        {"not there", hubWith(single, {401, "", "RepoNotFound"}), DownloadResult::NotFound, 1},
        {"no network", ScriptedHub{}, DownloadResult::NoNetwork, kAttemptsWithoutProgress},
        {"not enough room", hubWith(single), DownloadResult::NoSpace, 1, 100},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        ScriptedHub hub = c.hub;
        // Each case gets a new temporary folder, so no listing saved by an earlier case is reused.
        const CheckpointDownload download{"https://hub/", "o/r", "main", fs::path(widePath(temp.path())) / "o--r", 0.5};
        const auto outcome = downloadCheckpoint(download, hub, [](const fs::path& p) { return std::make_unique<FilePart>(p); },
                                                [&](const fs::path&) { return c.free; });
        EXPECT_EQ(outcome.result, c.result) << c.story << ": " << outcome.detail;
        EXPECT_EQ(hub.asked.size(), c.requests) << c.story;
        const bool saved = fs::exists(download.folder / "listing.json");
        // listing.json is kept only when the listing was accepted, which covers a finished
        // download and one stopped for lack of room.
        EXPECT_EQ(saved, c.result == DownloadResult::Done || c.result == DownloadResult::NoSpace) << c.story;
    }
}

TEST(CheckpointDownload, AStoppedDownloadResumesAtTheSameCommitAndAStrayShardIsRefused) {
    TempFolder temp;
    const CheckpointDownload download{"https://hub", "o/r", "main", downloadFolderFor(fs::path(widePath(temp.path())), "o/r")};
    const auto makePart = [](const fs::path& p) { return std::make_unique<FilePart>(p); };
    ScriptedHub first = hubWith({"config.json", "vocab.json", "model.safetensors"});
    // The first hub stops after 120 bytes, which is past the two small files and partway into the
    // weights.
    first.stopAfter = 120;
    DownloadProgress last;
    EXPECT_EQ(downloadCheckpoint(download, first, makePart, {}, [&](const DownloadProgress& p) { last = p; }).result,
              DownloadResult::Stopped);
    EXPECT_EQ(last.done, 120u);
    // The two small files come to 15 + 7 = 22 bytes, so the total is 22 + 300 = 322.
    const std::size_t small = kFiles.at("config.json").size() + kFiles.at("vocab.json").size();
    EXPECT_EQ(last.total, small + kFiles.at("model.safetensors").size());

    // The next run (the repository has moved on meanwhile) keeps to the first list.
    ScriptedHub second = hubWith({"config.json", "vocab.json", "model.safetensors"}, {200, "{\"sha\":\"moved\"}"});
    // The second run reads the saved listing and never asks the hub for a new one. It fetches only
    // the weights, at the saved commit, from byte 120 - 22 = 98.
    EXPECT_EQ(downloadCheckpoint(download, second, makePart, {}).result, DownloadResult::Done);
    EXPECT_EQ(second.asked, (std::vector<std::string>{"/o/r/resolve/" + kScriptedCommit + "/model.safetensors from " +
                                                      std::to_string(120 - small)}));
    std::ifstream weights(download.folder / "model.safetensors", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(weights), {}), kFiles.at("model.safetensors"));
    // Once the file is complete its part file is gone.
    EXPECT_FALSE(fs::exists(download.folder / "model.safetensors.part"));

    // An index naming a shard outside the folder: refused before any shard comes.
    std::map<std::string, std::string> contents = kFiles;
    // The index names a shard path that climbs out of the download folder.
    contents["model.safetensors.index.json"] = R"({"weight_map":{"t":"../../x.safetensors"}})";
    ScriptedHub stray = hubWith({"config.json", "vocab.json", "model.safetensors.index.json",
                                 "model-00001-of-00001.safetensors"}, {}, contents);
    // A separate folder, so the listing saved for the first download is not picked up.
    const CheckpointDownload elsewhere{"https://hub", "o/r", "main", fs::path(widePath(temp.path())) / "stray"};
    const DownloadOutcome outcome = downloadCheckpoint(elsewhere, stray, makePart, {});
    EXPECT_EQ(outcome.result, DownloadResult::Refused);
    EXPECT_EQ(outcome.problem, PlanProblem::UnsafeName);
    EXPECT_EQ(outcome.detail, "../../x.safetensors");
    EXPECT_EQ(stray.asked.size(), 4u) << "the list, config, vocabulary and index; no shard";
}
