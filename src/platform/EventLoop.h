#pragma once
// The window message queue of the main thread.
#include <cstdint>

#include "platform/Window.h"

namespace platform {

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

}  // namespace platform
