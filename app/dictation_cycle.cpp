/*
 * Decides the dictation cycle without touching Windows: handle() takes one event and returns
 * actions, and some actions come back as outcome events (RecorderStarted, TakeRecorded,
 * Recognised, InsertDone, ClipboardDone). A take moves by its id through startingTake,
 * recordingTake and stopping, then through recognising with awaited, and finally through
 * delivering. Each handler checks the slot it expects, so a stale event is ignored, such as a tail
 * timer after Esc or a text after a cancel. The flags locked, runEnded and cancelKeyOn keep the
 * session lock, quitting and the Esc registration consistent across handlers, and a take's end is
 * announced with a TakeEnded action naming how it ended.
 */
#include "app/dictation_cycle.h"

#include <cmath>
#include <utility>

#include "app/text_choice.h"

using namespace cycle;

namespace {

// onRecorded checks endedByTheUser first, so User and Limit never reach this mapping; every other
// stop is treated as Lock.
TakeInterruption interruptionOf(TakeStop stop) {
    switch (stop) {
    case TakeStop::MicrophoneLost: return TakeInterruption::MicrophoneLost;
    case TakeStop::Sleep: return TakeInterruption::Sleep;
    default: return TakeInterruption::Lock;
    }
}

// A take cut off by the limit counts as the user's: it gets the stop cue and ordinary notices, not
// an interruption notice.
bool endedByTheUser(TakeStop stop) { return stop == TakeStop::User || stop == TakeStop::Limit; }

}  // namespace

DictationCycle::DictationCycle(Settings initial, std::chrono::milliseconds limit)
    : settings(std::move(initial)), takeLimit(limit), gesture(settings.hotkeyMode) {}

std::wstring DictationCycle::idleTip() const { return modelProblem.empty() ? kIdleTip : kModelProblemTip; }

Actions DictationCycle::handle(const Event& event) {
    Actions out;
    // After RunEnded, every event yields no actions, so late recognitions, timers and hand-overs
    // do nothing.
    if (runEnded) return out;
    std::visit(Overloaded{
                   [&](const HotkeyPressed& e) { onPress(e, out); },
                   [&](const HotkeyReleased& e) { onRelease(e, out); },
                   [&](const ReleaseTailEnded& e) { onReleaseTailEnded(e.front, out); },
                   [&](const TrayToggle& e) { onTrayToggle(e.front, out); },
                   [&](const CancelPressed&) { onCancel(out); },
                   [&](const ClockTick& e) { onClock(e, out); },
                   [&](const StillWorkingTimerFired&) {
                       // The timer can fire after the recognition has finished; the working strip
                       // replaces the still-working one only while still busy.
                       if (isBusy()) out.push_back(ShowStrip{{OverlayKind::Working, kWorkingText, 0}});
                   },
                   [&](const RecorderStarted& e) { onStarted(e.at, out); },
                   [&](const RecorderFailed& e) { onStartFailed(e.error, out); },
                   [&](const TakeRecorded& e) { onRecorded(e.analysis, out); },
                   [&](const Recognised& e) { onRecognised(e, out); },
                   [&](const cycle::InsertDone& e) { onInsertDone(e, out); },
                   [&](const ClipboardDone& e) { onClipboardDone(e.written, out); },
                   [&](const SessionLocked&) { onLock(out); },
                   [&](const SessionUnlocked&) { onUnlock(out); },
                   [&](const MicrophoneLost& e) { stopTake(TakeStop::MicrophoneLost, e.front, out); },
                   [&](const Sleeping& e) { stopTake(TakeStop::Sleep, e.front, out); },
                   [&](const ModelChecked& e) { onModelChecked(e.error, out); },
                   [&](const ModelReplaced&) { out.push_back(CheckModel{true}); },
                   [&](const SettingsChanged& e) { onSettings(e.settings, out); },
                   [&](const MenuOpened&) {
                       // A snapshot taken when the menu opens: a history item's index refers to
                       // this list, so a text added while the menu is open does not shift what an
                       // item copies.
                       const auto& texts = history.newestFirst();
                       menuTexts.assign(texts.begin(), texts.end());
                   },
                   [&](const HistoryChosen& e) {
                       // An index past the snapshot, for example when no menu was opened, is
                       // ignored.
                       if (e.index < menuTexts.size()) copy(menuTexts[e.index], ClipboardFor::History, out);
                   },
                   [&](const CopyLastText&) {
                       if (!last.empty()) copy(last, ClipboardFor::LastText, out);
                   },
                   [&](const RunEnded&) { onRunEnded(out); },
                   [&](const TextFromOutside& e) {
                       // A take made up for the text: its target is the window in front and it is
                       // not cancelled, so onRecognised delivers it like any take. Incrementing
                       // lastTakeId keeps its id apart from real takes.
                       const Take take{++lastTakeId, e.front, TakeStop::User, false};
                       recognising[take.id] = take;
                       onRecognised(Recognised{take.id, e.result, e.front}, out);
                   },
               },
               event);
    return out;
}

// ---- Starting and stopping -----------------------------------------------------

void DictationCycle::onPress(const HotkeyPressed& event, Actions& out) {
    // While the previous take is still being turned into text, a press neither starts nor stops
    // anything; the user is only told.
    if (isBusy()) {
        sayStillWorking(out);
        return;
    }
    // The gesture decides from the press time and whether a take is recording what the press means
    // for the hotkey mode; None changes nothing.
    switch (gesture.press(event.at, isRecording())) {
    case GestureAction::StartTake:
        startTake(out);
        break;
    case GestureAction::StopTake:
        stopTake(TakeStop::User, event.front, out);
        break;
    case GestureAction::None:
        break;
    }
}

void DictationCycle::onRelease(const HotkeyReleased& event, Actions& out) {
    // The release poll stops on the first release, whatever follows.
    out.push_back(WatchRelease{false});
    if (!isRecording()) return;
    if (gesture.release(event.at) != GestureAction::StopTake) return;
    // The last word usually ends after the hand lets go: the take hears it out.
    if (settings.releaseTailMs > 0) {
        tailingTake = recordingTake;
        out.push_back(ReleaseTail{settings.releaseTailMs});
        return;
    }
    out.push_back(Log{L"tugma qo'yib yuborildi: yozish to'xtatildi"});
    stopTake(TakeStop::User, event.front, out);
}

void DictationCycle::onReleaseTailEnded(WindowRef front, Actions& out) {
    // A take stopped meanwhile (a press, Esc, the lock) or a new one is not this one's.
    if (tailingTake == 0 || tailingTake != recordingTake) return;
    tailingTake = 0;
    out.push_back(Log{L"tugma qo'yib yuborildi: yozish " + std::to_wstring(settings.releaseTailMs) +
                      L" ms dan keyin to'xtatildi"});
    stopTake(TakeStop::User, front, out);
}

// The tray item has no gesture: it starts when idle and stops when recording.
void DictationCycle::onTrayToggle(WindowRef front, Actions& out) {
    if (isBusy()) {
        sayStillWorking(out);
    } else if (isRecording()) {
        stopTake(TakeStop::User, front, out);
    } else {
        startTake(out);
    }
}

void DictationCycle::sayStillWorking(Actions& out) {
    // The take is being turned into text: said so, and left alone.
    out.push_back(ShowStrip{{OverlayKind::Working, kStillWorkingText, 0}});
    // The timer later replaces this strip with the working strip if still busy.
    out.push_back(StartStillWorkingTimer{});
}

void DictationCycle::startTake(Actions& out) {
    // Nothing starts on the lock screen (the hotkey does not reach it; this is for certainty).
    if (locked || startingTake != 0 || isRecording()) {
        // A refused start resets the gesture, so it does not wait for the release of a take that
        // never began.
        gesture.takeEnded();
        return;
    }
    // startingTake marks the take between asking for the recorder and RecorderStarted or
    // RecorderFailed. lastTakeId only grows, so take ids are not reused.
    startingTake = ++lastTakeId;
    out.push_back(StartRecorder{startingTake});
}

void DictationCycle::onStarted(CycleClock::time_point at, Actions& out) {
    // A RecorderStarted while no start is pending is ignored.
    if (startingTake == 0) return;
    recordingTake = std::exchange(startingTake, 0);
    takeStartedAt = at;
    out.push_back(KeepAwake{true});
    // Only now does the cue tell the truth: the microphone is recording.
    play(Cue::Start, out);
    updateCancelKey(out);
    out.push_back(TakeClock{true});
    // In hold mode, the release poll starts only once the microphone is actually recording.
    if (gesture.awaitingRelease()) out.push_back(WatchRelease{true});
    const std::wstring label = settings.hotkeyLabel();
    out.push_back(TrayTip{recordingTip(label)});
    out.push_back(ShowStrip{{OverlayKind::Recording, recordingOverlayText(label), 0}});
    out.push_back(Log{L"yozish boshlandi"});
}

void DictationCycle::onStartFailed(const std::wstring& error, Actions& out) {
    // A failure while no start is pending is ignored.
    if (startingTake == 0) return;
    startingTake = 0;
    gesture.takeEnded();
    play(Cue::Error, out);
    out.push_back(Tell{startFailureNotices(error)});
}

void DictationCycle::onClock(const ClockTick& event, Actions& out) {
    if (!isRecording()) return;
    // The take so far to the live take: a long one is recognised in parts meanwhile.
    out.push_back(FeedTake{});
    // With a 10-minute limit and a tick 9 min 55.3 s into the take, 4.7 s are left. If that is
    // within kTakeEndingWarningSeconds, the strip counts down ceil(4.7) = 5 seconds.
    const std::chrono::duration<double> left = takeLimit - (event.at - takeStartedAt);
    // At or past the limit the take stops as Limit, on the same path as a user's stop.
    if (left.count() <= 0) {
        out.push_back(Log{L"yozuv eng uzun chegaraga yetdi: to'xtatildi"});
        stopTake(TakeStop::Limit, event.front, out);
        return;
    }
    if (left.count() <= kTakeEndingWarningSeconds) {
        const int seconds = static_cast<int>(std::ceil(left.count()));
        out.push_back(ShowStrip{{OverlayKind::Recording, takeEndingOverlayText(settings.hotkeyLabel(), seconds), 0}});
    }
}

void DictationCycle::stopTake(TakeStop why, WindowRef front, Actions& out) {
    if (!isRecording()) return;
    // A locked session's text never goes to a window, whichever is in front.
    stopping = Take{std::exchange(recordingTake, 0), why == TakeStop::Lock ? WindowRef{0} : front, why, false};
    tailingTake = 0;
    // Any hold still tracked by the old gesture is forgotten.
    gesture = HotkeyGesture(settings.hotkeyMode);  // a mode saved during the take counts from now
    out.push_back(KeepAwake{false});
    out.push_back(TakeClock{false});
    out.push_back(WatchRelease{false});
    out.push_back(StopRecorder{});
}

void DictationCycle::onRecorded(const TakeAnalysis& analysis, Actions& out) {
    // A TakeRecorded with no take stopping is ignored.
    if (!stopping) return;
    const Take take = *std::exchange(stopping, std::nullopt);
    out.push_back(Log{takeLogLine(analysis)});
    const bool ok = analysis.verdict == TakeVerdict::Ok;
    if (ok) {
        // An usable take waits under its id in recognising, and awaited makes the cycle busy until
        // its text comes or it is cancelled.
        recognising[take.id] = take;
        awaited = take.id;
        out.push_back(FinishTake{take.id});
        updateCancelKey(out);
        out.push_back(TrayTip{kWorkingText});
        out.push_back(ShowStrip{{OverlayKind::Working, kWorkingText, 0}});
    } else {
        out.push_back(DiscardTake{});
        backToIdle(out);
    }
    // Stops by the user or the limit get the ordinary cues. Microphone loss, sleep and lock get
    // interruption notices instead.
    if (endedByTheUser(take.stop)) {
        play(ok ? Cue::Stop : Cue::Error, out);
        if (!ok) out.push_back(Tell{takeNotices(analysis)});
    } else {
        if (take.stop == TakeStop::MicrophoneLost) play(Cue::Error, out);
        // Asleep or locked, nobody sees the strip; it must not stay behind.
        if (!ok && take.stop != TakeStop::MicrophoneLost) out.push_back(HideStrip{});
        out.push_back(Tell{interruptedTakeNotices(interruptionOf(take.stop), analysis.verdict)});
    }
    if (!ok) ended(take, TakeEnding::NothingRecognised, out);
}

void DictationCycle::onCancel(Actions& out) {
    if (isRecording()) {
        // A take cancelled while recording has no target and is thrown away at once.
        const Take take{std::exchange(recordingTake, 0), 0, TakeStop::User, true};
        gesture = HotkeyGesture(settings.hotkeyMode);
        out.push_back(KeepAwake{false});
        out.push_back(TakeClock{false});
        out.push_back(WatchRelease{false});
        out.push_back(DiscardTake{});
        play(Cue::Stop, out);
        out.push_back(Tell{cancelledNotices(false)});
        backToIdle(out);
        ended(take, TakeEnding::Cancelled, out);
    } else if (isBusy()) {
        // The recognition runs on; its text, when it comes, only joins the history.
        Take& take = recognising[std::exchange(awaited, 0)];
        take.cancelled = true;
        out.push_back(Tell{cancelledNotices(true)});
        backToIdle(out);
        ended(take, TakeEnding::Cancelled, out);
    }
}

// ---- Texts ------------------------------------------------------------------------

void DictationCycle::onRecognised(const Recognised& event, Actions& out) {
    const auto found = recognising.find(event.take);
    // Covers a text for a take already handled, or one cleared when the run ended.
    if (found == recognising.end()) return;  // a take the run has already ended
    const Take take = found->second;
    recognising.erase(found);
    const TranscribeResult& result = event.result;
    // The raw text is shaped by the settings; empty means nothing to deliver.
    const std::wstring text = deliveredText(result.text, settings);
    if (take.cancelled) {
        if (!text.empty() && keepInHistory(text)) out.push_back(Log{L"bekor qilingan yozuv matni tarixga qo'shildi"});
        return;
    }
    // Only the awaited take ends the busy state; an outside text's made-up take never matches it.
    if (take.id == awaited) awaited = 0;
    // A text that arrives despite an error still shows that the model works.
    if (result.error.empty() || !text.empty()) modelProblem.clear();  // it recognised: the model works
    backToIdle(out);
    if (text.empty()) {
        // An error, or no words: nothing to deliver, and the user is told which.
        play(Cue::Error, out);
        tellAboutText(resultNotices({L"", result.error, result.seconds}), out);
        ended(take, TakeEnding::NothingRecognised, out);
        return;
    }
    out.push_back(Log{resultLogLine(text.size(), result.seconds)});
    if (!result.error.empty()) out.push_back(Log{restFailedLogLine(result.error)});
    last = text;
    keepInHistory(text);
    Delivery delivery{take, text, result.error, Delivery::Why::NoWindow, {}};
    // The checks go in order: lock, then no target, then a changed window, then insertion. A take
    // begun in an editor whose text comes while another window is in front goes to the clipboard
    // as WindowChanged.
    if (locked || take.stop == TakeStop::Lock) {
        // Nothing is typed into the lock screen, nor into a session the user left locked.
        delivery.why = Delivery::Why::Locked;
    } else if (take.target == 0) {
        // Keystrokes now would land in Vornika's own window (or nowhere).
        delivery.why = Delivery::Why::NoWindow;
    } else if (event.front != take.target) {
        delivery.why = Delivery::Why::WindowChanged;
    } else {
        out.push_back(Insert{take.id, take.target, text, settings.insertMode});
        // The delivery waits here until InsertDone answers the Insert.
        delivering = std::move(delivery);
        return;
    }
    putOnClipboard(std::move(delivery), out);
}

void DictationCycle::onInsertDone(const cycle::InsertDone& event, Actions& out) {
    if (!delivering) return;
    Delivery delivery = *std::exchange(delivering, std::nullopt);
    if (event.inserted) {
        // restFailed means part of the take was not recognised: the text is in, but the user hears
        // the error cue and is told.
        if (delivery.restFailed.empty()) {
            out.push_back(HideStrip{});
        } else {
            play(Cue::Error, out);
            out.push_back(Tell{withRestFailed({}, delivery.restFailed)});
        }
        ended(delivery.take, TakeEnding::Inserted, out);
        return;
    }
    // Whatever failed, the text goes to the clipboard (again) before the user is told it is there.
    delivery.why = Delivery::Why::InsertFailed;
    // The whole InsertDone is kept so the notice can give the reason and whether the window in
    // front runs elevated.
    delivery.failure = event;
    putOnClipboard(std::move(delivery), out);
}

void DictationCycle::putOnClipboard(Delivery delivery, Actions& out) {
    out.push_back(PutOnClipboard{delivery.text, false});
    // The delivery waits until ClipboardDone tells whether the text was written.
    delivering = std::move(delivery);
}

void DictationCycle::copy(const std::wstring& text, ClipboardFor what, Actions& out) {
    // One ClipboardDone answers one write, so a user's copy is refused while a delivery or another
    // copy awaits its answer.
    if (delivering || copying) return;
    copying = what;
    out.push_back(PutOnClipboard{text, true});
}

void DictationCycle::onClipboardDone(bool written, Actions& out) {
    // A user's copy is answered first, and only with a log line.
    if (copying) {
        const ClipboardFor what = *std::exchange(copying, std::nullopt);
        if (what == ClipboardFor::LastText) {
            out.push_back(Log{written ? L"oxirgi matn clipboard'ga nusxalandi"
                                      : L"XATO: oxirgi matn nusxalanmadi (clipboard band)"});
        } else {
            out.push_back(Log{written ? L"tarixdagi matn clipboard'ga nusxalandi"
                                      : L"XATO: tarixdagi matn nusxalanmadi (clipboard band)"});
        }
        return;
    }
    if (!delivering) return;
    const Delivery delivery = *std::exchange(delivering, std::nullopt);
    Notices notices;
    switch (delivery.why) {
    // Each reason has its own notices, and each is worded by whether the clipboard was written.
    case Delivery::Why::Locked: notices = lockedResultNotices(written); break;
    case Delivery::Why::NoWindow: notices = clipboardOnlyNotices(written); break;
    case Delivery::Why::WindowChanged: notices = windowChangedNotices(written); break;
    case Delivery::Why::InsertFailed:
        play(Cue::Error, out);
        notices = insertFailureNotices(delivery.failure.reason, delivery.failure.foregroundElevated, written);
        break;
    }
    if (!delivery.restFailed.empty()) notices = withRestFailed(std::move(notices), delivery.restFailed);
    tellAboutText(std::move(notices), out);
    // Each delivery ends as OnClipboard, even if the clipboard could not be written.
    ended(delivery.take, TakeEnding::OnClipboard, out);
}

void DictationCycle::tellAboutText(Notices notices, Actions& out) {
    // Unlocked, a notice without a strip of its own hides the working strip.
    if (!locked) {
        if (!notices.overlay) out.push_back(HideStrip{});  // the working strip must not stay
        out.push_back(Tell{std::move(notices)});
        return;
    }
    // The strip cannot be seen on the lock screen and must not wait there; the
    // user is told after the unlock, by the balloon where there is one.
    out.push_back(HideStrip{});
    // Locked, the log line goes out now, and the rest waits for the unlock. A balloon wins over
    // the strip, while a strip alone is kept to show after the unlock.
    if (!notices.logLine.empty()) out.push_back(Log{notices.logLine});
    notices.logLine.clear();
    if (notices.balloon) notices.overlay.reset();
    if (notices.balloon || notices.overlay) afterUnlock.push_back(std::move(notices));
}

// ---- The session, the model, the settings --------------------------------------

void DictationCycle::onLock(Actions& out) {
    locked = true;
    // The lock stops a recording take as Lock, so its text goes only to the clipboard.
    stopTake(TakeStop::Lock, 0, out);
}

void DictationCycle::onUnlock(Actions& out) {
    locked = false;
    // Notices held during the lock are told in the order they came.
    for (Notices& notices : afterUnlock) out.push_back(Tell{std::move(notices)});
    afterUnlock.clear();
}

void DictationCycle::onModelChecked(const std::wstring& error, Actions& out) {
    modelProblem = error;
    if (!modelProblem.empty()) out.push_back(Tell{modelProblemNotices(modelProblem)});
    // The tray tip changes only when idle, so the recording or working tip stays.
    if (!isRecording() && !isBusy()) out.push_back(TrayTip{idleTip()});
}

void DictationCycle::onSettings(const Settings& saved, Actions& out) {
    settings = saved;
    // A take held now ends as it began; the new mode counts from the next press.
    if (!isRecording()) gesture = HotkeyGesture(settings.hotkeyMode);
    // Turning history off also empties what is kept.
    if (!settings.history) history.clear();
    updateCancelKey(out);
}

void DictationCycle::onRunEnded(Actions& out) {
    // Quitting throws away what is still open, as a cancel would: it never
    // waits for a take or its recognition.
    if (isRecording()) {
        out.push_back(KeepAwake{false});
        out.push_back(TakeClock{false});
        out.push_back(WatchRelease{false});
        out.push_back(DiscardTake{});
        ended(Take{std::exchange(recordingTake, 0)}, TakeEnding::Cancelled, out);
    }
    // A take being recognised ends as cancelled; clearing recognising then makes its later text
    // find nothing.
    if (isBusy()) ended(recognising[std::exchange(awaited, 0)], TakeEnding::Cancelled, out);
    recognising.clear();
    // Set before updateCancelKey so Esc is let go.
    runEnded = true;
    updateCancelKey(out);
    out.push_back(HideStrip{});
}

// ---- Helpers ----------------------------------------------------------------------

void DictationCycle::ended(const Take& take, TakeEnding ending, Actions& out) { out.push_back(TakeEnded{take.id, ending}); }

void DictationCycle::backToIdle(Actions& out) {
    updateCancelKey(out);
    out.push_back(TrayTip{idleTip()});
}

void DictationCycle::updateCancelKey(Actions& out) {
    // cancelKeyOn mirrors the last CancelKey action, so an action is sent only when the wish
    // changes.
    const bool wanted = settings.cancelKey && (isRecording() || isBusy()) && !runEnded;
    if (wanted == cancelKeyOn) return;
    cancelKeyOn = wanted;
    out.push_back(CancelKey{wanted});
}

void DictationCycle::play(Cue cue, Actions& out) const {
    // With sounds off, no cue action is made at all.
    if (settings.sounds) out.push_back(PlayCue{cue});
}

bool DictationCycle::keepInHistory(const std::wstring& text) {
    // Returns whether the text was kept, which decides the cancelled take's log line.
    if (!settings.history || text.empty()) return false;
    history.add(text);
    return true;
}
