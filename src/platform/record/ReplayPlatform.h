#pragma once
// The replay back end: gives the main thread the answers of a recording, in the same
// order, over other back ends that still do the work (the window, the GPU, files,
// threads). Each lock and semaphore is taken by the main thread and the other threads
// in the recorded order, so a worker's result reaches the main thread in the frame it
// did when recorded. When the run asks for something else than the recording holds,
// or for more, the replay stops answering from the recording, says where the run went
// another way, and ends the run: every later poll of the message queue is WM_QUIT.
#include <chrono>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/record/RecordFormat.h"

namespace platform {

class ReplayPlatform {
public:
    // The calling thread is the main thread of the run.
    ReplayPlatform(const Platform& inner, Recording recording);
    ~ReplayPlatform();
    ReplayPlatform(const ReplayPlatform&) = delete;
    ReplayPlatform& operator=(const ReplayPlatform&) = delete;

    // The replay back ends, to install with Platform::Get() = Backends().
    const Platform& Backends() const;

    // How long a thread waits for its recorded turn at a lock or semaphore, or for a
    // result the recording had, before the replay gives up as diverged.
    void SetWaitLimit(std::chrono::milliseconds limit);

    bool HasDiverged() const;
    // Where and how the run left the recording; empty while it has not.
    std::string Divergence() const;
    // True when the run asked for exactly what was recorded; otherwise false with the
    // divergence, or with what the recording still held when the run ended.
    bool Finish(std::string* error) const;
    // Calls of the recording given out so far, and frames (polls that found no message).
    size_t CallsUsed() const;
    uint64_t Frames() const;

    struct Parts;

private:
    std::unique_ptr<Parts> m_pParts;
};

}  // namespace platform
