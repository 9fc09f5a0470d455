#pragma once
// puzzles/balls: the rolling balls that heroes dribble, kick at targets and pass to each
// other; the contest mini-games derive their balls from the hero ball.
//
// A ball may carry a fuse: when it runs out the ball fizzes about in front of the camera
// and breaks. It also breaks on deadly ground, after a quarter of a second with no ground
// below, on a hard wall impact or on a volume that breaks balls. A broken ball is out of
// play until something puts it back (Respawn). Mechanisms may carry a ball and move it
// themselves (SetCarried and the carried placements).
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/CKHook.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "puzzles/PuzzlesClassIds.h"

class CDynamicGround;
class CKBoundingVolume;
class CKCameraBeacon;
class CKHkY6Hero;
class CKInputIconFxData;
class CKInputIconNodeFx;
class CKInputNode;
class CKSekensLauncherCpnt;
class CKShadowCpnt;
class CKSound;
class CKSoundDictionaryID;
class CKTargetCursorFxData;
class CKTargetCursorNodeFx;
class CKTimer;
class CParticlesNodeFx;
class CTrailNodeFx;
struct CMatrix;

// Message 0x404 of a ball to a mechanism it may aim at: the point index, the point (preset
// to the mechanism's node position, replaced by the answer), a spare word and the asking
// ball. A mechanism takes it only through HeroBallAimRequest.
struct CKAimPointRecord : CKMessageRecord {
    static const CKMessageRecordType kType;
    uint32_t m_ui32Index;
    CVector3 m_Point;
    uint32_t m_ui32Spare;
    CKObject* m_pBall;

    CKAimPointRecord(uint32_t a_ui32Index, const CVector3& a_Point, CKObject* a_pBall)
        : CKMessageRecord{&kType}, m_ui32Index(a_ui32Index), m_Point(a_Point), m_ui32Spare(0), m_pBall(a_pBall) {}
};

// Message 0x403 of a ball to a mechanism: the mechanism writes its number of aim points.
struct CKAimPointCountRecord : CKMessageRecord {
    static const CKMessageRecordType kType;
    uint8_t m_ui8Count;
    CKObject* m_pBall;

    explicit CKAimPointCountRecord(CKObject* a_pBall) : CKMessageRecord{&kType}, m_ui8Count(0), m_pBall(a_pBall) {}
};

// What a ball spawner answers when a ball whose leader aims at it tells it the player.
class CKBallSpawnerInterface {
public:
    virtual ~CKBallSpawnerInterface() = default;
    virtual void OfferTo(uint8_t a_ui8Player) = 0;
};

class CKHkHeroBall : public CKHook {
    K_DECLARE_CLASS(CKHkHeroBall, CKHook)
public:
    // The entity flag word: configuration bits (loaded) and state bits.
    enum EFlag : uint32_t {
        FLAG_FUSE_BY_HERO = 1u << 3,
        FLAG_OTHERS_TOUCH = 1u << 4,
        FLAG_KICK_ON_RELEASE = 1u << 5,
        FLAG_ROLLS = 1u << 6,
        FLAG_BLIND_FLIGHT = 1u << 7,
        FLAG_BREAKABLE = 1u << 8,
        FLAG_RECEIVER_LEADS = 1u << 9,
        FLAG_IN_PLAY_AT_START = 1u << 10,
        FLAG_IN_PLAY = 1u << 12,
        FLAG_ON_GROUND = 1u << 13,
        FLAG_TOUCHED = 1u << 14,
        FLAG_KICK_READY = 1u << 15,
        FLAG_KICKED = 1u << 16,
        FLAG_TARGET = 1u << 17,
        FLAG_AT_TARGET = 1u << 18,
        FLAG_CARRIED = 1u << 19,
        FLAG_PASS = 1u << 20,
        FLAG_PLAYABLE = 1u << 21,
        FLAG_CARRIER_MOVES_NODE = 1u << 22,
        FLAG_UNBREAKABLE_WALLS = 1u << 23,
        FLAG_GROWING = 1u << 24,
        FLAG_ACTIVATION_CHANGED = 1u << 25,
        FLAG_QUICK_KICK_HELD = 1u << 26,
        FLAG_FIZZING = 1u << 27,
        FLAG_KICK_REQUESTED = 1u << 28,
        FLAG_WALL_TOUCHED = 1u << 29,
    };
    // Bits of a collision volume's hit flags that balls read and write.
    static constexpr uint16_t kVolumeSolid = 0x1;
    static constexpr uint16_t kVolumeKicked = 0x2;  // also a hero's strike
    static constexpr uint16_t kVolumeBreaksBalls = 0x8;
    enum ESound : uint32_t { SOUND_KICK = 0, SOUND_BOUNCE = 1, SOUND_BREAK = 2, SOUND_FUSE = 3 };
    enum EMessage : uint16_t {
        MSG_AIM_POINT_COUNT = 0x403,
        MSG_AIM_POINT = 0x404,
        MSG_KICKED_AT = 0x405,
        MSG_USE_END = 0x940,
        MSG_RESPAWN = 0x996,
    };
    // The root input blocks of the kick-ready hero's pad (controller 0, else the other).
    static constexpr uint32_t kInputRootFirst = 36;
    static constexpr uint32_t kInputRootSecond = 37;
    // The kick's charge action of the game's input.
    static constexpr uint32_t kChargeAction = 3;
    // The game phase in which quick kicks exist.
    static constexpr uint8_t kQuickKickPhase = 9;
    // Impacts faster than this are heard.
    static constexpr float kBounceSoundSpeed = 2.0f;
    static constexpr float kMinVolumeRadius = 0.001f;
    // A ball with no ground below for longer than this breaks.
    static constexpr float kMaxAirTime = 0.25f;
    // Sub-steps a frame may be cut into: a record whose longest sub-step would need more is
    // refused, and a frame longer than this many sub-steps (a debugger's pause) is cut short.
    static constexpr uint32_t kMaxSubSteps = 1000;
    static constexpr float kMinSubStep = 1e-4f;

    CKHkHeroBall();
    ~CKHkHeroBall() override;

    // ---- object and hook (CKHkHeroBall.cpp) --------------------------------------------
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, then the ball's. A record cut short, a reference of the wrong
    // kind, no volume or scene node, a number that is not finite, a longest sub-step that
    // is not above 0, a growth or a flight-time range that would divide by zero is refused
    // and leaves the ball as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    void OnActivate() override;
    void OnDeactivate() override;

    virtual void SetFuseTime(float a_fSeconds) { m_fFuseDuration = a_fSeconds; }
    // In play at the point, or at the spawn point raised by the radius (null).
    virtual void Respawn(const CVector3* a_pPosition);
    virtual void SetOutOfPlay(bool a_bOut);

    // ---- what mechanisms and the contest games call ------------------------------------
    // Bursts the break effect and sound at the ball and takes it out of play; unless silent
    // the break event lists fire.
    void Break(const CVector3& a_Direction, bool a_bSilent);
    void SetCarried(bool a_bCarried);
    void SetCarriedPosition(float a_fX, float a_fY, float a_fZ);
    void SetCarriedMatrix(const CMatrix* a_pMatrix);
    void GetPosition(CVector3* a_pOut) const { *a_pOut = m_vPosition; }
    void GetVelocity(CVector3* a_pOut) const;
    // Stored as given (not normalised).
    void SetDirection(float a_fX, float a_fY, float a_fZ) { m_vDirection = CVector3{a_fX, a_fY, a_fZ}; }
    void SetSpeed(float a_fSpeed) { m_fSpeed = a_fSpeed; }
    // The next physics step kicks the ball along (x, y, z) at the speed.
    void Kick(float a_fX, float a_fY, float a_fZ, float a_fSpeed);
    void SetHidden(bool a_bHidden);
    // The ball's place and the wall's normal at the last wall touched in this update.
    bool GetWallContact(CVector3* a_pPosition, CVector3* a_pNormal) const;
    // The state the carriers, the spawner and the cup read.
    bool IsInPlay() const { return HasFlag(FLAG_IN_PLAY); }
    bool IsCarried() const { return HasFlag(FLAG_CARRIED); }
    bool IsKicked() const { return HasFlag(FLAG_KICKED); }
    bool IsTouched() const { return HasFlag(FLAG_TOUCHED); }
    // What the ball aims at while a kick is lined up, or flies to once kicked; null otherwise.
    const CKHookRoot* GetAimTarget() const { return HasFlag(FLAG_TARGET | FLAG_AT_TARGET) ? m_pTarget : nullptr; }
    float GetRadius() const { return m_fRadius; }
    float GetSpeed() const { return m_fSpeed; }
    bool HasFlag(uint32_t a_ui32Flag) const { return (m_ui32Flags & a_ui32Flag) != 0; }
    void SetFlag(uint32_t a_ui32Flag, bool a_bOn) { m_ui32Flags = a_bOn ? m_ui32Flags | a_ui32Flag : m_ui32Flags & ~a_ui32Flag; }

    // ---- motion (CKHkHeroBallMotion.cpp) -----------------------------------------------------
    void StepPhysics(CKTimer* a_pFrame);
    // Dribbling and free motion over the frame's sub-steps.
    void Dribble(float a_fDelta, bool a_bHop);
    void MoveFree(float a_fDelta, bool a_bHop);
    // The sub-steps of a frame (free motion, or dribbling toward the push target); answers
    // how many ran.
    uint32_t RunSubSteps(float a_fDelta, bool a_bFree, bool a_bHop, const CVector3& a_Push, bool a_bDownhill);
    // The ground under the centre. The time without ground grows by the time the ball
    // moved since the last probe, so a frame cut into sub-steps counts once.
    bool ProbeGround();
    void ApplyLanding();
    void FollowMovingGround();
    float GetWanderAcceleration(float a_fStep);

    // ---- heroes, kicks and targets (CKHkHeroBallKick.cpp) ----------------------------------
    bool FindHeroContact();
    bool TryKick(float a_fDelta);
    void PerformKick(float a_fDelta);
    void SelectTarget();
    // A candidate is a hero or a mechanism hook.
    bool EvaluateTarget(CKHookRoot* a_pCandidate, float* a_pfBest);
    void UpdateTargetMarkers();

    // ---- contacts and walls (CKHkHeroBallContacts.cpp) -------------------------------------
    bool ResolveVolumeContacts();
    bool SweepWalls(const CVector3& a_Previous);

    // ---- looks (CKHkHeroBallLooks.cpp) --------------------------------------------------
    void UpdateTransform(bool a_bForce);
    void SetTrailActive(bool a_bOn);
    void UpdateTrail();
    void AddShadow();
    void RemoveShadow();
    void Spin(float a_fDelta);

    // ---- fields -------------------------------------------------------------------------
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKBoundingVolume* m_pVolume = nullptr;
    CParticlesNodeFx* m_pAuraFx = nullptr;
    CParticlesNodeFx* m_pKickFx = nullptr;
    CParticlesNodeFx* m_pBreakFx = nullptr;
    CParticlesNodeFx* m_pFizzFx = nullptr;
    float m_fAuraSizeFactor = 0.0f;
    CVector3 m_vSpawnPoint{0.0f, 0.0f, 0.0f};
    float m_fMaxSubStep = 0.0f;
    float m_fFuseDuration = 0.0f;
    float m_fSpawnRadius = 0.0f;
    float m_fFuseEndRadius = 0.0f;
    float m_fFullRadius = 0.0f;
    float m_fGrowDuration = 0.0f;
    float m_fKickReadyDistance = 0.0f;
    float m_fContactMargin = 0.0f;
    float m_fContactAngle = 0.0f;
    float m_fHoldDistanceBase = 0.0f;
    float m_fHoldDistancePerSpeed = 0.0f;
    float m_fSlopeAngle = 0.0f;
    float m_fDownhillAngle = 0.0f;
    float m_fGravity = 0.0f;
    float m_fAirDrag = 0.0f;
    float m_fGroundFriction = 0.0f;
    float m_fFollowRate = 0.0f;
    float m_fMaxPushAccel = 0.0f;
    float m_fWallBreakSpeed = 0.0f;
    float m_fStopSpeed = 0.0f;
    float m_fHopSpeed = 0.0f;
    float m_fRestitution = 0.0f;
    float m_fPushHeadingWeight = 0.0f;
    float m_fPushSpeedFactor = 0.0f;
    float m_fKickAngleMin = 0.0f, m_fKickAngleMax = 0.0f;
    float m_fKickSpeedMin = 0.0f, m_fKickSpeedMax = 0.0f;
    float m_fFullChargeTime = 0.0f;
    float m_fQuickKickAngle = 0.0f, m_fQuickKickSpeed = 0.0f;
    float m_fTargetAngleH = 0.0f, m_fTargetAngleV = 0.0f;
    float m_fTargetMinDistance = 0.0f, m_fTargetMaxDistance = 0.0f;
    float m_fPassLead = 0.0f;
    float m_fPassLeadFactor = 0.0f;
    float m_fFlightTimeMin = 0.0f;
    float m_fFlightTimeMaxObject = 0.0f;
    float m_fFlightTimeMaxHero = 0.0f;
    float m_fPassTimeFactor = 1.0f;
    float m_fCursorViewOffset = 0.0f;
    float m_fCursorHeight = 0.0f;
    int32_t m_i32RetargetPeriod = 0;
    CKEventList m_OnDeadlyGround;
    CKEventList m_OnFuseEndOrBreak;
    CKEventList m_OnKick;
    CKEventList m_OnHeroHandledBreak;
    CTrailNodeFx* m_pTrail = nullptr;
    float m_fTrailWidth = 0.0f;
    CColor m_FuseStartColour{255, 255, 255, 255};
    CColor m_FuseEndColour{255, 255, 255, 255};
    CKTargetCursorFxData* m_pCursorFxData = nullptr;
    CKShadowCaster m_oShadowCaster;
    uint8_t m_bShadowAdded = 0;
    CKShadowCpnt* m_pShadow = nullptr;
    float m_fShadowSizeLow = 0.0f, m_fShadowSizeHigh = 0.0f;
    float m_fFizzDuration = 0.0f;
    float m_fWanderRate = 0.0f;
    float m_fWanderStrength = 0.0f;
    CKCameraBeacon* m_pCameraBeacon = nullptr;
    CKSekensLauncherCpnt* m_pSequenceLauncher = nullptr;
    CKInputIconFxData* m_pIconFxData = nullptr;
    CKHkY6Hero* m_pContactHero = nullptr;
    CKHkY6Hero* m_pReceiver = nullptr;
    CKHkY6Hero* m_pKickReadyHero = nullptr;
    CKInputNode* m_pInputBlock = nullptr;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vDirection{0.0f, 0.0f, 1.0f};
    float m_fSpeed = 0.0f;
    float m_fRadius = 0.0f;
    float m_fChargeTime = 0.0f;
    float m_fTimer = 0.0f;
    float m_fHoldDistance = 0.0f;
    CKCollisionFilter m_oGroundQuery{0.1f, 0.0f, 1, 8};
    CKGroundContact m_GroundContact;
    CVector3 m_vGroundPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vGroundNormal{0.0f, 1.0f, 0.0f};
    float m_fAirTime = 0.0f;
    CVector3 m_vImpulse{0.0f, 0.0f, 0.0f};
    CVector3 m_vAimPoint{0.0f, 0.0f, 0.0f};
    CKHookRoot* m_pTarget = nullptr;  // a hero or a mechanism
    CVector3 m_vSpinAxis{1.0f, 0.0f, 0.0f};
    float m_fSpinRate = 0.0f;
    float m_fPickupLock = 0.0f;
    int32_t m_i32RetargetCountdown = 0;
    CKTargetCursorNodeFx* m_pCursor = nullptr;
    CDynamicGround* m_pMovingGround = nullptr;
    CVector3 m_vGroundLocalPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vGroundWorldPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vGroundDisplacement{0.0f, 0.0f, 0.0f};
    CVector3 m_vWanderDirection{0.0f, 0.0f, 0.0f};
    float m_fWanderCountdown = 0.0f;
    CVector3 m_vWallPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vWallNormal{0.0f, 0.0f, 0.0f};
    CKInputIconNodeFx* m_pIcon = nullptr;
    // The last probe's contact point on its ground (local to a moving ground) and in the world.
    CVector3 m_vProbeLocalPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vProbeWorldPoint{0.0f, 0.0f, 0.0f};
    float m_fUnprobedTime = 0.0f;

    // ---- what the parts share ---------------------------------------------------------
    CKSound* GetSound(uint32_t a_ui32Index) const;
    void PlaySound(uint32_t a_ui32Index, float a_fVolume, bool a_bPlaced);
    // Sound 1 at min(0.1 x impact speed, 1) for impacts faster than 2.
    void PlayImpact(float a_fApproach);
    // Velocity as speed x direction, and back (a zero velocity leaves a zero direction).
    CVector3 Velocity() const;
    void SetVelocity(const CVector3& a_Velocity);
    void SetVolumeRadius(float a_fRadius);
    void SetVolumeKicked(bool a_bKicked);
    // The volume's motion starts again at rest at the ball's place.
    void ResetVolumeMotion();
    // Clears the kick-ready hero's marks and forgets him.
    void ClearKickReady();
    // The hero's marks that it stands ready to kick this ball.
    static void MarkKickReady(CKHkY6Hero* a_pHero, bool a_bReady);
    void StopInputBlock();
    // Ends the hold of the receiver when the ball holds him, and forgets him.
    void ReleaseReceiver();
    void DismissMarkers();
    void SignalBreakLists(bool a_bWithLauncher);
    void FuseRunsOut();
    void PointFizzAlongMotion();
    void BurstAt(CParticlesNodeFx* a_pNode, const CVector3& a_Position);
    void SetAuraColour(const CColor& a_Colour);
    void ResetGroundQuery();
    // The ground's collision flags (static or moving ground).
    static uint32_t GroundCollisionFlags(const CKGroundObject* a_pGround);
    // The camera's position and view direction (the origin and +Z without a camera).
    static void GetCamera(CVector3* a_pPosition, CVector3* a_pDirection);

    // Set when the record was refused: the ball stays out of play.
    bool m_bRefused = false;
    // The step's sub-step count of the last physics step (for what inspects it).
    uint32_t m_ui32LastSubSteps = 0;
};

// A uniform random value in [0, 1] of the run-time generator.
float BallRandom();

// The ball asking through a 0x404 parameter, or null when the parameter is no aim-point
// request of a hero ball: a receiver writes into the record only then.
CKAimPointRecord* HeroBallAimRequest(void* a_pParam);
// The same for 0x403.
CKAimPointCountRecord* HeroBallAimCountRequest(void* a_pParam);
// The ball a 0x405 parameter carries, or null when it carries no hero ball.
CKHkHeroBall* HeroBallKickedAt(void* a_pParam);
