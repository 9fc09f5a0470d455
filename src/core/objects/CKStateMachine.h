#pragma once
// A small table-driven state machine: each state is a handler that, called every frame
// with phase 0, answers the state to be in next; a different answer leaves the state
// (phase 2) and enters the new one (phase 1). Heroes and characters keep one each.
#include <cstdint>

class CKTimer;

struct CKStateMachine {
    static constexpr uint8_t kNoState = 255;
    enum EPhase : int32_t { PHASE_UPDATE = 0, PHASE_ENTER = 1, PHASE_EXIT = 2 };

    // Owner, frame, phase, the other state (the one left on enter, the one entered on
    // exit, the current one on update); answers the next state.
    using Handler = uint8_t (*)(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

    const Handler* m_pHandlers = nullptr;
    uint8_t m_ui8Current = kNoState;
    uint8_t m_ui8Count = 0;

    void Install(const Handler* a_pHandlers, uint8_t a_ui8Count) {
        m_pHandlers = a_pHandlers;
        m_ui8Count = a_ui8Count;
        m_ui8Current = kNoState;
    }
    // Exit the current state (unless none), store the new one, enter it. A state outside
    // the table leaves the machine in no state.
    void ChangeState(void* a_pOwner, CKTimer* a_pFrame, uint8_t a_ui8State);
    // Runs the current state's update and changes to the state it answers.
    void Update(void* a_pOwner, CKTimer* a_pFrame);
    // Leaves the current state (if any) without entering another.
    void Leave(void* a_pOwner, CKTimer* a_pFrame);
};
