/*
 * A Win32 settings window that turns the table kSettingsControls into child controls and moves the
 * Settings values between those controls and the saved file. Each table entry becomes one child,
 * and layout, page switching and text refresh pair entries with children by walking them in
 * creation order, because ids are not unique. open creates the window once, then fills texts,
 * controls and the model list in that order. Model import and download run on `worker`'s thread;
 * their progress and outcomes are parked in `handOver` and run back on the window's thread when
 * WM_WORK_HANDED_OVER arrives. Saving goes through the injected `surroundings` callbacks and ends
 * in onSaved.
 */
#include "ui/settings_window.h"

#include <algorithm>

#include <commctrl.h>

#include "diag/encoding.h"
#include "diag/log.h"
#include "diag/text_trim.h"
#include "settings/setting_fields.h"
#include "model/model_import.h"
#include "ui/interface_script.h"
#include "ui/model_download_texts.h"
#include "ui/settings_form.h"

namespace {

constexpr wchar_t kClassName[] = L"VornikaSettings";
// The model work's progress and outcome, parked in the hand-over by its thread.
constexpr UINT WM_WORK_HANDED_OVER = WM_APP + 2;
// Caption and system menu only, with no sizing border, because the frame's size comes from
// layoutControls at the window's DPI.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;

// Style bits OR'ed with WS_CHILD for each table entry. WS_VISIBLE is never included, so showPage
// alone decides what shows. WorkText, Progress and Plain get no extra bits.
DWORD styleBits(ControlStyle style) {
    switch (style) {
    case ControlStyle::ScrollingDropDown:
        return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    case ControlStyle::DropDown:
        return CBS_DROPDOWNLIST | WS_TABSTOP;
    case ControlStyle::CheckBox:
        return BS_AUTOCHECKBOX | WS_TABSTOP;
    case ControlStyle::OwnerDrawnButton:
        return BS_OWNERDRAW | WS_TABSTOP;
    case ControlStyle::MultiLineEdit:
        return ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
    case ControlStyle::LineEdit:
        return ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    case ControlStyle::DefaultButton:
        return BS_DEFPUSHBUTTON | WS_TABSTOP;
    case ControlStyle::TabStopButton:
        return WS_TABSTOP;
    case ControlStyle::PathText:
        return SS_PATHELLIPSIS | SS_NOPREFIX;
    case ControlStyle::WorkButton:
        return WS_TABSTOP;
    case ControlStyle::PageTabs:
        // The tab strip never takes focus, so pages change by click (TCN_SELCHANGE) or by
        // WM_SWITCH_PAGE.
        return TCS_FOCUSNEVER;
    case ControlStyle::WorkText:
    case ControlStyle::Progress:
    case ControlStyle::Plain:
        break;
    }
    return 0;
}

}  // namespace

// No window exists yet; open creates it on first use.
SettingsWindow::SettingsWindow(SettingsSurroundings around, DonationDetails donation)
    : surroundings(std::move(around)), donate(std::move(donation)) {}

// handleMessage closes the hand-over on WM_NCDESTROY, so work still running after this can no
// longer post to the window.
SettingsWindow::~SettingsWindow() { destroyWindow(); }

void SettingsWindow::setOnSaved(std::function<void(const Settings&)> callback) { onSaved = std::move(callback); }
// A non-empty string from the taker means the new hotkey was refused; save then keeps the old one
// and shows the string.
void SettingsWindow::setHotkeyTaker(std::function<std::wstring(const Settings&)> taker) { takeHotkey = std::move(taker); }
void SettingsWindow::setOnModelReplaced(std::function<void(bool)> callback) { onModelReplaced = std::move(callback); }
void SettingsWindow::setOnWorkProgress(std::function<void(const std::wstring&)> callback) {
    onWorkProgress = std::move(callback);
}

void SettingsWindow::setOnGpuRecheck(std::function<void()> callback) { onGpuRecheck = std::move(callback); }

// A no-op before the window exists. It describes the device for the held settings.useGpu, not for
// the checkbox as it stands in the form.
void SettingsWindow::showRecognitionDevice() {
    if (handle() == nullptr) return;
    const std::wstring line = surroundings.recognitionDevice ? surroundings.recognitionDevice(settings.useGpu) : L"";
    SetDlgItemTextW(handle(), kGpuStatusId, shown(line).c_str());
}

WindowClassLook SettingsWindow::windowClassLook() {
    return {kClassName, L"XATO: sozlamalar oynasi yaratilmadi", true, true, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)};
}

bool SettingsWindow::createWindow() {
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    // Created at 100 by 100; layoutControls gives the real size and centreOnCursorMonitor the
    // place.
    if (!createObjectWindow(instance, 0, kSettingsTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr))
        return false;
    // Opened before any child or work exists, so the worker always has a window to post to.
    handOver.open(handle(), WM_WORK_HANDED_OVER);
    // One child per table entry, in table order, at zero size. Later walks with GW_HWNDNEXT depend
    // on this order matching the table.
    for (const SettingsControl& entry : kSettingsControls) {
        CreateWindowExW(0, entry.className, entry.text, WS_CHILD | styleBits(entry.style), 0, 0, 0, 0, handle(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
    }
    // Page names go in untranslated here; showTexts replaces them with their shown() text.
    for (int page = 0; page < kPageCount; ++page) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(kPageNames[page]);
        SendMessageW(control(kPageTabsId), TCM_INSERTITEMW, page, reinterpret_cast<LPARAM>(&item));
    }
    // Size and font come first, then visibility for page 0.
    rebuildForDpi();
    showPage(0);
    enableDialogKeys(handle());
    return true;
}

// The controls of the chosen page and those under every page show; the rest
// hide. Focus never stays on a hidden control; a page the user goes to
// takes it on its first control.
void SettingsWindow::showPage(int page, bool focusPage) {
    // Also read by showImportControls, so work-only controls appear only on the page now showing.
    currentPage = page;
    SendMessageW(control(kPageTabsId), TCM_SETCURSEL, page, 0);
    HWND child = GetWindow(handle(), GW_CHILD);
    for (const SettingsControl& entry : kSettingsControls) {
        if (child == nullptr) break;
        // Work-only controls stay hidden unless the worker is running, even on their own page.
        const bool visible = showsOnPage(entry, page) && (!showsOnlyWhileImporting(entry.style) || worker.running());
        ShowWindow(child, visible ? SW_SHOWNA : SW_HIDE);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    const HWND focus = GetFocus();
    const bool hiddenFocus = focus != nullptr && IsChild(handle(), focus) && !IsWindowVisible(focus);
    if (focusPage || hiddenFocus) {
        // The first tab-stop control of the page in table order. Work-only controls are skipped
        // because they may be hidden. If none is found, focus is left where it is.
        const auto first = std::find_if(kSettingsControls.begin(), kSettingsControls.end(), [page](const SettingsControl& c) {
            return showsOnPage(c, page) && isTabStop(c.style) && !showsOnlyWhileImporting(c.style);
        });
        if (first != kSettingsControls.end()) SetFocus(control(first->id));
    }
}

// The frame, every control's place (the table's, scaled) and the font at the
// window's DPI. Labels share an id, so the children are walked in creation order.
void SettingsWindow::layoutControls() {
    // The frame is grown so that the client area, not the outer window, matches the table's size
    // at this DPI.
    sizeFrameForClient(handle(), settingsClientSize(dpi()), dpi());
    HWND child = GetWindow(handle(), GW_CHILD);
    for (const SettingsControl& entry : kSettingsControls) {
        if (child == nullptr) break;
        const Rect where = scaledControlRect(entry, dpi());
        SetWindowPos(child, nullptr, where.left, where.top, where.width(), where.height(), SWP_NOZORDER | SWP_NOACTIVATE);
        // The controls use the font held in `font`, so that object must stay alive while they show
        // it.
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        child = GetWindow(child, GW_HWNDNEXT);
    }
}

// Every fixed text in the interface's language, as the window opens: a
// language chosen at the last save shows from then on.
void SettingsWindow::showTexts() {
    SetWindowTextW(handle(), shown(kSettingsTitle).c_str());
    HWND child = GetWindow(handle(), GW_CHILD);
    for (const SettingsControl& entry : kSettingsControls) {
        if (child == nullptr) break;
        // While work runs, the work text holds progress, and resetting it to its fixed text would
        // wipe that out.
        const bool workShowing = entry.style == ControlStyle::WorkText && worker.running();
        // Entries with empty text keep whatever loadControls or other code put in them.
        if (entry.text[0] != L'\0' && !workShowing) SetWindowTextW(child, shown(entry.text).c_str());
        if (!entry.items.empty()) {
            // The selection is saved before the reset and restored after. With no selection this
            // is CB_ERR (-1), which CB_SETCURSEL takes as "none".
            const LRESULT chosen = SendMessageW(child, CB_GETCURSEL, 0, 0);
            SendMessageW(child, CB_RESETCONTENT, 0, 0);
            // The languages are named each in its own script.
            for (const wchar_t* item : entry.items) {
                const std::wstring text = entry.id == kLanguageComboId ? std::wstring(item) : shown(item);
                SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    const HWND tabs = control(kPageTabsId);
    for (int page = 0; page < kPageCount; ++page) {
        // pszText needs a writable pointer, so the shown text is held in a local string for the
        // duration of the send.
        std::wstring name = shown(kPageNames[page]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = name.data();
        SendMessageW(tabs, TCM_SETITEMW, page, reinterpret_cast<LPARAM>(&item));
    }
}

void SettingsWindow::rebuildForDpi() {
    // Weight 400 is a normal weight. A new font for the current DPI is made first, so the layout
    // hands every child the new one.
    font = createUiFont(kSettingsFontSize, 400, dpi());
    layoutControls();
}

// The held settings are replaced by the caller's on every open. The window is created only the
// first time; if that fails, nothing shows.
void SettingsWindow::open(HINSTANCE moduleInstance, const Settings& current, std::optional<SettingsPage> page) {
    settings = current;
    if (handle() == nullptr) {
        instance = moduleInstance;
        if (!createWindow()) return;
    }
    // Texts come first so the combos hold their items before loadControls selects among them.
    showTexts();
    loadControls();
    fillKnownModels();
    // Without a page, the page last shown stays.
    if (page) showPage(static_cast<int>(*page));
    centreOnCursorMonitor();
    bringToFront();
}

void SettingsWindow::loadControls() {
    // The standard hotkey control has no Win modifier flag, so Win is kept in a separate checkbox.
    SendMessageW(control(kHotkeyControlId), HKM_SETHOTKEY, hotkeyControlValue(settings.vk, settings.modifiers), 0);
    CheckDlgButton(handle(), kHotkeyWinBoxId, (settings.modifiers & kModifierWin) ? BST_CHECKED : BST_UNCHECKED);
    for (const SettingsControl& entry : kSettingsControls) {
        // Only entries bound to a known setting field are filled; labels and buttons are skipped.
        const SettingField* field = entry.setting != nullptr ? findSettingField(entry.setting) : nullptr;
        if (field == nullptr) continue;
        if (field->kind == SettingKind::Text) {
            SetDlgItemTextW(handle(), entry.id, (settings.*field->text).c_str());
        } else if (entry.style == ControlStyle::LineEdit) {  // a number typed in
            SetDlgItemTextW(handle(), entry.id, std::to_wstring(formNumber(*field, settings)).c_str());
        } else if (entry.style == ControlStyle::CheckBox) {
            CheckDlgButton(handle(), entry.id, formNumber(*field, settings) != 0 ? BST_CHECKED : BST_UNCHECKED);
        } else {
            // The field's number is used directly as the combo index, so the items must be listed
            // in the order of those values.
            SendMessageW(control(entry.id), CB_SETCURSEL, static_cast<WPARAM>(formNumber(*field, settings)), 0);
        }
    }
    // The box shows what the Run key really holds, not what the file says.
    const bool autostart = surroundings.isAutostartEnabled && surroundings.isAutostartEnabled();
    CheckDlgButton(handle(), kAutostartBoxId, autostart ? BST_CHECKED : BST_UNCHECKED);
    const std::wstring model = surroundings.describeModel ? surroundings.describeModel() : L"";
    SetDlgItemTextW(handle(), kModelFileId, shown(model).c_str());
    showRecognitionDevice();
    // The example reads the form, so it must come after the controls are filled.
    updateTextExample();
    fillMicrophones();
}

SettingsForm SettingsWindow::readForm() const {
    SettingsForm form;
    // The word holds the virtual key in its low byte and the hotkey control's modifier flags in
    // its high byte.
    form.hotkey = static_cast<std::uint16_t>(SendMessageW(control(kHotkeyControlId), HKM_GETHOTKEY, 0, 0));
    form.hotkeyWin = IsDlgButtonChecked(handle(), kHotkeyWinBoxId) == BST_CHECKED;
    // This is -1 when nothing is selected; settingsFromForm resolves it against `devices`.
    form.micSelection = static_cast<int>(SendMessageW(control(kMicComboId), CB_GETCURSEL, 0, 0));
    for (const SettingsControl& entry : kSettingsControls) {
        const SettingField* field = entry.setting != nullptr ? findSettingField(entry.setting) : nullptr;
        if (field == nullptr) continue;
        if (field->kind == SettingKind::Text) {
            form.texts[entry.setting] = windowText(control(entry.id));
        } else if (entry.style == ControlStyle::LineEdit) {
            // The typed text is parsed together with the stored value, which formNumberFromText
            // receives as its second argument.
            form.numbers[entry.setting] = formNumberFromText(windowText(control(entry.id)), formNumber(*field, settings));
        } else if (entry.style == ControlStyle::CheckBox) {
            form.numbers[entry.setting] = IsDlgButtonChecked(handle(), entry.id) == BST_CHECKED ? 1 : 0;
        } else {
            // A combo's index is stored as the number, the reverse of loadControls, and it is -1
            // if nothing is selected.
            form.numbers[entry.setting] = SendMessageW(control(entry.id), CB_GETCURSEL, 0, 0);
        }
    }
    return form;
}

// The example follows the choices as they are made, before anything is saved.
void SettingsWindow::updateTextExample() {
    // The held settings are overlaid with the unsaved form values; nothing is written.
    const std::wstring example =
        surroundings.textExample ? surroundings.textExample(withFormValues(settings, readForm())) : L"";
    SetDlgItemTextW(handle(), kTextExampleId, shown(example).c_str());
}

void SettingsWindow::fillMicrophones() {
    const HWND combo = control(kMicComboId);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The list is cached so that save and updateMicWarning read the same indices the combo shows.
    devices = surroundings.listMicrophones ? surroundings.listMicrophones() : std::vector<MicDevice>{};
    for (const std::wstring& item : microphoneItems(devices)) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageW(combo, CB_SETCURSEL, microphoneSelection(devices, settings.deviceId), 0);
    updateMicWarning();
}

void SettingsWindow::updateMicWarning() {
    const int selection = static_cast<int>(SendMessageW(control(kMicComboId), CB_GETCURSEL, 0, 0));
    SetDlgItemTextW(handle(), kMicWarningId, microphoneWarning(devices, selection).c_str());
}

void SettingsWindow::centreOnCursorMonitor() {
    RECT own{};
    GetWindowRect(handle(), &own);
    // The window keeps its outer size and is centred in the work area of the monitor under the
    // cursor.
    const Point place = centredIn(cursorMonitorWorkArea(), own.right - own.left, own.bottom - own.top);
    SetWindowPos(handle(), HWND_TOP, place.x, place.y, 0, 0, SWP_NOSIZE);
}

void SettingsWindow::bringToFront() {
    // Windows lets only the foreground thread hand over the foreground: join
    // its input for the moment of showing.
    const HWND foreground = GetForegroundWindow();
    const DWORD ownThread = GetCurrentThreadId();
    const DWORD foregroundThread = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    // Attach only when another thread owns the foreground; attaching to itself is neither needed
    // nor allowed.
    const bool attached = foregroundThread != 0 && foregroundThread != ownThread &&
                          AttachThreadInput(foregroundThread, ownThread, TRUE);
    ShowWindow(handle(), SW_SHOW);
    BringWindowToTop(handle());
    SetForegroundWindow(handle());
    SetActiveWindow(handle());
    // Detach right after showing, so the two threads do not stay joined.
    if (attached) AttachThreadInput(foregroundThread, ownThread, FALSE);
    // If the foreground was still refused, the taskbar button flashes three times instead.
    if (GetForegroundWindow() != handle()) {
        FLASHWINFO flash{sizeof(flash), handle(), FLASHW_ALL | FLASHW_TIMERNOFG, 3, 0};
        FlashWindowEx(&flash);
    }
}

void SettingsWindow::save() {
    // A rejected hotkey only warns; the rest of the form is still saved.
    FormOutcome outcome = settingsFromForm(settings, readForm(), devices, keyNameForVk);
    if (outcome.hotkeyRejected && surroundings.showMessage) {
        surroundings.showMessage(handle(), kHotkeyRejectedText, kSettingsCaption, MB_ICONWARNING);
    }
    Settings& wanted = outcome.settings;
    // The taker is asked only when the key or modifiers changed. Unchanged hotkeys are never
    // re-registered.
    if ((wanted.vk != settings.vk || wanted.modifiers != settings.modifiers) && takeHotkey) {
        if (const std::wstring refused = takeHotkey(wanted); !refused.empty()) {
            // On refusal the old key, modifiers and label all come back, so they stay consistent
            // with each other.
            wanted.vk = settings.vk;
            wanted.modifiers = settings.modifiers;
            wanted.label = settings.label;
            if (surroundings.showMessage) surroundings.showMessage(handle(), refused, kSettingsCaption, MB_ICONWARNING);
        }
    }
    // `wanted` refers into outcome.settings, so any hotkey restore above is part of what gets
    // saved here.
    settings = outcome.settings;
    // Autostart is applied before the file is written and whether or not that write succeeds.
    if (surroundings.setAutostart) surroundings.setAutostart(settings.autoStart);
    // A missing saveSettings counts as a failure. onSaved then does not run.
    if (!surroundings.saveSettings || !surroundings.saveSettings(settings)) {
        if (surroundings.showMessage) {
            surroundings.showMessage(handle(), kSettingsNotSavedText, kSettingsCaption, MB_ICONERROR);
        }
        return;
    }
    logLine(L"sozlamalar saqlandi: " + settings.hotkeyLabel());
    if (onSaved) onSaved(settings);
}

// The picked model is imported on a thread of its own; the window stays
// usable and shows the progress with a way to stop.
void SettingsWindow::chooseModel() {
    // Only one piece of work runs at a time. Without a chooser, the button does nothing.
    if (worker.running() || !surroundings.chooseModel) return;
    const std::wstring chosen = surroundings.chooseModel(handle());
    // An empty path means the user cancelled the picker.
    if (chosen.empty()) return;
    const std::wstring target = surroundings.modelTarget ? surroundings.modelTarget() : L"";
    if (target.empty()) {
        logLine(L"XATO: yangi model uchun yoziladigan joy yo'q");
        if (surroundings.showMessage) surroundings.showMessage(handle(), kNoModelPlaceText, kModelCaption, MB_ICONERROR);
        return;
    }
    logLine(L"model tanlandi: " + chosen);
    // With `downloading` false, showImportControls shows the converting text instead of download
    // pace.
    downloading = false;
    const bool started = worker.start(
        std::function<ConvertOutcome(const std::atomic<bool>&)>(
            [this, chosen = toUtf8(chosen), target = toUtf8(target)](const std::atomic<bool>& stop) {
                // Starting at -1 makes the first callback always post.
                int percent = -1;
                return importModel(chosen, target, [&](double share) {
                    // A share of 0.4237 gives 42 and posts; a later 0.4299 is still 42 and posts
                    // nothing.
                    if (static_cast<int>(share * 100) != percent) {
                        percent = static_cast<int>(share * 100);
                        // Import progress is sent as converting with done = percent × 10 of 1000,
                        // so onFetchProgress gets the percent back: 42 × 10 × 100 / 1000 = 42.
                        handOver.post([this, percent] { onFetchProgress({true, std::uint64_t(percent) * 10, 1000}); });
                    }
                    // Returning false asks importModel to stop once worker.stop has set the flag.
                    return !stop.load();
                });
            }),
        std::function<void(const ConvertOutcome&)>(
            [this](const ConvertOutcome& outcome) { handOver.post([this, outcome] { onImportDone(outcome); }); }));
    // If the worker did not start, the controls stay as they were.
    if (started) showImportControls(true);
}

// The models we know in the combo, the one recommended for this computer
// chosen unless the user chose another.
void SettingsWindow::fillKnownModels() {
    const HWND combo = control(kKnownModelComboId);
    // The previous selection survives reopening. Only on the first fill (-1) is the recommended
    // model chosen.
    const LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const KnownModel& recommended = recommendedModel(surroundings.computerShape ? surroundings.computerShape() : ComputerShape{});
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int recommendedItem = 0;
    for (const KnownModel& model : knownModels()) {
        // The recommended model is found by address, which needs recommendedModel to return a
        // reference into the same list that knownModels gives.
        const std::wstring item = shown(knownModelItem(model, &model == &recommended));
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        if (&model == &recommended) recommendedItem = static_cast<int>(at);
    }
    SendMessageW(combo, CB_SETCURSEL, chosen >= 0 ? static_cast<WPARAM>(chosen) : recommendedItem, 0);
    // The repository field is filled only when empty, so a typed repository survives reopening.
    showKnownModel(windowText(control(kRepositoryEditId)).empty());
}

void SettingsWindow::showKnownModel(bool fillRepository) {
    // CB_ERR (-1) becomes the largest size_t, so the bound check below also catches "nothing
    // selected".
    const auto chosen = static_cast<std::size_t>(SendMessageW(control(kKnownModelComboId), CB_GETCURSEL, 0, 0));
    if (chosen >= knownModels().size()) return;
    const KnownModel& model = knownModels()[chosen];
    SetDlgItemTextW(handle(), kKnownModelDetailsId, shown(knownModelDetails(model)).c_str());
    // True on a user's change of selection, which overwrites whatever was typed.
    if (fillRepository) SetDlgItemTextW(handle(), kRepositoryEditId, fromUtf8(model.repo).c_str());
}

// The repository in the field, from the hub in the form, into the model
// place: downloaded, checked and converted on the worker's thread; the
// window may close meanwhile.
void SettingsWindow::downloadModel() {
    if (worker.running()) return;
    // `tell` returns void, so the checks below can `return tell(...)`.
    const auto tell = [this](const std::wstring& text, UINT icon) {
        if (surroundings.showMessage) surroundings.showMessage(handle(), text, kModelCaption, icon);
    };
    const std::string repo = toUtf8(trimBlanks(windowText(control(kRepositoryEditId))));
    // The hub comes from the form as it stands, even unsaved.
    const std::string hub = toUtf8(withFormValues(settings, readForm()).modelHub);
    // The repository is checked before the hub; the first bad one is the only one reported.
    if (!isRepositoryId(repo)) return tell(kBadRepositoryText, MB_ICONWARNING);
    if (!isAllowedHubAddress(hub)) return tell(kBadHubText, MB_ICONWARNING);
    const std::wstring target = surroundings.modelTarget ? surroundings.modelTarget() : L"";
    const std::wstring downloads = surroundings.downloadsFolder ? surroundings.downloadsFolder() : L"";
    // A download needs a model place, a downloads folder and a way to open hub connections;
    // missing any one stops here.
    if (target.empty() || downloads.empty() || !surroundings.hubSource) {
        logLine(L"XATO: yuklab olinadigan model uchun yoziladigan joy yo'q");
        return tell(kNoModelPlaceText, MB_ICONERROR);
    }
    const auto known = std::find_if(knownModels().begin(), knownModels().end(),
                                    [&](const KnownModel& model) { return repo == model.repo; });
    const std::wstring question = downloadQuestion(repo, known != knownModels().end() ? &*known : nullptr, hub);
    // Without an `ask` callback the download goes ahead unasked. A "no" ends it.
    if (surroundings.ask && !surroundings.ask(handle(), question, kModelCaption)) return;

    ModelFetch fetch;
    fetch.download = {hub, repo, "main", downloadFolderFor(pathOf(toUtf8(downloads)), repo), kConvertedModelShare};
    fetch.target = toUtf8(target);
    // This comes from the saved settings, not from the form.
    fetch.keepCheckpoint = settings.keepCheckpoint;
    logLine(L"model yuklab olinmoqda: " + fromUtf8(repo) + L" (" + fromUtf8(hub) + L")");
    downloading = true;
    pace = {};
    // The pace is reset and the clock started, so speed counts only this download.
    downloadStart = std::chrono::steady_clock::now();
    const bool started = worker.start(
        std::function<FetchOutcome(const std::atomic<bool>&)>([this, fetch](const std::atomic<bool>& stop) {
            const auto stopped = [&stop] { return stop.load(); };
            // The connection is made on the worker's thread and gives up when the stop flag is
            // set.
            const std::unique_ptr<HttpSource> source = surroundings.hubSource(stopped);
            // A large file's lanes each have a connection of their own.
            const SourceMaker lanes = [&](std::function<bool()> alsoStop) {
                return surroundings.hubSource([&stop, alsoStop] { return stop.load() || alsoStop(); });
            };
            // A message per thousandth at most, however small the pieces come.
            std::uint64_t lastMille = ~0ull;
            return fetchModel(
                fetch, *source, surroundings.partStore, freeSpaceAt, stopped,
                [&](const FetchProgress& p) {
                    // For example, 123456 of 1000000 gives 123. With an unknown total (0), every
                    // report posts, since the skip below needs total > 0.
                    const std::uint64_t mille = p.total > 0 ? p.done * 1000 / p.total : 0;
                    if (mille == lastMille && p.total > 0) return;
                    lastMille = mille;
                    handOver.post([this, p] { onFetchProgress(p); });
                },
                lanes);
        }),
        std::function<void(const FetchOutcome&)>(
            [this](const FetchOutcome& outcome) { handOver.post([this, outcome] { onDownloadDone(outcome); }); }));
    // The initial label comes from the freshly reset pace.
    if (started) {
        showImportControls(true);
        SetDlgItemTextW(handle(), kModelProgressLabelId, shown(downloadProgressText(pace)).c_str());
    }
}

void SettingsWindow::onFetchProgress(const FetchProgress& progress) {
    if (!worker.running()) return;  // the end came first
    // For import progress, done = percent × 10 and total = 1000, which brings back the same
    // percent.
    const int percent = progress.total > 0 ? static_cast<int>(progress.done * 100 / progress.total) : 0;
    std::wstring label = convertingText(percent), tip = L"Vornika \u2014 " + label;
    // Only download progress feeds the pace, with the seconds elapsed since downloadStart; the
    // label and tray tip then come from it.
    if (!progress.converting) {
        pace.add(progress.done, progress.total,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - downloadStart).count());
        label = downloadProgressText(pace);
        tip = downloadTrayTip(percent);
    }
    SendMessageW(control(kModelProgressId), PBM_SETPOS, percent, 0);
    SetDlgItemTextW(handle(), kModelProgressLabelId, shown(label).c_str());
    // Listeners hear only when the whole percent changes. shownPercent is -1 between jobs so the
    // first value always reaches them.
    if (percent != shownPercent && onWorkProgress) onWorkProgress(tip);
    shownPercent = percent;
}

void SettingsWindow::showImportControls(bool importing) {
    const HWND choose = control(kChooseModelButtonId), stop = control(kStopImportButtonId);
    // The bar is reset both at the start and at the end of work.
    SendMessageW(control(kModelProgressId), PBM_SETPOS, 0, 0);
    if (!importing) {
        EnableWindow(choose, TRUE);
        EnableWindow(control(kDownloadButtonId), TRUE);
        SetDlgItemTextW(handle(), kModelProgressLabelId, L"");
        // Reset so the next piece of work's first percent is reported, and the empty text clears
        // the listener's tip.
        shownPercent = -1;
        if (onWorkProgress) onWorkProgress(L"");
    }
    // Work-only controls show only while working and only on the page now showing.
    for (const SettingsControl& entry : kSettingsControls) {
        if (showsOnlyWhileImporting(entry.style))
            ShowWindow(control(entry.id), importing && showsOnPage(entry, currentPage) ? SW_SHOWNA : SW_HIDE);
    }
    // Focus must not stay on a control that disappears or is disabled.
    const HWND focus = GetFocus();
    // Focus is moved before the stop button hides or the other buttons are disabled, so keyboard
    // focus is not stranded.
    if (focus == stop && !importing) SetFocus(choose);
    if ((focus == choose || focus == control(kDownloadButtonId)) && importing) SetFocus(stop);
    if (importing) {
        EnableWindow(choose, FALSE);
        EnableWindow(control(kDownloadButtonId), FALSE);
        // For a download, downloadModel sets the label right after this call.
        if (!downloading) SetDlgItemTextW(handle(), kModelProgressLabelId, shown(convertingText(0)).c_str());
    }
}

void SettingsWindow::onImportDone(const ConvertOutcome& outcome) {
    showImportControls(false);
    // A stop by the user is logged only, with no message box.
    if (outcome.exitCode == kConvertStopped) {
        logLine(L"model tanlash to'xtatildi");
        return;
    }
    if (outcome.exitCode != 0) {
        logLine(L"XATO: model qabul qilinmadi: " + fromUtf8(outcome.error));
        if (surroundings.showMessage) {
            surroundings.showMessage(handle(), modelImportFailureText(outcome), kModelCaption, MB_ICONERROR);
        }
        return;
    }
    // False tells listeners the model came from a local file.
    modelReplaced(false);
}

void SettingsWindow::onDownloadDone(const FetchOutcome& outcome) {
    showImportControls(false);
    // A stopped download is logged only; no failure message is shown.
    if (outcome.stopped()) {
        logLine(L"model yuklab olish to'xtatildi (yuklangan qism saqlandi)");
        return;
    }
    if (!outcome.succeeded()) {
        // If the download finished, the failure came from conversion, so its error is the detail
        // logged.
        const std::string& detail = outcome.download.result == DownloadResult::Done ? outcome.convert.error
                                                                                    : outcome.download.detail;
        logLine(L"XATO: model yuklab olinmadi: " + fromUtf8(detail));
        if (surroundings.showMessage) {
            surroundings.showMessage(handle(), downloadFailureText(outcome), kModelCaption, MB_ICONERROR);
        }
        return;
    }
    modelReplaced(true);
}

void SettingsWindow::modelReplaced(bool downloaded) {
    logLine(downloaded ? L"yuklab olingan model o'rnatildi" : L"yangi model o'rnatildi");
    // The shown description is refreshed before listeners hear of the new model.
    const std::wstring model = surroundings.describeModel ? surroundings.describeModel() : L"";
    SetDlgItemTextW(handle(), kModelFileId, shown(model).c_str());
    if (onModelReplaced) onModelReplaced(downloaded);
}

void SettingsWindow::drawDonateButton(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    const Rect area = fromRECT(item.rcItem);
    // The pressed colour shows while the button is held down.
    fillRect(dc, area, (item.itemState & ODS_SELECTED) ? kDonateButtonPressedColour : kDonateButtonColour);
    if (item.itemState & ODS_FOCUS) {
        // The focus rectangle is inset 3 pixels inside the filled area.
        RECT focus{area.left + 3, area.top + 3, area.right - 3, area.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
    // At most 64 characters are drawn; longer text is cut off by GetWindowTextW.
    wchar_t text[65] = {};
    GetWindowTextW(item.hwndItem, text, 65);
    // The window's own font is selected, so the button matches the other controls at this DPI.
    const SelectedObject selection(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT textArea = item.rcItem;
    DrawTextW(dc, text, -1, &textArea, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

LRESULT SettingsWindow::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Closing only hides, so the window and any running work live on until the object is
        // destroyed.
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kMicComboId:
            if (HIWORD(wParam) == CBN_SELCHANGE) updateMicWarning();
            return 0;
        case kScriptComboId:
        case kApostropheComboId:
            if (HIWORD(wParam) == CBN_SELCHANGE) updateTextExample();
            return 0;
        case kTrailingSpaceBoxId:
        case kSpokenBreaksBoxId:
            if (HIWORD(wParam) == BN_CLICKED) updateTextExample();
            return 0;
        // The window hides even when saving failed; save has already shown its message.
        case kSaveButtonId:
            save();
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        case kCancelButtonId:
        case IDCANCEL:  // Esc
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        case kDefaultHotkeyButtonId:
            SendMessageW(control(kHotkeyControlId), HKM_SETHOTKEY,
                         hotkeyControlValue(kDefaultHotkeyVk, kDefaultHotkeyModifiers), 0);
            CheckDlgButton(hwnd, kHotkeyWinBoxId, (kDefaultHotkeyModifiers & kModifierWin) ? BST_CHECKED : BST_UNCHECKED);
            return 0;
        case kDonateButtonId:
            donate.open(instance, hwnd);
            return 0;
        case kChooseModelButtonId:
            chooseModel();
            return 0;
        case kStopImportButtonId:
            // This only raises the stop flag; the outcome still arrives later through the
            // hand-over.
            worker.stop();
            return 0;
        case kDownloadButtonId:
            downloadModel();
            return 0;
        case kKnownModelComboId:
            if (HIWORD(wParam) == CBN_SELCHANGE) showKnownModel(true);
            return 0;
        case kGpuRecheckButtonId:
            // The "rechecking" text shows until the device line is written again.
            SetDlgItemTextW(hwnd, kGpuStatusId, shown(kGpuRecheckingText).c_str());
            if (onGpuRecheck) onGpuRecheck();
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    case WM_WORK_HANDED_OVER:
        // Runs, on this thread, everything the worker parked, in the order it was parked.
        handOver.runParked();
        return 0;
    case WM_NCDESTROY:
        handOver.close();  // work still running finds no window
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case DM_GETDEFID:  // Enter
        // Enter triggers the save button, as in a dialog.
        return MAKELRESULT(kSaveButtonId, DC_HASDEFID);
    case WM_NEXTDLGCTL:
        moveDialogFocus(hwnd, wParam, lParam);
        return 0;
    case WM_SWITCH_PAGE:  // Ctrl+Tab, Ctrl+Shift+Tab
        // The direction comes from whether wParam is non-zero. The new page takes focus on its
        // first control.
        showPage(nextPage(currentPage, wParam != 0), true);
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A click on a tab shows its page and focuses that page's first control.
        if (header->idFrom == static_cast<UINT_PTR>(kPageTabsId) && header->code == TCN_SELCHANGE)
            showPage(static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)), true);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        // Statics draw on the window colour brush with a transparent background; only the
        // microphone warning gets its own colour.
        SetBkMode(dc, TRANSPARENT);
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kMicWarningId) SetTextColor(dc, toColorRef(kMicWarningColour));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Only the donate button is owner-drawn here; any other owner-drawn item goes to
        // DefWindowProcW.
        if (wParam == static_cast<WPARAM>(kDonateButtonId)) {
            drawDonateButton(*item);
            return TRUE;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
