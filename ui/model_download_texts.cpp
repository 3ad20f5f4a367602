/*
 * Builds the Uzbek texts for the model download screens: sizes, the list item and details of a
 * known model, and the confirmation question naming the hub. It also builds progress lines from a
 * DownloadPace, the conversion and tray percentages, and failure messages. Failure messages are
 * chosen by DownloadResult and, for a refusal, by PlanProblem. Decimals use a comma. A download
 * that completed but whose conversion failed is described by modelImportFailureText instead.
 */
#include "ui/model_download_texts.h"

#include <cstdio>

#include "diag/encoding.h"
#include "ui/settings_form.h"

namespace {

// One decimal with the Uzbek decimal comma.
std::wstring decimal(double value) {
    // swprintf writes one decimal, then every '.' is replaced by ','. For example, 12.34 becomes
    // "12,3".
    wchar_t text[32];
    std::swprintf(text, 32, L"%.1f", value);
    std::wstring result = text;
    for (wchar_t& c : result) {
        if (c == L'.') c = L',';
    }
    return result;
}

// NotAListing, None and any value not listed fall through to the text saying the hub's reply is
// not a file listing, which points to the models address setting.
const wchar_t* refusalReason(PlanProblem problem) {
    switch (problem) {
    case PlanProblem::OnlyPytorch:
        return L"Bu repozitoriyda faqat pytorch_model.bin bor. Vornika bu formatni o'qimaydi (u kod ishga "
               L"tushirishi mumkin): .safetensors fayllari bor modelni tanlang.";
    case PlanProblem::NoWeights:
        return L"Bu repozitoriyda .safetensors og'irliklari yo'q: u whisper modeli emas yoki Vornika o'qiy "
               L"olmaydigan formatda.";
    case PlanProblem::NoConfig: return L"Bu repozitoriyda config.json yo'q: u whisper modeli emas.";
    case PlanProblem::NoVocabulary: return L"Bu repozitoriyda vocab.json yo'q: Vornika uning lug'atini ololmaydi.";
    case PlanProblem::UnsafeName:
    case PlanProblem::ShardMissing:
        return L"Repozitoriydagi fayllar ro'yxati xavfli yoki to'liq emas, shuning uchun hech narsa yuklab olinmadi.";
    case PlanProblem::NotAListing:
    case PlanProblem::None: break;
    }
    return L"Model sayti javobi fayllar ro'yxatiga o'xshamaydi. Modellar manzilini tekshiring (\"Umumiy\" sahifasi).";
}

// Gives an empty text for Done and Stopped, which are not failures.
const wchar_t* failureReason(DownloadResult result, PlanProblem problem) {
    switch (result) {
    case DownloadResult::Refused: return refusalReason(problem);
    case DownloadResult::NoNetwork:
        return L"Model saytiga ulanib bo'lmadi. Internetni tekshiring. Sayt bu tarmoqda to'silgan bo'lsa, \"Umumiy\" "
               L"sahifasida modellar manzili sifatida uning oynasini (mirror) yozing.";
    case DownloadResult::Stalled:
        return L"Yuklab olish to'xtab qoldi: fayllar keladigan server javob bermay qo'ydi (tarmoq uni to'sayotgan "
               L"bo'lishi mumkin). Yuklangan qism saqlandi: qayta boshlansa, davom etadi.";
    case DownloadResult::NotFound: return L"Bunday repozitoriy model saytida topilmadi. Nomini tekshiring: egasi/nomi.";
    case DownloadResult::Gated:
        return L"Bu model sahifasi yuklab olish uchun ruxsat so'raydi (yoki model yopiq). Vornika ruxsat "
               L"so'ray olmaydi: boshqa modelni tanlang.";
    case DownloadResult::RateLimited:
        return L"Model sayti so'rovlar ko'payib ketganini aytib, kutishni so'radi. Yuklangan qism saqlandi: birozdan "
               L"keyin qayta boshlang.";
    case DownloadResult::ChecksumMismatch:
        return L"Yuklangan fayl saytdagi nusxasiga ikki marta mos kelmadi. Keyinroq qayta urinib ko'ring.";
    case DownloadResult::NoSpace:
        return L"Diskda joy yetarli emas: fayllar va ulardan yasaladigan model uchun joy kerak. Joy bo'shatib, "
               L"qayta boshlang.";
    case DownloadResult::CannotWrite: return L"Yuklab olish papkasiga yozib bo'lmadi.";
    case DownloadResult::HubFailed:
        return L"Model sayti xato bilan javob berdi. Yuklangan qism saqlandi: keyinroq qayta boshlang.";
    case DownloadResult::Done:
    case DownloadResult::Stopped: break;
    }
    return L"";
}

}  // namespace

// From 1e9 bytes up, GB with one decimal. Below that, whole MB rounded to nearest: 1,499,999 bytes
// gives 1 MB and 1,500,000 gives 2 MB. 999,999,999 bytes rounds up to "1000 MB".
std::wstring sizeText(std::uint64_t bytes) {
    if (bytes >= 1'000'000'000) return decimal(static_cast<double>(bytes) / 1e9) + L" GB";
    return std::to_wstring((bytes + 500'000) / 1'000'000) + L" MB";
}

std::wstring knownModelItem(const KnownModel& model, bool recommended) {
    std::wstring item = fromUtf8(model.repo) + L" \u2014 " + fromUtf8(model.base) + L", " + sizeText(model.downloadBytes);
    return recommended ? item + L" (bu kompyuter uchun tavsiya)" : item;
}

std::wstring knownModelDetails(const KnownModel& model) {
    // testSet may be null, in which case a "test set not stated" text stands in.
    const std::wstring testSet = model.testSet != nullptr ? fromUtf8(model.testSet) : L"test to'plami aytilmagan";
    return L"Asosi: whisper " + fromUtf8(model.base) + L" \u00b7 yuklab olinadi: ~" + sizeText(model.downloadBytes) +
           L" \u00b7 diskda: ~" + sizeText(model.modelBytes) + L"\nXato darajasi (WER): " + fromUtf8(model.wordErrorRate) +
           L" (" + testSet + L") \u00b7 litsenziya: " + fromUtf8(model.licence);
}

// Without a known model the size is unknown, so the question says it will be checked once the file
// listing arrives.
std::wstring downloadQuestion(const std::string& repo, const KnownModel* known, const std::string& hub) {
    std::wstring text = L"\"" + fromUtf8(repo);
    text += known != nullptr ? L"\" modeli yuklab olinadi: ~" + sizeText(known->downloadBytes) + L", diskda ~" +
                                   sizeText(known->modelBytes) + L" joy oladi."
                             : L"\" modeli yuklab olinadi. Hajmi fayllar ro'yxati kelganda tekshiriladi.";
    return text + L"\n\nInternet faqat shu manzil uchun ishlatiladi: " + fromUtf8(hub) +
           L". Ovozingiz va matnlaringiz kompyuterdan chiqmaydi.\n\nBoshlansinmi?";
}

std::wstring downloadProgressText(const DownloadPace& pace) {
    // A total of 0 means the file listing has not come in yet.
    if (pace.total() == 0) return L"Fayllar ro'yxati olinmoqda\u2026";
    std::wstring text = L"Yuklanmoqda: " + decimal(static_cast<double>(pace.done()) / 1e6) + L" / " +
                        decimal(static_cast<double>(pace.total()) / 1e6) + L" MB";
    if (const auto left = pace.secondsLeft()) {
        // The estimate is rounded to the nearest second. From an hour up it shows h:mm:ss,
        // otherwise m:ss. Example: 3725 s gives "1:02:05".
        const auto seconds = static_cast<long long>(*left + 0.5);
        wchar_t time[32];
        if (seconds >= 3600) std::swprintf(time, 32, L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        else std::swprintf(time, 32, L"%lld:%02lld", seconds / 60, seconds % 60);
        text += L" \u00b7 " + decimal(pace.bytesPerSecond() / 1e6) + L" MB/s \u00b7 " + time + L" qoldi";
    }
    return text;
}

std::wstring convertingText(int percent) { return L"Model tayyorlanmoqda: " + std::to_wstring(percent) + L" %"; }

std::wstring downloadTrayTip(int percent) { return L"Vornika \u2014 model yuklanmoqda: " + std::to_wstring(percent) + L" %"; }

// When the download itself succeeded, the failure was the conversion's. Otherwise the reason is
// followed by a note that the current model is unchanged, then the raw detail.
std::wstring downloadFailureText(const FetchOutcome& outcome) {
    if (outcome.download.result == DownloadResult::Done) return modelImportFailureText(outcome.convert);
    return std::wstring(failureReason(outcome.download.result, outcome.download.problem)) +
           L"\n\nHozirgi model o'zgarmadi.\n\nTafsilot: " + fromUtf8(outcome.download.detail);
}
