// The push-kill object's frame: the slide out and back, the spin, the keyed course with
// its travel pitch, and the two trail effects.
#include <algorithm>
#include <cmath>

#include "core/math/CAccelApproach.h"
#include "core/math/CMatrix.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSound.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/ground/CKParticlesEffectNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/scene/CNode.h"
#include "puzzles/hazards/CKHkPushKillObject.h"

namespace {

// The angles of the spin stay within one turn.
constexpr float kFullTurn = 360.0f;
// Random 90-degree steps come from the run-time's 0..32767 divided by this.
constexpr int kQuarterTurnDivisor = 8192;

// Where an effect plays: the particles effect's placement (which its node follows while it
// is held here); other data (null here) play where they play.
void PlacePushKillFx(CKParticlesEffectFxData* a_pData, const CMatrix& a_Placement) {
    if (!a_pData) return;
    if (!a_pData->m_pPlacement) a_pData->m_pPlacement = CMatrix::Create();
    if (a_pData->m_pPlacement) *a_pData->m_pPlacement = a_Placement;
}

// A node held by the object follows its data's placement every frame.
void FollowPushKillPlacement(CKFxNodeInterface* a_pNode) {
    if (auto* pNode = dynamic_cast<CKParticlesEffectNodeFx*>(a_pNode)) pNode->m_bFollowPlacement = 1;
}

// The first trail's strength (0 to 2) scales its particles per emission; 1 is as loaded.
void SetPushKillTrailStrength(CKParticlesEffectNodeFx* a_pNode, float a_fStrength) {
    CParticlesNodeFx* pParticles = a_pNode ? a_pNode->m_pParticles : nullptr;
    if (!pParticles || pParticles->GetBaseEmissionCount() == 0) return;
    const float fCount = std::nearbyint(static_cast<float>(pParticles->GetBaseEmissionCount()) * a_fStrength);
    pParticles->SetEmissionCount(static_cast<uint32_t>(std::clamp(fCount, 0.0f, 255.0f)));
}

float PushKillDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetDelta(0) : 0.0f; }

}  // namespace

void CKHkPushKillObject::Update(CKTimer* a_pFrame) {
    // Not activated, or a record that was refused: nothing to move.
    if (!m_pStartMatrix || !m_pKeys) return;
    // At rest a frame would put everything where it already is.
    if (m_bSettled && !m_bRunning) return;
    m_bSettled = 0;
    const float fDelta = PushKillDelta(a_pFrame);
    // Each way below turns or places the node, then brings it up to date once.
    if (m_bRunning) {
        SetVolumeLive(true);
        if (m_fOffset != 0.0f) {
            Slide(fDelta);
            UpdateNodeTransform();
            SetTrails(false);
        } else if (Spin(fDelta)) {
            FollowCourse(fDelta);
            UpdateNodeTransform();
            SetTrails(true);
        } else {
            UpdateNodeTransform();
            SetTrails(false);
        }
        return;
    }
    // Switched off: the lap under way ends at full spin first.
    if (m_fPathTime != 0.0f) {
        Spin(fDelta);
        FollowCourse(fDelta);
        UpdateNodeTransform();
        SetTrails(true);
        return;
    }
    if (Spin(fDelta)) {
        Slide(fDelta);
        SetVolumeLive(false);
    }
    UpdateNodeTransform();
    SetTrails(false);
    m_bSettled = IsAtRest() ? 1 : 0;
}

bool CKHkPushKillObject::IsAtRest() const {
    // An acceleration below 0 would push it off rest again.
    return !m_bRunning && m_fPathTime == 0.0f && (!m_bSpin || (m_fSpin == 0.0f && m_fSpinAccel >= 0.0f)) &&
           m_fOffset == m_fRestOffset && m_fOffsetSpeed == 0.0f && m_fTravelAccel >= 0.0f;
}

void CKHkPushKillObject::Slide(float a_fDelta) {
    const float fTarget = m_bRunning ? 0.0f : m_fRestOffset;
    // Leaving a rest end starts the slide's sound once.
    const float fRestEnd = m_bRunning ? m_fRestOffset : 0.0f;
    if (m_fOffset == fRestEnd && m_fOffset != fTarget)
        if (CKSound* pSound = GetSound(SOUND_SLIDE)) {
            pSound->SetLoop(false);
            pSound->Play(0.0f);
        }
    CAccelApproach approach{fTarget, m_fTravelSpeed, m_fOffsetSpeed, m_fTravelAccel, m_fOffset};
    m_fOffset = approach.Update(a_fDelta);
    m_fOffsetSpeed = approach.m_fSpeed;
    PlaceAlong(m_ui8TravelAxis, m_fOffset);
}

bool CKHkPushKillObject::Spin(float a_fDelta) {
    if (!m_bSpin) return true;
    bool bDone;
    if (!m_bRunning && m_fPathTime == 0.0f) {
        m_fSpin = std::max(0.0f, m_fSpin - a_fDelta * m_fSpinAccel);
        bDone = m_fSpin == 0.0f;
    } else {
        m_fSpin = std::min(m_fSpinMax, m_fSpin + a_fDelta * m_fSpinAccel);
        bDone = m_fSpin == m_fSpinMax;
    }
    m_fAngle -= a_fDelta * m_fSpin;
    // A four-fold blade looks the same a quarter turn on: the jumps hide the strobing.
    if (m_fSpin != 0.0f) m_fAngle += 90.0f * static_cast<float>(RandInt() / kQuarterTurnDivisor);
    m_fAngle = std::fmod(m_fAngle, kFullTurn);
    if (CNode* pNode = GetNode()) {
        CMatrix* pMatrix = pNode->GetModellingMatrix();
        const CVector3 position = pMatrix->m_Pos;
        // Turned from the upright start orientation each time, not from the last frame's.
        CMatrix turned = m_UprightStart;
        turned.RotateAroundLocalAt(m_fAngle);
        MatrixSetPos(&turned, &position);
        *pMatrix = turned;
    }
    return bDone;
}

float CKHkPushKillObject::DistanceAt(float a_fTime) const {
    if (m_ui32KeyCount == 0 || a_fTime < m_pKeys[0].m_fTime) return 0.0f;
    uint32_t k = m_ui32KeyCount - 1;
    while (m_pKeys[k].m_fTime > a_fTime) --k;
    if (k + 1 >= m_ui32KeyCount) return m_pKeys[k].m_fDistance;
    const SKey& a = m_pKeys[k];
    const SKey& b = m_pKeys[k + 1];
    // The next key's time lies above the course time, so the span is above 0.
    const float t = (a_fTime - a.m_fTime) / (b.m_fTime - a.m_fTime);
    return a.m_fDistance + t * (b.m_fDistance - a.m_fDistance);
}

float CKHkPushKillObject::PitchAt(float a_fDistance, float* a_pfRamp) const {
    const float r = (m_fPitchFar - m_fPitchNear) * m_fPitchRamp;
    const float fFromNear = std::fabs(m_fPitchNear - a_fDistance);
    const float fToFar = m_fPitchFar - a_fDistance;
    float f = 1.0f;
    if (fFromNear < r)
        f = fFromNear / r;
    else if (fToFar < r)
        f = fToFar / r;
    if (a_pfRamp) *a_pfRamp = std::clamp(f, 0.0f, 1.0f);
    const float fPitch = f == 1.0f ? m_fPitchMax : m_fPitchMax - (1.0f - f) * (m_fPitchMax - m_fPitchMin);
    return std::clamp(fPitch, std::min(m_fPitchMin, m_fPitchMax), m_fPitchMax);
}

void CKHkPushKillObject::FollowCourse(float a_fDelta) {
    m_fPathTime += a_fDelta;
    if (m_fPathTime >= m_pKeys[m_ui32KeyCount - 1].m_fTime) m_fPathTime = 0.0f;
    m_fPrevDistance = m_fDistance;
    m_fDistance = DistanceAt(m_fPathTime);
    PlaceAlong(m_ui8PathAxis, m_fDistance);
    float fRamp = 1.0f;
    const float fPitch = PitchAt(m_fDistance, &fRamp);
    if (CKSound* pSound = GetSound(SOUND_TRAVEL)) pSound->SetPitch(fPitch);
    SetPushKillTrailStrength(m_pTrailParticles, 2.0f * (1.0f - fRamp));
}

void CKHkPushKillObject::RefreshTrailPlacements() {
    CVector3 axis;
    if (!GetAxis(m_ui8PathAxis, &axis)) return;
    const float afOffsets[AXIS_COUNT] = {m_vTrailOffsets.x, m_vTrailOffsets.y, m_vTrailOffsets.z};
    const bool bGrowing = m_fDistance > m_fPrevDistance;
    // Ahead of the object while the distance grows, behind it otherwise.
    const float fOffset = (bGrowing ? 1.0f : -1.0f) * afOffsets[m_ui8PathAxis];
    const CVector3 offset{fOffset * axis.x, fOffset * axis.y, fOffset * axis.z};
    const CVector3 position = GetWorldPosition();
    CMatrix trail = *m_pStartMatrix;
    if (bGrowing) {
        const CVector3 right{-trail.m_Right.x, -trail.m_Right.y, -trail.m_Right.z};
        const CVector3 up{-trail.m_Up.x, -trail.m_Up.y, -trail.m_Up.z};
        MatrixSetRight(&trail, &right);
        MatrixSetUp(&trail, &up);
    }
    const CVector3 at{position.x + offset.x, position.y + offset.y, position.z + offset.z};
    MatrixSetPos(&trail, &at);
    PlacePushKillFx(m_pTrailData, trail);

    // The second follows the node: the same offset in the node's own frame.
    CMatrix glow;
    glow.SetIdentity();
    CVector3 local = offset;
    if (CNode* pNode = GetNode()) pNode->GetWorldMatrix()->InverseRotateVectors(&local, &offset, 1);
    MatrixSetPos(&glow, &local);
    PlacePushKillFx(m_pGlowData, glow);
}

void CKHkPushKillObject::HoldTrail(CKFxNodeInterface* a_pNode) {
    m_pTrailNode = a_pNode;
    m_pTrailParticles = dynamic_cast<CKParticlesEffectNodeFx*>(a_pNode);
}

void CKHkPushKillObject::SetTrails(bool a_bOn) {
    // The effect service frees every node when the level starts over.
    if (m_pTrailNode && !m_pTrailNode->IsOwnedBy(this)) HoldTrail(nullptr);
    if (m_pGlowNode && !m_pGlowNode->IsOwnedBy(this)) m_pGlowNode = nullptr;
    // Placements matter only to nodes that follow them: trails on, or held until this call.
    if (a_bOn || m_pTrailNode || m_pGlowNode) RefreshTrailPlacements();
    CKSound* pTravel = GetSound(SOUND_TRAVEL);
    if (a_bOn) {
        if (!m_pTrailNode) {
            HoldTrail(BorrowFxNode(m_pTrailFx, this, true));
            FollowPushKillPlacement(m_pTrailNode);
        }
        if (pTravel) {
            pTravel->SetLoop(true);
            if (!pTravel->IsPlaying()) pTravel->Play(0.0f);
        }
        if (!m_pGlowNode && m_pGlowFx) {
            m_pGlowFx->SetPlayTarget(GetNode());
            m_pGlowNode = BorrowFxNode(m_pGlowFx, this, true);
            FollowPushKillPlacement(m_pGlowNode);
        }
        return;
    }
    if (m_pTrailNode) {
        // A pooled node goes back as it was loaded.
        SetPushKillTrailStrength(m_pTrailParticles, 1.0f);
        m_pTrailNode->Stop(this);
        HoldTrail(nullptr);
    }
    if (pTravel && pTravel->IsPlaying()) pTravel->Stop(false);
    if (m_pGlowNode) {
        m_pGlowNode->Stop(this);
        m_pGlowNode = nullptr;
    }
}
