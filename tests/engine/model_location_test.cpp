/*
 * Tests how the model file is found and where a downloaded model should be written, and how the
 * transcription service reacts when the model is absent, has a non-ASCII path or is deleted after
 * loading. The candidate order is the program folder's models subfolder, then the program folder
 * itself, then the local folder's models subfolder. The lookup tests add files one at a time so
 * that each new file is one that comes earlier in that order. The service tests build a
 * TranscriptionService around a locator lambda and a fake engine, then read the delivered results,
 * the log and the engine's recorded load paths.
 */
#include "engine/model_location.h"

#include <filesystem>

#include "diag/encoding.h"
#include "diag/folders.h"
#include "tests/engine/service_fixture.h"

namespace {

// One-character wide string holding the platform path separator, used to build the expected paths
// by hand.
const std::wstring kSep(1, kPathSeparator);

// Builds folder + separator + "models" + separator + model file name. For example, "E" gives
// "E/models/<name>" where the separator is '/'.
std::wstring inModels(const std::wstring& folder) { return folder + kSep + L"models" + kSep + kModelFileName; }
std::wstring beside(const std::wstring& folder) { return folder + kSep + kModelFileName; }

}  // namespace

// An empty program folder still takes its two slots, as empty strings, so the local candidate
// always stays at index 2.
TEST(ModelLocation, CandidatesInOrder) {
    const auto candidates = modelCandidates(L"E", L"L");
    EXPECT_EQ(candidates[0], inModels(L"E"));
    EXPECT_EQ(candidates[1], beside(L"E"));
    EXPECT_EQ(candidates[2], inModels(L"L"));
    const auto noExe = modelCandidates(L"", L"L");
    EXPECT_EQ(noExe[0], L"");
    EXPECT_EQ(noExe[1], L"");
    EXPECT_EQ(noExe[2], inModels(L"L"));
}

// Only files are created here, never folders, so each step checks that a candidate earlier in the
// order takes over from a later one.
TEST(ModelLocation, FirstExistingFileWins) {
    TempFolder temp;
    const std::wstring exe = temp / L"app", local = temp / L"local";
    // Nothing exists yet, so the lookup gives an empty string.
    EXPECT_EQ(findModelFileIn(exe, local), L"");

    ASSERT_TRUE(writeFile(inModels(local), "m"));
    EXPECT_EQ(findModelFileIn(exe, local), inModels(local));  // only the local folder has it
    // An empty program folder skips straight to the local candidate.
    EXPECT_EQ(findModelFileIn(L"", local), inModels(local));

    ASSERT_TRUE(writeFile(beside(exe), "m"));
    EXPECT_EQ(findModelFileIn(exe, local), beside(exe));

    ASSERT_TRUE(writeFile(inModels(exe), "m"));
    EXPECT_EQ(findModelFileIn(exe, local), inModels(exe));  // models beats beside
}

// A directory sitting at a candidate's exact path is passed over, so the lookup reaches the local
// file.
TEST(ModelLocation, AFolderNamedLikeTheModelDoesNotCount) {
    TempFolder temp;
    const std::wstring exe = temp / L"app";
    // Creates directories at both program-folder candidate paths, the same paths the model file
    // would have.
    std::filesystem::create_directories(fsPath(inModels(exe)));
    std::filesystem::create_directories(fsPath(beside(exe)));
    EXPECT_EQ(findModelFileIn(exe, L""), L"");
    ASSERT_TRUE(writeFile(inModels(temp / L"local"), "m"));
    EXPECT_EQ(findModelFileIn(exe, temp / L"local"), inModels(temp / L"local"));
}

// A folder that cannot be made (a file has its name) or a part file that
// cannot be written (a folder has its name) takes a candidate out.
TEST(ModelLocation, APickedModelGoesToTheFirstWritablePlaceThatWouldBeFound) {
    TempFolder temp;
    const std::wstring exe = temp / L"app", local = temp / L"local";
    // The first call creates the models folder and probes it with a ".part" file that it does not
    // leave behind.
    EXPECT_EQ(writableModelTargetIn(exe, local), inModels(exe));
    EXPECT_FALSE(std::filesystem::exists(fsPath(inModels(exe) + L".part")));

    std::filesystem::remove_all(fsPath(exe + kSep + L"models"));  // made by the first call
    // A regular file named "models" means the folder cannot be created, so the target moves to the
    // next candidate.
    ASSERT_TRUE(writeFile(exe + kSep + L"models", "not a folder"));
    EXPECT_EQ(writableModelTargetIn(exe, local), beside(exe));
    // A directory at the part-file path means the part file cannot be written beside the program,
    // so the target moves on to the local folder.
    std::filesystem::create_directories(fsPath(beside(exe) + L".part"));
    EXPECT_EQ(writableModelTargetIn(exe, local), inModels(local));
    // With the model in use beside the program, the local folder's file would
    // never be found.
    ASSERT_TRUE(writeFile(beside(exe), "m"));
    // An empty string means no place qualifies.
    EXPECT_EQ(writableModelTargetIn(exe, local), L"");
}

// The locator lambda is called for each job, so the missing model is reported once per job and the
// engine is never asked to load.
TEST_F(ServiceTest, MissingModelIsReportedUntilItAppears) {
    const std::wstring install = folder / L"empty-install";
    Collected got;
    TranscriptionService service({[install] { return findModelFileIn(install, L""); }, &clock, 0, &fakeengine::engine()});
    // One second of constant 0.1 samples at the recognition rate.
    service.submit(std::vector<float>(kRecognitionRate, 0.1f), got.callback());
    ASSERT_TRUE(eventually([&] { return got.count() == 1; }));
    EXPECT_EQ(got.results[0].error, kModelMissingText);
    EXPECT_EQ(logCount(L"XATO: model fayli topilmadi"), 1u);
    EXPECT_TRUE(fakeengine::calls().loadPaths.empty());

    // Placed while the program runs: found by the next job, no restart.
    ASSERT_TRUE(writeFile(beside(install), "m"));
    service.submit(std::vector<float>(kRecognitionRate, 0.1f), got.callback());
    ASSERT_TRUE(eventually([&] { return got.count() == 2; }));
    EXPECT_EQ(got.results[1].error, L"");
    EXPECT_EQ(got.results[1].text, L"Salom dunyo");
    // The engine receives the path encoded as UTF-8.
    EXPECT_EQ(fakeengine::calls().loadPaths.at(0), toUtf8(beside(install)));
}

TEST_F(ServiceTest, CyrillicInstallFolder) {
    const std::wstring install = folder / L"\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B Vornika";
    ASSERT_TRUE(writeFile(inModels(install), "m"));
    const TranscribeResult result =
        transcribeOnce(std::vector<float>(kRecognitionRate, 0.1f), {[install] { return findModelFileIn(install, L""); }, &clock, 0, &fakeengine::engine()});
#ifdef _WIN32
    // The engine gets the short ASCII form; the log shows the full path.
    ASSERT_EQ(result.error, L"");
    // The path the engine got is checked to be pure ASCII and equal to toAsciiPath of the real
    // path, while the log line keeps the wide path with its " (GPU)" suffix.
    const std::string handed = fakeengine::calls().loadPaths.at(0);
    EXPECT_TRUE(isAsciiText(fromUtf8(handed))) << handed;
    EXPECT_EQ(handed, toAsciiPath(inModels(install)));
    EXPECT_EQ(logCount(L"model yuklanmoqda: " + inModels(install) + L" (GPU)"), 1u);
#else
    // A volume without short names.
    EXPECT_EQ(result.error,
              L"Model yo'lida qo'llab-quvvatlanmaydigan belgilar bor.\nIlovani lotin harfli papkaga o'rnating.");
    // The log records the path that could not be prepared, and no load is attempted.
    EXPECT_EQ(logCount(L"XATO: model yo'li C uchun tayyorlanmadi: " + inModels(install)), 1u);
    EXPECT_TRUE(fakeengine::calls().loadPaths.empty());
#endif
}

// A model that is already loaded keeps serving after its file is deleted; the missing file only
// shows up once the service has unloaded and must load again.
TEST_F(ServiceTest, DeletingTheLoadedModelMattersOnlyAtTheNextLoad) {
    Collected got;
    TranscriptionService service(surroundings());
    service.submit(std::vector<float>(kRecognitionRate, 0.1f), got.callback());
    ASSERT_TRUE(eventually([&] { return got.count() == 1; }));
    std::filesystem::remove(fsPath(modelPath()));
    service.submit(std::vector<float>(kRecognitionRate, 0.1f), got.callback());
    ASSERT_TRUE(eventually([&] { return got.count() == 2; }));
    EXPECT_EQ(got.results[1].error, L"");
    // unloadSoon together with a ten-second advance of the fake clock triggers the unload;
    // eventually then polls until it has happened.
    service.unloadSoon();
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(eventually([&] { return !service.modelIsLoaded(); }));
    service.submit(std::vector<float>(kRecognitionRate, 0.1f), got.callback());
    ASSERT_TRUE(eventually([&] { return got.count() == 3; }));
    // The third job has to load again, finds no file and reports the missing-model text.
    EXPECT_EQ(got.results[2].error, kModelMissingText);
}
