#pragma once
// Pads through SDL's game controllers, mouse and keyboard through SDL's events. The
// window's event pump hands every SDL event to OnEvent (RealEventLoop::Translate), so
// nothing pumps twice; what arrives waits here until the engine asks.
#include <deque>
#include <mutex>

#include "platform/Input.h"

union SDL_Event;
struct _SDL_GameController;

namespace platform {

class RealInput : public Input {
public:
    ~RealInput() override;

    bool Open() override;
    void Close() override;
    bool GetPad(int32_t slot, PadState* out) override;
    uint32_t PadChanges() override;
    bool Rumble(int32_t slot, uint16_t low, uint16_t high, uint32_t durationMs) override;
    bool HasFocus() override;
    void TakeMouse(MouseState* out) override;
    bool TakeKey(KeyEvent* out) override;

    // Called by the event pump with each SDL event, on the main thread.
    void OnEvent(const SDL_Event& event);

    // Keys waiting beyond this are dropped, oldest first: nobody is reading them.
    static constexpr size_t kMaxQueuedKeys = 512;

private:
    struct Slot {
        _SDL_GameController* controller = nullptr;
        int32_t instance = -1;  // SDL joystick instance id
        PadState state;         // all but the controls, read live
    };

    // Puts the controller of SDL device index into the first free slot, unless it is in one.
    void Attach(int deviceIndex);
    void Detach(int32_t instance);
    void CloseSlots();

    std::mutex m_Lock;
    bool m_bOpen = false;
    bool m_bPads = false;  // SDL's game controller subsystem is ours
    Slot m_aSlots[kPadSlots];
    uint32_t m_ui32PadChanges = 0;
    uint32_t m_ui32Attachments = 0;

    bool m_bFocus = false;
    MouseState m_Mouse;
    uint32_t m_ui32MouseWindow = 0;  // SDL window id of the last motion
    bool m_bMouseLeft = true;
    std::deque<KeyEvent> m_Keys;
};

}  // namespace platform
