/*
 * Plays a recorded run back on top of real back ends. Main-thread calls that were recorded take
 * the next entry from one shared Script, which checks the kind of call, and the Replay classes
 * then check some of the arguments; calls from other threads do not touch the script. Actions with
 * an outside effect, such as making a window or opening the GPU, are still carried out, and their
 * outcome is compared with the recorded one or replaced by it. ReplayThreads holds a thread at a
 * recorded lock or semaphore until its turn comes. The first mismatch sets a one-way flag in
 * Script that stops recorded answers and wakes the waiting threads. ReplayPlatform::Parts owns all
 * of this and ties it together.
 */
#include "platform/record/ReplayPlatform.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/record/FollowingThreads.h"
#include "platform/ForwardingPlatform.h"
#include "platform/record/RecordSession.h"

namespace platform {

// Named rather than anonymous: ReplayPlatform::Parts holds these types.
namespace replaying {

using Clock_ = std::chrono::steady_clock;
// Applies until SetWaitLimit replaces it; 20000 ms is 20 seconds.
constexpr std::chrono::milliseconds kDefaultWaitLimit{20000};
// How often a wait for a recorded result looks again.
constexpr int kPollSliceMs = 1;

// The recorded calls and where the run stands in them.
class Script {
public:
    Script(std::vector<RecordedCall> calls) : m_Calls(std::move(calls)) {}

    // The next recorded call, which must be of this kind; null once the run has left the
    // recording (then the caller asks the wrapped back end instead). Main thread only.
    const RecordedCall* Next(ECall kind) {
        // Nothing is consumed after a divergence, so Used() stays at the call where the run went
        // astray.
        if (HasDiverged()) return nullptr;
        if (m_Used >= m_Calls.size()) {
            Diverge(std::string("the run asked for ") + CallName(kind) + " after the recording ended");
            return nullptr;
        }
        const RecordedCall& call = m_Calls[m_Used.load()];
        // The mismatching entry is not consumed: with 7 calls used, the message names call 8, the
        // one that did not fit.
        if (call.kind != kind) {
            Diverge(std::string("the run asked for ") + CallName(kind) + " where the recording has " +
                    CallName(call.kind));
            return nullptr;
        }
        // Counted before the caller checks arguments, because Expect reads m_Used as the 1-based
        // number of the call just taken: the entry at index 4 leaves m_Used at 5 and is reported
        // as call 5.
        ++m_Used;
        return &call;
    }
    // Checks an argument of the call just taken; false (diverged) when it differs.
    bool Expect(bool same, const std::string& what) {
        // Returns the outcome of the check, so a caller can fall back to the live answer in the
        // same expression. The script is not stepped back.
        if (!same) Diverge(what, m_Used.load());
        return same;
    }

    // callNumber: the recorded call (from 1) the run had reached; 0 for the next one.
    void Diverge(const std::string& what, size_t callNumber = 0) {
        {
            // Any thread may get here. Testing the flag and writing the text under one lock lets
            // only the first divergence be kept; later ones are mostly consequences of it and are
            // dropped.
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_bDiverged) return;
            if (callNumber == 0) callNumber = m_Used.load() + 1;
            m_Divergence = "the replay left the recording at frame " + std::to_string(m_ui64Frames.load()) +
                           " (recorded call " + std::to_string(callNumber) + " of " + std::to_string(m_Calls.size()) +
                           "): " + what;
            // Set after the text, still under the lock, so a thread that sees the flag finds the
            // full text in Divergence().
            m_bDiverged = true;
        }
        // Runs after the lock is released, so the callback may itself call Divergence() without
        // locking the same mutex twice. It runs once at most, since later calls return above.
        if (m_OnDiverge) m_OnDiverge();
    }
    bool HasDiverged() const { return m_bDiverged.load(); }
    std::string Divergence() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Divergence;
    }

    // Called for a recorded poll that found no message, which is what counts as a frame here.
    void CountFrame() { ++m_ui64Frames; }
    uint64_t Frames() const { return m_ui64Frames; }
    size_t Used() const { return m_Used; }
    size_t Size() const { return m_Calls.size(); }
    // Looks without consuming and without regard to divergence; Finish asks HasDiverged first.
    const RecordedCall* Peek() const { return m_Used < m_Calls.size() ? &m_Calls[m_Used.load()] : nullptr; }

    // Waits read the limit once when they start, so a change applies to later waits and not to
    // those already running.
    std::chrono::milliseconds WaitLimit() const { return std::chrono::milliseconds(m_WaitLimitMs.load()); }
    void SetWaitLimit(std::chrono::milliseconds limit) { m_WaitLimitMs = limit.count(); }
    // Not guarded by m_Lock: set it before other threads can reach Diverge. Parts does so in its
    // constructor.
    void SetOnDiverge(std::function<void()> wake) { m_OnDiverge = std::move(wake); }

private:
    // Not changed after construction, so the pointers from Next and Peek stay valid as long as the
    // script lives.
    std::vector<RecordedCall> m_Calls;
    std::atomic<size_t> m_Used{0};  // moved by the main thread only
    // Atomic because a worker thread that diverges puts the main thread's frame count in its
    // message.
    std::atomic<uint64_t> m_ui64Frames{0};
    std::atomic<bool> m_bDiverged{false};
    // Guards m_Divergence and the moment m_bDiverged is set; the flag itself may be read without
    // it.
    mutable std::mutex m_Lock;
    std::string m_Divergence;
    std::atomic<int64_t> m_WaitLimitMs{kDefaultWaitLimit.count()};
    std::function<void()> m_OnDiverge;
};

// Takes an unsigned value, which is why slots are cast to uint32_t first: slot -1 prints as
// 4294967295.
std::string Number(uint64_t value) { return std::to_string(value); }

WindowMessage Quit() {
    WindowMessage quit;
    quit.message = WM_QUIT;
    return quit;
}

// Copies a recorded text as the interface would have: false when it does not fit.
bool GiveText(const RecordedCall& call, char* out, size_t size, bool truncate) {
    // A recorded failure is repeated as one, and the buffer is left alone.
    if (!call.flag) return false;
    if (!out || size == 0) return false;
    // The terminating zero needs a byte too: a text of 8 characters does not fit a buffer of 8.
    // With truncate, 7 characters and the zero are stored and the call still succeeds.
    if (call.text.size() >= size) {
        if (!truncate) return false;
        std::memcpy(out, call.text.data(), size - 1);
        out[size - 1] = 0;
        return true;
    }
    std::memcpy(out, call.text.data(), call.text.size());
    out[call.text.size()] = 0;
    return true;
}

// What every replaying back end adds to the one it wraps: the main thread's questions
// are answered from the script.
template <class Forwarding>
class Replayer : public Forwarding {
public:
    // The back ends below inherit this constructor. Session and script are kept as references, so
    // both must outlive the back end.
    template <class Inner>
    Replayer(Inner& inner, RecordSession& session, Script& script)
        : Forwarding(inner), m_Session(session), m_Script(script) {}

protected:
    // The next recorded call for the main thread; null on other threads and once the run
    // has left the recording.
    const RecordedCall* MainCall(ECall kind) { return m_Session.OnMainThread() ? m_Script.Next(kind) : nullptr; }
    // The recorded answer, or live's when there is none.
    template <class Live>
    bool FlagOr(ECall kind, Live live) {
        // The live answer comes in as a callable so that the wrapped back end is asked only if
        // there is no recorded one.
        const RecordedCall* call = MainCall(kind);
        return call ? call->flag != 0 : live();
    }
    template <class Live>
    uint64_t ValueOr(ECall kind, Live live) {
        const RecordedCall* call = MainCall(kind);
        return call ? call->value : live();
    }

    // Both are shared by all the replaying back ends, which therefore consume one common sequence
    // of calls.
    RecordSession& m_Session;
    Script& m_Script;
};

// ---------------------------------------------------------------- window and messages

class ReplayWindow : public Replayer<ForwardingWindow> {
public:
    using Replayer::Replayer;

    // Making and removing windows is done for real; the answer must be the recorded one.
    bool RegisterClass(const char* className, WindowProc proc) override {
        // The live call is an argument, so it has finished before CheckDone takes the recorded
        // entry to compare.
        return CheckDone(ECall::RegisterClass, m_Inner.RegisterClass(className, proc));
    }
    bool UnregisterClass(const char* className) override {
        return CheckDone(ECall::UnregisterClass, m_Inner.UnregisterClass(className));
    }
    WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) override {
        // Made through the session rather than directly on m_Inner, since the session is what
        // later turns handles into window numbers and back.
        WindowHandle window = m_Session.CreateWindow(m_Inner, className, title, width, height, fullScreen);
        if (const RecordedCall* call = MainCall(ECall::CreateWindow)) {
            m_Script.Expect(call->width == width && call->height == height,
                            "a window of " + Number(width) + "x" + Number(height) + " was made, the recording made " +
                                Number(call->width) + "x" + Number(call->height));
            // Checked even when the size differed; the size then stays the reported reason, as
            // only the first divergence is kept.
            CheckAnswer(*call, window != nullptr);
        }
        return window;
    }
    bool Destroy(WindowHandle window) override {
        // Looked up before Destroy, while the handle still stands for a window.
        uint32_t number = m_Session.WindowNumber(window);
        bool ok = m_Inner.Destroy(window);
        if (const RecordedCall* call = MainCall(ECall::DestroyWindow)) {
            // The outcome is compared only if it concerns the same window; otherwise the two
            // answers have nothing to do with each other.
            if (CheckWindow(*call, number)) CheckAnswer(*call, ok);
        }
        return ok;
    }

    // Questions about the machine get the recorded answer.
    bool GetDesktopSize(int* width, int* height) override {
        const RecordedCall* call = MainCall(ECall::DesktopSize);
        if (!call) return m_Inner.GetDesktopSize(width, height);
        return GiveSize(*call, width, height);
    }
    bool GetClientSize(WindowHandle window, int* width, int* height) override {
        const RecordedCall* call = MainCall(ECall::ClientSize);
        // A question about another window diverges, and the caller then gets the live size rather
        // than that of the wrong window.
        if (!call || !CheckWindow(*call, m_Session.WindowNumber(window)))
            return m_Inner.GetClientSize(window, width, height);
        return GiveSize(*call, width, height);
    }
    bool SetGamma(WindowHandle window, float gamma) override {
        bool ok = m_Inner.SetGamma(window, gamma);
        const RecordedCall* call = MainCall(ECall::SetGamma);
        if (!call || !CheckWindow(*call, m_Session.WindowNumber(window))) return ok;
        // The recording holds the gamma as its 32-bit pattern, so the comparison is exact, with no
        // rounding: 1.0f is 0x3F800000. It also tells 0.0f from -0.0f, which an ordinary == would
        // not.
        uint32_t bits;
        std::memcpy(&bits, &gamma, sizeof(bits));
        if (!m_Script.Expect(call->value == bits, "SetGamma was given another gamma than in the recording")) return ok;
        // The recorded answer wins even if this machine answered otherwise; unlike with Create or
        // Destroy, that is no divergence.
        return call->flag != 0;
    }
    bool CanSetGamma(WindowHandle window) override {
        const RecordedCall* call = MainCall(ECall::CanSetGamma);
        if (!call || !CheckWindow(*call, m_Session.WindowNumber(window))) return m_Inner.CanSetGamma(window);
        return call->flag != 0;
    }
    // Not asked of the machine: the replay takes no instance lock.
    bool IsAlreadyRunning(const char* className, const char* title) override {
        return FlagOr(ECall::AlreadyRunning, [&] { return m_Inner.IsAlreadyRunning(className, title); });
    }

private:
    // Returns the live outcome, not the recorded one: the caller goes on working with what really
    // happened. If the two differ, the run has diverged.
    bool CheckDone(ECall kind, bool ok) {
        if (const RecordedCall* call = MainCall(kind)) CheckAnswer(*call, ok);
        return ok;
    }
    static bool GiveSize(const RecordedCall& call, int* width, int* height) {
        // A recorded failure leaves width and height as the caller set them.
        if (call.flag) {
            *width = call.width;
            *height = call.height;
        }
        return call.flag != 0;
    }
    bool CheckAnswer(const RecordedCall& call, bool ok) {
        // The flag is compared with exactly 1 or 0, so any other recorded value counts as a
        // difference.
        return m_Script.Expect(call.flag == (ok ? 1 : 0), std::string(CallName(call.kind)) + " " +
                                                              (ok ? "succeeded" : "failed") + ", in the recording it " +
                                                              (call.flag ? "succeeded" : "failed"));
    }
    bool CheckWindow(const RecordedCall& call, uint32_t number) {
        return m_Script.Expect(call.subject == number, std::string(CallName(call.kind)) + " asked about window " +
                                                           Number(number) + ", the recording about window " +
                                                           Number(call.subject));
    }
};

class ReplayEventLoop : public Replayer<ForwardingEventLoop> {
public:
    using Replayer::Replayer;

    bool PeekMessage(WindowMessage* out) override {
        if (!m_Session.OnMainThread()) return m_Inner.PeekMessage(out);
        // Done before the script is asked: a quit signal found here diverges the replay, and this
        // same poll already returns WM_QUIT.
        DrainInner();
        const RecordedCall* call = m_Script.Next(ECall::PeekMessage);
        // The run has left the recording. Reporting a message each time, and always WM_QUIT, makes
        // the caller's message loop end.
        if (!call) {
            *out = Quit();
            return true;
        }
        // The recorded poll found the queue empty, which closes a frame.
        if (!call->flag) {
            m_Script.CountFrame();
            return false;
        }
        *out = Message(*call);
        return true;
    }
    void GetMessage(WindowMessage* out) override {
        // Other threads use the wrapped queue directly and consume nothing from the script.
        if (!m_Session.OnMainThread()) return m_Inner.GetMessage(out);
        DrainInner();
        const RecordedCall* call = m_Script.Next(ECall::GetMessage);
        *out = call ? Message(*call) : Quit();
    }
    // What the run posts came back to it through the queue when recorded, and is in the
    // recording where it was taken.
    void PostMessage(const WindowMessage&) override {}
    void PostQuitMessage(int) override {}
    void SendSyntheticKey(uint32_t, bool) override {}

private:
    WindowMessage Message(const RecordedCall& call) {
        WindowMessage message;
        // Handles differ from run to run, so the recording holds a number, which the session turns
        // into this run's handle.
        message.window = m_Session.WindowOf(call.window);
        message.message = call.message;
        message.wParam = static_cast<uintptr_t>(call.wParam);
        message.lParam = static_cast<intptr_t>(call.lParam);
        return message;
    }
    // The wrapped queue is emptied so that its window stays served; what it brings is not
    // part of the run. A quit in it comes from a signal: the replay was interrupted.
    void DrainInner() {
        WindowMessage message;
        // Goes on until the queue is empty even after a quit; further quits change nothing, as the
        // first divergence stands.
        while (m_Inner.PeekMessage(&message))
            if (message.message == WM_QUIT) m_Script.Diverge("the replay was interrupted by a quit signal");
    }
};

// ---------------------------------------------------------------- clock, system, devices

class ReplayClock : public Replayer<ForwardingClock> {
public:
    using Replayer::Replayer;

    uint64_t Counter() override {
        return ValueOr(ECall::Counter, [this] { return m_Inner.Counter(); });
    }
    uint64_t Frequency() override {
        return ValueOr(ECall::Frequency, [this] { return m_Inner.Frequency(); });
    }
    // The main thread's time comes from the recording: it need not wait for it to pass.
    void SleepMs(uint32_t milliseconds) override {
        // Yielding still gives the workers a chance to run. Once diverged, the main thread sleeps
        // for real again, because its clock is live too.
        if (m_Session.OnMainThread() && !m_Script.HasDiverged())
            std::this_thread::yield();
        else
            m_Inner.SleepMs(milliseconds);
    }
};

class ReplaySystem : public Replayer<ForwardingSystem> {
public:
    using Replayer::Replayer;

    bool GetExecutablePath(char* out, size_t size) override {
        const RecordedCall* call = MainCall(ECall::ExecutablePath);
        // No truncation for paths: a cut path would name another file, so a buffer that is too
        // small makes the call fail.
        return call ? GiveText(*call, out, size, false) : m_Inner.GetExecutablePath(out, size);
    }
    bool GetDocumentsFolder(char* out, size_t size) override {
        const RecordedCall* call = MainCall(ECall::DocumentsFolder);
        return call ? GiveText(*call, out, size, false) : m_Inner.GetDocumentsFolder(out, size);
    }
    uint32_t GetSystemLanguageId() override {
        return static_cast<uint32_t>(ValueOr(ECall::SystemLanguage, [this] { return m_Inner.GetSystemLanguageId(); }));
    }
    bool LoadString(uint32_t id, char* out, size_t size) override {
        const RecordedCall* call = MainCall(ECall::LoadString);
        if (!call || !m_Script.Expect(call->subject == id, "LoadString asked for string " + Number(id) +
                                                               ", the recording for string " + Number(call->subject)))
            return m_Inner.LoadString(id, out, size);
        // Unlike the paths above, a string that is too long is cut to fit and counts as loaded.
        return GiveText(*call, out, size, true);
    }
    bool HasDisplay() override {
        return FlagOr(ECall::HasDisplay, [this] { return m_Inner.HasDisplay(); });
    }
};

class ReplayGpu : public Replayer<ForwardingGpu> {
public:
    using Replayer::Replayer;

    bool Open(WindowHandle window) override {
        // Opened for real on any thread, and the live result is returned, since drawing depends on
        // the GPU that is really there. The recording only serves to compare.
        bool ok = m_Inner.Open(window);
        if (const RecordedCall* call = MainCall(ECall::GpuOpen)) {
            uint32_t number = m_Session.WindowNumber(window);
            if (m_Script.Expect(call->subject == number, "the GPU was opened on window " + Number(number) +
                                                             ", in the recording on window " + Number(call->subject)))
                m_Script.Expect(call->flag == (ok ? 1 : 0), std::string("the GPU ") + (ok ? "opened" : "did not open") +
                                                                ", in the recording it " +
                                                                (call->flag ? "did" : "did not"));
        }
        return ok;
    }
    bool Probe() override {
        return FlagOr(ECall::GpuProbe, [this] { return m_Inner.Probe(); });
    }
};

// Only the probe is answered from the script; the other audio calls keep the behaviour of
// ForwardingAudio.
class ReplayAudio : public Replayer<ForwardingAudio> {
public:
    using Replayer::Replayer;

    bool ProbeOutputDevice() override {
        return FlagOr(ECall::AudioProbe, [this] { return m_Inner.ProbeOutputDevice(); });
    }
};

// The devices are opened and rumbled for real; what they report comes from the recording.
class ReplayInput : public Replayer<ForwardingInput> {
public:
    using Replayer::Replayer;

    bool Open() override {
        bool live = m_Inner.Open();
        const RecordedCall* call = MainCall(ECall::InputOpen);
        // The recorded answer is returned even if the live open went differently, without a
        // divergence: the run's input comes from the recording, not from these devices.
        return call ? call->flag != 0 : live;
    }
    bool GetPad(int32_t slot, PadState* out) override {
        const RecordedCall* call = MainCall(ECall::InputPad);
        if (!call || !m_Script.Expect(call->subject == static_cast<uint32_t>(slot),
                                      "GetPad asked about slot " + Number(static_cast<uint32_t>(slot)) +
                                          ", the recording about slot " + Number(call->subject)))
            return m_Inner.GetPad(slot, out);
        // Decoded into a local first, so a damaged entry cannot leave a half-filled state in the
        // caller's.
        PadState pad;
        // The attached state is recorded twice, in the text and in the flag; the two must agree.
        if (!m_Script.Expect(DecodePadState(call->text, &pad) && pad.attached == (call->flag != 0),
                             "the recording holds a damaged pad state"))
            return m_Inner.GetPad(slot, out);
        *out = pad;
        return pad.attached;
    }
    uint32_t PadChanges() override {
        return static_cast<uint32_t>(ValueOr(ECall::InputPadChanges, [this] { return m_Inner.PadChanges(); }));
    }
    bool Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) override {
        bool ok = m_Inner.Rumble(slot, low, high, durationMs);
        const RecordedCall* call = MainCall(ECall::InputRumble);
        // PackRumble puts both levels and the duration into one value, so a single comparison
        // covers all three.
        if (!call || !m_Script.Expect(call->subject == static_cast<uint32_t>(slot) &&
                                          call->value == PackRumble(low, high, durationMs),
                                      "Rumble was asked of slot " + Number(static_cast<uint32_t>(slot)) +
                                          " with other levels than in the recording"))
            return ok;
        return call->flag != 0;
    }
    bool HasFocus() override {
        return FlagOr(ECall::InputFocus, [this] { return m_Inner.HasFocus(); });
    }
    void TakeMouse(MouseState* out) override {
        MouseState live;
        m_Inner.TakeMouse(&live);  // the live motion is not the run's
        const RecordedCall* call = MainCall(ECall::InputMouse);
        // Decodes straight into the caller's state. If that fails, or nothing is recorded, the
        // live state already taken overwrites it.
        if (!call || !m_Script.Expect(DecodeMouseState(call->text, out), "the recording holds a damaged mouse state"))
            *out = live;
    }
    bool TakeKey(KeyEvent* out) override {
        const RecordedCall* call = MainCall(ECall::InputKey);
        if (!call) return m_Inner.TakeKey(out);
        // Live keys wait in the back end's bounded queue; they are not the run's.
        if (!call->flag) return false;
        *out = UnpackKeyEvent(call->value, call->subject != 0);
        return true;
    }
};

class ReplayFiles : public Replayer<ForwardingFiles> {
public:
    using Replayer::Replayer;

    // A transfer that had finished when recorded is waited for; one that had not is
    // reported as still running, even when it is done by now.
    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override {
        const RecordedCall* call = MainCall(ECall::PollAsync);
        if (!call) return m_Inner.PollAsync(file, transferred);
        // For this kind of call the flag holds the transfer's status rather than yes or no.
        EAsyncStatus recorded = static_cast<EAsyncStatus>(call->flag);
        if (recorded == ASYNC_DONE || recorded == ASYNC_FAILED) {
            Clock_::time_point deadline = Clock_::now() + m_Script.WaitLimit();
            int64_t done = 0;
            EAsyncStatus live;
            // Polls at least once, even with a limit of 0. If the deadline passes, live is still
            // ASYNC_PENDING, which cannot equal the recorded status, so the check below diverges.
            while ((live = m_Inner.PollAsync(file, &done)) == ASYNC_PENDING && Clock_::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
            // Status and byte count must both match. If the recording has 4096 bytes done and the
            // live transfer ended with 2048, the run diverges and gets the live 2048, in keeping
            // with what is really in its buffer or file.
            if (!m_Script.Expect(live == recorded && static_cast<uint64_t>(done) == call->value,
                                 "a file transfer ended with status " + Number(live) + " after " + Number(done) +
                                     " bytes, in the recording with status " + Number(recorded) + " after " +
                                     Number(call->value) + " bytes")) {
                if (transferred) *transferred = done;
                return live;
            }
        }
        // Reached after a match, or for a transfer recorded as unfinished; in that case the
        // wrapped back end is not polled at all.
        if (transferred) *transferred = static_cast<int64_t>(call->value);
        return recorded;
    }
    bool FreeSpace(const char* path, uint64_t* bytes) override {
        const RecordedCall* call = MainCall(ECall::FreeSpace);
        if (!call) return m_Inner.FreeSpace(path, bytes);
        // The path is not compared, and bytes is written only on a recorded success.
        if (call->flag && bytes) *bytes = call->value;
        return call->flag != 0;
    }
};

// ---------------------------------------------------------------- threads

// Where a followed object stands in its recorded turns.
struct ReplayTurns {
    // Points into ReplayThreads::m_Recorded, which must therefore stay unchanged while objects
    // exist.
    const std::vector<RecordedRun>* runs = nullptr;  // null: nothing recorded, no turns
    // Turns are stored as runs of one taker. With main twice, then others three times, the first
    // take gives run 0, offset 1, and the second gives run 1, offset 0.
    size_t run = 0;
    uint32_t offset = 0;
    bool claimed = false;  // a thread whose turn it is is taking the object
};

// Each followed lock or semaphore is taken in the recorded order of turns: a thread
// whose turn it is not waits for it.
class ReplayThreads : public FollowingThreads<ReplayTurns> {
public:
    ReplayThreads(Threads& inner, RecordSession& session, Script& script, const std::vector<RecordedObject>& objects)
        : FollowingThreads(inner, session), m_Script(script) {
        // Creator and index identify an object across runs, as its address does not. If two
        // entries share a key, the later one is kept.
        for (const RecordedObject& object : objects) m_Recorded[{object.creator, object.index}] = object;
    }

    // After a divergence nobody waits for turns any more.
    void WakeAll() {
        { std::lock_guard<std::mutex> lock(m_Lock); }
        // The empty locked block above matters: a waiter tests for divergence and starts waiting
        // under the same lock, so it has either seen the flag or is already waiting. Without the
        // block, this wake could fall between the two and be lost.
        m_Turn.notify_all();
    }

private:
    // Only GATE_CLAIMED leaves a mark on the object, which WaitForTurn has to clear again.
    enum EGate { GATE_FREE, GATE_CLAIMED, GATE_TIMED_OUT };

    // Takes the object in recorded order: settle a main-thread poll from the script, claim the
    // turn, wait on the real object, then pass the turn on. A negative timeoutMs waits without
    // limit. Such waits take no entry from the script; their order comes from the turns alone.
    bool WaitForTurn(SyncObject* object, const RecordSession::SyncState& state, int timeoutMs) override {
        bool main = m_Session.OnMainThread();
        // The main thread's poll: was the object free? A recorded yes is waited for.
        bool mustTake = false;
        if (main && timeoutMs >= 0) {
            if (const RecordedCall* call = m_Script.Next(ECall::TimedWait)) {
                if (m_Script.Expect(call->subject == state.creator && call->subject2 == state.index,
                                    "the main thread polled object " + Name(state) + ", in the recording object " +
                                        Name(call->subject, call->subject2))) {
                    // The recorded poll found the object taken, so the answer is no even if it is
                    // free by now; neither object nor turn is touched.
                    if (!call->flag) return false;
                    mustTake = true;
                }
            }
        }
        std::chrono::milliseconds limit = m_Script.WaitLimit();
        // These waits are expected to succeed, so the replay's own limit bounds the wait for the
        // turn instead of timeoutMs. A main-thread poll with time-out 0 that succeeded when
        // recorded may thus wait up to 20000 ms by default.
        bool untimed = timeoutMs < 0 || mustTake;
        Clock_::time_point deadline = Clock_::now() + (untimed ? limit : std::chrono::milliseconds(timeoutMs));
        uint8_t taker = main ? TAKER_MAIN : TAKER_OTHER;
        EGate gate = AwaitTurn(object, taker, deadline);
        if (gate == GATE_TIMED_OUT) {
            // No turn was claimed, so there is nothing to undo.
            if (!untimed) return false;  // a worker's own time-out
            // Does not return: with the order given up, the thread goes on below to wait for the
            // object with its original time-out.
            m_Script.Diverge(std::string(main ? "the main thread" : "a worker thread") + " waited " +
                             Number(static_cast<uint64_t>(limit.count())) + " ms for its turn at " +
                             (state.isMutex ? "lock " : "semaphore ") + Name(state) +
                             ", which the other threads did not give up as they did in the recording");
        }
        bool taken;
        // Owning the turn does not mean the object is free yet: its last holder may still have to
        // release it.
        if (main && untimed && gate == GATE_CLAIMED) {
            // The recording says the object comes: wait for it, but not for ever.
            Clock_::time_point now = Clock_::now();
            // The turn and the object share one limit: if 5000 of 20000 ms went on the turn, 15000
            // are left. If the deadline has passed, 0 makes it a single try.
            int64_t left =
                now < deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() : 0;
            taken = m_Inner.Wait(object, static_cast<int>(left > 0 ? left : 0));
            if (!taken) {
                m_Script.Diverge(std::string("the main thread did not get ") +
                                 (state.isMutex ? "lock " : "semaphore ") + Name(state) + " within " +
                                 Number(static_cast<uint64_t>(limit.count())) + " ms, which it got in the recording");
                // A poll may answer no; an unbounded wait must still end with the object.
                taken = timeoutMs >= 0 ? false : m_Inner.Wait(object, -1);
            }
        } else {
            taken = m_Inner.Wait(object, timeoutMs);
        }
        WithFollowed(object, [&](Followed& followed) {
            // The turn moves on only if the object was really taken; a failed try leaves it to the
            // same kind of taker. The claim is dropped either way, or nobody could claim this
            // object's turns again.
            if (gate == GATE_CLAIMED) {
                if (taken) Advance(followed.turns);
                followed.turns.claimed = false;
            }
            // Noted for takes outside the recorded order as well, so the followed state does not
            // miss any.
            if (taken) RecordSession::NoteTaken(followed.state);
        });
        // Wakes all, since threads waiting for different objects share one condition; waking a
        // single one might reach a thread whose turn has not come.
        m_Turn.notify_all();
        return taken;
    }

    ReplayTurns TurnsOf(const RecordSession::SyncState& state) override {
        ReplayTurns turns;
        auto recorded = m_Recorded.find({state.creator, state.index});
        // An object the recording does not know is no divergence: with runs null it counts as
        // exhausted and is taken in any order.
        if (recorded == m_Recorded.end()) return turns;
        // On a mismatch runs stays null too, so turns recorded for a lock are not applied to a
        // semaphore.
        if (recorded->second.isMutex != state.isMutex)
            m_Script.Diverge("object " + Name(state) + " was made as a " + (state.isMutex ? "lock" : "semaphore") +
                             ", in the recording as a " + (state.isMutex ? "semaphore" : "lock"));
        else
            turns.runs = &recorded->second.runs;
        return turns;
    }
    // Lets waiting threads look the object up again; AwaitTurn lets them through when it is gone
    // from m_Objects.
    void Closed() override { m_Turn.notify_all(); }

    // Creator 3 with index 2 reads "#2 of thread 3".
    static std::string Name(uint32_t creator, uint32_t index) {
        std::string name = "#";
        name += Number(index);
        name += creator == kMainThread ? " of the main thread" : " of thread ";
        if (creator != kMainThread) name += Number(creator);
        return name;
    }
    static std::string Name(const RecordSession::SyncState& state) { return Name(state.creator, state.index); }

    static bool Exhausted(const ReplayTurns& turns) { return !turns.runs || turns.run >= turns.runs->size(); }
    static void Advance(ReplayTurns& turns) {
        if (Exhausted(turns)) return;
        // A run of length 3 is used up when offset reaches 3; the next run then starts at offset
        // 0.
        if (++turns.offset >= (*turns.runs)[turns.run].length) {
            ++turns.run;
            turns.offset = 0;
        }
    }

    // Waits until it is the taker's turn and claims it. Free: the object has no turns
    // (left), or the replay has diverged.
    EGate AwaitTurn(SyncObject* object, uint8_t taker, Clock_::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;) {
            // Looked up again after each wake, because the wait releases the lock and the object
            // may be closed meanwhile, leaving an older reference dangling.
            auto found = m_Objects.find(object);
            if (found == m_Objects.end() || m_Script.HasDiverged()) return GATE_FREE;
            ReplayTurns& turns = found->second.turns;
            if (Exhausted(turns)) return GATE_FREE;
            // All workers count as the same taker, so the claim is what keeps two of them from
            // using one turn while the first is still waiting on the real object without this
            // lock.
            if ((*turns.runs)[turns.run].taker == taker && !turns.claimed) {
                turns.claimed = true;
                return GATE_CLAIMED;
            }
            // A wake before the deadline proves nothing, as it may concern another object, so the
            // loop tests everything again.
            if (m_Turn.wait_until(lock, deadline) == std::cv_status::timeout && Clock_::now() >= deadline)
                return GATE_TIMED_OUT;
        }
    }

    Script& m_Script;
    // Filled by the constructor only. The runs pointers in ReplayTurns lead into it.
    std::map<std::pair<uint32_t, uint32_t>, RecordedObject> m_Recorded;
    std::condition_variable m_Turn;
};

}  // namespace replaying

using namespace replaying;

// ---------------------------------------------------------------- hub

struct ReplayPlatform::Parts {
    // Only the calls are moved out of the recording, so its objects are still there for threads.
    // The wrapped back ends are used by reference and must outlive Parts.
    Parts(const Platform& inner, Recording recording)
        : script(std::move(recording.calls)),
          window(*inner.window, session, script),
          events(*inner.events, session, script),
          threads(*inner.threads, session, script, recording.objects),
          clock(*inner.clock, session, script),
          files(*inner.files, session, script),
          system(*inner.system, session, script),
          gpu(*inner.gpu, session, script),
          audio(*inner.audio, session, script),
          input(*inner.input, session, script),
          backends{&window, &events, inner.messageBoxes, &threads, &clock, &files, &system, &gpu, &audio, &input} {
        // Captures this, so Parts must stay at its address; the unique_ptr in ReplayPlatform sees
        // to that.
        script.SetOnDiverge([this] { threads.WakeAll(); });
    }

    // The order of the members matters: session and script are built first and destroyed last,
    // because the back ends below refer to them.
    RecordSession session;
    Script script;
    ReplayWindow window;
    ReplayEventLoop events;
    ReplayThreads threads;
    ReplayClock clock;
    ReplayFiles files;
    ReplaySystem system;
    ReplayGpu gpu;
    ReplayAudio audio;
    ReplayInput input;
    // Last, as it points at the members above. Message boxes are the one back end handed through
    // unwrapped.
    Platform backends;
};

ReplayPlatform::ReplayPlatform(const Platform& inner, Recording recording)
    : m_pParts(std::make_unique<Parts>(inner, std::move(recording))) {}
// Defined here because unique_ptr needs the full definition of Parts to delete it, and the header
// only declares it.
ReplayPlatform::~ReplayPlatform() = default;

// The table lives in Parts, so it and its pointers are valid only as long as this ReplayPlatform.
const Platform& ReplayPlatform::Backends() const { return m_pParts->backends; }

void ReplayPlatform::SetWaitLimit(std::chrono::milliseconds limit) { m_pParts->script.SetWaitLimit(limit); }

bool ReplayPlatform::HasDiverged() const { return m_pParts->script.HasDiverged(); }
std::string ReplayPlatform::Divergence() const { return m_pParts->script.Divergence(); }
size_t ReplayPlatform::CallsUsed() const { return m_pParts->script.Used(); }
uint64_t ReplayPlatform::Frames() const { return m_pParts->script.Frames(); }

bool ReplayPlatform::Finish(std::string* error) const {
    const Script& script = m_pParts->script;
    std::string text;
    // Asked first, because a diverged run nearly always leaves calls unused as well, and the
    // divergence is the real reason.
    if (script.HasDiverged()) {
        text = script.Divergence();
    } else if (const RecordedCall* next = script.Peek()) {
        // With 120 calls recorded and 100 used, this reports 20 of 120 as not asked for.
        text = "the run ended at frame " + Number(script.Frames()) + " with " + Number(script.Size() - script.Used()) +
               " of " + Number(script.Size()) + " recorded calls not asked for (the next one: " + CallName(next->kind) +
               ")";
    } else {
        return true;
    }
    // The caller may pass null if only the verdict matters; on success the string is left as it
    // was.
    if (error) *error = text;
    return false;
}

}  // namespace platform
