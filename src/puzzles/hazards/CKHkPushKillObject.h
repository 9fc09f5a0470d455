#pragma once
// puzzles/hazards: the moving hazards that knock the heroes about.
//
// A push-kill object slides out of its rest place along one of its own axes when it is
// switched on, spins up and then runs a keyed course back and forth along another axis,
// round and round, with a travel sound whose pitch follows where it is on the course and
// two trail effects. Switched off it ends the lap it is on, spins down and slides back. A
// hero its volume touches asks it how it was hit (0xc32): the object tells the damage and
// the knock-back, plays its hit sound and effects, may cut to a hit camera and fires its
// event list.
#include <cstdint>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "gameplay/CKHook.h"
#include "puzzles/PuzzlesClassIds.h"

class CKFxDataInterface;
class CKFxNodeInterface;
struct CKHitQuery;
class CKParticlesEffectFxData;
class CKParticlesEffectNodeFx;
class CKSound;
class CKSoundDictionaryID;
struct CKQueryBinding;

class CKHkPushKillObject : public CKHook {
    K_DECLARE_CLASS(CKHkPushKillObject, CKHook)
public:
    enum EMessage : uint16_t { MSG_RUN = 0x0996, MSG_STOP = 0x0997 };
    enum EQuery : uint32_t { QUERY_RUNNING = 152 };
    enum ESound : uint32_t { SOUND_SLIDE = 0, SOUND_TRAVEL = 1, SOUND_HIT = 2, SOUND_COUNT = 3 };
    // The rows of the start matrix an axis byte names.
    enum EAxis : uint8_t { AXIS_RIGHT = 0, AXIS_UP = 1, AXIS_AT = 2, AXIS_COUNT = 3 };
    // The run configuration's bits: running while switched off, while switched on.
    static constexpr uint8_t kRunWhenOff = 0x1;
    static constexpr uint8_t kRunWhenOn = 0x2;
    static constexpr float kDefaultPitchBase = 1.3f;

    struct SKey {
        float m_fTime;
        float m_fDistance;
    };

    CKHkPushKillObject() = default;
    ~CKHkPushKillObject() override;

    // ---- object
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, then the object's. A record cut short, a reference of the
    // wrong kind, no course key, keys whose times fall, an axis past the matrix's rows, a
    // number that is not finite or a pitch ramp over no distance is refused and leaves the
    // object as it was. The pitch base is 1.3 before anything is read, whatever the kind.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the run configuration's switched-off value is the running state to start with.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void BindSounds(void* a_pArgument) override;
    void SetOn(bool a_bOn) override;
    void ReleaseRuntime() override;

    // ---- the hit (message 0xc32): the query filled, the sound and effects played, the
    // camera asked for, the list fired. Answers 0, or 2 (nothing done) for a parameter
    // that is no hit query of a hero, or a hero whose slot the hero group does not hold.
    int AnswerHit(CKHitQuery* a_pQuery);

    // ---- motion (CKHkPushKillObjectMotion.cpp)
    // The slide toward 0 (running) or the rest offset; places the node.
    void Slide(float a_fDelta);
    // Spins up or down and turns the node; true when the spin is done (at full speed, or
    // stopped).
    bool Spin(float a_fDelta);
    // One step along the course: the time, the distance, the node and the travel pitch.
    void FollowCourse(float a_fDelta);
    // Switched off at its rest place, with no slide speed, spin or lap left: a frame moves
    // nothing.
    bool IsAtRest() const;
    // The course distance at a time on the course.
    float DistanceAt(float a_fTime) const;
    // The travel sound's pitch at a distance, and the ramp fraction f of the pitch rule
    // (1 in the middle of the range, toward 0 at its ends).
    float PitchAt(float a_fDistance, float* a_pfRamp) const;
    // Both placements refreshed while the trails are on or still held, then both trail
    // effects (and the travel sound) on or off.
    void SetTrails(bool a_bOn);
    void RefreshTrailPlacements();
    // The first trail's node held (null: none).
    void HoldTrail(CKFxNodeInterface* a_pNode);
    // The run-time state of a level start.
    void ResetRuntime();
    // The start matrix's row an axis names; false past the rows or without a start matrix.
    bool GetAxis(uint8_t a_ui8Axis, CVector3* a_pOut) const;
    // The node at the start position plus the axis scaled to the amount (its world
    // matrices wait for UpdateNodeTransform).
    void PlaceAlong(uint8_t a_ui8Axis, float a_fAmount);
    // The node's edits marked and its world matrices, its subtree's too, brought up to date.
    void UpdateNodeTransform();
    // The node's world position (the start matrix's without a node).
    CVector3 GetWorldPosition() const;
    CKSound* GetSound(uint32_t a_ui32Index) const;
    void SetVolumeLive(bool a_bLive);

    // ---- loaded fields
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKObject* m_pHitCamera = nullptr;
    float m_fHitCameraTime = 0.0f;
    CKFxDataInterface* m_pTrailFx = nullptr;
    CKFxDataInterface* m_pGlowFx = nullptr;
    CKFxDataInterface* m_pHitFx2 = nullptr;
    CKFxDataInterface* m_pHitFx = nullptr;
    // The trails' data as particles effects (null otherwise): their placements are set.
    CKParticlesEffectFxData* m_pTrailData = nullptr;
    CKParticlesEffectFxData* m_pGlowData = nullptr;
    CKObject* m_pTravelVolume = nullptr;
    CVector3 m_vSpareVector{0.0f, 0.0f, 0.0f};
    CVector3 m_vTrailOffsets{0.0f, 0.0f, 0.0f};
    CKEventList m_pEvents;
    uint8_t m_ui8Damage = 0;
    float m_fKnockZ = 0.0f, m_fKnockY = 0.0f, m_fKnockX = 0.0f;
    uint8_t m_bSpin = 0;
    float m_fSpinMax = 0.0f;
    float m_fSpinAccel = 0.0f;
    uint8_t m_ui8PathAxis = AXIS_RIGHT;
    uint32_t m_ui32KeyCount = 0;
    SKey* m_pKeys = nullptr;  // engine heap
    float m_fPitchNear = 0.0f, m_fPitchFar = 0.0f;
    float m_fPitchRamp = 0.0f;
    float m_fPitchMin = 1.0f;
    float m_fPitchBase = kDefaultPitchBase;
    uint8_t m_ui8TravelAxis = AXIS_AT;
    float m_fRestOffset = 0.0f;
    float m_fTravelSpeed = 0.0f;
    float m_fTravelAccel = 0.0f;
    uint8_t m_ui8RunConfig = 0;
    CKObject* m_pSpareRef = nullptr;

    // ---- run-time fields
    CMatrix* m_pStartMatrix = nullptr;  // from activation to deactivation
    // The start matrix with its at axis kept and set upright when it can be: the spin turns
    // from it.
    CMatrix m_UprightStart{};
    CKFxNodeInterface* m_pTrailNode = nullptr;
    CKParticlesEffectNodeFx* m_pTrailParticles = nullptr;  // the trail node as a particles node, or null
    CKFxNodeInterface* m_pGlowNode = nullptr;
    uint8_t m_bRunning = 0;
    float m_fPathTime = 0.0f;
    float m_fPrevDistance = 0.0f, m_fDistance = 0.0f;
    float m_fPitchMax = 1.0f;
    float m_fAngle = 0.0f;
    float m_fSpin = 0.0f;
    float m_fOffset = 0.0f;
    float m_fOffsetSpeed = 0.0f;
    // The last frame left it at rest with its node placed, its volume out of the contacts
    // and its trails off: frames skip it until it runs, moves or is placed again.
    uint8_t m_bSettled = 0;
    // Hits answered since the level loaded, and the hero of the last (tools watch them).
    uint32_t m_ui32Hits = 0;
    CKObject* m_pLastHit = nullptr;
};
