#pragma once
// The main window over SDL2. A window class is a name bound to a window procedure;
// every window keeps the class it was made with, so the event loop can find the
// procedure of the window an SDL event belongs to.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Window.h"

struct SDL_Window;

namespace platform {

// SDL's video subsystem, counted: the window classes, the GPU and the probes each take
// a reference while they need it. False when SDL cannot start video here.
bool AcquireVideo();
void ReleaseVideo();
// True on the thread that started SDL video while it is running: only that thread
// may pump SDL events.
bool IsVideoThread();
// BRELUNE_SCREEN=<width>x<height>[@<hertz>] stands for the desktop's one display mode
// under a driver that has no screen of its own (offscreen), so that end-to-end runs draw
// far fewer pixels in software; with a rate, presenting a frame waits for that screen's
// next refresh, as a real screen's vertical sync does. False when unset, malformed or on
// another driver; needs video. The rate is 0 when none is given.
bool ScreenOverride(int* width, int* height, int* hertz = nullptr);

class RealWindow : public Window {
public:
    struct Record {
        SDL_Window* m_pWindow = nullptr;
        uint32_t m_ui32Id = 0;  // SDL window id
        std::string m_ClassName;
        bool m_bActive = false;  // the application is active in this window
    };

    ~RealWindow() override;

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

    // For the event loop and the GPU.
    SDL_Window* NativeOf(WindowHandle window);
    WindowHandle FindById(uint32_t sdlWindowId);
    WindowProc FindProc(WindowHandle window);
    // The window that has the application's focus, else the first one; null when none.
    WindowHandle FocusWindow();
    std::vector<WindowHandle> AllWindows();
    // Records an activation change; true when it is a change (the caller then tells
    // the procedure).
    bool SetActive(WindowHandle window, bool active);

private:
    Record* FindLocked(WindowHandle window);

    std::mutex m_Lock;
    std::map<std::string, WindowProc> m_Classes;
    std::vector<Record*> m_Windows;
};

}  // namespace platform
