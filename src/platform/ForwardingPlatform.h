/*
 * Puts a thin layer over platform back ends, so that a derived class can step in on chosen calls
 * while the rest reach the wrapped object. Each class holds one reference, m_Inner, set by its
 * constructor; a call goes down to it on the caller's thread and the result comes straight back,
 * with no check, lock or cached state on the way. Launch in ForwardingThreads alone takes a detour
 * through a helper. The wrapped object is not owned and must outlive the wrapper. Handles are the
 * inner's own values, so a derived class that translates them must do so wherever they are taken
 * or returned.
 */
#pragma once
// Back ends that hand every call to another back end unchanged. The record and the
// replay back ends derive from them and override only the calls they keep or answer,
// so a call they do not touch cannot drift between the two. Message boxes are not
// wrapped: neither keeps anything of them.
#include <cstddef>
#include <cstdint>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/Input.h"
#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace platform {

class ForwardingWindow : public Window {
public:
    explicit ForwardingWindow(Window& inner) : m_Inner(inner) {}

    // The procedure is handed down as given, so its calls do not pass through this class. A
    // derived class that wants to see them has to register a procedure of its own here and call
    // the given one from it.
    bool RegisterClass(const char* className, WindowProc proc) override { return m_Inner.RegisterClass(className, proc); }
    bool UnregisterClass(const char* className) override { return m_Inner.UnregisterClass(className); }
    WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) override {
        return m_Inner.Create(className, title, width, height, fullScreen);
    }
    bool Destroy(WindowHandle window) override { return m_Inner.Destroy(window); }
    void SetTitle(WindowHandle window, const char* title) override { m_Inner.SetTitle(window, title); }
    void Show(WindowHandle window) override { m_Inner.Show(window); }
    void ShowCursor(bool show) override { m_Inner.ShowCursor(show); }
    void ClipCursor(WindowHandle window, bool clip) override { m_Inner.ClipCursor(window, clip); }
    bool GetDesktopSize(int* width, int* height) override { return m_Inner.GetDesktopSize(width, height); }
    bool GetClientSize(WindowHandle window, int* width, int* height) override {
        return m_Inner.GetClientSize(window, width, height);
    }
    bool SetGamma(WindowHandle window, float gamma) override { return m_Inner.SetGamma(window, gamma); }
    bool CanSetGamma(WindowHandle window) override { return m_Inner.CanSetGamma(window); }
    bool GetGammaRamp(WindowHandle window, uint16_t* red, uint16_t* green, uint16_t* blue) override {
        return m_Inner.GetGammaRamp(window, red, green, blue);
    }
    bool SetGammaRamp(WindowHandle window, const uint16_t* red, const uint16_t* green, const uint16_t* blue) override {
        return m_Inner.SetGammaRamp(window, red, green, blue);
    }
    bool IsAlreadyRunning(const char* className, const char* title) override {
        return m_Inner.IsAlreadyRunning(className, title);
    }

protected:
    // Protected, so that an override can reach the wrapped back end. An override must call m_Inner
    // or the base class's version: calling its own method again would recurse without end. Being a
    // reference, it cannot be pointed at another back end later.
    Window& m_Inner;
};

// The override keywords tie this list to the interface: a signature changed in EventLoop stops the
// build here, and a new pure virtual function there leaves this class abstract until a forward is
// added for it.
class ForwardingEventLoop : public EventLoop {
public:
    explicit ForwardingEventLoop(EventLoop& inner) : m_Inner(inner) {}

    // Taking a message with PeekMessage and waiting for one with GetMessage are two separate paths
    // to the inner queue. A derived class that has to see each message taken must override both.
    bool PeekMessage(WindowMessage* out) override { return m_Inner.PeekMessage(out); }
    void GetMessage(WindowMessage* out) override { m_Inner.GetMessage(out); }
    void PostMessage(const WindowMessage& message) override { m_Inner.PostMessage(message); }
    void PostQuitMessage(int exitCode) override { m_Inner.PostQuitMessage(exitCode); }
    // The window procedure runs inside this call, so other calls on the platform objects can
    // arrive before it returns. A derived class that keeps state around the forward must be ready
    // for such nested calls.
    intptr_t DispatchMessage(const WindowMessage& message) override { return m_Inner.DispatchMessage(message); }
    intptr_t DefWindowProc(const WindowMessage& message) override { return m_Inner.DefWindowProc(message); }
    void SendSyntheticKey(uint32_t virtualKey, bool down) override { m_Inner.SendSyntheticKey(virtualKey, down); }

protected:
    EventLoop& m_Inner;
};

class ForwardingThreads : public Threads {
public:
    explicit ForwardingThreads(Threads& inner) : m_Inner(inner) {}

    SyncObject* CreateMutex() override { return m_Inner.CreateMutex(); }
    SyncObject* CreateSemaphore(int initialCount, int maximumCount) override {
        return m_Inner.CreateSemaphore(initialCount, maximumCount);
    }
    // The calling thread can block inside the inner back end. A derived class must not hold a lock
    // of its own across this forward if the thread that would signal or unlock the object needs
    // that lock too, or neither gets on.
    bool Wait(SyncObject* object, int timeoutMs) override { return m_Inner.Wait(object, timeoutMs); }
    void Unlock(SyncObject* mutex) override { m_Inner.Unlock(mutex); }
    bool Signal(SyncObject* semaphore) override { return m_Inner.Signal(semaphore); }
    void Close(SyncObject* object) override { m_Inner.Close(object); }
    void Join(ThreadHandle* thread) override { m_Inner.Join(thread); }
    void Detach(ThreadHandle* thread) override { m_Inner.Detach(thread); }
    uint64_t CurrentThreadId() override { return m_Inner.CurrentThreadId(); }
    void SetCurrentThreadNormalPriority() override { m_Inner.SetCurrentThreadNormalPriority(); }

protected:
    // C++ lets a derived class use a protected base member only through an object of its own type,
    // and m_Inner is a plain Threads, so a protected Launch cannot be called on it directly.
    // LaunchOn is handed the inner object instead, along with the unchanged entry, argument and
    // priority.
    ThreadHandle* Launch(void (*entry)(void*), void* argument, int priority) override {
        return LaunchOn(m_Inner, entry, argument, priority);
    }

    Threads& m_Inner;
};

class ForwardingClock : public Clock {
public:
    // The explicit keyword keeps a plain Clock from turning into a wrapper unasked. Given another
    // ForwardingClock, the copy constructor is the better match: the new object then shares that
    // one's m_Inner and does not stack on top of it. To stack wrappers, pass the first one as a
    // Clock&.
    explicit ForwardingClock(Clock& inner) : m_Inner(inner) {}

    // Ticks mean something only against Frequency of the same back end: 3000000 ticks at 1000000
    // per second are 3 seconds. A derived class that answers one from elsewhere must answer the
    // other to match. A frequency of 0 is passed on too, so callers must test it before dividing.
    uint64_t Counter() override { return m_Inner.Counter(); }
    uint64_t Frequency() override { return m_Inner.Frequency(); }
    // Sleeps for real on the inner clock, even when a derived class answers Counter from another
    // source; such a class must override this as well if time is not to be spent here.
    void SleepMs(uint32_t milliseconds) override { m_Inner.SleepMs(milliseconds); }
    void PinToFirstProcessor() override { m_Inner.PinToFirstProcessor(); }

protected:
    Clock& m_Inner;
};

// ReplaceFile has no forward because Files does not make it virtual. Called on a wrapper, it runs
// with the wrapper as its object, so the virtual calls it makes on itself come through here and a
// derived class's overrides see them one by one.
class ForwardingFiles : public Files {
public:
    explicit ForwardingFiles(Files& inner) : m_Inner(inner) {}

    // The flags are bits and travel combined: FILE_WRITE with FILE_CREATE arrives as 2 + 4 = 6, so
    // an override must test single bits and not compare the whole value. FileHandle is only
    // declared, so the pointer can be passed along but not looked into.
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
    EPathKind PathKind(const char* path) override { return m_Inner.PathKind(path); }
    // The caller's buffer goes straight to the inner and is filled on a worker thread, so it must
    // stay alive after this returns. An override that wants the bytes can take them only once
    // PollAsync answers ASYNC_DONE.
    bool ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) override {
        return m_Inner.ReadAsync(file, buffer, offset, count);
    }
    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override {
        return m_Inner.PollAsync(file, transferred);
    }
    bool IsDirectory(const char* path) override { return m_Inner.IsDirectory(path); }
    bool MakeDirectory(const char* path, bool* existed) override { return m_Inner.MakeDirectory(path, existed); }
    bool FreeSpace(const char* path, uint64_t* bytes) override { return m_Inner.FreeSpace(path, bytes); }
    bool Rename(const char* from, const char* to) override { return m_Inner.Rename(from, to); }
    bool Remove(const char* path) override { return m_Inner.Remove(path); }
    bool Sync(FileHandle* file) override { return m_Inner.Sync(file); }
    bool SyncFolder(const char* path) override { return m_Inner.SyncFolder(path); }

protected:
    Files& m_Inner;
};

class ForwardingSystem : public System {
public:
    explicit ForwardingSystem(System& inner) : m_Inner(inner) {}

    // The caller's own buffer goes down, so an override that keeps the text has to forward first
    // and read it afterwards.
    bool GetExecutablePath(char* out, size_t size) override { return m_Inner.GetExecutablePath(out, size); }
    bool GetDocumentsFolder(char* out, size_t size) override { return m_Inner.GetDocumentsFolder(out, size); }
    uint32_t GetSystemLanguageId() override { return m_Inner.GetSystemLanguageId(); }
    bool LoadString(uint32_t id, char* out, size_t size) override { return m_Inner.LoadString(id, out, size); }
    bool HasDisplay() override { return m_Inner.HasDisplay(); }

protected:
    System& m_Inner;
};

// A context is current on one thread at a time, so these forwards must stay on the calling thread.
// A derived class that passed them to another thread would have them refused there.
class ForwardingGpu : public Gpu {
public:
    explicit ForwardingGpu(Gpu& inner) : m_Inner(inner) {}

    bool Open(WindowHandle window) override { return m_Inner.Open(window); }
    void Close() override { m_Inner.Close(); }
    bool IsOpen() override { return m_Inner.IsOpen(); }
    bool Probe() override { return m_Inner.Probe(); }
    bool MakeCurrent() override { return m_Inner.MakeCurrent(); }
    void ReleaseCurrent() override { m_Inner.ReleaseCurrent(); }
    bool IsCurrent() override { return m_Inner.IsCurrent(); }
    // Asked anew on each call, because the answer changes: zeroes before Open, the real values
    // after it.
    GpuCaps Caps() override { return m_Inner.Caps(); }
    int32_t DisplayModeCount() override { return m_Inner.DisplayModeCount(); }
    bool DisplayMode(int32_t index, GpuDisplayMode* mode) override { return m_Inner.DisplayMode(index, mode); }
    bool WindowSize(int32_t* width, int32_t* height) override { return m_Inner.WindowSize(width, height); }
    void Clear(Color color) override { m_Inner.Clear(color); }
    void ClearViewport(uint32_t flags, Color color, float depth) override { m_Inner.ClearViewport(flags, color, depth); }
    void Present() override { m_Inner.Present(); }
    // The caller provides width x height x 4 bytes, which is 1228800 for 640 x 480; nothing here
    // checks it.
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override {
        return m_Inner.ReadPixels(x, y, width, height, rgba);
    }
    bool ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) override {
        return m_Inner.ReadTargetPixels(target, x, y, width, height, rgba);
    }
    GpuTexture CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) override {
        return m_Inner.CreateTexture(width, height, format, levels);
    }
    bool UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) override {
        return m_Inner.UploadTexture(texture, level, data, bytes);
    }
    GpuTexture CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) override {
        return m_Inner.CreateCubeTexture(size, format, levels);
    }
    bool UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) override {
        return m_Inner.UploadCubeFace(texture, face, level, data, bytes);
    }
    void DestroyTexture(GpuTexture texture) override { m_Inner.DestroyTexture(texture); }
    // Default arguments follow the static type of the object, not the override that runs. Without
    // the default here, a call with four arguments through a ForwardingGpu would not compile; with
    // a value other than Gpu's, the same call would differ by the type it is made through.
    GpuTarget CreateTarget(int32_t width, int32_t height, GpuTargetColour colour, bool depth,
                           bool upright = false) override {
        return m_Inner.CreateTarget(width, height, colour, depth, upright);
    }
    GpuTexture TargetTexture(GpuTarget target) override { return m_Inner.TargetTexture(target); }
    void DestroyTarget(GpuTarget target) override { m_Inner.DestroyTarget(target); }
    bool BindTarget(GpuTarget target) override { return m_Inner.BindTarget(target); }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override {
        m_Inner.SetViewport(x, y, width, height);
    }
    bool Blit(GpuTarget source, const int32_t sourceRect[4], GpuTarget destination, const int32_t destinationRect[4],
              bool linear) override {
        return m_Inner.Blit(source, sourceRect, destination, destinationRect, linear);
    }
    GpuBuffer CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) override {
        return m_Inner.CreateBuffer(kind, bytes, data, dynamic);
    }
    bool UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) override {
        return m_Inner.UpdateBuffer(buffer, offset, bytes, data);
    }
    void DestroyBuffer(GpuBuffer buffer) override { m_Inner.DestroyBuffer(buffer); }
    // The state holds a pointer to the bone matrices, which is good during the draw only. A
    // derived class that keeps the state for later must copy them too: 20 bones are 20 x 16 = 320
    // floats.
    bool Draw(const GpuState& state, const GpuDrawCall& call) override { return m_Inner.Draw(state, call); }

protected:
    Gpu& m_Inner;
};

class ForwardingAudio : public Audio {
public:
    explicit ForwardingAudio(Audio& inner) : m_Inner(inner) {}

    bool ProbeOutputDevice() override { return m_Inner.ProbeOutputDevice(); }
    bool OpenOutput(const AudioOutputConfig& config) override { return m_Inner.OpenOutput(config); }
    void CloseOutput() override { m_Inner.CloseOutput(); }
    // The const covers the reference and not the object behind it, so the compiler does not stop a
    // const method here from changing the inner back end.
    bool IsOutputOpen() const override { return m_Inner.IsOutputOpen(); }
    uint32_t MaxSources() const override { return m_Inner.MaxSources(); }
    uint32_t OutputRate() const override { return m_Inner.OutputRate(); }
    void BeginBatch() override { m_Inner.BeginBatch(); }
    void EndBatch() override { m_Inner.EndBatch(); }
    void SetMasterGain(float gain) override { m_Inner.SetMasterGain(gain); }
    void SetSpeakerLayout(uint32_t layout) override { m_Inner.SetSpeakerLayout(layout); }
    uint32_t GetSpeakerLayout() const override { return m_Inner.GetSpeakerLayout(); }
    // The 12 is not enforced, since an array parameter is really a pointer. An override that
    // copies the values must count 12 floats (48 bytes) itself, as sizeof(params) gives the size
    // of a pointer.
    bool SetEnvironment(const float params[12]) override { return m_Inner.SetEnvironment(params); }
    uint32_t CreateBuffer() override { return m_Inner.CreateBuffer(); }
    bool FillBuffer(uint32_t buffer, const int16_t* samples, uint32_t frames, uint32_t channels,
                    uint32_t rate) override {
        return m_Inner.FillBuffer(buffer, samples, frames, channels, rate);
    }
    void DestroyBuffer(uint32_t buffer) override { m_Inner.DestroyBuffer(buffer); }
    uint32_t CreateSource() override { return m_Inner.CreateSource(); }
    void DestroySource(uint32_t source) override { m_Inner.DestroySource(source); }
    void SourceSetBuffer(uint32_t source, uint32_t buffer) override { m_Inner.SourceSetBuffer(source, buffer); }
    void SourcePlay(uint32_t source) override { m_Inner.SourcePlay(source); }
    void SourcePause(uint32_t source) override { m_Inner.SourcePause(source); }
    void SourceStop(uint32_t source) override { m_Inner.SourceStop(source); }
    AudioSourceState SourceGetState(uint32_t source) override { return m_Inner.SourceGetState(source); }
    void SourceSetOffset(uint32_t source, uint32_t frames) override { m_Inner.SourceSetOffset(source, frames); }
    uint32_t SourceGetOffset(uint32_t source) override { return m_Inner.SourceGetOffset(source); }
    void SourceSetGain(uint32_t source, float gain) override { m_Inner.SourceSetGain(source, gain); }
    void SourceSetPitch(uint32_t source, float pitch) override { m_Inner.SourceSetPitch(source, pitch); }
    void SourceSetLooping(uint32_t source, bool looping) override { m_Inner.SourceSetLooping(source, looping); }
    void SourceSetRelative(uint32_t source, bool relative) override { m_Inner.SourceSetRelative(source, relative); }
    void SourceSetPosition(uint32_t source, const float xyz[3]) override { m_Inner.SourceSetPosition(source, xyz); }
    void SourceSetVelocity(uint32_t source, const float xyz[3]) override { m_Inner.SourceSetVelocity(source, xyz); }
    void SourceSetDistances(uint32_t source, float reference, float rolloffEnd, float maximum) override {
        m_Inner.SourceSetDistances(source, reference, rolloffEnd, maximum);
    }
    bool SourceQueueBuffer(uint32_t source, uint32_t buffer) override {
        return m_Inner.SourceQueueBuffer(source, buffer);
    }
    uint32_t SourceUnqueueProcessed(uint32_t source, uint32_t* buffers, uint32_t max) override {
        return m_Inner.SourceUnqueueProcessed(source, buffers, max);
    }
    uint32_t SourceQueuedCount(uint32_t source) override { return m_Inner.SourceQueuedCount(source); }
    void ListenerSet(const float position[3], const float velocity[3], const float at[3], const float up[3]) override {
        m_Inner.ListenerSet(position, velocity, at, up);
    }
    void SetDopplerFactor(float factor) override { m_Inner.SetDopplerFactor(factor); }
    bool RenderLoopback(float* out, uint32_t frames) override { return m_Inner.RenderLoopback(out, frames); }

protected:
    Audio& m_Inner;
};

class ForwardingInput : public Input {
public:
    explicit ForwardingInput(Input& inner) : m_Inner(inner) {}

    bool Open() override { return m_Inner.Open(); }
    void Close() override { m_Inner.Close(); }
    // The slot is not checked here; what an unknown one does is up to the inner back end.
    bool GetPad(int32_t slot, PadState* out) override { return m_Inner.GetPad(slot, out); }
    uint32_t PadChanges() override { return m_Inner.PadChanges(); }
    bool Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) override {
        return m_Inner.Rumble(slot, low, high, durationMs);
    }
    bool HasFocus() override { return m_Inner.HasFocus(); }
    // No mouse state is kept here: two calls ask the inner twice, so an override should forward
    // once and work from that result.
    void TakeMouse(MouseState* out) override { m_Inner.TakeMouse(out); }
    bool TakeKey(KeyEvent* out) override { return m_Inner.TakeKey(out); }

protected:
    Input& m_Inner;
};

}  // namespace platform
