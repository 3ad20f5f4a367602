// The dictation cycle as the program drives it: stories of events and the
// actions they give, and thousands of random event orders (results late, out
// of order, after a cancel, a lock, a replaced model or the end of the run)
// with the cycle's guarantee checked after every step.

#include "app/dictation_cycle.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/encoding.h"

namespace {

using namespace cycle;
using namespace std::chrono_literals;

// Window references that can be typed into; 0 stands for a window nothing may be typed into, such
// as the program's own window or a locked session.
constexpr WindowRef kEditor = 7, kChat = 9;

// Texts become UTF-8 so that they can be compared with narrow literals; that is why non-ASCII
// characters in the expectations are written as byte escapes.
std::string words(const std::wstring& text) { return toUtf8(text); }

// An action as the stories name it.
std::string describe(const Action& action) {
    // In the order of the variant's alternatives; empty: named from its fields below.
    static const char* const plain[] = {"start", "feed", "stop", "discard", "recognise", "", "", "", "", "strip hidden",
                                        "tip", "cue", "", "esc", "watch", "", "clock", "timer", "check model", "log", ""};
    // The table is indexed by the variant's index, so it has to follow the order of Action's
    // alternatives one to one; an empty entry hands the naming to the field-based branches below.
    if (*plain[action.index()] != '\0') return plain[action.index()];
    if (const auto* a = std::get_if<Insert>(&action)) return "insert into " + std::to_string(a->window) + ": " + words(a->text);
    if (const auto* a = std::get_if<PutOnClipboard>(&action)) return (a->userCopy ? "copy: " : "clipboard: ") + words(a->text);
    if (const auto* a = std::get_if<ShowStrip>(&action)) return "strip: " + words(a->strip.text);
    if (const auto* a = std::get_if<KeepAwake>(&action)) return a->on ? "awake on" : "awake off";
    if (const auto* a = std::get_if<ReleaseTail>(&action)) return "tail " + std::to_string(a->ms) + " ms";
    // The endings table assumes that TakeEnding's values run from 0 to 3 in the order listed.
    if (const auto* a = std::get_if<TakeEnded>(&action)) {
        static const char* const endings[] = {"inserted", "on clipboard", "cancelled", "nothing"};
        return std::string("ended ") + endings[static_cast<int>(a->ending)];
    }
    // Only Tell is left to reach this point; std::get throws bad_variant_access for any other
    // alternative. The notice is named by its balloon title, otherwise by its strip text,
    // otherwise by its log line.
    const Notices& n = std::get<Tell>(action).notices;
    return "tell: " + words(n.balloon ? n.balloon->title : n.overlay ? n.overlay->text : n.logLine);
}

// The program around the cycle, as its adapter is: each outcome answered at
// once, before anything else reaches the cycle; and what the user would see,
// followed so the guarantee can be checked after every step.
struct World {
    // A 10-minute take limit; the limit story moves the clock on by 11 minutes to pass it.
    explicit World(Settings settings = {}) : cycle(std::move(settings), 10min) {}

    // How the world answers the actions with outcomes.
    bool recorderStarts = true, inserts = true, clipboardWrites = true;
    // Handed back for every recorder stop; stories change the verdict to get the silence or the
    // too-short path.
    TakeAnalysis analysis{TakeVerdict::Ok, 0.5f, 3.0f, 2.0f};

    DictationCycle cycle;
    CycleClock::time_point now{};
    bool describing = true;               // off: faster, for thousands of runs
    std::vector<std::string> seen;        // every action so far, as words
    // A take joins this list on FinishTake and leaves it when a result is delivered for it.
    std::vector<std::uint64_t> finished;  // takes gone to recognition whose text was not given yet
    std::string failure;                  // the first broken promise

    void press(WindowRef front) { step(HotkeyPressed{now, front}, front); }
    void tray(WindowRef front) { step(TrayToggle{front}, front); }
    // Does nothing when no take is waiting for text. The index is clamped to the last take: with
    // finished = {3, 5}, which = SIZE_MAX picks take 5 and which = 0 picks take 3, which lets
    // random runs deliver results out of order.
    void result(const std::wstring& text, const std::wstring& error, WindowRef front, std::size_t which = SIZE_MAX) {
        if (finished.empty()) return;
        which = std::min(which, finished.size() - 1);
        const std::uint64_t take = finished[which];
        finished.erase(finished.begin() + static_cast<std::ptrdiff_t>(which));
        step(Recognised{take, {text, error, 1.0}, front}, front);
    }
    // The front window and whether anything was told are recorded per step. Only Esc and the end
    // of the run count as the user ending a take, which the Cancelled ending is checked against.
    void step(const Event& event, WindowRef front = 0) {
        stepFront = front;
        stepTells = false;
        const bool ending = std::holds_alternative<CancelPressed>(event) || std::holds_alternative<RunEnded>(event);
        std::vector<Event> queue{event};
        while (!queue.empty()) {
            const Event next = queue.front();
            queue.erase(queue.begin());
            for (const Action& action : cycle.handle(next)) {
                if (describing) seen.push_back(describe(action));
                // An outcome goes to the front of the queue, so it reaches the cycle before any
                // event that was queued earlier, once every action of the current handle call has
                // been answered.
                if (std::optional<Event> outcome = answer(action, ending)) queue.insert(queue.begin(), *outcome);
            }
        }
        // std::exchange reads and clears the debt: a take that ended while locked with nothing
        // told makes the unlock step owe a notice.
        if (std::holds_alternative<SessionUnlocked>(event) && std::exchange(owedAtUnlock, false)) {
            check(stepTells, "what waited for the unlock was not told");
        }
        // After every step, being kept awake must match recording exactly.
        check(cycle.isRecording() == awake, "the system is kept awake exactly while a take records");
        // Only strips with no timeout are checked; a strip with a timeout may stay on until it
        // runs out.
        if (strip && strip->timeoutMilliseconds == 0) {
            check(strip->kind != OverlayKind::Recording || cycle.isRecording(), "a recording strip after the take");
            check(strip->kind != OverlayKind::Working || cycle.isBusy(), "a working strip with no text awaited");
        }
    }

    // Each started take gets an entry at 0 when it starts, so a take that never ends shows 0 and
    // fails the final count as surely as one that ended twice.
    std::map<std::uint64_t, int> endings;  // each take that started: how many times it ended

private:
    std::optional<Event> answer(const Action& action, bool userEnded) {
        if (const auto* a = std::get_if<StartRecorder>(&action)) {
            check(!recording, "the recorder started twice");
            // A failing recorder answers with RecorderFailed, and the world does not count it as
            // recording.
            if (!recorderStarts) return RecorderFailed{L"mikrofon yo'q"};
            recording = true;
            take = a->take;
            endings[take];
            return RecorderStarted{now};
        }
        if (std::holds_alternative<StopRecorder>(action)) {
            check(recording, "a recorder stopped that did not record");
            recording = false;
            // Records the window in front at the stop, or 0 when locked, so a take the lock
            // stopped can never pass the insertion check, not even after the unlock.
            targets[take] = cycle.isLocked() ? 0 : stepFront;
            return TakeRecorded{analysis};
        }
        // A discarded take also stops the recorder in the world's view.
        if (std::holds_alternative<DiscardTake>(action)) recording = false;
        if (const auto* a = std::get_if<FinishTake>(&action)) finished.push_back(a->take);
        if (const auto* a = std::get_if<Insert>(&action)) {
            check(!cycle.isLocked(), "typed into the lock screen");
            // An insertion has to go to a real window that was in front both at the stop and at
            // this step.
            check(a->window != 0 && a->window == targets[a->take] && a->window == stepFront,
                  "typed into a window the user did not dictate into");
            inserted = inserts;
            return InsertDone{inserts, L"Matn kiritilmadi", false};
        }
        if (const auto* a = std::get_if<PutOnClipboard>(&action)) {
            // A copy the user asked for from the history is not a take's ending, so only the
            // cycle's own clipboard writes are followed.
            if (!a->userCopy) onClipboard = a->text;
            return ClipboardDone{clipboardWrites};
        }
        // Any Tell with notices counts as telling the user during this step.
        if (const auto* a = std::get_if<Tell>(&action)) stepTells = stepTells || a->notices != Notices{};
        if (const auto* a = std::get_if<Tell>(&action); a && a->notices.overlay) strip = a->notices.overlay;
        if (const auto* a = std::get_if<ShowStrip>(&action)) strip = a->strip;
        if (std::holds_alternative<HideStrip>(action)) strip.reset();
        if (const auto* a = std::get_if<KeepAwake>(&action)) awake = a->on;
        if (const auto* a = std::get_if<TakeEnded>(&action)) {
            check(++endings[a->take] == 1, "a take ended twice");
            // A take that ended while locked with nothing told leaves a notice owed at the unlock.
            owedAtUnlock = owedAtUnlock || (cycle.isLocked() && !stepTells);
            switch (a->ending) {
            case TakeEnding::Inserted:
                check(inserted, "counted as inserted without an insertion");
                break;
            case TakeEnding::OnClipboard:
                // The clipboard must hold the non-empty text the cycle keeps as its last one.
                check(onClipboard == cycle.lastText() && !onClipboard.empty(), "not on the clipboard as the last text");
                check(stepTells || cycle.isLocked(), "the clipboard's text not told");
                break;
            case TakeEnding::Cancelled:
                // A cancel is allowed only in a step started by Esc or by the end of the run.
                check(userEnded, "cancelled without the user");
                break;
            case TakeEnding::NothingRecognised:
                check(stepTells || cycle.isLocked(), "nothing recognised, and nothing told");
                break;
            }
        }
        return std::nullopt;
    }
    // Only the first broken promise is kept, so the message names the earliest failure.
    void check(bool promise, const char* broken) {
        if (!promise && failure.empty()) failure = broken;
    }

    bool recording = false, awake = false, inserted = false, stepTells = false;
    bool owedAtUnlock = false;  // a take ended while locked, its notice kept for the unlock
    std::uint64_t take = 0;
    WindowRef stepFront = 0;
    std::wstring onClipboard;
    std::optional<OverlayNotice> strip;
    std::map<std::uint64_t, WindowRef> targets;  // each take's window at its stop
};

// Matches a subsequence, so other actions may come in between. With seen = {start, awake on,
// stop}, the expectation {start, stop} holds and {stop, start} does not.
bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& expected) {
    auto at = seen.begin();
    for (const std::string& want : expected) {
        at = std::find(at, seen.end(), want);
        if (at == seen.end()) return false;
        ++at;
    }
    return true;
}

// Also searched for the stories' never strings, so "insert" matches any "insert into" line.
std::string joined(const std::vector<std::string>& seen) {
    std::string all;
    for (const std::string& s : seen) all += s + " | ";
    return all;
}

}  // namespace

TEST(DictationCycle, EachWayATakeEndsGivesItsActions) {
    // With the default toggle mode, the first press starts the take and the second stops it, with
    // the given window in front.
    const auto take = [](World& w, WindowRef stoppedIn) {
        w.press(kEditor);
        w.press(stoppedIn);
    };
    struct Story {
        const char* what;
        std::function<void(World&)> play;
        std::vector<std::string> expected;
        std::string never;
    };
    const Story stories[] = {
        {"into the window in front at the stop, the system awake meanwhile",
         [&](World& w) { take(w, kEditor), w.result(L"Salom", L"", kEditor); },
         {"start", "awake on", "awake off", "stop", "recognise", "insert into 7: Salom", "strip hidden", "ended inserted"},
         "clipboard"},
        {"another window in front when the text is ready",
         [&](World& w) { take(w, kEditor), w.result(L"Salom", L"", kChat); },
         {"clipboard: Salom", "tell: Matn clipboard'da", "ended on clipboard"}, "insert"},
        {"stopped in a window of Vornika's own", [&](World& w) { take(w, 0), w.result(L"Salom", L"", 0); },
         {"clipboard: Salom", "ended on clipboard"}, "insert"},
        {"the insertion fails",
         [&](World& w) { w.inserts = false, take(w, kEditor), w.result(L"Salom", L"", kEditor); },
         {"insert into 7: Salom", "clipboard: Salom", "tell: Matn joylanmadi", "ended on clipboard"}, ""},
        {"a lock ends the take, which is recognised and told after the unlock",
         [&](World& w) {
             // A marker in seen, so the expectation can require the notice to come after the
             // unlock.
             w.press(kEditor), w.step(SessionLocked{}), w.result(L"Salom", L"", 0), w.seen.push_back("unlock");
             w.step(SessionUnlocked{});
         },
         {"stop", "recognise", "clipboard: Salom", "strip hidden", "ended on clipboard", "unlock", "tell: Matn clipboard'da"},
         "insert"},
        {"a take the lock ended is never typed, even after the unlock",
         [&](World& w) {
             // The editor is in front when the text arrives, but the lock ended the take, so the
             // text still goes to the clipboard.
             w.press(kEditor), w.step(SessionLocked{}), w.step(SessionUnlocked{}), w.result(L"Salom", L"", kEditor);
         },
         {"clipboard: Salom", "tell: Matn clipboard'da", "ended on clipboard"}, "insert"},
        {"a text ready while locked hides the strip and waits for the unlock",
         [&](World& w) {
             take(w, kEditor), w.step(SessionLocked{}), w.result(L"Salom", L"", kEditor), w.seen.push_back("unlock");
             w.step(SessionUnlocked{});
         },
         {"strip: Matnga o'girilmoqda\xE2\x80\xA6", "strip hidden", "ended on clipboard", "unlock", "tell: Matn clipboard'da"},
         "insert"},
        {"the rest failed after parts were recognised",
         [&](World& w) { take(w, kEditor), w.result(L"Salom", L"Transkripsiya bajarilmadi", kEditor); },
         {"insert into 7: Salom", "tell: Matn to'liq emas", "ended inserted"}, ""},
        {"recognition failed", [&](World& w) { take(w, kEditor), w.result(L"", L"Transkripsiya bajarilmadi", kEditor); },
         {"tell: Xatolik", "ended nothing"}, "insert"},
        {"no words", [&](World& w) { take(w, kEditor), w.result(L"", L"", kEditor); },
         {"tell: Ovoz aniqlanmadi \xE2\x80\x94 balandroq gapiring", "ended nothing"}, "insert"},
        {"a microphone lost in silence has the silence check",
         [&](World& w) {
             // A silent recording is discarded at the stop, so nothing is recognised.
             w.analysis.verdict = TakeVerdict::Silent;
             w.press(kEditor), w.step(MicrophoneLost{kEditor}, kEditor);
         },
         {"stop", "discard", "tell: Mikrofon uzildi", "ended nothing"}, "recognise"},
        {"sleep during a take too short has the too-short check",
         [&](World& w) {
             w.analysis.verdict = TakeVerdict::TooShort;
             w.press(kEditor), w.step(Sleeping{kEditor}, kEditor);
         },
         {"stop", "discard", "strip hidden", "ended nothing"}, "recognise"},
        {"a microphone lost mid-speech: recognised",
         [&](World& w) { w.press(kEditor), w.step(MicrophoneLost{kEditor}, kEditor), w.result(L"Salom", L"", kEditor); },
         {"recognise", "tell: Mikrofon uzildi", "insert into 7: Salom", "ended inserted"}, ""},
        {"Esc while the text is awaited: it joins the history only",
         [&](World& w) { take(w, kEditor), w.step(CancelPressed{}), w.result(L"Salom", L"", kEditor); },
         {"recognise", "tell: Bekor qilindi", "ended cancelled"}, "insert"},
        {"the hotkey while the text is awaited says so",
         [&](World& w) { take(w, kEditor), w.press(kEditor); },
         {"recognise", "strip: Hali matnga o'girilmoqda\xE2\x80\xA6", "timer"}, ""},
        {"the take's limit ends it in the window then in front",
         [&](World& w) {
             // Eleven minutes passes the 10-minute limit; the chat is in front at the tick and at
             // the result, so the text goes there.
             w.press(kEditor), w.now += 11min, w.step(ClockTick{w.now, kChat}, kChat), w.result(L"Salom", L"", kChat);
         },
         {"stop", "recognise", "insert into 9: Salom", "ended inserted"}, ""},
        {"a history item copies the text the open menu showed",
         [&](World& w) {
             take(w, kEditor), w.result(L"birinchi", L"", kEditor), w.step(MenuOpened{});
             // The open menu showed the history before the second take, so item 0 is still the
             // first text.
             take(w, kEditor), w.result(L"ikkinchi", L"", kEditor), w.step(HistoryChosen{0});
         },
         {"insert into 7: ikkinchi", "copy: birinchi"}, "copy: ikkinchi"},
    };
    for (const Story& story : stories) {
        World world;
        story.play(world);
        EXPECT_TRUE(inOrder(world.seen, story.expected)) << story.what << "\n" << joined(world.seen);
        if (!story.never.empty()) {
            EXPECT_EQ(joined(world.seen).find(story.never), std::string::npos) << story.what << "\n" << joined(world.seen);
        }
        EXPECT_EQ(world.failure, "") << story.what;
    }
    // A separate world, because the stories only look at the actions and not at the history.
    World cancelled;
    take(cancelled, kEditor), cancelled.step(CancelPressed{}), cancelled.result(L"Salom", L"", kEditor);
    EXPECT_EQ(cancelled.cycle.textHistory().newestFirst().front(), L"Salom") << "a cancelled text joins the history";
}

// Random orders of everything that can happen, in every hotkey mode: after
// every step the guarantee holds, and at the end each take has ended once.
TEST(DictationCycle, EveryTakeEndsOnceWhateverTheOrderOfEvents) {
    // A fixed seed, so a failure reported with its run number can be reproduced.
    std::mt19937 random(20261210);
    // True for percent out of 100 draws; chance(70) holds for remainders 0 to 69.
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const WindowRef windows[] = {0, kEditor, kChat};
    const std::wstring texts[] = {L"Salom", L"", L"Yaxshi kun"};
    for (int run = 0; run < 2000; ++run) {
        Settings settings;
        settings.hotkeyMode = static_cast<HotkeyMode>(random() % 3);
        settings.history = chance(70);
        settings.sounds = chance(50);
        // The tail is either off or at its default length.
        settings.releaseTailMs = chance(50) ? 0 : kDefaultReleaseTailMs;
        World world(settings);
        world.describing = false;  // the seed and the run reproduce a failure
        // Stops at the first broken promise; at most 60 steps per run.
        for (int step = 0; step < 60 && world.failure.empty(); ++step) {
            world.recorderStarts = chance(90);
            world.inserts = chance(80);
            world.clipboardWrites = chance(80);
            // Ok in 70 % of steps; otherwise Silent and TooShort split the rest, about 15 % each.
            world.analysis.verdict = chance(70) ? TakeVerdict::Ok : chance(50) ? TakeVerdict::Silent : TakeVerdict::TooShort;
            const WindowRef front = windows[random() % 3];
            // The clock moves on by 0 to 119 seconds per step, so long runs can pass the 10-minute
            // limit.
            world.now += std::chrono::seconds(random() % 120);
            // Sixteen cases: presses and results take three each, the rest one each.
            switch (random() % 16) {
            case 0: case 1: case 2: world.press(front); break;
            case 3:
                world.step(HotkeyReleased{world.now, front}, front);
                // Some releases never get their tail's end, as can happen when the timer does not
                // fire.
                if (chance(70)) world.step(ReleaseTailEnded{front}, front);
                break;
            case 4: world.tray(front); break;
            case 5: world.step(CancelPressed{}); break;
            case 6: world.step(ClockTick{world.now, front}, front); break;
            case 7: world.step(chance(50) ? Event{SessionLocked{}} : Event{SessionUnlocked{}}); break;
            case 8: world.step(chance(50) ? Event{MicrophoneLost{front}} : Event{Sleeping{front}}, front); break;
            case 9: case 10: case 11:
                world.result(texts[random() % 3], chance(20) ? L"Transkripsiya bajarilmadi" : L"", front, random() % 3);
                break;
            case 12: world.step(chance(50) ? Event{ModelReplaced{}} : Event{ModelChecked{chance(50) ? L"" : L"yo'q"}}); break;
            case 13:
                // Changes the local copy, which is passed in the event; the world keeps the
                // settings it was built with.
                settings.hotkeyMode = static_cast<HotkeyMode>(random() % 3);
                settings.history = chance(70);
                world.step(SettingsChanged{settings});
                break;
            case 14: world.step(MenuOpened{}); break;
            default: world.step(chance(50) ? Event{HistoryChosen{random() % 3}} : Event{StillWorkingTimerFired{}}); break;
            }
        }
        world.step(RunEnded{});
        while (!world.finished.empty()) world.result(L"kech", L"", kEditor);  // too late: the run has ended
        ASSERT_EQ(world.failure, "") << "run " << run;
        // Every take that started must have ended exactly once.
        for (const auto& [take, count] : world.endings) ASSERT_EQ(count, 1) << "run " << run << ", take " << take;
    }
}

// The held key let go: the take records on for the tail, then stops; a
// press or Esc meanwhile ends it as they always do, and the tail's end then
// finds nothing to stop. A tap in the auto mode has no tail to wait for.
TEST(DictationCycle, AHeldTakeRecordsOnForTheTailAfterTheRelease) {
    // Hold with a tail: the tail is set at the release and a single stop comes at its end. A tail
    // of 0 stops at the release. A 100 ms tap in the auto mode only sets a watch and records on. A
    // press or Esc during the tail ends the take, so the tail's end finds nothing to stop.
    const struct {
        const char* story;
        HotkeyMode mode;
        int tailMs;
        std::chrono::milliseconds held;
        std::function<void(World&)> meanwhile;
        const char* atRelease;  // among the release's actions
        bool stopsAtTailEnd;
    } cases[] = {
        {"hold", HotkeyMode::Hold, 250, 2s, {}, "tail 250 ms", true},
        {"hold, no tail", HotkeyMode::Hold, 0, 2s, {}, "stop", false},
        {"auto, held", HotkeyMode::Auto, 400, 2s, {}, "tail 400 ms", true},
        {"auto, a tap", HotkeyMode::Auto, 250, 100ms, {}, "watch", false},
        {"pressed again in the tail", HotkeyMode::Hold, 250, 2s, [](World& w) { w.press(kEditor); }, "tail 250 ms", false},
        {"Esc in the tail", HotkeyMode::Hold, 250, 2s, [](World& w) { w.step(CancelPressed{}); }, "tail 250 ms", false},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.hotkeyMode = c.mode;
        settings.releaseTailMs = c.tailMs;
        World world(settings);
        world.press(kEditor);
        world.now += c.held;
        // Marks where the release's actions start, so they are searched alone.
        const std::size_t pressed = world.seen.size();
        world.step(HotkeyReleased{world.now, kEditor}, kEditor);
        EXPECT_NE(std::find(world.seen.begin() + static_cast<std::ptrdiff_t>(pressed), world.seen.end(), c.atRelease),
                  world.seen.end())
            << c.story << "\n" << joined(world.seen);
        if (c.stopsAtTailEnd) EXPECT_TRUE(world.cycle.isRecording()) << c.story << ": it records on in the tail";
        if (c.meanwhile) c.meanwhile(world);
        const std::size_t before = world.seen.size();
        // Only the actions of the tail's end are counted for stops.
        world.step(ReleaseTailEnded{kEditor}, kEditor);
        const std::vector<std::string> atTailEnd(world.seen.begin() + static_cast<std::ptrdiff_t>(before), world.seen.end());
        EXPECT_EQ(std::count(atTailEnd.begin(), atTailEnd.end(), "stop"), c.stopsAtTailEnd ? 1 : 0)
            << c.story << "\n" << joined(world.seen);
        // Of all cases only the 100 ms tap is shorter than 400 ms, and only it is still recording
        // after the tail's end.
        EXPECT_EQ(world.cycle.isRecording(), c.held < 400ms) << c.story;
        EXPECT_EQ(world.failure, "") << c.story;
    }
}
