#pragma once
// Process-wide pieces of the real platform: the quit signals, the single-instance lock
// and the tests' hold on the GL driver.
#include <string>

namespace platform {

// SIGINT and SIGTERM only set a flag; the event loop turns it into WM_QUIT, so the
// game shuts down in order. Further signals within graceSeconds of the first are the
// same request and change nothing; a signal after that ends the process at once, for a
// shut-down that hangs. Installing starts afresh: no quit asked for yet.
inline constexpr double kQuitSignalGraceSeconds = 2.0;
void InstallQuitSignalHandlers(double graceSeconds = kQuitSignalGraceSeconds);
// True once per quit request.
bool TakeQuitSignal();

// The second-instance check: true when this process holds the lock of that window
// class and title (taking it when free), false when another process holds it. Once
// taken, the lock is kept until the process ends.
bool HoldInstanceLock(const char* className, const char* title);
// The lock file: under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::string InstanceLockPath(const char* className, const char* title);

// What Platform::SessionError answers, for the seams set up by the real back ends.
void SetSessionError(const std::string& why);

// Keeps the GL libraries and Mesa's driver mapped until exit. The video start-up calls
// it in sanitizer builds: LeakSanitizer must still see the driver's globals at exit,
// after SDL has let the driver go, and ThreadSanitizer's reports must name it.
void KeepGraphicsDriverLoaded();

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kKeepGraphicsDriver = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kKeepGraphicsDriver = true;
#else
inline constexpr bool kKeepGraphicsDriver = false;
#endif
#else
inline constexpr bool kKeepGraphicsDriver = false;
#endif

}  // namespace platform
