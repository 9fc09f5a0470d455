/*
 * While it emits, a ray runs one chain per frame: Update calls TraceLight, which casts the node's
 * beam, picks a target and settles m_vLightEnd and m_pCandidate; beam length, animation time and
 * shaft are then derived from those. Targets are driven step by step: ReceiveLight starts their
 * clock, the contact message offers the light once their delay has run, and Leave takes it back.
 * m_pLitTarget remembers between frames which target is being lit. A ray that is off skips the
 * trace and lets its two beam weights run down.
 */
#include "puzzles/light/CKHkLightRay.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/NodeLooks.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"
#include "puzzles/light/CKLightMecaCpnt.h"

K_REGISTER_CLASS(CKHkLightRay);

namespace {

CAnimatedNode* AsAnimated(CNode* a_pNode) {
    return a_pNode && a_pNode->IsKindOf(CAnimatedNode::kClassId) ? static_cast<CAnimatedNode*>(a_pNode) : nullptr;
}

void StartFirstAnimation(CNode* a_pNode, const CAnimationDictionary* a_pAnims) {
    CAnimatedNode* pAnimated = AsAnimated(a_pNode);
    if (!pAnimated || !a_pAnims) return;
    if (const KitAnimation* pAnimation = a_pAnims->GetAnimation(0)) pAnimated->SetAnimation(pAnimation, 0.0f);
}

// The beam models are authored so that their animation time is the beam's length.
void SetBeamTime(CNode* a_pNode, float a_fLength) {
    CAnimatedNode* pAnimated = AsAnimated(a_pNode);
    if (!pAnimated) return;
    pAnimated->SetAnimationTime(std::clamp(a_fLength, 0.0f, pAnimated->GetAnimationDuration()));
}

// The weight scales the opacity, so 254 at weight 0.5 gives 127. At weight 0 the node is frozen
// instead of being given opacity 0.
void ShowWeighted(CNode* a_pNode, uint8_t a_ui8MaxOpacity, float a_fWeight) {
    if (!a_pNode) return;
    if (a_fWeight > 0.0f)
        SetClumpVisibility(a_pNode, uint8_t(float(a_ui8MaxOpacity) * a_fWeight), true);
    else
        a_pNode->SetFrozen(true);
}

}  // namespace

int CKHkLightRay::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return CKHkLightBase::Load(a_pStream, a_iKind);
    // Built before the first read because it keeps the hook's fields as they stood; Refuse puts
    // them back if a later check fails.
    SLightRecord record(this);
    int iResult = 1;
    if (!ReadLightRecord(a_pStream, "light ray", &record, &iResult)) return iResult;
    auto refuse = [&](const char* a_szWhat) { return record.Refuse(this, a_pStream, "light ray", a_szWhat); };
    CAnimationDictionary *pBeamAnims = nullptr, *pTargetAnims = nullptr;
    CNode* pTargetBeam = nullptr;
    StreamReadRef(a_pStream, &pBeamAnims);
    StreamReadRef(a_pStream, &pTargetAnims);
    StreamReadRef(a_pStream, &pTargetBeam);
    const uint8_t ui8OnStates = a_pStream->ReadU8();
    const uint8_t ui8MaxOpacity = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("short read, or a reference to something of another kind");
    // The shaft's box is stretched by the inverse width.
    if (!(record.m_fBeamWidth > 0.0f)) return refuse("a beam width that is not positive");
    record.Take(this);
    m_pBeamAnims = pBeamAnims;
    m_pTargetBeamAnims = pTargetAnims;
    m_pTargetBeam = pTargetBeam;
    m_ui8OnStates = ui8OnStates;
    m_ui8MaxOpacity = ui8MaxOpacity;
    return 1;
}

// ---------------------------------------------------------------- messages and switches

int CKHkLightRay::TellSource(const CVector3* a_pPoint) {
    if (!m_pSource) return 1;
    CKLightReach reach(a_pPoint);
    return m_pSource->HandleMessage(MSG_LIGHT_REACH, &reach);
}

// The target must not be null. A lit mirror replies to LEFT by sending LEFT back, which clears
// m_pLitTarget through HandleMessage, so callers must not count on that pointer after this call.
void CKHkLightRay::Leave(CKHkLightBase* a_pTarget) {
    a_pTarget->m_bLightArriving = 0;
    a_pTarget->m_fLightStart = 0.0f;
    SendContact(a_pTarget, CKLightContact::LEFT, this);
}

int CKHkLightRay::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_LIGHT_CONTACT: {
            const CKLightContact* pContact = MessageRecord<CKLightContact>(a_pParam);
            if (!pContact || pContact->m_ui8Kind != CKLightContact::LEFT || !m_pLitTarget ||
                pContact->m_pSender != m_pLitTarget)
                break;
            m_pLitTarget = nullptr;
            return 0;
        }
        case MSG_LIGHT_ON:
            SetLightFlag(kEmitting, true);
            if (m_pSource) m_pSource->SetLightFlag(kEmitting, true);
            m_OnActivated.Signal(this);
            return 0;
        case MSG_LIGHT_OFF:
            // The target loses the light as when the beam leaves it, arriving state and all:
            // stages lit toward a light that is gone would otherwise stay lit.
            if (CKHkLightBase* pLit = m_pLitTarget) {
                m_pLitTarget = nullptr;
                Leave(pLit);
            }
            SetLightFlag(kEmitting, false);
            if (m_pSource) m_pSource->SetLightFlag(kEmitting, false);
            m_OnDeactivated.Signal(this);
            return 0;
        default: break;
    }
    return CKHkLightBase::HandleMessage(a_ui16Message, a_pParam);
}

// For a ray without a source, m_ui8OnStates at 1 shines after SetOn(false) and is dark after
// SetOn(true); 3 shines after both, 0 after neither.
void CKHkLightRay::SetOn(bool a_bOn) {
    // A mirror's ray is switched by its mirror alone.
    if (m_pSource)
        SetLightFlag(kEmitting, false);
    else
        SetLightFlag(kEmitting, (m_ui8OnStates & (a_bOn ? kOnWhenOn : kOnWhenOff)) != 0);
}

void CKHkLightRay::ResetRay() {
    m_pLitTarget = nullptr;
    m_pCandidate = nullptr;
    m_fFreeBeamWeight = m_fTargetBeamWeight = 0.0f;
}

void CKHkLightRay::PlaceFromState() {
    ResetLight();
    ResetRay();
}

void CKHkLightRay::OnActivate() {
    CKHkLightBase::OnActivate();
    ResetRay();
    StartFirstAnimation(GetNode(), m_pBeamAnims);
    StartFirstAnimation(m_pTargetBeam, m_pTargetBeamAnims);
}

void CKHkLightRay::OnDeactivate() {
    CKHkLightBase::OnDeactivate();
    if (!Has(kKeepBeamShown) && GetNode()) GetNode()->SetFrozen(true);
    if (m_pLightCpnt) m_pLightCpnt->ReleaseFogBox(this);
}

// ---------------------------------------------------------------- tracing

void CKHkLightRay::TraceLight(float a_fNow) {
    const float fFree = CastLight();
    CKHkLightBase* pTarget = m_pLightCpnt ? m_pLightCpnt->FindLightTarget(this, fFree) : nullptr;
    // Kept apart from m_pLitTarget, which a refusal can clear: Update fades the beams by whether a
    // target is in line, accepted or not.
    m_pCandidate = pTarget;
    if (!pTarget) {
        if (CKHkLightBase* pLit = m_pLitTarget) {
            Leave(pLit);
            TellSource(nullptr);
        }
        m_pLitTarget = nullptr;
        return;
    }
    CVector3 origin{}, up{};
    BeamOrigin(&origin, &up);
    const CVector3 hot = pTarget->HotSpotPosition();
    CVector3 toHot;
    Vector3Subtract(&toHot, &hot, &origin);
    // The end is put on the beam's axis at the hot spot's distance, not on the hot spot, so
    // targets can measure how far the beam misses. A hot spot 10 away and 2 degrees off the axis
    // leaves a gap of about 0.35 to hold against the capture radius.
    Vector3AddScaled(&m_vLightEnd, &origin, &up, Vector3Length(&toHot));

    if (pTarget != m_pLitTarget) {
        if (m_pLitTarget) Leave(m_pLitTarget);
        m_pLitTarget = pTarget;
        // A new target only has its clock started here; even with a delay of 0 the light is
        // offered on a later trace at the earliest.
        pTarget->ReceiveLight(a_fNow);
        return;
    }
    // Offered from start plus delay on, so a start of 10 and a delay of 2 give time 12, and again
    // on later traces while the target stays unlit.
    if (a_fNow - pTarget->m_fLightStart >= pTarget->m_fLightDelay && !pTarget->IsActivated()) {
        const int iAnswer = SendContact(pTarget, CKLightContact::ARRIVED, this);
        if (iAnswer == 0) {
            TellSource(&hot);
        } else if (iAnswer == 1) {
            // The source may agree to force the light on; without a source the target decides.
            const bool bForce = !m_pSource || TellSource(&hot) != 0;
            // A mirror as source answers 0 to the reach message, so its ray does not force.
            // Without a source, a refused force clears m_pLitTarget, and the next trace then
            // treats the target as new and restarts its delay.
            if (bForce && SendContact(pTarget, CKLightContact::FORCED, this) != 0 && !m_pSource)
                m_pLitTarget = nullptr;
        }
    } else if (pTarget->IsActivated()) {
        TellSource(&hot);
    }
}

// ---------------------------------------------------------------- drawing

float CKHkLightRay::BeamLength() const {
    CVector3 origin{}, up{};
    if (!BeamOrigin(&origin, &up)) return 0.0f;
    CVector3 d;
    Vector3Subtract(&d, &origin, &m_vLightEnd);
    return std::min(Vector3Length(&d), m_fRange);
}

void CKHkLightRay::RebuildBeamMatrix() {
    CNode* pNode = GetNode();
    CMatrix* pLocal = pNode->GetModellingMatrix();
    const CVector3 position = pLocal->m_Pos;
    CVector3 up = pLocal->m_Up;
    Vector3Normalize(&up);
    // Rebuilt from position and direction alone, since the width scale below would otherwise pile
    // up: a width of 2 would grow to 4, then 8.
    pLocal->SetIdentity();
    pLocal->m_Pos = position;
    static const CVector3 kAlongZ{0.0f, 0.0f, 1.0f};
    static const CVector3 kAlongX{1.0f, 0.0f, 0.0f};
    // Z serves as the helper axis unless the beam lies within about 26 degrees of it (cosine 0.9);
    // near parallel it could not fix the roll, so X takes over.
    if (std::fabs(Vector3Dot(&up, &kAlongZ)) >= 0.9f)
        pNode->AlignUp(&up, &kAlongX);
    else
        pNode->AlignUpRight(&up, &kAlongZ);
    pNode->ScaleXYZ(m_fBeamWidth, 1.0f, m_fBeamWidth);
}

void CKHkLightRay::UpdateShaft() {
    CNode* pNode = GetNode();
    CMatrix box = *reinterpret_cast<const CMatrix*>(KitFrameGetLTM(pNode->GetFrame()));
    const float fLength = BeamLength();
    static const CVector3 kUp{0.0f, 1.0f, 0.0f};
    CVector3 half;
    box.TransformVectors(&half, &kUp, 1);
    Vector3Normalize(&half);
    // The node's origin is the beam's start, so the box centre goes half a length along it. The
    // direction is normalized first because the world matrix can carry scale.
    Vector3AddScaledInPlace(&box.m_Pos, &half, 0.5f * fLength);
    Vector3ScaleInPlace(&box.m_Right, m_fBeamWidth);
    Vector3ScaleInPlace(&box.m_Up, m_fBeamWidth);
    Vector3ScaleInPlace(&box.m_At, 1.0f / m_fBeamWidth);
    CVector3 right = box.m_Right;
    Vector3Normalize(&right);
    box.RotateKeepPosition(&right, -90.0f);
    m_pLightCpnt->UpdateFogBox(this, &box, fLength * CKLightMecaCpnt::kShaftDensity);
}

void CKHkLightRay::Update(CKTimer* a_pFrame) {
    CNode* pNode = GetNode();
    if (!pNode || !pNode->GetFrame()) return;
    const float fDelta = a_pFrame->GetDelta(0);
    const bool bOn = IsEmitting();
    if (!bOn) {
        pNode->SetFrozen(true);
        if (m_pTargetBeam) m_pTargetBeam->SetFrozen(true);
    }
    if (bOn) {
        // The trace comes first: the length, the choice of beam and the shaft below read the end
        // point and candidate it leaves.
        TraceLight(a_pFrame->GetAccumulated(0));
        RebuildBeamMatrix();
        const CMatrix* pWorld = reinterpret_cast<const CMatrix*>(KitFrameGetLTM(pNode->GetFrame()));
        if (m_pTargetBeam) m_pTargetBeam->SetMatrix(pWorld);
        const float fLength = BeamLength();
        SetBeamTime(pNode, fLength);
        // Without a candidate the target beam keeps its last length while it fades out.
        if (m_pCandidate) SetBeamTime(m_pTargetBeam, fLength);
        if (m_pLightCpnt) UpdateShaft();
    } else {
        if (m_pLightCpnt) m_pLightCpnt->ReleaseFogBox(this);
        m_fFreeBeamWeight = std::max(m_fFreeBeamWeight - fDelta, 0.0f);
        m_fTargetBeamWeight = std::max(m_fTargetBeamWeight - fDelta, 0.0f);
        CVector3 origin{}, up{};
        BeamOrigin(&origin, &up);
        Vector3AddScaled(&m_vLightEnd, &origin, &up, m_fRange);
    }
    // Hides both models; the trace, the messages and the shaft go on.
    if (Has(kNoBeam)) {
        m_fFreeBeamWeight = m_fTargetBeamWeight = 0.0f;
    } else if (bOn) {
        // The two weights trade places at the same rate: with a delta of 0.1, a free beam at 1 and
        // a target beam at 0 become 0.9 and 0.1.
        const float fTowardTarget = m_pCandidate ? fDelta : -fDelta;
        m_fTargetBeamWeight = std::clamp(m_fTargetBeamWeight + fTowardTarget, 0.0f, 1.0f);
        m_fFreeBeamWeight = std::clamp(m_fFreeBeamWeight - fTowardTarget, 0.0f, 1.0f);
    }
    ShowWeighted(pNode, m_ui8MaxOpacity, m_fFreeBeamWeight);
    ShowWeighted(m_pTargetBeam, m_ui8MaxOpacity, m_fTargetBeamWeight);
}
