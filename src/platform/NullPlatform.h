#pragma once
// The null twins: no window, no GPU, no sound, a manual clock. Tests drive them and
// read back what the engine did with them.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/RealFiles.h"
#include "platform/RealThreads.h"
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

// Time moves only when the test says so; sleeps advance it.
class NullClock : public Clock {
public:
    uint64_t Counter() override { return m_ui64Counter; }
    uint64_t Frequency() override { return m_ui64Frequency; }
    void SleepMs(uint32_t milliseconds) override;
    void PinToFirstProcessor() override { ++m_iPins; }

    void AdvanceSeconds(double seconds) { m_ui64Counter += static_cast<uint64_t>(seconds * m_ui64Frequency); }
    uint64_t m_ui64Counter = 0;
    uint64_t m_ui64Frequency = 1000000;
    std::vector<uint32_t> m_Sleeps;
    int m_iPins = 0;
    bool m_bSleepAdvances = true;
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

// Keeps what it is asked to draw: clears, presents and the last clear colour.
class NullGpu : public Gpu {
public:
    bool Open(WindowHandle window) override;
    void Close() override { m_bOpen = false; }
    bool IsOpen() override { return m_bOpen; }
    void Clear(Color color) override;
    void Present() override { ++m_iPresents; }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool Probe() override { return m_bAvailable; }

    bool m_bAvailable = true;
    bool m_bOpen = false;
    int m_iClears = 0;
    int m_iPresents = 0;
    Color m_LastClear{0, 0, 0, 0};
};

class NullAudio : public Audio {
public:
    bool ProbeOutputDevice() override { return m_bHasDevice; }
    bool m_bHasDevice = true;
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
public:
    ThreadHandle* StartThread(void (*entry)(void*), void* argument, int priority) override;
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
    NullFiles files;
    InlineThreads inlineThreads;

    static NullPlatform& Get();
    // Puts every null twin back to its first state.
    static void Reset();
};

}  // namespace platform
