/*
 * Implements the "download" command: it parses options into a CheckpointDownload and a ModelFetch
 * and checks the repository id and hub address. It then calls fetchModel, which fetches and
 * converts the checkpoint, and prints progress on stderr. Finally it turns the outcome into a
 * message and an exit code. The main WinHTTP source, every extra lane source and fetchModel's own
 * stop callback all poll interruptRequested, so one interrupt reaches each transfer and the
 * conversion. A stop is reported apart from failures: the fetched files stay and the same command
 * resumes.
 */
#include "tools/vornika-model/download.h"

#include <chrono>
#include <cstdio>

#include "diag/folders.h"
#include "model/download_pace.h"
#include "model/model_fetch.h"
#include "model/hub_transfer_win.h"
#include "model/model_output.h"
#include "tools/common/console.h"

namespace fs = std::filesystem;

namespace {

// Used unless --hub names another address; the address is checked by isAllowedHubAddress either
// way.
constexpr char kDefaultHub[] = "https://huggingface.co";

int usage() {
    std::fputs("usage: vornika-model download REPO_ID OUT.bin [--revision REV] [--type q8_0|q5_0|f16]\n"
               "                              [--hub URL] [--keep-checkpoint DIR]\n",
               stderr);
    return kConvertBadInput;
}

// Maps outcomes onto the tool's exit codes. Refused, NotFound, Gated, ChecksumMismatch and any
// value not listed all end as kConvertBadInput.
int exitCodeOf(DownloadResult result) {
    switch (result) {
    case DownloadResult::Done: return 0;
    case DownloadResult::Stopped: return kConvertStopped;
    case DownloadResult::NoSpace:
    case DownloadResult::CannotWrite: return kConvertCannotWrite;
    case DownloadResult::NoNetwork:
    case DownloadResult::Stalled:
    case DownloadResult::RateLimited:
    case DownloadResult::HubFailed: return kDownloadNetworkFailed;
    case DownloadResult::Refused:
    case DownloadResult::NotFound:
    case DownloadResult::Gated:
    case DownloadResult::ChecksumMismatch: break;
    }
    return kConvertBadInput;
}

// Gives an empty text for Stopped and Done. The command handles both before it prints any
// explanation.
const char* explanation(DownloadResult result) {
    switch (result) {
    case DownloadResult::Refused: return "the repository cannot give a whisper model";
    case DownloadResult::NoNetwork: return "no answer from the hub (no network, or the address is blocked)";
    case DownloadResult::Stalled: return "the download stopped coming part-way (a storage host blocked?); run again to resume";
    case DownloadResult::NotFound: return "no such repository, revision or file";
    case DownloadResult::Gated: return "the repository is gated or private: its page asks for permission, which this tool does not handle";
    case DownloadResult::RateLimited: return "the hub asked to wait too often; run again later to resume";
    case DownloadResult::ChecksumMismatch: return "a file did not match its size or sha256, twice";
    case DownloadResult::NoSpace: return "not enough free space for the files and the model";
    case DownloadResult::CannotWrite: return "cannot write the download folder";
    case DownloadResult::HubFailed: return "the hub answered with an error; run again to resume";
    case DownloadResult::Stopped:
    case DownloadResult::Done: break;
    }
    return "";
}

// "12.3 of 500.0 MB, 8.1 MB/s, 1:02 left", redrawn in place on a terminal and
// written at every tenth otherwise; then the conversion's per cent.
std::function<void(const FetchProgress&)> progressLine() {
    const bool terminal = stderrIsTerminal();
    const auto start = std::chrono::steady_clock::now();
    // The lambda is mutable so that pace and the last printed tenths persist between calls. A
    // total of 0 is skipped, which also keeps the divisions below from dividing by zero.
    return [terminal, start, pace = DownloadPace{}, lastTenth = -1, lastConverted = -1](const FetchProgress& p) mutable {
        if (p.total == 0) return;
        if (p.converting) {
            // Conversion progress prints only when the tenth changes. Example: done 450 of total
            // 1000 gives tenth 4, printed as "40 %".
            const int tenth = static_cast<int>(p.done * 10 / p.total);
            if (tenth == lastConverted) return;
            lastConverted = tenth;
            std::fprintf(stderr, "%sconverting: %d %%%s", terminal ? "\r" : "", tenth * 10, terminal ? "   " : "\n");
            return;
        }
        pace.add(p.done, p.total, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const int tenth = static_cast<int>(p.done * 10 / p.total);
        // Pace is fed on every call. On a terminal every call redraws the line; otherwise a line
        // is written only when the tenth changes.
        if (!terminal && tenth == lastTenth) return;
        lastTenth = tenth;
        // With no estimate yet, the line shows 0:00 left. Example: 125 seconds prints as 2:05.
        const int left = static_cast<int>(pace.secondsLeft().value_or(0));
        std::fprintf(stderr, "%sdownloading: %.1f of %.1f MB, %.1f MB/s, %d:%02d left%s", terminal ? "\r" : "",
                     static_cast<double>(p.done) / 1e6, static_cast<double>(p.total) / 1e6, pace.bytesPerSecond() / 1e6,
                     left / 60, left % 60, terminal ? "   " : "\n");
    };
}

}  // namespace

int downloadCommand(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    CheckpointDownload download{kDefaultHub, "", "main", {}, kConvertedModelShare};
    WeightType type = WeightType::Q8_0;
    std::string keep;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option needs a following argument. An option given last falls through to the
        // positional list, which then fails the count check and prints the usage.
        const bool valued = i + 1 < args.size();
        if (args[i] == "--revision" && valued) download.revision = args[++i];
        else if (args[i] == "--hub" && valued) download.hub = args[++i];
        else if (args[i] == "--keep-checkpoint" && valued) keep = args[++i];
        else if (args[i] == "--type" && valued) {
            // i has already moved onto the value, so the message quotes the rejected type text.
            if (!parseWeightType(args[++i], type)) {
                std::fprintf(stderr, "unknown type %s (q8_0, q5_0 or f16)\n", args[i].c_str());
                return kConvertBadInput;
            }
        } else positional.push_back(args[i]);
    }
    if (positional.size() != 2) return usage();
    download.repo = positional[0];
    if (!isRepositoryId(download.repo)) {
        std::fprintf(stderr, "%s: not a repository name (owner/name)\n", download.repo.c_str());
        return kConvertBadInput;
    }
    if (!isAllowedHubAddress(download.hub)) {
        std::fprintf(stderr, "%s: the hub must be an https address\n", download.hub.c_str());
        return kConvertBadInput;
    }
    // With --keep-checkpoint the files go to that folder. Otherwise the folder is derived from the
    // repository id under the local app folder's downloads.
    download.folder = keep.empty() ? downloadFolderFor(fs::path(localAppFolder()) / kDownloadsFolderName, download.repo)
                                   : pathOf(keep);

    WinHttpSource source([] { return interruptRequested(); });
    // The last field is true only when a checkpoint folder was given.
    const ModelFetch fetch{download, positional[1], type, !keep.empty()};
    const SourceMaker lanes = [](std::function<bool()> alsoStop) -> std::unique_ptr<HttpSource> {
        return std::make_unique<WinHttpSource>([alsoStop] { return interruptRequested() || alsoStop(); });
    };
    const FetchOutcome outcome = fetchModel(
        fetch, source, [](const fs::path& path) { return std::make_unique<WindowsPartFile>(path); }, freeSpaceAt,
        [] { return interruptRequested(); }, progressLine(), lanes);
    // Terminal progress ends with "\r" and no newline, so the line is closed before any message.
    if (stderrIsTerminal()) std::fputc('\n', stderr);
    // Stopped is checked first so that it gets the resume hint instead of an error explanation.
    if (outcome.download.result == DownloadResult::Stopped) {
        std::fputs("stopped: the files fetched so far are kept; the same command resumes\n", stderr);
        return kConvertStopped;
    }
    if (outcome.download.result != DownloadResult::Done) {
        std::fprintf(stderr, "%s: %s (%s)\n", download.repo.c_str(), explanation(outcome.download.result),
                     outcome.download.detail.c_str());
        return exitCodeOf(outcome.download.result);
    }
    if (outcome.download.fetchedTwice > 0)
        std::fprintf(stderr, "%llu bytes were fetched twice (a range was not honoured)\n",
                     static_cast<unsigned long long>(outcome.download.fetchedTwice));
    // A stopped conversion prints nothing more. Its exit code, like any other conversion result,
    // becomes the command's exit code, and 0 only when both steps succeeded.
    if (outcome.convert.exitCode != 0 && outcome.convert.exitCode != kConvertStopped)
        std::fprintf(stderr, "%s\n", outcome.convert.error.c_str());
    return outcome.convert.exitCode;
}
