/*
 * Plays a recorded run back through the platform interfaces, so that the main thread gets the same
 * answers in the same order. Each wrapper here asks one shared Script for the next recorded call;
 * some do the real work and compare its result, others hand out the recorded answer instead. Calls
 * from other threads go to the wrapped back ends, except that followed locks and semaphores are
 * given out in recorded turns. The first mismatch marks the Script as diverged for good: from then
 * on the wrapped back ends answer, message reads on the main thread yield WM_QUIT and threads
 * waiting for a turn are let go. ReplayPlatform ties the wrappers together, and Finish tells
 * whether the whole recording was used without a mismatch.
 */
#include "platform/ReplayPlatform.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/RecordSession.h"
#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace platform {

namespace {

using Clock_ = std::chrono::steady_clock;
// Bounds the waits for a recorded turn or a recorded transfer result, so that a replay which
// cannot go on ends in a divergence instead of hanging.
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
        // Leaving here before the cursor moves keeps Used() at the place where the run left the
        // recording.
        if (HasDiverged()) return nullptr;
        // Asking for more than was recorded is a divergence too, not a quiet change to live
        // answers.
        if (m_Used >= m_Calls.size()) {
            Diverge(std::string("the run asked for ") + CallName(kind) + " after the recording ended");
            return nullptr;
        }
        const RecordedCall& call = m_Calls[m_Used.load()];
        // A call of the wrong kind is not used up: the cursor stays on it, so the message from
        // Diverge gives its number and Peek still returns it.
        if (call.kind != kind) {
            Diverge(std::string("the run asked for ") + CallName(kind) + " where the recording has " +
                    CallName(call.kind));
            return nullptr;
        }
        // The cursor moves before the caller checks any argument. With 4 calls used, the entry at
        // index 4 is returned and m_Used becomes 5, which is that entry's number counted from 1.
        ++m_Used;
        // The pointer leads into m_Calls, which does not change after construction, so it stays
        // good for as long as the Script lives.
        return &call;
    }
    // Checks an argument of the call just taken; false (diverged) when it differs.
    bool Expect(bool same, const std::string& what) {
        // Next has already moved past the call being checked, so m_Used is its number as it stands
        // and needs no 1 added.
        if (!same) Diverge(what, m_Used.load());
        return same;
    }

    // callNumber: the recorded call (from 1) the run had reached; 0 for the next one.
    void Diverge(const std::string& what, size_t callNumber = 0) {
        {
            // Several threads may diverge at once. Under the lock the first one writes its text
            // and the later ones return, so a follow-on mismatch cannot hide the original cause.
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_bDiverged) return;
            // With 4 calls used and no number given, the message names recorded call 5, the one
            // that was due next.
            if (callNumber == 0) callNumber = m_Used.load() + 1;
            m_Divergence = "the replay left the recording at frame " + std::to_string(m_ui64Frames.load()) +
                           " (recorded call " + std::to_string(callNumber) + " of " + std::to_string(m_Calls.size()) +
                           "): " + what;
            // Set after the text and under the same lock, so whoever sees the flag and then calls
            // Divergence gets the finished message.
            m_bDiverged = true;
        }
        // Called after m_Lock is released. The callback takes the lock of ReplayThreads, which is
        // not recursive, so Diverge must not be called by a thread that holds that lock.
        if (m_OnDiverge) m_OnDiverge();
    }
    bool HasDiverged() const { return m_bDiverged.load(); }
    std::string Divergence() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Divergence;
    }

    void CountFrame() { ++m_ui64Frames; }
    uint64_t Frames() const { return m_ui64Frames; }
    size_t Used() const { return m_Used; }
    size_t Size() const { return m_Calls.size(); }
    // Looks at the next entry without using it up and without diverging at the end, which lets
    // Finish ask whether anything is left.
    const RecordedCall* Peek() const { return m_Used < m_Calls.size() ? &m_Calls[m_Used.load()] : nullptr; }

    std::chrono::milliseconds WaitLimit() const { return std::chrono::milliseconds(m_WaitLimitMs.load()); }
    // Wait and PollAsync read the limit once as they set their deadline, so a change affects waits
    // that begin later, not those under way.
    void SetWaitLimit(std::chrono::milliseconds limit) { m_WaitLimitMs = limit.count(); }
    // m_OnDiverge has no lock of its own, so it must be set before another thread can diverge.
    void SetOnDiverge(std::function<void()> wake) { m_OnDiverge = std::move(wake); }

private:
    std::vector<RecordedCall> m_Calls;
    std::atomic<size_t> m_Used{0};  // moved by the main thread only
    std::atomic<uint64_t> m_ui64Frames{0};
    // Goes from false to true once and is not reset. It is atomic so that HasDiverged can be asked
    // without m_Lock, as AwaitTurn does while holding its own lock.
    std::atomic<bool> m_bDiverged{false};
    mutable std::mutex m_Lock;
    std::string m_Divergence;
    std::atomic<int64_t> m_WaitLimitMs{kDefaultWaitLimit.count()};
    std::function<void()> m_OnDiverge;
};

std::string Number(uint64_t value) { return std::to_string(value); }

// Stands in for a message when the recording has none to give, so that a message loop which stops
// on WM_QUIT comes to its end.
WindowMessage Quit() {
    WindowMessage quit;
    quit.message = WM_QUIT;
    return quit;
}

// Copies a recorded text as the interface would have: false when it does not fit.
bool GiveText(const RecordedCall& call, char* out, size_t size, bool truncate) {
    // A flag of 0 means the recorded call itself failed; the buffer is left untouched in that
    // case.
    if (!call.flag) return false;
    if (!out || size == 0) return false;
    // The comparison is >= because the closing zero needs a byte as well: a text of 8 bytes needs
    // a buffer of 9. With truncation, a 10-byte text in a buffer of 8 gives 7 bytes and the zero,
    // and still counts as success.
    if (call.text.size() >= size) {
        if (!truncate) return false;
        std::memcpy(out, call.text.data(), size - 1);
        out[size - 1] = 0;
        return true;
    }
    std::memcpy(out, call.text.data(), call.text.size());
    // The text is shorter than the buffer here, so this index is within it.
    out[call.text.size()] = 0;
    return true;
}

// ---------------------------------------------------------------- window and messages

class ReplayWindow : public Window {
public:
    ReplayWindow(Window& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    // Making and removing windows is done for real; the answer must be the recorded one.
    bool RegisterClass(const char* className, WindowProc proc) override {
        // The caller gets the real result even when it differs from the recorded one; the
        // difference shows up as a divergence.
        bool ok = m_Inner.RegisterClass(className, proc);
        CheckDone(ECall::RegisterClass, ok);
        return ok;
    }
    bool UnregisterClass(const char* className) override {
        bool ok = m_Inner.UnregisterClass(className);
        CheckDone(ECall::UnregisterClass, ok);
        return ok;
    }
    WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) override {
        // The recorded entry is taken after the real call returns. Whatever a window procedure
        // asks through these wrappers while the window is being made therefore takes its entries
        // first.
        WindowHandle window = m_Inner.Create(className, title, width, height, fullScreen);
        // Registered for windows made on any thread, and before anything is compared, since later
        // checks and recorded messages go through the session to match handles with window
        // numbers.
        if (window) m_Session.AddWindow(window);
        if (const RecordedCall* call = MainCall(ECall::CreateWindow)) {
            // When the size differs the answer is still checked below, but Diverge keeps the first
            // message, so the report speaks of the size.
            m_Script.Expect(call->width == width && call->height == height,
                            "a window of " + Number(width) + "x" + Number(height) + " was made, the recording made " +
                                Number(call->width) + "x" + Number(call->height));
            CheckAnswer(*call, window != nullptr);
        }
        return window;
    }
    bool Destroy(WindowHandle window) override {
        // The number is looked up while the window still exists; the check that needs it comes
        // after the window has been destroyed.
        uint32_t number = m_Session.WindowNumber(window);
        bool ok = m_Inner.Destroy(window);
        if (const RecordedCall* call = MainCall(ECall::DestroyWindow)) {
            if (CheckWindow(*call, number)) CheckAnswer(*call, ok);
        }
        return ok;
    }
    // Title, visibility and cursor calls return nothing that could steer the run, so they go
    // straight through without using a recorded entry.
    void SetTitle(WindowHandle window, const char* title) override { m_Inner.SetTitle(window, title); }
    void Show(WindowHandle window) override { m_Inner.Show(window); }
    void ShowCursor(bool show) override { m_Inner.ShowCursor(show); }
    void ClipCursor(WindowHandle window, bool clip) override { m_Inner.ClipCursor(window, clip); }

    // Questions about the machine get the recorded answer.
    bool GetDesktopSize(int* width, int* height) override {
        const RecordedCall* call = MainCall(ECall::DesktopSize);
        if (!call) return m_Inner.GetDesktopSize(width, height);
        // A recorded failure leaves width and height as the caller set them.
        if (call->flag) {
            *width = call->width;
            *height = call->height;
        }
        return call->flag != 0;
    }
    bool GetClientSize(WindowHandle window, int* width, int* height) override {
        const RecordedCall* call = MainCall(ECall::ClientSize);
        // A failed window check has already made the replay diverge, so the live size is the
        // fitting answer from here on.
        if (!call || !CheckWindow(*call, m_Session.WindowNumber(window)))
            return m_Inner.GetClientSize(window, width, height);
        if (call->flag) {
            *width = call->width;
            *height = call->height;
        }
        return call->flag != 0;
    }
    bool SetGamma(WindowHandle window, float gamma) override {
        // The gamma is really applied, but the run is told the recorded result, so a machine that
        // answers differently does not change the course of the run.
        bool ok = m_Inner.SetGamma(window, gamma);
        const RecordedCall* call = MainCall(ECall::SetGamma);
        if (!call || !CheckWindow(*call, m_Session.WindowNumber(window))) return ok;
        uint32_t bits;
        // The float is compared by its bits, not by value: 1.0f is 0x3F800000 and must be met
        // exactly, and 0.0f and -0.0f count as different.
        std::memcpy(&bits, &gamma, sizeof(bits));
        if (!m_Script.Expect(call->value == bits, "SetGamma was given another gamma than in the recording")) return ok;
        return call->flag != 0;
    }
    bool CanSetGamma(WindowHandle window) override {
        const RecordedCall* call = MainCall(ECall::CanSetGamma);
        if (!call || !CheckWindow(*call, m_Session.WindowNumber(window))) return m_Inner.CanSetGamma(window);
        return call->flag != 0;
    }
    // Not asked of the machine: the replay takes no instance lock.
    bool IsAlreadyRunning(const char* className, const char* title) override {
        const RecordedCall* call = MainCall(ECall::AlreadyRunning);
        return call ? call->flag != 0 : m_Inner.IsAlreadyRunning(className, title);
    }

private:
    // The thread test comes first because the Script's cursor belongs to the main thread. A null
    // result means either another thread or a divergence, and callers treat both alike by using
    // the live back end.
    const RecordedCall* MainCall(ECall kind) { return m_Session.OnMainThread() ? m_Script.Next(kind) : nullptr; }
    void CheckDone(ECall kind, bool ok) {
        if (const RecordedCall* call = MainCall(kind)) CheckAnswer(*call, ok);
    }
    bool CheckAnswer(const RecordedCall& call, bool ok) {
        // The recorded flag must be exactly 1 for success or 0 for failure to match.
        return m_Script.Expect(call.flag == (ok ? 1 : 0), std::string(CallName(call.kind)) + " " +
                                                              (ok ? "succeeded" : "failed") + ", in the recording it " +
                                                              (call.flag ? "succeeded" : "failed"));
    }
    bool CheckWindow(const RecordedCall& call, uint32_t number) {
        return m_Script.Expect(call.subject == number, std::string(CallName(call.kind)) + " asked about window " +
                                                           Number(number) + ", the recording about window " +
                                                           Number(call.subject));
    }

    Window& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

class ReplayEventLoop : public EventLoop {
public:
    ReplayEventLoop(EventLoop& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    bool PeekMessage(WindowMessage* out) override {
        if (!m_Session.OnMainThread()) return m_Inner.PeekMessage(out);
        // Done before the Script is asked: a quit signal found here makes Next return null, so
        // this same call already returns WM_QUIT.
        DrainInner();
        const RecordedCall* call = m_Script.Next(ECall::PeekMessage);
        if (!call) {
            *out = Quit();
            return true;
        }
        // A recorded empty queue is what counts as a frame. Three peeks that bring messages
        // followed by one that finds none add one frame, and divergence messages give this count.
        if (!call->flag) {
            m_Script.CountFrame();
            return false;
        }
        *out = Message(*call);
        return true;
    }
    void GetMessage(WindowMessage* out) override {
        if (!m_Session.OnMainThread()) return m_Inner.GetMessage(out);
        DrainInner();
        // Does not block: the recorded message is there at once, and after a divergence WM_QUIT
        // is. No frame is counted here.
        const RecordedCall* call = m_Script.Next(ECall::GetMessage);
        *out = call ? Message(*call) : Quit();
    }
    // What the run posts came back to it through the queue when recorded, and is in the
    // recording where it was taken.
    void PostMessage(const WindowMessage&) override {}
    void PostQuitMessage(int) override {}
    void SendSyntheticKey(uint32_t, bool) override {}
    // Replayed messages still go through the wrapped loop for dispatch, and what the handling code
    // then asks on the main thread is answered from the Script in turn.
    intptr_t DispatchMessage(const WindowMessage& message) override { return m_Inner.DispatchMessage(message); }
    intptr_t DefWindowProc(const WindowMessage& message) override { return m_Inner.DefWindowProc(message); }

private:
    WindowMessage Message(const RecordedCall& call) {
        WindowMessage message;
        // Handles differ from run to run, so the recording holds a window number and the session
        // turns it into the handle of this run.
        message.window = m_Session.WindowOf(call.window);
        message.message = call.message;
        message.wParam = static_cast<uintptr_t>(call.wParam);
        message.lParam = static_cast<intptr_t>(call.lParam);
        return message;
    }
    // The wrapped queue is emptied so that its window stays served; what it brings is not
    // part of the run. A quit in it comes from a signal: the replay was interrupted.
    void DrainInner() {
        // Messages are taken and dropped without dispatch, until the wrapped queue reports itself
        // empty.
        WindowMessage message;
        while (m_Inner.PeekMessage(&message))
            if (message.message == WM_QUIT) m_Script.Diverge("the replay was interrupted by a quit signal");
    }

    EventLoop& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

// ---------------------------------------------------------------- clock, system, devices

class ReplayClock : public Clock {
public:
    ReplayClock(Clock& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    // Each reading on the main thread uses one entry, so the number of readings matters as well as
    // their order: an added or removed call shifts the main thread against existing recordings.
    uint64_t Counter() override {
        return Value(ECall::Counter, [this] { return m_Inner.Counter(); });
    }
    uint64_t Frequency() override {
        return Value(ECall::Frequency, [this] { return m_Inner.Frequency(); });
    }
    // The main thread's time comes from the recording: it need not wait for it to pass.
    void SleepMs(uint32_t milliseconds) override {
        // Yielding still gives worker threads a chance to run, which the main thread may be
        // polling for. After a divergence the clock is live again, so the sleep has to be real.
        if (m_Session.OnMainThread() && !m_Script.HasDiverged())
            std::this_thread::yield();
        else
            m_Inner.SleepMs(milliseconds);
    }
    void PinToFirstProcessor() override { m_Inner.PinToFirstProcessor(); }

private:
    // The live reading is passed as a callable so that the wrapped clock is asked only when there
    // is no recorded value.
    template <class Live>
    uint64_t Value(ECall kind, Live live) {
        const RecordedCall* call = m_Session.OnMainThread() ? m_Script.Next(kind) : nullptr;
        return call ? call->value : live();
    }

    Clock& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

class ReplaySystem : public System {
public:
    ReplaySystem(System& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    bool GetExecutablePath(char* out, size_t size) override {
        const RecordedCall* call = MainCall(ECall::ExecutablePath);
        // Paths are not truncated: one that does not fit the caller's buffer makes the call fail,
        // while LoadString cuts its text short.
        return call ? GiveText(*call, out, size, false) : m_Inner.GetExecutablePath(out, size);
    }
    bool GetDocumentsFolder(char* out, size_t size) override {
        const RecordedCall* call = MainCall(ECall::DocumentsFolder);
        return call ? GiveText(*call, out, size, false) : m_Inner.GetDocumentsFolder(out, size);
    }
    uint32_t GetSystemLanguageId() override {
        const RecordedCall* call = MainCall(ECall::SystemLanguage);
        return call ? static_cast<uint32_t>(call->value) : m_Inner.GetSystemLanguageId();
    }
    bool LoadString(uint32_t id, char* out, size_t size) override {
        const RecordedCall* call = MainCall(ECall::LoadString);
        // The string number is checked before the text is given out, since a text recorded for
        // another id would be the wrong answer. On a mismatch the live string is returned.
        if (!call || !m_Script.Expect(call->subject == id, "LoadString asked for string " + Number(id) +
                                                               ", the recording for string " + Number(call->subject)))
            return m_Inner.LoadString(id, out, size);
        return GiveText(*call, out, size, true);
    }
    bool HasDisplay() override {
        const RecordedCall* call = MainCall(ECall::HasDisplay);
        return call ? call->flag != 0 : m_Inner.HasDisplay();
    }

private:
    const RecordedCall* MainCall(ECall kind) { return m_Session.OnMainThread() ? m_Script.Next(kind) : nullptr; }

    System& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

class ReplayGpu : public Gpu {
public:
    ReplayGpu(Gpu& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    bool Open(WindowHandle window) override {
        // The device is really opened because drawing and reading pixels below go to it. The
        // window number is compared first and the result only if that matches; the caller gets the
        // real result.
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
    void Close() override { m_Inner.Close(); }
    bool IsOpen() override { return m_Inner.IsOpen(); }
    void Clear(Color color) override { m_Inner.Clear(color); }
    void Present() override { m_Inner.Present(); }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override {
        return m_Inner.ReadPixels(x, y, width, height, rgba);
    }
    bool Probe() override {
        const RecordedCall* call = MainCall(ECall::GpuProbe);
        // The recorded answer is given without probing the device, so the run takes the recorded
        // path whatever this machine has.
        return call ? call->flag != 0 : m_Inner.Probe();
    }

private:
    const RecordedCall* MainCall(ECall kind) { return m_Session.OnMainThread() ? m_Script.Next(kind) : nullptr; }

    Gpu& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

class ReplayAudio : public Audio {
public:
    ReplayAudio(Audio& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    bool ProbeOutputDevice() override {
        const RecordedCall* call = m_Session.OnMainThread() ? m_Script.Next(ECall::AudioProbe) : nullptr;
        return call ? call->flag != 0 : m_Inner.ProbeOutputDevice();
    }

private:
    Audio& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

class ReplayFiles : public Files {
public:
    ReplayFiles(Files& inner, RecordSession& session, Script& script)
        : m_Inner(inner), m_Session(session), m_Script(script) {}

    // File contents come from the real files and are not compared here; of the file calls, only
    // transfer polls and free space have recorded answers.
    FileHandle* Open(const char* path, uint32_t flags) override { return m_Inner.Open(path, flags); }
    void Close(FileHandle* file) override { m_Inner.Close(file); }
    int64_t Read(FileHandle* file, void* buffer, int64_t count) override { return m_Inner.Read(file, buffer, count); }
    int64_t Write(FileHandle* file, const void* buffer, int64_t count) override {
        return m_Inner.Write(file, buffer, count);
    }
    bool Seek(FileHandle* file, int64_t position) override { return m_Inner.Seek(file, position); }
    int64_t Tell(FileHandle* file) override { return m_Inner.Tell(file); }
    int64_t Size(FileHandle* file) override { return m_Inner.Size(file); }
    bool Exists(const char* path) override { return m_Inner.Exists(path); }
    bool ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) override {
        return m_Inner.ReadAsync(file, buffer, offset, count);
    }
    // A transfer that had finished when recorded is waited for; one that had not is
    // reported as still running, even when it is done by now.
    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override {
        const RecordedCall* call = m_Session.OnMainThread() ? m_Script.Next(ECall::PollAsync) : nullptr;
        if (!call) return m_Inner.PollAsync(file, transferred);
        // For this kind of call the flag holds the whole status, not just yes or no, and value
        // holds the byte count.
        EAsyncStatus recorded = static_cast<EAsyncStatus>(call->flag);
        if (recorded == ASYNC_DONE || recorded == ASYNC_FAILED) {
            Clock_::time_point deadline = Clock_::now() + m_Script.WaitLimit();
            int64_t done = 0;
            EAsyncStatus live;
            // The transfer is polled before the time is looked at, so a limit of 0 still gives one
            // real poll. If time runs out, live is still ASYNC_PENDING and the check below fails.
            while ((live = m_Inner.PollAsync(file, &done)) == ASYNC_PENDING && Clock_::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
            // Both the status and the byte count must agree. A transfer recorded as done with 4096
            // bytes that now ends after 1000 diverges, and the caller gets the live status and
            // count.
            if (!m_Script.Expect(live == recorded && static_cast<uint64_t>(done) == call->value,
                                 "a file transfer ended with status " + Number(live) + " after " + Number(done) +
                                     " bytes, in the recording with status " + Number(recorded) + " after " +
                                     Number(call->value) + " bytes")) {
                if (transferred) *transferred = done;
                return live;
            }
        }
        // Reached with a matching finished transfer, or with one recorded as unfinished, which was
        // not polled at all.
        if (transferred) *transferred = static_cast<int64_t>(call->value);
        return recorded;
    }
    bool IsDirectory(const char* path) override { return m_Inner.IsDirectory(path); }
    EPathKind PathKind(const char* path) override { return m_Inner.PathKind(path); }
    bool MakeDirectory(const char* path, bool* existed) override { return m_Inner.MakeDirectory(path, existed); }
    bool FreeSpace(const char* path, uint64_t* bytes) override {
        const RecordedCall* call = m_Session.OnMainThread() ? m_Script.Next(ECall::FreeSpace) : nullptr;
        if (!call) return m_Inner.FreeSpace(path, bytes);
        // The caller's value is written only for a recorded success, and the pointer may be null.
        if (call->flag && bytes) *bytes = call->value;
        return call->flag != 0;
    }
    bool Rename(const char* from, const char* to) override { return m_Inner.Rename(from, to); }
    bool Remove(const char* path) override { return m_Inner.Remove(path); }
    bool Sync(FileHandle* file) override { return m_Inner.Sync(file); }
    bool SyncFolder(const char* path) override { return m_Inner.SyncFolder(path); }

private:
    Files& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
};

// ---------------------------------------------------------------- threads

// Each followed lock or semaphore is taken in the recorded order of turns: a thread
// whose turn it is not waits for it. The holder taking a lock again has no turn.
class ReplayThreads : public Threads {
public:
    ReplayThreads(Threads& inner, RecordSession& session, Script& script, const std::vector<RecordedObject>& objects)
        : m_Inner(inner), m_Session(session), m_Script(script) {
        // Objects are keyed by the thread that made them and their index, because their addresses
        // differ between runs. The map is not changed after this loop, so Follow may keep pointers
        // into it and read it without m_Lock.
        for (const RecordedObject& object : objects) m_Recorded[{object.creator, object.index}] = object;
    }

    SyncObject* CreateMutex() override { return Follow(m_Inner.CreateMutex(), true); }
    SyncObject* CreateSemaphore(int initialCount, int maximumCount) override {
        return Follow(m_Inner.CreateSemaphore(initialCount, maximumCount), false);
    }

    // Waits in two stages: first for the recorded turn, then for the object itself. m_Lock is not
    // held during the wait on the object, as that would stop every other thread from taking or
    // releasing a followed one.
    bool Wait(SyncObject* object, int timeoutMs) override {
        bool main = m_Session.OnMainThread();
        RecordSession::SyncState state;
        bool followed = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = m_Objects.find(object);
            if (found != m_Objects.end()) {
                followed = true;
                // A copy is kept because the entry may be erased by Close once the lock is
                // released.
                state = found->second.state;
            }
        }
        if (!followed) return m_Inner.Wait(object, timeoutMs);
        // A thread that already holds the lock must not queue for a turn: the next turn may belong
        // to a thread that is waiting for this one to let go.
        if (RecordSession::HeldByMe(state)) {
            bool taken = m_Inner.Wait(object, timeoutMs);
            if (taken) NoteTaken(object);
            return taken;
        }
        // The main thread's poll: was the object free? A recorded yes is waited for.
        bool mustTake = false;
        // Only waits with a time limit have an entry in the Script, as their answer can be yes or
        // no. An unbounded wait by the main thread is ruled by the turns alone.
        if (main && timeoutMs >= 0) {
            if (const RecordedCall* call = m_Script.Next(ECall::TimedWait)) {
                if (m_Script.Expect(call->subject == state.creator && call->subject2 == state.index,
                                    "the main thread polled object " + Name(state) + ", in the recording object " +
                                        Name(call->subject, call->subject2))) {
                    // A recorded no returns without touching the object or its turns, even if the
                    // object is free at this moment.
                    if (!call->flag) return false;
                    mustTake = true;
                }
            }
        }
        std::chrono::milliseconds limit = m_Script.WaitLimit();
        // A poll recorded as successful is treated like an unbounded wait. With the default limit,
        // a main-thread poll of 0 ms may thus wait up to 20000 ms, while a worker's 50 ms wait
        // keeps its 50 ms for the turn.
        bool untimed = timeoutMs < 0 || mustTake;
        Clock_::time_point deadline = Clock_::now() + (untimed ? limit : std::chrono::milliseconds(timeoutMs));
        uint8_t taker = main ? TAKER_MAIN : TAKER_OTHER;
        EGate gate = AwaitTurn(object, taker, deadline);
        if (gate == GATE_TIMED_OUT) {
            if (!untimed) return false;  // a worker's own time-out
            // The code goes on after this: the divergence ends the turns for everyone, and the
            // thread then waits for the object itself without having claimed anything.
            m_Script.Diverge(std::string(main ? "the main thread" : "a worker thread") + " waited " +
                             Number(static_cast<uint64_t>(limit.count())) + " ms for its turn at " +
                             (state.isMutex ? "lock " : "semaphore ") + Name(state) +
                             ", which the other threads did not give up as they did in the recording");
        }
        bool taken;
        if (main && untimed && gate == GATE_CLAIMED) {
            // The recording says the object comes: wait for it, but not for ever.
            Clock_::time_point now = Clock_::now();
            // The turn and the object share one deadline: if the turn came after 300 ms of 20000,
            // about 19700 ms are left. The value is kept at 0 or above because a negative time-out
            // means waiting without limit.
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
            // Worker threads, objects without turns and the time after a divergence come here, and
            // the caller's own time-out applies to the object.
            taken = m_Inner.Wait(object, timeoutMs);
        }
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Looked up again, since the object may have been closed while m_Lock was free.
            auto found = m_Objects.find(object);
            if (found != m_Objects.end()) {
                Followed& followed = found->second;
                if (gate == GATE_CLAIMED) {
                    // The turn is used up only when the object was really taken. After a failed
                    // wait the claim is dropped and the same turn stands open for the next thread
                    // of that kind.
                    if (taken) Advance(followed);
                    followed.claimed = false;
                }
                if (taken) RecordSession::NoteTaken(followed.state);
            }
        }
        // One condition variable serves all objects, so everyone is woken and each waiter checks
        // its own object again.
        m_Turn.notify_all();
        return taken;
    }

    void Unlock(SyncObject* mutex) override {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = m_Objects.find(mutex);
            // Noted before the real unlock: as soon as the mutex is free another thread may take
            // it and note itself as the holder, and a late release would then spoil that state.
            if (found != m_Objects.end()) RecordSession::NoteReleased(found->second.state);
        }
        m_Inner.Unlock(mutex);
    }
    // Signals have no turns; the order is kept where a semaphore is taken.
    bool Signal(SyncObject* semaphore) override { return m_Inner.Signal(semaphore); }
    void Close(SyncObject* object) override {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // The entry goes before the object is closed, so that a new object at the same address
            // cannot lose its entry to this erase. Threads still waiting for a turn find no entry
            // and stop waiting.
            m_Objects.erase(object);
        }
        m_Turn.notify_all();
        m_Inner.Close(object);
    }
    ThreadHandle* StartThread(void (*entry)(void*), void* argument, int priority) override {
        // Started through the session because that is also what names the maker of each new
        // object, and recorded turns are found by that name.
        return m_Session.StartThread(m_Inner, entry, argument, priority);
    }
    void Join(ThreadHandle* thread) override { m_Inner.Join(thread); }
    void Detach(ThreadHandle* thread) override { m_Inner.Detach(thread); }
    uint64_t CurrentThreadId() override { return m_Inner.CurrentThreadId(); }
    void SetCurrentThreadNormalPriority() override { m_Inner.SetCurrentThreadNormalPriority(); }

    // Records a repeated take by the holder. It locks m_Lock itself, so it must be called without
    // it.
    void NoteTaken(SyncObject* object) {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Objects.find(object);
        if (found != m_Objects.end()) RecordSession::NoteTaken(found->second.state);
    }

    // After a divergence nobody waits for turns any more.
    void WakeAll() {
        { std::lock_guard<std::mutex> lock(m_Lock); }
        // The empty locked block above matters: a waiter tests for divergence under m_Lock and
        // then sleeps. Passing through the lock means that a waiter which saw no divergence is
        // already asleep when this wakes it; otherwise it could miss the call and sleep until its
        // deadline.
        m_Turn.notify_all();
    }

private:
    // GATE_CLAIMED carries a duty: the caller must clear the claim afterwards, whether or not it
    // got the object, or no one else can use that turn.
    enum EGate { GATE_FREE, GATE_CLAIMED, GATE_TIMED_OUT };

    // The turns are stored as runs of takes by the same kind of taker; run says which one is
    // current and offset how many of its takes are used.
    struct Followed {
        RecordSession::SyncState state;
        const std::vector<RecordedRun>* runs = nullptr;  // null: nothing recorded, no turns
        size_t run = 0;
        uint32_t offset = 0;
        // Takers are told apart only as main thread or other thread, so two workers can fit the
        // same turn. The claim lets one of them through at a time.
        bool claimed = false;  // a thread whose turn it is is taking the object
    };

    // Gives texts such as "#3 of the main thread" or "#3 of thread 2" for divergence messages.
    static std::string Name(uint32_t creator, uint32_t index) {
        std::string name = "#";
        name += Number(index);
        name += creator == kMainThread ? " of the main thread" : " of thread ";
        if (creator != kMainThread) name += Number(creator);
        return name;
    }
    static std::string Name(const RecordSession::SyncState& state) { return Name(state.creator, state.index); }

    SyncObject* Follow(SyncObject* object, bool isMutex) {
        if (!object) return nullptr;
        RecordSession::SyncState state = m_Session.NameNewObject(isMutex);
        // Without a known maker the object cannot be matched with the recording, so it gets no
        // entry and Wait passes it straight to the wrapped back end.
        if (state.creator == kUnknownThread) return object;
        Followed followed;
        followed.state = state;
        // An object the recording does not list still gets an entry with null runs: its holder is
        // tracked, but no one waits for a turn.
        auto recorded = m_Recorded.find({state.creator, state.index});
        if (recorded != m_Recorded.end()) {
            // Checked before m_Lock is taken, because Diverge calls back into WakeAll, which locks
            // it.
            if (recorded->second.isMutex != isMutex)
                m_Script.Diverge("object " + Name(state) + " was made as a " + (isMutex ? "lock" : "semaphore") +
                                 ", in the recording as a " + (isMutex ? "semaphore" : "lock"));
            else
                followed.runs = &recorded->second.runs;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Objects[object] = followed;
        return object;
    }

    static bool Exhausted(const Followed& followed) { return !followed.runs || followed.run >= followed.runs->size(); }
    // With runs of main 2 and other 1, the first take gives offset 1, the second reaches the
    // length of 2 and moves to run 1 with offset 0, and the third moves past the last run, after
    // which the object is free.
    static void Advance(Followed& followed) {
        if (Exhausted(followed)) return;
        if (++followed.offset >= (*followed.runs)[followed.run].length) {
            ++followed.run;
            followed.offset = 0;
        }
    }

    // Waits until it is the taker's turn and claims it. Free: the object has no turns
    // (left), or the replay has diverged.
    EGate AwaitTurn(SyncObject* object, uint8_t taker, Clock_::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;) {
            // Searched anew after each wake-up, since the entry may have been erased or its turn
            // moved on while the lock was released.
            auto found = m_Objects.find(object);
            if (found == m_Objects.end() || m_Script.HasDiverged()) return GATE_FREE;
            Followed& followed = found->second;
            if (Exhausted(followed)) return GATE_FREE;
            if ((*followed.runs)[followed.run].taker == taker && !followed.claimed) {
                followed.claimed = true;
                return GATE_CLAIMED;
            }
            // A wake-up may be meant for another object or for nobody, so the loop looks again;
            // giving up requires that the deadline has really passed.
            if (m_Turn.wait_until(lock, deadline) == std::cv_status::timeout && Clock_::now() >= deadline)
                return GATE_TIMED_OUT;
        }
    }

    Threads& m_Inner;
    RecordSession& m_Session;
    Script& m_Script;
    std::map<std::pair<uint32_t, uint32_t>, RecordedObject> m_Recorded;
    // Guards m_Objects and the state, position and claim inside each entry.
    std::mutex m_Lock;
    std::condition_variable m_Turn;
    std::map<SyncObject*, Followed> m_Objects;
};

}  // namespace

// ---------------------------------------------------------------- hub

struct ReplayPlatform::Parts {
    // Members are built in the order they are declared below, so session and script must stay
    // ahead of the wrappers that keep references to them. The inner back ends are referenced, not
    // copied, and must outlive this object; messageBoxes is passed on unchanged.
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
          backends{&window, &events, inner.messageBoxes, &threads, &clock, &files, &system, &gpu, &audio} {
        // Set in the body, when threads already exists. Capturing this is sound because the Parts
        // object stays at one heap address for its whole life.
        script.SetOnDiverge([this] { threads.WakeAll(); });
    }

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
    Platform backends;
};

ReplayPlatform::ReplayPlatform(const Platform& inner, Recording recording)
    : m_pParts(std::make_unique<Parts>(inner, std::move(recording))) {}
// Defined here because destroying the unique_ptr needs the complete Parts type.
ReplayPlatform::~ReplayPlatform() = default;

// The returned table points at the wrappers inside Parts, so it must not be used after this
// ReplayPlatform is gone.
const Platform& ReplayPlatform::Backends() const { return m_pParts->backends; }

void ReplayPlatform::SetWaitLimit(std::chrono::milliseconds limit) { m_pParts->script.SetWaitLimit(limit); }

bool ReplayPlatform::HasDiverged() const { return m_pParts->script.HasDiverged(); }
std::string ReplayPlatform::Divergence() const { return m_pParts->script.Divergence(); }
// A call whose arguments differed is counted as used, one of the wrong kind is not.
size_t ReplayPlatform::CallsUsed() const { return m_pParts->script.Used(); }
uint64_t ReplayPlatform::Frames() const { return m_pParts->script.Frames(); }

bool ReplayPlatform::Finish(std::string* error) const {
    const Script& script = m_pParts->script;
    std::string text;
    // A divergence is reported ahead of unused calls, since those are then merely its consequence.
    if (script.HasDiverged()) {
        text = script.Divergence();
    } else if (const RecordedCall* next = script.Peek()) {
        // With 97 of 100 calls used, the text says that 3 of 100 were not asked for and names the
        // kind of call 98. Ending too early is thus a failure even though every answer matched.
        text = "the run ended at frame " + Number(script.Frames()) + " with " + Number(script.Size() - script.Used()) +
               " of " + Number(script.Size()) + " recorded calls not asked for (the next one: " + CallName(next->kind) +
               ")";
    } else {
        return true;
    }
    // The caller may pass null if the text is not wanted; on success the string is left as it was.
    if (error) *error = text;
    return false;
}

}  // namespace platform
