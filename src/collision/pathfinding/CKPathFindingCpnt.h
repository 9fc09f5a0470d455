#pragma once
// The path follower a travelling character carries. Each frame its owner gives it the
// target (MoveToNode) and the character's position (Step), then reads the status and
// the steering point: with PF_OK in the status the character walks toward that point.
// It walks straight when it can (also through one door into the next area), otherwise
// it follows a route from the path-finding service leg by leg, crossing doors between
// legs, and replans when the target moves to another cell or area, when the character
// leaves its route or when the straight line to the steering point gets blocked.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/math/CVector3.h"
#include "core/objects/CKComponent.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"

class CKSrvPathFinding;

// What the owner tells GetPathStatus about its body for the wall casts.
struct CKPFWallTest {
    float m_fReserved;        // not read here
    float m_fVerticalExtent;  // the extent of the wall casts
};

class CKPathFindingCpnt : public CKComponent, public CKPathFollowerInterface {
    K_DECLARE_CLASS(CKPathFindingCpnt, CKComponent)
public:
    // Flag bits.
    static constexpr uint32_t kRecheck = 1u << 0;          // test the straight line while walking (level data)
    static constexpr uint32_t kAtLegEnd = 1u << 1;         // the steering point ends a leg
    static constexpr uint32_t kDirectFailed = 1u << 2;     // following the route after a failed direct try
    static constexpr uint32_t kArrivalPending = 1u << 3;   // the next point reached ends the travel
    static constexpr uint32_t kSingleCrossing = 1u << 10;  // walking through a door of one crossing
    static constexpr uint32_t kRequestShift = 4;
    static constexpr uint32_t kPathShift = 7;
    static constexpr uint32_t kStateMask = 7;

    // Request states: what the last target update found.
    enum ERequest : uint32_t {
        REQUEST_UNPLACED = 0,      // the target cannot be placed
        REQUEST_NONE = 1,          // no target yet
        REQUEST_UNCHANGED = 2,     // same cell, within the tolerance of the reference
        REQUEST_MOVED_IN_CELL = 3,
        REQUEST_MOVED_CELL = 4,    // another cell of the same area
        REQUEST_NEW = 5,           // another area, or new
    };
    // Path states.
    enum EPath : uint32_t {
        PATH_REPLAN = 0,
        PATH_IDLE = 1,
        PATH_STARTED = 2,
        PATH_ARRIVED = 3,
        PATH_STRAIGHT = 4,
        PATH_ROUTE = 5,
        PATH_CROSSING = 6,
        PATH_OFF_DATA = 7,
    };
    // The component's own statuses beside the service's words.
    static constexpr uint32_t kStatusStartLost = 9;
    static constexpr uint32_t kStatusWayBack = 10;
    static constexpr uint32_t kStatusNoTarget = 17;
    static constexpr uint32_t kStatusNoSlot = 33;
    static constexpr uint32_t kStatusReached = 130;
    static constexpr uint32_t kStatusThroughDoor = 194;
    // Way classifications.
    static constexpr uint32_t kWayUnknown = 64;
    static constexpr uint32_t kWayDoor = 1;
    static constexpr uint32_t kWayStepUp = 2;
    static constexpr uint32_t kWayTooHigh = 4;
    static constexpr uint32_t kWayStepDown = 16;
    static constexpr uint32_t kWayClear = 32;
    static constexpr uint32_t kCrossingKeyUnset = 64;
    static constexpr uint32_t kCrossingKeyDirect = 1;
    static constexpr uint8_t kNoSlot = 255;
    // The wall casts run this far below and above the steering point.
    static constexpr float kWallCastLift = 0.5f;

    // Default movers, no positions, no slot, idle as after loading.
    CKPathFindingCpnt();
    // Gives a held service slot back.
    ~CKPathFindingCpnt() override;

    // Kind 0: tolerance, mover flags, size, height tolerance, maximum climb, flags.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the same; then idle with no target, no slot, the run-time flag bits cleared.
    // A record cut short is refused and changes nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // Begins a travel at the point: false (status 9) when it is off the navigation data.
    bool StartAt(const CVector3* a_pPosition) override;
    // Sets or updates the target (node -1: located from the point). False (status 17)
    // when no free spot for the mover is found near it.
    bool MoveToNode(const CVector3* a_pTarget, int16_t a_i16Node) override;
    // The per-frame update at the character's position; answers the status.
    uint32_t Step(const CVector3* a_pPosition) override;
    // Ends the travel.
    void Stop() override;
    // A character's own record and mover: the record's values, then the mover flags and
    // size, and an arrival tolerance of min(the given one, half a cell) squared.
    void Configure(const CKPathFollowRecord* a_pRecord, uint32_t a_ui32MoverFlags, float a_fSize,
                   float a_fArrivalTolerance) override;
    const CVector3* GetSteeringPoint() override { return &m_SteeringPoint; }
    // What lies on the way to the steering point (a door, a step up or down, too high,
    // clear); cached until the next door crossing.
    uint32_t GetPathStatus(const CKPFWallTest* a_pWallTest);

    uint32_t GetRequestState() const { return (m_ui32Flags >> kRequestShift) & kStateMask; }
    uint32_t GetPathState() const { return (m_ui32Flags >> kPathShift) & kStateMask; }

    float m_fArrivalTolerance;  // squared horizontal distance
    CKPFMover m_Mover;
    CKPFMover m_SavedMover;     // flags and size when the current travel started
    CVector3 m_SteeringPoint;
    uint32_t m_ui32CrossingKey;
    uint32_t m_ui32WayClass;
    uint32_t m_ui32Status;
    CKPFPosition m_Current;
    CKPFPosition m_Reference;   // the target when the current travel was decided
    CKPFPosition m_Target;
    uint32_t m_ui32Flags;
    int16_t m_i16NextRouteNode;
    uint8_t m_ui8Slot;

private:
    void SetRequestState(uint32_t a_ui32State) {
        m_ui32Flags = (m_ui32Flags & ~(kStateMask << kRequestShift)) | (a_ui32State << kRequestShift);
    }
    void SetPathState(uint32_t a_ui32State) {
        m_ui32Flags = (m_ui32Flags & ~(kStateMask << kPathShift)) | (a_ui32State << kPathShift);
    }
    // Whether the point is within the arrival tolerance of the steering point.
    bool HasReached(const CVector3* a_pPoint) const;
    // The steering point and reference become the target; status 130.
    void ArriveAtTarget();
    // The slot's next point; an arrival after a failed direct try is kept pending.
    void TakeNextPoint(CKSrvPathFinding* a_pService);
    // Off the navigation data: a way back when a free spot lies near.
    uint32_t StepOffData(CKSrvPathFinding* a_pService);
    // The per-frame reaction to the request, by the path state at entry.
    void React(uint32_t a_ui32EntryPath);
    // The walk in the current path state; false when Step answers the status at once.
    bool Follow(CKSrvPathFinding* a_pService, const CVector3* a_pPosition);
    // The route branch with the slot's answer already taken; false to answer at once.
    bool FollowRoute(CKSrvPathFinding* a_pService, const CVector3* a_pPosition);
    // The next route node is another area and the door into it is open.
    bool CanEnterNextArea(CKSrvPathFinding* a_pService) const;
    // Straight to the target in this area, or through one door into its area.
    bool WalkDirect();

    void ReleaseSlot();
    // The flags as a fresh record gives them, and no travel: no slot, route, crossing or status.
    void ResetTravel(uint32_t a_ui32Flags);
    void Replan();
    bool ReplanOrDirect();
    bool TryDirect();
    bool CanStillWalkStraight();
};
