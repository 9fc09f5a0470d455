#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/real/RealPlatform.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/null/NullPlatform.h"
#include "platform/real/RealClock.h"
#include "platform/seams/FrameCapture.h"
#include "platform/record/RecordFormat.h"
#include "platform/record/RecordPlatform.h"
#include "platform/record/ReplayPlatform.h"
#include "platform/real/RealFiles.h"
#include "platform/real/RealSystem.h"
#include "platform/real/RealThreads.h"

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
                    &g_RealFiles, &g_RealSystem, &n.gpu, &n.audio, &n.input};
}
}  // namespace

Platform& Platform::Get() {
    static Platform s_Platform = MakeDefault();
    return s_Platform;
}

namespace {
std::atomic<Files::ReplaceStepHook> g_ReplaceStepHook{nullptr};

void ReplaceStep(EReplaceStep step) {
    if (Files::ReplaceStepHook hook = g_ReplaceStepHook.load()) hook(step);
}

// The folder part of path, "." when it has none.
std::string FolderOf(const char* path) {
    std::string text = path;
    size_t slash = text.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? text.substr(0, 1) : text.substr(0, slash);
}
}  // namespace

void Files::SetReplaceStepHook(ReplaceStepHook hook) { g_ReplaceStepHook = hook; }

bool Files::ReplaceFile(const char* path, const void* data, int64_t size) {
    if (!path || !*path || size < 0 || (size > 0 && !data)) return false;
    // One fixed name beside the file, always made new: opened over what has the name, a
    // link planted there would have the bytes written wherever it points, and the rename
    // would then make the save path that link. What has the name (a temporary a crash
    // left, or a link) goes first; removing a link leaves what it points to alone.
    std::string temporary = std::string(path) + ".tmp";
    Remove(temporary.c_str());
    FileHandle* file = Open(temporary.c_str(), FILE_WRITE | FILE_NEW);
    if (!file) return false;
    ReplaceStep(REPLACE_TEMP_OPENED);
    const char* bytes = static_cast<const char*>(data);
    int64_t half = size / 2;
    bool written = Write(file, bytes, half) == half;
    if (written) ReplaceStep(REPLACE_TEMP_PART_WRITTEN);
    written = written && Write(file, bytes + half, size - half) == size - half && Sync(file);
    Close(file);
    if (!written) {
        Remove(temporary.c_str());
        return false;
    }
    ReplaceStep(REPLACE_TEMP_SYNCED);
    if (!Rename(temporary.c_str(), path)) {
        Remove(temporary.c_str());
        return false;
    }
    ReplaceStep(REPLACE_RENAMED);
    // The new file is in place; a folder that cannot be synced only risks the rename
    // being undone by a power cut, which still leaves the old file whole.
    SyncFolder(FolderOf(path).c_str());
    return true;
}

void Platform::UseNull() {
    NullPlatform& n = NullPlatform::Get();
    Get() = Platform{&n.window, &n.events, &n.messageBoxes, &g_RealThreads, &n.clock,
                     &n.files, &n.system, &n.gpu, &n.audio, &n.input};
}

// ---------------------------------------------------------------- record and replay

namespace {
// Never destroyed: detached worker threads may still call through them at exit.
RecordPlatform* g_pRecord = nullptr;
ReplayPlatform* g_pReplay = nullptr;
std::string g_RecordPath;
std::string g_SessionError;
}  // namespace

void SetSessionError(const std::string& why) { g_SessionError = why; }

bool Platform::UseRecord(const char* path) {
    if (!path || !*path) {
        g_SessionError = "no file to record into";
        return false;
    }
    // Made now, so that a run is not played in vain for a file that cannot be written.
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        g_SessionError = std::string("cannot create the recording ") + path;
        return false;
    }
    std::fclose(file);
    g_RecordPath = path;
    g_pRecord = new RecordPlatform(Get());
    Get() = g_pRecord->Backends();
    return true;
}

bool Platform::UseReplay(const char* path) {
    Recording recording;
    if (!path || !ReadRecordingFile(path, &recording, &g_SessionError)) return false;
    g_pReplay = new ReplayPlatform(Get(), std::move(recording));
    Get() = g_pReplay->Backends();
    return true;
}

bool Platform::EndSession() {
    if (g_pRecord) return g_pRecord->Save(g_RecordPath.c_str(), &g_SessionError);
    if (g_pReplay) return g_pReplay->Finish(&g_SessionError);
    return true;
}

bool Platform::UseFrameCapture(int32_t frame, const char* path) {
    if (frame < 1 || !path || !*path) {
        g_SessionError = "a frame capture needs a frame number from 1 and a file";
        return false;
    }
    // Never destroyed, like the other wrapping back ends.
    Get().gpu = new CapturingGpu(*Get().gpu, frame, path);
    return true;
}

bool Platform::UseRequestedCaptures(const char* prefix) {
    if (!prefix || !*prefix) {
        g_SessionError = "requested captures need a file name prefix";
        return false;
    }
    Get().gpu = new CapturingGpu(*Get().gpu, prefix);
    return true;
}

const char* Platform::SessionError() { return g_SessionError.c_str(); }

}  // namespace platform
