#pragma once
// heroes/group: the hero group, which keeps the heroes of a level, their leaders and
// followers, switches the lead, keeps the camera and the listener on the leading hero and
// takes the level's orders to the heroes as a whole.
//
// The abstract base holds all of that; the per-hero tables (how many parts and rule rows
// each hero has) come from the concrete group.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKGroup.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "heroes/HeroesClassIds.h"
#include "heroes/hero/CKHkY6Hero.h"

class CKTimer;
class CKGameManagerInterface;

// A standing spot offered to the followers around a leader.
struct CKFormationSpot {
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    float m_fScore = 0.0f;  // lower is better
    uint8_t m_ui8Index = 255;
    uint8_t m_ui8Unavailable = 0;
    uint8_t m_ui8Ground = 0;
    uint8_t m_ui8SavedCellState = 0;
    uint8_t m_ui8Reachable = 0;
};

class CKGrpY6HeroBase : public CKGroup, public CKHeroGroupInterface {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpY6HeroBase;
    static constexpr uint32_t kClassId = kIdentity.Id();
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || a_ui32ClassId == class_ids::GroupFamily.Id() ||
               CKGroup::IsKindOf(a_ui32ClassId);
    }

    static constexpr uint8_t kNone = 255;
    static constexpr uint32_t kEntityPriority = 0x8000001D;
    static constexpr float kUnsetTime = -1000.0f;
    // The heroes are stored as 3 slots in the story and 12 in the contest mode.
    static constexpr uint8_t kStorySlots = 3;
    static constexpr uint8_t kEventSlots = 12;
    // The spots per leader are an allocation size: a ring around a leader never needs more.
    static constexpr uint8_t kMaxSpotsPerLeader = 32;
    // Held back at the edge of the view this long claims the interaction button.
    static constexpr float kHoldBackClaimTime = 0.7f;

    // Group orders; the value pointed to is a 4-byte index or byte.
    enum EMessage : uint16_t {
        MSG_SELECT_LEADER = 0x0C00,
        MSG_SELECT_FOLLOWER = 0x0C01,
        MSG_SWITCH = 0x0C02,
        MSG_SWITCH_BLEND = 0x0C03,
        MSG_SWITCH_KEEP_CAMERA = 0x0C04,
        MSG_SET_CONTROLLER = 0x0C05,
        MSG_LOCK_SWITCH = 0x0C06,
        MSG_FREEZE_INPUT = 0x0C07,
        MSG_UNFREEZE_INPUT = 0x0C08,
        MSG_FOLLOWERS_WAIT = 0x0C09,
        MSG_FOLLOWERS_GO = 0x0C0A,
        MSG_NO_SECOND_TARGET = 0x0C0D,
        MSG_SECOND_TARGET = 0x0C0E,
        MSG_ALWAYS_CUT = 0x0C0F,
        MSG_BLEND_AGAIN = 0x0C10,
        MSG_PROMPT_QUERY = 0x2666,
    };
    // Sent to the holder of a hero that loses the lead.
    static constexpr uint16_t kMsgLeadLost = 0x0C46;

    // Query identifiers of BindQuery.
    enum EQuery : uint32_t {
        QUERY_FIRST_LEADER = 0,
        QUERY_FIRST_LEADER_LIVES = 1,
        QUERY_NEAREST_FOLLOWER_DISTANCE = 2,
        QUERY_LEADER_COUNT = 3,
    };

    // Group flag bits.
    enum EFlag : uint32_t {
        FLAG_SWITCH_LOCKED_BY_CODE = 1u << 1,
        FLAG_SWITCH_LOCKED_BY_SCRIPT = 1u << 2,
        FLAG_INPUT_FROZEN = 1u << 3,
        FLAG_FOLLOWERS_WAIT = 1u << 4,
        FLAG_SWITCH_PENDING = 1u << 5,
        FLAG_SWITCH_KEEPS_CAMERA = 1u << 6,
        FLAG_SWITCH_BLENDS = 1u << 7,
        FLAG_SWITCH_CUTS = 1u << 8,
        FLAG_LISTS_VALID = 1u << 9,
        FLAG_FIGHT_ENGAGED = 1u << 10,
        FLAG_UPDATED = 1u << 11,
        FLAG_NO_SECOND_TARGET = 1u << 12,
        FLAG_SEPARATED = 1u << 13,
        FLAG_TOWED = 1u << 14,
        FLAG_HELD_BACK = 1u << 15,
        FLAG_ALWAYS_CUT = 1u << 16,
    };

    // Hero bits the group reads or writes (word, bit).
    static constexpr uint32_t kStatusFrozen = 12;
    static constexpr uint32_t kStatusSwitchHeld = 17;
    static constexpr uint32_t kHoldHeld = 0;
    static constexpr uint32_t kHoldFrozenAtStart = 22;
    // Ground flag bit: the lead may not change hands while a hero stands there.
    static constexpr uint8_t kGroundNoSwitch = 0x40;
    static constexpr uint32_t kOptionWaits = 6;
    static constexpr uint32_t kExtraTargetOption = 6;
    static constexpr uint32_t kExtraMainLeaderMoved = 29;
    static constexpr uint32_t kExtraOutOfSight = 30;
    static constexpr uint32_t kExtraCarries = 31;

    CKGrpY6HeroBase();
    ~CKGrpY6HeroBase() override;

    // ---- object ---------------------------------------------------------------------
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    // Kind 0: the group record, then the heroes' slots and the group's tuning. A bad record
    // is refused and nothing of it is kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0 allocates the runtime arrays.
    int AfterLoad(int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;

    // Called last by the allocation of the runtime arrays.
    virtual void OnRuntimeAllocated() = 0;
    // A normal switch completes, before any hero changes.
    virtual void OnLeaderSwitch(uint8_t a_ui8Source, uint8_t a_ui8Target) { (void)a_ui8Source, (void)a_ui8Target; }

    // Per-hero tables, answered by the concrete group for the hero slot.
    virtual uint8_t GetHeroSlotCount() = 0;
    virtual uint8_t GetAttachNodeCount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetObjectListBCount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetCollisionBodyCount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetObjectListDCount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetObjectListECount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetPadActionCount() = 0;
    virtual uint8_t GetDigitalActionCount() = 0;
    virtual uint8_t GetAnalogActionCount() = 0;
    virtual uint8_t GetActionIndex(uint8_t a_ui8LogicalInput) = 0;
    virtual uint8_t GetSpeedClassCount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetLocomotionClassCount(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetJumpChainLength(uint8_t a_ui8Hero) = 0;
    virtual const CKHeroRule* GetMotionRules() = 0;
    virtual uint8_t GetMotionRuleCount() = 0;
    virtual uint16_t GetSpareValueA() = 0;
    virtual uint8_t GetAnimChannelCount(uint8_t a_ui8Hero) = 0;
    virtual uint16_t GetSpareValueB() = 0;
    virtual const CKHeroRule* GetAnimationRules() = 0;
    virtual uint8_t GetAnimationRuleCount() = 0;
    virtual const CKHeroRule* GetAutonomousRules() = 0;
    virtual uint8_t GetAutonomousRuleCount() = 0;
    virtual const CKHeroRule* GetHeldRules() = 0;
    virtual uint8_t GetHeldRuleCount() = 0;
    virtual uint8_t GetObjectListBIndex(uint8_t a_ui8Hero, uint8_t a_ui8Cue) = 0;
    virtual uint8_t GetSoundCueIndex(uint8_t a_ui8Index) = 0;
    virtual uint8_t GetAnalogActionCountAlt() = 0;
    virtual const uint8_t* GetSurfaceCuePair(uint8_t a_ui8SurfaceState) = 0;
    virtual uint8_t GetSweepBodyIndex(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetCueVariant(uint8_t a_ui8Hero) = 0;
    virtual uint8_t GetHotSpotRole(uint8_t a_ui8Hero, uint8_t a_ui8Role) = 0;
    virtual uint8_t GetOverlayChannel(uint8_t a_ui8Hero) = 0;
    virtual uint16_t GetOverlayAnimation() = 0;
    virtual int8_t GetShadowCasterIndex(uint8_t a_ui8Hero, uint8_t a_ui8Index) = 0;
    // A leader may lead; a follower unless it may never lead or is frozen.
    virtual bool CanHeroLead(uint8_t a_ui8Hero);

    // ---- what the rest of the game asks -------------------------------------------------
    // The hero of the slot, null out of range.
    CKHkY6Hero* GetHero(int32_t a_i32Slot) override;
    CKHeroInterface* const* GetHeroes() override;
    CKHkY6Hero* const* GetLeaders() const { return m_ppLeaders; }
    uint8_t GetLeaderCount() const { return m_ui8LeaderCount; }
    CKHkY6Hero* const* GetFollowers() const { return m_ppFollowers; }
    uint8_t GetFollowerCount() const { return m_ui8FollowerCount; }
    // The main leader (the hero of the first controller), null before one is chosen.
    CKHkY6Hero* GetLeader() override;
    CKHeroInterface* GetPlayerLeader(int32_t a_i32Player) override;
    int32_t GetPlayerIndexOf(CKHeroInterface* a_pHero) override;
    CKObject* GetLeaderCamera() override;
    CKObject* GetLeaderCamera() const;
    // Null out of range.
    CKObject* GetHeroCamera(uint8_t a_ui8Slot) const {
        return m_ppHeroCameras && a_ui8Slot < m_ui8HeroCount ? m_ppHeroCameras[a_ui8Slot] : nullptr;
    }
    void RequestLeaderSwitch(uint8_t a_ui8Source, uint8_t a_ui8Target, bool a_bKeepCamera, bool a_bAlwaysBlend,
                             bool a_bImmediate) override {
        RequestLeaderSwitchEx(a_ui8Source, a_ui8Target, a_bKeepCamera, a_bAlwaysBlend, a_bImmediate, false, false);
    }
    int32_t GetHeroCount() override { return m_ui8HeroCount; }
    // The leaders, at least 1.
    int32_t GetPlayerCount() override { return m_ui8LeaderCount > 1 ? m_ui8LeaderCount : 1; }
    void SetInputFrozen(bool a_bFrozen) override { SetFlag(FLAG_INPUT_FROZEN, a_bFrozen); }
    bool IsInputFrozen() override { return (m_ui32GroupFlags & FLAG_INPUT_FROZEN) != 0; }
    bool GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) override;

    bool IsLeaderSwitchPending() const { return (m_ui32GroupFlags & FLAG_SWITCH_PENDING) != 0; }
    bool IsLeaderSwitchLocked() const {
        return (m_ui32GroupFlags & (FLAG_SWITCH_LOCKED_BY_CODE | FLAG_SWITCH_LOCKED_BY_SCRIPT)) != 0;
    }
    // Locking also cancels a pending request.
    void LockLeaderSwitch(bool a_bLock);
    void SetSeparated(bool a_bSeparated) { SetFlag(FLAG_SEPARATED, a_bSeparated); }
    uint8_t GetHotSpotIndex(uint8_t a_ui8Hero, uint8_t a_ui8Role) { return GetHotSpotRole(a_ui8Hero, a_ui8Role); }
    void RequestLeaderSwitchEx(uint8_t a_ui8Source, uint8_t a_ui8Target, bool a_bKeepCamera, bool a_bAlwaysBlend,
                               bool a_bImmediate, bool a_bTargetOption, bool a_bCut);
    bool CanSwitchLeaderTo(uint8_t a_ui8Hero);
    // Whether any hero stands on ground where the lead may not change hands.
    bool IsAnyHeroOnNoSwitchGround();
    // From the first leader's slot on, cyclically: the first follower able to lead; 255
    // when none.
    uint8_t FindNextFreeHero();
    // Cyclically from a_ui8Start + 1: the first follower that may lead and, when given,
    // satisfies the predicate; 255 when none.
    uint8_t FindNextAvailableHero(uint8_t a_ui8Start, bool (*a_pfnPredicate)(CKHkY6Hero*));
    // Whether any hero carries an enemy.
    bool IsAnyHeroFlagged();
    // A negative slot clears the forced second camera target.
    void SetForcedSecondTarget(int8_t a_i8Slot);
    // The main leader becomes the hero (the first leader without one).
    void SetLeader(CKHkY6Hero* a_pHero, bool a_bForce);
    void RebuildHeroLists();
    void FocusCameraOnHero(const CVector3* a_pFrom, const CVector3* a_pTo, CKObject* a_pCamera, bool a_bAlwaysBlend,
                           bool a_bCut);
    void FocusCamera(const CVector3* a_pFrom, const CVector3* a_pTo, CKObject* a_pCamera, bool a_bAlwaysBlend,
                     bool a_bCut) {
        FocusCameraOnHero(a_pFrom, a_pTo, a_pCamera, a_bAlwaysBlend, a_bCut);
    }
    // Re-examines a pending request and starts one from the switch button.
    void UpdateLeaderSwitch(CKTimer* a_pFrame);
    // The overlay channel of the heroes whose object J the game designates.
    void UpdateHeroOverlays(CKTimer* a_pFrame);
    // The followers' standing spots around their leaders (the hero group's).
    virtual void UpdateFormation() {}
    void SignalMotionEvent1() { m_MotionEvents1.Signal(this); }
    void SignalMotionEvent2() { m_MotionEvents2.Signal(this); }
    void SignalMotionEvent3() { m_MotionEvents3.Signal(this); }
    uint8_t GetMaxLeaderCount() const;

    // ---- query getters ---------------------------------------------------------------------
    static int QueryFirstLeader(CKObject* a_pGroup, uint32_t a_ui32Selector);
    static int QueryFirstLeaderLives(CKObject* a_pGroup, uint32_t a_ui32Selector);
    static float QueryNearestFollowerDistance(CKObject* a_pGroup, uint32_t a_ui32Selector);
    static int QueryLeaderCount(CKObject* a_pGroup, uint32_t a_ui32Selector);

    // ---- loaded fields ---------------------------------------------------------------------
    uint8_t m_ui8Mode = 0;  // 0 story, 1 event mode
    uint8_t m_ui8HeroCount = 0;  // slots stored, the size of the per-slot arrays
    CKHkY6Hero** m_ppHeroes = nullptr;
    CKObject* m_pSpareRef = nullptr;
    CKObject** m_ppHeroCameras = nullptr;
    CKObject** m_ppOtherLeaderObjects = nullptr;
    CKObject** m_ppLeaderObjects = nullptr;
    CKEventList m_LeaderChangedEvents;
    CKEventList m_MotionEvents1;
    CKEventList m_MotionEvents2;
    CKEventList m_MotionEvents3;
    CKEventList m_SwitchRequestedEvents;
    CKObject* m_pPromptObject = nullptr;
    float m_fLoadedSwitchDelay = 0.0f;
    float m_fSpareFloat = 0.0f;
    float m_fCameraBlendRadius = 0.0f;
    float m_fCameraBlendTime = 0.0f;
    float m_fLoadedArcRadius = 0.0f;
    float m_fSpotKeepMargin = 0.0f;
    float m_fSpotHeightLimit = 0.0f;
    float m_fSpotReachDistance = 0.0f;
    float m_fSecondTargetDistance = 0.0f;
    float m_fSecondTargetHeight = 0.0f;
    float m_fSecondTargetInterval = 0.0f;
    float m_fAutoSwitchInterval = 0.0f;
    uint16_t m_ui16SecondTargetAngle = 0;  // degrees
    uint16_t m_ui16FormationAngle = 0;     // degrees
    uint16_t m_ui16ForbiddenGroundMask = 0;  // grounds whose flag word shares a bit with it are no place for a hero
    uint8_t m_ui8SpotsPerLeader = 0;

    // ---- runtime --------------------------------------------------------------------------
    CKHkY6Hero** m_ppLeaders = nullptr;    // capacity max players + 1, null-terminated
    CKHkY6Hero** m_ppFollowers = nullptr;  // capacity slots + 1, null-terminated
    CKHeroInterface** m_ppAllHeroes = nullptr;  // the heroes, null-terminated
    uint8_t m_ui8LeaderCount = 0;
    uint8_t m_ui8FollowerCount = 0;
    CKObject* m_pForcedSecondTarget = nullptr;
    float m_fSwitchDelay = 0.0f;
    float m_fRequestTime = kUnsetTime;
    uint8_t m_ui8SourceIndex = 0;
    uint8_t m_ui8TargetIndex = 0;
    uint8_t m_ui8LeaderIndex = kNone;  // the main leader's hero index
    float m_fSecondTargetTime = kUnsetTime;
    float m_fLastSwitchTime = kUnsetTime;
    float m_fHoldBackTimer = 0.0f;
    CKFormationSpot* m_pCandidateSpots = nullptr;  // spots per leader x max players
    CKFormationSpot* m_pSpareSpots = nullptr;      // one per slot
    uint8_t* m_pui8AssignedSpots = nullptr;        // per slot, 255 none
    CKGroundContact* m_pSpotGrounds = nullptr;     // spots per leader x max players
    float m_fArcRadius = 0.0f;
    CVector3 m_CameraDirection{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8SelectedLeader = 0;
    uint8_t m_ui8SelectedFollower = 0;
    uint32_t m_ui32GroupFlags = 0;
    uint8_t m_ui8RuntimeLeaderCapacity = 0;  // leaders the runtime arrays were sized for

protected:
    void SetFlag(uint32_t a_ui32Flag, bool a_bOn) {
        m_ui32GroupFlags = a_bOn ? (m_ui32GroupFlags | a_ui32Flag) : (m_ui32GroupFlags & ~a_ui32Flag);
    }
    // The clock's current time, 0 without a clock.
    static float Now();
    // The runtime arrays and the loaded per-slot arrays.
    void FreeRuntimeArrays();
    void FreeSlotArrays();
    // The base's part of the level record, read aside: ReadBaseRecord answers 1, or
    // refuses the record (the group layer's fields put back) and answers the refusal's
    // code; RefuseRecordAfterBase refuses a record whose later part is bad.
    struct SBaseRecord;
    int ReadBaseRecord(CKStream* a_pStream, SBaseRecord* a_pRecord);
    int RefuseRecordAfterBase(CKStream* a_pStream, SBaseRecord* a_pRecord, const char* a_szWhat);
    // The group takes the record read aside, freeing what it held.
    void TakeBaseRecord(SBaseRecord* a_pRecord);
    void SaveBaseFields(CKStream* a_pStream);
    // The runtime fields as a level starts.
    void ResetRuntime();
    // The detectors track the hero cameras and leader objects by role.
    void UpdateDetectedMovables();
    // The game manager of the directory, or null.
    static CKGameManagerInterface* Game();
};
