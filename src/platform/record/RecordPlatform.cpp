/*
 * Wraps platform back ends so that a call goes to the inner one first, its answer is copied into
 * one shared CallLog if the caller is the main thread, and the answer is then handed back. Locks
 * and semaphores take a second path: RecordThreads counts who took them as runs per object,
 * whichever thread it was. RecordPlatform::Parts owns the session, the log and the wrappers, and
 * joins them into the Platform that Backends returns. Snapshot copies the log and the runs into a
 * Recording, which Save writes to a file.
 */
#include "platform/record/RecordPlatform.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/record/FollowingThreads.h"
#include "platform/ForwardingPlatform.h"
#include "platform/record/RecordSession.h"

namespace platform {

// Named rather than anonymous: RecordPlatform::Parts holds these types.
namespace recording {

// The calls of the main thread, in order.
class CallLog {
public:
    void Add(const RecordedCall& call) {
        // Add is reached only on the main thread, but Copy runs on whichever thread asks for a
        // snapshot, so the vector must not grow while it is being copied.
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

RecordedCall Call(ECall kind, bool flag = false, uint32_t subject = 0) {
    RecordedCall call;
    call.kind = kind;
    call.flag = flag ? 1 : 0;
    call.subject = subject;
    return call;
}

RecordedCall MessageCall(ECall kind, bool taken, const WindowMessage& message, const RecordSession& session) {
    RecordedCall call = Call(kind, taken);
    // A poll that found nothing keeps zeros in the message fields, so leftovers in the caller's
    // buffer do not get into the recording.
    if (taken) {
        // A raw handle means nothing in another run, so its number is kept: 0 for null, 3 for the
        // third window created.
        call.window = session.WindowNumber(message.window);
        call.message = message.message;
        call.wParam = message.wParam;
        call.lParam = message.lParam;
    }
    return call;
}

RecordedCall TextCall(ECall kind, bool ok, const char* text, size_t size) {
    RecordedCall call = Call(kind, ok);
    // The length stops at the terminator or at size, whichever comes first: "abc" in a buffer of 8
    // gives 3 bytes, and an unterminated buffer is not read past its end.
    if (ok && text && size > 0) call.text.assign(text, strnlen(text, size));
    return call;
}

RecordedCall SizeCall(ECall kind, bool ok, const int* width, const int* height) {
    RecordedCall call = Call(kind, ok);
    // The pointers are read only after a success; a failed query is kept with width and height 0.
    if (ok) {
        call.width = *width;
        call.height = *height;
    }
    return call;
}

// What every recording back end adds to the one it wraps: the answers it gives the main
// thread go into the log.
template <class Forwarding>
class Recorder : public Forwarding {
public:
    template <class Inner>
    Recorder(Inner& inner, RecordSession& session, CallLog& log) : Forwarding(inner), m_Session(session), m_Log(log) {}

protected:
    void Keep(const RecordedCall& call) {
        // The thread is tested here and not by the callers, so a wrapper can build its entry on
        // any thread and pass it on; off the main thread the entry is dropped.
        if (m_Session.OnMainThread()) m_Log.Add(call);
    }
    bool KeepFlag(ECall kind, bool answer, uint32_t subject = 0) {
        Keep(Call(kind, answer, subject));
        return answer;
    }
    uint64_t KeepValue(ECall kind, uint64_t value) {
        if (m_Session.OnMainThread()) {
            RecordedCall call = Call(kind);
            call.value = value;
            m_Log.Add(call);
        }
        return value;
    }

    // Both are references to members of Parts, which must outlive the wrappers.
    RecordSession& m_Session;
    CallLog& m_Log;
};

// ---------------------------------------------------------------- window and messages

class RecordWindow : public Recorder<ForwardingWindow> {
public:
    using Recorder::Recorder;

    bool RegisterClass(const char* className, WindowProc proc) override {
        return KeepFlag(ECall::RegisterClass, m_Inner.RegisterClass(className, proc));
    }
    bool UnregisterClass(const char* className) override {
        return KeepFlag(ECall::UnregisterClass, m_Inner.UnregisterClass(className));
    }
    WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) override {
        // The session makes the window so that a successful one gets its number at once; a null
        // result uses up no number. The entry is added after the inner call returns, so calls the
        // main thread makes through these wrappers during creation come before it in the log.
        WindowHandle window = m_Session.CreateWindow(m_Inner, className, title, width, height, fullScreen);
        RecordedCall call = Call(ECall::CreateWindow, window != nullptr);
        // These are the sizes asked for, not those of the finished window, and they are kept on
        // failure too.
        call.width = width;
        call.height = height;
        Keep(call);
        return window;
    }
    bool Destroy(WindowHandle window) override {
        uint32_t number = m_Session.WindowNumber(window);  // while the handle still names it
        return KeepFlag(ECall::DestroyWindow, m_Inner.Destroy(window), number);
    }
    bool GetDesktopSize(int* width, int* height) override {
        bool ok = m_Inner.GetDesktopSize(width, height);
        Keep(SizeCall(ECall::DesktopSize, ok, width, height));
        return ok;
    }
    bool GetClientSize(WindowHandle window, int* width, int* height) override {
        bool ok = m_Inner.GetClientSize(window, width, height);
        RecordedCall call = SizeCall(ECall::ClientSize, ok, width, height);
        call.subject = m_Session.WindowNumber(window);
        Keep(call);
        return ok;
    }
    bool SetGamma(WindowHandle window, float gamma) override {
        bool ok = m_Inner.SetGamma(window, gamma);
        RecordedCall call = Call(ECall::SetGamma, ok, m_Session.WindowNumber(window));
        uint32_t bits;
        // The bits are copied, not the number converted, so the exact float survives in the low
        // half of value: 1.0f is kept as 0x3F800000.
        std::memcpy(&bits, &gamma, sizeof(bits));
        call.value = bits;
        Keep(call);
        return ok;
    }
    bool CanSetGamma(WindowHandle window) override {
        bool ok = m_Inner.CanSetGamma(window);
        return KeepFlag(ECall::CanSetGamma, ok, m_Session.WindowNumber(window));
    }
    bool IsAlreadyRunning(const char* className, const char* title) override {
        return KeepFlag(ECall::AlreadyRunning, m_Inner.IsAlreadyRunning(className, title));
    }
};

class RecordEventLoop : public Recorder<ForwardingEventLoop> {
public:
    using Recorder::Recorder;

    bool PeekMessage(WindowMessage* out) override {
        bool taken = m_Inner.PeekMessage(out);
        // MessageCall looks up the window number under the session's lock, so the thread is tested
        // first and other threads skip that work.
        if (m_Session.OnMainThread()) m_Log.Add(MessageCall(ECall::PeekMessage, taken, *out, m_Session));
        return taken;
    }
    void GetMessage(WindowMessage* out) override {
        m_Inner.GetMessage(out);
        // The inner call has no result to report, so the entry is marked as taken every time.
        if (m_Session.OnMainThread()) m_Log.Add(MessageCall(ECall::GetMessage, true, *out, m_Session));
    }
};

// ---------------------------------------------------------------- clock, system, devices

class RecordClock : public Recorder<ForwardingClock> {
public:
    using Recorder::Recorder;

    uint64_t Counter() override { return KeepValue(ECall::Counter, m_Inner.Counter()); }
    uint64_t Frequency() override { return KeepValue(ECall::Frequency, m_Inner.Frequency()); }
};

class RecordSystem : public Recorder<ForwardingSystem> {
public:
    using Recorder::Recorder;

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
        return static_cast<uint32_t>(KeepValue(ECall::SystemLanguage, m_Inner.GetSystemLanguageId()));
    }
    bool LoadString(uint32_t id, char* out, size_t size) override {
        bool ok = m_Inner.LoadString(id, out, size);
        RecordedCall call = TextCall(ECall::LoadString, ok, out, size);
        // The id is kept even when the load failed, so the entry still tells which string was
        // asked for.
        call.subject = id;
        Keep(call);
        return ok;
    }
    bool HasDisplay() override { return KeepFlag(ECall::HasDisplay, m_Inner.HasDisplay()); }
};

class RecordGpu : public Recorder<ForwardingGpu> {
public:
    using Recorder::Recorder;

    bool Open(WindowHandle window) override {
        bool ok = m_Inner.Open(window);
        return KeepFlag(ECall::GpuOpen, ok, m_Session.WindowNumber(window));
    }
    bool Probe() override { return KeepFlag(ECall::GpuProbe, m_Inner.Probe()); }
};

class RecordAudio : public Recorder<ForwardingAudio> {
public:
    using Recorder::Recorder;

    bool ProbeOutputDevice() override { return KeepFlag(ECall::AudioProbe, m_Inner.ProbeOutputDevice()); }
};

// What the player did: pads, mouse and keys as the engine read them.
class RecordInput : public Recorder<ForwardingInput> {
public:
    using Recorder::Recorder;

    bool Open() override { return KeepFlag(ECall::InputOpen, m_Inner.Open()); }
    bool GetPad(int32_t slot, PadState* out) override {
        bool attached = m_Inner.GetPad(slot, out);
        // The cast keeps the bits of a negative slot: -1 becomes 0xFFFFFFFF and converts back to
        // -1.
        RecordedCall call = Call(ECall::InputPad, attached, static_cast<uint32_t>(slot));
        // Unlike a message or a key, the state is encoded whatever the answer was, so the inner
        // GetPad has to fill *out for an empty slot as well.
        call.text = EncodePadState(*out);
        Keep(call);
        return attached;
    }
    uint32_t PadChanges() override {
        return static_cast<uint32_t>(KeepValue(ECall::InputPadChanges, m_Inner.PadChanges()));
    }
    bool Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) override {
        // The inner call runs while the entry is being built; its answer lives on in call.flag,
        // which is what the caller gets back below.
        RecordedCall call = Call(ECall::InputRumble, m_Inner.Rumble(slot, low, high, durationMs),
                                 static_cast<uint32_t>(slot));
        call.value = PackRumble(low, high, durationMs);
        Keep(call);
        return call.flag != 0;
    }
    bool HasFocus() override { return KeepFlag(ECall::InputFocus, m_Inner.HasFocus()); }
    void TakeMouse(MouseState* out) override {
        m_Inner.TakeMouse(out);
        RecordedCall call = Call(ECall::InputMouse);
        call.text = EncodeMouseState(*out);
        Keep(call);
    }
    bool TakeKey(KeyEvent* out) override {
        bool taken = m_Inner.TakeKey(out);
        RecordedCall call = Call(ECall::InputKey, taken);
        if (taken) {
            // The packed value holds only the virtual key and the flags, so down or up travels in
            // subject; UnpackKeyEvent needs it as a separate argument.
            call.subject = out->down ? 1 : 0;
            call.value = PackKeyEvent(*out);
        }
        Keep(call);
        return taken;
    }
};

// File contents are the run's data, not its input: only what the machine says about
// its disk and when a transfer finished is kept.
class RecordFiles : public Recorder<ForwardingFiles> {
public:
    using Recorder::Recorder;

    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override {
        // The caller may pass null for transferred, yet the count belongs in the log, so the inner
        // call always writes to a local.
        int64_t done = 0;
        EAsyncStatus status = m_Inner.PollAsync(file, &done);
        if (transferred) *transferred = done;
        RecordedCall call = Call(ECall::PollAsync);
        // Here flag carries the status as a number, not a yes or no, so EAsyncStatus values have
        // to fit in a byte and keep their meaning between recording and replay.
        call.flag = static_cast<uint8_t>(status);
        call.value = static_cast<uint64_t>(done);
        Keep(call);
        return status;
    }
    bool FreeSpace(const char* path, uint64_t* bytes) override {
        uint64_t free = 0;
        bool ok = m_Inner.FreeSpace(path, &free);
        // On failure the caller's variable is left untouched and the entry holds 0, even if the
        // inner call wrote something to the local.
        if (ok && bytes) *bytes = free;
        RecordedCall call = Call(ECall::FreeSpace, ok);
        call.value = ok ? free : 0;
        Keep(call);
        return ok;
    }
};

// ---------------------------------------------------------------- threads

// Keeps, for each followed object, the turns in which the main thread and the other
// threads took it.
class RecordThreads : public FollowingThreads<std::vector<RecordedRun>> {
public:
    RecordThreads(Threads& inner, RecordSession& session, CallLog& log) : FollowingThreads(inner, session), m_Log(log) {}

    std::vector<RecordedObject> Objects() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Objects already closed come from m_Closed, the living ones from m_Objects; those never
        // taken are left out in both cases.
        std::vector<RecordedObject> objects = m_Closed;
        for (const auto& entry : m_Objects)
            if (!entry.second.turns.empty()) objects.push_back(ToRecorded(entry.second));
        // Sorting by creator, then index, makes the result independent of the order of closing:
        // object 2 of thread 0 comes before object 0 of thread 1 even if it was closed later.
        std::sort(objects.begin(), objects.end(), [](const RecordedObject& a, const RecordedObject& b) {
            return a.creator != b.creator ? a.creator < b.creator : a.index < b.index;
        });
        return objects;
    }

private:
    bool WaitForTurn(SyncObject* object, const RecordSession::SyncState& state, int timeoutMs) override {
        // The turn is noted only once the inner wait has returned. A mutex is then still held by
        // its taker, so its turns are added in the order in which it was really taken.
        bool taken = m_Inner.Wait(object, timeoutMs);
        bool main = m_Session.OnMainThread();
        bool stillFollowed = WithFollowed(object, [&](Followed& followed) {
            // A wait that timed out adds no turn and no hold, but a timed one on the main thread
            // still gets its entry below.
            if (!taken) return;
            RecordSession::NoteTaken(followed.state);
            AddTurn(followed.turns, main ? TAKER_MAIN : TAKER_OTHER);
        });
        if (!stillFollowed) return taken;
        // Whether a poll found the object free is an answer like any other.
        if (main && timeoutMs >= 0) {
            // Waits with a negative timeout make no entry; their turn alone records them. The
            // object is named by creator and index, so the third one the main thread made is 0 and
            // 2.
            RecordedCall call = Call(ECall::TimedWait, taken);
            call.subject = state.creator;
            call.subject2 = state.index;
            m_Log.Add(call);
        }
        return taken;
    }
    void Closing(const Followed& followed) override {
        // The turns are copied out here because the followed entry is about to go. No lock is
        // taken, and Objects reads m_Closed under m_Lock, so the caller has to hold it.
        if (!followed.turns.empty()) m_Closed.push_back(ToRecorded(followed));
    }

    static void AddTurn(std::vector<RecordedRun>& runs, uint8_t taker) {
        // Turns in a row by the same side share one run: main, main, other, main becomes (main,
        // 2), (other, 1), (main, 1). A run starts at 1, so the zero length the format forbids
        // cannot arise.
        if (!runs.empty() && runs.back().taker == taker) {
            ++runs.back().length;
        } else {
            runs.push_back(RecordedRun{taker, 1});
        }
    }
    static RecordedObject ToRecorded(const Followed& followed) {
        return RecordedObject{followed.state.creator, followed.state.index, followed.state.isMutex, followed.turns};
    }

    CallLog& m_Log;
    std::vector<RecordedObject> m_Closed;
};

}  // namespace recording

using namespace recording;

// ---------------------------------------------------------------- hub

struct RecordPlatform::Parts {
    // Every back end of inner except messageBoxes is dereferenced here and must not be null.
    // Message boxes are passed on unwrapped, so their answers are not recorded.
    explicit Parts(const Platform& inner)
        : window(*inner.window, session, log),
          events(*inner.events, session, log),
          threads(*inner.threads, session, log),
          clock(*inner.clock, session, log),
          files(*inner.files, session, log),
          system(*inner.system, session, log),
          gpu(*inner.gpu, session, log),
          audio(*inner.audio, session, log),
          input(*inner.input, session, log),
          backends{&window, &events, inner.messageBoxes, &threads, &clock, &files, &system, &gpu, &audio, &input} {}

    // Declared before the wrappers so that it and the log are built first and destroyed last.
    // Building it also makes the calling thread the main thread.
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
    RecordInput input;
    // Holds pointers to the members above, so a Parts must stay at its address; the unique_ptr in
    // RecordPlatform sees to that.
    Platform backends;
};

RecordPlatform::RecordPlatform(const Platform& inner) : m_pParts(std::make_unique<Parts>(inner)) {}
// Defined here because deleting Parts needs the complete type, which the header only declares.
RecordPlatform::~RecordPlatform() = default;

const Platform& RecordPlatform::Backends() const { return m_pParts->backends; }

Recording RecordPlatform::Snapshot() const {
    // Works on copies and clears nothing, so recording goes on and a later snapshot holds the
    // earlier calls too.
    Recording recording;
    recording.calls = m_pParts->log.Copy();
    recording.objects = m_pParts->threads.Objects();
    return recording;
}

bool RecordPlatform::Save(const char* path, std::string* error) const {
    return WriteRecordingFile(path, Snapshot(), error);
}

}  // namespace platform
