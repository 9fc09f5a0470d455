#include "ui/pages/CKInterfaceWidget.h"

#include "core/io/CKStream.h"
#include "core/runtime/CKTimer.h"
#include "graphics/GraphicsLoadErrors.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/pages/CKMenuBase.h"
#include "ui/pages/PageReferences.h"

namespace {
// The interface runs on the clock channel that the time scale does not touch, so pages
// keep their pace in slow motion.
constexpr int kInterfaceChannel = 1;
}  // namespace

CKInterfaceWidget::CKInterfaceWidget() = default;

float CKInterfaceWidget::FrameTime(CKTimer* a_pFrame) {
    return a_pFrame ? a_pFrame->GetDelta(kInterfaceChannel) : 0.0f;
}

int CKInterfaceWidget::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const float fPress = a_pStream->ReadF32();
    uint8_t aui8Neighbours[4];
    for (int i = 3; i >= 0; --i) aui8Neighbours[i] = a_pStream->ReadU8();
    CKMenuBase* pOwner = ReadPageReference<CKMenuBase>(a_pStream);
    CFlashHotSpot* pHotSpot = ReadPageReference<CFlashHotSpot>(a_pStream);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "interface widget", "short read or a reference of the wrong kind");
        return 1;
    }
    m_ui8Flags = ui8Flags;
    m_fPressDuration = fPress;
    for (int i = 0; i < 4; ++i) m_aui8Neighbours[i] = aui8Neighbours[i];
    m_pOwner = pOwner;
    m_pHotSpot = pHotSpot;
    return 1;
}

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
    m_Alpha.m_fTarget = a_fTarget;
    m_Alpha.m_fSpeed = a_fRate;
    if (a_bImmediate) m_Alpha.m_fValue = a_fTarget;
    Show();
    ApplyAlpha(a_bImmediate);
}

void CKInterfaceWidget::SetObjectOffset(CObject2dBase* a_pObject, float a_fX, float a_fY) {
    if (!a_pObject || !m_pHotSpot || !m_pHotSpot->m_pObjects) return;
    for (uint32_t i = m_pHotSpot->m_ui32ObjectCount; i-- > 0;) {
        CFlashHotSpot::SObjectRecord& rRecord = m_pHotSpot->m_pObjects[i];
        if (rRecord.m_pObject != a_pObject) continue;
        rRecord.m_afOffset[0] = a_fX;
        rRecord.m_afOffset[1] = a_fY;
        return;
    }
}
