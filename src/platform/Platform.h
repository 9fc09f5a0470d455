#pragma once
// The thin layer between the engine and the operating system. Everything above
// src/platform reaches the machine only through these interfaces; each has a real
// back end and a null twin for headless tests (see Platform::UseNull).
#include <cstddef>
#include <cstdint>

namespace platform {

// ---------------------------------------------------------------- window messages
// The window procedure's message numbers (our own values).
enum EWindowMessage : uint32_t {
    WM_NULL = 0,
    WM_SIZE,
    WM_ACTIVATEAPP,
    WM_CLOSE,
    WM_DISPLAYCHANGE,
    WM_KEYDOWN,
    WM_KEYUP,
    WM_SYSKEYDOWN,
    WM_SYSKEYUP,
    WM_SYSCOMMAND,
    WM_MOUSEMOVE,
    WM_LBUTTONDOWN,
    WM_LBUTTONUP,
    WM_RBUTTONDOWN,
    WM_RBUTTONUP,
    WM_MOUSEWHEEL,
    WM_SIZING,
    WM_QUIT,
    WM_USER = 0x400,
};

// WM_SYSCOMMAND codes in wParam.
enum ESysCommand : uint32_t {
    SC_SCREENSAVE = 1,
    SC_OTHER = 2,
};

// Virtual key codes carried in wParam of the key messages (our own numbering).
enum EVirtualKey : uint32_t {
    VKEY_NONE = 0,
    VKEY_BACK = 0x08,
    VKEY_TAB = 0x09,
    VKEY_RETURN = 0x0D,
    VKEY_SHIFT = 0x10,
    VKEY_CONTROL = 0x11,
    VKEY_MENU = 0x12,
    VKEY_PAUSE = 0x13,
    VKEY_ESCAPE = 0x1B,
    VKEY_SPACE = 0x20,
    VKEY_LEFT = 0x25,
    VKEY_UP = 0x26,
    VKEY_RIGHT = 0x27,
    VKEY_DOWN = 0x28,
    VKEY_0 = 0x30,  // '0'..'9' follow
    VKEY_A = 0x41,  // 'A'..'Z' follow
    VKEY_LWIN = 0x5B,
    VKEY_RWIN = 0x5C,
    VKEY_F1 = 0x70,  // F1..F12 follow
};

using WindowHandle = void*;

struct WindowMessage {
    WindowHandle window = nullptr;
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Packs a width and a height into lParam as WM_SIZE carries them (low and high word).
inline intptr_t MakeSizeParam(uint32_t width, uint32_t height) {
    return static_cast<intptr_t>((width & 0xFFFFu) | ((height & 0xFFFFu) << 16));
}

struct Color {
    uint8_t r, g, b, a;
};

// ---------------------------------------------------------------- window and events
class Window {
public:
    virtual ~Window() = default;
    // Registers the procedure that DispatchMessage calls for this window.
    virtual bool RegisterClass(const char* className, WindowProc proc) = 0;
    virtual bool UnregisterClass(const char* className) = 0;
    virtual WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) = 0;
    virtual bool Destroy(WindowHandle window) = 0;
    virtual void SetTitle(WindowHandle window, const char* title) = 0;
    virtual void Show(WindowHandle window) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void ClipCursor(WindowHandle window, bool clip) = 0;
    // The desktop's display mode; false when it cannot be read.
    virtual bool GetDesktopSize(int* width, int* height) = 0;
    virtual bool GetClientSize(WindowHandle window, int* width, int* height) = 0;
    // Gamma of the display (1.0 neutral); false when the display cannot set it.
    virtual bool SetGamma(WindowHandle window, float gamma) = 0;
    virtual bool CanSetGamma(WindowHandle window) = 0;
    // True when another process holds the window of this class and title.
    virtual bool IsAlreadyRunning(const char* className, const char* title) = 0;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Takes the next message without waiting; false when none is waiting.
    virtual bool PeekMessage(WindowMessage* out) = 0;
    // Waits for the next message.
    virtual void GetMessage(WindowMessage* out) = 0;
    virtual void PostMessage(const WindowMessage& message) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    // Calls the window procedure of the message's window; answers its result.
    virtual intptr_t DispatchMessage(const WindowMessage& message) = 0;
    // Default handling of a message the procedure did not take.
    virtual intptr_t DefWindowProc(const WindowMessage& message) = 0;
    // Posts a synthetic key press or release into the queue.
    virtual void SendSyntheticKey(uint32_t virtualKey, bool down) = 0;
};

// ---------------------------------------------------------------- message boxes
enum EMessageBoxIcon : uint32_t { MB_ICON_NONE = 0, MB_ICON_ERROR = 1, MB_ICON_INFORMATION = 2 };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a plain OK box. With no display the text goes to standard error.
    virtual void Show(const char* text, const char* caption, EMessageBoxIcon icon) = 0;
};

// ---------------------------------------------------------------- threads and synchronisation
struct SyncObject;

class Threads {
public:
    virtual ~Threads() = default;
    virtual SyncObject* CreateMutex() = 0;  // re-entrant, not initially owned
    virtual SyncObject* CreateSemaphore(int initialCount, int maximumCount) = 0;
    // Mutex: lock. Semaphore: take one. timeoutMs < 0 waits for ever; false on time-out.
    virtual bool Wait(SyncObject* object, int timeoutMs) = 0;
    virtual void Unlock(SyncObject* mutex) = 0;
    // Releases a semaphore by one; false when it is already at its maximum.
    virtual bool Signal(SyncObject* semaphore) = 0;
    virtual void Close(SyncObject* object) = 0;
    // Starts a detached thread; priority -1 is one step below normal.
    virtual bool StartThread(void (*entry)(void*), void* argument, int priority) = 0;
    virtual uint64_t CurrentThreadId() = 0;
    virtual void SetCurrentThreadNormalPriority() = 0;
};

// ---------------------------------------------------------------- clock
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t Counter() = 0;    // monotonic ticks
    virtual uint64_t Frequency() = 0;  // ticks per second; 0 when unavailable
    virtual void SleepMs(uint32_t milliseconds) = 0;
    virtual void PinToFirstProcessor() = 0;
};

// ---------------------------------------------------------------- files
struct FileHandle;

enum EFileOpen : uint32_t {
    FILE_READ = 1,      // existing file, read
    FILE_WRITE = 2,     // write access
    FILE_CREATE = 4,    // create when missing
    FILE_TRUNCATE = 8,  // empty it
    FILE_APPEND = 16,   // position at the end
};

// The steps of Files::ReplaceFile, named for tests that stop the process at one of them.
enum EReplaceStep : uint32_t {
    REPLACE_TEMP_OPENED = 0,      // the temporary file exists, empty
    REPLACE_TEMP_PART_WRITTEN,    // half of the new bytes are in it
    REPLACE_TEMP_SYNCED,          // all of them, forced to disk; the old file is untouched
    REPLACE_RENAMED,              // the new file has taken the old one's name
};

// Status of an asynchronous transfer.
enum EAsyncStatus : uint32_t { ASYNC_IDLE = 0, ASYNC_PENDING = 1, ASYNC_DONE = 2, ASYNC_FAILED = 3 };

class Files {
public:
    virtual ~Files() = default;
    // Paths may use '\' or '/'; both separate folders.
    virtual FileHandle* Open(const char* path, uint32_t flags) = 0;
    virtual void Close(FileHandle* file) = 0;
    virtual int64_t Read(FileHandle* file, void* buffer, int64_t count) = 0;
    virtual int64_t Write(FileHandle* file, const void* buffer, int64_t count) = 0;
    virtual bool Seek(FileHandle* file, int64_t position) = 0;
    virtual int64_t Tell(FileHandle* file) = 0;
    virtual int64_t Size(FileHandle* file) = 0;
    virtual bool Exists(const char* path) = 0;
    // Reads on a worker thread; Poll tells when the read is done.
    virtual bool ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) = 0;
    virtual EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) = 0;
    virtual bool IsDirectory(const char* path) = 0;
    // false when it cannot be made; an existing folder sets *existed.
    virtual bool MakeDirectory(const char* path, bool* existed) = 0;
    // Free bytes for the caller on the disk that holds path; false when unknown.
    virtual bool FreeSpace(const char* path, uint64_t* bytes) = 0;
    // Gives from the name to, replacing a file of that name in one step.
    virtual bool Rename(const char* from, const char* to) = 0;
    virtual bool Remove(const char* path) = 0;
    // Forces the file's bytes onto the disk.
    virtual bool Sync(FileHandle* file) = 0;
    // Forces the folder's entries (a rename in it) onto the disk.
    virtual bool SyncFolder(const char* path) = 0;

    // Writes the whole new file under a temporary name beside path, forces it to disk
    // and renames it over path, so that a crash, a kill or a full disk at any moment
    // leaves either the old file or the new one, whole. False keeps the old file.
    bool ReplaceFile(const char* path, const void* data, int64_t size);
    // Tests only: called at each step of ReplaceFile (null: none).
    using ReplaceStepHook = void (*)(EReplaceStep step);
    static void SetReplaceStepHook(ReplaceStepHook hook);
};

// ---------------------------------------------------------------- system
class System {
public:
    virtual ~System() = default;
    // Full path of the running program; false when unknown.
    virtual bool GetExecutablePath(char* out, size_t size) = 0;
    // The user's documents folder; false when unknown.
    virtual bool GetDocumentsFolder(char* out, size_t size) = 0;
    // The system's default language as a Windows language identifier (primary language
    // in the low 10 bits).
    virtual uint32_t GetSystemLanguageId() = 0;
    // Built-in string resources; false when the resource does not exist.
    virtual bool LoadString(uint32_t id, char* out, size_t size) = 0;
    // Whether a display is attached (message boxes and windows can be shown).
    virtual bool HasDisplay() = 0;
};

// ---------------------------------------------------------------- GPU
class Gpu {
public:
    virtual ~Gpu() = default;
    // Creates the drawing context on the window; false when the device cannot start.
    virtual bool Open(WindowHandle window) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual void Clear(Color color) = 0;
    virtual void Present() = 0;
    // Reads back the pixels of the last presented frame (RGBA, bottom row first).
    virtual bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) = 0;
    // Whether a device can be created at all on this machine.
    virtual bool Probe() = 0;
};

// ---------------------------------------------------------------- audio
class Audio {
public:
    virtual ~Audio() = default;
    // True when the default output device can be opened.
    virtual bool ProbeOutputDevice() = 0;
};

// The current back ends.
struct Platform {
    Window* window;
    EventLoop* events;
    MessageBoxes* messageBoxes;
    Threads* threads;
    Clock* clock;
    Files* files;
    System* system;
    Gpu* gpu;
    Audio* audio;

    static Platform& Get();
    // Real devices: SDL window and events, OpenGL, OpenAL, POSIX files and threads.
    static void UseReal();
    // No window, no GPU, no sound; a manual clock; files and threads stay real.
    static void UseNull();
};

inline Platform& Get() { return Platform::Get(); }

}  // namespace platform
