/*
 * Specialises the timed gesture for one action, whose state byte or analogue value decides whether
 * the input is present. The base state machine calls IsInputSatisfied and IsWrongInput, while
 * IsPressed answers directly from the input source without touching gesture state.
 */
#include "devices/input/blocks/actions/CKInputBlockSingleAction.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(CKInputBlockSingleAction);

namespace {
constexpr const char* kSingleRecord = "CKInputBlockSingleAction";
}  // namespace

CKInputBlockSingleAction::CKInputBlockSingleAction() : m_i32Action(-1), m_ui8MinState(255), m_ui8MaxState(255) {}

int CKInputBlockSingleAction::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds report success without reading from the stream.
    if (a_iKind != 0) return 1;
    ActionRecord record;
    if (!ReadActionRecord(a_pStream, kSingleRecord, record)) return kInputBlockLoadFailed;
    const uint32_t ui32Before = RecordRefusalCount();
    const int32_t i32Action = a_pStream->ReadI32();
    const uint8_t ui8Min = a_pStream->ReadU8();
    const uint8_t ui8Max = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, kSingleRecord, ui32Before)) return kInputBlockLoadFailed;
    // The base part is applied only once the action and range have also been read, so a refusal
    // changes no field.
    ApplyActionRecord(record);
    m_i32Action = i32Action;
    m_ui8MinState = ui8Min;
    m_ui8MaxState = ui8Max;
    return 1;
}

bool CKInputBlockSingleAction::IsPressed() {
    CKInputGraphSource* pSource = GetSource();
    const uint32_t ui32Action = static_cast<uint32_t>(m_i32Action);
    const uint8_t ui8State = pSource->IsActionDown(ui32Action, m_ui8Player);
    // kAnalog is not consulted here, so a block that refuses analogue input in IsInputSatisfied
    // can still count as pressed.
    return (m_ui8MinState <= ui8State && ui8State <= m_ui8MaxState) ||
           pSource->GetActionValue(ui32Action, m_ui8Player) > 0.0f;
}

uint16_t CKInputBlockSingleAction::GetPromptGlyph() {
    const uint16_t ui16Glyph = CKInputBlockAction::GetPromptGlyph();
    // A prompt code takes precedence; the source is asked only when the base has no glyph and an
    // action is set.
    if (ui16Glyph != kUnknownGlyph || m_i32Action == -1) return ui16Glyph;
    return GetSource()->GetActionGlyph(m_ui8Player, m_i32Action);
}

bool CKInputBlockSingleAction::IsInputSatisfied() { return IsActionInRange(m_i32Action, m_ui8MinState, m_ui8MaxState); }

bool CKInputBlockSingleAction::IsWrongInput() {
    if (!(m_ui8Flags & kExclusive)) return CKInputBlockAction::IsWrongInput();
    // The helper excludes two actions, so the same one is passed twice.
    return IsForeignActionPressed(m_i32Action, m_i32Action);
}
