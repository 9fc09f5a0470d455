#pragma once
// The thin layer between the engine and the operating system. Everything above
// src/platform reaches the machine only through these interfaces; each has a real
// back end and a null twin for headless tests (see Platform::UseNull). Include the
// header of the interface a file uses (platform/Files.h, platform/Window.h, ...).
#include <cstdint>

namespace platform {

class Window;
class EventLoop;
class MessageBoxes;
class Threads;
class Clock;
class Files;
class System;
class Gpu;
class Audio;
class Input;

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
    Input* input;

    static Platform& Get();
    // Real devices: SDL window, events and input, OpenGL, OpenAL, POSIX files and threads.
    static void UseReal();
    // No window, no GPU, no sound; input fed by the test; a manual clock; files and
    // threads stay real.
    static void UseNull();

    // Record and replay (RecordPlatform.h, ReplayPlatform.h) over the back ends chosen
    // before. Call them on the main thread of the run. UseRecord fails when the file
    // cannot be made, UseReplay when it is not a whole recording.
    static bool UseRecord(const char* path);
    static bool UseReplay(const char* path);
    // Writes the recording, or checks that the replay used all of it and never left it.
    // True when it did, or when neither runs.
    static bool EndSession();
    // Writes the pixels of the a_i32Frame-th presented frame (from 1) to a PNG file at
    // path; a test seam over whichever GPU back end is in use.
    static bool UseFrameCapture(int32_t frame, const char* path);
    // Writes the frames the key script asks for (its "Capture" lines) to <prefix><n>.png.
    static bool UseRequestedCaptures(const char* prefix);
    // Key presses read once a frame from a file or FIFO of key lines (KeyScript.h), fed
    // to the real event loop as if typed; false when the path cannot be opened.
    static bool UseKeyScript(const char* path);
    // Why UseRecord, UseReplay, UseFrameCapture, UseRequestedCaptures, UseKeyScript or
    // EndSession failed.
    static const char* SessionError();
};

inline Platform& Get() { return Platform::Get(); }

}  // namespace platform
