/*
 * Specialises the timed gesture for two actions that must be active in the same update. The base
 * class runs the states and calls IsInputSatisfied and IsWrongInput here; Load adds the two
 * actions and their shared state range to the base record.
 */
#include "devices/input/blocks/actions/CKInputBlockDoubleAction.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(CKInputBlockDoubleAction);

namespace {
constexpr const char* kDoubleRecord = "CKInputBlockDoubleAction";
}  // namespace

// A range of 255 to 255 accepts only a state byte of 255 until Load or the setters widen it.
CKInputBlockDoubleAction::CKInputBlockDoubleAction()
    : m_i32FirstAction(-1), m_i32SecondAction(-1), m_ui8MinState(255), m_ui8MaxState(255) {}

int CKInputBlockDoubleAction::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    ActionRecord record;
    if (!ReadActionRecord(a_pStream, kDoubleRecord, record)) return kInputBlockLoadFailed;
    const uint32_t ui32Before = RecordRefusalCount();
    const int32_t i32First = a_pStream->ReadI32();
    const int32_t i32Second = a_pStream->ReadI32();
    const uint8_t ui8Min = a_pStream->ReadU8();
    const uint8_t ui8Max = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, kDoubleRecord, ui32Before)) return kInputBlockLoadFailed;
    // Nothing is committed until the tail has been read whole, so a refused record leaves the
    // block unchanged.
    ApplyActionRecord(record);
    m_i32FirstAction = i32First;
    m_i32SecondAction = i32Second;
    m_ui8MinState = ui8Min;
    m_ui8MaxState = ui8Max;
    return 1;
}

bool CKInputBlockDoubleAction::IsInputSatisfied() {
    // Each action is tested on its own, so with kAnalog one may pass by state byte and the other
    // by analogue value.
    return IsActionInRange(m_i32FirstAction, m_ui8MinState, m_ui8MaxState) &&
           IsActionInRange(m_i32SecondAction, m_ui8MinState, m_ui8MaxState);
}

bool CKInputBlockDoubleAction::IsWrongInput() {
    // The exclusive test replaces the forbidden list; the two are not combined.
    if (!(m_ui8Flags & kExclusive)) return CKInputBlockAction::IsWrongInput();
    return IsForeignActionPressed(m_i32FirstAction, m_i32SecondAction);
}
