// The push-kill object as an object: its record, messages, query, life cycle and hits.
#include "puzzles/hazards/CKHkPushKillObject.h"

#include <cmath>
#include <cstdio>

#include "cameras/camera/CKCameraBase.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/level/LevelHookRefs.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/PuzzleLookups.h"

// Loads a moving hazard from its record, switches it on and off, and answers the heroes it hits.
// Load gathers the record into locals and commits it only once it has passed its checks, then
// AfterLoad derives the first running state. OnActivate captures the node's matrix as the start
// matrix, which axes and placements are measured from until OnDeactivate puts it back on the node
// and destroys it. Messages and SetOn write one running flag, and the bound query reads that same
// flag. A hit message passes through HandleMessage to AnswerHit, which writes its reply into the
// sender's query record.
K_REGISTER_CLASS(CKHkPushKillObject);

namespace {

constexpr const char* kPushKillRecord = "push-kill object";
// The camera service's pending cut and orientation blend: a hit camera clears both.
constexpr uint32_t kHitCameraClearedFlags = (1u << 4) | (1u << 5);
// The hero group's per-hero hot spot entry the hit effect plays at.
constexpr uint8_t kHitSpotEntry = 0;

// The cast is unchecked: it holds because BindQuery stores this object in the binding together
// with this function.
bool PushKillRunning(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkPushKillObject*>(a_pObject)->m_bRunning != 0;
}

}  // namespace

CKHkPushKillObject::~CKHkPushKillObject() {
    ReleaseRuntime();
    if (m_pStartMatrix) CMatrix::Destroy(m_pStartMatrix);
    m_pStartMatrix = nullptr;
}

// The matrix pointer is nulled after the destroy because the destructor tests it again; a stale
// pointer there would be destroyed twice.
void CKHkPushKillObject::Release() {
    CKHook::Release();
    if (m_pStartMatrix) CMatrix::Destroy(m_pStartMatrix);
    m_pStartMatrix = nullptr;
    HoldTrail(nullptr);
    m_pGlowNode = nullptr;
}

// Pointer and count are cleared together so that the count never promises keys that have been
// freed. A second call is harmless to the count and pointer, which are already zero and null.
void CKHkPushKillObject::ReleaseRuntime() {
    MemFree(m_pKeys);
    m_pKeys = nullptr;
    m_ui32KeyCount = 0;
}

// ---------------------------------------------------------------- record

int CKHkPushKillObject::Load(CKStream* a_pStream, int a_iKind) {
    const float fPitchBaseBefore = m_fPitchBase;
    m_fPitchBase = kDefaultPitchBase;
    // Captured before the hook's own load overwrites those fields, so that a later refusal can put
    // them back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iHook;
    // Undoes the only two changes made to the object before the commit, the hook fields and the
    // pitch base. Everything else read so far lives in locals.
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        m_fPitchBase = fPitchBaseBefore;
        return RefuseRecord(a_pStream, kPushKillRecord, "%s", a_szWhat);
    };

    CKObject* pSpare = nullptr;
    StreamReadRef(a_pStream, &pSpare);
    CKEventList events;
    events.Load(a_pStream, a_iKind);
    const uint32_t ui32Keys = a_pStream->ReadU32();
    if (a_pStream->HasReadError())
        return refuse("cut short before its course keys, or an event list longer than the record");
    if (ui32Keys == 0) return refuse("no course key");
    // The count comes from the record, so it is checked against what the stream can hold before it
    // sizes an allocation: 10 keys of two floats need 80 bytes.
    if (!a_pStream->CheckCount(ui32Keys, sizeof(SKey)))
        return refuse("more course keys than the record holds");
    SKey* pKeys = static_cast<SKey*>(MemAlloc(ui32Keys * sizeof(SKey)));
    if (!pKeys) return refuse("no memory for its course keys");
    for (uint32_t i = 0; i < ui32Keys; ++i) {
        pKeys[i].m_fTime = a_pStream->ReadF32();
        pKeys[i].m_fDistance = a_pStream->ReadF32();
    }
    // From here until the commit the key array belongs to this function, so every refusal must go
    // through this helper; calling refuse directly would leak the array.
    auto refuseKeys = [&](const char* a_szWhat) {
        MemFree(pKeys);
        return refuse(a_szWhat);
    };
    CKSoundDictionaryID* pSounds = nullptr;
    StreamReadRef(a_pStream, &pSounds);
    const uint8_t bSpin = a_pStream->ReadU8();
    const float fSpinMax = a_pStream->ReadF32();
    const float fSpinAccel = a_pStream->ReadF32();
    const uint8_t ui8PathAxis = a_pStream->ReadU8();
    const uint8_t ui8TravelAxis = a_pStream->ReadU8();
    const float fRestOffset = a_pStream->ReadF32();
    const float fTravelSpeed = a_pStream->ReadF32();
    const float fTravelAccel = a_pStream->ReadF32();
    const uint8_t ui8RunConfig = a_pStream->ReadU8();
    CKBoundingVolume* pVolume = nullptr;
    StreamReadRef(a_pStream, &pVolume);
    const uint8_t ui8Damage = a_pStream->ReadU8();
    // The record stores the knock-back as z, y, x; reading it in the usual order would swap the
    // sideways and forward push.
    const float fKnockZ = a_pStream->ReadF32();
    const float fKnockY = a_pStream->ReadF32();
    const float fKnockX = a_pStream->ReadF32();
    CVector3 vSpare, vTrailOffsets;
    for (CVector3* pVector : {&vSpare, &vTrailOffsets}) {
        pVector->x = a_pStream->ReadF32();
        pVector->y = a_pStream->ReadF32();
        pVector->z = a_pStream->ReadF32();
    }
    // The list below follows the record's order: trail, glow, then the two hit effects. The read
    // stands on the left of the && so that a reference of the wrong kind does not stop the later
    // ones from being read, which keeps the stream in step.
    CKFxDataInterface *pTrailFx = nullptr, *pGlowFx = nullptr, *pHitFx = nullptr, *pHitFx2 = nullptr;
    bool bFxKinds = true;
    for (CKFxDataInterface** ppFx : {&pTrailFx, &pGlowFx, &pHitFx, &pHitFx2})
        bFxKinds = levelhooks::ReadUpperRef(a_pStream, ppFx) && bFxKinds;
    float afPitch[5];
    for (float& fValue : afPitch) fValue = a_pStream->ReadF32();
    CKCameraBase* pCamera = nullptr;
    StreamReadRef(a_pStream, &pCamera);
    const float fCameraTime = a_pStream->ReadF32();
    if (a_pStream->HasReadError() || !bFxKinds)
        return refuseKeys("cut short, or a reference to something of another kind");

    // Times may repeat but not fall: 0, 1, 1 passes, while 0, 2, 1 is refused at key 2. The finite
    // test comes first because a comparison with NaN is false and would let such a key through.
    for (uint32_t i = 0; i < ui32Keys; ++i) {
        if (!std::isfinite(pKeys[i].m_fTime) || !std::isfinite(pKeys[i].m_fDistance))
            return refuseKeys("a course key that is not a finite number");
        // The course interpolates between neighbours: a time that falls back would
        // divide by a negative span.
        if (i > 0 && pKeys[i].m_fTime < pKeys[i - 1].m_fTime) {
            char szWhat[96];
            std::snprintf(szWhat, sizeof(szWhat), "course key %u comes before the key ahead of it", i);
            return refuseKeys(szWhat);
        }
    }
    if (ui8PathAxis >= AXIS_COUNT || ui8TravelAxis >= AXIS_COUNT) {
        char szWhat[96];
        std::snprintf(szWhat, sizeof(szWhat), "an axis %u past the three rows of its matrix",
                      ui8PathAxis >= AXIS_COUNT ? ui8PathAxis : ui8TravelAxis);
        return refuseKeys(szWhat);
    }
    const float afNumbers[] = {fSpinMax,  fSpinAccel, fRestOffset, fTravelSpeed, fTravelAccel, fKnockZ,
                               fKnockY,   fKnockX,    vSpare.x,    vSpare.y,     vSpare.z,     vTrailOffsets.x,
                               vTrailOffsets.y, vTrailOffsets.z, afPitch[0], afPitch[1],  afPitch[2],
                               afPitch[3], afPitch[4], fCameraTime};
    for (float fValue : afNumbers)
        if (!std::isfinite(fValue)) return refuseKeys("a number that is not finite");
    // The pitch rule divides by the length of its ramp.
    if (!((afPitch[1] - afPitch[0]) * afPitch[2] > 0.0f)) return refuseKeys("a pitch ramp over no distance");

    // The commit starts here and nothing after it can refuse. The old keys are freed before the
    // pointer is replaced, and the new array then belongs to the object.
    ReleaseRuntime();
    m_pSpareRef = pSpare;
    m_pEvents = events;
    m_ui32KeyCount = ui32Keys;
    m_pKeys = pKeys;
    m_pSounds = pSounds;
    m_bSpin = bSpin;
    m_fSpinMax = fSpinMax;
    m_fSpinAccel = fSpinAccel;
    m_ui8PathAxis = ui8PathAxis;
    m_ui8TravelAxis = ui8TravelAxis;
    m_fRestOffset = fRestOffset;
    m_fTravelSpeed = fTravelSpeed;
    m_fTravelAccel = fTravelAccel;
    m_ui8RunConfig = ui8RunConfig;
    m_pTravelVolume = pVolume;
    m_ui8Damage = ui8Damage;
    m_fKnockZ = fKnockZ;
    m_fKnockY = fKnockY;
    m_fKnockX = fKnockX;
    m_vSpareVector = vSpare;
    m_vTrailOffsets = vTrailOffsets;
    m_pTrailFx = pTrailFx;
    m_pGlowFx = pGlowFx;
    m_pTrailData = dynamic_cast<CKParticlesEffectFxData*>(pTrailFx);
    m_pGlowData = dynamic_cast<CKParticlesEffectFxData*>(pGlowFx);
    m_pHitFx = pHitFx;
    m_pHitFx2 = pHitFx2;
    m_fPitchNear = afPitch[0];
    m_fPitchFar = afPitch[1];
    m_fPitchRamp = afPitch[2];
    m_fPitchMin = afPitch[3];
    m_fPitchBase = afPitch[4];
    m_pHitCamera = pCamera;
    m_fHitCameraTime = fCameraTime;
    // Offsets, axes and keys may have changed, so the next frame must not be skipped as already at
    // rest.
    m_bSettled = 0;
    return 1;
}

int CKHkPushKillObject::AfterLoad(int a_iKind) {
    CKHook::AfterLoad(a_iKind);
    if (a_iKind == 0) {
        m_ui32Hits = 0;
        m_pLastHit = nullptr;
        // Needs the run configuration that Load has stored, so it cannot move ahead of the load.
        SetOn(false);
    }
    return 1;
}

// ---------------------------------------------------------------- messages and query

int CKHkPushKillObject::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        // Run and stop change the flag alone, whatever the run configuration says; the next SetOn
        // derives it from the configuration again.
        case MSG_RUN: m_bRunning = 1; return 0;
        case MSG_STOP: m_bRunning = 0; return 0;
        case CKHitQuery::kMessage: return AnswerHit(MessageRecord<CKHitQuery>(a_pParam));
        default: return CKHook::HandleMessage(a_ui16Message, a_pParam);
    }
}

int CKHkPushKillObject::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // Another query, a null binding or a non-zero flag is left to the base hook.
    if (a_iFlag != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != QUERY_RUNNING)
        return CKHook::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &PushKillRunning);
    a_pBinding->m_pObject = this;
    return 0;
}

// The checks come before the first write, so a refused hit leaves the query untouched and plays
// nothing.
int CKHkPushKillObject::AnswerHit(CKHitQuery* a_pQuery) {
    CKObject* pSource = a_pQuery ? a_pQuery->m_pSource : nullptr;
    if (!pSource || !pSource->IsKindOf(CKHkY6Hero::kClassId)) return 2;
    auto* pHero = static_cast<CKHkY6Hero*>(pSource);
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    // The hero's index later selects a hot spot entry in the group, so it must lie below the slot
    // count: with 4 slots, index 4 is refused. Without a group the hit is still answered and the
    // effect falls back to the hero's position.
    if (pHeroes && pHero->GetHeroIndex() >= pHeroes->GetHeroSlotCount()) return 2;

    a_pQuery->m_ui8LivesLost = m_ui8Damage;
    a_pQuery->m_ui8Forced = 0;
    a_pQuery->m_Push = CVector3{m_fKnockX, m_fKnockY, m_fKnockZ};
    a_pQuery->m_i32FacingMode = 0;
    // The hero is pushed away from where the object stands.
    a_pQuery->m_SourcePoint = GetWorldPosition();
    if (CKSound* pSound = GetSound(SOUND_HIT)) pSound->Play(0.0f);
    BorrowFxNode(m_pHitFx, this, false);
    // Where the hero is hit: its hot spot of the group's first per-hero entry, else its feet.
    CVector3 point = pHero->m_Position;
    if (pHeroes)
        if (CSGHotSpot* pSpot = pHero->GetAttachNode(pHeroes->GetHotSpotIndex(pHero->GetHeroIndex(), kHitSpotEntry)))
            pSpot->GetWorldPosition(&point);
    if (m_pHitCamera)
        if (CKSrvCameraInterface* pCameras = GetSrvCameraInterface()) {
            pCameras->SetFlags(kHitCameraClearedFlags, false);
            pCameras->RequestCamera(m_pHitCamera, m_fHitCameraTime, 0);
        }
    if (m_pHitFx2) {
        // The contact point is set before a node is borrowed for the effect. The first hit effect
        // gets no point, only this object.
        m_pHitFx2->SetPlayPosition(&point);
        BorrowFxNode(m_pHitFx2, this, false);
    }
    m_pEvents.Signal(this);
    ++m_ui32Hits;
    m_pLastHit = pHero;
    return 0;
}

// ---------------------------------------------------------------- switching and life cycle

void CKHkPushKillObject::SetOn(bool a_bOn) {
    // Each switch state has its own bit: configuration 2 runs only while on, 1 only while off, 3
    // in both and 0 in neither.
    m_bRunning = (m_ui8RunConfig & (a_bOn ? kRunWhenOn : kRunWhenOff)) ? 1 : 0;
}

// Puts the slide at its rest offset and the course at time 0, but leaves the running flag and the
// start matrix alone. The pitch maximum of 1 is a plain default that OnActivate overwrites, so its
// draw must follow this call.
void CKHkPushKillObject::ResetRuntime() {
    m_fPathTime = 0.0f;
    m_fSpin = 0.0f;
    m_fAngle = 0.0f;
    m_fOffsetSpeed = 0.0f;
    m_fOffset = m_fRestOffset;
    m_fPrevDistance = m_fDistance = 0.0f;
    m_fPitchMax = 1.0f;
    HoldTrail(nullptr);
    m_pGlowNode = nullptr;
    m_bSettled = 0;
}

void CKHkPushKillObject::PlaceFromState() {
    // The start matrix exists only between activation and deactivation, so an inactive object has
    // just its run-time state reset.
    if (!(m_ui32Flags & kInactiveBit)) {
        // The trails go off while their nodes are still held; ResetRuntime below drops those
        // pointers.
        SetTrails(false);
        if (CNode* pNode = GetNode(); pNode && m_pStartMatrix) {
            *pNode->GetModellingMatrix() = *m_pStartMatrix;
            UpdateNodeTransform();
        }
        srv_collision::AttachVolume(m_pTravelVolume, GetNode());
    }
    ResetRuntime();
}

void CKHkPushKillObject::OnActivate() {
    CKHook::OnActivate();
    ResetRuntime();
    const CKSound* pTravel = GetSound(SOUND_TRAVEL);
    // The pitch maximum is drawn evenly around the base. With base 1.3 and range 0.2, a draw of 0
    // gives 1.5 and a draw of 32767 gives 1.5 - 0.4 = 1.1.
    const float fSpread = pTravel ? pTravel->m_fPitchRange : 0.0f;
    // Without a spread the draw changes nothing: the run-time's sequence is left alone.
    m_fPitchMax = fSpread == 0.0f ? m_fPitchBase
                                  : (m_fPitchBase + fSpread) - 2.0f * fSpread * static_cast<float>(RandInt()) / 32767.0f;
    if (!m_pStartMatrix) m_pStartMatrix = CMatrix::Create();
    // Must come before PlaceAlong moves the node, or the rest offset would become part of the
    // start placement.
    if (CNode* pNode = GetNode(); pNode && m_pStartMatrix) *m_pStartMatrix = *pNode->GetModellingMatrix();
    if (m_pStartMatrix) {
        // The full copy supplies the position and all rows before the build reworks the
        // orientation around the at axis.
        m_UprightStart = *m_pStartMatrix;
        const CVector3 worldUp = CVector3::YAxis;
        m_UprightStart.BuildAtFixedRightFromCross(&m_pStartMatrix->m_At, &worldUp);
    }
    srv_collision::AttachVolume(m_pTravelVolume, GetNode());
    srv_collision::ResumeVolume(m_pTravelVolume);
    // ResetRuntime has set the offset to the rest offset, so the object begins at its rest place
    // and not at the captured start position.
    PlaceAlong(m_ui8TravelAxis, m_fOffset);
    UpdateNodeTransform();
}

void CKHkPushKillObject::OnDeactivate() {
    CKHook::OnDeactivate();
    SetTrails(false);
    // Puts the node back where activation found it, before the matrix is destroyed. Otherwise the
    // next activation would capture a displaced node and the offset would add up each time.
    if (CNode* pNode = GetNode(); pNode && m_pStartMatrix) {
        *pNode->GetModellingMatrix() = *m_pStartMatrix;
        UpdateNodeTransform();
    }
    m_bSettled = 0;
    if (m_pStartMatrix) CMatrix::Destroy(m_pStartMatrix);
    m_pStartMatrix = nullptr;
    // Suspended first, then detached, the reverse of the attach and resume in OnActivate.
    srv_collision::SuspendVolume(m_pTravelVolume);
    srv_collision::AttachVolume(m_pTravelVolume, nullptr);
}

void CKHkPushKillObject::BindSounds(void*) {
    for (uint32_t i = 0; i < SOUND_COUNT; ++i)
        if (CKSound* pSound = GetSound(i)) pSound->AttachTo(GetNode());
}

// ---------------------------------------------------------------- what the parts share

CKSound* CKHkPushKillObject::GetSound(uint32_t a_ui32Index) const { return PuzzleListSound(m_pSounds, a_ui32Index); }

void CKHkPushKillObject::SetVolumeLive(bool a_bLive) {
    if (a_bLive)
        srv_collision::ResumeVolume(m_pTravelVolume);
    else
        srv_collision::SuspendVolume(m_pTravelVolume);
}

// On false the output is left unwritten, so callers must test the result before using the axis.
bool CKHkPushKillObject::GetAxis(uint8_t a_ui8Axis, CVector3* a_pOut) const {
    if (!m_pStartMatrix) return false;
    switch (a_ui8Axis) {
        case AXIS_RIGHT: *a_pOut = m_pStartMatrix->m_Right; return true;
        case AXIS_UP: *a_pOut = m_pStartMatrix->m_Up; return true;
        case AXIS_AT: *a_pOut = m_pStartMatrix->m_At; return true;
        default: return false;
    }
}

// Measures from the start position and not from the node's current one, so repeated calls do not
// accumulate. Start (10, 0, 5), axis (0, 0, 1) and amount -2 give (10, 0, 3). Only the position
// changes; the node's rotation stays.
void CKHkPushKillObject::PlaceAlong(uint8_t a_ui8Axis, float a_fAmount) {
    CNode* pNode = GetNode();
    CVector3 axis;
    if (!pNode || !GetAxis(a_ui8Axis, &axis)) return;
    const CVector3 at{m_pStartMatrix->m_Pos.x + a_fAmount * axis.x, m_pStartMatrix->m_Pos.y + a_fAmount * axis.y,
                      m_pStartMatrix->m_Pos.z + a_fAmount * axis.z};
    MatrixSetPos(pNode->GetModellingMatrix(), &at);
}

void CKHkPushKillObject::UpdateNodeTransform() {
    CNode* pNode = GetNode();
    if (!pNode) return;
    // Callers write straight into the modelling matrix, so the node has to be told of the edit
    // before its transform is updated.
    pNode->MarkChanged();
    // Its volume meets this frame's contacts before the frame's transform pass.
    pNode->UpdateTransform(true);
}

// Refreshes the node's world matrix before reading it, so a hit reports the current place. With
// neither a node nor a start matrix the answer is the origin.
CVector3 CKHkPushKillObject::GetWorldPosition() const {
    if (CNode* pNode = GetNode()) {
        pNode->UpdateWorldMatrix();
        return pNode->GetWorldMatrix()->m_Pos;
    }
    return m_pStartMatrix ? m_pStartMatrix->m_Pos : CVector3{0.0f, 0.0f, 0.0f};
}
