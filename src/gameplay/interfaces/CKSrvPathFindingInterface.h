#pragma once
// What the layers below collision ask of the path-finding service: the navigation node
// under a point and the top of a node's box. Positions travel as a point and a node
// index, so that callers need not see the service's own records. The free functions
// answer "no node" when there is no path-finding service.
#include <cstdint>

#include "core/objects/CKService.h"

struct CVector3;

// The record a path-finding component reads from the level: arrival tolerance, mover
// flags, size, height tolerance, maximum climb and the component's flags.
struct CKPathFollowRecord {
    float m_fTolerance;
    uint32_t m_ui32MoverFlags;
    float m_fSize;
    float m_fHeightTolerance;
    float m_fMaxClimb;
    uint32_t m_ui32Flags;
};

// A travel along the navigation data that a character carries (the path-finding
// component): the owner gives it the target and its position each frame and walks toward
// the steering point while the status has bit 1.
class CKPathFollowerInterface {
public:
    static constexpr uint32_t kStatusFailed = 0x1;
    static constexpr uint32_t kStatusWalk = 0x2;

    virtual ~CKPathFollowerInterface() = default;
    // The record as loaded, then the mover the owner walks with.
    virtual void Configure(const CKPathFollowRecord* a_pRecord, uint32_t a_ui32MoverFlags, float a_fSize,
                           float a_fArrivalTolerance) = 0;
    virtual bool StartAt(const CVector3* a_pPosition) = 0;
    virtual bool MoveToNode(const CVector3* a_pTarget, int16_t a_i16Node) = 0;
    virtual uint32_t Step(const CVector3* a_pPosition) = 0;
    virtual void Stop() = 0;
    virtual const CVector3* GetSteeringPoint() = 0;
};

class CKSrvPathFindingInterface : public CKService {
public:
    // Mover flag bits: kinds 1, 2 and 4 in bits 0-2, the key byte from bit 3, bit 11
    // blocked cells stop the mover.
    static constexpr uint32_t kMoverKeyShift = 3;
    static constexpr uint32_t kMoverHonourBlocked = 1u << 11;

    // A new follower owned by the caller (DestroyFollower gives it back); null when the
    // service cannot make one.
    virtual CKPathFollowerInterface* CreateFollower() { return nullptr; }
    virtual void DestroyFollower(CKPathFollowerInterface* a_pFollower) { (void)a_pFollower; }
    // Whether the cell under the point, in the node found by Locate, lets a mover with
    // the flags walk there. Passable without navigation data.
    virtual bool IsCellPassable(const CVector3* a_pPoint, int16_t a_i16Node, uint32_t a_ui32MoverFlags) {
        (void)a_pPoint, (void)a_i16Node, (void)a_ui32MoverFlags;
        return true;
    }
    // The node that holds the point, the node in *a_pi16Node (-1: none) taken as a hint;
    // writes the node found, -1 when the point lies in none, and answers whether one was.
    virtual bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) = 0;
    // The maximum height of the node's box; false for an index outside the nodes.
    virtual bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) = 0;
};

// The path-finding service of the directory of managers, or null.
CKSrvPathFindingInterface* GetSrvPathFindingInterface();

namespace srv_pathfinding {
// Without a service the node becomes -1 and the answer is false.
bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node);
// False without a service.
bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut);
// True without a service.
bool IsCellPassable(const CVector3* a_pPoint, int16_t a_i16Node, uint32_t a_ui32MoverFlags);
// Null without a service.
CKPathFollowerInterface* CreateFollower();
void DestroyFollower(CKPathFollowerInterface* a_pFollower);
}  // namespace srv_pathfinding
