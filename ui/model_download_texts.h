#pragma once
// What the user reads about a model download: the models offered, the
// question before a download starts, its progress in the window and the
// tray tip, and each way it can fail. Pure; Uzbek Latin, shown through the
// interface's script like every other text.

#include <cstdint>
#include <string>

#include "model/download_pace.h"
#include "model/known_models.h"
#include "model/model_fetch.h"

inline constexpr wchar_t kBadRepositoryText[] =
    L"Repozitoriy nomini egasi/nomi ko'rinishida yozing, masalan: whiteh4t/navo-uz";
inline constexpr wchar_t kBadHubText[] =
    L"Modellar manzili https:// bilan boshlanishi kerak (\"Umumiy\" sahifasi). Hech narsa yuklab olinmadi.";
inline constexpr wchar_t kModelReadyTitle[] = L"Model tayyor";
inline constexpr wchar_t kModelReadyText[] = L"Yangi model o'rnatildi: endi diktovka qilish mumkin.";

// "3,1 GB", "823 MB": decimal units, as download sizes are given.
std::wstring sizeText(std::uint64_t bytes);
// The combo's line for a model: "whiteh4t/navo-uz — medium, 3,1 GB", marked
// when it is the one recommended for this computer.
std::wstring knownModelItem(const KnownModel& model, bool recommended);
// The lines under the combo: sizes, the card's word error rate and test set, the licence.
std::wstring knownModelDetails(const KnownModel& model);
// Asked before a download starts; `known` is null for a repository not in the list.
std::wstring downloadQuestion(const std::string& repo, const KnownModel* known, const std::string& hub);
// "Yuklanmoqda: 12,3 / 500,0 MB · 8,1 MB/s · 1:02 qoldi", or the conversion's per cent.
std::wstring downloadProgressText(const DownloadPace& pace);
std::wstring convertingText(int percent);
// The tray tip while a download or its conversion runs.
std::wstring downloadTrayTip(int percent);
// Why a download gave no model (a stop is not told): the reason, that the
// model in use stays, and the English detail for whoever helps.
std::wstring downloadFailureText(const FetchOutcome& outcome);
