#pragma once
// The null twins: no window, no GPU, no sound, a manual clock. Tests drive them and
// read back what the engine did with them.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/MessageBoxes.h"
#include "platform/null/NullAudio.h"
#include "platform/null/NullInput.h"
#include "platform/Platform.h"
#include "platform/real/RealFiles.h"
#include "platform/real/RealThreads.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace platform {

class NullWindow : public Window {
public:
    struct Record {
        std::string m_ClassName;
        std::string m_Title;
        int m_iWidth = 0;
        int m_iHeight = 0;
        bool m_bFullScreen = false;
        bool m_bShown = false;
        bool m_bDestroyed = false;
    };

    bool RegisterClass(const char* className, WindowProc proc) override;
    bool UnregisterClass(const char* className) override;
    WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) override;
    bool Destroy(WindowHandle window) override;
    void SetTitle(WindowHandle window, const char* title) override;
    void Show(WindowHandle window) override;
    void ShowCursor(bool show) override;
    void ClipCursor(WindowHandle window, bool clip) override;
    bool GetDesktopSize(int* width, int* height) override;
    bool GetClientSize(WindowHandle window, int* width, int* height) override;
    bool SetGamma(WindowHandle window, float gamma) override;
    bool CanSetGamma(WindowHandle window) override;
    bool GetGammaRamp(WindowHandle window, uint16_t* red, uint16_t* green, uint16_t* blue) override;
    bool SetGammaRamp(WindowHandle window, const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    bool IsAlreadyRunning(const char* className, const char* title) override;

    WindowProc FindProc(WindowHandle window);
    Record* Find(WindowHandle window);
    void Reset();

    // What the engine did, and what the tests want the system to answer.
    std::map<std::string, WindowProc> m_Classes;
    std::vector<Record*> m_Windows;
    bool m_bCursorShown = true;
    bool m_bCursorClipped = false;
    float m_fGamma = 1.0f;
    int m_iGammaSets = 0;
    // The display's ramp (identity at first), red then green then blue; ramp writes counted.
    uint16_t m_aui16GammaRamp[3 * 256] = {};
    bool m_bRampKnown = false;
    int m_iRampSets = 0;
    int m_iDesktopWidth = 1280;
    int m_iDesktopHeight = 1024;
    bool m_bDesktopKnown = true;
    bool m_bCanSetGamma = true;
    bool m_bOtherInstance = false;
    bool m_bFailRegister = false;
    bool m_bFailCreate = false;
};

class NullEventLoop : public EventLoop {
public:
    bool PeekMessage(WindowMessage* out) override;
    void GetMessage(WindowMessage* out) override;
    void PostMessage(const WindowMessage& message) override;
    void PostQuitMessage(int exitCode) override;
    intptr_t DispatchMessage(const WindowMessage& message) override;
    intptr_t DefWindowProc(const WindowMessage& message) override;
    void SendSyntheticKey(uint32_t virtualKey, bool down) override;

    void Reset();
    size_t Pending();

    std::mutex m_Lock;
    std::condition_variable m_Posted;
    std::deque<WindowMessage> m_Queue;
    std::vector<WindowMessage> m_Dispatched;
    std::vector<WindowMessage> m_DefaultHandled;
    int m_iQuitCode = 0;
    bool m_bQuitPosted = false;
};

class NullMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        std::string m_Text;
        std::string m_Caption;
        EMessageBoxIcon m_Icon;
    };
    void Show(const char* text, const char* caption, EMessageBoxIcon icon) override;
    std::vector<Shown> m_Shown;
};

// Time moves only when the test says so; sleeps advance it. A sleep does not wait, so a
// worker thread that paces itself with sleeps spins here: sleeps come from any thread, and
// only the first kMaxRecordedSleeps are kept (all are counted).
class NullClock : public Clock {
public:
    static constexpr size_t kMaxRecordedSleeps = 4096;

    uint64_t Counter() override;
    uint64_t Frequency() override { return m_ui64Frequency; }
    void SleepMs(uint32_t milliseconds) override;
    void PinToFirstProcessor() override { ++m_iPins; }

    void AdvanceSeconds(double seconds) { m_ui64Counter += static_cast<uint64_t>(seconds * m_ui64Frequency); }
    uint64_t m_ui64Counter = 0;
    uint64_t m_ui64Frequency = 1000000;
    std::vector<uint32_t> m_Sleeps;
    uint64_t m_ui64SleepCount = 0;
    int m_iPins = 0;
    bool m_bSleepAdvances = true;

private:
    // A fresh lock for every copy: a clock is copied only to reset it.
    struct Lock {
        Lock() = default;
        Lock(const Lock&) {}
        Lock& operator=(const Lock&) { return *this; }
        std::mutex m_Mutex;
    };
    Lock m_Lock;
};

class NullSystem : public System {
public:
    bool GetExecutablePath(char* out, size_t size) override;
    bool GetDocumentsFolder(char* out, size_t size) override;
    uint32_t GetSystemLanguageId() override { return m_ui32LanguageId; }
    bool LoadString(uint32_t id, char* out, size_t size) override;
    bool HasDisplay() override { return false; }

    std::string m_ExecutablePath = "/opt/brelune/brelune";
    std::string m_DocumentsFolder;
    bool m_bDocumentsKnown = true;
    uint32_t m_ui32LanguageId = 0x0409;
    bool m_bResources = true;
};

// Keeps what it is asked to draw: clears, presents and the last clear colour, the
// resources it was given and the draws (their count, the last state and vertex count).
// The context is current on the thread that opened it or took it last.
class NullGpu : public Gpu {
public:
    struct Texture {
        int32_t width = 0;
        int32_t height = 0;
        GpuTextureFormat format = GpuTextureFormat::RGBA8;
        int32_t levels = 0;
        int32_t faces = 1;                       // 6 for a cube
        std::vector<std::vector<uint8_t>> data;  // per face and level (face * levels + level), as uploaded
    };
    struct Target {
        int32_t width = 0;
        int32_t height = 0;
        GpuTexture colour = 0;
        bool depth = false;
    };
    struct Buffer {
        GpuBufferKind kind = GpuBufferKind::Vertex;
        bool dynamic = false;
        std::vector<uint8_t> bytes;
    };

    bool Open(WindowHandle window) override;
    void Close() override;
    bool IsOpen() override { return m_bOpen; }
    bool Probe() override { return m_bAvailable; }
    bool MakeCurrent() override;
    void ReleaseCurrent() override;
    bool IsCurrent() override;
    GpuCaps Caps() override { return m_bOpen ? m_Caps : GpuCaps{}; }
    int32_t DisplayModeCount() override { return int32_t(m_Modes.size()); }
    bool DisplayMode(int32_t index, GpuDisplayMode* mode) override;
    bool WindowSize(int32_t* width, int32_t* height) override;
    void Clear(Color color) override;
    void ClearViewport(uint32_t flags, Color color, float depth) override;
    void Present() override { ++m_iPresents; }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) override;
    GpuTexture CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) override;
    bool UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) override;
    GpuTexture CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) override;
    bool UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) override;
    void DestroyTexture(GpuTexture texture) override;
    GpuTarget CreateTarget(int32_t width, int32_t height, GpuTargetColour colour, bool depth,
                           bool upright = false) override;
    GpuTexture TargetTexture(GpuTarget target) override;
    void DestroyTarget(GpuTarget target) override;
    bool BindTarget(GpuTarget target) override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Blit(GpuTarget source, const int32_t sourceRect[4], GpuTarget destination, const int32_t destinationRect[4],
              bool linear) override;
    GpuBuffer CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) override;
    bool UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) override;
    void DestroyBuffer(GpuBuffer buffer) override;
    bool Draw(const GpuState& state, const GpuDrawCall& call) override;

    bool m_bAvailable = true;
    bool m_bOpen = false;
    int m_iClears = 0;
    int m_iPresents = 0;
    Color m_LastClear{0, 0, 0, 0};
    uint32_t m_ui32LastClearFlags = 0;

    // What the device answers: caps, display modes (desktop first), the window's size.
    GpuCaps m_Caps = DefaultCaps();
    std::vector<GpuDisplayMode> m_Modes = {{1280, 1024, 32, 60}, {640, 480, 32, 60}, {800, 600, 32, 60},
                                           {1024, 768, 32, 60}, {1280, 1024, 32, 60}};
    int32_t m_i32WindowWidth = 640;
    int32_t m_i32WindowHeight = 480;

    std::map<GpuTexture, Texture> m_Textures;
    std::map<GpuTarget, Target> m_Targets;
    std::map<GpuBuffer, Buffer> m_Buffers;
    GpuTarget m_BoundTarget = 0;
    int32_t m_aViewport[4] = {0, 0, 0, 0};
    int m_iDraws = 0;
    int m_iBlits = 0;
    int m_iRefused = 0;  // calls refused because the context was not current
    GpuState m_LastState;
    GpuDrawCall m_LastCall;
    uint32_t m_ui32LastVertexCount = 0;
    std::vector<uint8_t> m_LastVertices;  // the bytes the last draw read
    std::vector<uint16_t> m_LastIndices;
    std::vector<float> m_LastBones;  // the bone matrices of the last skinned draw

    static GpuCaps DefaultCaps();

private:
    uint32_t m_ui32NextHandle = 1;
    std::thread::id m_CurrentThread;
    bool m_bCurrent = false;
};

// Asynchronous reads complete at once.
class NullFiles : public RealFiles {
public:
    // Forgets the file's finished read, so a handle at the same address starts idle.
    void Close(FileHandle* file) override;
    bool ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) override;
    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override;

private:
    std::map<FileHandle*, int64_t> m_Done;
    std::mutex m_Lock;
};

// Worker threads run to the end inside StartThread, on the caller's thread; the handle
// it gives is of a thread that has ended.
class InlineThreads : public RealThreads {
protected:
    ThreadHandle* Launch(void (*entry)(void*), void* argument, int priority) override;
};

// The null back ends, for the tests to drive.
struct NullPlatform {
    NullWindow window;
    NullEventLoop events;
    NullMessageBoxes messageBoxes;
    NullClock clock;
    NullSystem system;
    NullGpu gpu;
    NullAudio audio;
    NullInput input;
    NullFiles files;
    InlineThreads inlineThreads;

    static NullPlatform& Get();
    // Puts every null twin back to its first state.
    static void Reset();
};

}  // namespace platform
