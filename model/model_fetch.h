#pragma once
// A model from the hub in one go, as the settings window and
// `vornika-model download` both make it: the checkpoint's files fetched into
// their folder (resumed where an earlier try stopped), converted into the
// model file (never a partial one, see model_output.h), and the folder
// deleted after a successful conversion unless it is to be kept. Portable:
// the transport and the part files are given. Runs on the caller's thread.

#include <cstdint>
#include <functional>
#include <string>

#include "model/checkpoint_download.h"
#include "model/model_output.h"
#include "model/quantize.h"

// A q8_0 model's size as a share of its checkpoint's files (F16 or F32),
// with room to spare: the free space checked for besides the files.
inline constexpr double kConvertedModelShare = 0.6;
// The folder under the local application folder where downloads wait.
inline constexpr wchar_t kDownloadsFolderName[] = L"downloads";

struct ModelFetch {
    CheckpointDownload download;
    std::string target;  // the model file, UTF-8
    WeightType type = WeightType::Q8_0;
    bool keepCheckpoint = false;
};

struct FetchOutcome {
    DownloadOutcome download;  // Done when every file came and was checked
    ConvertOutcome convert;    // the conversion's, after a finished download

    bool succeeded() const { return download.result == DownloadResult::Done && convert.exitCode == 0; }
    bool stopped() const {
        return download.result == DownloadResult::Stopped || convert.exitCode == kConvertStopped;
    }
};

struct FetchProgress {
    bool converting = false;
    // Bytes of the files while downloading; thousandths of the work while converting.
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

// `stopped` is asked between tensors of the conversion; the sources ask
// their own. With `makeSource`, large files come in lanes.
FetchOutcome fetchModel(const ModelFetch& fetch, HttpSource& source, const PartStoreMaker& makePart,
                        const FreeSpace& freeSpace, const std::function<bool()>& stopped,
                        const std::function<void(const FetchProgress&)>& onProgress = {},
                        const SourceMaker& makeSource = {});
