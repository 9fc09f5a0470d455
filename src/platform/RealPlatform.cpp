#include "platform/RealPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/RealAudio.h"
#include "platform/RealClock.h"
#include "platform/RealEventLoop.h"
#include "platform/RealFiles.h"
#include "platform/RealGpu.h"
#include "platform/RealMessageBoxes.h"
#include "platform/RealSystem.h"
#include "platform/RealThreads.h"
#include "platform/RealWindow.h"
#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace platform {

// ---------------------------------------------------------------- quit signals

namespace {
volatile sig_atomic_t g_QuitSignal = 0;

void OnQuitSignal(int) { g_QuitSignal = 1; }
}  // namespace

void InstallQuitSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for the ordered shut-down; the handler then goes back to
    // the default, so a second one ends a shut-down that hangs.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeQuitSignal() {
    if (!g_QuitSignal) return false;
    g_QuitSignal = 0;
    return true;
}

// ---------------------------------------------------------------- single instance

namespace {
std::mutex g_LockFilesLock;
std::map<std::string, int> g_LockFiles;  // path -> descriptor holding the lock

bool IsUsableFolder(const char* path) {
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void AppendSafe(std::string& out, const char* text) {
    for (const char* p = text ? text : ""; *p; ++p) {
        char c = *p;
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
        out += safe ? c : '_';
    }
}
}  // namespace

std::string InstanceLockPath(const char* className, const char* title) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!IsUsableFolder(folder)) folder = std::getenv("TMPDIR");
    if (!IsUsableFolder(folder)) folder = "/tmp";
    std::string path = folder;
    if (path.back() != '/') path += '/';
    AppendSafe(path, className);
    path += '-';
    AppendSafe(path, title);
    path += ".lock";
    return path;
}

bool HoldInstanceLock(const char* className, const char* title) {
    std::string path = InstanceLockPath(className, title);
    std::lock_guard<std::mutex> guard(g_LockFilesLock);
    if (g_LockFiles.count(path)) return true;
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // When no lock file can be made the question cannot be answered; let the game run.
    if (descriptor < 0) return true;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        bool heldElsewhere = errno == EWOULDBLOCK;
        close(descriptor);
        return !heldElsewhere;
    }
    g_LockFiles[path] = descriptor;
    return true;
}

// ---------------------------------------------------------------- GL driver

void KeepGraphicsDriverLoaded() {
    // The handles are dropped on purpose: RTLD_NODELETE keeps the libraries mapped.
    constexpr int kFlags = RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE;
    for (const char* library : {"libGL.so.1", "libEGL.so.1", "libGLX_mesa.so.0", "libEGL_mesa.so.0"})
        dlopen(library, kFlags);
    // Mesa's software driver, which the vendor libraries load by path.
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/dri/", "/usr/lib64/dri/", "/usr/lib/dri/"}) {
        std::string path = std::string(folder) + "swrast_dri.so";
        if (access(path.c_str(), R_OK) == 0 && dlopen(path.c_str(), kFlags)) break;
    }
}

// ---------------------------------------------------------------- the real back ends

namespace {
struct RealBackends {
    RealWindow window;
    RealEventLoop events{window};
    RealMessageBoxes messageBoxes;
    RealThreads threads;
    RealClock clock;
    RealFiles files;
    RealSystem system;
    RealGpu gpu{window};
    RealAudio audio;
};

RealBackends& Backends() {
    // Never destroyed: windows and contexts still open at exit go with the process,
    // not through destructors that run after SDL's own clean-up.
    static RealBackends* s_pBackends = new RealBackends();
    return *s_pBackends;
}
}  // namespace

void Platform::UseReal() {
    InstallQuitSignalHandlers();
    RealBackends& real = Backends();
    Get() = Platform{&real.window, &real.events, &real.messageBoxes, &real.threads, &real.clock,
                     &real.files,  &real.system, &real.gpu,          &real.audio};
}

}  // namespace platform
