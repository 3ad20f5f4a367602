/*
 * Fills the two bundles of platform callbacks the program reads, one for the settings window and
 * one for the application, so that code elsewhere reaches Windows only through these function
 * fields. Most fields are lambdas around a single Windows call (message boxes, the notification
 * icon, the common open dialog, the memory status) or around the program's own lookups for the
 * model, the microphones, autostart and the GPU verdict. `programAppSurroundings` embeds the
 * settings bundle and holds a pointer to the service it is given, so that service must outlive the
 * returned value.
 */
#include <windows.h>
#include <commdlg.h>

#include "app/app.h"
#include "app/gpu_check_win.h"
#include "app/cue_sounds_win.h"
#include "app/autostart.h"
#include "app/settings_surroundings.h"
#include "app/cycle_texts.h"
#include "app/text_choice.h"
#include "diag/log_io.h"
#include "diag/encoding.h"
#include "diag/folders.h"
#include "engine/recognition_threads.h"
#include "model/hub_transfer_win.h"
#include "model/model_fetch.h"
#include "engine/model_location.h"
#include "model/model_info.h"
#include "settings/settings_file.h"
#include "ui/interface_script.h"

namespace {

// The common open dialog: a folder cannot be picked in it together with
// files, so a checkpoint folder is picked by its config.json.
std::wstring chooseModelFile(HWND owner) {
    // The dialog writes the chosen path into this zero-filled buffer of 32768 characters;
    // `nMaxFile` below gives it that many characters, terminator included.
    std::wstring chosen(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    static constexpr wchar_t kFilter[] =
        L"Whisper modeli (*.bin) yoki Hugging Face papkasining config.json fayli\0*.bin;config.json\0"
        L"Barcha fayllar\0*.*\0";
    // The pairs of names and patterns end at a double terminator.
    const std::wstring filter = shown(std::wstring(kFilter, std::size(kFilter)));
    const std::wstring title = shown(L"Model tanlash");
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrTitle = title.c_str();
    // OFN_NOCHANGEDIR leaves the process's current directory as it was after browsing, and
    // OFN_FILEMUSTEXIST makes the dialog accept only existing files.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    // A cancelled or failed dialog gives an empty string.
    if (!GetOpenFileNameW(&dialog)) return {};
    // The buffer keeps its full length after the call, so it is cut at the first terminator to
    // leave just the path.
    chosen.resize(wcslen(chosen.c_str()));
    return chosen;
}

}  // namespace

SettingsSurroundings programSettingsSurroundings() {
    SettingsSurroundings surroundings;
    surroundings.listMicrophones = listMicrophones;
    surroundings.isAutostartEnabled = isAutostartEnabled;
    surroundings.setAutostart = setAutostart;
    surroundings.saveSettings = [](const Settings& settings) { return saveSettings(settings); };
    surroundings.showMessage = [](HWND owner, const std::wstring& text, const std::wstring& caption, UINT icon) {
        MessageBoxW(owner, shown(text).c_str(), shown(caption).c_str(), MB_OK | icon);
    };
    // Looked up each time the window opens: the service searches afresh too.
    surroundings.describeModel = [] {
        const std::wstring path = findModelFile();
        // With no model found, the text is built from an empty path and size 0.
        if (path.empty()) return modelFileText(L"", 0, L"");
        const ModelDescription model = describeModelFile(toUtf8(path));
        // The kind is left empty when the header could not be read; a size that cannot be read
        // counts as 0.
        const std::wstring kind = model.error.empty() ? fromUtf8(std::string(sizeClassOf(model.header)) + ", " +
                                                                 weightTypeOfFile(model.header.ftype))
                                                      : L"";
        return modelFileText(path, fileSize(path).value_or(0), kind);
    };
    surroundings.chooseModel = chooseModelFile;
    surroundings.modelTarget = [] { return writableModelTarget(); };
    surroundings.textExample = [](const Settings& settings) { return textExample(settings); };
    surroundings.recognitionDevice = [](bool useGpu) { return recognitionDeviceText(useGpu, GpuCheck::keptVerdict()); };
    surroundings.ask = [](HWND owner, const std::wstring& text, const std::wstring& caption) {
        return MessageBoxW(owner, shown(text).c_str(), shown(caption).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    surroundings.hubSource = [](std::function<bool()> stopped) -> std::unique_ptr<HttpSource> {
        return std::make_unique<WinHttpSource>(std::move(stopped));
    };
    surroundings.partStore = [](const std::filesystem::path& path) { return std::make_unique<WindowsPartFile>(path); };
    surroundings.downloadsFolder = [] {
        const std::wstring local = localAppFolder();
        // An unknown local folder gives an empty string, not a bare "\kDownloadsFolderName"-style
        // relative path.
        return local.empty() ? local : local + L"\\" + kDownloadsFolderName;
    };
    surroundings.computerShape = [] {
        // The braces set dwLength, the first member, which GlobalMemoryStatusEx requires before it
        // fills the rest.
        MEMORYSTATUSEX memory{sizeof(memory)};
        const bool measured = GlobalMemoryStatusEx(&memory) != FALSE;
        const ProcessorCounts processors = processorCounts();
        const std::optional<GpuVerdict> card = GpuCheck::keptVerdict();
        // Physical cores fall back to the logical count when that count is 0; memory is 0 when it
        // could not be measured; the card counts only when a verdict is kept and it says Usable.
        return ComputerShape{processors.physicalCores != 0 ? processors.physicalCores : processors.logical,
                             measured ? memory.ullTotalPhys : 0, card && card->state == GpuState::Usable};
    };
    return surroundings;
}

AppSurroundings programAppSurroundings(TranscriptionService& service) {
    AppSurroundings surroundings;
    surroundings.service = &service;
    // The shell's BOOL result becomes a plain success flag.
    surroundings.notifyIcon = [](DWORD action, NOTIFYICONDATAW& data) { return Shell_NotifyIconW(action, &data) != FALSE; };
    surroundings.showMessage = [](const std::wstring& text, const std::wstring& caption, UINT icon) {
        MessageBoxW(nullptr, shown(text).c_str(), shown(caption).c_str(), MB_OK | icon);
    };
    surroundings.settingsWindow = programSettingsSurroundings();
    // The cue is played with the program's own module handle, as GetModuleHandleW(nullptr)
    // returns.
    surroundings.playCue = [](Cue cue) { playCueSound(GetModuleHandleW(nullptr), cue); };
    surroundings.checkGpuInAProcess = true;
    surroundings.modelPresent = [] { return !findModelFile().empty(); };
    return surroundings;
}
