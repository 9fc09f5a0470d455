#pragma once
// puzzles/obstacles: the large blocks that a crew of heroes pushes across the path-finding
// grid, one cell at a time, and that may sink into a pit.
//
// A push obstacle has four sides with one handle per hero slot. A leader asks to use it,
// is taken to the nearest free handle and the other heroes are recruited to the rest of
// that side; when enough leaders push, the obstacle slides a cell and keeps sliding while
// they go on. A refused row makes the crew strain; a pit ahead, with a settled model to
// show, swallows it. While it slides it crushes a hero caught between it and a wall.
#include <cstdint>

#include "collision/pathfinding/PFRecords.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKStateMachine.h"
#include "gameplay/CKHook.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "puzzles/PuzzlesClassIds.h"

class CAnimationDictionary;
class CCollisionObject;
class CKGrpY6Hero;
class CKHkY6Hero;
class CKInputIconFxData;
class CKInputIconNodeFx;
class CKSekensLauncherCpnt;
class CKSound;
class CKSoundDictionaryID;
class CKTimer;
class CKVibrationData;
class CParticlesNodeFx;
class CSGHotSpot;
struct CKQueryBinding;
struct CMatrix;

// One hero holding a push obstacle. The records come from one fixed pool shared by every
// obstacle, so a step never allocates.
struct CKPusher {
    CKHkY6Hero* m_pHero = nullptr;
    CKPFPosition m_oCell;  // at the hero's handle; node -1 when not located
    uint8_t m_ui8Handle = 0;
    uint8_t m_bArrived = 0;
    uint8_t m_bStraining = 0;
    uint8_t m_bHandFx = 0;
    CKPusher* m_pNext = nullptr;
};

class CKHkPushObstacle : public CKHook {
    K_DECLARE_CLASS(CKHkPushObstacle, CKHook)
public:
    enum EState : uint8_t {
        STATE_APPEAR = 0,
        STATE_READY = 1,
        STATE_MOVE = 2,
        STATE_STRAIN = 3,
        STATE_SINK = 4,
        STATE_COUNT = 5,
        STATE_NONE = CKStateMachine::kNoState,
    };
    enum EMode : uint8_t { MODE_DORMANT = 0, MODE_ACTIVE = 1, MODE_SETTLED = 255 };
    static constexpr uint8_t kNoSide = 255;
    static constexpr uint32_t kSideCount = 4;

    enum EOption : uint8_t {
        OPT_FOLLOWERS_PUSH = 0x01,
        OPT_VOLUME_MODE = 0x02,
        OPT_IMPACT_QUAKE = 0x04,
        OPT_SINK_ON_HOLD = 0x08,
        OPT_NO_STRAIN_FX = 0x10,
        OPT_NO_SLIDE_DUST = 0x20,
    };
    enum EFlag : uint16_t {
        FLAG_PLACE_NEEDED = 1u << 0,
        FLAG_MOVING = 1u << 1,
        FLAG_PUSH_READY = 1u << 2,
        FLAG_SIDE_CHANGE = 1u << 3,
        FLAG_LEADER_GRACE = 1u << 4,
        FLAG_ANIM_ENDING = 1u << 5,
        FLAG_PUSH_REQUESTED = 1u << 6,
        FLAG_SETTLING = 1u << 7,
        FLAG_APPEAR_FIRED = 1u << 8,
        FLAG_SPEECH_GRAB = 1u << 9,
        FLAG_SPEECH_MOVE = 1u << 10,
        FLAG_SPEECH_STRAIN = 1u << 11,
        FLAG_CONTINUING = 1u << 12,
        FLAG_FROZEN = 1u << 13,
    };
    enum EEvent : uint32_t {
        EVENT_APPEARED = 0,
        EVENT_MOVED_MINUS_X,
        EVENT_MOVED_PLUS_X,
        EVENT_MOVED_MINUS_Z,
        EVENT_MOVED_PLUS_Z,
        EVENT_SUNK,
        EVENT_SINK_STARTED,
        EVENT_PUSH_READY,
        EVENT_RELEASED,
        EVENT_LEADER_RELEASED,
        EVENT_STRAIN,
        EVENT_COUNT,
    };
    enum EMessage : uint16_t {
        MSG_CONTACTS = 0x0300,
        MSG_USE_BEGIN = 0x093F,
        MSG_USE_END = 0x0940,
        MSG_APPEAR = 0x0996,
        MSG_SIDE_0 = 0x0997,
        MSG_SIDE_2 = 0x0998,
        MSG_SIDE_1 = 0x0999,
        MSG_SIDE_3 = 0x099A,
        MSG_RESET_OFF = 0x099B,
        MSG_RESET_ON = 0x099C,
        MSG_PUSH = 0x099D,
        MSG_PUSH_STOP = 0x099E,
        MSG_FREEZE = 0x099F,
        MSG_THAW = 0x09A0,
        MSG_CAMERA_QUERY = 0x2666,
    };
    enum EQuery : uint32_t {
        QUERY_CELL_X = 162,
        QUERY_CELL_Z = 163,
        QUERY_READY = 164,
        QUERY_LEADERS = 165,
        QUERY_AT_REST = 166,
        QUERY_HELD = 167,
        QUERY_HERO_0_HOLDS = 168,  // 168, 169, 170
    };
    // Entries of the obstacle's animation set, of the heroes' sets and of the sounds.
    enum EAnimation : uint32_t { ANIM_PUSH = 0, ANIM_APPEAR = 1, ANIM_SINK = 2 };
    enum EHeroAnimation : uint32_t { HERO_HOLD = 0, HERO_PUSH = 1, HERO_RELEASE = 2 };
    enum ESound : uint32_t { SOUND_APPEAR = 0, SOUND_SLIDE = 1, SOUND_IMPACT = 2, SOUND_STRAIN = 3 };

    static constexpr float kCell = 1.0f;
    // Pushers keep this long after one arrives before the offer and the button count again.
    static constexpr float kSettleTime = 0.4f;
    // The row, crush and placement tests compare cell centres within this.
    static constexpr float kCellTolerance = 0.1f;
    // A drop deeper than this ahead is a pit.
    static constexpr float kPitDepth = 0.5f;
    // The most handles a side may hold: no hero group has more slots.
    static constexpr uint8_t kMaxHandles = 8;

    CKHkPushObstacle();
    ~CKHkPushObstacle() override;

    // ---- object -------------------------------------------------------------------------
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, then the obstacle's. A record cut short, a reference of the
    // wrong kind, a number that is not finite, no handles or more handles than the hero
    // group has slots is refused and leaves the obstacle as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void BindSounds(void* a_pArgument) override;
    void SetOn(bool a_bOn) override;
    void ReleaseRuntime() override;

    // ---- the five states (frame, phase, other) -> next state --------------------------------
    uint8_t StateAppear(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateReady(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateMove(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateStrain(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateSink(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

    uint8_t GetState() const { return m_oStateMachine.m_ui8Current; }
    void ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State);
    void SignalEvent(uint32_t a_ui32Event);

    // ---- pushers (CKHkPushObstaclePushers.cpp) --------------------------------------------
    // The nearest usable handle to the point; false (side and handle 255, distance the
    // largest float) before the node has been placed or with none in reach of height.
    bool FindNearestHandle(const CVector3& a_Point, uint8_t* a_pui8Side, uint8_t* a_pui8Handle, float* a_pfDistance);
    // Message 0x93f: 0 when the request was taken.
    int RequestUse(CKHkY6Hero* a_pHero);
    void AttachRequester();
    void RecruitHeroes();
    void OfferToHeroes();
    void SetPrompt(bool a_bShow, int32_t a_i32Player);
    void UpdatePushers(CKTimer* a_pFrame);
    int32_t CountPushingLeaders(bool a_bForce);
    bool AllHandlesManned() const;
    void ReleasePushers(bool a_bForce);
    // Gives every record back to the pool without a word to its hero (the obstacle goes).
    void ReturnPushers();
    void GluePushersToHandles();
    // Cross-fades every pusher (arrived only, when asked) to the entry of its hero set.
    void PlayPusherAnimations(uint32_t a_ui32Animation, float a_fFade, bool a_bArrivedOnly, bool a_bStraining);
    CKPusher* FindPusher(const CKHkY6Hero* a_pHero) const;
    bool IsHeldHere(const CKHkY6Hero* a_pHero) const;
    uint32_t CountPushers() const;
    uint32_t CountHandles(uint8_t a_ui8Side) const;
    // The handle's world matrix; false when it does not exist.
    bool GetHandleMatrix(uint8_t a_ui8Side, uint8_t a_ui8Handle, CMatrix* a_pOut) const;

    // ---- motion and sinking (CKHkPushObstacleMotion.cpp) ----------------------------------
    CVector3 GetCellPosition() const;
    CVector3 GetPrevCellPosition() const;
    // Direction, across axis and the footprint sizes along and across the push; false
    // (outputs unchanged) without a side or with a handle 0 not along a world axis.
    bool GetPushAxes(CVector3* a_pDirection, CVector3* a_pAcross, float* a_pfAlong, float* a_pfAcross);
    void ApplyStepToGrid();
    uint8_t DecideSink();
    uint8_t DecidePush();
    bool IsPitAhead();
    bool IsTargetFree();
    bool IsHeroCrushedByStep(CKHkY6Hero* a_pHero);
    bool IsHeroInSinkFootprint(CKHkY6Hero* a_pHero);
    void BlockSunkFootprint();
    void BlockFootprint(bool a_bOn);
    void BlockPusherCells(bool a_bOn);
    void ClearHandleCells();
    void BeginStep();
    void EndStep();
    void AdvanceStep(float a_fAmount);
    void AdvanceAnimations(float a_fNode, float a_fPushers);
    void Impact();
    void StartSlide();
    void DropSlideDust();
    void StartStrainEffects();
    void UpdateStrainEffects();
    void StopStrainEffects();
    // The world position of the hero's hand hot spot of the group's per-hero entry.
    bool GetHandPosition(CKHkY6Hero* a_pHero, uint8_t a_ui8Entry, CVector3* a_pOut) const;
    // The per-hero entries of the two hands.
    static constexpr uint8_t kHandEntryA = 2, kHandEntryB = 3;
    // The obstacle's extents along its own X and Z axes.
    void GetOwnExtents(float* a_pfA, float* a_pfB) const;

    // ---- fields -------------------------------------------------------------------------
    CKStateMachine m_oStateMachine;
    CKStateMachine::Handler m_apStateHandlers[STATE_COUNT] = {};
    CAnimationDictionary* m_pAnimSet = nullptr;
    CAnimationDictionary* m_pSettledAnimSet = nullptr;
    CAnimationDictionary** m_ppHeroAnimSets = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CCollisionObject* m_pMainCollision = nullptr;
    CCollisionObject* m_pSettledCollision = nullptr;
    CCollisionObject* m_pPadCollision = nullptr;
    CNode* m_pMainNode = nullptr;
    CNode* m_pSettledNode = nullptr;
    CKObject* m_pSpareRef = nullptr;
    CNode* m_pFollowerNode = nullptr;
    CNode* m_pPadNode = nullptr;
    CKObject* m_pVolume = nullptr;
    CVector3 m_vVolumeHalfExtents{0.0f, 0.0f, 0.0f};
    CParticlesNodeFx* m_pStrainFx = nullptr;
    CParticlesNodeFx* m_pStrainDust = nullptr;
    CParticlesNodeFx* m_pSlideDust = nullptr;
    CKObject* m_pImpactFx = nullptr;
    CKObject* m_pQuake = nullptr;
    CKSekensLauncherCpnt* m_pSequences = nullptr;
    CKVibrationData* m_pVibration = nullptr;
    CKObject* m_pBlockerVolume = nullptr;
    uint8_t m_ui8HandleCount = 0;
    float m_fBlockerHeight = 0.0f;
    float m_fAppearEventTime = 0.0f;
    float m_fEnemyRange = 0.0f;
    float m_fImpactTime = 0.0f;
    CSGHotSpot** m_appHandles[kSideCount] = {};
    uint8_t m_ui8OffConfig = 0;
    uint8_t m_ui8OnConfig = 0;
    int8_t m_i8OnCellX = 0, m_i8OnCellZ = 0;
    uint8_t m_ui8SizeX = 1, m_ui8SizeZ = 1;
    uint8_t m_ui8SunkSizeX = 1, m_ui8SunkSizeZ = 1;
    int8_t m_i8SunkOffsetX = 0, m_i8SunkOffsetZ = 0;
    uint8_t m_ui8StickThreshold = 0;
    float m_fSpareValue = 0.0f;
    float m_fGrabRange = 0.0f;
    float m_fHeight = 1.0f;
    float m_fDustHeight = 0.0f;
    float m_fProbeWord = 0.0f;
    float m_fApproachTime = 0.0f;
    float m_fStrainTime = 0.0f;
    float m_fImpactHeight = 0.0f;
    CKEventList m_aEvents[EVENT_COUNT];
    uint8_t m_ui8Options = 0;
    CKInputIconFxData* m_pIconFxData = nullptr;
    CKObject* m_pCameraSet = nullptr;
    CKPFPosition m_oCell;
    float m_fGraceStart = 0.0f;
    CKPusher* m_pPushers = nullptr;
    CKHkY6Hero* m_pRequester = nullptr;
    CKHkY6Hero* m_pLastReleased = nullptr;
    uint8_t m_ui8LeaderCount = 0;
    uint8_t m_i8Side = kNoSide;
    uint8_t m_i8LastSide = kNoSide;
    uint8_t m_i8PendingSide = kNoSide;
    CVector3 m_vStartPosition{0.0f, 0.0f, 0.0f};
    int8_t m_i8CellX = 0, m_i8CellZ = 0;
    int8_t m_i8PrevCellX = 0, m_i8PrevCellZ = 0;
    float m_fStepProgress = 0.0f;
    float m_fSettleTime = 0.0f;
    uint8_t m_ui8Mode = MODE_ACTIVE;
    uint8_t m_ui8SideMask = 0;
    CKCollisionFilter m_oProbeFilter{0.0f, 0.0f, 1, 8};
    CKGroundContact m_oProbe;
    CKInputIconNodeFx* m_pIcon = nullptr;
    uint16_t m_ui16Flags = 0;
    // The obstacle node's own animation: which entry, its clock and its length.
    uint32_t m_ui32NodeAnim = ANIM_PUSH;
    float m_fNodeAnimTime = 0.0f;
    float m_fNodeAnimDuration = 0.0f;
    // Set when the record was refused: the obstacle stays out of play.
    bool m_bRefused = false;

    // ---- what the parts share -----------------------------------------------------------
    bool HasOption(uint8_t a_ui8Option) const { return (m_ui8Options & a_ui8Option) != 0; }
    bool HasFlag(uint16_t a_ui16Flag) const { return (m_ui16Flags & a_ui16Flag) != 0; }
    void SetFlag(uint16_t a_ui16Flag, bool a_bOn) {
        m_ui16Flags = a_bOn ? static_cast<uint16_t>(m_ui16Flags | a_ui16Flag)
                            : static_cast<uint16_t>(m_ui16Flags & ~a_ui16Flag);
    }
    void PlayNodeAnimation(uint32_t a_ui32Index, bool a_bAtEnd);
    // Advances the node's animation; true when it ended within the step.
    bool AdvanceNodeAnimation(float a_fDelta);
    bool NodeAnimationEndsWithin(float a_fDelta) const;
    void ApplyModeLook();
    void ResetRuntime();
    void PutNodeAt(const CVector3& a_Position);
    void FollowMovable();
    CKSound* GetSound(uint32_t a_ui32Index) const;
    void SetCollision(CCollisionObject* a_pObject, bool a_bOn);
    void ShowNode(CNode* a_pNode, bool a_bShow);
    void SetVolumeActive(CKObject* a_pVolume, bool a_bOn);
    void LaunchSpeech(int32_t a_i32Base);
    // The pads rumble, for the appearance and the landing.
    void StartVibration();
    // Probes the ground under the point with the obstacle's filter; the contact state.
    int32_t ProbeGround(const CVector3& a_Point);
    // The reset of the messages 0x99b and 0x99c.
    void ResetToMode();
    // The world matrix of the obstacle's node; the identity's axes without a node.
    void GetNodeMatrix(CMatrix* a_pOut) const;
    // Snaps x and z to cell centres.
    static CVector3 SnapToCell(const CVector3& a_Point);
};
