#pragma once
// puzzles/pushstacks: the blocks that heroes push and pull across the path-finding grid,
// stack on one another and lift together, and their group.
//
// A push stack: a block on the grid with handle points round it where heroes take hold.
// It rests on the ground, on a pressure stone or on another push stack, blocks the path
// cell it stands in, can be taken over by another object, and reappears at its respawn
// point. Its behaviour is a machine of thirteen states, each a virtual operation so that
// the derived blocks replace states by overriding them.
#include <cstdint>

#include "core/math/CKPointChaser.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKStateMachine.h"
#include "collision/pathfinding/PFRecords.h"
#include "gameplay/CKHook.h"
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "puzzles/CameraValueSet.h"
#include "puzzles/PuzzlesClassIds.h"

class CAnimatedNode;
class CAnimationDictionary;
class CCollisionObject;
class CKGrpPushStack;
class CKGrpY6HeroBase;
class CKHkY6Hero;
class CKInputIconNodeFx;
class CKInputNode;
class CKSekensLauncherCpnt;
class CKShadowCpnt;
class CKSoundDictionaryID;
class CKTimer;
class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;
struct CKQueryBinding;

class CKHkPushStack : public CKHook {
    K_DECLARE_CLASS(CKHkPushStack, CKHook)
public:
    enum EState : uint8_t {
        STATE_IDLE = 0,
        STATE_APPROACH = 1,
        STATE_HOLD = 2,
        STATE_PUSH = 3,
        STATE_GROUP_GATHER = 4,
        STATE_GROUP_LIFT = 5,
        STATE_REFUSE = 6,
        STATE_STRAIN = 7,
        STATE_FALL = 8,
        STATE_CARRIED = 9,
        STATE_WOBBLE = 10,
        STATE_REFUSE_ON_TOP = 11,
        STATE_SLIDE = 12,
        STATE_COUNT = 13,
        STATE_NONE = CKStateMachine::kNoState,
    };

    // Run-time flag word (m_ui32StateFlags).
    enum EStateFlag : uint32_t {
        FLAG_SETTLED = 1u << 0,
        FLAG_HELPER_A_FREE = 1u << 1,
        FLAG_HELPER_B_FREE = 1u << 2,
        FLAG_SIDE_MOVE = 1u << 3,
        FLAG_OVER_EDGE = 1u << 4,
        FLAG_RELEASE_TOGGLE = 1u << 5,
        FLAG_REFRESH_NEIGHBOURS = 1u << 6,
        FLAG_RIDER = 1u << 7,
        FLAG_HOLDER_ON_BLOCK = 1u << 8,
        FLAG_HELPER_A_TAKEN = 1u << 9,
        FLAG_HELPER_B_TAKEN = 1u << 10,
        FLAG_IN_STACK = 1u << 11,
        FLAG_TOO_FEW_HEROES = 1u << 17,
        FLAG_PLACE = 1u << 18,
        FLAG_PLACE_AT_RESPAWN = 1u << 19,
        FLAG_SWITCHED_ON = 1u << 20,
        FLAG_NOT_SWITCHED = 1u << 21,
        FLAG_RELEASE_TOGGLED = 1u << 22,
        FLAG_REPLAN = 1u << 23,
        FLAG_FINAL_STEP = 1u << 24,
        FLAG_HIGH_LIFT = 1u << 25,
        FLAG_RESET_REQUESTED = 1u << 26,
        FLAG_RESTING = 1u << 27,
    };
    static constexpr uint32_t kLiftSideShift = 12;
    static constexpr uint32_t kLiftSideMask = 0x3u << kLiftSideShift;
    static constexpr uint32_t kLiftKindShift = 14;
    static constexpr uint32_t kLiftKindMask = 0x7u << kLiftKindShift;
    static constexpr uint32_t kNoLift = 5;

    // Options of the loaded hook flag word.
    static constexpr uint32_t kTriggerRelease = 0x8;
    // A group lift may be turned with the stick for a while after it is planned.
    static constexpr uint32_t kReaimWindow = 0x10;
    static constexpr uint32_t kRespawnStart = 0x20;
    static constexpr uint32_t kGroupBlock = 0x40;
    static constexpr uint32_t kTallBlock = 0x80;
    static constexpr uint32_t kStartsHidden = 0x100;
    static constexpr uint32_t kHiddenWhenOn = 0x200;
    static constexpr uint32_t kFineGround = 0x400;

    enum EMessage : uint16_t {
        MSG_TAKE = 0x0905,       // an object takes the block (itself as parameter)
        MSG_TAKEN = 0x0906,      // the block answers its taker
        MSG_GIVE_BACK = 0x0907,  // the taker lets the block go
        MSG_USE_BEGIN = 0x093F,
        MSG_USE_END = 0x0940,
        MSG_HIDE = 0x0996,
        MSG_SHOW = 0x0997,
        MSG_RESET = 0x0998,
        MSG_CAMERA_QUERY = 0x2666,
    };
    enum EQuery : uint32_t {
        QUERY_LEADER_HOLDS = 155,
        QUERY_HELD = 156,
        QUERY_MOVING_POS_X = 157,
        QUERY_MOVING_NEG_X = 158,
        QUERY_MOVING_POS_Z = 159,
        QUERY_MOVING_NEG_Z = 160,
        QUERY_STEP_BLOCK = 168,
    };
    enum EEvent : uint32_t {
        EVENT_PUSH_STARTED = 0,
        EVENT_PUSH_ENDED,
        EVENT_KILL_GROUND,
        EVENT_LIFT_NEEDS_HELP,
        EVENT_LIFTED_HIGH,
        EVENT_LIFTED_UP,
        EVENT_LIFTED_OTHER,
        EVENT_MOVE_CHOSEN,
        EVENT_FALL_STARTED,
        EVENT_GRABBED,
        EVENT_RELEASED,
        EVENT_COUNT,
    };
    // Animations of the block's own set.
    enum EAnimation : uint32_t { ANIM_IDLE = 0, ANIM_HERO_NEAR = 1, ANIM_RIDER = 2 };
    // Sounds of the block's list: the push loop, the landing; the first five follow the node.
    static constexpr uint32_t kSoundPush = 0;
    static constexpr uint32_t kSoundLand = 1;
    static constexpr uint32_t kAttachedSounds = 5;

    // The handle table: n points per side for blocks of n cells, then the two cells beside
    // the holder; six entries hold blocks of one cell.
    static constexpr uint32_t kHandleCount = 6;
    static constexpr uint32_t kNoHandle = 255;
    // Start height of a ground query that asks for the default one (above the block, or
    // above a lift).
    static constexpr float kDefaultStart = -0.7898f;
    static constexpr float kCellSize = 1.0f;
    static constexpr float kHoldTimeFull = 0.5f;
    static constexpr float kFadeTime = 0.2f;
    // A hero is this close in height to ground the block could reach.
    static constexpr float kReachHeightRatio = 0.85f;
    // Lift kinds (the planned group move).
    enum ELiftKind : uint32_t {
        LIFT_UP = 0,          // one level up
        LIFT_HIGH = 1,        // a tall block: one level past a wall, or two levels
        LIFT_LEVEL = 2,       // level or lower
        LIFT_LEVEL_HIGH = 3,  // level or lower, over a wall (tall block)
        LIFT_STEP = 4,        // a small step up
    };
    // Lift sides: along the handle, or across it towards -x or +x of the handle frame.
    enum ELiftSide : uint32_t { LIFT_SIDE_FRONT = 1, LIFT_SIDE_LEFT = 2, LIFT_SIDE_RIGHT = 3 };
    // The ready pose of a hero in place, in every hero's pushing set.
    static constexpr uint32_t kHeroAnimReady = 30;
    // The holder's idle pose (offset by GetHeroAnimOffset), and its shrug when it cannot
    // push the block it stands beside from where it stands.
    static constexpr uint32_t kHeroAnimIdle = 0;
    static constexpr uint32_t kHeroAnimRefuseOnTop = 36;
    // Speed of the walk of a holder or partner to its place, and of its turn.
    static constexpr float kChaseSpeed = 8.0f;
    // How long the release input must stay on before the holder lets go.
    static constexpr float kReleaseDelay = 0.25f;

    CKHkPushStack();
    ~CKHkPushStack() override;

    // ---- object -----------------------------------------------------------------------
    // The run-time links go, then the per-hero table.
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Code 4 registers the block for the saving pass.
    int Notify(int a_iCode) override;
    // Kind 4 only: the position and the block below.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 4: the saved position and block below, read and left. Other kinds: the hook
    // record, then the block's; a record cut short or holding numbers that are not finite
    // is refused and leaves the block as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the per-hero handle table and the state machine. A group whose blocks are
    // wider than the handle table holds is refused: the block is left without group.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iArgument) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void BindSounds(void* a_pArgument) override;
    void SetOn(bool a_bOn) override;
    // What the block stands on: the ground under it, or the top of the stone it presses.
    CKObject* GetSupportGround() override { return m_pGround; }

    // ---- the thirteen states (frame, phase, other) -> next state --------------------------
    virtual uint8_t StateIdle(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateApproach(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateHold(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StatePush(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateGroupGather(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateGroupLift(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateRefuse(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateStrain(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateCarried(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateWobble(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateRefuseOnTop(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    virtual uint8_t StateSlide(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

    // ---- further virtual operations ------------------------------------------------------
    // Called first by every state handler: the block's own animation.
    virtual void PreStateUpdate(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8State);
    virtual void AnimateIdle(CKTimer* a_pFrame, int32_t a_i32Phase);
    virtual void AnimateHold(CKTimer* a_pFrame, int32_t a_i32Phase);
    // Plays the rider animation for heroes landing on the block; answers the smallest
    // squared distance of a hero to the block, -1 without heroes.
    virtual float UpdateHeroesOnTop(CKTimer* a_pFrame, uint8_t a_ui8Index);
    virtual CAnimatedNode* GetAnimatedNode();
    virtual CNode* GetBlockNode() { return GetNode(); }
    virtual CKObject* GetLinkedObject() { return m_pLinkedObject; }
    // The group's hold offset for the hero's slot; 0 without a hero.
    virtual float GetHeroHoldOffset(CKHkY6Hero* a_pHero);
    virtual bool CanBePlatformed() { return true; }
    // Grounds the block at m_vPlacePosition and returns it to Idle.
    virtual void Settle();
    virtual void AttachToSectorScene();
    virtual bool IsOffIdleAnimation();
    virtual bool IsHidden();
    virtual void Hide();
    virtual void Show();
    virtual bool WasFreeOfRider() { return (m_ui32StateFlags & FLAG_RIDER) == 0; }
    virtual int32_t GetHeroAnimOffset() { return 0; }
    virtual float GetZeroFloat() { return 0.0f; }
    virtual void SetCollisionEnabled(bool a_bEnabled);
    virtual int32_t GetKindCode() { return 3; }
    virtual bool GetZeroFlag() { return false; }
    virtual bool CanPullUpStep() { return true; }
    virtual void PlayLandSound();

    // ---- placement, ground and stacking ----------------------------------------------------
    // The unit axis of the handle side: 1 -X, 2 +Z, 3 -Z, else +X.
    void GetHandleDirection(CVector3* a_pOut) const;
    void UpdateHandlePoints();
    void SetHandlePoints(const CVector3& a_Outward, const CVector3& a_Along, uint32_t a_ui32First, float a_fSpacing,
                         bool a_bFarther);
    void SetHandlePoint(uint32_t a_ui32Index, float a_fX, float a_fY, float a_fZ);
    // UpdateHandlePoints on every other member within 2.1 horizontally.
    void RefreshNeighbours();
    // Cell centres (cell corners for blocks of an even size); the axis, unless only the
    // position is asked, becomes the signed world axis it is nearest to (X on a tie).
    void SnapToGrid(CVector3* a_pPoint, CVector3* a_pAxis, bool a_bPositionOnly) const;
    void SnapNodeToGrid(CSGLeaf* a_pNode, bool a_bPositionOnly);
    // The ground under the point from the start height above it (kDefaultStart: the
    // default height); the point moves onto it. Answers the contact state (3: none).
    int32_t FindGroundBelow(CVector3* a_pPoint, float a_fStart, float a_fMinRadius, bool a_bSteepLift);
    // The default start height of a ground query: h + 0.5, plus 2h (tall) or h (group block).
    float GetDefaultStartHeight() const;
    float GetGroundTolerance() const;
    void SetStackCollisionEnabled(bool a_bEnabled);
    bool IsPathClear(const CVector3& a_From, const CVector3& a_To, float a_fRaise);
    bool CanHeroStandAt(const CVector3& a_Point);
    static bool IsCellWalkable(const CKPFPosition& a_Position, const CKPFMover& a_Mover);
    void FindTargetSupport(CKObject** a_ppPlatform, CKHook** a_ppStone, const CVector3& a_Point, bool a_bForward,
                           int32_t a_i32Mode);
    static CKHook* FindStoneAt(const CVector3& a_Point);
    CKHkPushStack* FindStackByTopGround(const CKGroundObject* a_pGround) const;
    static void BlockCellAt(CKPFPosition* a_pPosition, bool a_bBlocked);
    void UpdatePathBlocking(bool a_bOwnCell, bool a_bHeroCell, const CVector3& a_Offset);
    void CommitLanding();
    void AttachOnSupport(CKHkPushStack* a_pSupport);
    void UnlinkStack(bool a_bRelink);
    void DropFromBelow();
    void LoseTop();
    CAnimatedNode* GetRig() const;
    CSGHotSpot* GetRigBlockSpot() const;
    CSGHotSpot* GetRigHeroSpot() const;
    CSGHotSpot* GetRigHelperSpot(uint32_t a_ui32Side) const;
    CAnimationDictionary* GetHolderAnimSet() const;
    CAnimationDictionary* GetPartnerAnimSet() const;
    CAnimationDictionary* GetHelperAnimSet(uint32_t a_ui32Helper) const;
    uint32_t GetCellsPerSide() const;
    bool IsHeldLongEnough();
    // The holder's release input: the analog action at 0 in trigger mode, else the toggle.
    bool IsReleaseRequested() const;
    // A leader has held the block long enough and asked to let go for long enough.
    bool IsReleaseDue();

    // ---- heroes ---------------------------------------------------------------------------
    // Copies the holder's pad (or the resting values before the hold is long enough).
    void SamplePad();
    // Offers the block to the heroes walking up to one of its free handle points: their
    // player's use action is claimed for the block and the grab prompt shown.
    void OfferToHeroes();
    // The candidate becomes the holder, or the partner of a leading holder.
    void AcceptCandidate();
    // Holds the hero of the slot for the block (a leader is also claimed in the group);
    // the slot is cleared, and false answered, when that fails.
    bool TakeHero(CKHkY6Hero** a_ppSlot, bool a_bAttach);
    // Releases holder, helpers and partner; false without a holder.
    bool ReleaseHero(bool a_bResnap);
    // Releases the hero of one slot (one of m_pHero, m_pHelpers, m_pHelperCandidates).
    void ReleaseHeroSlot(CKHkY6Hero** a_ppSlot);
    static void ReturnNodeToScene(CKHkY6Hero* a_pHero);
    // The common sector scene; in a level whose common sector has none, the root of the
    // scene the node hangs in.
    static CKObject* SceneOffTheRig(CNode* a_pNode);
    // Moves the heroes standing in the block's cell out of it.
    void EjectHeroes();
    // Hangs the block on the rig's block spot where it stands.
    void AttachToRig(CSGHotSpot* a_pSpot);
    // Hangs the hero on the rig's spot, its feet where they were.
    void AttachHeroToRig(CKHkY6Hero* a_pHero, CSGHotSpot* a_pSpot);
    void ShowGrabIcon(int32_t a_i32Player);
    void HideGrabIcon();
    // The lift prompt for the holder's player.
    void ShowLiftIcon();
    void HideLiftIcon();
    // The player (0 or 1) who leads the hero, as the hero group numbers its leaders; -1
    // for a follower.
    static int32_t GetPlayerOf(CKHkY6Hero* a_pHero);

    // ---- group moves ---------------------------------------------------------------------
    // Side and kind of the lift the stick asks for, the cells it takes and the helpers it
    // needs; with announcement the event lists hear of it.
    void PlanGroupMove(bool a_bAnnounce);
    // The stick's axis becomes the push axis and the move is planned again.
    void ReaimGroupMove();
    // The first of the a_ui32PerSide handle points on the side the block is pushed toward.
    uint32_t FirstHandleOnPushSide(uint32_t a_ui32PerSide) const;
    // The stick still points along the push axis; otherwise both helpers are let go.
    bool IsSameDirectionHeld();
    // Takes free followers as helper candidates; answers how many could be held.
    uint32_t CountHelpers();
    // Gives the helper candidates their places and walks them there; with a frame they
    // also comment.
    void GuideHelpers(CKTimer* a_pFrame);
    // The direction of a handle point where a helper could stand (zero: none), and the
    // lift prompt.
    void FindHelperDirection(CVector3* a_pOut);
    bool IsHelperPlace(uint32_t a_ui32Index, float* a_pfHeightDifference);
    // Walks helper 0 (place A) or 1 (place B) to its place and hangs it on the rig there;
    // true while the block drives the helper's animation.
    bool UpdateHelperPlace(CKTimer* a_pFrame, uint32_t a_ui32Helper, bool* a_pbStuck);

    // ---- what other objects read -----------------------------------------------------------
    uint8_t GetState() const { return m_oStateMachine.m_ui8Current; }
    // Exit of the current state, store, enter of the new one (the frame may be null).
    void ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State);
    uint32_t GetLiftKind() const { return (m_ui32StateFlags & kLiftKindMask) >> kLiftKindShift; }
    void SetLiftKind(uint32_t a_ui32Kind) {
        m_ui32StateFlags = (m_ui32StateFlags & ~kLiftKindMask) | ((a_ui32Kind << kLiftKindShift) & kLiftKindMask);
    }
    uint32_t GetLiftSide() const { return (m_ui32StateFlags & kLiftSideMask) >> kLiftSideShift; }
    void SetLiftSide(uint32_t a_ui32Side) {
        m_ui32StateFlags = (m_ui32StateFlags & ~kLiftSideMask) | ((a_ui32Side << kLiftSideShift) & kLiftSideMask);
    }
    float GetHeight() const { return m_fHeight; }
    float GetMarkerHeight() const { return m_fMarkerHeight; }
    CKGrpPushStack* GetGroup() const { return m_pGroup; }
    CCollisionObject* GetTopGround() const { return m_pTopGround; }
    // The world position of the block's node (brought up to date first).
    CVector3 GetWorldPosition() const;
    // The handle point of an entry (null past the table).
    const CKPFPosition* GetHandlePoint(uint32_t a_ui32Index) const {
        return a_ui32Index < kHandleCount ? &m_aHandlePoints[a_ui32Index] : nullptr;
    }
    // The hero slot's entry of the per-hero handle table, kNoHandle past it.
    uint8_t GetHandleForSlot(uint32_t a_ui32Slot) const;
    bool SetHandleForSlot(uint32_t a_ui32Slot, uint8_t a_ui8Handle);
    uint32_t GetHandleTableSize() const { return m_ui32HandleTableSize; }
    // The hero group of the game manager, or null.
    static CKGrpY6HeroBase* GetHeroGroup();
    void SignalEvent(uint32_t a_ui32Event);

    // ---- fields -----------------------------------------------------------------------------
    uint8_t m_ui8HandleIndex = 0;
    uint8_t* m_pHandleByController = nullptr;  // one per hero slot, 255 none
    uint32_t m_ui32HandleTableSize = 0;
    CKPFPosition m_aHandlePoints[kHandleCount];
    CKGroundContact m_oGroundContact;
    uint32_t m_ui32StateFlags = 0;
    CKHkY6Hero* m_pHero = nullptr;
    CKHkY6Hero* m_pPartner = nullptr;
    CKHkY6Hero* m_pCandidate = nullptr;
    CKHkY6Hero* m_pHelpers[2] = {nullptr, nullptr};
    CKHkY6Hero* m_pHelperCandidates[2] = {nullptr, nullptr};
    CNode* m_pLeaderMarker = nullptr;
    CKHkPushStack* m_pBelow = nullptr;
    CKHkPushStack* m_pInitialBelow = nullptr;
    CKHkPushStack* m_pLandingOn = nullptr;
    CKHkPushStack* m_pIncoming = nullptr;
    CKHkPushStack* m_pAbove = nullptr;
    CKHkPushStack* m_pStepBlock = nullptr;
    CKObject* m_pGround = nullptr;
    CKObject* m_pCarrier = nullptr;
    CKHook* m_pStone = nullptr;
    CKObject* m_pPlatform = nullptr;
    CKHook* m_pTargetStone = nullptr;
    CKObject* m_pTargetPlatform = nullptr;
    float m_fOfferRangeSq = 0.0f;
    float m_fHoldTime = 0.0f;
    float m_fHiddenTime = 0.0f;
    float m_fLiftProgress = 0.0f;
    float m_fReleaseTime = 0.0f;
    // Time left in which a planned group lift may still be turned (kReaimWindow).
    float m_fReaimTime = 0.0f;
    int32_t m_i32HandleSide = 0;
    CVector3 m_vLastPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vPushLocal{1.0f, 0.0f, 0.0f};
    CVector3 m_vPushWorld{1.0f, 0.0f, 0.0f};
    CVector3 m_vBlockedTarget{0.0f, 0.0f, 0.0f};
    CVector3 m_vBlockedStep{0.0f, 0.0f, 0.0f};
    CVector3 m_vPlacePosition{0.0f, 0.0f, 0.0f};
    CLinearApproach m_oMotion{0.0f, 0.0f, 0.0f};
    CKPFPosition m_oBlockCell;
    CKPFPosition m_oHeroCell;
    CVector3 m_vStick{0.0f, 0.0f, 0.0f};
    float m_fTrigger = 1.0f;
    uint8_t m_ui8StickMagnitude = 0;
    uint8_t m_ui8PadBit20 = 0;
    uint8_t m_ui8GrabPressed = 0;
    // Whether the holder's use button was down at the last sample: a press counts once,
    // however many frames the player keeps the button down.
    bool m_bGrabDown = false;
    CKPointChaser m_oHeroPosChaser{};
    CKPointChaser m_oHeroDirChaser{};
    CKShadowCaster m_oShadow;
    CKInputIconNodeFx* m_pGrabIcon = nullptr;
    CKInputIconNodeFx* m_pLiftIcon = nullptr;
    CKInputNode* m_pPlayerInput[2] = {nullptr, nullptr};
    // Loaded.
    uint8_t m_ui8StickThreshold = 0;
    CKObject* m_pCameraSet = nullptr;
    float m_fAnimRangeSq = 0.0f;
    float m_fHeroNearSq = 0.0f;
    float m_fFallSpeedMax = 0.0f;
    float m_fFallAcceleration = 0.0f;
    float m_fWobbleAmplitude = 0.0f;
    float m_fWobbleRate = 0.0f;
    float m_fWobbleDamping = 0.0f;
    float m_fPushAnimSpeed = 1.0f;
    float m_fPushAcceleration = 0.0f;
    float m_fHeight = 1.0f;
    float m_fMarkerHeight = 0.0f;
    float m_fLiftEndRatio = 0.0f;
    float m_fLiftGain = 0.0f;
    uint8_t m_ui8LiftPresses = 0;
    float m_fLiftAnimSpeed = 0.0f;
    float m_fLiftDecayMax = 0.0f;
    float m_fLiftDecayRate = 0.0f;
    float m_fRespawnDelay = 0.0f;
    CKGrpPushStack* m_pGroup = nullptr;
    CCollisionObject* m_pTopGround = nullptr;
    CAnimationDictionary* m_pAnimSet = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CParticlesNodeFx* m_pDustFx = nullptr;
    CParticlesNodeFx* m_pLandFx = nullptr;
    CParticlesNodeFx* m_pAppearFx = nullptr;
    CNode* m_pGroundNode = nullptr;
    CKObject* m_pSpareRef = nullptr;
    CAnimationPlayer m_oAnimPlayer;
    CKObject* m_pLinkedObject = nullptr;
    CVector3 m_vSavedPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vRespawnPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vOnPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vFacing{1.0f, 0.0f, 0.0f};
    CKShadowCpnt* m_pShadowNode = nullptr;
    CKSekensLauncherCpnt* m_pSequences = nullptr;
    CKStateMachine m_oStateMachine;
    CKStateMachine::Handler m_apStateHandlers[STATE_COUNT] = {};
    CKEventList m_aEvents[EVENT_COUNT];

protected:
    // The top ground as the ground queries name it, or null.
    const CKGroundObject* GetTopGroundObject() const;
    // What an update does before the state machine runs (false: the frame ends there:
    // a reset, a placement, or a hidden block at rest) and after it.
    bool UpdateBeforeStates(CKTimer* a_pFrame);
    void UpdateAfterStates(CKTimer* a_pFrame);
    // The release when the holder lets go (message 0x940 from the holder).
    void ReleaseByHolder();
    // The camera value the query answers.
    void AnswerCameraQuery(uint32_t* a_pValue);
    // Plays an animation of the block's set with a cross-fade (mode 1) or a cut.
    void PlayOwnAnimation(uint32_t a_ui32Index, bool a_bFade, float a_fStartTime);
    // A random start time within the animation of the block's set.
    float RandomStartTime(uint32_t a_ui32Index) const;
    // The animation's duration in the set (0 without one), and a random time within it;
    // the random time draws once whether or not the set has the animation.
    static float AnimationDuration(const CAnimationDictionary* a_pSet, uint32_t a_ui32Index);
    static float RandomStartTime(const CAnimationDictionary* a_pSet, uint32_t a_ui32Index);
    // The current channel of the block's animation player, or null.
    class CKAnmKeyFrameController* CurrentChannel() const;
    bool IsPlayingOwnAnimation(uint32_t a_ui32Index) const;
    void RegisterShadow();
    void RemoveShadow();
    void SetNodePosition(const CVector3& a_Position);
    void ParkLeaderMarker();
    // Clears the landing target and the target's link back.
    void ClearLandingTarget();
    // Claims the player's use action for the block (a negative player: nothing).
    void ClaimPlayerUse(int32_t a_i32Player);
    // The state-machine handler table's entries call the virtual handlers.
    void InstallHandlers();
    void StopPushSound();

    // ---- what the states share (CKHkPushStackHold.cpp) -------------------------------------
    // Entry a_ui32Index of the set, blended over kFadeTime or cut, for a hero the block
    // animates.
    static void PlayHeroAnimation(CKHkY6Hero* a_pHero, CAnimationDictionary* a_pSet, uint32_t a_ui32Index, bool a_bCut);
    uint32_t GetIdleAnimation() { return kHeroAnimIdle + static_cast<uint32_t>(GetHeroAnimOffset()); }
    // The hero hangs on the holder's rig (on it or on one of its bones).
    bool IsOnRig(CKHkY6Hero* a_pHero) const;
    // The holder's walk to the rig's hero spot, turning to the handle's direction.
    void StartHolderWalk(bool a_bSteepLift);
    // Both chasers one frame on; the hero's node follows them.
    void StepChasers(CKHkY6Hero* a_pHero, float a_fDelta);
    // The partner's walk to its handle point, a_fBack beyond its hold offset.
    void StartPartnerWalk(float a_fBack, uint32_t a_ui32Animation);
    // A hero of the group stands within the reach of the point, its place snapped to its cell's centre.
    bool IsHeroOnCell(const CVector3& a_Point, float a_fReach) const;
    // The holder's stick counts: not centred and at least the threshold.
    bool IsStickDeflected() const;
    // Refuse for a leader; a computer-driven holder stays in Hold.
    uint8_t RefuseMove() const;
    // The move the stick asks for from Hold: Push, Refuse, Strain, or Hold (nothing).
    uint8_t DecideMove();

    // ---- moving and falling (CKHkPushStackMoves.cpp) -------------------------------------
    // A block that falls this far with no ground under it at all is lost: it is hidden and
    // comes back at its respawn point as from a killing ground.
    static constexpr float kVoidFallDepth = 50.0f;
    // Adds the world point to the particles node's emission points and marks them changed;
    // a full emission also asks the node for a burst.
    static void EmitDust(CParticlesNodeFx* a_pNode, const CVector3& a_Point, bool a_bFull);
    // The handle point a leader holds after a side move turned it round the block: the rig
    // turned toward decreasing heading (a side push to the rig's right) or increasing.
    static uint8_t TurnHandleIndex(uint8_t a_ui8Index, bool a_bTurnedRight);
    // The push loop at this pitch, started looping when silent.
    void PlayPushSound(float a_fPitch);
    // The block's node at the world point, under whatever it hangs on.
    void PutBlockAt(const CVector3& a_Point);
    // Animations of the move m_vPushLocal describes: the push (rig, holder; a side move
    // where the holder does not step along always restarts), the strain and the refusal.
    void ChoosePushAnimations(uint32_t* a_pRig, uint32_t* a_pHolder, bool* a_pRestart);
    void ChooseStrainAnimations(uint32_t* a_pRig, uint32_t* a_pHolder) const;
    uint32_t ChooseRefuseAnimation(uint8_t a_ui8Previous) const;
    // The holder's feet follow the ground under it while it pushes.
    void KeepHolderGrounded(float a_fDelta);
    // The block has moved one cell: where it lands and what comes next.
    uint8_t EndPushCycle(CKTimer* a_pFrame);
    // Hidden, then back at the respawn point after the delay; the point it reappears at.
    CVector3 LoseBlock();
    // Where the current fall started.
    CVector3 m_vFallStart{0.0f, 0.0f, 0.0f};

    // ---- the group lift (CKHkPushStackLift.cpp) --------------------------------------------
    // Starts the pressing player's press block when it does not run.
    void ArmLiftInput();
    // The time of the rig's lift animation, wrapped into it as its pose shows it.
    float GetLiftTime() const;
    // The group's marker from the block's top to the ground the lift goes to.
    void ShowLiftTarget();
    // The player (0 or 1) whose presses drive the lift; -1 for none.
    int32_t GetPressingPlayer() const;
    bool IsLiftPressed() const;
    // The hero on the side the block goes over: the holder, or the helper there.
    CKHkY6Hero* GetLiftingHero() const;
    // Frees the path cells taken for the lift's target and the holder's step.
    void UnblockLiftCells();
    void StopGroupSounds();
    // The rig, the holder, the helpers in place and the partner start the lift.
    void StartLiftAnimations();

    // Set when the block was refused after loading: it stays out of play.
    bool m_bRefused = false;
};
