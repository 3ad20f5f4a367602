// Whole user stories with the real Vornika.exe under Wine, on a display of
// its own with a virtual microphone: what the user would see and find.

#include <cstdio>
#include <thread>

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "app/autostart.h"
#include "diag/encoding.h"
#include "engine/model_location.h"
#include "settings/settings_file.h"
#include "tests/e2e/program_under_test.h"
#include "tests/insert/target_window.h"
#include "tests/ui/window_driving.h"

using namespace std::chrono_literals;

namespace {

// The recording strip's text exactly as the program shows it while the default Ctrl+Alt+D hotkey
// is in use. Stories compare against it to know a take has started. The part in brackets follows
// the saved hotkey, so after a change to Shift+F9 the strip reads differently.
const std::wstring kRecordingOverlay = L"Yozilmoqda\u2026  (Ctrl+Alt+D)";

// Reads the autostart value under the current user's Run key. It returns an empty string when the
// value is absent or can't be read, so an empty result is how the stories check that no autostart
// was set.
std::wstring runValue() {
    wchar_t value[1024] = {};
    // RegGetValueW counts the buffer in bytes, not characters, so the 1024 wide characters give
    // 2048 bytes. A longer value fails the call and reads as empty.
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return L"";
    }
    return value;
}

// Polls every 20 ms until the condition holds, or returns false once the limit has passed. The
// condition is evaluated at least once, even with a zero limit, so a state that already holds is
// never reported as a timeout.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Returns the last complete CRLF-ended line of the log, so a trailing piece still being written is
// ignored. For "A\r\nB\r\n", end is 4 and the earlier CRLF is at 1, so the line is the single
// character "B". A log with no CRLF gives "".
std::string lastLogLine(const std::string& log) {
    const std::size_t end = log.rfind("\r\n");
    if (end == std::string::npos) return "";
    const std::size_t start = log.rfind("\r\n", end - 1);
    const std::string line = log.substr(start == std::string::npos ? 0 : start + 2, end - (start == std::string::npos ? 0 : start + 2));
    // The first 20 characters are dropped. A line of 20 characters or fewer is returned whole.
    return line.size() > 20 ? line.substr(20) : line;  // without the time stamp
}

class Stories : public ::testing::Test {
protected:
    // Without the audio and display harness the whole story is skipped rather than failed.
    // Otherwise forgetEarlierRuns runs before every story, and the first-run story calls it again
    // before its temporary-folder start.
    void SetUp() override {
        if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
        forgetEarlierRuns();
    }
    // One complete take through the hotkey. Waiting for the recording strip before playing makes
    // sure the sound is not played before recording begins. A failed ASSERT here returns only from
    // this helper: the story is marked failed but goes on.
    void dictate(ProgramUnderTest& program, const std::string& sound = "speech") {
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(waitFor([&] { return program.overlayShown() && program.overlayText() == kRecordingOverlay; }))
            << toUtf8(program.overlayText());
        ASSERT_TRUE(playIntoMicrophone(sound));
        // Without this pause the tail of the sound may still be in the sound server when the stop
        // arrives, and the take would be cut short.
        std::this_thread::sleep_for(300ms);  // the sound server's latency
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
    }
};

}  // namespace

TEST_F(Stories, TheFirstRunSetsUpAndOpensTheSettingsOnceTheSecondDoesNot) {
    {
        ProgramUnderTest program;
        ASSERT_TRUE(program.start());
        // On a first start, with no saved settings, the settings window must open without any
        // command.
        EXPECT_TRUE(waitFor([&] { return program.settingsShown(); })) << "the settings window opens by itself";
        const Settings saved = loadSettingsFrom(settingsFilePath());
        EXPECT_TRUE(saved.didOnboard);
        // The Run value is the full path in double quotes, so a folder with spaces in its name
        // still starts.
        EXPECT_EQ(runValue(), L"\"" + program.folder() + L"\\Vornika.exe\"");
        ASSERT_TRUE(program.quit());
        // After quit, the closing marker must be the last complete log line, with nothing logged
        // after it.
        EXPECT_EQ(lastLogLine(programLog()), "--- ilova yopildi ---");
    }
    {
        ProgramUnderTest again;
        ASSERT_TRUE(again.start());
        // The absence of the window can't be polled for, so the story waits a fixed 1.5 s and then
        // checks.
        std::this_thread::sleep_for(1500ms);
        EXPECT_FALSE(again.settingsShown());
        EXPECT_TRUE(again.quit());
    }
    // Run from inside a zip opened in Explorer: a copy Windows deletes gets no autostart.
    forgetEarlierRuns();
    // The text to say, a scripted model of the "micro" size, and a placement in a temporary
    // folder, which stands for a program run from inside an opened zip.
    ProgramUnderTest fromZip("Salom dunyo", ProgramUnderTest::Model::Scripted, "micro",
                             ProgramUnderTest::Place::TemporaryFolder);
    ASSERT_TRUE(fromZip.start());
    ASSERT_TRUE(waitFor([&] { return fromZip.settingsShown(); }));
    EXPECT_NE(programLog().find("autostart yoqilmadi: dastur vaqtinchalik papkadan ishga tushirilgan"), std::string::npos);
    // The log explains the refusal, no Run value is written, and the saved settings also record
    // autostart as off.
    EXPECT_EQ(runValue(), L"");
    EXPECT_FALSE(loadSettingsFrom(settingsFilePath()).autoStart);
    EXPECT_TRUE(fromZip.quit());
}

TEST_F(Stories, ASecondStartEndsAtOnceAndTheFirstShowsItsSettings) {
    // The settings are saved as already onboarded, so the first copy opens no settings window by
    // itself. The window that appears later can then only come from the second start.
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program;
    ASSERT_TRUE(program.start());
    EXPECT_FALSE(program.settingsShown());
    // The second copy ends at once with exit code 0. Its only visible effect is the first copy
    // showing its settings.
    EXPECT_EQ(program.startAnotherCopy(), 0);
    EXPECT_TRUE(waitFor([&] { return program.settingsShown(); }));
    EXPECT_TRUE(program.running());
    // 1u << 20 is 1048576 bytes, one MiB: a plausible resident size proves the reading works at
    // all.
    EXPECT_GT(program.residentBytes(), 1u << 20) << "the first copy's memory can be read";
    EXPECT_TRUE(program.quit());
}

TEST_F(Stories, DictationByPasteArrivesAndTheClipboardComesBack) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program("Salom dunyo, bu sinov.");
    ASSERT_TRUE(program.start());
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    // Something already on the clipboard, which pasting must put back once the dictated text is
    // in.
    putOnClipboard(L"eski matn");

    dictate(program);
    EXPECT_EQ(target.waitFor(L"Salom dunyo, bu sinov.", 20000), L"Salom dunyo, bu sinov.");
    EXPECT_TRUE(waitFor([&] { return !program.overlayShown(); }, 2s)) << "hidden once the text is in";
    const std::string log = programLog();
    EXPECT_NE(log.find(" yozish boshlandi\r\n"), std::string::npos) << log;
    // 22 is the character count of "Salom dunyo, bu sinov.": 5 letters, a space, 5 letters, a
    // comma, a space, 2 letters, a space, 5 letters and the full stop.
    EXPECT_NE(log.find(" natija (22 belgi, "), std::string::npos) << log;
    // Polled, because the clipboard is put back after the paste and may lag behind the text's
    // arrival.
    EXPECT_TRUE(waitFor([] { return clipboardText() == L"eski matn"; }, 5s)) << toUtf8(clipboardText());
    EXPECT_TRUE(program.quit());
}

TEST_F(Stories, DictationByTypingArrivesExactly) {
    Settings settings = onboardedSettings();
    // Typing mode must deliver the modifier letters and the em dash exactly, without going through
    // the clipboard.
    settings.insertMode = InsertMode::Type;
    ASSERT_TRUE(writeSettings(settings));
    ProgramUnderTest program("Oʻzbekiston — maʼno");
    ASSERT_TRUE(program.start());
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    putOnClipboard(L"tegilmaydi");

    dictate(program);
    // The expected text is built from the same UTF-8 literal the scripted model was given, so both
    // sides see the same characters.
    const std::wstring expected = fromUtf8("Oʻzbekiston — maʼno");
    EXPECT_EQ(target.waitFor(expected, 20000), expected);
    // Typing never touches the clipboard, so its content is checked at once rather than polled.
    EXPECT_EQ(clipboardText(), L"tegilmaydi");
    EXPECT_TRUE(program.quit());
}

TEST_F(Stories, TheChosenScriptAndSpokenLineBreaksArriveByPasteAndByTyping) {
    // Each mode gets freshly written settings and a new program, so the two passes don't share
    // state.
    for (const InsertMode mode : {InsertMode::Paste, InsertMode::Type}) {
        Settings settings = onboardedSettings();
        settings.insertMode = mode;
        settings.textScript = TextScript::Cyrillic;
        settings.textSpokenBreaks = true;
        settings.textTrailingSpace = true;
        ASSERT_TRUE(writeSettings(settings));
        ProgramUnderTest program("Salom dunyo. Yangi qator. Oʻzbekiston gʻalla yanvar");
        ASSERT_TRUE(program.start());
        TargetWindow target;
        ASSERT_EQ(target.problem(), "");

        dictate(program);
        // The spoken "Yangi qator." turns into a CRLF line break, the rest is written in Cyrillic,
        // and a single space closes the text.
        const std::wstring expected = fromUtf8("Салом дунё.\r\nЎзбекистон ғалла январь ");
        // The mode is printed as a number so a failure shows which pass broke.
        EXPECT_EQ(target.waitFor(expected, 20000), expected) << static_cast<int>(mode);
        EXPECT_TRUE(program.quit());
    }
}

TEST_F(Stories, QuittingWhileRecordingThrowsTheTakeAway) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program;
    ASSERT_TRUE(program.start());
    pressKeys(MOD_CONTROL | MOD_ALT, 'D');
    ASSERT_TRUE(waitFor([&] { return program.overlayShown(); }));
    // The take is still running when quit is asked: no second press is ever sent.
    ASSERT_TRUE(playIntoMicrophone("tone-1s"));
    EXPECT_TRUE(program.quit());
    const std::string log = programLog();
    EXPECT_NE(log.find(" yozish boshlandi\r\n"), std::string::npos) << log;
    // A thrown-away take leaves no end-of-take line, and the closing marker remains the last line.
    EXPECT_EQ(log.find("yozish tugadi"), std::string::npos) << log;
    EXPECT_EQ(lastLogLine(log), "--- ilova yopildi ---");
}

TEST_F(Stories, TakesThatCannotBeRecognisedSayWhy) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    {
        ProgramUnderTest program;
        ASSERT_TRUE(program.start());
        // A take short by construction, however slow the machine: the tone
        // already sounds when recording starts, and the stop follows a fifth
        // of a second after the strip shows it.
        const auto toneStarted = std::chrono::steady_clock::now();
        // The tone is started before the hotkey press. That way the microphone is not silent
        // during the short take, which is then refused only for its length.
        ASSERT_TRUE(playIntoMicrophone("tone-3s", false));
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(waitFor([&] { return program.overlayText() == kRecordingOverlay; }));
        // Stopping 200 ms after the strip appears keeps the take under one second on any machine.
        std::this_thread::sleep_for(200ms);
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        EXPECT_TRUE(waitFor([&] { return program.overlayText() == L"Juda qisqa \u2014 kamida 1 soniya gapiring"; }))
            << toUtf8(program.overlayText());
        // The message must disappear within 5 s.
        EXPECT_TRUE(waitFor([&] { return !program.overlayShown(); }, 5s)) << "gone after 3 s";
        // The tone (and the sound server's latency) is over before the silent take.
        std::this_thread::sleep_until(toneStarted + 3600ms);
        // Nothing at all for a second and a half: the microphone is silent.
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(waitFor([&] { return program.overlayText() == kRecordingOverlay; }));
        // A take of 1.5 s is long enough to pass the length rule, so only the silence can be
        // reported.
        std::this_thread::sleep_for(1500ms);
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        EXPECT_TRUE(waitFor([&] { return program.overlayText() == L"Mikrofon jim \u2014 signal yo'q"; }))
            << toUtf8(program.overlayText());
        const std::string log = programLog();
        // Searching for "natija (" with the bracket matches only the result line, so a take that
        // was dropped but mentions the word still passes.
        EXPECT_EQ(log.find("natija ("), std::string::npos) << log;  // no result line; the abandoning line may say "natija"
        EXPECT_NE(log.find("yozish tugadi: 0."), std::string::npos) << log;
        EXPECT_TRUE(program.quit());
    }
    {
        // A model that recognises nothing: the take reaches recognition and comes back empty,
        // which the strip must report.
        ProgramUnderTest program("", ProgramUnderTest::Model::Silence);
        ASSERT_TRUE(program.start());
        dictate(program);
        EXPECT_TRUE(waitFor([&] { return program.overlayText() == L"Ovoz aniqlanmadi \u2014 balandroq gapiring"; }, 20s))
            << toUtf8(program.overlayText());
        EXPECT_TRUE(program.quit());
    }
    {
        // The model file is absent: the strip shows the shared missing-model text, and the log
        // gets an error line. waitForLog returns the log once that line has appeared.
        ProgramUnderTest program("", ProgramUnderTest::Model::Missing);
        ASSERT_TRUE(program.start());
        dictate(program);
        EXPECT_TRUE(waitFor([&] { return program.overlayText() == kModelMissingText; }, 20s))
            << toUtf8(program.overlayText());
        EXPECT_NE(waitForLog("XATO: Model fayli topilmadi").find("XATO: Model fayli topilmadi"), std::string::npos);
        EXPECT_TRUE(program.quit());
    }
}

namespace {

// The message box another process shows with this caption, if any.
HWND messageBoxOf(DWORD processId) {
    // The enumeration callback is a captureless lambda, so it can be passed as a plain function
    // pointer. Its state travels through the LPARAM.
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows([](HWND window, LPARAM data) {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t className[32] = {};
        // "#32770" is the standard dialog class that message boxes use. A class name longer than
        // 31 characters is cut short and simply doesn't match.
        GetClassNameW(window, className, 32);
        if (owner == s->processId && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
            s->found = window;
            // Returning FALSE stops the enumeration at the first match. A search that finds
            // nothing returns nullptr.
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring messageBoxText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the box's static text
    return text;
}

}  // namespace

TEST_F(Stories, AHotkeyTakenByAnotherProgramIsReportedAndTheTrayMenuDictatesInstead) {
    using Item = ProgramUnderTest::MenuItem;
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    // The story takes Ctrl+Alt+D itself, as thread hotkey 7, before the program starts, so the
    // program finds it held by another program.
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'D'));
    ProgramUnderTest program("Menyu orqali");
    ASSERT_TRUE(program.start());
    HWND box = nullptr;
    // The handle is assigned inside the lambda, so the box found on the last poll is kept for the
    // checks that follow.
    ASSERT_TRUE(waitFor([&] { return (box = messageBoxOf(GetProcessId(program.process()))) != nullptr; }));
    EXPECT_EQ(messageBoxText(box), L"Diktovka tugmasi (Ctrl+Alt+D) boshqa dastur tomonidan band qilingan.\n\n"
                                   L"Sozlamalar faylidan boshqa tugma tanlang:\n" + settingsFilePath());
    // Posted rather than sent: a sent message would wait on the box's own message loop.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_NE(programLog().find("XATO: hotkey band \u2014 Ctrl+Alt+D"), std::string::npos);

    // Clicks on the icon and its menu: the text still goes where the user
    // was writing, and their clipboard comes back.
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    putOnClipboard(L"eski matn");
    // Toggle from the tray menu starts the take, and the same item stops it below.
    ASSERT_TRUE(program.chooseFromTrayMenu(Item::Toggle));
    ASSERT_TRUE(waitFor([&] { return program.overlayText() == kRecordingOverlay; }));
    ASSERT_TRUE(playIntoMicrophone("speech"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(program.chooseFromTrayMenu(Item::Toggle));
    EXPECT_EQ(target.waitFor(L"Menyu orqali", 20000), L"Menyu orqali") << programLog();
    EXPECT_TRUE(waitFor([] { return clipboardText() == L"eski matn"; }, 5s)) << toUtf8(clipboardText());
    // The hotkey is released only after the menu dictation, so during that take the program could
    // not have used it.
    UnregisterHotKey(nullptr, 7);

    // Copy last text must put the most recent result back on the clipboard, replacing the restored
    // "eski matn".
    ASSERT_TRUE(program.chooseFromTrayMenu(Item::CopyLastText));
    EXPECT_TRUE(waitFor([] { return clipboardText() == L"Menyu orqali"; }, 5s)) << toUtf8(clipboardText());
    ASSERT_TRUE(program.chooseFromTrayMenu(Item::Exit));
    // Exit from the menu must end the process within 10 s with exit code 0.
    EXPECT_EQ(WaitForSingleObject(program.process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST_F(Stories, ANewHotkeySavedInTheSettingsReplacesTheOldOne) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program;
    ASSERT_TRUE(program.start());
    // Command 101 opens the settings window, as the wait that follows checks.
    program.command(101);
    ASSERT_TRUE(waitFor([&] { return program.settingsShown(); }));
    const HWND settings = program.settingsWindow();
    // For the hotkey control, MAKEWORD puts the virtual key in the low byte and the modifier flags
    // in the high byte.
    SendMessageW(GetDlgItem(settings, 200), HKM_SETHOTKEY, MAKEWORD(VK_F9, HOTKEYF_SHIFT), 0);
    // Sent, so this returns only after the click has been handled. waitForLog then waits for the
    // save line and returns the log, which must also hold the registration of Shift+F9.
    SendMessageW(GetDlgItem(settings, 206), BM_CLICK, 0, 0);
    EXPECT_NE(waitForLog("sozlamalar saqlandi: Shift+F9").find("hotkey ro'yxatdan o'tdi: Shift+F9"), std::string::npos);

    pressKeys(MOD_CONTROL | MOD_ALT, 'D');
    // The overlay can't be polled for absence, so after 700 ms it must still be hidden.
    std::this_thread::sleep_for(700ms);
    EXPECT_FALSE(program.overlayShown()) << "the old hotkey is free again";
    // Being able to register Ctrl+Alt+D here proves the program released it when Shift+F9 replaced
    // it.
    ASSERT_TRUE(RegisterHotKey(nullptr, 8, MOD_CONTROL | MOD_ALT, 'D')) << "and another program may take it";
    UnregisterHotKey(nullptr, 8);

    // A hotkey another program holds is not taken: the message says so, and
    // Shift+F9 goes on working.
    ASSERT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_SHIFT, 'K'));
    program.command(101);
    ASSERT_TRUE(waitFor([&] { return program.settingsShown(); }));
    // Ctrl+Shift+K is already held as hotkey 9, so saving it must fail.
    SendMessageW(GetDlgItem(settings, 200), HKM_SETHOTKEY, MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_SHIFT), 0);
    PostMessageW(GetDlgItem(settings, 206), BM_CLICK, 0, 0);  // the box it opens holds the click
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = messageBoxOf(GetProcessId(program.process()))) != nullptr; }));
    EXPECT_EQ(messageBoxText(box), L"Yangi diktovka tugmasi (Ctrl+Shift+K) ishlamadi: uni boshqa dastur yoki Windows "
                                   L"ishlatmoqda.\n\nAvvalgi tugma ishlayveradi: Shift+F9.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The refusal must be logged first. A save line naming Shift+F9 after it shows that the
    // settings were saved with the previous hotkey kept.
    EXPECT_TRUE(waitFor([] {
        const std::string log = programLog();
        const std::size_t refused = log.find("XATO: hotkey band \u2014 Ctrl+Shift+K");
        return refused != std::string::npos && log.find("sozlamalar saqlandi: Shift+F9", refused) != std::string::npos;
    })) << programLog();
    UnregisterHotKey(nullptr, 9);

    // The kept Shift+F9 must still start a take, and the strip shows its label.
    pressKeys(MOD_SHIFT, VK_F9);
    EXPECT_TRUE(waitFor([&] { return program.overlayText() == L"Yozilmoqda\u2026  (Shift+F9)"; }))
        << toUtf8(program.overlayText());
    EXPECT_EQ(loadSettingsFrom(settingsFilePath()).hotkeyLabel(), L"Shift+F9");
    EXPECT_TRUE(program.quit());
}

TEST_F(Stories, QuittingWhileTranscribingAbandonsTheRecognitionAndInsertsNothing) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    // A base-size model: its recognition lasts seconds, long enough to quit
    // in the middle of it on any machine.
    ProgramUnderTest program("Kiritilmaydi", ProgramUnderTest::Model::Scripted, "base");
    ASSERT_TRUE(program.start());
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    dictate(program);
    // Quit is asked only once the strip shows that recognition is running.
    ASSERT_TRUE(waitFor([&] { return program.overlayText() == L"Matnga o'girilmoqda\u2026"; }));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(program.quit());
    // The time quit took is printed, not asserted, so a slow machine doesn't fail the story.
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    // Half a second for any late insertion to show up, so an empty target really means nothing was
    // inserted.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(target.text(), L"");
    const std::string log = programLog();
    EXPECT_EQ(log.find("natija ("), std::string::npos) << log;  // no result line; the abandoning line may say "natija"
    EXPECT_EQ(lastLogLine(log), "--- ilova yopildi ---");
    std::printf("quitting waited %.1f s for the recognition\n", waited);
}


namespace {

// The search advances by one character, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// What a take recognised in so many parts arrives as.
std::wstring saidInParts(const std::wstring& text, std::size_t parts) {
    std::wstring all;
    for (std::size_t i = 0; i < parts; ++i) all += (i == 0 ? L"" : L" ") + text;
    return all;
}

}  // namespace

// 70 s of phrases with a second's pause after each: cut at the first pause
// after 20 s of each part, the parts recognised while the user speaks, the
// text complete and in order at the stop.
TEST_F(Stories, ALongTakeWithPausesIsRecognisedInPartsWhileItIsSpoken) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program("Salom.");
    ASSERT_TRUE(program.start());
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    pressKeys(MOD_CONTROL | MOD_ALT, 'D');
    ASSERT_TRUE(waitFor([&] { return program.overlayShown() && program.overlayText() == kRecordingOverlay; }));
    // The 70 s recording is started and the story goes on at once.
    ASSERT_TRUE(playIntoMicrophone("phrases-70s", false));
    // Parts go to recognition during the take, and the strip still says it records.
    const std::string firstPart = waitForLog("yozuvning 1-qismi o'girishga berildi", 40s);
    EXPECT_NE(firstPart.find("yozuvning 1-qismi o'girishga berildi"), std::string::npos);
    // While parts are already being recognised, the strip must still show recording and the target
    // must still be empty.
    EXPECT_EQ(program.overlayText(), kRecordingOverlay);
    EXPECT_EQ(target.text(), L"") << "nothing arrives before the stop";
    waitForLog("yozuvning 3-qismi o'girishga berildi", 60s);
    // Part 3 is handed over well before the 70 s are up. The 8 s cover the rest of the recording,
    // so the stop comes after all of it.
    std::this_thread::sleep_for(8s);  // the rest of the 70 s, and the server's latency
    pressKeys(MOD_CONTROL | MOD_ALT, 'D');
    // Three parts are handed over during the take and a fourth at the stop: four copies of the
    // scripted text, joined by spaces.
    EXPECT_EQ(target.waitFor(saidInParts(L"Salom.", 4), 30000), saidInParts(L"Salom.", 4));
    const std::string log = programLog();
    EXPECT_EQ(occurrences(log, "-qismi o'girishga berildi"), 3u) << log;
    EXPECT_NE(log.find("yozuv 4 qismda o'girildi va birlashtirildi"), std::string::npos) << log;
    EXPECT_TRUE(program.quit());
}

TEST_F(Stories, ALongDictationAndTwentyInARowAllArriveWithoutGrowingMemory) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program("Salom.");
    ASSERT_TRUE(program.start());
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");

    // Two minutes without a pause of half a second: cut at the quietest
    // moment before each part reaches 28 s. The scripted model says its text
    // once per part, and the parts' texts are joined with single spaces.
    dictate(program, "speech-2min");
    // The return value is ignored: the story only needs at least five parts to have arrived. The
    // second that follows lets a possible sixth one arrive.
    target.waitFor(L"Salom. Salom. Salom. Salom. Salom.", 120000);
    std::this_thread::sleep_for(1s);
    std::wstring expected = target.text();
    // Each hand-over during the take is logged once, and the last part goes at the stop, hence the
    // +1.
    const std::size_t parts = occurrences(programLog(), "-qismi o'girishga berildi") + 1;
    // With each part under 28 s, 120 s need at least 5 parts, since 4 × 28 = 112. A cut at an
    // earlier quiet moment may make it 6.
    EXPECT_TRUE(parts == 5 || parts == 6) << parts;
    EXPECT_EQ(expected, saidInParts(L"Salom.", parts));
    EXPECT_NE(programLog().find("yozish tugadi: 12"), std::string::npos) << "a take of about two minutes";

    // The long take counts as dictation 1, so the loop numbers the short takes from 2. The
    // baseline is read after the 3rd dictation, once the first short take is done.
    std::uint64_t afterSecond = 0;
    for (int take = 2; take <= 21; ++take) {
        dictate(program, "tone-1s");
        // Each short take adds "Salom." directly after the text already in the target, with no
        // space between takes.
        expected += L"Salom.";
        ASSERT_EQ(target.waitFor(expected, 30000), expected) << "dictation " << take;
        if (take == 3) afterSecond = program.residentBytes();
    }
    const std::uint64_t afterLast = program.residentBytes();
    std::printf("resident memory after the 3rd dictation %.1f MB, after the 21st %.1f MB\n", afterSecond / 1048576.0,
                afterLast / 1048576.0);
    ASSERT_GT(afterSecond, 0u);
    // 8 × 1048576 bytes, or 8 MiB, is the growth allowed over 18 further dictations.
    EXPECT_LT(afterLast, afterSecond + 8 * 1048576) << "no growth from one dictation to the next";
    EXPECT_TRUE(program.quit());
}

// Presses while the model loads and warms up, in quick succession, and
// around a microphone pulled out and put back: each one is answered at
// once, and each take ends. A press lost or a blocked program would leave a
// take running for good.
TEST_F(Stories, EveryHotkeyPressIsAnsweredDuringLoadingAndDeviceChanges) {
    // Records the longest wait between a press and its answer, across all runs and checks, for the
    // printout at the end.
    std::chrono::milliseconds slowest{0};
    const auto answered = [&](const std::function<bool()>& condition) {
        const auto pressed = std::chrono::steady_clock::now();
        const bool yes = waitFor(condition, 3s);
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - pressed));
        return yes;
    };
    // Run 1 writes no settings, so it is a first start that also opens the settings window. Runs 2
    // and 3 start as already onboarded.
    for (int run = 1; run <= 3; ++run) {
        // The first run opens the settings window as well.
        if (run > 1) {
            ASSERT_TRUE(writeSettings(onboardedSettings()));
        }
        // A base-size model: its load and warm-up last seconds under Wine.
        ProgramUnderTest program("Salom", ProgramUnderTest::Model::Scripted, "base");
        // The log keeps growing across runs. Its length before the start lets thisRun see only
        // this run's lines.
        const std::size_t earlierRuns = programLog().size();
        const auto thisRun = [earlierRuns] { return programLog().substr(earlierRuns); };
        ASSERT_TRUE(program.start());
        // ended(n) builds a check that holds when exactly n end-of-take lines are in this run's
        // log. A lost or extra take makes it fail.
        const auto ended = [&thisRun](std::size_t takes) {
            return [&thisRun, takes] { return occurrences(thisRun(), " yozish tugadi") == takes; };
        };
        const auto recording = [&program] { return program.overlayText() == kRecordingOverlay; };
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(answered(recording)) << "run " << run << ", during the warm-up";
        // If the warm-up had already finished, the press would not have been tested during
        // loading, so the run stops here.
        ASSERT_EQ(thisRun().find("isitish tugadi"), std::string::npos) << "the warm-up was over before the press";
        std::this_thread::sleep_for(1200ms);
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(answered(ended(1))) << "run " << run << ", stopped during the warm-up\n" << thisRun();
        // The take stopped during the warm-up must finish recognising before the next presses,
        // which expect the strip to be idle.
        ASSERT_TRUE(waitFor([&] { return !program.overlayShown() || program.overlayText() != L"Matnga o'girilmoqda\u2026"; },
                            30s));

        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        // Two presses 150 ms apart must both be answered: a take starts and ends.
        std::this_thread::sleep_for(150ms);
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(answered(ended(2))) << "run " << run << ", two quick presses\n" << thisRun();

        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(answered(recording)) << "run " << run << ", before the microphone goes";
        ASSERT_TRUE(harnessRequest(L"unplug"));
        // Pulling the microphone out must end the running take by itself within 5 s, with no
        // press.
        ASSERT_TRUE(waitFor(ended(3), 5s)) << "run " << run << ", the microphone pulled out\n" << thisRun();
        ASSERT_TRUE(harnessRequest(L"replug"));
        // After the microphone is back, the strip must clear before the last take starts.
        ASSERT_TRUE(waitFor([&] { return !program.overlayShown(); }, 10s)) << toUtf8(program.overlayText());
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(answered(recording)) << "run " << run << ", the microphone back";
        pressKeys(MOD_CONTROL | MOD_ALT, 'D');
        ASSERT_TRUE(answered(ended(4))) << "run " << run << "\n" << thisRun();
        EXPECT_TRUE(program.quit());
    }
    std::printf("the slowest answer to a press took %lld ms\n", static_cast<long long>(slowest.count()));
}

// Windows asks before it ends the session, then says whether it does.
TEST_F(Stories, ACancelledLogOffChangesNothingAndARealOneEndsTheRunAtOnce) {
    ASSERT_TRUE(writeSettings(onboardedSettings()));
    ProgramUnderTest program;
    ASSERT_TRUE(program.start());
    const HWND hidden = program.hiddenWindow();
    // Sent with a 10 s timeout, so a program that blocks fails the check instead of hanging the
    // story. The result is true only if the call completed.
    const auto send = [hidden](UINT message, WPARAM wParam) {
        DWORD_PTR answer = 0;
        return SendMessageTimeoutW(hidden, message, wParam, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer) != 0;
    };
    ASSERT_TRUE(send(WM_QUERYENDSESSION, 0));
    // The session end is cancelled, so the program must go on as before, with hotkey and recording
    // still working.
    ASSERT_TRUE(send(WM_ENDSESSION, FALSE));
    pressKeys(MOD_CONTROL | MOD_ALT, 'D');
    ASSERT_TRUE(waitFor([&] { return program.overlayText() == kRecordingOverlay; })) << "the log-off was cancelled";

    // Once the handler has returned the process may be ended at any moment.
    ASSERT_TRUE(send(WM_ENDSESSION, TRUE));
    // By the time the TRUE end-session message has been handled, everything must already be done.
    // The log is closed, the take is thrown away, the tray icon is gone and the hotkey is free.
    const std::string log = programLog();
    EXPECT_EQ(lastLogLine(log), "--- ilova yopildi ---");
    EXPECT_EQ(log.find("yozish tugadi"), std::string::npos) << "the take is thrown away";
    EXPECT_FALSE(trayIconShown());
    EXPECT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT, 'D')) << "the hotkey is free";
    UnregisterHotKey(nullptr, 9);
    EXPECT_EQ(WaitForSingleObject(program.process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(program.exitCode(), 0u);
}
