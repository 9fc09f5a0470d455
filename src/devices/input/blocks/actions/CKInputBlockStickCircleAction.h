#pragma once
// A stick turned through its four diagonal quadrants in one rotation direction, a number
// of quarter turns. A stick at rest holds no quadrant and so never breaks the turn.
#include "devices/input/blocks/actions/CKInputBlockAction.h"

class CKInputBlockStickCircleAction : public CKInputBlockAction {
    K_DECLARE_CLASS(CKInputBlockStickCircleAction, CKInputBlockAction)
public:
    // Quadrants: down-left, up-left, down-right, up-right; kNoQuadrant before the first.
    static constexpr int32_t kNoQuadrant = 4;
    enum EDirection : int32_t { CLOCKWISE = 0, COUNTER_CLOCKWISE = 1 };  // other values: both

    CKInputBlockStickCircleAction();

    // The action record, then stick, direction, required quarter turns.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    bool IsInputSatisfied() override;

    void SetStick(int32_t a_i32Stick) { m_i32Stick = a_i32Stick; }
    void SetDirection(int32_t a_i32Direction) { m_i32Direction = a_i32Direction; }
    void SetRequiredTurns(uint8_t a_ui8Turns) { m_ui8RequiredTurns = a_ui8Turns; }
    int8_t GetTurnCounter() const { return m_i8TurnCounter; }

    int32_t m_i32Stick;
    int32_t m_i32Direction;
    uint8_t m_ui8RequiredTurns;
    int32_t m_i32LastQuadrant;
    int8_t m_i8TurnCounter;

protected:
    // Turning: no time limit; done once the counter reaches the required turns.
    void UpdateHold() override;
    void OnHoldBegins() override { m_i8TurnCounter = 0; }

private:
    bool IsQuadrantHeld(int32_t a_i32Quadrant);
    // Whether the stick in quadrant a_i32Quadrant keeps the turn going (counting a step).
    bool TestQuadrant(int32_t a_i32Quadrant);
};
