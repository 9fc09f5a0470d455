#pragma once
// heroes/managers: the level hooks that steer the heroes by zones.
//
// The tracker watches two grids of detector zones, a column per hero. While a leader
// stands in one of its zones it sends each follower to a placement object (a scene node)
// picked from a list by the rules of one of six sets, chosen by which grid the leader
// stands in and whether the follower stands in a zone of its own column; or it has the
// follower wait or come back. A placement object serves one follower at a time. Levels
// start and stop it, and block or unblock single placement objects, by message.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "gameplay/CKHook.h"
#include "heroes/HeroesClassIds.h"

class CKDetectorZoneInterface;
class CKGrpY6Hero;
class CKHkY6Hero;

class CKHkTrackerManager : public CKHook {
    K_DECLARE_CLASS(CKHkTrackerManager, CKHook)
public:
    // The entity flag that says the tracker runs.
    static constexpr uint32_t kRunningBit = 1u << 9;
    static constexpr uint8_t kSetCount = 6;
    static constexpr uint8_t kNoSet = 6;
    // Hero indices 0 to 2 are tracked: the story mode's heroes.
    static constexpr uint8_t kTrackedHeroes = 3;

    enum EMessage : uint16_t {
        MSG_START = 0x0996,
        MSG_STOP = 0x0997,
        MSG_BLOCK_TARGET = 0x09AA,  // + the target's index; a pointer to the blocked byte
    };
    // What a candidate's mask asks of the follower besides the heroes it allows (bits 0-2).
    static constexpr uint32_t kMaskGoTo = 1u << 3;       // order 0x0c3a
    static constexpr uint32_t kMaskTargetOrder = 1u << 4;  // order 0x0c4a, else 0x0c49
    // A set's no-target action.
    enum ENoTarget : uint8_t { NO_TARGET_END_FOLLOW = 0, NO_TARGET_WAIT = 1 };
    // Filter kinds: where distances are measured from.
    enum EFilterKind : uint32_t {
        FILTER_FIRST_LEADER = 0,
        FILTER_HERO = 1,
        FILTER_CAMERA_POSITION = 2,
        FILTER_CAMERA_VIEW = 3,
        FILTER_NONE = 4,
        FILTER_REFERENCE = 5,
    };
    // Sub-kinds of the distance filters.
    enum EDistanceFilter : uint32_t { DISTANCE_BELOW = 0, DISTANCE_NEAREST = 1, DISTANCE_ABOVE = 2, DISTANCE_FARTHEST = 3 };
    // Sub-kinds of the camera view filter.
    enum EViewFilter : uint32_t { VIEW_SEEN = 0, VIEW_UNSEEN = 1, VIEW_MOST_AHEAD = 2, VIEW_LEAST_AHEAD = 3 };

    struct SCandidate {
        CKObject* m_pObject;
        uint32_t m_ui32Mask;
    };
    struct SFilter {
        uint32_t m_ui32Kind;
        uint32_t m_ui32SubKind;
        float m_fValue;
        CKObject* m_pReference;
    };
    struct SRuleSet {
        CKArray<SCandidate, 1> m_Candidates;
        uint8_t m_ui8NoTargetAction = NO_TARGET_END_FOLLOW;
        float m_fRepickDelay = 0.0f;
        CKArray<SFilter, 1> m_Filters;
    };
    struct STarget {
        CKObject* m_pObject;
        int32_t m_i32Owner;  // the hero index that holds it, -1 free
        uint8_t m_ui8Blocked;
        uint8_t m_ui8DefaultBlocked;
    };

    CKHkTrackerManager();
    ~CKHkTrackerManager() override;

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, the grids, the six rule sets and the targets. Fewer than 3
    // hero columns, counts the record cannot hold, a zone that is no detector, a target
    // that is no scene node or a number that is not finite refuse the record and leave the
    // tracker as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    // The level starts: the tracker runs.
    void Restart(int a_iArgument) override;
    void Update(CKTimer* a_pFrame) override;
    // Its sector comes in: no leader in a zone, no follower in a set, every target free
    // and blocked as loaded.
    void OnActivate() override;
    // On stops the tracker, off starts it.
    void SetOn(bool a_bOn) override;
    // The grids and the sets' arrays.
    void ReleaseRuntime() override;

    bool IsRunning() const { return (m_ui32Flags & kRunningBit) != 0; }
    uint8_t GetColumnCount() const { return m_ui8Columns; }
    // The zone of row r for hero h; null outside the grid.
    CKDetectorZoneInterface* GetZoneA(uint32_t a_ui32Row, uint8_t a_ui8Hero) const;
    CKDetectorZoneInterface* GetZoneB(uint32_t a_ui32Row, uint8_t a_ui8Hero) const;
    const SRuleSet& GetSet(uint8_t a_ui8Set) const { return m_aSets[a_ui8Set]; }
    uint32_t GetTargetCount() const { return m_Targets.Count(); }
    const STarget& GetTarget(uint32_t a_ui32Index) const { return m_Targets[a_ui32Index]; }
    // The target the hero holds, -1 when none.
    int32_t GetTargetOf(uint8_t a_ui8Hero) const;

    // ---- runtime
    uint8_t m_ui8Presence = 0;  // bit h: leader h stands in one of its zones
    uint8_t m_aui8CurrentSet[kTrackedHeroes] = {kNoSet, kNoSet, kNoSet};
    float m_afPickTimers[kTrackedHeroes] = {0.0f, 0.0f, 0.0f};

private:
    // ---- loaded
    uint8_t m_ui8Columns = 0;
    uint8_t m_ui8RowsA = 0;
    uint8_t m_ui8RowsB = 0;
    CKObject** m_ppGridA = nullptr;  // rows A x columns; row r, hero h at r x columns + h
    CKObject** m_ppGridB = nullptr;
    SRuleSet m_aSets[kSetCount];
    CKArray<STarget, 1> m_Targets;

    struct SLoaded;
    int ReadRecord(CKStream* a_pStream, SLoaded* a_pOut);
    void TakeRecord(SLoaded* a_pRecord);
    void FreeGrids();
    void FreeSets();

    static CKGrpY6Hero* HeroGroup();
    static void Send(CKHkY6Hero* a_pHero, uint16_t a_ui16Message, CKObject* a_pTarget);
    // The target the hero holds becomes free.
    void LoseTarget(uint8_t a_ui8Hero);
    void EndFollowers(CKGrpY6Hero* a_pGroup, bool a_bFreeOnly);
    void RunZones();
    // Whether a zone of the hero's column in the grid reports a movable inside.
    bool IsInsideColumn(CKObject* const* a_ppGrid, uint8_t a_ui8Rows, uint8_t a_ui8Hero) const;
    void ApplySet(uint8_t a_ui8Set, CKHkY6Hero* a_pFollower, uint8_t a_ui8Hero);
    // The target picked for the hero from set k, now held by it: (target, candidate)
    // indices, or false.
    bool FindTarget(uint8_t a_ui8Set, uint8_t a_ui8Hero, uint32_t* a_pui32Target, uint32_t* a_pui32Candidate);
    int32_t FindTargetIndex(const CKObject* a_pObject) const;
    // Narrows the list of (target, candidate) index pairs.
    struct SPick {
        uint32_t m_ui32Target;
        uint32_t m_ui32Candidate;
    };
    void ApplyFilter(const SFilter& a_Filter, SPick* a_pList, uint32_t* a_pui32Count, uint8_t a_ui8Hero) const;
};
