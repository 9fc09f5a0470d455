/*
 * Wraps the back ends in use so that a run leaves a record of what the machine answered. Each
 * wrapper passes its call to the inner back end and hands the answer on; for the answers worth
 * keeping it also adds a RecordedCall to the shared CallLog, on the main thread alone.
 * RecordThreads keeps a second record, the turns in which the main thread and others took each
 * followed object. RecordSession, shared by the wrappers, tells the main thread apart, numbers
 * windows and names sync objects. Snapshot joins both records and Save writes them to a file.
 */
#include "platform/RecordPlatform.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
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

// The calls of the main thread, in order.
class CallLog {
public:
    // Callers check OnMainThread first, so the order here is the order of one thread; the lock is
    // there for Copy, which may run on another.
    void Add(const RecordedCall& call) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Calls.push_back(call);
    }
    std::vector<RecordedCall> Copy() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Calls;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<RecordedCall> m_Calls;
};

// Starts a record with its kind and answer. Callers fill just the fields their kind uses, and the
// rest keep RecordedCall's defaults.
RecordedCall Call(ECall kind, bool flag = false) {
    RecordedCall call;
    call.kind = kind;
    call.flag = flag ? 1 : 0;
    return call;
}

// A poll that found nothing is recorded too, with flag 0, and message is not read then. The window
// is kept as the session's number, since a handle is a pointer with no meaning in another run.
RecordedCall MessageCall(ECall kind, bool taken, const WindowMessage& message, const RecordSession& session) {
    RecordedCall call = Call(kind, taken);
    if (taken) {
        call.window = session.WindowNumber(message.window);
        call.message = message.message;
        call.wParam = message.wParam;
        call.lParam = message.lParam;
    }
    return call;
}

RecordedCall TextCall(ECall kind, bool ok, const char* text, size_t size) {
    RecordedCall call = Call(kind, ok);
    // strnlen stops at size, so a buffer without a terminator is not overrun: 16 bytes holding
    // "game" and a zero keep 4 characters. After a failure the buffer is not looked at.
    if (ok && text && size > 0) call.text.assign(text, strnlen(text, size));
    return call;
}

// ---------------------------------------------------------------- window and messages

class RecordWindow : public Window {
public:
    RecordWindow(Window& inner, RecordSession& session, CallLog& log)
        : m_Inner(inner), m_Session(session), m_Log(log) {}

    bool RegisterClass(const char* className, WindowProc proc) override {
        // In this class a record is added once the inner call has returned. Recorded calls made
        // inside it, such as from a window procedure, therefore stand earlier in the log than the
        // call that caused them.
        bool ok = m_Inner.RegisterClass(className, proc);
        Keep(Call(ECall::RegisterClass, ok));
        return ok;
    }
    bool UnregisterClass(const char* className) override {
        bool ok = m_Inner.UnregisterClass(className);
        Keep(Call(ECall::UnregisterClass, ok));
        return ok;
    }
    WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) override {
        WindowHandle window = m_Inner.Create(className, title, width, height, fullScreen);
        // Numbered before its own record is added. A failed creation adds no window but is still
        // recorded, with the size that was asked for.
        if (window) m_Session.AddWindow(window);
        RecordedCall call = Call(ECall::CreateWindow, window != nullptr);
        call.width = width;
        call.height = height;
        Keep(call);
        return window;
    }
    bool Destroy(WindowHandle window) override {
        RecordedCall call = Call(ECall::DestroyWindow);
        // Asked before Destroy, while the handle still names a live window.
        call.subject = m_Session.WindowNumber(window);
        call.flag = m_Inner.Destroy(window) ? 1 : 0;
        Keep(call);
        return call.flag != 0;
    }
    // This call and the next three return nothing, so there is no answer to record.
    void SetTitle(WindowHandle window, const char* title) override { m_Inner.SetTitle(window, title); }
    void Show(WindowHandle window) override { m_Inner.Show(window); }
    void ShowCursor(bool show) override { m_Inner.ShowCursor(show); }
    void ClipCursor(WindowHandle window, bool clip) override { m_Inner.ClipCursor(window, clip); }
    bool GetDesktopSize(int* width, int* height) override {
        bool ok = m_Inner.GetDesktopSize(width, height);
        RecordedCall call = Call(ECall::DesktopSize, ok);
        // The outputs are read only after success, when both pointers must be valid.
        if (ok) {
            call.width = *width;
            call.height = *height;
        }
        Keep(call);
        return ok;
    }
    bool GetClientSize(WindowHandle window, int* width, int* height) override {
        bool ok = m_Inner.GetClientSize(window, width, height);
        RecordedCall call = Call(ECall::ClientSize, ok);
        call.subject = m_Session.WindowNumber(window);
        if (ok) {
            call.width = *width;
            call.height = *height;
        }
        Keep(call);
        return ok;
    }
    bool SetGamma(WindowHandle window, float gamma) override {
        bool ok = m_Inner.SetGamma(window, gamma);
        RecordedCall call = Call(ECall::SetGamma, ok);
        call.subject = m_Session.WindowNumber(window);
        // The float's exact bits are kept: 1.0 is stored as 0x3F800000, whereas converting 1.5 to
        // an integer would leave 1. memcpy reads the bits without breaking the aliasing rules.
        uint32_t bits;
        std::memcpy(&bits, &gamma, sizeof(bits));
        call.value = bits;
        Keep(call);
        return ok;
    }
    bool CanSetGamma(WindowHandle window) override {
        bool ok = m_Inner.CanSetGamma(window);
        RecordedCall call = Call(ECall::CanSetGamma, ok);
        call.subject = m_Session.WindowNumber(window);
        Keep(call);
        return ok;
    }
    bool IsAlreadyRunning(const char* className, const char* title) override {
        bool running = m_Inner.IsAlreadyRunning(className, title);
        Keep(Call(ECall::AlreadyRunning, running));
        return running;
    }

private:
    // The one gate to the log for this class; answers given on other threads reach their caller
    // without a record.
    void Keep(const RecordedCall& call) {
        if (m_Session.OnMainThread()) m_Log.Add(call);
    }

    Window& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

class RecordEventLoop : public EventLoop {
public:
    RecordEventLoop(EventLoop& inner, RecordSession& session, CallLog& log)
        : m_Inner(inner), m_Session(session), m_Log(log) {}

    bool PeekMessage(WindowMessage* out) override {
        bool taken = m_Inner.PeekMessage(out);
        // out must not be null: it is dereferenced here even when no message was taken.
        if (m_Session.OnMainThread()) m_Log.Add(MessageCall(ECall::PeekMessage, taken, *out, m_Session));
        return taken;
    }
    void GetMessage(WindowMessage* out) override {
        m_Inner.GetMessage(out);
        // GetMessage has no failing answer, so taken is fixed at true.
        if (m_Session.OnMainThread()) m_Log.Add(MessageCall(ECall::GetMessage, true, *out, m_Session));
    }
    // Posting is not recorded; a posted message enters the log when the main thread fetches it
    // through one of the two methods above.
    void PostMessage(const WindowMessage& message) override { m_Inner.PostMessage(message); }
    void PostQuitMessage(int exitCode) override { m_Inner.PostQuitMessage(exitCode); }
    intptr_t DispatchMessage(const WindowMessage& message) override { return m_Inner.DispatchMessage(message); }
    intptr_t DefWindowProc(const WindowMessage& message) override { return m_Inner.DefWindowProc(message); }
    void SendSyntheticKey(uint32_t virtualKey, bool down) override { m_Inner.SendSyntheticKey(virtualKey, down); }

private:
    EventLoop& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

// ---------------------------------------------------------------- clock, system, devices

class RecordClock : public Clock {
public:
    RecordClock(Clock& inner, RecordSession& session, CallLog& log) : m_Inner(inner), m_Session(session), m_Log(log) {}

    uint64_t Counter() override { return Keep(ECall::Counter, m_Inner.Counter()); }
    uint64_t Frequency() override { return Keep(ECall::Frequency, m_Inner.Frequency()); }
    // A sleep has no answer of its own; the time it took shows in later Counter readings.
    void SleepMs(uint32_t milliseconds) override { m_Inner.SleepMs(milliseconds); }
    void PinToFirstProcessor() override { m_Inner.PinToFirstProcessor(); }

private:
    // Returns the value it was given, so the caller sees the very reading that is logged.
    uint64_t Keep(ECall kind, uint64_t value) {
        if (m_Session.OnMainThread()) {
            RecordedCall call = Call(kind);
            call.value = value;
            m_Log.Add(call);
        }
        return value;
    }

    Clock& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

class RecordSystem : public System {
public:
    RecordSystem(System& inner, RecordSession& session, CallLog& log)
        : m_Inner(inner), m_Session(session), m_Log(log) {}

    bool GetExecutablePath(char* out, size_t size) override {
        bool ok = m_Inner.GetExecutablePath(out, size);
        Keep(TextCall(ECall::ExecutablePath, ok, out, size));
        return ok;
    }
    bool GetDocumentsFolder(char* out, size_t size) override {
        bool ok = m_Inner.GetDocumentsFolder(out, size);
        Keep(TextCall(ECall::DocumentsFolder, ok, out, size));
        return ok;
    }
    uint32_t GetSystemLanguageId() override {
        uint32_t language = m_Inner.GetSystemLanguageId();
        RecordedCall call = Call(ECall::SystemLanguage);
        call.value = language;
        Keep(call);
        return language;
    }
    bool LoadString(uint32_t id, char* out, size_t size) override {
        bool ok = m_Inner.LoadString(id, out, size);
        RecordedCall call = TextCall(ECall::LoadString, ok, out, size);
        // Tells which string the answer belongs to, also when the load failed.
        call.subject = id;
        Keep(call);
        return ok;
    }
    bool HasDisplay() override {
        bool display = m_Inner.HasDisplay();
        Keep(Call(ECall::HasDisplay, display));
        return display;
    }

private:
    void Keep(const RecordedCall& call) {
        if (m_Session.OnMainThread()) m_Log.Add(call);
    }

    System& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

class RecordGpu : public Gpu {
public:
    RecordGpu(Gpu& inner, RecordSession& session, CallLog& log) : m_Inner(inner), m_Session(session), m_Log(log) {}

    bool Open(WindowHandle window) override {
        bool ok = m_Inner.Open(window);
        if (m_Session.OnMainThread()) {
            RecordedCall call = Call(ECall::GpuOpen, ok);
            call.subject = m_Session.WindowNumber(window);
            m_Log.Add(call);
        }
        return ok;
    }
    // From here to ReadPixels calls pass straight through: the record holds whether a device could
    // be opened, not what was drawn or read back.
    void Close() override { m_Inner.Close(); }
    bool IsOpen() override { return m_Inner.IsOpen(); }
    void Clear(Color color) override { m_Inner.Clear(color); }
    void Present() override { m_Inner.Present(); }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override {
        return m_Inner.ReadPixels(x, y, width, height, rgba);
    }
    bool Probe() override {
        bool ok = m_Inner.Probe();
        if (m_Session.OnMainThread()) m_Log.Add(Call(ECall::GpuProbe, ok));
        return ok;
    }

private:
    Gpu& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

class RecordAudio : public Audio {
public:
    RecordAudio(Audio& inner, RecordSession& session, CallLog& log) : m_Inner(inner), m_Session(session), m_Log(log) {}

    bool ProbeOutputDevice() override {
        bool ok = m_Inner.ProbeOutputDevice();
        if (m_Session.OnMainThread()) m_Log.Add(Call(ECall::AudioProbe, ok));
        return ok;
    }

private:
    Audio& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

// File contents are the run's data, not its input: only what the machine says about
// its disk and when a transfer finished is kept.
class RecordFiles : public Files {
public:
    RecordFiles(Files& inner, RecordSession& session, CallLog& log) : m_Inner(inner), m_Session(session), m_Log(log) {}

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
    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override {
        // A local count lets transferred be null and still reaches the record.
        int64_t done = 0;
        EAsyncStatus status = m_Inner.PollAsync(file, &done);
        if (transferred) *transferred = done;
        if (m_Session.OnMainThread()) {
            RecordedCall call = Call(ECall::PollAsync);
            // flag carries the whole status here, not a yes or no as in the other records.
            call.flag = static_cast<uint8_t>(status);
            // A negative count survives the cast: -1 is stored as 2^64 - 1 and becomes -1 again
            // when cast back to int64_t.
            call.value = static_cast<uint64_t>(done);
            m_Log.Add(call);
        }
        return status;
    }
    bool IsDirectory(const char* path) override { return m_Inner.IsDirectory(path); }
    EPathKind PathKind(const char* path) override { return m_Inner.PathKind(path); }
    bool MakeDirectory(const char* path, bool* existed) override { return m_Inner.MakeDirectory(path, existed); }
    bool FreeSpace(const char* path, uint64_t* bytes) override {
        // The caller's value is written only on success, and bytes may be null; a failure is
        // recorded with 0 bytes.
        uint64_t free = 0;
        bool ok = m_Inner.FreeSpace(path, &free);
        if (ok && bytes) *bytes = free;
        if (m_Session.OnMainThread()) {
            RecordedCall call = Call(ECall::FreeSpace, ok);
            call.value = ok ? free : 0;
            m_Log.Add(call);
        }
        return ok;
    }
    bool Rename(const char* from, const char* to) override { return m_Inner.Rename(from, to); }
    bool Remove(const char* path) override { return m_Inner.Remove(path); }
    bool Sync(FileHandle* file) override { return m_Inner.Sync(file); }
    bool SyncFolder(const char* path) override { return m_Inner.SyncFolder(path); }

private:
    Files& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
};

// ---------------------------------------------------------------- threads

class RecordThreads : public Threads {
public:
    RecordThreads(Threads& inner, RecordSession& session, CallLog& log)
        : m_Inner(inner), m_Session(session), m_Log(log) {}

    SyncObject* CreateMutex() override { return Follow(m_Inner.CreateMutex(), true); }
    SyncObject* CreateSemaphore(int initialCount, int maximumCount) override {
        return Follow(m_Inner.CreateSemaphore(initialCount, maximumCount), false);
    }

    // Works in three steps: look the object up under m_Lock, wait without it, then note the result
    // under it again. Holding m_Lock across the inner wait would deadlock, because the holder's
    // Unlock needs m_Lock before it can release the object. Objects that are not followed are just
    // waited for.
    bool Wait(SyncObject* object, int timeoutMs) override {
        bool followed = false;
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = m_Objects.find(object);
            if (found != m_Objects.end()) {
                followed = true;
                // Read before the wait, because after a successful one a mutex is held by this
                // thread either way.
                again = RecordSession::HeldByMe(found->second.state);
            }
        }
        bool taken = m_Inner.Wait(object, timeoutMs);
        if (!followed) return taken;
        bool main = m_Session.OnMainThread();
        RecordSession::SyncState state;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Looked up afresh, since the object may have been closed and its entry erased during
            // the wait; the result then goes unrecorded.
            auto found = m_Objects.find(object);
            if (found == m_Objects.end()) return taken;
            if (taken) {
                // This thread still owns a mutex at this point, so no other thread's turn can slip
                // in ahead of the one added here.
                RecordSession::NoteTaken(found->second.state);
                // The holder taking its lock again waits for nobody: it has no turn.
                if (!again) AddTurn(found->second.runs, main ? TAKER_MAIN : TAKER_OTHER);
            }
            // The copy is used after m_Lock is let go, so the log's lock is not taken inside it.
            state = found->second.state;
        }
        // Whether a poll found the object free is an answer like any other.
        if (main && timeoutMs >= 0 && !again) {
            // On the main thread a timed wait that ran out adds a call with flag 0 and no turn,
            // while a wait without limit adds a turn and no call.
            RecordedCall call = Call(ECall::TimedWait, taken);
            call.subject = state.creator;
            call.subject2 = state.index;
            m_Log.Add(call);
        }
        return taken;
    }

    void Unlock(SyncObject* mutex) override {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = m_Objects.find(mutex);
            // Before the real release: the next holder may note itself at once.
            if (found != m_Objects.end()) RecordSession::NoteReleased(found->second.state);
        }
        m_Inner.Unlock(mutex);
    }
    // Signals are not noted: the record is about who took an object, and a semaphore's takings are
    // seen in Wait.
    bool Signal(SyncObject* semaphore) override { return m_Inner.Signal(semaphore); }
    void Close(SyncObject* object) override {
        {
            // The entry goes before the real close. Once the object is freed, another thread may
            // get a new one at the same address, and erasing later would drop the new object's
            // entry.
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = m_Objects.find(object);
            if (found != m_Objects.end()) {
                // The turns have to outlast the object, so they move to m_Closed; an object that
                // was never taken leaves nothing.
                if (!found->second.runs.empty()) m_Closed.push_back(ToRecorded(found->second));
                m_Objects.erase(found);
            }
        }
        m_Inner.Close(object);
    }
    ThreadHandle* StartThread(void (*entry)(void*), void* argument, int priority) override {
        // The session does the starting, with the inner back end handed to it, so it knows of the
        // thread; a start directly on m_Inner would pass it by.
        return m_Session.StartThread(m_Inner, entry, argument, priority);
    }
    void Join(ThreadHandle* thread) override { m_Inner.Join(thread); }
    void Detach(ThreadHandle* thread) override { m_Inner.Detach(thread); }
    uint64_t CurrentThreadId() override { return m_Inner.CurrentThreadId(); }
    void SetCurrentThreadNormalPriority() override { m_Inner.SetCurrentThreadNormalPriority(); }

    std::vector<RecordedObject> Objects() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Closed objects come first, then copies of the ones still open, so a snapshot can be made
        // while the run goes on.
        std::vector<RecordedObject> objects = m_Closed;
        for (const auto& entry : m_Objects)
            if (!entry.second.runs.empty()) objects.push_back(ToRecorded(entry.second));
        // m_Objects is ordered by address, which changes from run to run. Sorting by creator, then
        // index, gives a stable order: (1,4), (0,7), (1,2) become (0,7), (1,2), (1,4).
        std::sort(objects.begin(), objects.end(), [](const RecordedObject& a, const RecordedObject& b) {
            return a.creator != b.creator ? a.creator < b.creator : a.index < b.index;
        });
        return objects;
    }

private:
    // What is known of one open object: its name and holder state from the session, and its turns
    // so far.
    struct Followed {
        RecordSession::SyncState state;
        std::vector<RecordedRun> runs;
    };

    // Names a new object and starts its record, then returns the same pointer, so callers work
    // with the inner back end's own object.
    SyncObject* Follow(SyncObject* object, bool isMutex) {
        if (!object) return nullptr;
        RecordSession::SyncState state = m_Session.NameNewObject(isMutex);
        // An object made by a thread the session does not know has no usable name; it works as
        // usual but is not followed.
        if (state.creator == kUnknownThread) return object;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Objects[object] = Followed{state, {}};
        return object;
    }
    // Joins neighbouring turns of the same taker into one run: main, main, other, main become main
    // 2, other 1, main 1.
    static void AddTurn(std::vector<RecordedRun>& runs, uint8_t taker) {
        if (!runs.empty() && runs.back().taker == taker) {
            ++runs.back().length;
        } else {
            runs.push_back(RecordedRun{taker, 1});
        }
    }
    static RecordedObject ToRecorded(const Followed& followed) {
        return RecordedObject{followed.state.creator, followed.state.index, followed.state.isMutex, followed.runs};
    }

    Threads& m_Inner;
    RecordSession& m_Session;
    CallLog& m_Log;
    // Guards m_Objects and m_Closed; mutable so that the const Objects can take it.
    mutable std::mutex m_Lock;
    std::map<SyncObject*, Followed> m_Objects;
    std::vector<RecordedObject> m_Closed;
};

}  // namespace

// ---------------------------------------------------------------- hub

struct RecordPlatform::Parts {
    // Wrapped back ends are dereferenced, so their pointers must not be null, and they have to
    // outlive this object. messageBoxes is copied as it is, so its calls leave no record.
    explicit Parts(const Platform& inner)
        : window(*inner.window, session, log),
          events(*inner.events, session, log),
          threads(*inner.threads, session, log),
          clock(*inner.clock, session, log),
          files(*inner.files, session, log),
          system(*inner.system, session, log),
          gpu(*inner.gpu, session, log),
          audio(*inner.audio, session, log),
          backends{&window, &events, inner.messageBoxes, &threads, &clock, &files, &system, &gpu, &audio} {}

    // The order of the members matters: session and log are built before the wrappers that refer
    // to them, and destroyed after them.
    RecordSession session;
    CallLog log;
    RecordWindow window;
    RecordEventLoop events;
    RecordThreads threads;
    RecordClock clock;
    RecordFiles files;
    RecordSystem system;
    RecordGpu gpu;
    RecordAudio audio;
    // The table to install in place of the inner one; its pointers lead to the wrappers above,
    // except for messageBoxes.
    Platform backends;
};

RecordPlatform::RecordPlatform(const Platform& inner) : m_pParts(std::make_unique<Parts>(inner)) {}
// Defined here, where Parts is a complete type and can be deleted.
RecordPlatform::~RecordPlatform() = default;

// The reference, and the pointers in it, are good only while this RecordPlatform lives.
const Platform& RecordPlatform::Backends() const { return m_pParts->backends; }

// Calls and turns are copied one after the other under separate locks, so the two match exactly
// only when nothing is recorded in between.
Recording RecordPlatform::Snapshot() const {
    Recording recording;
    recording.calls = m_pParts->log.Copy();
    recording.objects = m_pParts->threads.Objects();
    return recording;
}

// Writes what has been recorded so far and clears nothing, so a later Save holds the earlier calls
// as well.
bool RecordPlatform::Save(const char* path, std::string* error) const {
    return WriteRecordingFile(path, Snapshot(), error);
}

}  // namespace platform
