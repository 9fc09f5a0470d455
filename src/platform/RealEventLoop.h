#pragma once
// The message queue over SDL events: SDL events become the window procedure's
// messages; posted messages and the quit message wait in our own queue.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "platform/Window.h"

union SDL_Event;

namespace platform {

class RealInput;
class RealWindow;

class RealEventLoop : public EventLoop {
public:
    // input, when given, hears every SDL event the loop pumps.
    explicit RealEventLoop(RealWindow& windows, RealInput* input = nullptr) : m_Windows(windows), m_pInput(input) {}

    bool PeekMessage(WindowMessage* out) override;
    void GetMessage(WindowMessage* out) override;
    void PostMessage(const WindowMessage& message) override;
    void PostQuitMessage(int exitCode) override;
    intptr_t DispatchMessage(const WindowMessage& message) override;
    intptr_t DefWindowProc(const WindowMessage& message) override;
    void SendSyntheticKey(uint32_t virtualKey, bool down) override;

    // Appends the messages one SDL event stands for.
    void Translate(const SDL_Event& event);

private:
    bool TakeQueued(WindowMessage* out);
    void Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    RealWindow& m_Windows;
    RealInput* m_pInput;
    std::mutex m_Lock;
    std::condition_variable m_Posted;
    std::deque<WindowMessage> m_Queue;
};

// Our virtual key of an SDL key code; VKEY_NONE for keys the game has no code for.
uint32_t VirtualKeyFromSdl(int32_t sdlKey);

}  // namespace platform
