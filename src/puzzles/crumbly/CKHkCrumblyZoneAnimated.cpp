#include "puzzles/crumbly/CKHkCrumblyZoneAnimated.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "core/structure/GameStructureLists.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"

K_REGISTER_CLASS(CKHkCrumblyZoneAnimated);

int CKHkCrumblyZoneAnimated::Load(CKStream* a_pStream, int a_iKind) {
    const int iZone = CKHkCrumblyZone::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iZone;
    CAnimationDictionary* pAnimations = nullptr;
    gamelists::ReadRef(a_pStream, &pAnimations);
    const float fSpeed = a_pStream->ReadF32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "animated crumbly zone", "cut short, or an animation list of another kind");
    if (!std::isfinite(fSpeed))
        return RefuseRecord(a_pStream, "animated crumbly zone", "an animation speed that is not a finite number");
    m_pModelAnimations = pAnimations;
    m_fModelAnimationSpeed = fSpeed;
    return iZone;
}

int CKHkCrumblyZoneAnimated::Save(CKStream* a_pStream, int a_iKind) {
    CKHkCrumblyZone::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    StreamWriteObjectRef(a_pStream, m_pModelAnimations);
    a_pStream->WriteF32(m_fModelAnimationSpeed);
    return 1;
}

void CKHkCrumblyZoneAnimated::StartOwnAnimation(uint8_t a_ui8Animation) {
    m_ui8ModelAnimation = a_ui8Animation;
    auto* pModel = dynamic_cast<CAnimatedNode*>(m_pIntactModel);
    const KitAnimation* pAnimation = pModel && m_pModelAnimations ? m_pModelAnimations->GetAnimation(a_ui8Animation) : nullptr;
    if (pAnimation) pModel->SetAnimation(pAnimation, 0.0f);
}

void CKHkCrumblyZoneAnimated::OnActivate() {
    CKHkCrumblyZone::OnActivate();
    if (!IsIntact() || !dynamic_cast<CAnimatedNode*>(m_pIntactModel)) return;
    m_ui8RequestedModelAnimation = 0;
    StartOwnAnimation(0);
}

void CKHkCrumblyZoneAnimated::Update(CKTimer* a_pFrame) {
    CKHkCrumblyZone::Update(a_pFrame);
    auto* pModel = dynamic_cast<CAnimatedNode*>(m_pIntactModel);
    if (!a_pFrame || !IsIntact() || !pModel) return;
    const float fDelta = a_pFrame->GetDelta(0) * m_fModelAnimationSpeed;
    if (!std::isfinite(fDelta)) return;
    // The zone's request (a damage shake asks for the second animation) is followed here.
    m_ui8RequestedModelAnimation = m_ui8RequestedAnimation;
    if (m_ui8RequestedModelAnimation != m_ui8ModelAnimation) {
        StartOwnAnimation(m_ui8RequestedModelAnimation);
        return;
    }
    if (m_ui8ReturnToFirst && m_ui8ModelAnimation == 1 && pModel->IsAnimationEnding(fDelta)) m_ui8RequestedAnimation = 0;
    pModel->AdvanceAnimationTime(fDelta);
}
