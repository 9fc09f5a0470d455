#include "platform/Platform.h"

#include "platform/NullPlatform.h"
#include "platform/RealClock.h"
#include "platform/RealFiles.h"
#include "platform/RealSystem.h"
#include "platform/RealThreads.h"

namespace platform {

namespace {
RealThreads g_RealThreads;
RealClock g_RealClock;
RealFiles g_RealFiles;
RealSystem g_RealSystem;

// Before a back end is chosen (static initialisers run engine code): real threads,
// clock, files and system; no window, GPU or sound.
Platform MakeDefault() {
    NullPlatform& n = NullPlatform::Get();
    return Platform{&n.window, &n.events, &n.messageBoxes, &g_RealThreads, &g_RealClock,
                    &g_RealFiles, &g_RealSystem, &n.gpu, &n.audio};
}
}  // namespace

Platform& Platform::Get() {
    static Platform s_Platform = MakeDefault();
    return s_Platform;
}

void Platform::UseNull() {
    NullPlatform& n = NullPlatform::Get();
    Get() = Platform{&n.window, &n.events, &n.messageBoxes, &g_RealThreads, &n.clock,
                     &n.files, &n.system, &n.gpu, &n.audio};
}

}  // namespace platform
