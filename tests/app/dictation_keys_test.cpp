// How a dictation is held, cancelled, heard and remembered: the hotkey modes
// with keys pressed and released as a user's fingers would, Esc, the cue
// sounds against the virtual microphone, the history submenu and the
// user's own words.

#include <cmath>
#include <cstdio>

#include "audio/recorder.h"
#include "audio/sample_convert.h"
#include "tests/app/app_story.h"

namespace {

// Builds one INPUT per key, in the order given, and passes them all to SendInput in a single call,
// so the system inserts them in sequence without other input between them; up makes every event in
// the batch a release, otherwise a press (flags 0).
void sendKeys(std::initializer_list<WORD> keys, bool up) {
    std::vector<INPUT> inputs;
    for (const WORD vk : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
// Ctrl+Alt+D goes down, key by key; and comes up, the letter first.
void pressHotkey() { sendKeys({VK_CONTROL, VK_MENU, 'D'}, false); }
void releaseHotkey() { sendKeys({'D', VK_MENU, VK_CONTROL}, true); }
// A tap is two separate batches: the key goes down in one SendInput call and comes up in the next.
void tapKey(WORD vk) {
    sendKeys({vk}, false);
    sendKeys({vk}, true);
}

// Whether some other program could take Esc as its hotkey now.
bool escIsFree() {
    // RegisterHotKey fails when Esc with no modifiers is already registered elsewhere, so success
    // shows it is free; the registration is dropped at once so the check leaves no claim behind.
    if (!RegisterHotKey(nullptr, 0x5EC, 0, VK_ESCAPE)) return false;
    UnregisterHotKey(nullptr, 0x5EC);
    return true;
}

// A plain window that notes the Esc presses it receives.
class EscCatcher {
public:
    // The window procedure is a lambda without captures, so it converts to the plain function
    // pointer lpfnWndProc needs; that is why the press count is a static member and not per-object
    // state.
    EscCatcher() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // Only WM_KEYDOWN is counted, so one tap adds exactly one; every message, counted or
            // not, still goes on to DefWindowProcW.
            if (message == WM_KEYDOWN && wParam == VK_ESCAPE) ++presses;
            return DefWindowProcW(window, message, wParam, lParam);
        };
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EscCatcher";
        RegisterClassW(&windowClass);
        window = CreateWindowW(L"EscCatcher", L"Esc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        // The shared count is reset after the window exists, so each catcher starts from zero
        // whatever an earlier one saw.
        presses = 0;
    }
    ~EscCatcher() { DestroyWindow(window); }
    // Asks for foreground and keyboard focus, then pumps messages for up to 3 s until Windows
    // reports this window in front; false means the request never took effect.
    bool focus() {
        SetForegroundWindow(window);
        SetFocus(window);
        return pumpUntil([&] { return GetForegroundWindow() == window; }, 3s);
    }
    static inline int presses = 0;
    HWND window = nullptr;
};

// Largest absolute sample in [from, to); to is clamped to the vector's size, and an empty range
// gives 0.
float peakOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

}  // namespace

TEST_F(AppStory, HoldToTalkRecordsWhileTheKeysAreHeldAndTheTailAfterTheReleaseThenRecognises) {
    if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
    restartWith([](Settings& s) { s.hotkeyMode = HotkeyMode::Hold; });
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    // Three holds: speech, then a tone twice; each release is timed.
    std::vector<long long> toRecognising;
    // Hold 0 carries speech; holds 1 and 2 carry a 1 s tone started asynchronously just before the
    // press and are held for 1300 ms, long enough to pass a take's minimum.
    for (int hold = 0; hold < 3; ++hold) {
        if (hold > 0) {
            ASSERT_TRUE(harnessRequest(L"play-async", "tone-1s"));
        }
        pressHotkey();
        ASSERT_TRUE(pumpUntil([&] { return app->isRecording(); }, 3s)) << "the held hotkey started no take";
        if (hold == 0) speak();
        else pumpMessagesFor(1300ms);
        EXPECT_TRUE(app->isRecording()) << "the take lasts while the keys are held";
        releaseHotkey();
        // The clock starts right after the release is sent, so each figure is the time from the
        // release until the app reports busy.
        const auto released = std::chrono::steady_clock::now();
        ASSERT_TRUE(pumpUntil([&] { return app->isBusy(); }, 2s)) << "the release did not end the take";
        toRecognising.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released).count());
        if (hold == 0) expectTextIn(target);
        ASSERT_TRUE(pumpUntil([&] { return !app->isBusy(); }, 30s));
    }
    // Three sorted figures put the median at index 1; for example 270, 260 and 300 ms sort to 260,
    // 270, 300, and 270 is printed as the median.
    std::sort(toRecognising.begin(), toRecognising.end());
    std::printf("[ measure ] release to recognising: median %lld ms (%lld, %lld, %lld)\n", toRecognising[1],
                toRecognising[0], toRecognising[1], toRecognising[2]);
    // The take records on for the tail after the release, and not much longer.
    EXPECT_GE(toRecognising[0], kDefaultReleaseTailMs);
    // The median may exceed the tail by at most 500 ms, while even the fastest release must wait
    // out the full tail.
    EXPECT_LT(toRecognising[1], kDefaultReleaseTailMs + 500) << "a loose bound: the figure itself is what counts";
    // find returns npos when the text is absent, so any change to this log line's wording fails
    // the check.
    EXPECT_NE(programLog().find("tugma qo'yib yuborildi: yozish 250 ms dan keyin to'xtatildi"), std::string::npos);

    // A hold shorter than a take's minimum is too short, as a toggled one is.
    ASSERT_TRUE(harnessRequest(L"play-async", "tone-1s"));
    pressHotkey();
    ASSERT_TRUE(pumpUntil([&] { return app->isRecording(); }, 3s));
    // Held for only 300 ms: recording must stop without recognition starting, and the overlay must
    // show this exact message.
    pumpMessagesFor(300ms);
    releaseHotkey();
    ASSERT_TRUE(pumpUntil([&] { return !app->isRecording(); }, 2s));
    EXPECT_FALSE(app->isBusy());
    EXPECT_EQ(overlayText(), L"Juda qisqa \u2014 kamida 1 soniya gapiring");
}

TEST_F(AppStory, InAutoModeATapTogglesAndALongerHoldRecordsUntilTheRelease) {
    if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
    restartWith([](Settings& s) { s.hotkeyMode = HotkeyMode::Auto; });
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    // Press and release back to back make a tap; the take must still be running 600 ms after the
    // keys are up.
    pressHotkey();
    releaseHotkey();
    ASSERT_TRUE(pumpUntil([&] { return app->isRecording(); }, 3s));
    pumpMessagesFor(600ms);
    EXPECT_TRUE(app->isRecording()) << "a tap leaves the take running";
    speak();
    pressHotkey();
    releaseHotkey();
    ASSERT_TRUE(pumpUntil([&] { return app->isBusy(); }, 2s)) << "the second tap did not end the take";
    expectTextIn(target);

    // Focus goes back to the target window before the second take, so its text has somewhere to
    // land.
    ASSERT_TRUE(target.focus());
    pressHotkey();
    ASSERT_TRUE(pumpUntil([&] { return app->isRecording(); }, 3s));
    speak();  // well past the 400 ms that make it a hold
    EXPECT_TRUE(app->isRecording());
    releaseHotkey();
    EXPECT_TRUE(pumpUntil([&] { return app->isBusy(); }, 2s)) << "the release after a hold did not end the take";
    ASSERT_TRUE(pumpUntil([&] { return !app->isBusy(); }, 30s));
}

TEST_F(AppStory, EscCancelsATakeOrItsComingTextAndIsLeftAloneBetweenTakes) {
    if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
    // Between takes Esc belongs to whichever window has the focus.
    EXPECT_TRUE(escIsFree());
    {
        EscCatcher catcher;
        ASSERT_TRUE(catcher.focus());
        tapKey(VK_ESCAPE);
        // The count reaches 1 only if the keystroke was delivered to the catcher, showing the app
        // holds no claim on Esc while idle.
        EXPECT_TRUE(pumpUntil([] { return EscCatcher::presses == 1; }, 2s)) << "Esc never reached the window";
    }

    // During a take: the take is thrown away.
    const std::size_t recognitions = fakeengine::calls().transcribeCounts.size();
    // ASSERT_NO_FATAL_FAILURE stops this test when startTake's own assertions failed.
    ASSERT_NO_FATAL_FAILURE(startTake());
    EXPECT_TRUE(app->cancelKeyRegistered());
    EXPECT_FALSE(escIsFree());
    pumpMessagesFor(1200ms);
    tapKey(VK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return !app->isRecording(); }, 2s)) << "Esc did not end the take";
    EXPECT_FALSE(app->isBusy());
    EXPECT_EQ(overlayText(), L"Bekor qilindi");
    EXPECT_NE(programLog().find("yozuv bekor qilindi (Esc): tashlab yuborildi"), std::string::npos);
    // After the cancel Esc must be free again: the app holds it only while a take or its
    // recognition is live.
    EXPECT_TRUE(escIsFree());
    pumpMessagesFor(300ms);
    EXPECT_EQ(fakeengine::calls().transcribeCounts.size(), recognitions) << "nothing was recognised";

    // During recognition: nothing is inserted, the text still joins the history.
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    ASSERT_NO_FATAL_FAILURE(startTake());
    speak();
    // The hotkey message is sent straight to the app's window; SendMessageW returns after it is
    // handled, so busy must already be true on the next line.
    SendMessageW(app->window(), WM_HOTKEY, HOTKEY_ID, 0);
    ASSERT_TRUE(app->isBusy());
    tapKey(VK_ESCAPE);
    // Within 1 s the app must stop being busy even though recognition may still be running; its
    // text arrives later and only goes to the history.
    ASSERT_TRUE(pumpUntil([&] { return !app->isBusy(); }, 1s)) << "Esc did not free the hotkey at once";
    EXPECT_EQ(overlayText(), L"Bekor qilindi");
    EXPECT_TRUE(pumpUntil([&] { return !app->textHistory().newestFirst().empty(); }, 10s));
    ASSERT_FALSE(app->textHistory().newestFirst().empty());
    EXPECT_EQ(app->textHistory().newestFirst().front(), L"Salom");
    // With a 500 ms wait, waitFor returns empty when the text never shows up in the target.
    EXPECT_EQ(target.waitFor(L"Salom", 500), L"") << "a cancelled text is never inserted";
    EXPECT_TRUE(escIsFree());

    // Turned off, Esc is never taken.
    restartWith([](Settings& s) { s.cancelKey = false; });
    ASSERT_NO_FATAL_FAILURE(startTake());
    EXPECT_FALSE(app->cancelKeyRegistered());
    EXPECT_TRUE(escIsFree());
    // This final hotkey message ends the take, so none is left running.
    SendMessageW(app->window(), WM_HOTKEY, HOTKEY_ID, 0);
}

TEST_F(AppStory, TheHistorySubmenuListsTheLastTextsNewestFirstAndCopiesTheChosenOne) {
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    const std::wstring third = L"Uchinchi matn: bu juda uzun gap, menyuga to'liq sig'maydi";
    putOnClipboard(L"eski matn");
    // Three results are delivered directly, oldest first; the second contains an ampersand so the
    // menu's escaping can be checked.
    for (const std::wstring& text : {std::wstring(L"Birinchi matn"), std::wstring(L"Ikkinchi & oxirgidan oldingi"), third}) {
        app->deliverResult({text, L"", 1.0});
    }
    std::vector<MenuItem> menu = openTrayMenu();
    const auto history = std::find_if(menu.begin(), menu.end(), [](const MenuItem& i) { return i.text == L"Oxirgi matnlar"; });
    ASSERT_NE(history, menu.end());
    EXPECT_FALSE(history->state & MF_GRAYED);
    // A single & in a menu item marks the next character as its access key, so the label doubles
    // it; the newest text comes first, and the long one appears through historyMenuLabel.
    EXPECT_EQ(history->submenu, (std::vector<std::wstring>{historyMenuLabel(third), L"Ikkinchi && oxirgidan oldingi",
                                                            L"Birinchi matn"}));
    // A text that does not fit is cut to its first 40 characters and gets an ellipsis.
    EXPECT_EQ(historyMenuLabel(third), third.substr(0, 40) + L"\u2026");
    // Chosen from the menu, the text the last paste put there stays: the
    // paste's restore of the earlier text is dropped.
    SendMessageW(app->window(), WM_COMMAND, ID_HISTORY_FIRST, 0);
    // The 1 s pump lets any pending clipboard restore from the earlier paste run; the clipboard
    // must still hold the newest text, which is item ID_HISTORY_FIRST.
    pumpMessagesFor(1000ms);
    EXPECT_EQ(clipboardText(), third);

    putOnClipboard(L"boshqa narsa");
    // ID_HISTORY_FIRST + 1 is the second newest text; it must replace the unrelated clipboard
    // content at once and still be there after 800 ms.
    SendMessageW(app->window(), WM_COMMAND, ID_HISTORY_FIRST + 1, 0);
    EXPECT_EQ(clipboardText(), L"Ikkinchi & oxirgidan oldingi");
    pumpMessagesFor(800ms);
    EXPECT_EQ(clipboardText(), L"Ikkinchi & oxirgidan oldingi") << "a copy is not taken back";

    // Turned off: the texts are forgotten and the submenu is gone.
    Settings off = app->currentSettings();
    off.history = false;
    app->applySettings(off);
    // Turning history off must empty it at once, and a freshly built tray menu must no longer
    // contain the submenu at all.
    EXPECT_TRUE(app->textHistory().newestFirst().empty());
    menu = openTrayMenu();
    EXPECT_EQ(std::count_if(menu.begin(), menu.end(), [](const MenuItem& i) { return i.text == L"Oxirgi matnlar"; }), 0);
}

TEST(StartCue, ReachesTheMicrophoneOnlyWithinTheSpanATakeDrops) {
    if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
    AudioRecorder recorder;
    std::wstring error;
    ASSERT_TRUE(recorder.start(L"", error)) << toUtf8(error);
    pumpMessagesFor(200ms);
    // Taken in 100 ns units, the same units as firstFrameTime, so the two can be subtracted.
    const std::int64_t asked = counterNow100ns();
    playCueSound(GetModuleHandleW(nullptr), Cue::Start);
    pumpMessagesFor(1200ms);
    const std::vector<float> take = recorder.stop();
    const std::int64_t firstFrame = recorder.firstFrameTime();
    ASSERT_NE(firstFrame, 0);
    // The cue's first and last loud samples, in ms after it was asked for.
    std::size_t first = take.size(), last = 0;
    for (std::size_t i = 0; i < take.size(); ++i) {
        // Magnitudes under 0.02 count as quiet; first ends at the earliest loud sample and last at
        // the latest, and with none at all first stays at take.size().
        if (std::fabs(take[i]) < 0.02f) continue;
        first = std::min(first, i);
        last = i;
    }
    ASSERT_LT(first, take.size()) << "the cue never reached the microphone";
    const auto msAfterAsked = [&](std::size_t sample) {
        // The 100 ns difference divided by 10,000 gives ms, and samples divided by 16 give ms at
        // 16 samples per ms; for example, a first frame 150 ms before the cue was asked and sample
        // 4800 give -150 + 300 = 150 ms.
        return static_cast<double>(firstFrame - asked) / 10'000.0 + static_cast<double>(sample) / 16.0;
    };
    std::printf("[ measure ] start cue heard from %.0f ms to %.0f ms after it was asked for (dropped: %lld ms)\n",
                msAfterAsked(first), msAfterAsked(last), static_cast<long long>(kStartCueReach.count()));
    // The cue's last loud sample must come before kStartCueReach, the span printed above as
    // dropped from a take.
    EXPECT_LT(msAfterAsked(last), static_cast<double>(kStartCueReach.count()));
}

TEST_F(AppStory, CuesMarkATakeAndTheStartCueIsNotInTheTake) {
    if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
    restartWith([](Settings& s) { s.sounds = true; });
    realCues = true;
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    ASSERT_NO_FATAL_FAILURE(startTake());
    pumpMessagesFor(700ms);  // the cue, then the user starts to speak
    speak();
    SendMessageW(app->window(), WM_HOTKEY, HOTKEY_ID, 0);
    expectTextIn(target);
    // A full take plays exactly the start cue and then the stop cue, in that order.
    EXPECT_EQ(cues, (std::vector<Cue>{Cue::Start, Cue::Stop}));
    // The engine got the take from where the cue had died away: quiet until
    // the speech, which the level brought to 0.95.
    const std::vector<float> heard = fakeengine::calls().lastSamples;
    ASSERT_GT(heard.size(), kEngineRate);
    EXPECT_GT(peakOf(heard, 0, heard.size()), 0.9f);
    // The first 3200 samples of what the engine got must stay under the 0.02 floor the cue test
    // uses; anything louder there is the cue leaking into the take.
    EXPECT_LT(peakOf(heard, 0, 3200), 0.02f) << "the cue is in the take";

    // A take too short to recognise ends with the error cue; off, no cue at all.
    cues.clear();
    ASSERT_NO_FATAL_FAILURE(startTake());
    // Ending the take straight after it starts makes it too short to recognise, which must sound
    // the error cue after the start cue.
    SendMessageW(app->window(), WM_HOTKEY, HOTKEY_ID, 0);
    EXPECT_EQ(cues, (std::vector<Cue>{Cue::Start, Cue::Error}));
    Settings quiet = app->currentSettings();
    quiet.sounds = false;
    app->applySettings(quiet);
    cues.clear();
    ASSERT_NO_FATAL_FAILURE(startTake());
    SendMessageW(app->window(), WM_HOTKEY, HOTKEY_ID, 0);
    // With sounds off, the same short take must record no cue at all.
    EXPECT_TRUE(cues.empty());
}

TEST_F(AppStory, OwnWordsReachTheEngineAndASentenceWithThemArrives) {
    if (!haveAudioHarness()) GTEST_SKIP() << "needs tests/harness/session.sh --audio --display";
    fakeengine::Script script;
    // The scripted result starts with a space, but the text in the target must arrive without it.
    script.text = " Toshkentda Alisher Navoiy ko'chasi.";
    script.duration = kRecognitionTime;
    fakeengine::reset(script);
    // The vocabulary has two spaces after the comma, and the engine's prompt must arrive with one:
    // "Toshkent, Alisher Navoiy".
    restartWith([](Settings& s) { s.vocabulary = L"Toshkent,  Alisher Navoiy"; });
    TargetWindow target;
    ASSERT_EQ(target.problem(), "");
    ASSERT_NO_FATAL_FAILURE(startTake());
    speak();
    SendMessageW(app->window(), WM_HOTKEY, HOTKEY_ID, 0);
    ASSERT_TRUE(pumpUntil([&] { return !app->isBusy(); }, 30s));
    ASSERT_FALSE(fakeengine::calls().prompts.empty());
    EXPECT_EQ(fakeengine::calls().prompts.back(), "Toshkent, Alisher Navoiy");
    EXPECT_EQ(target.waitFor(L"Toshkentda Alisher Navoiy ko'chasi."), L"Toshkentda Alisher Navoiy ko'chasi.");
    // The program log must not contain the prompt echo line.
    EXPECT_EQ(programLog().find(toUtf8(kPromptEchoLogLine)), std::string::npos);
}
