#pragma once
// The world-wide path-finding service: which navigation area holds a point, whether a
// character of a given kind and size may stand there or walk straight on, blocking and
// freeing areas at run time, and routes found in two stages (which areas to cross, then
// each area's cells) for characters that travel.
//
// Travel requests take one of 20 slots (StartSearch); Update runs one search per pending
// slot and frame, and the requester fetches its points one by one (GetNextPoint) until
// it arrives, then frees the slot (CKPFSearchSlot::Reset). Queries select their mover's
// kind in the shared step-cost table and set the cell maps' masks just before they read
// cells, so no query may start another from inside it.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "collision/pathfinding/CKPFCellSearch.h"
#include "collision/pathfinding/CKPFNodeSearch.h"
#include "collision/pathfinding/CKPFSearchSlot.h"
#include "collision/pathfinding/areas/CKQuadTreeRoot.h"
#include "collision/pathfinding/PFRecords.h"
#include "collision/pathfinding/PFStatus.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"

class CKPFGraphNode;
class CKPFGraphTransition;

class CKSrvPathFinding : public CKSrvPathFindingInterface {
    K_DECLARE_CLASS(CKSrvPathFinding, CKService)
public:
    static constexpr int32_t kOrder = 140;
    static constexpr uint32_t kSlotCount = 20;
    static constexpr uint8_t kNoSlot = 255;  // StartSearch's -1

    CKSrvPathFinding();
    ~CKSrvPathFinding() override;
    // The path-finding service of the directory, or null.
    static CKSrvPathFinding* Get();

    // Frees the node array, empties the quadtree root and frees every travel request.
    void Release() override;
    // Code 0 registers the service, then every node, with the saving manager.
    int Notify(int a_iCode) override;
    // Kind 0: the node count, the node references and the cell size.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the node count, the node references, the quadtree root and the cell size.
    // More than 500 nodes, a reference that names no graph node (or one named twice), a
    // cell size that is no positive number, or a record cut short are refused, and the
    // service keeps no navigation data.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }
    // Every transition opens or closes as at the start of the level.
    void Restart(int a_iArgument) override;
    void PlaceFromState() override { ResetSearches(); }
    void StopRunning() override { ResetSearches(); }
    // While the timer runs: one search phase for every slot that is not idle.
    void Update(CKTimer* a_pFrame) override;
    // Takes the search records and visited maps; Shutdown gives them back.
    int Init() override;
    int Shutdown() override;

    // ---- queries ------------------------------------------------------------------------
    // The node that holds the point; the node already in the position is a hint whose
    // box and transition targets are tried before the quadtree. Writes the node (-1 when
    // none) and answers whether there was one.
    bool Locate(CKPFPosition* a_pPosition);
    bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) override;
    bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) override;
    // For the characters below collision: their path-finding components, and the cell
    // test of IsWalkable for the mover flags at a located point.
    CKPathFollowerInterface* CreateFollower() override;
    void DestroyFollower(CKPathFollowerInterface* a_pFollower) override;
    bool IsCellPassable(const CVector3* a_pPoint, int16_t a_i16Node, uint32_t a_ui32MoverFlags) override;
    // Locates the position, then puts it on the ground under it within its node's
    // height. False (the point unchanged) without a node or a ground.
    bool LocateOnGround(CKPFPosition* a_pPosition);
    // The position's node is one of the level's and its box holds the point.
    bool IsInsideNode(const CKPFPosition* a_pPosition) const;
    // Whether the mover may stand at the position (its node located already).
    bool IsWalkable(const CKPFPosition* a_pFrom, const CKPFMover* a_pMover);
    // Whether the mover may walk straight between the positions within one grid; thin
    // tests the segment, otherwise the mover's width is swept along it.
    bool CanWalkStraight(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo, const CKPFMover* a_pMover,
                         bool a_bThin);
    // Whether the mover may walk from one node through the door to a position in the next.
    bool CanCrossTransition(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo, const CKPFMover* a_pMover);
    // The first transition of the first node that leads to the second, or null.
    CKPFGraphTransition* GetTransition(int32_t a_i32From, int32_t a_i32To) const;
    CKPFGraphTransition* GetTransitionBetween(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo) const;
    // The nearest point of any node's box with that node; without nodes, the point with
    // the node left as it was.
    CKPFPosition* FindNearestPosition(CKPFPosition* a_pOut, const CVector3* a_pPoint) const;
    // True when the point lies in its node's box; otherwise moves it just inside and
    // answers false.
    bool SnapIntoNode(CKPFPosition* a_pPosition) const;
    // The position's cell in its node's grid and the point's offset from the cell's
    // minimum corner (world units).
    void GetCellAndOffset(const CKPFPosition* a_pPosition, float* a_pfDx, float* a_pfDz, CKPFCell* a_pCell) const;
    // Marks or clears the blocked bit of the cells under the box in the hinted node and
    // in the nodes under the box's four corners, each once. Answers 1.
    uint8_t SetAreaBlocked(int32_t a_i32Hint, const CVector3* a_pMin, const CVector3* a_pMax, bool a_bBlocked);
    // Sets or clears the blocked bit of the grid square under a located position. False,
    // nothing changed, when the position names no node or lies outside its node's box.
    bool SetPointBlocked(const CKPFPosition* a_pPosition, bool a_bBlocked);

    // ---- routes and travel requests -----------------------------------------------------
    // Whether a route of areas leads from one located position to the other, at once;
    // a_pui16Count (when given) receives the number of areas on it. Uses a slot for the
    // call; false when none is free.
    bool FindPath(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo, const CKPFMover* a_pMover,
                  uint16_t* a_pui16Count);
    // Takes the first idle slot for a journey: the slot index, or kNoSlot when all 20
    // are busy. The searches run in later Updates.
    uint8_t StartSearch(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo, const CKPFMover* a_pMover);
    // Hands out the next point to walk to and its node (written when a new leg starts);
    // answers the slot's status.
    uint32_t GetNextPoint(uint32_t a_ui32Slot, int16_t* a_pi16Node, CVector3* a_pPoint);
    // One search phase of the slot: the route of areas, or the cells of the current leg.
    void ContinueSearch(uint32_t a_ui32Slot);
    // Frees every slot.
    void ResetSearches();
    CKPFSearchSlot* GetSlot(uint32_t a_ui32Slot) { return a_ui32Slot < kSlotCount ? &m_aSlots[a_ui32Slot] : nullptr; }

    // The node at an index, or null outside the level's nodes.
    CKPFGraphNode* GetNode(int32_t a_i32Index) const {
        return a_i32Index >= 0 && a_i32Index < m_ui16NodeCount ? m_ppNodes[a_i32Index] : nullptr;
    }
    uint16_t GetNodeCount() const { return m_ui16NodeCount; }

    CKPFGraphNode** m_ppNodes;
    uint16_t m_ui16NodeCount;
    CKPFMover m_CurrentMover;  // the mover of the route search running now
    CKQuadTreeRoot m_QuadTreeRoot;
    CKPFNodeSearch m_NodeSearch;
    CKPFCellSearch m_CellSearch;
    CKPFSearchSlot m_aSlots[kSlotCount];

private:
    // The node's place in the array, or -1 when it is not one of the level's nodes.
    int32_t IndexOfNode(const CKPFGraphNode* a_pNode) const;
    // The route search of a slot: answers the slot's next status.
    uint32_t SearchRoute(CKPFSearchSlot* a_pSlot);
    // The leg search of a slot at its node cursor: answers the slot's next status.
    uint32_t SearchLeg(CKPFSearchSlot* a_pSlot);
    // Where the current leg ends, and where the next begins; false when the door to the
    // next area has no crossing for the mover.
    bool FindLegEnd(CKPFSearchSlot* a_pSlot, const CVector3* a_pLegStart, CVector3* a_pLegEnd);
    // Fills a slot for a journey.
    static void PrepareSlot(CKPFSearchSlot* a_pSlot, const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo,
                            const CKPFMover* a_pMover);
};
