#include "model/model_fetch.h"

#include "model/checkpoint_convert.h"

FetchOutcome fetchModel(const ModelFetch& fetch, HttpSource& source, const PartStoreMaker& makePart,
                        const FreeSpace& freeSpace, const std::function<bool()>& stopped,
                        const std::function<void(const FetchProgress&)>& onProgress, const SourceMaker& makeSource) {
    FetchOutcome outcome;
    outcome.download = downloadCheckpoint(fetch.download, source, makePart, freeSpace, [&](const DownloadProgress& p) {
        if (onProgress) onProgress({false, p.done, p.total});
    }, makeSource);
    if (outcome.download.result != DownloadResult::Done) return outcome;
    constexpr std::uint64_t kWhole = 1000;
    outcome.convert = convertCheckpoint(utf8Of(fetch.download.folder), fetch.target, fetch.type, [&](double share) {
        if (onProgress) onProgress({true, static_cast<std::uint64_t>(share * kWhole), kWhole});
        return !(stopped && stopped());
    });
    // The checkpoint served its purpose unless the user asked to keep it, as
    // it has when it cannot give a model. After a stop or a write failure it
    // stays, so the next try converts without fetching again.
    const int converted = outcome.convert.exitCode;
    if ((converted == 0 || converted == kConvertBadInput) && !fetch.keepCheckpoint) {
        std::error_code error;
        std::filesystem::remove_all(fetch.download.folder, error);
    }
    return outcome;
}
