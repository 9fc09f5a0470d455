#pragma once
// A small table-driven state machine: each state is a handler that, called every frame
// with phase 0, answers the state to be in next; a different answer leaves the state
// (phase 2) and enters the new one (phase 1). Heroes and characters keep one each.
#include <cstdint>

class CKTimer;

struct CKStateMachine {
    static constexpr uint8_t kNoState = 255;
    enum EPhase : int32_t { PHASE_UPDATE = 0, PHASE_ENTER = 1, PHASE_EXIT = 2 };

    // Owner, frame (null outside a frame: handlers take a null frame on enter and exit),
    // phase, the other state (the one left on enter, the one entered on exit, the current
    // one on update); answers the next state, read on update only.
    using Handler = uint8_t (*)(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

    const Handler* m_pHandlers = nullptr;
    uint8_t m_ui8Current = kNoState;
    uint8_t m_ui8Count = 0;

    void Install(const Handler* a_pHandlers, uint8_t a_ui8Count) {
        m_pHandlers = a_pHandlers;
        m_ui8Count = a_ui8Count;
        m_ui8Current = kNoState;
    }
    // Exits the current state (other: the new one), stores the new state, then enters it
    // (other: the old one), so an exit still sees the old state as current and an enter
    // already sees its own. Asking for the current state exits and enters it again. A
    // state with no handler (255, or beyond the table) is no state: nothing is entered
    // and the machine is left empty. An enter may change state again; the machine ends
    // in the last state asked for. An exit must not.
    void ChangeState(void* a_pOwner, CKTimer* a_pFrame, uint8_t a_ui8State);
    // Runs the current state's update and, when it answers another state, changes to it.
    // A change the update made itself stands when it answers its own state.
    void Update(void* a_pOwner, CKTimer* a_pFrame);
    // Exits the current state (if any; other 255) and leaves the machine empty.
    void Leave(void* a_pOwner, CKTimer* a_pFrame);
    // A reset outside the frame (restart, respawn): leaves the current state and enters
    // a_ui8State, both with a null frame; the enter's other state is 255.
    void ForceState(void* a_pOwner, uint8_t a_ui8State);

    bool HasHandler(uint8_t a_ui8State) const { return m_pHandlers && a_ui8State < m_ui8Count; }
};
