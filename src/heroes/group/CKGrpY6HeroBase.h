#pragma once
// heroes/group: the hero group, which keeps the heroes of a level, their leaders and
// followers, switches the lead, keeps the camera and the listener on the leading hero and
// takes the level's orders to the heroes as a whole.
//
// The abstract base holds all of that; the per-hero tables (how many parts and rule rows
// each hero has) come from the concrete group.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "core/objects/CKGroup.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "heroes/HeroesClassIds.h"
#include "heroes/hero/CKHkY6Hero.h"

class CKTimer;
struct CVector3;

class CKGrpY6HeroBase : public CKGroup, public CKHeroGroupInterface {
    K_DECLARE_ABSTRACT_CLASS(CKGrpY6HeroBase, CKGroup)
public:
    static constexpr uint8_t kNone = 255;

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

    // The hero of the slot, null out of range.
    CKHkY6Hero* GetHero(int32_t a_i32Slot) override;
    CKHeroInterface* const* GetHeroes() override;
    CKHkY6Hero* const* GetLeaders() const { return m_ppLeaders; }
    uint8_t GetLeaderCount() const { return m_ui8LeaderCount; }
    CKHkY6Hero* const* GetFollowers() const { return m_ppFollowers; }
    uint8_t GetFollowerCount() const { return m_ui8FollowerCount; }
    // The main leader (the hero of the first controller), null before one is chosen.
    CKHkY6Hero* GetLeader() override;
    CKObject* GetLeaderCamera() const;
    CKObject* GetHeroCamera(uint8_t a_ui8Slot) const { return m_ppHeroCameras[a_ui8Slot]; }
    bool IsLeaderSwitchPending() const { return (m_ui32GroupFlags & FLAG_SWITCH_PENDING) != 0; }
    bool IsLeaderSwitchLocked() const {
        return (m_ui32GroupFlags & (FLAG_SWITCH_LOCKED_BY_CODE | FLAG_SWITCH_LOCKED_BY_SCRIPT)) != 0;
    }
    void LockLeaderSwitch(bool a_bLock);
    uint8_t GetHotSpotIndex(uint8_t a_ui8Hero, uint8_t a_ui8Role) { return GetHotSpotRole(a_ui8Hero, a_ui8Role); }
    void RequestLeaderSwitchEx(uint8_t a_ui8Source, uint8_t a_ui8Target, bool a_bKeepCamera, bool a_bAlwaysBlend,
                               bool a_bImmediate, bool a_bTargetOption, bool a_bCut);
    bool CanSwitchLeaderTo(uint8_t a_ui8Hero);
    // Cyclically from a_ui8Start + 1: the first follower that may lead and, when given,
    // satisfies the predicate; 255 when none.
    uint8_t FindNextAvailableHero(uint8_t a_ui8Start, bool (*a_pfnPredicate)(CKHkY6Hero*));
    // The main leader becomes the hero (the first leader without one).
    void SetLeader(CKHkY6Hero* a_pHero, bool a_bForce);
    void RebuildHeroLists();
    void FocusCameraOnHero(const CVector3* a_pFrom, const CVector3* a_pTo, CKObject* a_pCamera, bool a_bAlwaysBlend,
                           bool a_bCut);
    void SignalMotionEvent1();
    void SignalMotionEvent2();
    void SignalMotionEvent3();
    uint8_t GetMaxLeaderCount() const;

    uint8_t m_ui8Mode = 0;  // 0 story, 1 event mode
    CKHkY6Hero** m_ppHeroes = nullptr;
    CKHkY6Hero** m_ppLeaders = nullptr;
    CKHkY6Hero** m_ppFollowers = nullptr;
    CKObject** m_ppHeroCameras = nullptr;
    uint8_t m_ui8LeaderCount = 0;
    uint8_t m_ui8FollowerCount = 0;
    uint8_t m_ui8SourceIndex = 0;
    uint8_t m_ui8TargetIndex = 0;
    uint8_t m_ui8LeaderIndex = kNone;  // the main leader's hero index
    uint32_t m_ui32GroupFlags = 0;
};
