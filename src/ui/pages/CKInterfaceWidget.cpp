/*
 * Reads the part of a record that is common to page widgets, keeps their flag bits, position and
 * transparency, and works out display states from requests. Loading runs in two steps,
 * ReadBaseRecord into a local record and TakeBaseRecord into the fields, so a refused record
 * changes nothing. Open resets the shared bits and goes through SetPosition and SetAlpha, which
 * end in the overrides of the derived widget.
 */
#include "ui/pages/CKInterfaceWidget.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/runtime/CKTimer.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/pages/CKMenuBase.h"

namespace {
// The interface runs on the clock channel that the time scale does not touch, so pages
// keep their pace in slow motion.
constexpr int kInterfaceChannel = 1;
}  // namespace

CKInterfaceWidget::CKInterfaceWidget() = default;

float CKInterfaceWidget::FrameTime(CKTimer* a_pFrame) {
    return a_pFrame ? a_pFrame->GetDelta(kInterfaceChannel) : 0.0f;
}

// Returns 1 even when the record is refused; the failure shows only as the mark on the stream.
int CKInterfaceWidget::Load(CKStream* a_pStream, int a_iKind) {
    SBaseRecord record;
    if (ReadBaseRecord(a_pStream, a_iKind, &record)) TakeBaseRecord(record);
    return 1;
}

bool CKInterfaceWidget::ReadBaseRecord(CKStream* a_pStream, int a_iKind, SBaseRecord* a_pRecord) {
    // Other kinds succeed with m_bPresent still false, which makes TakeBaseRecord leave the fields
    // alone.
    if (a_iKind != 0) return true;
    a_pRecord->m_ui8Flags = a_pStream->ReadU8();
    a_pRecord->m_fPressDuration = a_pStream->ReadF32();
    for (int i = 3; i >= 0; --i) a_pRecord->m_aui8Neighbours[i] = a_pStream->ReadU8();
    a_pRecord->m_pOwner = StreamReadRef<CKMenuBase>(a_pStream);
    a_pRecord->m_pHotSpot = StreamReadRef<CFlashHotSpot>(a_pStream);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "interface widget", "short read or a reference of the wrong kind");
        return false;
    }
    a_pRecord->m_bPresent = true;
    return true;
}

void CKInterfaceWidget::TakeBaseRecord(const SBaseRecord& a_Record) {
    if (!a_Record.m_bPresent) return;
    m_ui8Flags = a_Record.m_ui8Flags;
    m_fPressDuration = a_Record.m_fPressDuration;
    for (int i = 0; i < 4; ++i) m_aui8Neighbours[i] = a_Record.m_aui8Neighbours[i];
    m_pOwner = a_Record.m_pOwner;
    m_pHotSpot = a_Record.m_pHotSpot;
}

// The hold bit survives because it comes from the record. The shown bit is not touched here, but
// SetAlpha calls Show.
void CKInterfaceWidget::Open(bool) {
    m_ui8Flags &= uint8_t(~(FLAG_LIVE | FLAG_DISABLED | FLAG_SKIP));
    m_ui8Flags |= FLAG_ANIMATING;
    SetPosition(0.0f, 0.0f);
    SetAlpha(1.0f, 1.0f, true);
}

void CKInterfaceWidget::Close() { m_ui8Flags &= uint8_t(~(FLAG_LIVE | FLAG_DISABLED)); }

void CKInterfaceWidget::Update(CKTimer*) { m_ui8Flags |= FLAG_LIVE; }

void CKInterfaceWidget::SetPosition(float a_fX, float a_fY) {
    m_vPosition.x = a_fX;
    m_vPosition.y = a_fY;
}

void CKInterfaceWidget::SetDisabled(bool a_bDisabled) {
    m_ui8Flags = a_bDisabled ? uint8_t(m_ui8Flags | FLAG_DISABLED) : uint8_t(m_ui8Flags & ~FLAG_DISABLED);
}

void CKInterfaceWidget::SetAlpha(float a_fTarget, float a_fRate, bool a_bImmediate) {
    // Target and speed are set before Show and ApplyAlpha, so the overrides already see the new
    // values.
    m_Alpha.m_fTarget = a_fTarget;
    m_Alpha.m_fSpeed = a_fRate;
    if (a_bImmediate) m_Alpha.m_fValue = a_fTarget;
    Show();
    ApplyAlpha(a_bImmediate);
}

void CKInterfaceWidget::SetObjectOffset(CObject2dBase* a_pObject, float a_fX, float a_fY) {
    if (!a_pObject || !m_pHotSpot || !m_pHotSpot->m_pObjects) return;
    // Only the match nearest the end is changed, even if the object has several records.
    for (uint32_t i = m_pHotSpot->m_ui32ObjectCount; i-- > 0;) {
        CFlashHotSpot::SObjectRecord& rRecord = m_pHotSpot->m_pObjects[i];
        if (rRecord.m_pObject != a_pObject) continue;
        rRecord.m_afOffset[0] = a_fX;
        rRecord.m_afOffset[1] = a_fY;
        return;
    }
}

uint8_t CKInterfaceWidget::RequestedState(uint8_t a_ui8Request, uint8_t a_ui8Pressed) const {
    const bool bDisabled = IsDisabled();
    switch (a_ui8Request) {
        case CKMenuBase::REQUEST_DESELECT:
            return bDisabled ? 1 : 0;
        case CKMenuBase::REQUEST_PRESS:
            return bDisabled ? 3 : a_ui8Pressed;
        case CKMenuBase::REQUEST_SELECT:
            return bDisabled ? 3 : 2;
        default:
            return kNoState;
    }
}

// Disabling loses a pressed state: with five states, 4 becomes 3 when disabled, and enabling again
// gives 2, not 4. The initial 255 falls through to kNoState.
uint8_t CKInterfaceWidget::StateWithDisabled(uint8_t a_ui8State, bool a_bDisabled, uint8_t a_ui8StateCount) {
    if (a_ui8State <= 1) return a_bDisabled ? 1 : 0;
    if (a_ui8State <= 3) return a_bDisabled ? 3 : 2;
    if (a_ui8State < a_ui8StateCount) return a_bDisabled ? 3 : a_ui8State;
    return kNoState;  // not opened yet
}
