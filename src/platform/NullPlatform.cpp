/*
 * Stands in for a desktop with in-memory state: calls record what they were asked to do in public
 * members, and flags in those members decide what they answer or whether they fail. A posted
 * message enters one locked queue, leaves it through PeekMessage or GetMessage, and
 * DispatchMessage then finds the window's procedure through the shared NullPlatform instance. File
 * reads and thread entries do run, but on the caller's thread before the call returns.
 * NullPlatform::Reset clears what one run left behind before the next.
 */
#include "platform/NullPlatform.h"

#include "platform/RealSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {

// ---------------------------------------------------------------- window

bool NullWindow::RegisterClass(const char* className, WindowProc proc) {
    if (m_bFailRegister) return false;
    // Registering a name again replaces its procedure, also for windows already created with it,
    // since FindProc looks the class up by name on each call.
    m_Classes[className] = proc;
    return true;
}

bool NullWindow::UnregisterClass(const char* className) { return m_Classes.erase(className) == 1; }

WindowHandle NullWindow::Create(const char* className, const char* title, int width, int height,
                                bool fullScreen) {
    if (m_bFailCreate || m_Classes.find(className) == m_Classes.end()) return nullptr;
    Record* record = new Record();
    record->m_ClassName = className;
    record->m_Title = title;
    record->m_iWidth = width;
    record->m_iHeight = height;
    record->m_bFullScreen = fullScreen;
    m_Windows.push_back(record);
    return record;
}

// Compares the handle with the known records before touching it, so an unknown handle is never
// dereferenced. Destroyed records count as not found.
NullWindow::Record* NullWindow::Find(WindowHandle window) {
    for (Record* record : m_Windows)
        if (record == window && !record->m_bDestroyed) return record;
    return nullptr;
}

WindowProc NullWindow::FindProc(WindowHandle window) {
    Record* record = Find(window);
    if (!record) return nullptr;
    auto found = m_Classes.find(record->m_ClassName);
    return found == m_Classes.end() ? nullptr : found->second;
}

bool NullWindow::Destroy(WindowHandle window) {
    Record* record = Find(window);
    if (!record) return false;
    // The record is only marked and stays in m_Windows until Reset, so its title and size can
    // still be read and its address is not reused for a later window.
    record->m_bDestroyed = true;
    return true;
}

void NullWindow::SetTitle(WindowHandle window, const char* title) {
    if (Record* record = Find(window)) record->m_Title = title;
}

void NullWindow::Show(WindowHandle window) {
    if (Record* record = Find(window)) record->m_bShown = true;
}

void NullWindow::ShowCursor(bool show) { m_bCursorShown = show; }
void NullWindow::ClipCursor(WindowHandle, bool clip) { m_bCursorClipped = clip; }

bool NullWindow::GetDesktopSize(int* width, int* height) {
    if (!m_bDesktopKnown) return false;
    *width = m_iDesktopWidth;
    *height = m_iDesktopHeight;
    return true;
}

bool NullWindow::GetClientSize(WindowHandle window, int* width, int* height) {
    Record* record = Find(window);
    if (!record) return false;
    *width = record->m_iWidth;
    *height = record->m_iHeight;
    return true;
}

bool NullWindow::SetGamma(WindowHandle, float gamma) {
    if (!m_bCanSetGamma) return false;
    m_fGamma = gamma;
    ++m_iGammaSets;
    return true;
}

bool NullWindow::CanSetGamma(WindowHandle) { return m_bCanSetGamma; }

bool NullWindow::GetGammaRamp(WindowHandle, uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!m_bCanSetGamma) return false;
    // The identity ramp is built on first use: entry i holds i * 257, which stretches 0..255 over
    // the full 16 bits (128 gives 32896, 255 gives 65535). SetGammaRamp sets m_bRampKnown too, so
    // a ramp written first is not overwritten here.
    if (!m_bRampKnown)
        for (int i = 0; i < 256; ++i)
            m_aui16GammaRamp[i] = m_aui16GammaRamp[256 + i] = m_aui16GammaRamp[512 + i] = static_cast<uint16_t>(i * 257);
    m_bRampKnown = true;
    std::copy_n(m_aui16GammaRamp, 256, red);
    std::copy_n(m_aui16GammaRamp + 256, 256, green);
    std::copy_n(m_aui16GammaRamp + 512, 256, blue);
    return true;
}

bool NullWindow::SetGammaRamp(WindowHandle, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    if (!m_bCanSetGamma) return false;
    std::copy_n(red, 256, m_aui16GammaRamp);
    std::copy_n(green, 256, m_aui16GammaRamp + 256);
    std::copy_n(blue, 256, m_aui16GammaRamp + 512);
    m_bRampKnown = true;
    ++m_iRampSets;
    return true;
}

bool NullWindow::IsAlreadyRunning(const char*, const char*) { return m_bOtherInstance; }

void NullWindow::Reset() {
    // The records are held by raw pointers that the destructor would not free, so they go first.
    // Handles given out earlier are invalid afterwards. Rebuilding in place restores each member
    // to its initial value in the header.
    for (Record* record : m_Windows) delete record;
    this->~NullWindow();
    new (this) NullWindow();
}

// ---------------------------------------------------------------- events

bool NullEventLoop::PeekMessage(WindowMessage* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Queue.empty()) return false;
    *out = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

void NullEventLoop::GetMessage(WindowMessage* out) {
    std::unique_lock<std::mutex> lock(m_Lock);
    // The wait releases the lock while it sleeps, so PostMessage can get in; the condition is
    // tested again on each wake-up, so front is never called on an empty queue.
    m_Posted.wait(lock, [this] { return !m_Queue.empty(); });
    *out = m_Queue.front();
    m_Queue.pop_front();
}

void NullEventLoop::PostMessage(const WindowMessage& message) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(message);
    }
    // Notified after the lock is released, so a woken thread need not block on it again.
    m_Posted.notify_all();
}

void NullEventLoop::PostQuitMessage(int exitCode) {
    m_iQuitCode = exitCode;
    m_bQuitPosted = true;
    WindowMessage quit;
    quit.message = WM_QUIT;
    quit.wParam = static_cast<uintptr_t>(exitCode);
    // The quit message queues behind those already waiting and is handed out in its turn.
    PostMessage(quit);
}

intptr_t NullEventLoop::DispatchMessage(const WindowMessage& message) {
    // Logged before the procedure runs, so messages dispatched from inside it appear after this
    // one. With no live window or registered class the result is 0.
    m_Dispatched.push_back(message);
    WindowProc proc = NullPlatform::Get().window.FindProc(message.window);
    return proc ? proc(message.window, message.message, message.wParam, message.lParam) : 0;
}

intptr_t NullEventLoop::DefWindowProc(const WindowMessage& message) {
    m_DefaultHandled.push_back(message);
    return 0;
}

void NullEventLoop::SendSyntheticKey(uint32_t virtualKey, bool down) {
    WindowMessage key;
    key.message = down ? WM_KEYDOWN : WM_KEYUP;
    key.wParam = virtualKey;
    PostMessage(key);
}

void NullEventLoop::Reset() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Queue.clear();
    m_Dispatched.clear();
    m_DefaultHandled.clear();
    m_iQuitCode = 0;
    m_bQuitPosted = false;
}

size_t NullEventLoop::Pending() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Queue.size();
}

// ---------------------------------------------------------------- message boxes, clock, system

void NullMessageBoxes::Show(const char* text, const char* caption, EMessageBoxIcon icon) {
    m_Shown.push_back({text ? text : "", caption ? caption : "", icon});
}

void NullClock::SleepMs(uint32_t milliseconds) {
    m_Sleeps.push_back(milliseconds);
    // Multiplies before dividing to keep fractions of a second: at 1000000 ticks per second, 16 ms
    // adds 16000.
    if (m_bSleepAdvances) m_ui64Counter += m_ui64Frequency * milliseconds / 1000;
}

bool NullSystem::GetExecutablePath(char* out, size_t size) {
    // The size must exceed the length to leave room for the terminator: a 20-character path needs
    // 21 bytes.
    if (m_ExecutablePath.empty() || m_ExecutablePath.size() >= size) return false;
    std::strcpy(out, m_ExecutablePath.c_str());
    return true;
}

bool NullSystem::GetDocumentsFolder(char* out, size_t size) {
    if (!m_bDocumentsKnown || m_DocumentsFolder.size() >= size) return false;
    std::strcpy(out, m_DocumentsFolder.c_str());
    return true;
}

bool NullSystem::LoadString(uint32_t id, char* out, size_t size) {
    const char* text = BuiltInString(id);
    // Size 0 is refused because size - 1 would wrap round. Longer text is cut, and strncpy then
    // writes no terminator, hence the explicit one.
    if (!m_bResources || !text || size == 0) return false;
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
    return true;
}

// ---------------------------------------------------------------- GPU

bool NullGpu::Open(WindowHandle) {
    if (!m_bAvailable) return false;
    m_bOpen = true;
    return true;
}

void NullGpu::Clear(Color color) {
    ++m_iClears;
    m_LastClear = color;
}

bool NullGpu::ReadPixels(int, int, int width, int height, uint8_t* rgba) {
    if (!m_bOpen) return false;
    // Position is ignored: each pixel gets the last clear colour as four bytes, so pixel 2 starts
    // at byte 8.
    for (int i = 0; i < width * height; ++i) {
        rgba[4 * i + 0] = m_LastClear.r;
        rgba[4 * i + 1] = m_LastClear.g;
        rgba[4 * i + 2] = m_LastClear.b;
        rgba[4 * i + 3] = m_LastClear.a;
    }
    return true;
}

// ---------------------------------------------------------------- files and threads

void NullFiles::Close(FileHandle* file) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Forgotten before the real close, since afterwards another thread could get a new handle
        // at this address and lose its result.
        m_Done.erase(file);
    }
    RealFiles::Close(file);
}

bool NullFiles::ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) {
    if (!file || count < 0) return false;
    // The position is saved and put back, so the read does not disturb ordinary sequential reads.
    // A failed read still returns true; PollAsync reports it.
    int64_t saved = Tell(file);
    // -1 marks a read that could not even be positioned.
    int64_t done = Seek(file, offset) ? Read(file, buffer, count) : -1;
    Seek(file, saved);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Done[file] = done;
    return true;
}

EAsyncStatus NullFiles::PollAsync(FileHandle* file, int64_t* transferred) {
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Done.find(file);
    if (found == m_Done.end()) return ASYNC_IDLE;
    // The result stays stored, so polling again gives the same answer until the next ReadAsync or
    // Close.
    if (transferred) *transferred = found->second < 0 ? 0 : found->second;
    return found->second < 0 ? ASYNC_FAILED : ASYNC_DONE;
}

ThreadHandle* InlineThreads::StartThread(void (*entry)(void*), void* argument, int) {
    if (!entry) return nullptr;
    // The caller is blocked until entry returns, so an entry waiting for something the caller does
    // later would never finish.
    entry(argument);
    return NewEndedHandle();
}

// ---------------------------------------------------------------- hub

NullPlatform& NullPlatform::Get() {
    // Built on first use and never deleted, so it stays usable during static initialisation and
    // exit.
    static NullPlatform* s_pNull = new NullPlatform();
    return *s_pNull;
}

void NullPlatform::Reset() {
    NullPlatform& n = Get();
    // The window owns raw records and the event loop holds a mutex, which cannot be assigned, so
    // these two reset themselves; the simpler twins are overwritten with fresh ones.
    n.window.Reset();
    n.events.Reset();
    n.messageBoxes.m_Shown.clear();
    n.clock = NullClock();
    n.system = NullSystem();
    n.gpu = NullGpu();
    n.audio = NullAudio();
}

}  // namespace platform
