/*
 * Two strands meet here: light passing through the mirror, and a hero turning it. An accepted
 * contact switches m_pRay on, and losing the light switches it off, which carries the loss on to
 * whatever that ray lit. The hero's side is a state machine whose handlers ChangeState and Update
 * pick from a table; UpdateAngles then turns the pivots from their rest matrices and PlaceRay aims
 * the ray to match. What the ray reaches comes back through Reach, which keeps the lock on a
 * target and the angles that would aim at it.
 */
#include "puzzles/light/CKHkOrientableMirror.h"

#include <algorithm>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/NodeLooks.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKLightMecaCpnt.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/stones/PathBlocking.h"

K_REGISTER_CLASS(CKHkOrientableMirror);

namespace {

bool MirrorQueryHeld(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkOrientableMirror*>(a_pObject)->HoldsHero();
}
int32_t MirrorQueryHeroIndex(CKObject* a_pObject, uint32_t) {
    const auto* pMirror = static_cast<CKHkOrientableMirror*>(a_pObject);
    return pMirror->HoldsHero() ? int32_t(pMirror->m_ui8UserIndex) : -1;
}

}  // namespace

CKHkOrientableMirror::~CKHkOrientableMirror() { FreeArrays(); }

// Pointers and count are cleared as well as freed, so the destructor finds nothing left after
// ReleaseRuntime, and the count no longer vouches for freed arrays.
void CKHkOrientableMirror::FreeArrays() {
    MemFree(m_ppHeroSpots);
    MemFree(m_ppHeroAnims);
    m_ppHeroSpots = nullptr;
    m_ppHeroAnims = nullptr;
    m_ui8HeroCount = 0;
    m_GlowCurve.Free();
}

void CKHkOrientableMirror::ReleaseRuntime() { FreeArrays(); }

// ---------------------------------------------------------------- record

int CKHkOrientableMirror::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return CKHkLightBase::Load(a_pStream, a_iKind);
    SLightRecord record(this);
    int iResult = 1;
    if (!ReadLightRecord(a_pStream, "orientable mirror", &record, &iResult)) return iResult;
    // The arrays and the curve stay in locals until every check has passed; refuse frees them, and
    // the hook takes them over at the end.
    CSGHotSpot** ppSpots = nullptr;
    CAnimationDictionary** ppAnims = nullptr;
    CKLightCurve curve;
    auto refuse = [&](const char* a_szWhat) {
        MemFree(ppSpots);
        MemFree(ppAnims);
        curve.Free();
        return record.Refuse(this, a_pStream, "orientable mirror", a_szWhat);
    };
    auto cut = [&] { return a_pStream->HasReadError(); };
    constexpr const char* kShort = "short read, or a reference to something of another kind";

    CKHkLightRay* pRay = nullptr;
    CNode *pLitGlow = nullptr, *pPitchPivot = nullptr, *pYawPivot = nullptr, *pYawCrank = nullptr,
          *pPitchCrank = nullptr, *pLitCore = nullptr;
    StreamReadRef(a_pStream, &pRay);
    StreamReadRef(a_pStream, &pLitGlow);
    StreamReadRef(a_pStream, &pPitchPivot);
    StreamReadRef(a_pStream, &pYawPivot);
    StreamReadRef(a_pStream, &pYawCrank);
    StreamReadRef(a_pStream, &pPitchCrank);
    StreamReadRef(a_pStream, &pLitCore);
    const uint8_t ui8Heroes = a_pStream->ReadU8();
    if (cut()) return refuse(kShort);
    // The per-hero arrays are indexed by hero slot: never more than a hero group has.
    if (ui8Heroes > kMaxHeroes) return refuse("more heroes than a hero group has");
    CSGHotSpot* pCrankSpot = nullptr;
    StreamReadRef(a_pStream, &pCrankSpot);
    if (ui8Heroes) {
        ppSpots = static_cast<CSGHotSpot**>(MemCalloc(ui8Heroes, sizeof(CSGHotSpot*)));
        ppAnims = static_cast<CAnimationDictionary**>(MemCalloc(ui8Heroes, sizeof(CAnimationDictionary*)));
        if (!ppSpots || !ppAnims) return refuse("no memory for the heroes' spots");
    }
    for (uint8_t i = 0; i < ui8Heroes; ++i) StreamReadRef(a_pStream, &ppSpots[i]);
    CSGHotSpot *pYawSpot = nullptr, *pPitchSpot = nullptr;
    StreamReadRef(a_pStream, &pYawSpot);
    StreamReadRef(a_pStream, &pPitchSpot);
    CKObject* apVolumes[2] = {};
    for (CKObject*& pVolume : apVolumes) StreamReadRef(a_pStream, &pVolume);
    const float fUseRadius = a_pStream->ReadF32();
    const float fMaxTurnSpeed = a_pStream->ReadF32();
    const float fPitchRange = a_pStream->ReadF32();
    const float fYawRange = a_pStream->ReadF32();
    CKObject* pCamera = nullptr;
    StreamReadRef(a_pStream, &pCamera);
    const float fCameraReach = a_pStream->ReadF32();
    CKSoundDictionaryID* pSounds = nullptr;
    StreamReadRef(a_pStream, &pSounds);
    if (cut()) return refuse(kShort);
    CKEventList aLists[4];
    for (CKEventList& list : aLists) list.Load(a_pStream, 0);
    if (cut()) return refuse("an event list longer than the record");
    for (uint8_t i = 0; i < ui8Heroes; ++i) StreamReadRef(a_pStream, &ppAnims[i]);
    float afTuning[6];
    for (float& f : afTuning) f = a_pStream->ReadF32();
    const uint8_t ui8DeadZone = a_pStream->ReadU8();
    const float fMinRate = a_pStream->ReadF32();
    const float fMaxRate = a_pStream->ReadF32();
    const float fSticky = a_pStream->ReadF32();
    CKObject *pLitFx = nullptr, *pBeamFx = nullptr;
    CNode* pHalo = nullptr;
    StreamReadRef(a_pStream, &pLitFx);
    StreamReadRef(a_pStream, &pBeamFx);
    StreamReadRef(a_pStream, &pHalo);
    const float fGlowPeriod = a_pStream->ReadF32();
    if (cut()) return refuse(kShort);
    if (!curve.Read(a_pStream)) return refuse("a glow curve longer than the record, or not a number");
    CKObject* pTargets = nullptr;
    StreamReadRef(a_pStream, &pTargets);
    const float fMarkerReach = a_pStream->ReadF32();
    const float fMarkerBack = a_pStream->ReadF32();
    const uint8_t ui8Reset = a_pStream->ReadU8();
    const float fPresetPitch = a_pStream->ReadF32();
    const float fPresetYaw = a_pStream->ReadF32();
    CKObject *pPrompt = nullptr, *pSequencer = nullptr;
    StreamReadRef(a_pStream, &pPrompt);
    StreamReadRef(a_pStream, &pSequencer);
    if (cut()) return refuse(kShort);

    const float afNumbers[] = {fUseRadius,  fMaxTurnSpeed, fPitchRange, fYawRange,   fCameraReach, afTuning[0],
                               afTuning[1], afTuning[2],   afTuning[3], afTuning[4], afTuning[5],  fMinRate,
                               fMaxRate,    fSticky,       fGlowPeriod, fMarkerReach, fMarkerBack, fPresetPitch,
                               fPresetYaw};
    // Has to come before the sign tests: a value that is not a number compares false with < 0 and
    // would slip past them.
    for (float f : afNumbers)
        if (!std::isfinite(f)) return refuse("a tuning value that is not a number");
    if (fUseRadius < 0 || fMaxTurnSpeed < 0 || fPitchRange < 0 || fYawRange < 0)
        return refuse("a negative reach, turn speed or range");
    // The stick's rate is scaled over what lies past the dead zone.
    if (ui8DeadZone == 255) return refuse("a dead zone that leaves the stick no travel");
    // The glow cycles through its curve over the period.
    if (curve.m_ui32Count && !(fGlowPeriod > 0.0f)) return refuse("a glow curve without a period");
    if (a_pStream->GetReferenceResolver() && !pRay) return refuse("no ray");

    record.Take(this);
    // Clears the old arrays and glow curve, so it must run after the last refusal and before the
    // new ones are stored below.
    FreeArrays();
    m_pRay = pRay;
    m_pLitGlow = pLitGlow;
    m_pPitchPivot = pPitchPivot;
    m_pYawPivot = pYawPivot;
    m_pYawCrank = pYawCrank;
    m_pPitchCrank = pPitchCrank;
    m_pLitCore = pLitCore;
    m_ui8HeroCount = ui8Heroes;
    m_pCrankSpot = pCrankSpot;
    m_ppHeroSpots = ppSpots;
    m_pYawCrankSpot = pYawSpot;
    m_pPitchCrankSpot = pPitchSpot;
    m_apVolumes[0] = apVolumes[0];
    m_apVolumes[1] = apVolumes[1];
    m_fUseRadius = fUseRadius;
    m_fMaxTurnSpeed = fMaxTurnSpeed;
    m_fPitchRange = fPitchRange;
    m_fYawRange = fYawRange;
    m_pCamera = pCamera;
    m_fCameraReach = fCameraReach;
    m_pCrankSounds = pSounds;
    m_OnTargetLocked = aLists[0];
    m_OnTargetLost = aLists[1];
    m_OnGrab = aLists[2];
    m_OnRelease = aLists[3];
    m_ppHeroAnims = ppAnims;
    m_fBlockSize = afTuning[0];
    m_fInputThreshold = afTuning[1];
    m_fReturnSpeed = afTuning[2];
    m_fTurnAccel = afTuning[3];
    m_fTurnDecel = afTuning[4];
    m_fSpareValue = afTuning[5];
    m_ui8DeadZone = ui8DeadZone;
    m_fMinTurnRate = fMinRate;
    m_fMaxTurnRate = fMaxRate;
    m_fStickyDelay = fSticky;
    m_pLitFxData = pLitFx;
    m_pBeamFxData = pBeamFx;
    m_pHalo = pHalo;
    m_fGlowPeriod = fGlowPeriod;
    m_GlowCurve = curve;
    m_pCameraTargets = pTargets;
    m_fMarkerReach = fMarkerReach;
    m_fMarkerBack = fMarkerBack;
    m_bResetOnRelease = ui8Reset;
    m_fPresetPitch = fPresetPitch;
    m_fPresetYaw = fPresetYaw;
    m_pPromptFxData = pPrompt;
    m_pSequencer = pSequencer;
    return 1;
}

int CKHkOrientableMirror::AfterLoad(int a_iKind) {
    CKHkLightBase::AfterLoad(a_iKind);
    m_ui8State = kNoState;
    return 1;
}

// ---------------------------------------------------------------- messages and queries

int CKHkOrientableMirror::TakeLight(CKHkLightBase* a_pSender, bool a_bTestReach) {
    // The ray's own emitting flag marks the mirror as taken, so a second beam gets 1. With
    // a_bTestReach the beam's end must also lie within the capture radius of the hot spot; a
    // forced contact leaves that test out.
    if (!m_pRay || m_pRay->IsEmitting()) return 1;
    if (a_bTestReach) {
        const CVector3 hot = HotSpotPosition();
        if (!a_pSender->m_vLightEnd.IsWithinDistance(&hot, m_fCaptureRadius)) return 1;
    }
    // Going through the message rather than the flag also fires the ray's own list and sets the
    // flag on the ray's source.
    m_pRay->HandleMessage(MSG_LIGHT_ON, nullptr);
    m_pLightingRay = a_pSender;
    m_OnActivated.Signal(this);
    SetLightFlag(kActivated | kEmitting, true);
    ShowLit(true);
    AcquireEffects();
    return 0;
}

void CKHkOrientableMirror::Reach(const CVector3* a_pPoint) {
    // A lost target, no hero or the idle state all end the lock. The list fires only if there was
    // one, so repeated empty reports are silent.
    if (!a_pPoint || !m_pUser || m_ui8State == STATE_IDLE) {
        if (m_ui8CrankFlags & kLocked) m_OnTargetLost.Signal(this);
        m_ui8CrankFlags &= uint8_t(~(kSnapPending | kLocked));
        return;
    }
    if (m_pLightCpnt && !m_pLightCpnt->m_bDirectCrankInput) {
        // Absolute mode: the angles that aim the ray at the point, from its way at no yaw.
        CVector3 origin{}, ahead{};
        // The pitch pivot is preferred, then the yaw pivot, then the mirror's own node, so a
        // mirror lacking a pivot can still be aimed.
        const CMatrix* pPivot = WorldMatrix(m_pPitchPivot ? m_pPitchPivot : m_pYawPivot ? m_pYawPivot : GetNode());
        if (!pPivot || !BeamAt(0.0f, m_PitchApproach.m_fValue, &origin, &ahead)) return;
        CVector3 to;
        Vector3Subtract(&to, a_pPoint, &pPivot->m_Pos);
        const float fLength = Vector3Length(&to);
        CVector3 flat{to.x, 0.0f, to.z}, reference{ahead.x, 0.0f, ahead.z};
        // A point straight above or below has no horizontal direction and so no yaw; the pending
        // snap stays as it was.
        if (Vector3Normalize(&flat) <= 0.0f || Vector3Normalize(&reference) <= 0.0f || fLength <= 0.0f) return;
        // The reference is the way a quarter turn of yaw gives.
        CMatrix quarter;
        // The angle to the reference alone would lose its sign, so it is taken to the side
        // direction, 90 degrees off, and subtracted from 90. A point 30 degrees toward the side is
        // 60 from it and gives 30; 30 degrees the other way is 120 from it and gives -30. The
        // result stays within -90 to 90.
        quarter.SetIdentity();
        quarter.RotateAroundPoint(&CVector3::Zero, &CVector3::YAxis, 90.0f);
        CVector3 side;
        quarter.TransformVectors(&side, &reference, 1);
        const float fYaw =
            90.0f - std::acos(std::clamp(Vector3Dot(&flat, &side), -1.0f, 1.0f)) * kLightDegreesPerRadian;
        // Height over distance is the sine of the pitch: 1 up at a distance of 2 gives 30 degrees.
        // The clamp keeps rounding from pushing asin out of its domain.
        const float fPitch = std::asin(std::clamp(to.y / fLength, -1.0f, 1.0f)) * kLightDegreesPerRadian;
        // The ranges are full widths centred on rest: a yaw range of 120 limits the snap to -60 to
        // 60.
        const float fSnapYaw = std::clamp(fYaw, -0.5f * m_fYawRange, 0.5f * m_fYawRange);
        const float fSnapPitch = std::clamp(fPitch, -0.5f * m_fPitchRange, 0.5f * m_fPitchRange);
        // Compared exactly: the lock needs both targets to have been set to these very values. A
        // point outside the range therefore locks at the limit angle.
        if (m_YawApproach.m_fTarget == fSnapYaw && m_PitchApproach.m_fTarget == fSnapPitch) {
            if (!(m_ui8CrankFlags & kLocked)) {
                m_OnTargetLocked.Signal(this);
                m_ui8CrankFlags |= kLocked;
            }
        } else {
            m_ui8CrankFlags &= uint8_t(~kLocked);
        }
        if (!(m_ui8CrankFlags & kLocked)) {
            // The mirror is not turned here; the angles are only stored and flagged, and refreshed
            // on each report until the lock holds.
            m_ui8CrankFlags |= kSnapPending;
            m_fSnapYaw = fSnapYaw;
            m_fSnapPitch = fSnapPitch;
        }
        return;
    }
    // Rate mode: the ray's reaching a target locks it until it loses it.
    if (!(m_ui8CrankFlags & kLocked)) {
        m_OnTargetLocked.Signal(this);
        m_ui8CrankFlags |= kLocked;
    }
}

int CKHkOrientableMirror::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_USE_OBJECT_BEGIN: {
            // A hero already held keeps the crank: taking another would leave the first held.
            if (m_ui8State == STATE_CRANK || m_pUser) return 0;
            CKObject* pObject = ObjectParam(a_pParam);
            auto* pHero = pObject && pObject->IsKindOf(CKHkY6Hero::kClassId) ? static_cast<CKHkY6Hero*>(pObject)
                                                                              : nullptr;
            // The per-hero spots and animations are read for the hero's slot.
            if (pHero && pHero->GetHeroIndex() < m_ui8HeroCount &&
                pHero->BeginHold(this, CKHeroInterface::HOLD_COMPASS)) {
                // BeginHold is the last condition, so a hero whose slot has no spot or animation
                // is not put on hold, and m_pUser is set only for a hold that succeeded.
                m_pUser = pHero;
                m_ui8UserIndex = pHero->GetHeroIndex();
                ShowPrompt(false);
                if (auto* pLauncher = dynamic_cast<CKSekensLauncherInterface*>(m_pSequencer)) pLauncher->Launch(0);
            }
            ChangeState(STATE_APPROACH);
            return 0;
        }
        case MSG_USE_OBJECT_END:
            if (m_pUser) {
                ReleaseUser();
                ChangeState(STATE_IDLE);
            }
            return 0;
        // Leaving passes through STATE_RELEASE with the hero still held, whereas
        // MSG_USE_OBJECT_END lets go at once and returns to idle.
        case MSG_LEAVE_CRANK:
            if (m_pUser) ChangeState(STATE_RELEASE);
            return 0;
        case MSG_LIGHT_CONTACT: {
            const CKLightContact* pContact = MessageRecord<CKLightContact>(a_pParam);
            if (!pContact || !pContact->m_pSender || !pContact->m_pSender->IsKindOf(CKHkLightBase::kClassId)) break;
            auto* pSender = static_cast<CKHkLightBase*>(pContact->m_pSender);
            // The answer goes back to the ray: 1 makes it ask its source, or force the light if it
            // has none.
            if (pContact->m_ui8Kind == CKLightContact::ARRIVED) return TakeLight(pSender, true);
            if (pContact->m_ui8Kind == CKLightContact::FORCED) return TakeLight(pSender, false);
            if (pContact->m_ui8Kind == CKLightContact::LEFT && pSender == m_pLightingRay) {
                // On this reply the ray drops the mirror as its lit target. Switching m_pRay off
                // next makes it leave its own target, so in a row of mirrors the light goes out
                // one after the other within the same call.
                SendContact(pSender, CKLightContact::LEFT, this);
                if (m_pRay) m_pRay->HandleMessage(MSG_LIGHT_OFF, nullptr);
                m_pLightingRay = nullptr;
                m_OnDeactivated.Signal(this);
                SetLightFlag(kActivated | kEmitting, false);
                ShowLit(false);
                ReleaseEffects();
            }
            return 0;
        }
        case MSG_LIGHT_REACH: {
            const CKLightReach* pReach = MessageRecord<CKLightReach>(a_pParam);
            Reach(pReach ? pReach->m_pPoint : nullptr);
            return 0;
        }
        case MSG_CAMERA_TARGET: {
            auto* pSet = dynamic_cast<CKCameraValueSetInterface*>(m_pCameraTargets);
            if (!pSet || !a_pParam) return 0;
            const uint32_t* pValues = nullptr;
            uint32_t ui32Count = 0;
            // Value 1 belongs to the crank state, value 0 to the others. A set with a single value
            // gives its default while cranking, since index 1 is past its end.
            const uint32_t ui32Index = m_ui8State == STATE_CRANK ? 1 : 0;
            *static_cast<uint32_t*>(a_pParam) = pSet->GetCameraValues(&pValues, &ui32Count) && pValues &&
                                                        ui32Index < ui32Count
                                                    ? pValues[ui32Index]
                                                    : pSet->GetDefaultCameraValue();
            return 0;
        }
        default: break;
    }
    return CKHkLightBase::HandleMessage(a_ui16Message, a_pParam);
}

int CKHkOrientableMirror::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    if (a_iKind == 0 && a_pBinding && a_pBinding->m_ui32QueryId == QUERY_HELD) {
        CKQueryBinding::Bind(a_pBinding, &MirrorQueryHeld);
        a_pBinding->m_pObject = this;
        return 0;
    }
    if (a_iKind == 0 && a_pBinding && a_pBinding->m_ui32QueryId == QUERY_HERO_INDEX) {
        BindIntQuery(a_pBinding, &MirrorQueryHeroIndex);
        a_pBinding->m_pObject = this;
        return 0;
    }
    return CKHkLightBase::BindQuery(a_pBinding, a_iKind);
}

void CKHkOrientableMirror::BindSounds(void* a_pObject) {
    if (CKSound* pSound = ListSound(m_pCrankSounds, 0)) pSound->AttachTo(static_cast<CKObject*>(a_pObject));
}

// ---------------------------------------------------------------- phases

void CKHkOrientableMirror::SetOn(bool a_bOn) {
    // Here on and off choose the angles, not the light. Value and target are set alike with no
    // speed, so the mirror stands at the preset at once instead of turning to it.
    m_YawApproach.m_fSpeed = m_PitchApproach.m_fSpeed = 0.0f;
    m_PitchApproach.m_fTarget = m_PitchApproach.m_fValue = a_bOn ? m_fPresetPitch : 0.0f;
    m_YawApproach.m_fTarget = m_YawApproach.m_fValue = a_bOn ? m_fPresetYaw : 0.0f;
}

void CKHkOrientableMirror::Restart(int a_iArgument) {
    if (a_iArgument == 0) m_YawApproach = m_PitchApproach = CLinearApproach{};
}

void CKHkOrientableMirror::ResetToInitial() {
    // The pointers are dropped before PlaceFromState, so its ReleaseUser and ReleaseEffects find
    // nothing and touch neither a hero nor effect nodes.
    m_pUser = nullptr;
    m_pPrompt = nullptr;
    m_apLitFx[0] = m_apLitFx[1] = nullptr;
    PlaceFromState();
}

void CKHkOrientableMirror::ResetMirror() {
    m_pLightingRay = nullptr;
    // Only forgets the hero without ending the hold, so ReleaseUser has to run first where one may
    // be held, as in PlaceFromState and OnDeactivate.
    m_pUser = nullptr;
    m_ui8UserIndex = 0;
    m_ui8CrankFlags = 0;
    m_fSnapYaw = m_fSnapPitch = 0.0f;
    m_fYawAccumulator = m_fPitchAccumulator = 0.0f;
    m_fDropHeight = m_fLastInputTime = m_fGlowTime = 0.0f;
}

void CKHkOrientableMirror::HoldVolumes(bool a_bIn) {
    for (CKObject* pVolume : m_apVolumes) {
        if (a_bIn) {
            // Attached before it is resumed, and below suspended before it is detached, so a
            // volume is not left running without its node.
            srv_collision::AttachVolume(pVolume, GetNode());
            srv_collision::ResumeVolume(pVolume);
        } else {
            srv_collision::SuspendVolume(pVolume);
            srv_collision::AttachVolume(pVolume, nullptr);
        }
    }
}

void CKHkOrientableMirror::AcquireEffects() {
    // The lit effect plays at the hot spot, the beam's on the ray's node.
    if (auto* pLit = dynamic_cast<CKFxDataInterface*>(m_pLitFxData)) {
        const CVector3 hot = HotSpotPosition();
        pLit->SetPlayPosition(&hot);
    }
    if (auto* pBeam = dynamic_cast<CKFxDataInterface*>(m_pBeamFxData); pBeam && m_pRay)
        pBeam->SetPlayTarget(m_pRay->GetNode());
    CKObject* apData[2] = {m_pLitFxData, m_pBeamFxData};
    for (int i = 0; i < 2; ++i) {
        auto* pData = dynamic_cast<CKFxDataInterface*>(apData[i]);
        // A slot that still holds a node is skipped, so a second call neither borrows twice nor
        // restarts what plays.
        if (!pData || m_apLitFx[i]) continue;
        m_apLitFx[i] = BorrowFxNode(pData, this, true);
        if (m_apLitFx[i]) m_apLitFx[i]->Start();
    }
}

void CKHkOrientableMirror::ReleaseEffects() {
    for (CKFxNodeInterface*& pNode : m_apLitFx) {
        // The service frees every node when the level starts over: stop only what is still ours.
        if (pNode && pNode->IsOwnedBy(this)) pNode->Stop(this);
        pNode = nullptr;
    }
}

float CKHkOrientableMirror::FindGroundDrop() const {
    CVector3 at;
    if (!m_pCrankSpot || !m_pCrankSpot->GetWorldPosition(&at)) return 0.0f;
    const CKCollisionFilter filter{0.0f, 0.0f, 1, 0};
    CKGroundContact contact;
    srv_collision::FindGround(&filter, &contact, &at, 1);
    // Answered as an offset: ground at a contact distance of 0.3 gives -0.3. No crank spot or no
    // ground gives 0, which callers cannot tell from standing level.
    return contact.m_i32State == CKGroundContact::STATE_ON_OR_ABOVE ? -contact.m_fDistance : 0.0f;
}

void CKHkOrientableMirror::ShowLit(bool a_bOn) {
    if (m_pLitGlow) m_pLitGlow->SetFrozen(!a_bOn);
    if (m_pLitCore) m_pLitCore->SetFrozen(!a_bOn);
}

void CKHkOrientableMirror::PlaceFromState() {
    ResetLight();
    // While inactive, only the light and the runtime fields are reset; volumes, nodes and the
    // state are left alone.
    if (!(m_ui32Flags & kInactiveBit)) {
        ReleaseEffects();
        HoldVolumes(true);
        ReleaseUser();
        ShowLit(false);
        if (m_pRay && m_pRay->GetNode()) m_pRay->GetNode()->SetFrozen(true);
        ChangeState(STATE_IDLE);
    }
    ResetMirror();
}

void CKHkOrientableMirror::OnActivate() {
    CKHkLightBase::OnActivate();
    ResetMirror();
    // The rest matrices are the base every turn is counted from. OnDeactivate puts them back, so
    // the next activation reads unturned pivots and not a turned pose.
    if (m_pYawPivot) m_YawRest = *m_pYawPivot->GetModellingMatrix();
    if (m_pPitchPivot) m_PitchRest = *m_pPitchPivot->GetModellingMatrix();
    if (const CMatrix* pWorld = WorldMatrix(GetNode())) m_vBlockedAt = pWorld->m_Pos;
    ShowLit(false);
    if (m_pRay && m_pRay->GetNode()) m_pRay->GetNode()->SetFrozen(true);
    HoldVolumes(true);
    ChangeState(STATE_IDLE);
}

void CKHkOrientableMirror::OnDeactivate() {
    CKHkLightBase::OnDeactivate();
    ReleaseUser();
    ReleaseEffects();
    if (m_pYawPivot) m_pYawPivot->SetMatrix(&m_YawRest);
    if (m_pPitchPivot) m_pPitchPivot->SetMatrix(&m_PitchRest);
    ShowLit(false);
    if (m_pRay && m_pRay->GetNode()) m_pRay->GetNode()->SetFrozen(true);
    ResetMirror();
    HoldVolumes(false);
    ChangeState(STATE_IDLE);
    ShowPrompt(false);
}

void CKHkOrientableMirror::ReleaseUser() {
    if (!m_pUser) return;
    // If something else holds the hero by now, only the pointer is dropped and the hero is left
    // alone.
    if (m_pUser->GetHolder() == static_cast<CKObject*>(this)) {
        CNode* pNode = m_pUser->m_pNode;
        CVector3 at;
        if (pNode && m_pCrankSpot && m_pCrankSpot->GetWorldPosition(&at)) {
            // The spot's world position is written as a local one, which fits once the node hangs
            // under the common scene instead of its old parent.
            if (pNode->m_pParent) pNode->m_pParent->RemoveChild(pNode);
            if (auto* pScene = CSGBranch::GetCommonSectorScene()) pScene->AddChild(pNode);
            MatrixSetPos(pNode->GetModellingMatrix(), &at);
            pNode->MarkChanged();
        }
        m_pUser->SetHoldOptionBit3(false);
        m_pUser->EndHold();
    }
    m_pUser = nullptr;
}

// ---------------------------------------------------------------- angles, glow and marker

void CKHkOrientableMirror::UpdateAngles(float a_fDelta) {
    // The angles are absolute, so each frame starts from rest; turning the current pose would add
    // up, 10 degrees becoming 20 and then 30.
    if (m_pYawPivot) m_pYawPivot->SetMatrix(&m_YawRest);
    if (m_pPitchPivot) m_pPitchPivot->SetMatrix(&m_PitchRest);
    CKLightMecaCpnt* pCpnt = m_pLightCpnt;
    if (pCpnt && pCpnt->m_bRawCrankInput && m_ui8State != STATE_RELEASE) {
        auto ramp = [&](float* a_pfAccumulator, float a_fTarget) {
            if (a_fTarget != 0.0f) {
                *a_pfAccumulator = std::min(*a_pfAccumulator + m_fTurnAccel * a_fDelta, m_fMaxTurnSpeed);
                // After a return the accumulator is negative, so the speed stays 0 until
                // acceleration has brought it past 0. From 0, an acceleration of 60 and a delta of
                // 0.1 give 6, then 12, up to m_fMaxTurnSpeed.
                return std::max(*a_pfAccumulator, 0.0f);
            }
            *a_pfAccumulator = std::max(*a_pfAccumulator - m_fTurnDecel * a_fDelta, -m_fReturnSpeed);
            // With the target at 0 the accumulator first runs out and only then goes negative, as
            // the speed back: from 12, with a deceleration of 60 and a delta of 0.1, it passes 6
            // and 0 at speed 0, then returns at 6, up to m_fReturnSpeed.
            return *a_pfAccumulator < 0.0f ? -*a_pfAccumulator : 0.0f;
        };
        m_YawApproach.m_fSpeed = ramp(&m_fYawAccumulator, m_YawApproach.m_fTarget);
        m_PitchApproach.m_fSpeed = ramp(&m_fPitchAccumulator, m_PitchApproach.m_fTarget);
    } else {
        m_YawApproach.m_fSpeed = m_PitchApproach.m_fSpeed = m_fMaxTurnSpeed;
    }
    m_YawApproach.Update(a_fDelta);
    m_PitchApproach.Update(a_fDelta);
    if (m_pPitchPivot) {
        CMatrix* pLocal = m_pPitchPivot->GetModellingMatrix();
        CVector3 right = pLocal->m_Right;
        Vector3Normalize(&right);
        pLocal->RotateKeepPosition(&right, m_PitchApproach.m_fValue);
        m_pPitchPivot->MarkChanged();
    }
    if (m_pYawPivot) {
        CVector3 up = m_pYawPivot->GetModellingMatrix()->m_Up;
        Vector3Normalize(&up);
        m_pYawPivot->RotateAroundPoint(&CVector3::Zero, &up, m_YawApproach.m_fValue);
    }
    PlaceRay();
}

void CKHkOrientableMirror::PlaceRay() {
    CNode* pRayNode = m_pRay ? m_pRay->GetNode() : nullptr;
    if (!pRayNode || !m_pEmitHotSpot) return;
    CMatrix* pLocal = pRayNode->GetModellingMatrix();
    // The ray node is laid out afresh from the emit hot spot, so nothing adds up between frames;
    // its start is then pushed 0.2 along the spot's up axis and 0.1 along y.
    m_pEmitHotSpot->m_Rotation.ToMatrix(pLocal);
    pLocal->m_Pos = m_pEmitHotSpot->m_Position;
    Vector3AddScaledInPlace(&pLocal->m_Pos, &pLocal->m_Up, 0.2f);
    pLocal->m_Pos.y += 0.1f;
    CVector3 up = pLocal->m_Up;
    Vector3Normalize(&up);
    // The height of the unit up axis is the sine of its tilt, so 0.5 gives 30 degrees; with a
    // pitch of 10 the node is turned by 40 about its right axis.
    const float fTilt = std::asin(std::clamp(up.y, -1.0f, 1.0f)) * kLightDegreesPerRadian;
    CVector3 right = pLocal->m_Right;
    Vector3Normalize(&right);
    pLocal->RotateKeepPosition(&right, fTilt + m_PitchApproach.m_fValue);
    pRayNode->MarkChanged();
}

void CKHkOrientableMirror::UpdateGlow(float a_fDelta) {
    // The freezing done by ShowLit doubles as the switch: while unlit the glow time stands still
    // and the halo is hidden.
    if (!m_pLitGlow || m_pLitGlow->IsFrozen()) {
        if (m_pHalo) m_pHalo->SetFrozen(true);
        return;
    }
    m_fGlowTime += a_fDelta;
    // Wraps with the remainder kept: a period of 2 turns 2.3 into 0.3. The test on the period also
    // keeps fmod from dividing by 0.
    if (m_fGlowPeriod > 0.0f && m_fGlowTime >= m_fGlowPeriod) m_fGlowTime = std::fmod(m_fGlowTime, m_fGlowPeriod);
    SetClumpVisibility(m_pLitGlow, uint8_t(std::clamp(m_GlowCurve.Evaluate(m_fGlowTime), 0.0f, 1.0f) * 254.0f),
                       false);
    if (m_pLitCore) SetClumpVisibility(m_pLitCore, 255, false);
    if (m_pHalo) {
        m_pHalo->SetFrozen(false);
        m_pHalo->LookAlong(&CVector3::YAxis, &CVector3::XAxis);
    }
}

bool CKHkOrientableMirror::IsLeaderUser() const { return m_pUser && m_pUser->IsLeader(); }

void CKHkOrientableMirror::UpdateAimMarker() {
    if (!m_pLightCpnt) return;
    CNode* pRayNode = m_pRay ? m_pRay->GetNode() : nullptr;
    // The marker is for the leader's mirror while it is lit and its ray node shows; past this test
    // m_pRay and its node are known to exist.
    if (!IsLeaderUser() || !IsActivated() || !pRayNode || pRayNode->IsFrozen()) {
        m_pLightCpnt->HideAimMarker(this);
        return;
    }
    CMatrix marker = *WorldMatrix(pRayNode);
    // Keeps the marker m_fMarkerBack short of the beam's end and no farther than m_fMarkerReach:
    // with 0.5 and 8, a beam of 12 puts it at 8 and one of 5 at 4.5.
    const float fReach = std::min(m_pRay->BeamLength() - m_fMarkerBack, m_fMarkerReach);
    CVector3 up = marker.m_Up;
    Vector3Normalize(&up);
    Vector3AddScaledInPlace(&marker.m_Pos, &up, fReach);
    marker.RotateAroundLocalAt(90.0f);
    m_pLightCpnt->ShowAimMarker(this, &marker);
}

// ---------------------------------------------------------------- frame

namespace {

using StateHandler = uint8_t (CKHkOrientableMirror::*)(int, uint8_t);
// Indexed by the state value, so the order has to match the state enum.
constexpr StateHandler kStateHandlers[CKHkOrientableMirror::STATE_COUNT] = {
    &CKHkOrientableMirror::StateIdle, &CKHkOrientableMirror::StateApproach, &CKHkOrientableMirror::StateGrab,
    &CKHkOrientableMirror::StateRelease, &CKHkOrientableMirror::StateCrank};

}  // namespace

void CKHkOrientableMirror::ChangeState(uint8_t a_ui8State) {
    const StateHandler* kHandlers = kStateHandlers;
    const uint8_t ui8Old = m_ui8State;
    // The leaving handler runs while m_ui8State is still the old one and is given the new; the
    // entering handler runs after the change and is given the old. Their return values are
    // ignored, and changing to the current state runs both.
    if (ui8Old < STATE_COUNT) (this->*kHandlers[ui8Old])(PHASE_EXIT, a_ui8State);
    m_ui8State = a_ui8State;
    if (a_ui8State < STATE_COUNT) (this->*kHandlers[a_ui8State])(PHASE_ENTER, ui8Old);
}

void CKHkOrientableMirror::Update(CKTimer* a_pFrame) {
    m_pFrame = a_pFrame;
    const float fDelta = a_pFrame->GetDelta(0);
    if (m_ui8State < STATE_COUNT) {
        // The frame handler names the next state and the switch is made here, before UpdateAngles,
        // so angle targets set along the way count in this frame.
        const uint8_t ui8Next = (this->*kStateHandlers[m_ui8State])(PHASE_FRAME, m_ui8State);
        if (ui8Next != m_ui8State) ChangeState(ui8Next);
    }
    UpdateAngles(fDelta);
    if (m_fBlockSize > 0.0f) {
        const float fHalf = 0.5f * m_fBlockSize;
        // The old square is cleared before the new one is blocked; the other way round, cells
        // shared by both would end up open after a small move. A block size of 3 reaches 1.5 to
        // each side.
        SetPathBlockedAround(m_vBlockedAt, fHalf, false);
        if (const CMatrix* pWorld = WorldMatrix(GetNode())) m_vBlockedAt = pWorld->m_Pos;
        SetPathBlockedAround(m_vBlockedAt, fHalf, true);
    }
    UpdateGlow(fDelta);
    UpdateAimMarker();
    FollowBeam(fDelta);
}

void CKHkOrientableMirror::FollowBeam(float a_fDelta) {
    if (!IsLeaderUser() || !m_pCamera || !m_pCamera->IsKindOf(CKCameraBase::kClassId)) return;
    CKSrvCameraInterface* pService = GetSrvCameraInterface();
    if (!pService || pService->GetCurrentCamera() != m_pCamera) return;
    CVector3 origin{}, up{};
    const CMatrix* pPivot = WorldMatrix(m_pPitchPivot ? m_pPitchPivot : m_pYawPivot ? m_pYawPivot : GetNode());
    if (!pPivot || !m_pRay || !m_pRay->BeamOrigin(&origin, &up)) return;
    // Toward the point of the beam as far along as it shines, at most the camera's reach.
    CVector3 toEnd, gap;
    Vector3Subtract(&toEnd, &m_pRay->m_vLightEnd, &pPivot->m_Pos);
    Vector3Subtract(&gap, &origin, &m_pRay->m_vLightEnd);
    const float fBeam = std::min(Vector3Length(&gap), m_pRay->m_fRange);
    if (Vector3Normalize(&toEnd) <= 0.0f) return;
    CVector3 target;
    Vector3AddScaled(&target, &pPivot->m_Pos, &toEnd, std::min(fBeam, m_fCameraReach));
    CVector3& position = static_cast<CKCameraBase*>(m_pCamera)->m_Position;
    CVector3 step;
    Vector3Subtract(&step, &target, &position);
    const float fDistance = Vector3Length(&step);
    // The step is capped by the distance, so the camera does not overshoot: with 2 to go and 0.5
    // allowed it moves by 0.25 of the gap.
    const float fMove = std::min(fDistance, kCameraFollowSpeed * a_fDelta);
    if (fDistance > 0.0f) Vector3AddScaledInPlace(&position, &step, fMove / fDistance);
}
