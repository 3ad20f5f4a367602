// The transcription service over the real engine and scripted models: what a
// dictation gets back, exactly, including the failures a user can meet.

#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diag/encoding.h"
#include "diag/folders.h"
#include "diag/log.h"
#include "engine/model_location.h"
#include "engine/transcription_service.h"
#include "tests/engine/model_files.h"
#include "tests/support/temp_folder.h"
#include "tools/testmodel/test_model.h"

namespace {

// 24000 samples of a sine wave with amplitude 0.3 that advances 0.07 radians per sample.
std::vector<float> speechLikeTake() {
    std::vector<float> samples(24000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.07f);
    return samples;
}

// Each transcribe call builds a fresh service over the real velto engine and blocks until the
// result callback fires. SetUp sends the log into a temporary folder so that log() reads only this
// test's lines.
class EngineService : public ::testing::Test {
protected:
    void SetUp() override { initLogIn(logFolder.path()); }

    TranscribeResult transcribe(const std::wstring& model) {
        // Two threads: the text does not depend on the count, the test's time does.
        TranscriptionService service({[model] { return fileExists(model) ? model : std::wstring(); }, nullptr, 2, &veltoEngine()});
        std::promise<TranscribeResult> delivered;
        service.submit(speechLikeTake(), [&](TranscribeResult result) { delivered.set_value(std::move(result)); });
        // get() has no timeout, so a callback that never fires hangs the test.
        return delivered.get_future().get();
    }

    // Returns the whole log file as one narrow string.
    std::string log() { return readFile(logFilePath()); }

    TempFolder logFolder;
};

// Turns a narrow path string into the wide form that the locator expects.
std::wstring wide(const std::string& path) { return widePath(std::filesystem::path(path)); }

}  // namespace

// Besides the exact text and a positive time, the test looks for the CPU load line, the warm-up
// line and lines coming from the library itself.
TEST_F(EngineService, ScriptedModelGivesItsExactText) {
    const TranscribeResult result = transcribe(wide(testmodels::scripted()));
    EXPECT_EQ(result.error, L"");
    EXPECT_EQ(result.text, fromUtf8(testmodels::kSentence));
    EXPECT_GT(result.seconds, 0.0);
    const std::string lines = log();
    EXPECT_NE(lines.find(" model yuklandi: CPU, "), std::string::npos) << lines;
    EXPECT_NE(lines.find(" isitish tugadi: "), std::string::npos);
    EXPECT_NE(lines.find(" whisper: "), std::string::npos) << "the library's own messages reach the log";
}

// A model scripted to emit only whitespace, and the silence model, must both give empty text with
// no error.
TEST_F(EngineService, NothingRecognisableIsAnEmptyTextNotAnError) {
    const std::string blanks = (testmodels::folder() / "blanks.bin").string();
    ModelHeader header;
    ASSERT_TRUE(presetHeader("micro", header));
    // writeScriptedModel returns an empty string when it succeeds.
    ASSERT_EQ(writeScriptedModel(blanks, header, " \n\t\r\n "), "");
    for (const std::string& model : {blanks, testmodels::silence()}) {
        const TranscribeResult result = transcribe(wide(model));
        EXPECT_EQ(result.error, L"") << model;
        EXPECT_EQ(result.text, L"") << model;
    }
}

// A corrupt file fails on the GPU, is retried on the CPU and fails there too. The log must show
// the library's reason for both failures and the velto_load return code of 1, on lines ending in
// CRLF.
TEST_F(EngineService, MissingAndCorruptModels) {
    const TranscribeResult missing = transcribe(wide((testmodels::folder() / "absent.bin").string()));
    EXPECT_EQ(missing.error, kModelMissingText);

    // The magic bytes followed by only two bytes, enough to reach the header-truncated error.
    const std::string corrupt = testmodels::writeBytes("corrupt.bin", {'l', 'm', 'g', 'g', 1, 2});
    const TranscribeResult broken = transcribe(wide(corrupt));
    EXPECT_EQ(broken.error, L"Model yuklanmadi. Fayl buzilgan bo'lishi mumkin \u2014\nilovani qayta o'rnating.");
    EXPECT_EQ(broken.text, L"");
    // A failed load reports zero seconds and no text.
    EXPECT_EQ(broken.seconds, 0.0);
    const std::string lines = log();
    EXPECT_NE(lines.find(" XATO: model fayli topilmadi\r\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" GPU'da yuklanmadi (invalid model file: header truncated) \xE2\x80\x94 CPU'ga o'tilmoqda\r\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(" XATO: velto_load = 1 (invalid model file: header truncated)\r\n"), std::string::npos);
}

// Four threads race to call instance(), and every one of them must get the same object.
TEST(ServiceInstance, OnePerProcessCreatedOnce) {
    std::vector<TranscriptionService*> seen(4, nullptr);
    std::vector<std::thread> callers;
    // Each thread writes only its own slot, so the vector needs no lock.
    for (auto& slot : seen) callers.emplace_back([&slot] { slot = &TranscriptionService::instance(); });
    for (std::thread& caller : callers) caller.join();
    for (TranscriptionService* service : seen) EXPECT_EQ(service, seen[0]);
    // Works like any other; destroyed (stopped and joined) when the process ends.
    std::promise<TranscribeResult> delivered;
    // An empty take is answered with an error message instead of text, within ten seconds.
    TranscriptionService::instance().submit({}, [&](TranscribeResult result) { delivered.set_value(std::move(result)); });
    std::future<TranscribeResult> got = delivered.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(got.get().error, L"Ovoz yozilmadi");
}
