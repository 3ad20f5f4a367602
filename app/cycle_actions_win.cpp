// The dictation cycle's actions carried out with Win32: the recorder and the
// live take, the insertion and the clipboard, the strip, the tray, the cues,
// the timers, Esc and the wake request.

#include "app/app.h"

#include <algorithm>
#include <utility>

#include "diag/encoding.h"
#include "diag/log.h"
#include "insert/clipboard_win.h"
#include "insert/insert_text.h"
#include "text/vocabulary.h"

// Events wait in a queue and one loop drains it, guarded by running. A run() call made from inside
// carryOut (a modal loop in an insertion that dispatches a timer or a hand-over message) only
// appends its event and returns, and the outer loop picks it up. For example, HotkeyPressed yields
// StartRecorder, and its RecorderStarted outcome is pushed to the front so it reaches the cycle
// before anything queued meanwhile.
void App::run(cycle::Event event) {
    events.push_back(std::move(event));
    if (running) return;
    running = true;
    while (!events.empty()) {
        const cycle::Event next = std::move(events.front());
        events.pop_front();
        std::optional<cycle::Event> outcome;
        // Every action of one event is carried out before any outcome is fed back. When more than
        // one action answers, the later answer replaces the earlier one.
        for (const cycle::Action& action : cycle.handle(next)) {
            if (std::optional<cycle::Event> answer = carryOut(action)) outcome = std::move(answer);
        }
        // An outcome answers its action before anything else reaches the cycle.
        if (outcome) events.push_front(std::move(*outcome));
    }
    running = false;
}

// Each action variant is turned into its Win32 effect. Only StartRecorder, StopRecorder, Insert
// and PutOnClipboard return an event: the recorder's start or failure, the recorded take's
// analysis, the insertion's outcome, or whether the clipboard was written.
std::optional<cycle::Event> App::carryOut(const cycle::Action& action) {
    using namespace cycle;
    using Outcome = std::optional<Event>;
    // On sets the timer, and SetTimer with an id already set restarts it. Off kills it. Each
    // timer's WM_TIMER comes back through handleMessage as a cycle event.
    const auto timer = [this](UINT_PTR id, bool on, UINT milliseconds) {
        if (on) SetTimer(handle(), id, milliseconds, nullptr);
        else KillTimer(handle(), id);
    };
    return std::visit(
        cycle::Overloaded{
            [&](const StartRecorder& a) -> Outcome { return startRecorder(a.take); },
            [&](const FeedTake&) -> Outcome {
                // Runs on each tick of the take clock, so the live take receives the samples
                // captured since the previous tick.
                feedLiveTake(recorder.takeCaptured());
                return {};
            },
            [&](const StopRecorder&) -> Outcome { return stopRecorder(); },
            [&](const DiscardTake&) -> Outcome {
                // The exchange makes the recorder stop at most once. A discard after StopRecorder
                // has already run, such as a take judged unusable, does not stop it again.
                if (std::exchange(recorderRunning, false)) recorder.stop();  // the samples are thrown away
                dropLiveTake();
                return {};
            },
            [&](const FinishTake& a) -> Outcome {
                const std::uint64_t take = a.take;
                if (liveTake) {
                    // The callback runs on the recognition's thread, so it only posts to the
                    // hand-over. The take id lets the cycle ignore a text whose take it no longer
                    // expects.
                    liveTake->finish([this, take, handOver = handOver](TranscribeResult result) {
                        handOver->post([this, take, result = std::move(result)] {
                            run(Recognised{take, result, front()});
                        });
                    });
                }
                liveTake.reset();
                return {};
            },
            [&](const Insert& a) -> Outcome { return insert(a); },
            [&](const PutOnClipboard& a) -> Outcome {
                // A copy the user asked for: the earlier text a paste would still put back stays away.
                if (a.userCopy) dropPendingClipboardRestores();
                // ClipboardDone carries whether the text was written, and the cycle words its
                // notices from that.
                return ClipboardDone{writeClipboardText(handle(), a.text)};
            },
            [&](const Tell& a) -> Outcome {
                tell(a.notices);
                return {};
            },
            [&](const ShowStrip& a) -> Outcome {
                overlay.show(a.strip.kind, a.strip.text, a.strip.timeoutMilliseconds);
                return {};
            },
            [&](const HideStrip&) -> Outcome {
                overlay.hide();
                return {};
            },
            [&](const TrayTip& a) -> Outcome {
                cycleTip = a.text;
                showTip();
                return {};
            },
            [&](const PlayCue& a) -> Outcome {
                // The start cue's moment is kept so feedLiveTake can cut what the microphone heard
                // of the cue from the take's beginning.
                if (a.cue == Cue::Start) startCueAt = counterNow100ns();
                if (surroundings.playCue) surroundings.playCue(a.cue);
                return {};
            },
            [&](const KeepAwake& a) -> Outcome {
                keepAwake(a.on);
                return {};
            },
            [&](const CancelKey& a) -> Outcome {
                // Once the run has ended, Esc is not taken again even if an action asks for it.
                setCancelKey(a.on && !runEnded);
                return {};
            },
            [&](const WatchRelease& a) -> Outcome {
                // The key may already be up again (a tap): the first poll finds it.
                timer(kKeyReleaseTimer, a.on, kKeyReleasePollMilliseconds);
                return {};
            },
            [&](const ReleaseTail& a) -> Outcome {
                // A tail of zero or less kills the timer instead of setting it. handleMessage
                // kills the timer when it fires, so it fires once.
                timer(kReleaseTailTimer, a.ms > 0, static_cast<UINT>(a.ms));
                return {};
            },
            [&](const TakeClock& a) -> Outcome {
                // The one-second tick drives the cycle's FeedTake and its take-limit check.
                timer(kTakeClockTimer, a.on, 1000);
                return {};
            },
            [&](const StartStillWorkingTimer&) -> Outcome {
                // handleMessage kills this timer when it fires, so it fires once per request.
                timer(kStillWorkingTimer, true, kStillWorkingMilliseconds);
                return {};
            },
            [&](const CheckModel& a) -> Outcome {
                checkModel(a.replaced);
                return {};
            },
            [&](const Log& a) -> Outcome {
                logLine(a.line);
                return {};
            },
            [&](const TakeEnded&) -> Outcome { return {}; },
        },
        action);
}

// startCueAt is cleared first so an earlier take's cue is not counted. This take's start cue is
// asked for only after RecorderStarted reaches the cycle, and cueMeasured is reset so the cue's
// length is worked out on this take's first samples.
std::optional<cycle::Event> App::startRecorder(std::uint64_t takeId) {
    const Settings& settings = currentSettings();
    std::wstring errorText;
    startCueAt = 0;
    // On failure nothing of the take exists: there is no live take, recorderRunning stays false,
    // and the cycle receives the error text.
    if (!recorder.start(settings.deviceId, errorText)) return cycle::RecorderFailed{errorText};
    recorderRunning = true;
    liveTake = std::make_unique<LiveTake>(
        service, LiveTakeOptions{static_cast<double>(settings.liveAfterSeconds),
                                 vocabularyPrompt(toUtf8(settings.vocabulary)), takeId});
    cueMeasured = false;
    cueSamplesLeft = 0;
    return cycle::RecorderStarted{CycleClock::now()};
}

cycle::Event App::stopRecorder() {
    std::vector<float> rest = recorder.stop();
    recorderRunning = false;
    const std::int64_t firstFrame = recorder.firstFrameTime();
    // Both times are on the 100 ns audio clock, so dividing by 10,000 gives milliseconds. A
    // difference of 1,500,000 logs 150 ms. A firstFrame of 0 logs nothing.
    if (firstFrame != 0) logLine(audioStartLogLine(static_cast<double>(firstFrame - takeAskedAt) / 10'000.0));
    // The samples since the last tick are fed before the analysis is taken, so the analysis covers
    // the whole recording.
    feedLiveTake(std::move(rest));
    // Without a live take an empty take is analysed, so the cycle still receives TakeRecorded and
    // clears its stopping take.
    return cycle::TakeRecorded{liveTake ? liveTake->analysis() : analyzeTake({})};
}

std::optional<cycle::Event> App::insert(const cycle::Insert& insert) {
    const InsertOutcome outcome = insertText({insert.text, L"", 0}, insert.mode, handle());
    // The elevation check is made only on a failed insertion; the cycle uses it in the failure
    // notice.
    return cycle::InsertDone{outcome.inserted, outcome.message, !outcome.inserted && isForegroundElevated()};
}

void App::feedLiveTake(std::vector<float> samples) {
    // Empty batches are skipped, so the cue is measured on the first batch that holds samples,
    // once recorder.firstFrameTime() is known.
    if (!liveTake || samples.empty()) return;
    // What the microphone heard of the start cue is not the user's speech.
    if (!cueMeasured) {
        // Worked out once per take from when the first frame arrived and when the start cue was
        // asked for.
        cueSamplesLeft = startCueSamples(recorder.firstFrameTime(), startCueAt, SIZE_MAX);
        cueMeasured = true;
    }
    if (cueSamplesLeft > 0) {
        // The cue may span batches. With 4,000 samples left and a batch of 1,600, the whole batch
        // goes and 2,400 remain for the next batch.
        const std::size_t dropped = std::min(cueSamplesLeft, samples.size());
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(dropped));
        cueSamplesLeft -= dropped;
    }
    liveTake->add(std::move(samples));
}

void App::dropLiveTake() {
    // A discarded take is dropped before it is released, unlike FinishTake, which finishes it.
    if (liveTake) liveTake->drop();
    liveTake.reset();
}

// cancelRegistered mirrors what Windows holds, so a repeated wish does nothing. A failed
// registration leaves it false, so the next request tries again.
void App::setCancelKey(bool wanted) {
    if (wanted == cancelRegistered) return;
    if (!wanted) {
        UnregisterHotKey(handle(), CANCEL_HOTKEY_ID);
        cancelRegistered = false;
        return;
    }
    // As a global hotkey, Esc goes to this window instead of the window in front, which is why it
    // is held only while a take runs or is recognised.
    cancelRegistered = RegisterHotKey(handle(), CANCEL_HOTKEY_ID, MOD_NOREPEAT, VK_ESCAPE) != FALSE;
    if (!cancelRegistered) logLine(L"Esc tugmasi band: bekor qilish ishlamaydi (" + std::to_wstring(GetLastError()) + L")");
}

void App::keepAwake(bool on) {
    // awake mirrors the last request, so an unchanged wish does not call Windows again.
    if (on == awake) return;
    awake = on;
    // A take makes no keyboard or mouse input, so Windows would count the
    // user away and lock or sleep mid-sentence. ES_CONTINUOUS keeps the
    // request for this thread until it is cleared with ES_CONTINUOUS alone.
    const EXECUTION_STATE wanted = on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED : ES_CONTINUOUS;
    if (SetThreadExecutionState(wanted) == 0) logLine(L"XATO: Windows'dan uyg'oq turish so'ralmadi");
}

WindowRef App::userWindow(HWND window) {
    DWORD process = 0;
    // The result is 0 when there is no window, or when its owning thread and process cannot be
    // found.
    if (window == nullptr || GetWindowThreadProcessId(window, &process) == 0) return 0;
    // A window of this process (the strip, the settings window) counts as none, so text is never
    // typed into the program itself.
    return process == GetCurrentProcessId() ? 0 : reinterpret_cast<WindowRef>(window);
}

WindowRef App::front() const { return userWindow(GetForegroundWindow()); }

// The cycle gives such a text a fresh take id and delivers it exactly as a recognised take's text.
void App::deliverResult(const TranscribeResult& result) { run(cycle::TextFromOutside{result, front()}); }

// Each part of the notices is optional and is shown only when present. The balloon's icon is
// passed on as the tray's DWORD icon value.
void App::tell(const Notices& notices) {
    if (!notices.logLine.empty()) logLine(notices.logLine);
    if (notices.overlay) overlay.show(notices.overlay->kind, notices.overlay->text, notices.overlay->timeoutMilliseconds);
    if (notices.balloon) {
        showBalloon(notices.balloon->title, notices.balloon->text, static_cast<DWORD>(notices.balloon->icon));
    }
}
