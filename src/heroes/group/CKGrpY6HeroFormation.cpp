// Where the followers stand: a ring of spots around each leader, beside or behind it as
// the camera sees it, kept on the navigation data and handed out best first.
#include <algorithm>
#include <cmath>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "core/math/MathConstants.h"
#include "gameplay/AngleHelpers.h"
#include "heroes/group/CKGrpY6Hero.h"

namespace {

// A camera that turns less than this on every component leaves the ring where it was.
constexpr float kCameraTolerance = 0.02f;
constexpr float kScoreFactor = 0.33f;
// The ring's query mover: kind 1, blocked cells count (the full cell mask).
constexpr uint32_t kQueryFlags = 1u | CKPFMover::kHonourBlocked;

// Available spots come first, then lower scores. Equal spots are not before each other, which is
// what keeps the insertion sort stable.
bool SpotBefore(const CKFormationSpot& a_A, const CKFormationSpot& a_B) {
    if ((a_A.m_ui8Unavailable != 0) != (a_B.m_ui8Unavailable != 0)) return a_A.m_ui8Unavailable == 0;
    return a_A.m_fScore < a_B.m_fScore;
}

// A stable sort of a leader's few spots in place: the library's stable sort takes a
// buffer from the heap, every frame.
void SortSpots(CKFormationSpot* a_pSpots, uint32_t a_ui32Count) {
    for (uint32_t i = 1; i < a_ui32Count; ++i) {
        const CKFormationSpot spot = a_pSpots[i];
        uint32_t j = i;
        for (; j > 0 && SpotBefore(spot, a_pSpots[j - 1]); --j) a_pSpots[j] = a_pSpots[j - 1];
        a_pSpots[j] = spot;
    }
}

// Cells blocked for one search and given their state back afterwards, last first.
class BlockedCells {
public:
    // Room for the leader's cell, one cell per ring spot, and the spare cells found afterwards.
    // Once full, Block leaves further cells untouched.
    static constexpr uint32_t kCapacity = 2 * CKGrpY6HeroBase::kMaxSpotsPerLeader + 2;

    BlockedCells(CKSrvPathFinding* a_pService) : m_pService(a_pService) {}
    ~BlockedCells() { Restore(); }

    // Blocks the cell under the position; answers whether it was blocked before.
    bool Block(const CKPFPosition& a_Position) {
        CKPFGraphNode* pNode = m_pService ? m_pService->GetNode(a_Position.m_i16Node) : nullptr;
        if (!pNode || m_ui32Count == kCapacity) return false;
        CKPFCell cell;
        pNode->m_Grid.WorldToCell(&a_Position.m_Point, &cell);
        CKPFCellMap& map = pNode->m_Grid.m_CellMap;
        const uint8_t ui8Mask = map.m_ui8Mask;
        // The mask is widened for the read and the write and then put back, so the map keeps the
        // setting its other users rely on.
        map.m_ui8Mask = CKPFCellMap::kMaskAll;
        const bool bWas = (map.GetCell(cell) & CKPFCellMap::kBlockedBit) != 0;
        map.SetCellBlocked(cell, true);
        map.m_ui8Mask = ui8Mask;
        m_aEntries[m_ui32Count++] = {pNode, cell, bWas};
        return bWas;
    }
    void Restore() {
        // The reverse order matters when two positions share a cell. The first entry then recorded
        // "free" and the second "blocked"; undoing the second first and the first last ends at
        // "free", while the other order would leave the cell blocked.
        while (m_ui32Count) {
            const Entry& entry = m_aEntries[--m_ui32Count];
            CKPFCellMap& map = entry.m_pNode->m_Grid.m_CellMap;
            const uint8_t ui8Mask = map.m_ui8Mask;
            map.m_ui8Mask = CKPFCellMap::kMaskAll;
            map.SetCellBlocked(entry.m_Cell, entry.m_bWasBlocked);
            map.m_ui8Mask = ui8Mask;
        }
    }

private:
    struct Entry {
        CKPFGraphNode* m_pNode;
        CKPFCell m_Cell;
        bool m_bWasBlocked;
    };
    CKSrvPathFinding* m_pService;
    Entry m_aEntries[kCapacity] = {};
    uint32_t m_ui32Count = 0;
};

}  // namespace

// The spots form one flat array with a block per controller: with 6 spots per leader, controller 1
// starts at entry 6. The step is the full m_ui8SpotsPerLeader, even where loops stop at the
// smaller kMaxSpotsPerLeader.
CKFormationSpot* CKGrpY6Hero::GetFormationSpots(uint8_t a_ui8Controller) const {
    if (!m_pCandidateSpots || m_ui8SpotsPerLeader == 0 || a_ui8Controller >= m_ui8RuntimeLeaderCapacity) return nullptr;
    return m_pCandidateSpots + static_cast<size_t>(a_ui8Controller) * m_ui8SpotsPerLeader;
}

// Rebuilds each leader's ring in stages: count the followers that need a place, score the spots,
// fit them to the ground, then fill shortages with spare cells. It must run before
// AssignFormationSpot, which relies on the sorted order and on claims being reset here.
void CKGrpY6Hero::UpdateFormation() {
    const uint8_t K = std::min(m_ui8SpotsPerLeader, kMaxSpotsPerLeader);
    if (K == 0 || !m_pCandidateSpots) return;

    // The ring keeps its place through small camera movements.
    CVector3 position, view = m_CameraDirection;
    if (CKHkY6Hero::GetCameraAxes(&position, &view)) {
        const CVector3& kept = m_CameraDirection;
        // The comparison is with the direction last adopted, not with last frame's, so slow turns
        // add up. A drift of 0.015 per frame is ignored once, and at 0.03 the ring follows.
        if (NearlyEqual(view, kept, kCameraTolerance))
            view = kept;
        else
            m_CameraDirection = view;
    }
    CVector3 back;
    // Points horizontally from the leader towards the camera. A view straight up or down has no
    // horizontal part and falls back to a fixed direction.
    if (!TryNormalizeXZ(CVector3{-view.x, 0.0f, -view.z}, &back)) back = {0.0f, 0.0f, -1.0f};
    const float fStep = kTwoPi / K;
    // Half a step of turn keeps any spot from lying exactly towards the camera. With four spots
    // they stand at 45, 135, 225 and 315 degrees from that direction.
    RotateAboutVertical(&back, 0.5f * fStep);
    const float fBaseAngle = back.GetAngleAroundY();
    const float fHalfCone = 0.5f * m_ui16FormationAngle * (kPi / 180.0f);

    CKSrvPathFinding* pService = CKSrvPathFinding::Get();
    for (CKHkY6Hero* const* ppLeader = GetLeaders(); ppLeader && *ppLeader; ++ppLeader) {
        CKHkY6Hero* pLeader = *ppLeader;
        CKFormationSpot* pSpots = GetFormationSpots(pLeader->m_ui8Controller);
        if (!pSpots) continue;
        const CVector3 p = pLeader->m_Position;
        const CVector3 v = pLeader->m_Facing;
        const float h = v.GetAngleAroundY();
        const CKPFPosition leaderPlace = pLeader->m_PathFollower.m_Current;

        // Starts as a small mover and becomes that of the largest follower, so every spot accepted
        // below has been tested for the biggest hero that may stand there.
        CKPFMover query{kQueryFlags, 0.2f * g_fPFHalfCellSize, 0.2f, 1.0f};
        uint8_t n = 0;
        for (CKHkY6Hero* const* pp = GetFollowers(); pp && *pp; ++pp) {
            const CKHkY6Hero* pHero = *pp;
            if (pHero->m_ui8FollowedHero != pLeader->m_ui8HeroIndex) continue;
            // Heroes under orders, waiting, frozen or held keep out of the ring.
            const bool bWaits = pHero->TestFlag(CKHkY6Hero::OPTION, 6) &&
                                !(pHero->m_ui32FollowState & CKHkY6Hero::FOLLOW_ON_PATH);
            if (bWaits || pHero->TestFlag(CKHkY6Hero::OPTION, 5) || pHero->TestFlag(CKHkY6Hero::OPTION, 29) ||
                pHero->TestFlag(CKHkY6Hero::STATUS, 12) || pHero->TestFlag(CKHkY6Hero::STATUS, 30) ||
                pHero->TestFlag(CKHkY6Hero::EXTRA, 9) || pHero->TestFlag(CKHkY6Hero::HOLD, 2) ||
                pHero->TestFlag(CKHkY6Hero::HOLD, 3))
                continue;
            ++n;
            if (pHero->m_PathClient.m_fSize > query.m_fSize) query = pHero->m_PathClient;
        }

        for (uint8_t k = 0; k < K; ++k) {
            CKFormationSpot& spot = pSpots[k];
            // A fresh spot drops the claim made by AssignFormationSpot since the last update. The
            // index records the place on the ring, because sorting moves the entries and a
            // follower finds its old spot by this number.
            spot = CKFormationSpot();
            spot.m_ui8Index = k;
            // Nobody needs a place, so the whole ring is marked unavailable at the leader's
            // position and AssignFormationSpot finds nothing.
            if (n == 0) {
                spot.m_Position = p;
                spot.m_fScore = 1.0f;
                spot.m_ui8Unavailable = 1;
                continue;
            }
            CVector3 d = back;
            RotateAboutVertical(&d, k * fStep);
            spot.m_Position = {p.x + m_fArcRadius * d.x, p.y, p.z + m_fArcRadius * d.z};
            // The difference is wrapped, so headings of 350 and 10 degrees count as 20 apart. A
            // formation angle of 120 rules out spots within 60 degrees of the leader's facing.
            if (std::fabs(WrapAngleSigned(h - (fBaseAngle + k * fStep))) < fHalfCone) {
                // In front of the leader.
                spot.m_fScore = 1.0f;
                spot.m_ui8Unavailable = 1;
            } else {
                // Across the leader's way is best; between the leader and the camera is worst.
                const float fAcross = std::fabs(d.x * v.x + d.z * v.z);
                const float fFacing = std::max(0.0f, -(d.x * view.x + d.y * view.y + d.z * view.z));
                // Lower is better. With the camera straight behind the leader, a spot at its side
                // scores 0, while one 45 degrees off the line to the camera scores (0.71 + 2 *
                // 0.71) * 0.33, about 0.70.
                spot.m_fScore = (fAcross + 2.0f * fFacing) * kScoreFactor;
            }
        }
        if (n == 0) continue;
        SortSpots(pSpots, K);

        uint8_t ui8Placed = 0;
        for (uint8_t k = 0; k < K; ++k) {
            CKFormationSpot& spot = pSpots[k];
            if (spot.m_ui8Unavailable) continue;
            CKPFPosition place;
            place.Set(&spot.m_Position, leaderPlace.m_i16Node);
            int16_t i16Node = leaderPlace.m_i16Node;
            bool bThroughDoor = false;
            if (pService && pService->Locate(&place)) {
                i16Node = place.m_i16Node;
                bThroughDoor = pLeader->IsTransitionPassable(leaderPlace.m_i16Node, i16Node);
                // A spot in another node counts only if the leader can pass the transition to it;
                // otherwise it is tested within the leader's own node.
                if (i16Node != leaderPlace.m_i16Node && !bThroughDoor) i16Node = leaderPlace.m_i16Node;
            }
            // Set again from the ring position, because Locate worked on this place and the node
            // may just have been changed back.
            place.Set(&spot.m_Position, i16Node);
            CKGroundContact ground;
            bool bRaised = false;
            const bool bGround = pLeader->CheckGroundAt(&ground, &place, &query, false, &bRaised);
            spot.m_ui8Ground = bGround;
            // Recorded before the ground and height tests, so a spot that fails them is still
            // blocked in the spare search below.
            spot.m_ui8Reachable =
                i16Node != -1 && (i16Node == leaderPlace.m_i16Node || bThroughDoor) && leaderPlace.m_i16Node != -1;
            if (!bGround || std::fabs(p.y - place.m_Point.y) > m_fSpotHeightLimit) {
                spot.m_ui8Unavailable = 1;
                continue;
            }
            spot.m_Position = place.m_Point;
            ++ui8Placed;
        }
        // Spots rejected above move behind the good ones, so the first ui8Placed entries are
        // exactly the usable ones. The spare spots are written from that index on and rely on
        // this.
        SortSpots(pSpots, K);

        if (ui8Placed >= n || !pService || !m_pSpareSpots) continue;
        // Too few spots on the ring: the free cells nearest to the leader, found one by one
        // with the cells already taken blocked, and every cell given back this frame.
        const uint8_t m = static_cast<uint8_t>(std::min<int>(n - ui8Placed, m_ui8HeroCount));
        uint8_t ui8Spares = 0;
        {
            // The scope gives the cells back through the destructor, whichever way the search loop
            // ends.
            BlockedCells blocked(pService);
            CKPFPosition leaderCell = leaderPlace;
            leaderCell.m_Point = p;
            // Without this the nearest free cell could be the one the leader stands on.
            blocked.Block(leaderCell);
            for (uint8_t k = 0; k < K; ++k) {
                if (!pSpots[k].m_ui8Reachable) continue;
                CKPFPosition cell;
                cell.Set(&pSpots[k].m_Position, leaderPlace.m_i16Node);
                pService->Locate(&cell);
                pSpots[k].m_ui8SavedCellState = blocked.Block(cell);
            }
            CKPFPosition start = leaderPlace;
            if (start.m_i16Node == -1) pService->FindNearestPosition(&start, &p);
            CKPFGraphNode* pNode = pService->GetNode(start.m_i16Node);
            for (uint8_t i = 0; pNode && i < m; ++i) {
                CKPFCellMap& map = pNode->m_Grid.m_CellMap;
                // The map's own mask is put back straight after the search and before the result
                // is tested, so leaving the loop cannot leave the mover's setting behind.
                const uint8_t ui8Mask = map.m_ui8Mask;
                CKPFCellMap::SelectMoverKind(query.GetKinds());
                map.SetIgnoreBlocked(!query.HonoursBlocked());
                CVector3 found;
                const bool bFound = pNode->m_Grid.FindNearestFreeCell(&start.m_Point, &found);
                map.m_ui8Mask = ui8Mask;
                if (!bFound) break;
                CKPFPosition place;
                place.Set(&found, start.m_i16Node);
                const bool bNear = DistanceSquared(found, p) < m_fSpotReachDistance * m_fSpotReachDistance;
                CKGroundContact ground;
                bool bRaised = false;
                // A rejected cell ends the search instead of being skipped: it was not blocked, so
                // the next search from the same start would return it again.
                if (!bNear || !pLeader->CheckGroundAt(&ground, &place, &query, false, &bRaised) ||
                    !(p.y - found.y < m_fSpotHeightLimit) ||
                    place.m_i16Node != leaderPlace.m_i16Node)
                    break;
                CKFormationSpot& spare = m_pSpareSpots[ui8Spares++];
                spare = CKFormationSpot();
                spare.m_Position = found;
                // A spare has no place on the ring, so it cannot be reserved or recognised next
                // frame; only its unavailable mark stops a second follower from taking it.
                spare.m_ui8Index = kNone;
                // Takes the cell out of the next search, which then yields the next nearest one.
                blocked.Block(place);
            }
        }
        // Overwrites only entries that were ruled out, and stops at the end of this leader's
        // block.
        for (uint8_t i = 0; i < ui8Spares && ui8Placed + i < K; ++i) pSpots[ui8Placed + i] = m_pSpareSpots[i];
    }
}

// Every ring numbers its spots from 0, so an equal index is a conflict only when the other
// follower's leader has the same controller.
bool CKGrpY6Hero::IsSpotReservedByOther(const CKHkY6Hero* a_pFollower, uint8_t a_ui8Controller, uint8_t a_ui8Index) {
    if (a_ui8Index == kNone || !m_pui8AssignedSpots) return false;
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i) {
        const CKHkY6Hero* pOther = GetHero(i);
        if (!pOther || pOther == a_pFollower || pOther->IsSelfLed() || m_pui8AssignedSpots[i] != a_ui8Index) continue;
        const CKHkY6HeroBase* pLeader = pOther->GetFollowedHero();
        if (pLeader && pLeader->GetControllerIndex() == a_ui8Controller) return true;
    }
    return false;
}

// Call it once per follower between updates: the chosen spot becomes unavailable, so a second call
// would pass over it and move the follower. The result points into the ring, which the next
// UpdateFormation rebuilds.
CKFormationSpot* CKGrpY6Hero::AssignFormationSpot(CKHkY6Hero* a_pFollower) {
    if (!a_pFollower || !m_pui8AssignedSpots || a_pFollower->m_ui8HeroIndex >= m_ui8HeroCount) return nullptr;
    // A reference into the array, so each write below also updates what IsSpotReservedByOther sees
    // for the other followers.
    uint8_t& ui8Assigned = m_pui8AssignedSpots[a_pFollower->m_ui8HeroIndex];
    const CKHkY6HeroBase* pLeader = a_pFollower->GetFollowedHero();
    const uint8_t ui8Controller = pLeader ? pLeader->GetControllerIndex() : kNone;
    CKFormationSpot* pSpots = GetFormationSpots(ui8Controller);
    const uint8_t K = std::min(m_ui8SpotsPerLeader, kMaxSpotsPerLeader);
    CKFormationSpot *pBest = nullptr, *pOwn = nullptr;
    for (uint8_t k = 0; pSpots && k < K; ++k) {
        CKFormationSpot& spot = pSpots[k];
        if (spot.m_ui8Unavailable) continue;
        // The ring spots are sorted, so the first one not reserved by another follower has the
        // lowest score.
        if (!pBest && !IsSpotReservedByOther(a_pFollower, ui8Controller, spot.m_ui8Index)) pBest = &spot;
        if (!pOwn && ui8Assigned != kNone && spot.m_ui8Index == ui8Assigned) pOwn = &spot;
    }
    // The spot the follower had stays its own unless another is better by the keep margin.
    CKFormationSpot* pChosen = pBest;
    // The margin stops followers from swapping places over small score changes. With a margin of
    // 0.1 and a best score of 0.40, an own spot at 0.45 is kept and one at 0.55 is given up. If
    // pBest is null, all available spots are reserved by others, and the follower gets none.
    if (pOwn) pChosen = pBest && pOwn->m_fScore < pBest->m_fScore + m_fSpotKeepMargin ? pOwn : pBest;
    if (!pChosen) {
        ui8Assigned = kNone;
        return nullptr;
    }
    pChosen->m_ui8Unavailable = 1;
    ui8Assigned = pChosen->m_ui8Index;
    return pChosen;
}
