#pragma once
// The message queue over SDL events: SDL events become the window procedure's
// messages; posted messages and the quit message wait in our own queue.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/seams/KeyScript.h"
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
    // Key presses read from a script (KeyScript.h) once a frame, pushed as SDL events so
    // that they take the path of real keys.
    bool OpenKeyScript(const char* path, std::string* why);

private:
    void StepKeyScript();
    bool TakeQueued(WindowMessage* out);
    void Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    RealWindow& m_Windows;
    RealInput* m_pInput;
    std::mutex m_Lock;
    std::condition_variable m_Posted;
    std::deque<WindowMessage> m_Queue;
    std::unique_ptr<KeyScript> m_pKeyScript;
    // Keys tapped last frame, released this frame.
    std::vector<ScriptedKey> m_KeysToRelease;
    std::deque<KeyCommand> m_PendingKeys;  // read, held by a wait
    uint32_t m_ui32WaitFrames = 0;
    int64_t m_i64WaitMs = 0;        // a "Time" wait's game time still to pass
    uint64_t m_ui64LastStepMs = 0;  // when the script last stepped (SDL ticks)
    // The next PeekMessage starts a frame: the last one found nothing more.
    bool m_bFrameStart = true;
};

// Our virtual key of an SDL key code; VKEY_NONE for keys the game has no code for.
uint32_t VirtualKeyFromSdl(int32_t sdlKey);

}  // namespace platform
