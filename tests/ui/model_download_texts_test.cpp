// What the user reads about a model download: each failure in its own words
// with the model in use kept and the detail for whoever helps; the
// progress line's numbers; the sizes.

#include "ui/model_download_texts.h"

#include <set>

#include <gtest/gtest.h>

#include "diag/encoding.h"
#include "tests/ui/model_failures.h"
#include "ui/settings_form.h"

// Collects one failing outcome for each listing problem under Refused, each failing download
// result, each conversion problem after a finished download, and a conversion that cannot write: 7
// + 9 + 8 + 1 = 25 outcomes, each with the detail "detail".
std::vector<FetchOutcome> everyModelFailure() {
    std::vector<FetchOutcome> failures;
    // The problem defaults to None for results that are not a refused listing; the last field is
    // 0.
    const auto failed = [](DownloadResult result, PlanProblem problem = PlanProblem::None) {
        FetchOutcome outcome;
        outcome.download = {result, problem, "detail", 0};
        return outcome;
    };
    for (const PlanProblem problem : {PlanProblem::NotAListing, PlanProblem::OnlyPytorch, PlanProblem::NoWeights,
                                      PlanProblem::NoConfig, PlanProblem::NoVocabulary, PlanProblem::UnsafeName,
                                      PlanProblem::ShardMissing})
        failures.push_back(failed(DownloadResult::Refused, problem));
    for (const DownloadResult result :
         {DownloadResult::NoNetwork, DownloadResult::Stalled, DownloadResult::NotFound, DownloadResult::Gated,
          DownloadResult::RateLimited, DownloadResult::ChecksumMismatch, DownloadResult::NoSpace,
          DownloadResult::CannotWrite, DownloadResult::HubFailed})
        failures.push_back(failed(result));
    for (const ConvertProblem problem :
         {ConvertProblem::None, ConvertProblem::NotWhisperFile, ConvertProblem::UnsupportedFile,
          ConvertProblem::OnlyPytorch, ConvertProblem::NoConfig, ConvertProblem::BadConfig,
          ConvertProblem::BadVocabulary, ConvertProblem::NoWeights}) {
        // A download that finished, then a conversion that failed on bad input, once per problem,
        // None included.
        FetchOutcome converted = failed(DownloadResult::Done);
        converted.convert = {kConvertBadInput, "detail", problem};
        failures.push_back(converted);
    }
    FetchOutcome unwritten = failed(DownloadResult::Done);
    // The conversion's problem is left to its default here.
    unwritten.convert = {kConvertCannotWrite, "detail"};
    failures.push_back(unwritten);
    return failures;
}

namespace {

// The reason is the text before the first blank line; with no blank line, find gives npos and the
// whole text is returned.
std::wstring reasonOf(const std::wstring& text) { return text.substr(0, text.find(L"\n\n")); }

FetchOutcome downloadFailure(DownloadResult result, PlanProblem problem = PlanProblem::None) {
    FetchOutcome outcome;
    // The detail mixes a path with Cyrillic so the test sees it reach the end of the wide text
    // unchanged.
    outcome.download = {result, problem, "C:/Модель: detail", 0};
    return outcome;
}

FetchOutcome conversionFailure(int exitCode, ConvertProblem problem) {
    FetchOutcome outcome;
    outcome.convert = {exitCode, "C:/Модель: detail", problem};
    return outcome;
}

}  // namespace

TEST(ModelFailureTexts, EachSaysWhatToDoKeepsTheModelAndEndsWithTheDetail) {
    const struct {
        FetchOutcome outcome;
        const wchar_t* mentions;  // what the user must learn from it
    } cases[] = {
        {downloadFailure(DownloadResult::Refused, PlanProblem::OnlyPytorch), L"pytorch_model.bin"},
        {downloadFailure(DownloadResult::Refused, PlanProblem::NoConfig), L"config.json"},
        {downloadFailure(DownloadResult::Refused, PlanProblem::NotAListing), L"\"Umumiy\""},
        {downloadFailure(DownloadResult::NoNetwork), L"mirror"},
        {downloadFailure(DownloadResult::Stalled), L"davom etadi"},
        {downloadFailure(DownloadResult::Gated), L"ruxsat"},
        {downloadFailure(DownloadResult::RateLimited), L"kutish"},
        {downloadFailure(DownloadResult::NoSpace), L"joy"},
        {downloadFailure(DownloadResult::NotFound), L"egasi/nomi"},
        {conversionFailure(kConvertBadInput, ConvertProblem::NoConfig), L"config.json"},
        {conversionFailure(kConvertBadInput, ConvertProblem::UnsupportedFile), L"F32"},
        {conversionFailure(kConvertBadInput, ConvertProblem::OnlyPytorch), L"safetensors"},
        {conversionFailure(kConvertCannotWrite, ConvertProblem::None), L"joy"},
    };
    for (const auto& c : cases) {
        const std::wstring text = downloadFailureText(c.outcome);
        // The hint must be in the reason itself, not only in the detail that follows it.
        EXPECT_NE(reasonOf(text).find(c.mentions), std::wstring::npos) << toUtf8(text);
        EXPECT_NE(text.find(L"\n\nHozirgi model o'zgarmadi.\n\n"), std::wstring::npos) << toUtf8(text);
        EXPECT_TRUE(text.ends_with(L"C:/Модель: detail")) << toUtf8(text);
    }
    // Told apart: only a bad listing's two kinds (unsafe names, a shard missing) share their words.
    std::set<std::wstring> reasons;
    const std::vector<FetchOutcome> failures = everyModelFailure();
    for (const FetchOutcome& outcome : failures) reasons.insert(reasonOf(downloadFailureText(outcome)));
    // With 25 outcomes, 24 distinct reasons are expected; any further shared reason lowers the
    // count and fails.
    EXPECT_EQ(reasons.size(), failures.size() - 1);
}

TEST(ModelDownloadTexts, ProgressAndSizesAsTheUserReadsThem) {
    DownloadPace pace;
    EXPECT_EQ(downloadProgressText(pace), L"Fayllar ro'yxati olinmoqda\u2026");
    pace.add(100'000'000, 500'000'000, 10.0);  // an earlier run's bytes: not speed
    // MB here is 10^6 bytes with a decimal comma: 100'000'000 of 500'000'000 shows as 100,0 /
    // 500,0.
    EXPECT_EQ(downloadProgressText(pace), L"Yuklanmoqda: 100,0 / 500,0 MB");
    pace.add(140'000'000, 500'000'000, 14.0);
    // Speed counts from the first add: (140 − 100) MB over 14 − 10 s is 10,0 MB/s, and the 360 MB
    // left take 36 s, shown as 0:36.
    EXPECT_EQ(downloadProgressText(pace), L"Yuklanmoqda: 140,0 / 500,0 MB \u00b7 10,0 MB/s \u00b7 0:36 qoldi");
    pace.add(140'050'000, 90'000'000'000, 14.5);
    // Still from the first add: 40,05 MB over 4,5 s is 8,9 MB/s; (90000 − 140,05) MB / 8,9 ≈
    // 10096,6 s, shown as 2:48:17, and 140,05 shows as 140,1; the total may change between adds.
    EXPECT_EQ(downloadProgressText(pace), L"Yuklanmoqda: 140,1 / 90000,0 MB \u00b7 8,9 MB/s \u00b7 2:48:17 qoldi");

    const struct {
        std::uint64_t bytes;
        const wchar_t* text;
    } sizes[] = {{264'000'000, L"264 MB"}, {823'400'000, L"823 MB"}, {967'000'000, L"967 MB"},
                 {1'000'000'000, L"1,0 GB"}, {3'056'000'000, L"3,1 GB"}};
    // Under 10^9 bytes the size is whole megabytes (823,4 MB shows as 823 MB); from 10^9 bytes it
    // is gigabytes with one decimal (3,056 shows as 3,1).
    for (const auto& c : sizes) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}
