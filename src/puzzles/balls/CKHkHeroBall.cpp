// The hero ball as an object: its record, messages, life cycle (in and out of play,
// respawn, break, carried) and the small helpers the other parts share.
#include "core/io/CKStreamRefs.h"
#include "puzzles/PuzzleLookups.h"
#include "puzzles/balls/CKHkHeroBall.h"

#include <cmath>
#include <cstdio>

#include "cameras/sectors/CKCameraBeacon.h"
#include "collision/grounds/CCollisionObject.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "effects/icons/CKTargetCursorNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "effects/scene/CTrailNodeFx.h"
#include "graphics/CDisplay.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/particles/KitParticle.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

K_REGISTER_CLASS(CKHkHeroBall);

const CKMessageRecordType CKAimPointRecord::kType{"aim point"};
const CKMessageRecordType CKAimPointCountRecord::kType{"aim point count"};

namespace {

constexpr const char* kBallRecord = "hero ball";

}  // namespace

float BallRandom() { return float(RandInt()) / 32767.0f; }

// Gives null unless the parameter is an aim point record that names a hero ball, so a caller has
// one test to make before using its m_pBall.
CKAimPointRecord* HeroBallAimRequest(void* a_pParam) {
    CKAimPointRecord* pRecord = MessageRecord<CKAimPointRecord>(a_pParam);
    return pRecord && pRecord->m_pBall && pRecord->m_pBall->IsKindOf(CKHkHeroBall::kClassId) ? pRecord : nullptr;
}

CKAimPointCountRecord* HeroBallAimCountRequest(void* a_pParam) {
    CKAimPointCountRecord* pRecord = MessageRecord<CKAimPointCountRecord>(a_pParam);
    return pRecord && pRecord->m_pBall && pRecord->m_pBall->IsKindOf(CKHkHeroBall::kClassId) ? pRecord : nullptr;
}

// The parameter is an object here, not a record; null when it is missing or is no hero ball.
CKHkHeroBall* HeroBallKickedAt(void* a_pParam) {
    CKObject* pObject = ObjectParam(a_pParam);
    return pObject && pObject->IsKindOf(CKHkHeroBall::kClassId) ? static_cast<CKHkHeroBall*>(pObject) : nullptr;
}

CKHkHeroBall::CKHkHeroBall() {
    // These values hold until ResetGroundQuery replaces them with ones made from the ball's
    // radius.
    m_oGroundQuery = CKCollisionFilter{0.1f, 0.0f, 1, 8};
    m_GroundContact.Reset();
}

CKHkHeroBall::~CKHkHeroBall() = default;

void CKHkHeroBall::Release() {
    CKHook::Release();
    RemoveShadow();
    // The shadow data is the level's: it goes with the level.
}

// ---------------------------------------------------------------- record

int CKHkHeroBall::Load(CKStream* a_pStream, int a_iKind) {
    // The hook's fields are saved before the base class reads over them, so that a refusal can put
    // them back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    // The ball's own record follows just for kind 0; for other kinds the base class has read what
    // there is.
    if (a_iKind != 0 || a_pStream->HasReadError()) return iHook;
    // A refusal restores the hook's fields and sets m_bRefused, which makes PlaceFromState,
    // OnActivate, OnDeactivate and Respawn return at once.
    auto refuse = [&](const char* a_szFormat, auto... a_Values) {
        kept.Restore(this);
        m_bRefused = true;
        return RefuseRecord(a_pStream, kBallRecord, a_szFormat, a_Values...);
    };

    // The record is read into locals, and the ball's members are written after the last check, so
    // a refused record leaves no half-loaded ball.
    CKTargetCursorFxData* pCursorData = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    CKBoundingVolume* pVolume = nullptr;
    CParticlesNodeFx *pAura = nullptr, *pKick = nullptr, *pBreak = nullptr, *pFizz = nullptr;
    CTrailNodeFx* pTrail = nullptr;
    CKCameraBeacon* pBeacon = nullptr;
    CKSekensLauncherCpnt* pLauncher = nullptr;
    StreamReadRef(a_pStream, &pCursorData);
    StreamReadRef(a_pStream, &pSounds);
    StreamReadRef(a_pStream, &pVolume);
    StreamReadRef(a_pStream, &pAura);
    StreamReadRef(a_pStream, &pKick);
    StreamReadRef(a_pStream, &pBreak);
    StreamReadRef(a_pStream, &pFizz);
    StreamReadRef(a_pStream, &pTrail);
    StreamReadRef(a_pStream, &pBeacon);
    StreamReadRef(a_pStream, &pLauncher);
    CColor start, end;
    for (CColor* pColour : {&start, &end}) {
        pColour->r = a_pStream->ReadU8();
        pColour->g = a_pStream->ReadU8();
        pColour->b = a_pStream->ReadU8();
        pColour->a = a_pStream->ReadU8();
    }
    // Every number of the record in order: the aura factor, the spawn point, the 34 tuning
    // values, the 8 of the targets, then those after the event lists.
    float afNumbers[4 + 34 + 8];
    for (float& f : afNumbers) f = a_pStream->ReadF32();
    CKEventList aLists[4];
    for (CKEventList& list : aLists) list.Load(a_pStream, a_iKind);
    const float fPassTimeFactor = a_pStream->ReadF32();
    const int32_t i32RetargetPeriod = a_pStream->ReadI32();
    CKShadowCpnt* pShadow = nullptr;
    StreamReadRef(a_pStream, &pShadow);
    float afLate[7];
    for (float& f : afLate) f = a_pStream->ReadF32();
    CKInputIconFxData* pIconData = nullptr;
    StreamReadRef(a_pStream, &pIconData);
    if (a_pStream->HasReadError())
        return refuse("%s", "cut short, a reference to something of another kind, or an event list longer than the record");
    // Finiteness is tested first because a NaN would slip through comparisons such as fFuse < 0
    // below.
    for (float f : afNumbers)
        if (!std::isfinite(f)) return refuse("a tuning value that is not a finite number (%g)", double(f));
    for (float f : afLate)
        if (!std::isfinite(f)) return refuse("a tuning value that is not a finite number (%g)", double(f));
    if (!std::isfinite(fPassTimeFactor)) return refuse("a pass time factor of %g", double(fPassTimeFactor));
    // What the ball cannot run without; a resolver-less stream names nothing and is kept.
    if (a_pStream->GetReferenceResolver() && (!pVolume || !m_pNode))
        return refuse("%s", "no collision volume or no scene node");

    // Four numbers come before the tuning values, so those start at index 4 and the target values
    // at 4 + 34 = 38.
    const float* t = afNumbers + 4;  // the 34 tuning values
    const float* g = afNumbers + 38;  // the 8 target values
    const float fFuse = t[0], fSpawnRadius = t[1], fFullRadius = t[3], fGrow = t[4];
    const float fTargetAngleH = t[31], fTargetMin = t[33], fTargetMax = g[0];
    const float fFlightMin = g[3], fFlightObject = g[4], fFlightHero = g[5];
    const float fMaxSubStep = afLate[2], fFizz = afLate[4];
    // The sub-step loop divides the frame by it.
    if (!(fMaxSubStep >= kMinSubStep))
        return refuse("a longest sub-step of %g s: the frame could never be stepped through", double(fMaxSubStep));
    // The message names the smallest of the three, which is sure to be a negative one.
    if (fFuse < 0.0f || fFizz < 0.0f || fGrow < 0.0f)
        return refuse("a negative fuse, fizz or growth time (%g)", double(std::fmin(fFuse, std::fmin(fFizz, fGrow))));
    // The growth divides its timer by its length.
    if (fSpawnRadius != fFullRadius && !(fGrow > 0.0f))
        return refuse("a ball that grows in %g s", double(fGrow));
    // Aimed kicks divide by the distance range and by the flight time.
    if (fTargetAngleH != 0.0f && fTargetMax != 0.0f) {
        // These checks are skipped when the horizontal target angle or the longest target distance
        // is 0, so such a record may hold any finite range and flight times. Otherwise a range
        // from 3 to 3 is refused, because its length is 0.
        if (!(fTargetMax > fTargetMin)) return refuse("a target range that ends at %g, not past its start", double(fTargetMax));
        if (!(fFlightMin > 0.0f) || !(fFlightObject > 0.0f) || !(fFlightHero > 0.0f))
            return refuse("a flight time of %g s", double(std::fmin(fFlightMin, std::fmin(fFlightObject, fFlightHero))));
        if (!(fPassTimeFactor > 0.0f)) return refuse("a pass time factor of %g", double(fPassTimeFactor));
    }

    // Nothing can fail from here on, so the members are now written together. Many are told apart
    // by their index alone: a change to the record's order must be made in the reads, in the
    // checks above and here.
    m_pCursorFxData = pCursorData;
    m_pSounds = pSounds;
    m_pVolume = pVolume;
    m_pAuraFx = pAura;
    m_pKickFx = pKick;
    m_pBreakFx = pBreak;
    m_pFizzFx = pFizz;
    m_pTrail = pTrail;
    m_pCameraBeacon = pBeacon;
    m_pSequenceLauncher = pLauncher;
    m_FuseStartColour = start;
    m_FuseEndColour = end;
    m_fAuraSizeFactor = afNumbers[0];
    m_vSpawnPoint = CVector3{afNumbers[1], afNumbers[2], afNumbers[3]};
    m_fFuseDuration = t[0];
    m_fSpawnRadius = t[1];
    m_fFuseEndRadius = t[2];
    m_fFullRadius = t[3];
    m_fGrowDuration = t[4];
    m_fKickReadyDistance = t[5];
    m_fContactMargin = t[6];
    m_fContactAngle = t[7];
    m_fHoldDistanceBase = t[8];
    m_fHoldDistancePerSpeed = t[9];
    m_fSlopeAngle = t[10];
    m_fDownhillAngle = t[11];
    m_fGravity = t[12];
    m_fAirDrag = t[13];
    m_fGroundFriction = t[14];
    m_fFollowRate = t[15];
    // The 17th value is read and has no use.
    m_fWallBreakSpeed = t[17];
    m_fStopSpeed = t[18];
    m_fHopSpeed = t[19];
    m_fRestitution = t[20];
    m_fPushHeadingWeight = t[21];
    m_fPushSpeedFactor = t[22];
    m_fMaxPushAccel = t[23];
    m_fKickAngleMin = t[24];
    m_fKickAngleMax = t[25];
    m_fKickSpeedMin = t[26];
    m_fKickSpeedMax = t[27];
    m_fFullChargeTime = t[28];
    m_fQuickKickAngle = t[29];
    m_fQuickKickSpeed = t[30];
    m_fTargetAngleH = t[31];
    m_fTargetAngleV = t[32];
    m_fTargetMinDistance = t[33];
    // The targets' numbers begin with the longest distance, the partner of the shortest one that
    // ends the tuning values.
    m_fTargetMaxDistance = g[0];
    m_fPassLead = g[1];
    m_fPassLeadFactor = g[2];
    m_fFlightTimeMin = g[3];
    m_fFlightTimeMaxObject = g[4];
    m_fFlightTimeMaxHero = g[5];
    m_fCursorViewOffset = g[6];
    m_fCursorHeight = g[7];
    m_OnDeadlyGround = aLists[0];
    m_OnFuseEndOrBreak = aLists[1];
    m_OnKick = aLists[2];
    m_OnHeroHandledBreak = aLists[3];
    m_fPassTimeFactor = fPassTimeFactor;
    m_i32RetargetPeriod = i32RetargetPeriod;
    m_pShadow = pShadow;
    m_fShadowSizeLow = afLate[0];
    m_fShadowSizeHigh = afLate[1];
    m_fMaxSubStep = afLate[2];
    m_fTrailWidth = afLate[3];
    m_fFizzDuration = afLate[4];
    m_fWanderRate = afLate[5];
    m_fWanderStrength = afLate[6];
    m_pIconFxData = pIconData;
    // A good record lifts the mark left by an earlier refusal.
    m_bRefused = false;
    return 1;
}

int CKHkHeroBall::AfterLoad(int a_iKind) {
    CKHook::AfterLoad(a_iKind);
    m_bShadowAdded = 0;
    return 1;
}

// ---------------------------------------------------------------- messages

int CKHkHeroBall::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // 1 stands for a message the ball does not deal with itself, 0 for one it has dealt with and 2
    // for one it refuses. The value is combined with the base class's answer at the end.
    int iOwn = 1;
    switch (a_ui16Message) {
        case MSG_USE_END: {
            // Only a hero's own word carries a hero; anything else is refused.
            CKObject* pObject = ObjectParam(a_pParam);
            if (!pObject || !pObject->IsKindOf(CKHkY6Hero::kClassId)) {
                iOwn = 2;
                break;
            }
            auto* pHero = static_cast<CKHkY6Hero*>(pObject);
            pHero->EndHold();
            // The ball must not go on pointing at a hero it has let go.
            if (pHero == m_pReceiver) m_pReceiver = nullptr;
            iOwn = 0;
            break;
        }
        case MSG_RESPAWN:
            // A ball in play is left where it is, and so is one whose record was refused; the
            // message counts as dealt with in each case.
            if (!m_bRefused && !IsInPlay()) Respawn(nullptr);
            iOwn = 0;
            break;
        default: break;
    }
    return CombineMessageResults(CKHook::HandleMessage(a_ui16Message, a_pParam), iOwn);
}

// ---------------------------------------------------------------- life cycle

void CKHkHeroBall::ResetGroundQuery() {
    // Reads m_fRadius, so the radius has to be set before this is called.
    m_oGroundQuery = CKCollisionFilter{0.1f, m_fRadius, 1, 0};
    m_GroundContact.Reset();
}

void CKHkHeroBall::ResetToInitial() {
    // Whatever markers the effect service handed out, it takes back itself.
    m_pCursor = nullptr;
    m_pIcon = nullptr;
    // The marker pointers have to be null by now: PlaceFromState can reach SetOutOfPlay, whose
    // DismissMarkers would otherwise call into markers the ball no longer holds.
    PlaceFromState();
}

void CKHkHeroBall::PlaceFromState() {
    if (m_bRefused) return;
    // Set first because ResetGroundQuery uses it, and because Respawn without a position lifts the
    // ball by the radius it finds.
    m_fRadius = m_fSpawnRadius;
    m_fSpinRate = 0.0f;
    ResetGroundQuery();
    // The heroes are forgotten without being told: with these pointers null, the later
    // ClearKickReady and ReleaseReceiver find nobody to call.
    m_pContactHero = nullptr;
    m_pReceiver = nullptr;
    m_pKickReadyHero = nullptr;
    m_pTarget = nullptr;
    StopInputBlock();
    SetFlag(FLAG_TOUCHED | FLAG_KICK_READY | FLAG_KICKED | FLAG_TARGET | FLAG_AT_TARGET | FLAG_CARRIED | FLAG_PASS,
            false);
    SetVolumeKicked(false);
    // An inactive ball gets just the cleared state; OnActivate decides later whether it is in
    // play.
    if (m_ui32Flags & kInactiveBit) return;
    if (HasFlag(FLAG_IN_PLAY_AT_START))
        Respawn(nullptr);
    else
        SetOutOfPlay(true);
}

void CKHkHeroBall::ActivateIf(int a_iSector) {
    CKEntity::ActivateIf(a_iSector);
    // Respawn clears this flag again as its last step.
    SetFlag(FLAG_ACTIVATION_CHANGED, true);
}

void CKHkHeroBall::DeactivateIf(int a_iSector) {
    CKEntity::DeactivateIf(a_iSector);
    SetFlag(FLAG_ACTIVATION_CHANGED, true);
    m_pMovingGround = nullptr;
}

void CKHkHeroBall::OnActivate() {
    if (m_bRefused) return;
    CKHook::OnActivate();
    // The volume is attached before the branch below, since both outcomes resume or suspend it.
    srv_collision::AttachVolume(m_pVolume, m_pNode);
    // A starting size: Respawn replaces it with the spawn radius, while a ball that stays out of
    // play keeps 1.
    SetVolumeRadius(1.0f);
    if (HasFlag(FLAG_IN_PLAY_AT_START))
        Respawn(nullptr);
    else
        SetOutOfPlay(true);
    DismissMarkers();
    m_pInputBlock = nullptr;
    // One ball diameter: a radius of 0.5 gives 1.0. Respawn sets the same value, but the other
    // branch does not.
    m_oGroundQuery.m_fClimbTolerance = 2.0f * m_fRadius;
}

void CKHkHeroBall::OnDeactivate() {
    if (m_bRefused) return;
    CKHook::OnDeactivate();
    srv_collision::AttachVolume(m_pVolume, nullptr);
    SetOutOfPlay(true);
}

// Moves the ball in or out of play. Both ways dismiss the markers and stop the fuse sound. Coming
// in merely wakes the node, aura and volume, so place, size and timers are left to Respawn; going
// out also lets go of heroes, input, shadow and effects.
void CKHkHeroBall::SetOutOfPlay(bool a_bOut) {
    DismissMarkers();
    if (CKSound* pFuse = GetSound(SOUND_FUSE)) pFuse->Stop(true);
    if (!a_bOut) {
        SetFlag(FLAG_IN_PLAY, true);
        if (m_pNode) m_pNode->SetFrozen(false);
        if (m_pAuraFx) m_pAuraFx->SetEmitting(true);
        srv_collision::ResumeVolume(m_pVolume);
        // Takes m_vPosition as the place the volume starts from, so the new position must be set
        // before this call.
        ResetVolumeMotion();
        return;
    }
    SetFlag(FLAG_IN_PLAY, false);
    if (m_pNode) m_pNode->SetFrozen(true);
    if (m_pAuraFx) m_pAuraFx->SetEmitting(false);
    RemoveShadow();
    // Back to the spawn point, without the radius lift.
    m_vPosition = m_vSpawnPoint;
    SetTrailActive(false);
    // The kicked and carried flags are not cleared here; Respawn clears them.
    SetFlag(FLAG_TOUCHED | FLAG_TARGET | FLAG_AT_TARGET, false);
    // Whoever needs the hero that handled the ball, as SignalBreakLists does, must run before
    // this.
    m_pContactHero = nullptr;
    StopInputBlock();
    ClearKickReady();
    srv_collision::SuspendVolume(m_pVolume);
    // Ends the receiver's hold as well, so a waiting hero is not left held by a ball that is gone.
    ReleaseReceiver();
    if (m_pFizzFx) m_pFizzFx->SetEmitting(false);
    if (m_pCameraBeacon) m_pCameraBeacon->SetActive(false);
}

// Starts a new life at the given position, or at the spawn point when it is null. The order
// matters: position and radius, then SetOutOfPlay(false), then flags and timers, then the ground
// probe. What a caller wants different, such as SpawnBall's carried flag, must be set afterwards.
void CKHkHeroBall::Respawn(const CVector3* a_pPosition) {
    if (m_bRefused) return;
    if (a_pPosition) {
        m_vPosition = *a_pPosition;
    } else {
        // Raised by the radius the ball has before the reset below.
        m_vPosition = m_vSpawnPoint;
        m_vPosition.y += m_fRadius;
    }
    m_vDirection = CVector3{0.0f, 0.0f, 1.0f};
    m_vSpinAxis = CVector3{1.0f, 0.0f, 0.0f};
    m_fRadius = m_fSpawnRadius;
    SetVolumeRadius(m_fRadius);
    m_fSpeed = m_fSpinRate = m_fChargeTime = 0.0f;
    m_vImpulse = CVector3{0.0f, 0.0f, 0.0f};
    // Position and volume radius are in place by now, so the resumed volume does not see the jump
    // to the new place as movement.
    SetOutOfPlay(false);
    SetTrailActive(false);
    SetVolumeKicked(false);
    if (m_pNode) {
        CMatrix matrix;
        matrix.SetIdentity();
        // The radius itself is the node's scale, so a radius of 0.5 draws the model at half its
        // size.
        matrix.ScaleAxes(m_fRadius, m_fRadius, m_fRadius);
        matrix.m_Pos = m_vPosition;
        m_pNode->SetMatrix(&matrix);
    }
    SetFlag(FLAG_KICKED | FLAG_TARGET | FLAG_CARRIED | FLAG_CARRIER_MOVES_NODE | FLAG_UNBREAKABLE_WALLS |
                FLAG_QUICK_KICK_HELD | FLAG_FIZZING | FLAG_KICK_REQUESTED,
            false);
    SetFlag(FLAG_PLAYABLE, true);
    m_fPickupLock = 0.0f;
    // Bringing a ball into play does not clear these, so pointers from the last life are dropped
    // here.
    m_pContactHero = m_pReceiver = m_pKickReadyHero = nullptr;
    m_pTarget = nullptr;
    StopInputBlock();
    m_i32RetargetCountdown = m_i32RetargetPeriod;
    SetAuraColour(m_FuseStartColour);
    m_oGroundQuery.m_fClimbTolerance = 2.0f * m_fRadius;
    // The probe counts air time: the last life's must not break the new ball.
    m_fUnprobedTime = m_fAirTime = 0.0f;
    // The ball counts as grounded up to 0.005 above the surface: with radius 0.5 over ground at
    // height 0, a centre at 0.505 or lower passes. The normal and the point are looked at after a
    // successful probe alone.
    const bool bGround = ProbeGround() && m_vGroundNormal.y > 0.0f && m_vPosition.y - m_fRadius - 0.005f <= m_vGroundPoint.y;
    SetFlag(FLAG_ON_GROUND, bGround);
    // The flag is what is kept of this probe; the ground's motion and normal start from neutral
    // values.
    m_pMovingGround = nullptr;
    m_vGroundDisplacement = CVector3{0.0f, 0.0f, 0.0f};
    m_vGroundNormal = CVector3{0.0f, 1.0f, 0.0f};
    // A ball born at full size starts its fuse at once, or at 0 when a hero is to light it.
    if (m_fSpawnRadius == m_fFullRadius) {
        SetFlag(FLAG_GROWING, false);
        m_fTimer = HasFlag(FLAG_FUSE_BY_HERO) ? 0.0f : m_fFuseDuration;
    } else {
        // One timer serves several phases: the growth time here, the fuse in the branch above, and
        // the fizz time once FuseRunsOut has set it.
        SetFlag(FLAG_GROWING, true);
        m_fTimer = m_fGrowDuration;
    }
    if (m_pCameraBeacon) m_pCameraBeacon->SetActive(false);
    SetFlag(FLAG_ACTIVATION_CHANGED, false);
}

// The vector parameter is ignored. A silent break still shows the burst and plays the sound; it
// just leaves the event lists alone.
void CKHkHeroBall::Break(const CVector3&, bool a_bSilent) {
    // The burst and the sound need the place of the break, so they come before SetOutOfPlay, which
    // moves m_vPosition back to the spawn point.
    BurstAt(m_pBreakFx, m_vPosition);
    PlaySound(SOUND_BREAK, 1.0f, true);
    // What the list firing needs is read before the ball forgets it.
    const bool bHandled = HasFlag(FLAG_TOUCHED) || HasFlag(FLAG_KICKED);
    SetOutOfPlay(true);
    if (a_bSilent) return;
    m_OnFuseEndOrBreak.Signal(this);
    // Signalled in addition to the first list, when a hero had touched or kicked the ball.
    if (bHandled) m_OnHeroHandledBreak.Signal(this);
}

void CKHkHeroBall::SetCarried(bool a_bCarried) {
    SetFlag(FLAG_CARRIED, a_bCarried);
    SetFlag(FLAG_TOUCHED, false);
    // A hero ready to kick loses that state whether the ball is picked up or put down;
    // ClearKickReady also takes the marks off the hero.
    if (HasFlag(FLAG_KICK_READY)) {
        SetFlag(FLAG_KICK_READY, false);
        m_pContactHero = nullptr;
        StopInputBlock();
        ClearKickReady();
    }
    // Letting go needs no more than the flags above; the shadow and the markers are removed on
    // pick-up.
    if (!a_bCarried) return;
    RemoveShadow();
    DismissMarkers();
}

void CKHkHeroBall::SetCarriedPosition(float a_fX, float a_fY, float a_fZ) {
    // Ignored unless the ball is carried, so a late call cannot move a ball that is already free.
    if (!IsCarried()) return;
    m_vPosition = CVector3{a_fX, a_fY, a_fZ};
    UpdateTransform(false);
}

void CKHkHeroBall::SetCarriedMatrix(const CMatrix* a_pMatrix) {
    if (!IsCarried() || !a_pMatrix) return;
    if (m_pNode) m_pNode->SetMatrix(a_pMatrix);
    // The position is copied from the matrix to keep it in step with the node before the transform
    // is updated.
    m_vPosition = a_pMatrix->m_Pos;
    UpdateTransform(true);
}

void CKHkHeroBall::GetVelocity(CVector3* a_pOut) const { *a_pOut = Velocity(); }

void CKHkHeroBall::Kick(float a_fX, float a_fY, float a_fZ, float a_fSpeed) {
    SetFlag(FLAG_KICK_REQUESTED, true);
    // The direction is not normalised first: (0, 0, 2) with speed 5 makes a velocity of length 10,
    // and SetVelocity takes that as the speed.
    SetVelocity(CVector3{a_fX * a_fSpeed, a_fY * a_fSpeed, a_fZ * a_fSpeed});
    SetFlag(FLAG_TARGET, false);
}

void CKHkHeroBall::SetHidden(bool a_bHidden) {
    if (m_pNode) m_pNode->SetFrozen(a_bHidden);
}

bool CKHkHeroBall::GetWallContact(CVector3* a_pPosition, CVector3* a_pNormal) const {
    // Both outputs stay untouched when no wall was met.
    if (!HasFlag(FLAG_WALL_TOUCHED)) return false;
    *a_pPosition = m_vWallPoint;
    *a_pNormal = m_vWallNormal;
    return true;
}

// ---------------------------------------------------------------- shared helpers

CKSound* CKHkHeroBall::GetSound(uint32_t a_ui32Index) const { return PuzzleListSound(m_pSounds, a_ui32Index); }

void CKHkHeroBall::PlaySound(uint32_t a_ui32Index, float a_fVolume, bool a_bPlaced) {
    CKSound* pSound = GetSound(a_ui32Index);
    // A ball without a sound list, or with a shorter one, just stays silent.
    if (!pSound) return;
    pSound->SetVolume(a_fVolume);
    // A sound that is not placed keeps the position it had.
    if (a_bPlaced) pSound->SetPosition(m_vPosition);
    pSound->Play(0.0f);
}

void CKHkHeroBall::PlayImpact(float a_fApproach) {
    // The approach speed is negative towards the surface. Once past the threshold, -4 plays at
    // volume 0.4, and -10 or faster at the full 1.0.
    if (-a_fApproach > kBounceSoundSpeed) PlaySound(SOUND_BOUNCE, std::fmin(-0.1f * a_fApproach, 1.0f), true);
}

CVector3 CKHkHeroBall::Velocity() const {
    return CVector3{m_vDirection.x * m_fSpeed, m_vDirection.y * m_fSpeed, m_vDirection.z * m_fSpeed};
}

// Splits a velocity into speed and unit direction. A zero velocity gives a zero direction instead
// of a division by 0, so code that uses the direction must allow for that.
void CKHkHeroBall::SetVelocity(const CVector3& a_Velocity) {
    const float fLength = std::sqrt(Vector3LengthSquared(&a_Velocity));
    m_fSpeed = fLength;
    if (fLength > 0.0f)
        m_vDirection = CVector3{a_Velocity.x / fLength, a_Velocity.y / fLength, a_Velocity.z / fLength};
    else
        m_vDirection = CVector3{0.0f, 0.0f, 0.0f};
}

void CKHkHeroBall::SetVolumeRadius(float a_fRadius) {
    // A radius of 0 or less is replaced by the smallest one allowed.
    if (m_pVolume) m_pVolume->m_fBoundingRadius = a_fRadius > 0.0f ? a_fRadius : kMinVolumeRadius;
}

void CKHkHeroBall::SetVolumeKicked(bool a_bKicked) {
    if (!m_pVolume) return;
    // Changes the kicked bit alone; the volume's other hit flags stay as they are.
    m_pVolume->m_ui16HitFlags = static_cast<uint16_t>(a_bKicked ? m_pVolume->m_ui16HitFlags | kVolumeKicked
                                                               : m_pVolume->m_ui16HitFlags & ~kVolumeKicked);
}

void CKHkHeroBall::ResetVolumeMotion() {
    // Just the dynamic sphere keeps motion of its own; a missing volume or one of another type is
    // left alone.
    auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(m_pVolume);
    if (!pSphere) return;
    pSphere->m_Displacement = CVector3{0.0f, 0.0f, 0.0f};
    // Previous and current centre are made equal, so the next step starts without movement.
    pSphere->m_PreviousCentre = m_vPosition;
    pSphere->m_CurrentCentre = m_vPosition;
}

void CKHkHeroBall::MarkKickReady(CKHkY6Hero* a_pHero, bool a_bReady) {
    a_pHero->SetStatusBit19(a_bReady);
    a_pHero->SetFlag368Bit0(a_bReady);
}

void CKHkHeroBall::ClearKickReady() {
    // The marks sit on the hero, so they must be taken off before the pointer is dropped.
    if (m_pKickReadyHero) MarkKickReady(m_pKickReadyHero, false);
    m_pKickReadyHero = nullptr;
}

void CKHkHeroBall::StopInputBlock() {
    if (m_pInputBlock) m_pInputBlock->Stop();
    m_pInputBlock = nullptr;
}

void CKHkHeroBall::ReleaseReceiver() {
    // The hold is ended just when this ball still is the holder; a hero since held by something
    // else is left to it.
    if (m_pReceiver && m_pReceiver->GetHolder() == this) m_pReceiver->EndHold();
    m_pReceiver = nullptr;
}

void CKHkHeroBall::DismissMarkers() {
    // The markers are told before their pointers are cleared, with the ball given as their user.
    if (m_pCursor) m_pCursor->Dismiss(this, false);
    if (m_pIcon) m_pIcon->Stop(this);
    m_pCursor = nullptr;
    m_pIcon = nullptr;
}

// Reads the touched and kicked flags and m_pContactHero, so it must run before SetOutOfPlay clears
// the first and the last of these.
void CKHkHeroBall::SignalBreakLists(bool a_bWithLauncher) {
    m_OnFuseEndOrBreak.Signal(this);
    if (!HasFlag(FLAG_TOUCHED) && !HasFlag(FLAG_KICKED)) return;
    m_OnHeroHandledBreak.Signal(this);
    // The sequence is started for the hero in contact; a kicked ball with no such hero starts
    // none.
    if (a_bWithLauncher && m_pContactHero && m_pSequenceLauncher)
        m_pSequenceLauncher->Launch(m_pContactHero->GetHeroIndex());
}

// Ends the fuse in one of two ways: without a fizz time the ball breaks now; otherwise it fizzes
// first, stays in play and runs the same timer again for that long.
void CKHkHeroBall::FuseRunsOut() {
    if (m_fFizzDuration == 0.0f) {
        // The lists read who handled the ball before the break forgets it.
        SignalBreakLists(true);
        // Silent, because the lists have just been signalled and would otherwise fire twice.
        Break(m_vPosition, true);
        PlaySound(SOUND_FUSE, 1.0f, true);
        return;
    }
    m_fTimer = m_fFizzDuration;
    SetFlag(FLAG_FIZZING, true);
    SetTrailActive(true);
    // Twice the fizz time, so the lock outlasts the fizz: 1.5 s of fizzing locks for 3 s. Respawn
    // sets it back to 0.
    m_fPickupLock = 2.0f * m_fFizzDuration;
    m_fWanderCountdown = 0.2f * BallRandom();
    if (m_pNode) {
        const CVector3& at = m_pNode->GetWorldMatrix()->m_At;
        // The wandering starts out opposite to the way the node faces.
        m_vWanderDirection = CVector3{-at.x, -at.y, -at.z};
        Vector3Normalize(&m_vWanderDirection);
    }
    if (m_pFizzFx) m_pFizzFx->SetEmitting(true);
    PointFizzAlongMotion();
    // With a fizz the lists fire as it begins, not when the ball finally goes.
    SignalBreakLists(true);
    PlaySound(SOUND_FUSE, 1.0f, true);
}

void CKHkHeroBall::PointFizzAlongMotion() {
    if (!m_pFizzFx) return;
    CMatrix* pMatrix = m_pFizzFx->GetModellingMatrix();
    pMatrix->m_Pos = m_vPosition;
    m_pFizzFx->MarkChanged();
    // A resting ball has no heading to follow, so the effect is turned to the fixed Z axis.
    if (m_fSpeed == 0.0f || Vector3LengthSquared(&m_vDirection) == 0.0f) {
        m_pFizzFx->LookAlong(&CVector3::ZAxis, &CVector3::YAxis);
        return;
    }
    // When LookAlong fails with Y as the up axis, the same heading is tried again with Z.
    if (!m_pFizzFx->LookAlong(&m_vDirection, &CVector3::YAxis)) m_pFizzFx->LookAlong(&m_vDirection, &CVector3::ZAxis);
}

void CKHkHeroBall::BurstAt(CParticlesNodeFx* a_pNode, const CVector3& a_Position) {
    if (!a_pNode) return;
    // Position first, then the burst flag, then emission, so that the particles start at the given
    // place.
    a_pNode->GetModellingMatrix()->m_Pos = a_Position;
    a_pNode->MarkChanged();
    a_pNode->m_ui32Flags |= CParticlesNodeFx::kBurst;
    a_pNode->SetEmitting(true);
}

void CKHkHeroBall::SetAuraColour(const CColor& a_Colour) {
    // An aura without a standard emitter keeps its colour.
    ParticleStandardEmitter* pStd = m_pAuraFx ? m_pAuraFx->GetStandard() : nullptr;
    if (!pStd) return;
    pStd->m_aui8Colour[0] = a_Colour.r;
    pStd->m_aui8Colour[1] = a_Colour.g;
    pStd->m_aui8Colour[2] = a_Colour.b;
    pStd->m_aui8Colour[3] = a_Colour.a;
}

uint32_t CKHkHeroBall::GroundCollisionFlags(const CKGroundObject* a_pGround) {
    return a_pGround ? a_pGround->GetGroundCollisionFlags() : 0;
}

void CKHkHeroBall::GetCamera(CVector3* a_pPosition, CVector3* a_pDirection) {
    // Without a camera the answer is the origin looking along Z, so both outputs are filled in
    // either case.
    if (!g_pCameraNode) {
        *a_pPosition = CVector3{0.0f, 0.0f, 0.0f};
        *a_pDirection = CVector3::ZAxis;
        return;
    }
    const CMatrix* pWorld = g_pCameraNode->GetWorldMatrix();
    *a_pPosition = pWorld->m_Pos;
    *a_pDirection = pWorld->m_At;
}
