// Models picked in the settings window: whisper files checked and copied,
// checkpoint folders converted, on a thread of their own, stoppable; and
// models fetched from a hub.

#include "model/model_import.h"

#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "model/model_fetch.h"
#include "model/model_worker.h"
#include "model/model_info.h"
#include "tests/engine/model_files.h"
#include "tests/model/checkpoint_writer.h"
#include "tests/model/scripted_hub.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Turns a wide path into the UTF-8 string that importModel and the checkpoint writer take, so the
// non-ASCII folder names used here reach them as real paths.
std::string u8(const std::wstring& path) { return utf8Of(fsPath(path)); }

}  // namespace

TEST(ModelImport, EachKindOfPickBecomesTheModelOrLeavesItAlone) {
    TempFolder work;
    const std::string folder = u8(work / L"Модель");
    // An empty string from the writer means the checkpoint folder was written; everything after
    // this depends on it.
    ASSERT_EQ(writeCheckpointFrom(testmodels::scripted(), folder, {}), "");
    const std::string text = testmodels::writeBytes("notes.bin", {'h', 'i'});
    const std::string target = u8(work / L"ggml-veltostt.bin");
    // The cases run in order against one target, so each sees what the one before left. The first
    // expects no target yet, and the third, which imports the target onto itself, expects the f16
    // written by the second.
    const struct {
        std::string chosen;
        int exitCode;
        const char* type;  // of the target afterwards
    } cases[] = {
        {text, kConvertBadInput, nullptr},
        {testmodels::scripted(), 0, "f16"},
        {target, 0, "f16"},  // the model in use itself
        {folder + "/config.json", 0, "q8_0"},
        {testmodels::scriptedAs(WeightType::Q5_0), 0, "q5_0"},
        {folder, 0, "q8_0"},
    };
    for (const auto& c : cases) {
        const ConvertOutcome outcome = importModel(c.chosen, target);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.chosen << ": " << outcome.error;
        // A failed pick must leave no target. A good one is checked by the weight type read back
        // from the file's header, so picking the folder or its config.json both give q8_0.
        if (c.type) EXPECT_EQ(weightTypeOfFile(describeModelFile(target).header.ftype), c.type) << c.chosen;
        else EXPECT_FALSE(fs::exists(pathOf(target))) << c.chosen;
        EXPECT_FALSE(fs::exists(pathOf(target + ".part")));
    }
    EXPECT_EQ(modelSourceOf(pathOf(folder)), ModelSource::CheckpointFolder);
}

TEST(ModelImport, RunsInTheBackgroundOneAtATimeAndStops) {
    TempFolder work;
    const std::string folder = u8(work / L"checkpoint"), target = u8(work / L"model.bin");
    ASSERT_EQ(writeCheckpointFrom(testmodels::scripted(), folder, {}), "");
    ModelWorker worker;
    std::vector<double> shares;
    const auto importing = [&](std::string into, std::function<void()> onShare) {
        // The job holds the target and the extra hook by value because it runs on the worker
        // thread after importing has returned. Its progress callback records each share and
        // continues only while the stop flag is clear.
        return std::function<ConvertOutcome(const std::atomic<bool>&)>([&, into, onShare](const std::atomic<bool>& stop) {
            return importModel(folder, into, [&, onShare](double share) {
                shares.push_back(share);
                if (onShare) onShare();
                return !stop.load();
            });
        });
    };
    std::promise<ConvertOutcome> finished;
    ASSERT_TRUE(worker.start(importing(target, {}),
                             std::function<void(const ConvertOutcome&)>([&](const ConvertOutcome& outcome) {
                                 // By the time the finish callback runs, running() must already
                                 // report false.
                                 EXPECT_FALSE(worker.running());
                                 finished.set_value(outcome);
                             })));
    // A second start while the first job is held is expected to be refused.
    EXPECT_FALSE(worker.start(importing(target, {}), std::function<void(const ConvertOutcome&)>{}));
    EXPECT_EQ(finished.get_future().get().exitCode, 0);
    ASSERT_FALSE(shares.empty());
    // The future's get above orders these reads after the worker's writes. The shares must rise
    // and end at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);

    std::promise<ConvertOutcome> stopped;
    // The first share calls stop(), so that same callback returns false, and the import ends with
    // kConvertStopped and writes no output file.
    ASSERT_TRUE(worker.start(importing(u8(work / L"other.bin"), [&] { worker.stop(); }),
                             std::function<void(const ConvertOutcome&)>(
                                 [&](const ConvertOutcome& outcome) { stopped.set_value(outcome); })));
    EXPECT_EQ(stopped.get_future().get().exitCode, kConvertStopped);
    EXPECT_FALSE(fs::exists(pathOf(u8(work / L"other.bin"))));
    EXPECT_FALSE(worker.running());
}

// A model from a hub: downloaded into its folder, converted, and the folder
// deleted unless it is kept or a stopped conversion can still use it.
TEST(ModelFetch, TheCheckpointGoesOnceItGaveAModelOrCannotGiveOne) {
    TempFolder work;
    const fs::path served = fsPath(work / L"served"), broken = fsPath(work / L"broken");
    ASSERT_EQ(writeCheckpointFrom(testmodels::scripted(), utf8Of(served), {}), "");
    fs::copy(served, broken);
    // The broken copy keeps every weight file but gets an empty config.json, which conversion
    // reports as BadConfig even though the download still succeeds.
    std::ofstream(broken / "config.json", std::ios::trunc) << "{}";
    const struct {
        const char* story;
        fs::path repository;
        bool keep;
        bool stopWhileConverting;
        int exitCode;
        ConvertProblem problem;
        bool folderStays;
    } cases[] = {
        {"converted", served, false, false, 0, ConvertProblem::None, false},
        {"kept", served, true, false, 0, ConvertProblem::None, true},
        {"not a whisper checkpoint", broken, false, false, kConvertBadInput, ConvertProblem::BadConfig, false},
        {"stopped while converting", served, false, true, kConvertStopped, ConvertProblem::None, true},
    };
    for (const auto& c : cases) {
        ScriptedHub hub = hubServing(c.repository);
        hub.pieceBytes = 1 << 16;
        ModelFetch fetch;
        fetch.download = {"https://hub", "o/r", "main", fsPath(work / L"downloads") / "o--r", kConvertedModelShare};
        fetch.target = u8(work / L"model.bin");
        fetch.keepCheckpoint = c.keep;
        bool converting = false;
        const FetchOutcome outcome = fetchModel(
            fetch, hub, [](const fs::path& p) { return std::make_unique<FilePart>(p); }, {},
            [&] { return c.stopWhileConverting && converting; },
            [&](const FetchProgress& p) { converting = converting || p.converting; });
        EXPECT_EQ(outcome.download.result, DownloadResult::Done) << c.story << ": " << outcome.download.detail;
        EXPECT_EQ(outcome.convert.exitCode, c.exitCode) << c.story << ": " << outcome.convert.error;
        EXPECT_EQ(outcome.convert.problem, c.problem) << c.story;
        // The folder survives only when it is kept or when a stopped conversion may still use it;
        // the model exists only after a successful conversion.
        EXPECT_EQ(fs::exists(fetch.download.folder), c.folderStays) << c.story;
        EXPECT_EQ(fs::exists(pathOf(fetch.target)), c.exitCode == 0) << c.story;
        // Every case uses the same folder and target, so both are removed before the next case;
        // errors are ignored because either may be absent.
        std::error_code ignored;
        fs::remove_all(fetch.download.folder, ignored);
        fs::remove(pathOf(fetch.target), ignored);
    }
}
