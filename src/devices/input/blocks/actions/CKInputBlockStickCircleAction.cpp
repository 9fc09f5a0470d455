/*
 * Specialises the timed gesture for turning a stick, counting steps between neighbouring diagonal
 * quadrants. IsInputSatisfied is more than a query: through TestQuadrant it records the last
 * quadrant and moves the signed turn counter, which UpdateHold compares with the required turns.
 * Start forgets the last quadrant, and OnHoldBegins zeroes the counter when turning begins.
 */
#include "devices/input/blocks/actions/CKInputBlockStickCircleAction.h"

#include <cstdlib>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(CKInputBlockStickCircleAction);

namespace {
constexpr const char* kStickRecord = "CKInputBlockStickCircleAction";
// The quadrant a clockwise (counter-clockwise) step comes from, by destination.
constexpr int32_t kClockwiseFrom[4] = {2, 0, 3, 1};
// Indexed like the table above: quadrant 0 (down-left) is entered clockwise from 2 (down-right)
// and counter-clockwise from 1 (up-left).
constexpr int32_t kCounterClockwiseFrom[4] = {1, 3, 0, 2};
constexpr int32_t kOpposite[4] = {3, 2, 1, 0};
// The horizontal and vertical command of each quadrant (0 left, 1 right, 2 up, 3 down).
constexpr int32_t kQuadrantCommands[4][2] = {{0, 3}, {0, 2}, {1, 3}, {1, 2}};
}  // namespace

CKInputBlockStickCircleAction::CKInputBlockStickCircleAction()
    : m_i32Stick(0), m_i32Direction(CLOCKWISE), m_ui8RequiredTurns(0), m_i32LastQuadrant(kNoQuadrant), m_i8TurnCounter(0) {}

int CKInputBlockStickCircleAction::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    ActionRecord record;
    if (!ReadActionRecord(a_pStream, kStickRecord, record)) return kInputBlockLoadFailed;
    const uint32_t ui32Before = RecordRefusalCount();
    const int32_t i32Stick = a_pStream->ReadI32();
    const int32_t i32Direction = a_pStream->ReadI32();
    const uint8_t ui8Turns = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, kStickRecord, ui32Before)) return kInputBlockLoadFailed;
    ApplyActionRecord(record);
    m_i32Stick = i32Stick;
    m_i32Direction = i32Direction;
    m_ui8RequiredTurns = ui8Turns;
    m_i32LastQuadrant = kNoQuadrant;
    m_i8TurnCounter = 0;
    return 1;
}

void CKInputBlockStickCircleAction::Start() {
    m_i32LastQuadrant = kNoQuadrant;
    CKInputBlockAction::Start();
}

void CKInputBlockStickCircleAction::UpdateHold() {
    // The counter is negative for counter-clockwise steps, hence the absolute value. It is tested
    // before the stick is sampled, so the step that completes the count succeeds on the next
    // update; 0 required turns succeed at once.
    if (std::abs(int(m_i8TurnCounter)) >= m_ui8RequiredTurns) {
        StoreProgress();
        Succeed();
    } else if (!IsInputSatisfied()) {
        StoreProgress();
        Fail();
    } else if (IsWrongInput()) {
        Fail();
    }
}

bool CKInputBlockStickCircleAction::IsQuadrantHeld(int32_t a_i32Quadrant) {
    // Any other stick index holds no quadrant, so the counter never moves.
    if (m_i32Stick != 0 && m_i32Stick != 1) return false;
    CKInputGraphSource* pSource = GetSource();
    for (int32_t i32Command : kQuadrantCommands[a_i32Quadrant])
        if (pSource->GetCommandState(4 * m_i32Stick + i32Command, m_ui8Player) == 0) return false;
    return true;
}

bool CKInputBlockStickCircleAction::TestQuadrant(int32_t a_i32Quadrant) {
    if (!IsQuadrantHeld(a_i32Quadrant)) return true;
    // The first quadrant held is only the starting point and counts no step.
    if (m_i32LastQuadrant < 0 || m_i32LastQuadrant >= kNoQuadrant) {
        m_i32LastQuadrant = a_i32Quadrant;
        return true;
    }
    if (kClockwiseFrom[a_i32Quadrant] == m_i32LastQuadrant) {
        // Refused before m_i32LastQuadrant changes, so the turn can still go on from the old
        // quadrant.
        if (m_i32Direction == COUNTER_CLOCKWISE) return false;
        // Starting down-left, a full clockwise circle visits 1, 3, 2, 0 and adds 4. With a
        // direction that is neither constant, steps back subtract from steps forward.
        m_i8TurnCounter = static_cast<int8_t>(m_i8TurnCounter + 1);
        m_i32LastQuadrant = a_i32Quadrant;
        return true;
    }
    if (kCounterClockwiseFrom[a_i32Quadrant] == m_i32LastQuadrant) {
        if (m_i32Direction == CLOCKWISE) return false;
        m_i8TurnCounter = static_cast<int8_t>(m_i8TurnCounter - 1);
        m_i32LastQuadrant = a_i32Quadrant;
        return true;
    }
    // What remains is the same quadrant, which passes uncounted, or the opposite one, which breaks
    // the turn because a quadrant was skipped.
    return kOpposite[a_i32Quadrant] != m_i32LastQuadrant;
}

bool CKInputBlockStickCircleAction::IsInputSatisfied() {
    for (int32_t q = 0; q < 4; ++q)
        if (!TestQuadrant(q)) return false;
    return true;
}
