#pragma once
// The program's only form, in pages: how a take is dictated (hotkey,
// microphone), how the text is written, the model (the file in use, a new
// one picked or downloaded and made in the background, the graphics card),
// and the rest (autostart, the interface's script, where models come from,
// the way to the donation window). Model work goes on while the window is
// closed (it is only hidden). Created on first use,
// afterwards only hidden and shown. GUI thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "audio/microphones.h"
#include "model/checkpoint_download.h"
#include "model/download_pace.h"
#include "model/known_models.h"
#include "model/model_fetch.h"
#include "model/model_worker.h"
#include "settings/settings.h"
#include "ui/donate_window.h"
#include "ui/hand_over_win.h"
#include "ui/object_window_win.h"
#include "ui/settings_form.h"
#include "ui/window_support_win.h"

// What the window reads and changes outside itself. The program passes the
// real microphone list, Run key, settings file and message boxes; tests
// pass their own.
struct SettingsSurroundings {
    std::function<std::vector<MicDevice>()> listMicrophones;
    std::function<bool()> isAutostartEnabled;
    std::function<bool(bool)> setAutostart;
    std::function<bool(const Settings&)> saveSettings;
    // The model file the program uses, with its size, or where to put one.
    std::function<std::wstring()> describeModel;
    // The file the user picks for a new model (a whisper .bin, or the
    // config.json of a checkpoint folder); "" when they cancel.
    std::function<std::wstring(HWND owner)> chooseModel;
    // Where a picked model is written; "" when there is no such place.
    std::function<std::wstring()> modelTarget;
    // The example line under the text choices: a sample dictation as these
    // settings would deliver it.
    std::function<std::wstring(const Settings&)> textExample;
    // The line on the device that recognises, for the graphics-card choice
    // given (the check's verdict in the program).
    std::function<std::wstring(bool useGpu)> recognitionDevice;
    // A message box owned by owner, with MB_ICONWARNING or MB_ICONERROR.
    std::function<void(HWND owner, const std::wstring& text, const std::wstring& caption, UINT icon)> showMessage;
    // A yes/no question owned by owner: true for yes.
    std::function<bool(HWND owner, const std::wstring& text, const std::wstring& caption)> ask;
    // The hub's transport for one download (made on the download's thread);
    // it asks `stopped` between its reads.
    std::function<std::unique_ptr<HttpSource>(std::function<bool()> stopped)> hubSource;
    // The part file of a downloaded file.
    PartStoreMaker partStore;
    // Where downloads keep their files until the model is made; "" when nowhere.
    std::function<std::wstring()> downloadsFolder;
    // The computer, for the model the list recommends.
    std::function<ComputerShape()> computerShape;
};

class SettingsWindow : public ObjectWindow<SettingsWindow> {
public:
    explicit SettingsWindow(SettingsSurroundings surroundings, DonationDetails donation = configuredDonation());
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Shows the window loaded with these settings, in front of other windows,
    // at the page given (else where it was).
    void open(HINSTANCE instance, const Settings& current, std::optional<SettingsPage> page = {});
    void setOnSaved(std::function<void(const Settings&)> callback);
    // Asked at "Saqlash" when the hotkey changed, before anything is saved:
    // "" when the wanted hotkey now works, or what the user is told when it
    // does not (the old one is then saved and stays).
    void setHotkeyTaker(std::function<std::wstring(const Settings& wanted)> taker);
    // After a picked or downloaded model has replaced the model file (GUI
    // thread); `downloaded` tells which.
    void setOnModelReplaced(std::function<void(bool downloaded)> callback);
    // While model work runs, the tray tip it asks for whenever its per cent
    // changes; "" once when it ends (GUI thread).
    void setOnWorkProgress(std::function<void(const std::wstring& tip)> callback);
    // "Qayta tekshirish": the graphics card is to be checked again (GUI thread).
    void setOnGpuRecheck(std::function<void()> callback);
    // The device line read afresh (after a check of the card); nothing while hidden.
    void showRecognitionDevice();
    bool importRunning() const { return worker.running(); }

    DonateWindow& donateWindow() { return donate; }

    LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static WindowClassLook windowClassLook();

private:
    friend class ObjectWindow<SettingsWindow>;
    bool createWindow();
    void layoutControls();
    void rebuildForDpi();
    void showPage(int page, bool focusPage = false);
    void showTexts();
    void loadControls();
    void fillMicrophones();
    void updateMicWarning();
    SettingsForm readForm() const;
    void updateTextExample();
    void save();
    void chooseModel();
    void fillKnownModels();
    void showKnownModel(bool fillRepository);
    void downloadModel();
    void showImportControls(bool importing);
    void onImportDone(const ConvertOutcome& outcome);
    void onFetchProgress(const FetchProgress& progress);
    void onDownloadDone(const FetchOutcome& outcome);
    void modelReplaced(bool downloaded);
    void centreOnCursorMonitor();
    void bringToFront();
    void drawDonateButton(const DRAWITEMSTRUCT& item) const;
    HWND control(int id) const { return GetDlgItem(handle(), id); }

    SettingsSurroundings surroundings;
    HINSTANCE instance = nullptr;
    Settings settings;
    int currentPage = 0;
    std::vector<MicDevice> devices;
    std::function<void(const Settings&)> onSaved;
    std::function<std::wstring(const Settings&)> takeHotkey;
    DonateWindow donate;
    UniqueFont font;
    std::function<void(bool)> onModelReplaced;
    std::function<void(const std::wstring&)> onWorkProgress;
    std::function<void()> onGpuRecheck;
    bool downloading = false;  // the worker's work is a download
    DownloadPace pace;
    std::chrono::steady_clock::time_point downloadStart;
    int shownPercent = -1;
    HandOver handOver;   // the work's progress and outcome, from its thread
    ModelWorker worker;  // last: its thread stops before the rest goes
};
