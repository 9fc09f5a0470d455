#include "platform/real/RealPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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
#include "platform/real/RealAudio.h"
#include "platform/real/RealClock.h"
#include "platform/real/RealEventLoop.h"
#include "platform/real/RealFiles.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealInput.h"
#include "platform/real/RealMessageBoxes.h"
#include "platform/real/RealSystem.h"
#include "platform/real/RealThreads.h"
#include "platform/real/RealWindow.h"
#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace platform {

// ---------------------------------------------------------------- quit signals

namespace {
volatile sig_atomic_t g_QuitSignal = 0;  // a quit waits to be taken
volatile sig_atomic_t g_QuitAsked = 0;   // the ordered shut-down has been asked for
// When it was asked for, and how long further signals count as the same request. Only
// the handler writes the time (both signals are blocked while it runs); the grace is
// set before the handlers are.
struct timespec g_FirstQuit = {};
int64_t g_GraceNanoseconds = 0;

int64_t NanosecondsBetween(const struct timespec& from, const struct timespec& to) {
    return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 + (to.tv_nsec - from.tv_nsec);
}

void OnQuitSignal(int signalNumber) {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!g_QuitAsked) {
        g_FirstQuit = now;
        g_QuitAsked = 1;
        g_QuitSignal = 1;
        return;
    }
    // Signals close behind the first are the same request sent again (`timeout` signals
    // the program and then its whole group; service managers do alike): the shut-down
    // goes on. One that comes later is someone asking again because the shut-down hangs:
    // it ends the process at once.
    if (NanosecondsBetween(g_FirstQuit, now) < g_GraceNanoseconds) return;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}
}  // namespace

void InstallQuitSignalHandlers(double graceSeconds) {
    g_QuitSignal = 0;
    g_QuitAsked = 0;
    g_GraceNanoseconds = static_cast<int64_t>(graceSeconds * 1e9);
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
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
    RealInput input;
    RealEventLoop events{window, &input};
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

bool Platform::UseKeyScript(const char* path) {
    std::string why;
    if (!path || !*path)
        why = "a key script needs a file";
    else if (Backends().events.OpenKeyScript(path, &why))
        return true;
    SetSessionError(why);
    return false;
}

void Platform::UseReal() {
    InstallQuitSignalHandlers();
    RealBackends& real = Backends();
    Get() = Platform{&real.window, &real.events, &real.messageBoxes, &real.threads, &real.clock,
                     &real.files,  &real.system, &real.gpu,          &real.audio, &real.input};
}

}  // namespace platform
