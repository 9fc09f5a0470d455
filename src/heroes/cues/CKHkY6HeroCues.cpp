// The end of the hero's update: what it lets be seen and heard of the state the rules and
// the locomotion left. Water entry and exit, the footstep and hand points of the playing
// animation, bursts of particles at the feet and the hands, the sound bank's cues, the
// shadow on the ground under the hero, the water's splash and wake, and the timed gauge.
#include <algorithm>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace hero_cues {

using hero_frame::FrameNow;
using hero_frame::FrameTime;

// Tuning values of the cues: the sound volumes of a self-led hero and of a follower, the
// gauge's refill time, the four cue points (percent of the animation) and the chance of a
// strike shout (percent).
constexpr int kSelfLedVolume = 42, kFollowerVolume = 43, kGaugeRefillTime = 62;
constexpr int kFootCuePoint1 = 96, kFootCuePoint2 = 97, kHandCuePoint1 = 98, kHandCuePoint2 = 99;
constexpr int kShoutChance = 101;
// The ledge state of a shimmy, whose hand holds cue.
constexpr uint8_t kLedgeShimmy = 3;
// The hot-spot roles of the cues: the two feet, the two hands.
constexpr uint8_t kRoleLeftFoot = 2, kRoleRightFoot = 3, kRoleLeftHand = 4, kRoleRightHand = 5;

// The group's sound cues, each the base of its sounds in the bank.
enum ESoundCue : uint8_t {
    CUE_FOOTSTEP,
    CUE_LANDING,
    CUE_JUMP,
    CUE_TOUCHED,
    CUE_GAIT_CHANGE,
    CUE_INTO_WATER,
    CUE_LEAD,
    CUE_STATUS_1,
    CUE_LEDGE_MOVE_DONE,
    CUE_LEDGE_LOOP,
    CUE_LEDGE_START,
    CUE_STRIKE,
    CUE_SHOUT,
    CUE_HIT_GIVEN,
    CUE_EXTRA_19,
    CUE_AIR_STRIKE_LANDING,
};

CKHkY6Hero* Concrete(CKHkY6HeroBase* a_pHero) { return static_cast<CKHkY6Hero*>(a_pHero); }
const CKHkY6Hero* Concrete(const CKHkY6HeroBase* a_pHero) { return static_cast<const CKHkY6Hero*>(a_pHero); }

// The percents of the animation the channel's time moved through this frame: from before
// (never below 0) to now. False without an animation of some length.
bool CuePercents(const CKAnmKeyFrameController* a_pController, float a_fLastAdvance, float* a_pfBefore,
                 float* a_pfNow) {
    if (!a_pController) return false;
    const float fDuration = a_pController->GetDuration();
    if (!(fDuration > 0.0f)) return false;
    const float fTime = CKHkY6HeroBase::GetTimeInLoop(a_pController);
    *a_pfBefore = std::max(0.0f, fTime - a_fLastAdvance) / fDuration * 100.0f;
    *a_pfNow = fTime / fDuration * 100.0f;
    return true;
}

bool Passes(float a_fBefore, float a_fNow, uint8_t a_ui8Point) {
    const float fPoint = static_cast<float>(a_ui8Point);
    return a_fBefore <= fPoint && fPoint < a_fNow;
}

}  // namespace hero_cues

// ---------------------------------------------------------------- the cue pass

void CKHkY6HeroBase::UpdateCues(CKTimer* a_pFrame) {
    using namespace ::hero_cues;
    CKHkY6Hero* pHero = Concrete(this);
    // The hot spots are read where the node stands this frame, not where it was drawn.
    if (m_pNode) m_pNode->UpdateWorldMatrix();

    // Water: standing at the surface's height counts as in it.
    const bool bWasInWater = TestFlag(HOLD, 8);
    float fSurface = 0.0f;
    const bool bInWater = pHero->GetWaterSurface(&fSurface) && fSurface >= m_Position.y;
    SetFlag(HOLD, 8, bInWater);
    SetFlag(HOLD, 9, bInWater && !bWasInWater);
    SetFlag(OPTION, 13, !bInWater && bWasInWater);

    // The footstep points of a walking animation.
    SetFlag(MOTION, 27, false);
    SetFlag(MOTION, 28, false);
    const CKAnmKeyFrameController* pController = pHero->GetChannelController(0);
    float fBefore = 0.0f, fNow = 0.0f;
    if (TestFlag(MOTION, 29)) {
        const bool bTimed = CuePercents(pController, m_fLastAdvance, &fBefore, &fNow);
        SetFlag(MOTION, 27, bTimed && Passes(fBefore, fNow, m_Tuning.Byte(kFootCuePoint1)));
        SetFlag(MOTION, 28, (bTimed && Passes(fBefore, fNow, m_Tuning.Byte(kFootCuePoint2))) || TestFlag(HOLD, 13));
    }

    // The hand holds of a shimmy along a ledge.
    SetFlag(STATUS, 22, false);
    SetFlag(STATUS, 23, false);
    if (TestFlag(OPTION, 22) && m_ui8LedgeState == kLedgeShimmy &&
        CuePercents(pController, m_fLastAdvance, &fBefore, &fNow)) {
        SetFlag(STATUS, 22, Passes(fBefore, fNow, m_Tuning.Byte(kHandCuePoint1)));
        SetFlag(STATUS, 23, Passes(fBefore, fNow, m_Tuning.Byte(kHandCuePoint2)));
    }

    m_ui8SurfaceState = GetSurfaceState();

    UpdateEffectCues(a_pFrame);
    UpdateSpecificStep1(a_pFrame);
    UpdateSpecificStep2(a_pFrame);
    UpdateSpecificStep3(a_pFrame);
    UpdateSoundCues(a_pFrame);
    UpdateSpecificStep4(a_pFrame);
    UpdateShadowAndWater(a_pFrame);
    UpdateSpecificStep5(a_pFrame);
}

float CKHkY6HeroBase::GetTimeInLoop(const CKAnmKeyFrameController* a_pController) {
    using namespace ::hero_cues;
    if (!a_pController) return 0.0f;
    const float fTime = a_pController->m_fTime;
    const float fDuration = a_pController->GetDuration();
    if (!(fDuration > 0.0f) || !(fTime > fDuration)) return fTime;
    return fTime - fDuration * std::trunc(fTime / fDuration);
}

// ---------------------------------------------------------------- lists the cues use

CKSound* CKHkY6HeroBase::GetSoundEntry(uint32_t a_ui32Index) const {
    using namespace ::hero_cues;
    const auto* pList = dynamic_cast<const CKSoundDictionaryID*>(m_pObjectI);
    return pList && pList->m_ppSounds && a_ui32Index < pList->m_ui32Count ? pList->m_ppSounds[a_ui32Index] : nullptr;
}

void CKHkY6HeroBase::PlaySoundEntry(uint32_t a_ui32Index) {
    using namespace ::hero_cues;
    CKSound* pSound = GetSoundEntry(a_ui32Index);
    if (!pSound) return;
    // A sound of the level's placing stays where it is; the others sound where the hero is.
    if (m_pNode && !(pSound->m_ui32Flags & (CKSound::ATTACHED | CKSound::TWO_D))) pSound->AttachTo(m_pNode);
    pSound->Play(0.0f);
}

CKParticlesNodeInterface* CKHkY6HeroBase::GetEmitter(uint32_t a_ui32Index) const {
    using namespace ::hero_cues;
    if (!m_pGroup || !m_ppObjectListB || a_ui32Index >= m_pGroup->GetObjectListBCount(m_ui8HeroIndex)) return nullptr;
    return dynamic_cast<CKParticlesNodeInterface*>(m_ppObjectListB[a_ui32Index]);
}

bool CKHkY6HeroBase::GetRolePosition(uint8_t a_ui8Role, CVector3* a_pOut) const {
    using namespace ::hero_cues;
    if (a_ui8Role >= kHotSpotRoleCount || !m_ppHotSpots) return false;
    const uint8_t ui8Spot = m_aui8HotSpotRoles[a_ui8Role];
    return ui8Spot != kNone && m_ppHotSpots[ui8Spot] && m_ppHotSpots[ui8Spot]->GetWorldPosition(a_pOut);
}

// ---------------------------------------------------------------- effect cues

void CKHkY6HeroBase::UpdateEffectCues(CKTimer*) {
    using namespace ::hero_cues;
    if (!m_pGroup) return;
    const uint8_t* pPair = m_pGroup->GetSurfaceCuePair(m_ui8SurfaceState);
    const bool bEffectsOn = pPair && pPair[0];
    auto hasRole = [this](uint8_t a_ui8Role) { return m_aui8HotSpotRoles[a_ui8Role] != kNone; };

    // A footstep: a burst of the surface's kind where the foot comes down.
    const bool bLeftFoot = TestFlag(MOTION, 27) && hasRole(kRoleLeftFoot);
    const bool bRightFoot = TestFlag(MOTION, 28) && hasRole(kRoleRightFoot);
    if (bEffectsOn && (bLeftFoot || bRightFoot)) {
        const uint8_t ui8First = m_pGroup->GetObjectListBIndex(m_ui8HeroIndex, 0);
        CVector3 foot;
        if (ui8First != kNone)
            if (CKParticlesNodeInterface* pEmitter = GetEmitter(ui8First + m_ui8SurfaceState);
                pEmitter && GetRolePosition(bLeftFoot ? kRoleLeftFoot : kRoleRightFoot, &foot)) {
                pEmitter->SetPosition(&foot);
                pEmitter->SetFlags(CKParticlesNodeInterface::kFlagBurst);
                pEmitter->SetEmitting(true);
            }
    }

    // A hand takes hold of the ledge: the emitter bursts there with its emitter switched on.
    auto handBurst = [this](uint8_t a_ui8Cue, const CVector3& a_Point) {
        const uint8_t ui8Index = m_pGroup->GetObjectListBIndex(m_ui8HeroIndex, a_ui8Cue);
        CKParticlesNodeInterface* pEmitter = ui8Index != kNone ? GetEmitter(ui8Index) : nullptr;
        if (!pEmitter) return;
        pEmitter->SetPosition(&a_Point);
        pEmitter->SetFlags(CKParticlesNodeInterface::kFlagBurst | CKParticlesNodeInterface::kFlagEmitting);
        pEmitter->SetEmitterFlags(CKParticlesNodeInterface::kEmitterActive | CKParticlesNodeInterface::kEmitterEmit,
                                  true);
    };
    const bool bHand22 = TestFlag(STATUS, 22), bHand23 = TestFlag(STATUS, 23);
    if ((bHand22 && hasRole(kRoleLeftHand)) || (bHand23 && hasRole(kRoleRightHand))) {
        // Option bit 26 is the side the shimmy goes toward: the hand on that side leads.
        const bool bSide = TestFlag(OPTION, 26);
        const uint8_t ui8Role = (bHand23 && bSide) || (bHand22 && !bSide) ? kRoleRightHand : kRoleLeftHand;
        CVector3 hand;
        if (GetRolePosition(ui8Role, &hand)) handBurst(1, hand);
    }
    if (TestFlag(STATUS, 24)) handBurst(2, Concrete(this)->GetEffectPoint());
}

// ---------------------------------------------------------------- sound cues

void CKHkY6HeroBase::UpdateSoundCues(CKTimer* a_pFrame) {
    using namespace ::hero_cues;
    if (!m_pGroup) return;
    CKHkY6Hero* pHero = Concrete(this);
    const uint8_t* pPair = m_pGroup->GetSurfaceCuePair(m_ui8SurfaceState);
    const bool bSoundsOn = pPair && pPair[1];
    const bool bOnLedge = TestFlag(OPTION, 22);
    const bool bNewAnimation = TestFlag(MOTION, 13);

    auto play = [this](ESoundCue a_eCue, uint32_t a_ui32Offset) {
        const uint8_t ui8Base = m_pGroup->GetSoundCueIndex(a_eCue);
        if (ui8Base == kNone) return;
        CKSound* pSound = GetSoundEntry(ui8Base + a_ui32Offset);
        if (!pSound) return;
        if (a_eCue == CUE_FOOTSTEP || a_eCue == CUE_LANDING || a_eCue == CUE_JUMP)
            pSound->SetVolume(m_Tuning.Float(IsSelfLed() ? kSelfLedVolume : kFollowerVolume));
        // Steps and hand holds overlap the one before rather than cut it.
        if (a_eCue == CUE_FOOTSTEP || a_eCue == CUE_LEDGE_LOOP || a_eCue == CUE_LEDGE_START)
            pSound->m_ui32Flags |= CKSound::MULTI_INSTANCE;
        PlaySoundEntry(ui8Base + a_ui32Offset);
    };
    auto randomBit = []() { return (CKRandom15::Next() >> 14) & 1u; };

    if (bSoundsOn && (TestFlag(MOTION, 27) || TestFlag(MOTION, 28))) play(CUE_FOOTSTEP, m_ui8SurfaceState);
    if (bSoundsOn && ((TestFlag(MOTION, 2) && !TestFlag(HOLD, 8)) || TestFlag(HOLD, 9)))
        play(CUE_LANDING, m_ui8SurfaceState);
    if (TestFlag(MOTION, 1) && !bOnLedge && m_ui8JumpIndex != kNone) play(CUE_JUMP, m_ui8JumpIndex);
    if (TestFlag(MOTION, 30)) play(CUE_TOUCHED, 0);
    if (TestFlag(OPTION, 8) && (bNewAnimation || TestFlag(MOTION, 15)) &&
        m_ui8SpeedClass != m_pGroup->GetCueVariant(m_ui8HeroIndex))
        play(CUE_GAIT_CHANGE, 0);
    if (TestFlag(HOLD, 9)) play(CUE_INTO_WATER, 0);
    if ((TestFlag(HOLD, 16) && IsSelfLed() && !TestFlag(MOTION, 12) && !TestFlag(EXTRA, 6)) || TestFlag(EXTRA, 29))
        play(CUE_LEAD, 0);
    if (TestFlag(STATUS, 1)) play(CUE_STATUS_1, 0);
    if (TestFlag(STATUS, 24)) play(CUE_LEDGE_MOVE_DONE, 0);

    // The ledge animations follow the animation rule's own one.
    const uint8_t ui8Rule = m_AnimationRules.GetCurrent();
    const int iRuleAnimation =
        ui8Rule < m_AnimationRules.GetCount() ? GetRuleAnimation(m_AnimationRules.m_pRows[ui8Rule]) : -1000;
    const int iAfterRule = m_i16Animation - iRuleAnimation;
    if (bOnLedge && (iAfterRule == 2 || iAfterRule == 3) && !bNewAnimation &&
        GetTimeInLoop(pHero->GetChannelController(0)) - FrameTime(a_pFrame) <= 0.0f)
        play(CUE_LEDGE_LOOP, 0);
    if (bOnLedge && bNewAnimation && (iAfterRule == 6 || iAfterRule == 7)) play(CUE_LEDGE_START, 0);

    if (bNewAnimation && pHero->m_ui8StrikeIndex != kNone) {
        play(CUE_STRIKE, pHero->m_ui8StrikeIndex);
        if (CKRandom15::Next() * 100u / 32768u < m_Tuning.Byte(kShoutChance)) play(CUE_SHOUT, randomBit());
    }
    if (TestFlag(EXTRA, 25)) play(CUE_HIT_GIVEN, randomBit());
    if (TestFlag(EXTRA, 19)) play(CUE_EXTRA_19, 0);
    if (m_ui8ActionState == 2 && TestFlag(MOTION, 2) && !TestFlag(STATUS, 13)) play(CUE_AIR_STRIKE_LANDING, 0);
}

// ---------------------------------------------------------------- shadow, water, gauge

void CKHkY6HeroBase::UpdateShadowAndWater(CKTimer* a_pFrame) {
    using namespace ::hero_cues;
    CKHkY6Hero* pHero = Concrete(this);
    if (TestFlag(HOLD, 23) || TestFlag(EXTRA, 2) || TestFlag(OPTION, 3)) {
        SetShadowCaster(false);
    } else {
        SetShadowCaster(true);
        UpdateShadowPoint();
    }

    CVector3 point = m_Position;
    float fSurface = 0.0f;
    if (pHero->GetWaterSurface(&fSurface)) point.y = fSurface;

    // A splash going in, and coming out through the air; stepping out makes none.
    if (TestFlag(HOLD, 9) || (TestFlag(OPTION, 13) && IsAirborne())) {
        CKFxNodeInterface* pNode = BorrowFxNode(dynamic_cast<CKFxDataInterface*>(m_pObjectG), this, true);
        if (auto* pSplash = dynamic_cast<CKWaterSplashNodeInterface*>(pNode)) pSplash->StartAt(&point, this);
        // It finishes by itself.
        if (pNode) pNode->Release(this);
    }

    // The wake while wading (or swimming on the surface).
    const bool bWading = (TestFlag(OPTION, 8) && TestFlag(OPTION, 9)) || (!TestFlag(OPTION, 8) && TestFlag(HOLD, 8));
    auto* pWake = dynamic_cast<CKWaterWaveNodeInterface*>(m_pWakeEffect);
    // The effect service frees every node when the level starts over.
    if (pWake && !pWake->IsOwnedBy(this)) m_pWakeEffect = nullptr, pWake = nullptr;
    if (bWading) {
        if (!pWake) {
            CKFxNodeInterface* pNode = BorrowFxNode(dynamic_cast<CKFxDataInterface*>(m_pObjectH), this, true);
            pWake = dynamic_cast<CKWaterWaveNodeInterface*>(pNode);
            m_pWakeEffect = dynamic_cast<CKObject*>(pNode);
            if (!pWake || !m_pWakeEffect) {
                if (pNode) pNode->Release(this);
                m_pWakeEffect = nullptr;
                pWake = nullptr;
            }
        }
        if (pWake) pWake->SetPoint(&point, this);
    } else if (pWake) {
        EndWake();
    }

    UpdateGauge(a_pFrame);
}

void CKHkY6HeroBase::EndWake() {
    using namespace ::hero_cues;
    if (auto* pWake = dynamic_cast<CKWaterWaveNodeInterface*>(m_pWakeEffect); pWake && pWake->IsOwnedBy(this)) {
        pWake->EndWave(this);
        pWake->Release(this);
    }
    m_pWakeEffect = nullptr;
}

void CKHkY6HeroBase::UpdateGauge(CKTimer* a_pFrame) {
    using namespace ::hero_cues;
    const float fDuration = m_fTimedEffectDuration;
    float& fStart = m_fLedgeTimer;
    if (fDuration == 0.0f || fStart == kUnsetTime) return;
    const float fNow = FrameNow(a_pFrame), fDt = FrameTime(a_pFrame);
    // Hanging from a ledge is not standing on the ground.
    if (!IsAirborne() && !TestFlag(OPTION, 22) && !IsHeld()) SetFlag(EXTRA, 0, true);
    if (TestFlag(EXTRA, 1)) fStart += fDt;
    float fRemaining = std::max(0.0f, fDuration - fNow + fStart);
    const bool bRefilling = TestFlag(EXTRA, 0);
    if (bRefilling) {
        const float fRefill = m_Tuning.Float(kGaugeRefillTime);
        fRemaining = fRefill == 0.0f ? fDuration : std::min(fDuration, fRemaining + fDt + fDuration / fRefill * fDt);
        fStart = fRemaining + fNow - fDuration;
    }
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (bRefilling && fRemaining == fDuration) {
        if (pGame) pGame->HideBarGauge(0, m_ui8HeroIndex);
        fStart = kUnsetTime;
        SetFlag(EXTRA, 0, false);
    } else if (pGame) {
        pGame->ShowBarGauge(0, m_ui8HeroIndex, fDuration);
        pGame->SetBarGauge(0, m_ui8HeroIndex, fRemaining);
    }
}

// ---------------------------------------------------------------- the shadow

void CKHkY6HeroBase::SetShadowCaster(bool a_bOn) {
    using namespace ::hero_cues;
    CKSrvShadow* pShadows = CKSrvShadow::Get();
    auto* pComponent = dynamic_cast<CKShadowCpnt*>(m_pShadowObject);
    if (a_bOn) {
        if (m_ShadowRecord.m_ui8Registered || m_ui8NoShadow || !pShadows || !pComponent || !m_pNode) return;
        pShadows->AddCaster(pComponent, m_pNode, &m_ShadowRecord);
        return;
    }
    if (!m_ShadowRecord.m_ui8Registered) return;
    if (pShadows && pComponent) pShadows->RemoveCaster(&m_ShadowRecord, pComponent);
    // Registered but never queued (the service had no room), or the service is gone.
    m_ShadowRecord.m_ui8Registered = 0;
}

void CKHkY6HeroBase::UpdateShadowPoint() {
    using namespace ::hero_cues;
    const uint8_t ui8Lower = m_aui8HotSpotRoles[0];
    if ((Concrete(this)->IsAnimationLocked() || TestFlag(STATUS, 7)) && ui8Lower != kNone && m_ppHotSpots) {
        // The body may be far from where the hero stands: the shadow falls under its lower point.
        CVector3 lower;
        if (!m_ppHotSpots[ui8Lower] || !m_ppHotSpots[ui8Lower]->GetWorldPosition(&lower)) return;
        const CKCollisionFilter filter{m_fProbeRadius, m_fProbeHeight, m_ui32ProbeInclude, m_ui32ProbeExclude};
        srv_collision::FindGround(&filter, &m_ShadowContact, &lower, 1);
        if (!m_ShadowContact.HasGround()) return;
        m_ShadowContact.GetWorldPoint(&m_ShadowRecord.m_Position);
        m_ShadowContact.GetWorldNormal(&m_ShadowRecord.m_Normal);
        m_ShadowRecord.m_fHeight = m_ShadowContact.m_fDistance;
        const bool bNoShadow =
            m_ShadowContact.m_pGround && (m_ShadowContact.m_pGround->GetGroundFlags() & CKGroundObject::kFlagNoShadow);
        m_ShadowRecord.m_ui8Flags = bNoShadow ? (m_ShadowRecord.m_ui8Flags | CKShadowCaster::kFlagHidden)
                                              : (m_ShadowRecord.m_ui8Flags & ~CKShadowCaster::kFlagHidden);
        return;
    }
    // Inside a ground, or over none: the shadow stays where it was.
    if (m_GroundContact1.m_i32State >= CKGroundContact::STATE_CLIMB) return;
    CVector3 ground;
    m_GroundContact1.GetWorldPoint(&ground);
    m_ShadowRecord.m_Position = {m_Position.x, ground.y, m_Position.z};
    m_ShadowRecord.m_Normal = m_GroundNormal;
    m_ShadowRecord.m_fHeight = std::max(0.0f, m_Position.y - ground.y);
}

void CKHkY6HeroBase::SetMarkerPlayer(CKObject* a_pMarker, bool a_bHide, bool a_bNotAPlayer) {
    using namespace ::hero_cues;
    auto* pData = dynamic_cast<CKFxDataInterface*>(a_pMarker);
    if (!pData) return;
    pData->SetPlayer(a_bHide ? 255 : (!IsSelfLed() || a_bNotAPlayer) ? 254 : m_ui8Controller);
}
