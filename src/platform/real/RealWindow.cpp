/*
 * Keeps the SDL windows and the window procedures bound to class names, and counts the users of
 * SDL's video subsystem. A class has to be registered before a window of it can be created, and it
 * holds one video reference until it is removed. A window handle is the address of its Record;
 * calls that take one first search the list for it under m_Lock, and a handle that is not there is
 * refused. SDL window calls and window procedures run with m_Lock free.
 */
#include "platform/real/RealWindow.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/real/RealGpu.h"
#include "platform/real/RealPlatform.h"

namespace platform {

// ---------------------------------------------------------------- SDL video

namespace {
// Guards the two values below. It is held across SDL's start and stop too, so the count and the
// subsystem change together.
std::mutex g_VideoLock;
int g_iVideoUsers = 0;
std::thread::id g_VideoThread;
}  // namespace

bool AcquireVideo() {
    std::lock_guard<std::mutex> lock(g_VideoLock);
    if (kKeepGraphicsDriver) {
        // The initialiser of a static runs once, so only the first call loads the driver; the
        // comma expression merely gives it a value to store.
        static const bool s_bKept = (KeepGraphicsDriverLoaded(), true);
        (void)s_bKept;
    }
    // Our own handlers turn SIGINT and SIGTERM into WM_QUIT; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Counted only after SDL has started, so a failure leaves nothing to release. The first user's
    // thread is noted; later users on other threads do not change it.
    if (g_iVideoUsers++ == 0) g_VideoThread = std::this_thread::get_id();
    return true;
}

void ReleaseVideo() {
    std::lock_guard<std::mutex> lock(g_VideoLock);
    // A release with no user left is ignored, which keeps the count from going below zero.
    if (g_iVideoUsers == 0) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (--g_iVideoUsers == 0) g_VideoThread = std::thread::id();
}

bool IsVideoThread() {
    std::lock_guard<std::mutex> lock(g_VideoLock);
    return g_iVideoUsers > 0 && g_VideoThread == std::this_thread::get_id();
}

bool ScreenOverride(int* width, int* height, int* hertz) {
    const char* text = std::getenv("BRELUNE_SCREEN");
    // Null until SDL video is running, which is why the caller needs a video reference first.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!text || !driver || std::strcmp(driver, "offscreen") != 0) return false;
    int w = 0, h = 0, rate = 0, used = -1;
    // %n stores how many characters have been read and does not add to the result. "640x480" stops
    // with used at 7, the end of the text, and "640x480@60" ends with used at 10. "640x480@" also
    // leaves used at 7, but an '@' stands there, so it is refused.
    if (std::sscanf(text, "%5dx%5d%n@%4d%n", &w, &h, &used, &rate, &used) < 2 || used < 0 || text[used] != '\0')
        return false;
    const bool bRate = std::strchr(text, '@') != nullptr;
    // The rate is checked only when an '@' was given; without one it is still 0, which would fail
    // the test.
    if (w < 64 || h < 64 || w > 16384 || h > 16384 || (bRate && (rate < 1 || rate > 1000))) return false;
    *width = w;
    *height = h;
    if (hertz) *hertz = bRate ? rate : 0;
    return true;
}

// ---------------------------------------------------------------- window

RealWindow::~RealWindow() {
    // Windows go before the video references, because SDL must still be running to destroy them.
    for (Record* record : m_Windows) {
        SDL_DestroyWindow(record->m_pWindow);
        delete record;
    }
    // One release for each class still registered, matching the reference RegisterClass took.
    for (size_t i = 0; i < m_Classes.size(); ++i) ReleaseVideo();
}

// The caller must hold m_Lock, which cannot be taken twice by one thread. The handle is only
// compared here, not followed.
RealWindow::Record* RealWindow::FindLocked(WindowHandle window) {
    for (Record* record : m_Windows)
        if (record == window) return record;
    return nullptr;
}

bool RealWindow::RegisterClass(const char* className, WindowProc proc) {
    if (!className || !proc) return false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A name already bound is refused before a video reference is taken for it.
        if (m_Classes.count(className)) return false;
    }
    // Each class keeps SDL video running until it is unregistered.
    if (!AcquireVideo()) return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Classes[className] = proc;
    return true;
}

bool RealWindow::UnregisterClass(const char* className) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // An unknown name erases nothing and returns here, so no reference is given back that was
        // never taken.
        if (!className || m_Classes.erase(className) != 1) return false;
    }
    ReleaseVideo();
    return true;
}

WindowHandle RealWindow::Create(const char* className, const char* title, int width, int height,
                                bool fullScreen) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!className || !m_Classes.count(className)) return nullptr;
    }
    // SDL reads the GL attributes when it creates a window, so they have to be set before.
    SetGlAttributes();
    // A full-screen window of the stand-in screen has that screen's size, not the driver's.
    int screenWidth = 0, screenHeight = 0;
    if (fullScreen && ScreenOverride(&screenWidth, &screenHeight)) {
        fullScreen = false;
        width = screenWidth;
        height = screenHeight;
    }
    // Hidden until Show, like a window made without WS_VISIBLE.
    Uint32 flags = SDL_WINDOW_HIDDEN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = SDL_CreateWindow(title ? title : "", 0, 0, width, height, flags | SDL_WINDOW_OPENGL);
    // Without GL the window can still exist; the GPU then fails to open on it, which the
    // game reports as its graphics failure rather than as a window failure.
    if (!window) window = SDL_CreateWindow(title ? title : "", 0, 0, width, height, flags);
    if (!window) return nullptr;
    // Made only once a window exists, so the failure paths above have no record to free.
    Record* record = new Record();
    record->m_pWindow = window;
    record->m_ui32Id = SDL_GetWindowID(window);
    record->m_ClassName = className;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Windows.push_back(record);
    return record;
}

bool RealWindow::Destroy(WindowHandle window) {
    Record* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        record = FindLocked(window);
        if (!record) return false;
        // Off the list before the SDL window is destroyed, so no lookup can return it in between.
        std::erase(m_Windows, record);
    }
    SDL_DestroyWindow(record->m_pWindow);
    delete record;
    return true;
}

// Null for an unknown handle. The pointer is good only until Destroy is called for that window.
SDL_Window* RealWindow::NativeOf(WindowHandle window) {
    std::lock_guard<std::mutex> lock(m_Lock);
    Record* record = FindLocked(window);
    return record ? record->m_pWindow : nullptr;
}

WindowHandle RealWindow::FindById(uint32_t sdlWindowId) {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (Record* record : m_Windows)
        if (record->m_ui32Id == sdlWindowId) return record;
    return nullptr;
}

// The class is looked up by name on each call, so windows that outlive their class get null here.
WindowProc RealWindow::FindProc(WindowHandle window) {
    std::lock_guard<std::mutex> lock(m_Lock);
    Record* record = FindLocked(window);
    if (!record) return nullptr;
    auto found = m_Classes.find(record->m_ClassName);
    return found == m_Classes.end() ? nullptr : found->second;
}

WindowHandle RealWindow::FocusWindow() {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (Record* record : m_Windows)
        if (record->m_bActive) return record;
    // Windows are appended as they are made, so the front one is the oldest still open.
    return m_Windows.empty() ? nullptr : m_Windows.front();
}

// Returns a copy, so the caller can go through it without the lock while windows come and go.
std::vector<WindowHandle> RealWindow::AllWindows() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::vector<WindowHandle>(m_Windows.begin(), m_Windows.end());
}

bool RealWindow::SetActive(WindowHandle window, bool active) {
    std::lock_guard<std::mutex> lock(m_Lock);
    Record* record = FindLocked(window);
    if (!record || record->m_bActive == active) return false;
    record->m_bActive = active;
    return true;
}

void RealWindow::SetTitle(WindowHandle window, const char* title) {
    if (SDL_Window* native = NativeOf(window)) SDL_SetWindowTitle(native, title ? title : "");
}

// The procedure is called with m_Lock free, so it can call back into this object without deadlock.
void RealWindow::Show(WindowHandle window) {
    SDL_Window* native = NativeOf(window);
    if (!native) return;
    SDL_ShowWindow(native);
    SDL_RaiseWindow(native);
    // Showing a window activates the application at once. Some drivers (offscreen,
    // X servers without a window manager) never report a focus change, so the
    // procedure hears of the activation here; a later focus event is not repeated.
    if (SetActive(window, true))
        if (WindowProc proc = FindProc(window)) proc(window, WM_ACTIVATEAPP, 1, 0);
}

void RealWindow::ShowCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void RealWindow::ClipCursor(WindowHandle window, bool clip) {
    if (SDL_Window* native = NativeOf(window)) SDL_SetWindowGrab(native, clip ? SDL_TRUE : SDL_FALSE);
}

bool RealWindow::GetDesktopSize(int* width, int* height) {
    // Takes its own reference for the query, so the size can be asked before a class is
    // registered.
    if (!AcquireVideo()) return false;
    SDL_DisplayMode mode;
    bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    // The override replaces the driver's mode and counts even when SDL could not give one.
    if (ScreenOverride(&mode.w, &mode.h)) known = true;
    if (known) {
        *width = mode.w;
        *height = mode.h;
    }
    ReleaseVideo();
    return known;
}

bool RealWindow::GetClientSize(WindowHandle window, int* width, int* height) {
    SDL_Window* native = NativeOf(window);
    if (!native) return false;
    SDL_GetWindowSize(native, width, height);
    return true;
}

bool RealWindow::SetGamma(WindowHandle window, float gamma) {
    SDL_Window* native = NativeOf(window);
    if (!native) return false;
    Uint16 ramp[256];
    // One curve serves red, green and blue alike, so the colour balance is unchanged.
    SDL_CalculateGammaRamp(gamma, ramp);
    return SDL_SetWindowGammaRamp(native, ramp, ramp, ramp) == 0;
}

// Gamma can be set when the current ramp can be read and written back unchanged.
bool RealWindow::CanSetGamma(WindowHandle window) {
    SDL_Window* native = NativeOf(window);
    if (!native) return false;
    Uint16 red[256], green[256], blue[256];
    return SDL_GetWindowGammaRamp(native, red, green, blue) == 0 &&
           SDL_SetWindowGammaRamp(native, red, green, blue) == 0;
}

bool RealWindow::GetGammaRamp(WindowHandle window, uint16_t* red, uint16_t* green, uint16_t* blue) {
    SDL_Window* native = NativeOf(window);
    return native && SDL_GetWindowGammaRamp(native, red, green, blue) == 0;
}

bool RealWindow::SetGammaRamp(WindowHandle window, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    SDL_Window* native = NativeOf(window);
    return native && SDL_SetWindowGammaRamp(native, red, green, blue) == 0;
}

bool RealWindow::IsAlreadyRunning(const char* className, const char* title) {
    return !HoldInstanceLock(className, title);
}

}  // namespace platform
