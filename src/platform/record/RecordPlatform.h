#pragma once
// The record back end: wraps other back ends (the real ones, or the null ones in tests)
// and keeps every answer they give the main thread, in order: window messages, clock
// readings, window and desktop sizes, language, display, device probes, timed waits.
// It also keeps, for each lock and semaphore, the order in which the main thread and
// the other threads took it, so that a replay can hand a worker's results to the main
// thread in the same frame. Answers given to other threads pass through unrecorded.
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/record/RecordFormat.h"

namespace platform {

class RecordPlatform {
public:
    // The calling thread is the main thread of the run.
    explicit RecordPlatform(const Platform& inner);
    ~RecordPlatform();
    RecordPlatform(const RecordPlatform&) = delete;
    RecordPlatform& operator=(const RecordPlatform&) = delete;

    // The recording back ends, to install with Platform::Get() = Backends().
    const Platform& Backends() const;
    // What was recorded so far.
    Recording Snapshot() const;
    bool Save(const char* path, std::string* error) const;

    struct Parts;

private:
    std::unique_ptr<Parts> m_pParts;
};

}  // namespace platform
