// The settings window under Wine, driven through its controls' messages,
// with microphones, Run key, file and message boxes of the test's own.

#include "ui/settings_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "diag/encoding.h"
#include "diag/folders.h"
#include "model/model_info.h"
#include "settings/settings_file.h"
#include "tests/model/checkpoint_writer.h"
#include "tests/model/scripted_hub.h"
#include "tests/support/temp_folder.h"
#include "tools/testmodel/test_model.h"
#include "tests/ui/window_driving.h"
#include "ui/interface_script.h"
#include "ui/model_download_texts.h"
#include "ui/settings_form.h"

using namespace std::chrono_literals;

namespace {

struct ShownMessage {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT icon;
};

class SettingsWindowTest : public ::testing::Test {
protected:
    // The window is built from the surroundings in the initializer list, so its callbacks capture
    // this fixture. `window` is declared last, so every member those lambdas read is already
    // constructed when it is built. The constructor then records every saved Settings in `saved`.
    // It also fills `stored` with the record that each `open()` hands the window. Tests change
    // `stored` before reopening to act as the program would after a save.
    SettingsWindowTest() : window(surroundings()) {
        window.setOnSaved([this](const Settings& s) { saved.push_back(s); });
        stored.vk = 'R';
        stored.modifiers = 6;  // Ctrl+Shift
        stored.label = L"R";
        stored.deviceId = L"{usb}";
        stored.deviceName = L"Mikrofon (USB Audio)";
        stored.insertMode = InsertMode::Type;
        stored.autoStart = false;
        stored.useGpu = false;
        stored.idleUnloadSeconds = 240;
        stored.didOnboard = true;
    }

    SettingsSurroundings surroundings() {
        SettingsSurroundings s;
        // Each lambda reads the fixture's fields when it is called, not when it is made. A test
        // can therefore change `devices`, `model` or `autostartInRegistry` between two opens and
        // see the window pick up the new values.
        s.listMicrophones = [this] { return devices; };
        s.isAutostartEnabled = [this] { return autostartInRegistry; };
        s.setAutostart = [this](bool enable) {
            autostartInRegistry = enable;
            return true;
        };
        // When `saveWorks` is false, the `&&` short-circuits, so no file is written and the window
        // sees a failed save.
        s.saveSettings = [this](const Settings& settings) { return saveWorks && saveSettingsTo(file, settings); };
        s.showMessage = [this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT icon) {
            messages.push_back({owner, text, caption, icon});
        };
        s.describeModel = [this] { return model; };
        s.chooseModel = [this](HWND) { return chosen; };
        s.modelTarget = [this] { return target; };
        // Every call is logged with the Settings the window shows at that moment. Unless a test
        // sets `surroundingsExample`, the answer encodes the script's enum value. For example,
        // Latin gives "namuna 1" and Cyrillic gives "namuna 2", as the text tests expect.
        s.textExample = [this](const Settings& shown) {
            exampleAskedFor.push_back(shown);
            if (!surroundingsExample.empty()) return surroundingsExample;
            return L"namuna " + std::to_wstring(static_cast<int>(shown.textScript));
        };
        // The GPU choice selects the line: `deviceLine` when it is on, a fixed processor line when
        // it is off.
        s.recognitionDevice = [this](bool useGpu) { return useGpu ? deviceLine : std::wstring(L"Qurilma: Protsessor"); };
        s.ask = [this](HWND, const std::wstring& text, const std::wstring&) {
            questions.push_back(text);
            return answerYes;
        };
        // The hub serves the folder `served` as any repository.
        s.hubSource = [this](std::function<bool()> stopped) -> std::unique_ptr<HttpSource> {
            // Each call makes a fresh hub over the `served` folder and sets its pieceBytes to
            // 65536. It wires in the window's stop check so a stopped download can end the hub's
            // work.
            auto hub = std::make_unique<ScriptedHub>(hubServing(fsPath(served)));
            hub->pieceBytes = 1 << 16;
            hub->stopped = std::move(stopped);
            // With an error code set, the hub's first answer becomes a 401 carrying that code in
            // place of the served content.
            if (!hubErrorCode.empty()) hub->answers.front().second = {401, "", hubErrorCode};
            return hub;
        };
        s.partStore = [](const std::filesystem::path& path) { return std::make_unique<FilePart>(path); };
        s.downloadsFolder = [this] { return downloads; };
        // Reports two cores, 4 GiB (4 << 30 bytes) and false for the third field. The download
        // test checks which known model this shape selects.
        s.computerShape = [] { return ComputerShape{2, 4ull << 30, false}; };
        return s;
    }

    void open() { window.open(GetModuleHandleW(nullptr), stored); }
    HWND control(int id) const { return GetDlgItem(window.handle(), id); }
    void click(int id) { SendMessageW(control(id), BM_CLICK, 0, 0); }
    void chooseMicrophone(int item) {
        // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's pick would
        // cause is sent by hand.
        SendMessageW(control(kMicComboId), CB_SETCURSEL, item, 0);
        SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(kMicComboId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control(kMicComboId)));
    }
    // HKM_SETHOTKEY takes the virtual key in the low byte and the HOTKEYF_ flags in the high byte;
    // `hotkey()` reads the same layout back.
    void setHotkey(BYTE key, BYTE flags) { SendMessageW(control(kHotkeyControlId), HKM_SETHOTKEY, MAKEWORD(key, flags), 0); }
    WORD hotkey() const { return LOWORD(SendMessageW(control(kHotkeyControlId), HKM_GETHOTKEY, 0, 0)); }
    int selection(int id) const { return static_cast<int>(SendMessageW(control(id), CB_GETCURSEL, 0, 0)); }
    bool checked(int id) const { return IsDlgButtonChecked(window.handle(), id) == BST_CHECKED; }
    bool shown() const { return IsWindowVisible(window.handle()) != FALSE; }

    TempFolder folder;
    std::wstring file = folder / L"settings.ini";
    std::vector<MicDevice> devices{
        {L"{usb}", L"Mikrofon (USB Audio)", MicKind::Normal, false},
        {L"{bt}", L"Headset (Hands-Free AG Audio)", MicKind::Headset, false},
        {L"{mix}", L"Stereo Mix", MicKind::Loopback, true},
    };
    bool autostartInRegistry = false;
    std::wstring model = L"C:\\Vornika\\models\\ggml-veltostt.bin (7,7 MB)";
    bool saveWorks = true;
    std::wstring chosen;                                // what the open dialog gives
    std::wstring target = folder / L"ggml-veltostt.bin";  // where a picked model goes
    Settings stored;
    std::vector<Settings> saved;
    std::vector<ShownMessage> messages;
    std::vector<Settings> exampleAskedFor;
    std::wstring surroundingsExample;  // the example line, when the test gives one
    std::wstring deviceLine = L"Videokarta: ishlamadi (drayver ishdan chiqdi, 0xC0000005) \u2014 Protsessor";
    std::vector<std::wstring> questions;  // asked before a download
    bool answerYes = true;
    std::wstring served;       // the checkpoint folder the hub serves
    std::string hubErrorCode;  // its X-Error-Code on a 401 for every repository
    std::wstring downloads = folder / L"downloads";
    SettingsWindow window;
};

}  // namespace

TEST_F(SettingsWindowTest, CreatesItsControlsInOrderWithTheirIdsStylesAndPlaces) {
    open();
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_EQ(windowText(window.handle()), L"Vornika \u2014 Sozlamalar");
    // The client area must match kSettingsClient exactly at the default 96 DPI.
    EXPECT_EQ(clientRect(window.handle()), (Rect{0, 0, kSettingsClient.width, kSettingsClient.height}));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window.handle(), GWL_STYLE));
    // Masking these five bits shows that the window has a caption and system menu but can be
    // neither resized, minimized nor maximized.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));

    // Children are walked in creation (z) order, so the table's order is checked as well as each
    // control's class, id, text, place and tab stop.
    HWND child = GetWindow(window.handle(), GW_CHILD);
    for (const SettingsControl& entry : kSettingsControls) {
        ASSERT_NE(child, nullptr);
        wchar_t className[64] = {};
        GetClassNameW(child, className, 64);
        EXPECT_EQ(lstrcmpiW(className, entry.className), 0) << entry.id;
        EXPECT_EQ(GetDlgCtrlID(child), entry.id);
        // These controls, and every combo and edit, get their text from the record or the
        // surroundings when the window opens, so their table text is not compared.
        if (entry.id != kMicWarningId && entry.id != kModelFileId && entry.id != kTextExampleId &&
            entry.id != kGpuStatusId && entry.id != kKnownModelDetailsId && std::wstring(entry.className) != L"COMBOBOX" &&
            std::wstring(entry.className) != L"EDIT") {
            EXPECT_EQ(windowText(child), entry.text);
        }
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window.handle(), reinterpret_cast<POINT*>(&place), 2);
        // Wine's drop-down lists keep their own height for the closed box.
        const Rect expected = scaledControlRect(entry, 96);
        EXPECT_EQ(place.left, expected.left) << entry.id;
        EXPECT_EQ(place.top, expected.top) << entry.id;
        EXPECT_EQ(place.right, expected.right) << entry.id;
        // Only the bottom edge of a combo is exempt; its left, top and right are still compared.
        if (std::wstring(entry.className) != L"COMBOBOX") {
            EXPECT_EQ(place.bottom, expected.bottom) << entry.id;
        }
        const bool tabStop = (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0;
        EXPECT_EQ(tabStop, isTabStop(entry.style)) << entry.id;
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // A child left after the table ends means the window made a control the table does not list.
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(control(kDonateButtonId), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(GetWindowLongPtrW(control(kSaveButtonId), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongPtrW(control(kModelFileId), GWL_STYLE) & SS_ELLIPSISMASK, SS_PATHELLIPSIS);
    // (The combo hands WS_VSCROLL on to its list.)
    for (const int combo : {kMicComboId, kModeComboId}) {
        // The low two bits hold the combo type, and drop-down list is the value with both set.
        EXPECT_EQ(GetWindowLongPtrW(control(combo), GWL_STYLE) & 3, CBS_DROPDOWNLIST) << combo;
    }
}

TEST_F(SettingsWindowTest, OpensLoadedFromTheSettingsAndTheRegistryAndOnlyOnce) {
    // Both the file record and the Run key carry an autostart setting. The check box must follow
    // the Run key lambda.
    autostartInRegistry = true;  // the file says no; the Run key decides
    open();
    const HWND first = window.handle();
    EXPECT_TRUE(shown());
    EXPECT_EQ(hotkey(), MAKEWORD('R', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(selection(kModeComboId), 1);
    EXPECT_TRUE(checked(kAutostartBoxId));
    EXPECT_FALSE(checked(kGpuBoxId));
    // Index 1 is the stored "{usb}" device, because the list begins with one extra entry before
    // the three devices.
    EXPECT_EQ(selection(kMicComboId), 1);
    EXPECT_EQ(SendMessageW(control(kModeComboId), CB_GETCOUNT, 0, 0), 2);
    // The four entries are the leading entry plus the three devices. The fourth is Stereo Mix, the
    // device whose last field is true. Its text carries the not-a-microphone mark and the default
    // mark.
    ASSERT_EQ(SendMessageW(control(kMicComboId), CB_GETCOUNT, 0, 0), 4);
    wchar_t item[128] = {};
    SendMessageW(control(kMicComboId), CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Stereo Mix   [mikrofon emas!]   (standart)");
    EXPECT_EQ(windowText(control(kModelFileId)), model);

    // The window is hidden and all its sources are changed before the second open. This tests that
    // `open()` reuses the same window yet reloads every field and list.
    ShowWindow(first, SW_HIDE);
    model = L"Topilmadi";
    stored.useGpu = true;
    devices.pop_back();
    autostartInRegistry = false;
    open();
    EXPECT_EQ(window.handle(), first);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(checked(kGpuBoxId));
    EXPECT_FALSE(checked(kAutostartBoxId));
    EXPECT_EQ(SendMessageW(control(kMicComboId), CB_GETCOUNT, 0, 0), 3) << "listed afresh";
    EXPECT_EQ(windowText(control(kModelFileId)), L"Topilmadi") << "looked up afresh";
    int windows = 0;
    // Every top-level window of this thread is counted by class name, which shows that the second
    // `open()` created no second settings window.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM count) {
        wchar_t name[64] = {};
        GetClassNameW(w, name, 64);
        if (std::wstring(name) == L"VornikaSettings") ++*reinterpret_cast<int*>(count);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 1);
}

TEST_F(SettingsWindowTest, TheWarningFollowsTheChosenMicrophone) {
    open();
    const auto warning = [&] { return windowText(control(kMicWarningId)); };
    // The USB device is a normal microphone, so no warning is shown for it.
    EXPECT_EQ(warning(), L"");
    // Index 2 is `devices[1]`, the headset. Index 0 is the system default, here Stereo Mix, so its
    // warning is preceded by a line naming that device.
    chooseMicrophone(2);
    EXPECT_EQ(warning(), warningText(devices[1]));
    chooseMicrophone(0);
    EXPECT_EQ(warning(), L"Tizim standarti: Stereo Mix\n" + warningText(devices[2]));
}

TEST_F(SettingsWindowTest, SavingWritesTheFileHidesAndCallsBackWithTheNewRecord) {
    open();
    setHotkey(VK_F9, HOTKEYF_SHIFT);
    chooseMicrophone(2);
    // No CBN_SELCHANGE is sent here, so Save must read the combo's current selection itself. Index
    // 0 is expected back as Paste.
    SendMessageW(control(kModeComboId), CB_SETCURSEL, 0, 0);
    // The stored record has autostart and GPU off, so each click turns one on.
    click(kAutostartBoxId);
    click(kGpuBoxId);
    click(kSaveButtonId);

    EXPECT_FALSE(shown());
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(saved.size(), 1u);
    Settings expected = stored;
    expected.vk = VK_F9;
    // The stored modifier bits are compared as stored numbers, not as HOTKEYF flags. Shift alone
    // from the control is expected back as 4.
    expected.modifiers = 4;
    expected.label = keyNameForVk(VK_F9);
    expected.deviceId = L"{bt}";
    expected.deviceName = L"Headset (Hands-Free AG Audio)";
    expected.insertMode = InsertMode::Paste;
    expected.autoStart = true;
    expected.useGpu = true;
    EXPECT_EQ(saved[0], expected);
    // The file is read back to show that the callback record and the written record agree.
    EXPECT_EQ(loadSettingsFrom(file), expected);
    EXPECT_TRUE(autostartInRegistry);
}

TEST_F(SettingsWindowTest, TheTextChoicesShowTheirExampleAsTheyChangeAndAreSavedAndReloaded) {
    stored.textScript = TextScript::Latin;
    stored.textApostrophe = TextApostrophe::Ascii;
    stored.textSpokenBreaks = true;
    open();
    // In these combos, Latin is index 1 and ASCII apostrophes are index 2. The example already
    // reflects the opened record before any change.
    EXPECT_EQ(selection(kScriptComboId), 1);
    EXPECT_EQ(selection(kApostropheComboId), 2);
    EXPECT_FALSE(checked(kTrailingSpaceBoxId));
    EXPECT_TRUE(checked(kSpokenBreaksBoxId));
    EXPECT_EQ(windowText(control(kTextExampleId)), L"namuna 1");

    SendMessageW(control(kScriptComboId), CB_SETCURSEL, 2, 0);
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(kScriptComboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control(kScriptComboId)));
    EXPECT_EQ(windowText(control(kTextExampleId)), L"namuna 2") << "before anything is saved";
    click(kTrailingSpaceBoxId);
    // A check-box click also refreshes the example, and the record it is shown with holds the
    // earlier unsaved script change too.
    ASSERT_FALSE(exampleAskedFor.empty());
    EXPECT_TRUE(exampleAskedFor.back().textTrailingSpace);
    EXPECT_EQ(exampleAskedFor.back().textScript, TextScript::Cyrillic);
    // No notification is sent for this change, yet Save still picks up index 1 as the Standard
    // apostrophe.
    SendMessageW(control(kApostropheComboId), CB_SETCURSEL, 1, 0);
    click(kSpokenBreaksBoxId);
    EXPECT_TRUE(saved.empty());

    click(kSaveButtonId);
    ASSERT_EQ(saved.size(), 1u);
    Settings expected = stored;
    expected.textScript = TextScript::Cyrillic;
    expected.textApostrophe = TextApostrophe::Standard;
    expected.textTrailingSpace = true;
    expected.textSpokenBreaks = false;
    EXPECT_EQ(saved[0], expected);
    EXPECT_EQ(loadSettingsFrom(file), expected);

    // Cancelled changes are forgotten: the window opens on the record again.
    open();
    SendMessageW(control(kScriptComboId), CB_SETCURSEL, 0, 0);
    click(kCancelButtonId);
    stored = expected;
    open();
    EXPECT_EQ(selection(kScriptComboId), 2);
    EXPECT_EQ(selection(kApostropheComboId), 1);
    EXPECT_TRUE(checked(kTrailingSpaceBoxId));
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(SettingsWindowTest, TheDictationRowAndTheOwnWordsTypedOverSeveralLinesAreSaved) {
    stored.hotkeyMode = HotkeyMode::Hold;
    stored.sounds = true;
    stored.vocabulary = L"Toshkent, Navoiy";
    open();
    // Hold is index 1 of the hotkey-mode combo. The cancel-key and history boxes show true even
    // though the test never set them, so they come from the Settings defaults.
    EXPECT_EQ(selection(kHotkeyModeComboId), 1);
    EXPECT_TRUE(checked(kCancelKeyBoxId));
    EXPECT_TRUE(checked(kSoundsBoxId));
    EXPECT_TRUE(checked(kHistoryBoxId));
    EXPECT_EQ(windowText(control(kVocabularyEditId)), L"Toshkent, Navoiy");

    // Index 2 is saved as Auto.
    SendMessageW(control(kHotkeyModeComboId), CB_SETCURSEL, 2, 0);
    click(kCancelKeyBoxId);
    click(kHistoryBoxId);
    // Typed as a user would, Enter included: the field keeps its new lines.
    SetFocus(control(kVocabularyEditId));
    // Selecting everything first makes the typed characters replace the stored vocabulary.
    SendMessageW(control(kVocabularyEditId), EM_SETSEL, 0, -1);
    for (const wchar_t c : std::wstring(L"Alisher Navoiy\rOʻzbekiston")) {
        SendMessageW(control(kVocabularyEditId), WM_CHAR, c, 0);
    }
    // A typed carriage return becomes CR LF in the edit. On save, the lines are joined with ", ",
    // as the expected vocabulary shows.
    EXPECT_EQ(windowText(control(kVocabularyEditId)), L"Alisher Navoiy\r\nOʻzbekiston");
    click(kSaveButtonId);
    ASSERT_EQ(saved.size(), 1u);
    Settings expected = stored;
    expected.hotkeyMode = HotkeyMode::Auto;
    expected.cancelKey = false;
    expected.history = false;
    expected.vocabulary = L"Alisher Navoiy, Oʻzbekiston";
    EXPECT_EQ(saved[0], expected);
    EXPECT_EQ(loadSettingsFrom(file), expected);
}

TEST_F(SettingsWindowTest, AVanishedMicrophoneOpensOnTheSystemDefaultAndSavingForgetsIt) {
    stored.deviceId = L"{gone}";
    // The name matches the USB device, but only the id is used for matching. The combo therefore
    // falls back to index 0, and saving stores empty id and name.
    stored.deviceName = L"Mikrofon (USB Audio)";  // a name alone does not match
    open();
    EXPECT_EQ(selection(kMicComboId), 0);
    click(kSaveButtonId);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].deviceId, L"");
    EXPECT_EQ(saved[0].deviceName, L"");
}

TEST_F(SettingsWindowTest, AHotkeyWithoutModifierIsRefusedButTheRestIsSaved) {
    // Three refused hotkeys: a key with no modifier, nothing at all, and a modifier with no key.
    for (const WORD refused : std::initializer_list<WORD>{MAKEWORD('K', 0), MAKEWORD(0, 0), MAKEWORD(0, HOTKEYF_CONTROL)}) {
        // Each pass reopens from the unchanged stored record, so the GPU click always turns it on
        // and the saved hotkey stays the stored Ctrl+Shift+R.
        messages.clear();
        saved.clear();
        open();
        SendMessageW(control(kHotkeyControlId), HKM_SETHOTKEY, refused, 0);
        click(kGpuBoxId);
        click(kSaveButtonId);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].owner, window.handle());
        EXPECT_EQ(messages[0].text, kHotkeyRejectedText);
        EXPECT_EQ(messages[0].caption, L"Sozlamalar");
        EXPECT_EQ(messages[0].icon, static_cast<UINT>(MB_ICONWARNING));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].hotkeyLabel(), L"Ctrl+Shift+R");
        EXPECT_TRUE(saved[0].useGpu);
    }
}

TEST_F(SettingsWindowTest, AWinHotkeyKeepsItsWinAndOneWindowsDoesNotGiveLeavesTheOldOne) {
    stored.vk = 'D';
    // The hotkey control's flags cannot express Win, so Win comes from its own check box, which
    // must open checked.
    stored.modifiers = kModifierWin | kModifierAlt;
    stored.label = L"D";
    std::vector<std::wstring> asked;
    // The taker is consulted only when the hotkey differs from the one in use. A non-empty answer
    // refuses it, and that text is shown to the user.
    window.setHotkeyTaker([&](const Settings& wanted) {
        asked.push_back(wanted.hotkeyLabel());
        return wanted.vk == 'K' ? std::wstring(L"K ishlamadi") : std::wstring();
    });
    open();
    EXPECT_TRUE(checked(kHotkeyWinBoxId));
    click(kGpuBoxId);
    // The first save leaves the hotkey as stored, which is why `asked` holds two entries, not
    // three.
    click(kSaveButtonId);  // the hotkey as it was: nothing to take
    for (const bool winBox : {false, true}) {
        stored = saved.back();  // as the program opens the window again
        open();
        if (winBox) click(kHotkeyWinBoxId);
        else setHotkey('K', HOTKEYF_ALT);
        click(kSaveButtonId);
    }
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"Alt+Win+K", L"Alt+D"}));
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].hotkeyLabel(), L"Alt+Win+D");
    EXPECT_EQ(saved[1].hotkeyLabel(), L"Alt+Win+D") << "the refused hotkey is not saved";
    EXPECT_TRUE(saved[1].useGpu);
    EXPECT_EQ(saved[2].hotkeyLabel(), L"Alt+D");
    EXPECT_EQ(loadSettingsFrom(file).hotkeyLabel(), L"Alt+D");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, L"K ishlamadi");
}

TEST_F(SettingsWindowTest, TheStandardButtonThenCancelChangesNothing) {
    open();
    // The standard button only changes the control to Ctrl+Alt+D; nothing is saved until Save.
    click(kDefaultHotkeyButtonId);
    EXPECT_EQ(hotkey(), MAKEWORD('D', HOTKEYF_CONTROL | HOTKEYF_ALT));
    EXPECT_TRUE(shown()) << "nothing is saved yet";
    click(kCancelButtonId);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(saved.empty());
    // A cancel writes nothing, so the settings file is never created.
    EXPECT_FALSE(fileExists(file));
    open();
    EXPECT_EQ(hotkey(), MAKEWORD('R', HOTKEYF_CONTROL | HOTKEYF_SHIFT));

    // WM_CLOSE hides the window like Cancel, and the window handle is kept for the next open.
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(IsWindow(window.handle())) << "closing only hides";
}

TEST_F(SettingsWindowTest, AFailedSaveTellsTheUserAndDoesNotCallBack) {
    saveWorks = false;
    open();
    // Autostart is turned on first so the test can show that the Run key change survives a file
    // write that fails.
    click(kAutostartBoxId);
    click(kSaveButtonId);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, L"Sozlamalar saqlanmadi. Diskda joy bormi?");
    EXPECT_EQ(messages[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(saved.empty());
    // A failed save still hides the window, and only the message tells the user.
    EXPECT_FALSE(shown());
    EXPECT_TRUE(autostartInRegistry) << "autostart is applied before the file is written";
}

TEST_F(SettingsWindowTest, TheDonateButtonOpensTheDonationWindowOverTheSettings) {
    open();
    click(kDonateButtonId);
    const HWND donate = window.donateWindow().handle();
    ASSERT_NE(donate, nullptr);
    EXPECT_TRUE(IsWindowVisible(donate));
    EXPECT_EQ(GetWindow(donate, GW_OWNER), window.handle());
    const Rect owner = windowRect(window.handle());
    const Rect own = windowRect(donate);
    // The donation window is centred over the settings window with integer halving. For example,
    // an owner 500 wide at 100 and a child 300 wide give 100 + 100 = 200.
    EXPECT_EQ(own.left, owner.left + (owner.width() - own.width()) / 2);
    EXPECT_EQ(own.top, owner.top + (owner.height() - own.height()) / 2);
}

namespace {

// A scripted model, its checkpoint folder (under a Cyrillic name) and a file
// that is no model, for the picks of the model row.
class ModelRowTest : public SettingsWindowTest {
protected:
    // The fixture writes a micro scripted model that says "Salom", converts it to a checkpoint
    // folder, and serves that folder from the hub. It also creates an empty file that is no model.
    ModelRowTest() {
        window.setOnModelReplaced([this](bool downloaded) {
            ++replaced;
            downloadedReplaced += downloaded ? 1 : 0;
        });
        window.setOnWorkProgress([this](const std::wstring& tip) { tips.push_back(tip); });
        served = checkpoint;
        ModelHeader header;
        presetHeader("micro", header);
        EXPECT_EQ(writeScriptedModel(toUtf8(modelFile), header, "Salom"), "");
        EXPECT_EQ(writeCheckpointFrom(toUtf8(modelFile), toUtf8(checkpoint), {}), "");
        HANDLE text = CreateFileW(notAModel.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(text);
    }
    // The model row is on its own page, where the user picks a model.
    void open() {
        // WM_SWITCH_PAGE with 1 is sent until the tab control reports the Model page. How many
        // steps that takes depends on the page order.
        SettingsWindowTest::open();
        while (SendMessageW(control(kPageTabsId), TCM_GETCURSEL, 0, 0) != static_cast<int>(SettingsPage::Model))
            SendMessageW(window.handle(), WM_SWITCH_PAGE, 1, 0);
    }
    bool importShown() const { return IsWindowVisible(control(kModelProgressId)) != FALSE; }
    bool waitForTheImport() {
        // The wait ends only when the window reports no import and the progress bar is hidden
        // again. The tests assert on the result, which covers the 60-second limit.
        return pumpUntil([this] { return !window.importRunning() && !importShown(); }, 60s);
    }
    std::string targetType() const {
        // Reads the header of whatever now sits at `target` and names its weight type. This shows
        // which pick actually became the model.
        return weightTypeOfFile(describeModelFile(toUtf8(target)).header.ftype);
    }
    bool exists(const std::wstring& path) const { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::wstring modelFile = folder / L"scripted.bin";
    std::wstring checkpoint = folder / L"Модель ўзбек";
    std::wstring notAModel = folder / L"notes.bin";
    int replaced = 0;
    int downloadedReplaced = 0;
    std::vector<std::wstring> tips;
};

}  // namespace

TEST_F(ModelRowTest, AFileOrAFolderBecomesTheModelInTheBackgroundWithTheWindowUsable) {
    const struct {
        std::wstring chosen;
        const char* type;
    } picks[] = {{modelFile, "f16"}, {checkpoint + L"\\config.json", "q8_0"}};
    open();
    EXPECT_FALSE(importShown()) << "the bar and the stop button only while importing";
    EXPECT_FALSE(IsWindowVisible(control(kStopImportButtonId)));
    for (const auto& pick : picks) {
        chosen = pick.chosen;
        model = L"C:\\old.bin";
        click(kChooseModelButtonId);
        EXPECT_TRUE(importShown());
        EXPECT_TRUE(IsWindowVisible(control(kStopImportButtonId)));
        EXPECT_FALSE(IsWindowEnabled(control(kChooseModelButtonId))) << "one import at a time";
        // Clicked twice while the import runs: once to show the window still responds, once to
        // restore the box before the next pick.
        click(kAutostartBoxId);
        EXPECT_TRUE(checked(kAutostartBoxId)) << "the rest of the window works meanwhile";
        click(kAutostartBoxId);
        // `model` changes only after the import starts. A label showing the new path proves the
        // row is described again when the import ends.
        model = L"C:\\new.bin";
        ASSERT_TRUE(waitForTheImport());
        EXPECT_EQ(targetType(), pick.type);
        // No `.part` file may be left beside the target once the model is in place.
        EXPECT_FALSE(exists(target + L".part"));
        EXPECT_EQ(windowText(control(kModelFileId)), L"C:\\new.bin");
        EXPECT_TRUE(IsWindowEnabled(control(kChooseModelButtonId)));
        EXPECT_FALSE(IsWindowVisible(control(kStopImportButtonId)));
    }
    EXPECT_EQ(replaced, 2);
    EXPECT_TRUE(messages.empty());

    // Closed while it runs: the import still ends in the new model.
    DeleteFileW(target.c_str());
    click(kChooseModelButtonId);
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitForTheImport());
    EXPECT_EQ(targetType(), "q8_0");
    EXPECT_EQ(replaced, 3);
}

TEST_F(ModelRowTest, AStoppedRefusedOrUnplaceablePickLeavesTheModelInUse) {
    const std::wstring original = L"the model in use";
    // The target is filled with a known text, and its size is checked at the end. None of the four
    // failed picks may touch the model in use.
    auto writeTarget = [&] {
        HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, original.data(), static_cast<DWORD>(original.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
    };
    auto targetBytes = [&] {
        HANDLE file = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        CloseHandle(file);
        return size.QuadPart;
    };
    writeTarget();
    open();

    // An empty answer from the open dialog means cancel, and no import starts.
    chosen = L"";  // the open dialog cancelled
    click(kChooseModelButtonId);
    EXPECT_FALSE(importShown());

    chosen = checkpoint;
    click(kChooseModelButtonId);
    // The stop button is clicked at once. A stopped import is expected to end without a message, a
    // replacement or a leftover part file.
    click(kStopImportButtonId);
    ASSERT_TRUE(waitForTheImport());
    EXPECT_TRUE(messages.empty()) << "a stop is the user's own choice";

    // The file is empty, so its import fails with a message saying it is no whisper model and the
    // current model is kept.
    chosen = notAModel;
    click(kChooseModelButtonId);
    ASSERT_TRUE(waitForTheImport());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, L"Model");
    EXPECT_EQ(messages[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(messages[0].text.find(L"Tanlangan fayl whisper modeli emas."), std::wstring::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find(L"Hozirgi model o'zgarmadi."), std::wstring::npos);

    const std::wstring place = target;
    // With no place for a model, the pick is refused at once and no import starts.
    target = L"";
    chosen = modelFile;
    click(kChooseModelButtonId);
    EXPECT_FALSE(importShown());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, kNoModelPlaceText);
    target = place;

    EXPECT_EQ(targetBytes(), static_cast<LONGLONG>(original.size() * sizeof(wchar_t)));
    EXPECT_FALSE(exists(target + L".part"));
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(windowText(control(kModelFileId)), model);
}

// The list offers the model recommended for this computer; a download asks
// first, goes on with the window closed, tells the tray its progress, and
// ends in the new model with the downloaded files gone.
TEST_F(ModelRowTest, ADownloadedModelReplacesTheModelWhileTheWindowMayClose) {
    open();
    // For the fixture's two cores and 4 GiB, index 1 of the known models is expected, and the
    // repository edit holds that model's repository.
    EXPECT_EQ(selection(kKnownModelComboId), 1) << "two cores and 4 GB: the small model";
    const std::wstring recommended = windowText(control(kRepositoryEditId));
    EXPECT_EQ(recommended, fromUtf8(recommendedModel({2, 4ull << 30, false}).repo));
    EXPECT_NE(windowText(control(kKnownModelDetailsId)).find(L"WER"), std::wstring::npos);

    // Answering no to the question must start nothing. The question must name the repository it
    // asks about.
    answerYes = false;
    click(kDownloadButtonId);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(recommended), std::wstring::npos);
    EXPECT_FALSE(window.importRunning()) << "nothing starts unless the user says yes";

    answerYes = true;
    // The blanks around the name are expected to be trimmed. Its download folder is expected as
    // "uz--scripted", with the slash turned into two dashes.
    SetWindowTextW(control(kRepositoryEditId), L" uz/scripted ");
    model = L"C:\\new.bin";
    click(kDownloadButtonId);
    EXPECT_TRUE(importShown());
    EXPECT_FALSE(IsWindowEnabled(control(kDownloadButtonId))) << "one piece of model work at a time";
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitForTheImport());
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : toUtf8(messages[0].text));
    EXPECT_EQ(targetType(), "q8_0");
    EXPECT_EQ(downloadedReplaced, 1);
    // The downloaded checkpoint folder is removed once the model has been made from it.
    EXPECT_FALSE(exists(downloads + L"\\uz--scripted")) << "the checkpoint goes once it gave the model";
    ASSERT_GE(tips.size(), 2u);
    // The first tray tip starts with the download text, and the last is empty, which returns the
    // tray to its own tip.
    EXPECT_EQ(tips.front().rfind(L"Vornika \u2014 model yuklanmoqda: ", 0), 0u) << toUtf8(tips.front());
    EXPECT_EQ(tips.back(), L"") << "the tray's own tip again";
}

TEST_F(ModelRowTest, ADownloadThatCannotBeginOrIsRefusedLeavesTheModelInUse) {
    open();
    const struct {
        // The four cases are a malformed name, a hub that is not https, a gated repository, and a
        // missing one. The last two get their 401 code from `hubErrorCode`.
        const wchar_t* repository;
        std::wstring hub;
        std::string errorCode;
        const wchar_t* told;  // the start of the message
    } cases[] = {
        {L"not a name", L"https://huggingface.co", "", kBadRepositoryText},
        {L"uz/scripted", L"http://example.com", "", kBadHubText},
        {L"uz/scripted", L"https://huggingface.co", "GatedRepo", L"Bu model sahifasi yuklab olish uchun ruxsat"},
        {L"uz/nothing", L"https://huggingface.co", "RepoNotFound", L"Bunday repozitoriy"},
    };
    for (const auto& c : cases) {
        messages.clear();
        hubErrorCode = c.errorCode;
        SetWindowTextW(control(kRepositoryEditId), c.repository);
        SetWindowTextW(control(kHubEditId), c.hub.c_str());
        click(kDownloadButtonId);
        ASSERT_TRUE(waitForTheImport());
        ASSERT_EQ(messages.size(), 1u) << toUtf8(c.told);
        // Only the start of each message is compared, because the rest can add details.
        EXPECT_EQ(messages[0].text.rfind(c.told, 0), 0u) << toUtf8(messages[0].text);
        EXPECT_EQ(messages[0].caption, kModelCaption);
    }
    // None of the four cases may leave a file at the target or report a replaced model.
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(replaced, 0);
}

// The device line follows the saved choice and the card's check; the button
// asks for the check again and says it runs until the verdict is shown.
TEST_F(SettingsWindowTest, TheDeviceLineShowsTheCardsVerdictAndTheButtonChecksAgain) {
    stored.useGpu = true;
    int rechecks = 0;
    // The recheck button calls this callback and shows the rechecking text.
    // `showRecognitionDevice` later replaces that text with the surroundings' current line.
    window.setOnGpuRecheck([&] { ++rechecks; });
    open();
    EXPECT_EQ(windowText(control(kGpuStatusId)), deviceLine);
    click(kGpuRecheckButtonId);
    EXPECT_EQ(rechecks, 1);
    EXPECT_EQ(windowText(control(kGpuStatusId)), kGpuRecheckingText);
    deviceLine = L"Qurilma: llvmpipe (videokarta)";
    window.showRecognitionDevice();
    EXPECT_EQ(windowText(control(kGpuStatusId)), deviceLine);
    // With the GPU off, reopening shows the processor line whatever `deviceLine` says.
    stored.useGpu = false;
    open();
    EXPECT_EQ(windowText(control(kGpuStatusId)), L"Qurilma: Protsessor");
}

// The window opened after Cyrillic was chosen speaks it, down to the lines
// it makes as it opens; the languages are named each in its own script.
TEST_F(SettingsWindowTest, OpensInTheInterfacesLanguageOfTheMoment) {
    // The interface language is shared state. The destructor restores Latin even when an ASSERT
    // leaves the test early, so later tests open in Latin.
    struct LatinAfterwards {
        ~LatinAfterwards() { setInterfaceLanguage(InterfaceLanguage::Latin); }
    } restore;
    // The example line from the surroundings is itself in Latin. The window is expected to turn it
    // into Cyrillic as it opens.
    surroundingsExample = L"Namuna: \u00ABYanvarda\u00BB";
    setInterfaceLanguage(InterfaceLanguage::Cyrillic);
    open();
    EXPECT_EQ(windowText(window.handle()), L"Vornika \u2014 Созламалар");
    EXPECT_EQ(windowText(control(kSaveButtonId)), L"Сақлаш");
    EXPECT_EQ(windowText(control(kTextExampleId)), L"Намуна: \u00ABYanvarda\u00BB");
    wchar_t item[64] = {};
    // Each language is named in its own script, so the Latin entry stays in Latin while the rest
    // of the window is Cyrillic.
    SendMessageW(control(kLanguageComboId), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Lotin (O'zbekcha)");
    // Hidden and reopened after the language changes back, the same window must show Latin texts
    // again.
    ShowWindow(window.handle(), SW_HIDE);
    setInterfaceLanguage(InterfaceLanguage::Latin);
    open();
    EXPECT_EQ(windowText(control(kSaveButtonId)), L"Saqlash");
}
