// The enemy on the ground: its position kept on the ground, inside its zone's box and on
// the navigation graph, carried by moving grounds, refused when a move is not allowed; its
// shadow; its volumes switched by group; its body assembled from the visual set at wake and
// parked at sleep; and the look of each type and behaviour kind.
#include <algorithm>
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/scene/instances/CAnimatedClone.h"
#include "graphics/scene/instances/CClone.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"

using namespace enemy_links;

namespace {

// Upper limit for the mover's size once UpdateGround has had to test the cell with a size of zero.
constexpr float kGroundMoverLimit = 0.45f;
// A transition between two nodes is refused when this bit is set, and also when the bit of the
// next constant is clear.
constexpr uint32_t kGroundTransitionOff = 1u << 0;
constexpr uint32_t kGroundTransitionKind = 1u << 2;


// The sphere cast of the walls along the segment: 0 free, otherwise blocked with the
// correction written.
int GroundWallCast(const CVector3& a_From, const CVector3& a_To, float a_fRadius, CVector3* a_pCorrection) {
    *a_pCorrection = {0.0f, 0.0f, 0.0f};
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    // Without the service the way counts as free, and the correction stays zero.
    if (!pCollision) return 0;
    const CKRaySegment segment{a_From, a_To - a_From};
    CKMoveResult result{};
    const int iResult = pCollision->SphereCastWalls(&segment, a_fRadius, &result, nullptr, nullptr, 1);
    // The callers read the result in three ways: 0 is free, 1 means return to the previous
    // position, and any other value means slide by the correction.
    if (iResult != 0) *a_pCorrection = result.m_Correction;
    return iResult;
}

void GroundDetach(CSGLeaf* a_pNode) {
    // A node without a parent is skipped, so detaching twice does nothing the second time.
    if (a_pNode && a_pNode->m_pParent) a_pNode->m_pParent->RemoveChild(a_pNode);
}

void GroundResetMatrix(CSGLeaf* a_pNode) {
    if (a_pNode && a_pNode->GetFrame()) a_pNode->ResetMatrix();
}

void GroundAddTo(CKObject* a_pParent, CSGLeaf* a_pChild) {
    // When the parent is null or not a branch, nothing is attached, and a child detached
    // beforehand stays without a parent.
    if (auto* pBranch = dynamic_cast<CSGBranch*>(a_pParent)) pBranch->AddChild(a_pChild);
}

void GroundSetHidden(CSGLeaf* a_pNode, bool a_bHidden) {
    // Hiding goes through the node's frozen state.
    if (a_pNode) a_pNode->SetFrozen(a_bHidden);
}

}  // namespace

// ---------------------------------------------------------------- base ground tracking

bool CKHkY6EnemyBase::UpdateGround() {
    // A zero previous position means there is no last frame to compare with. The widened probe and
    // most wall casts below depend on one, so they are skipped.
    const bool bNoPrevious = IsZero(m_vPrevPosition);
    // Cleared at each call, and set again only when found ground lies far enough below the
    // previous position.
    m_ui32Flags &= ~CKHkY6Enemy::ENEMY_BIG_DROP;

    // A moving ground carries the enemy by its motion since the last frame.
    if (m_GroundContact.m_pGround && !m_GroundContact.m_pGround->IsDynamicGround()) m_ui8OnMovingGround = 0;
    // m_pGroundMatrix holds the inverse of the ground's matrix as it was when last stored; without
    // it the motion since then cannot be worked out.
    if (m_ui8OnMovingGround && m_pGroundMatrix && m_GroundContact.m_pGround) {
        const CMatrix* pNow = m_GroundContact.m_pGround->GetMovingMatrix();
        const CMatrix* pInverse = m_GroundContact.m_pGround->GetInverseMovingMatrix();
        if (pNow && pInverse) {
            CVector3 local{0.0f, 0.0f, 0.0f};
            // The old inverse turns the position into the ground's own space and the current
            // matrix brings it back to the world. On a platform that moved from x 10 to x 12, an
            // enemy at 11 has local x 1 and ends at 13.
            m_pGroundMatrix->TransformPoints(&local, &m_vPosition, 1);
            pNow->TransformPoints(&m_vPosition, &local, 1);
            m_vPosition.y += 0.1f;
            // The inverse of this frame is kept as the starting point of the next carry.
            m_pGroundMatrix->Copy(pInverse);
        }
    }
    // An enemy that did not move on still ground keeps its last contact and skips the checks
    // below. The test comes after the carry, because a moving ground can move an enemy that stands
    // still.
    if (!m_ui8OnMovingGround && m_vPosition == m_vPrevPosition) return true;

    // The squad's zone holds the enemy.
    if (!InQueryBox(this, &m_vPosition)) {
        // Outside the box now and on the last frame, there is no good position to return to, so
        // the enemy is marked untouchable. Otherwise the move is undone.
        if (!InQueryBox(this, &m_vPrevPosition))
            m_ui32Flags |= CKHkY6Enemy::ENEMY_UNTOUCHABLE;
        else
            m_vPosition = m_vPrevPosition;
        return false;
    }

    // The navigation graph holds it too, while it walks on its own.
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    CKPathFindingCpnt* pClient = m_pPathClient;
    // The graph is checked only for a client that BodyFree accepts; for others the method goes
    // straight to the ground probe.
    if (pPaths && pClient && BodyFree(pClient)) {
        CKPFPosition here;
        here.Set(&m_vPosition, m_i16NavNode);
        // The search starts from the last known node, and here then holds the node that was found.
        if (!pPaths->Locate(&here)) {
            CKPFPosition before;
            before.Set(&m_vPrevPosition, m_i16NavNode);
            // The same rule as for the box: a previous position on the graph undoes the move, and
            // none at all marks the enemy untouchable.
            if (!pPaths->Locate(&before)) {
                m_ui32Flags |= CKHkY6Enemy::ENEMY_UNTOUCHABLE;
                return false;
            }
            m_vPosition = m_vPrevPosition;
            return false;
        }
        // Changing node without a path needs a transition that is switched on, of the right kind
        // and passable for this body. On a path this test is left out.
        if (here.m_i16Node != m_i16NavNode && m_i16NavNode >= 0 && !OnPath(pClient)) {
            const CKPFGraphTransition* pDoor = pPaths->GetTransition(m_i16NavNode, here.m_i16Node);
            if (!pDoor || (pDoor->m_ui32Flags & kGroundTransitionOff) || !(pDoor->m_ui32Flags & kGroundTransitionKind) ||
                !pDoor->IsPassable(&pClient->m_Mover)) {
                m_vPosition = m_vPrevPosition;
                return false;
            }
        }
        // ENEMY_CELL_CHECK suspends this test for an enemy that may stand in a cell it cannot
        // walk. CheckPathCell lifts it once the enemy is in a good cell.
        if (!(m_ui32Flags & CKHkY6Enemy::ENEMY_CELL_CHECK) && !pPaths->IsWalkable(&here, &pClient->m_Mover)) {
            CKPFPosition before;
            before.Set(&m_vPrevPosition, m_i16NavNode);
            // The last position was good, so refusing the move is enough. The test with a bare
            // point is kept for an enemy whose previous cell does not fit either.
            if (pPaths->Locate(&before) && pPaths->IsInsideNode(&before) && pPaths->IsWalkable(&before, &pClient->m_Mover)) {
                m_vPosition = m_vPrevPosition;
                return false;
            }
            // A bare point may still stand where the body does not fit.
            const float fSize = pClient->m_Mover.m_fSize;
            pClient->m_Mover.m_fSize = 0.0f;
            const bool bStands = pPaths->IsInsideNode(&here) && pPaths->IsWalkable(&here, &pClient->m_Mover);
            // The size comes back from zero but capped, and the cap outlasts this frame: 0.6
            // returns as 0.45, while 0.3 returns as 0.3.
            pClient->m_Mover.m_fSize = std::min(fSize, kGroundMoverLimit);
            if (!bStands) {
                m_ui32Flags |= CKHkY6Enemy::ENEMY_UNTOUCHABLE;
                return false;
            }
        }
        // On a path the node is left alone here; otherwise it follows the enemy and is where the
        // next search starts.
        if (!OnPath(pClient)) m_i16NavNode = here.m_i16Node;
    }

    // The ground under the position: the ranges follow a drop since the last frame.
    const float fDrop = m_vPrevPosition.y - m_vPosition.y;
    float fUp = 0.2f, fDown = 2.0f;
    // Falling from 5.0 to 4.5 gives ranges of 0.7 up and 2.5 down, so the probe reaches back above
    // the last height and ground passed in between is found.
    if (fDrop > 0.0f && !bNoPrevious) fUp = fDrop + 0.2f, fDown = fDrop + 2.0f;
    const CKCollisionFilter filter{fUp, fDown, ~0u, 0u};
    // Fills m_GroundContact, which the rest of this method, the shadow and the edge test in
    // CKHkY6Enemy::UpdateGround all read.
    srv_collision::FindGround(&filter, &m_GroundContact, &m_vPosition, 1);
    CKGroundObject* pGround = m_GroundContact.m_pGround;
    const bool bMoving = pGround && pGround->IsDynamicGround() && m_GroundContact.HasGround();
    m_ui8OnMovingGround = bMoving ? 1 : 0;
    // Stored now so that the carry at the start of the next call has an inverse to work from.
    if (bMoving && m_pGroundMatrix && pGround->GetInverseMovingMatrix())
        m_pGroundMatrix->Copy(pGround->GetInverseMovingMatrix());
    m_fDropHeight = m_GroundContact.m_fDistance;

    CVector3 correction{0.0f, 0.0f, 0.0f};
    // The result tells whether the enemy's move was accepted. False means it was put back at its
    // previous position; a slide along a wall still counts as accepted.
    switch (m_GroundContact.m_i32State) {
        case GROUND_FOUND:
            if (bMoving) {
                m_GroundContact.GetWorldPoint(&m_vPosition);
            } else {
                m_vPosition = m_GroundContact.m_Point;
                // A landing at least one step height below the previous position is flagged as a
                // big drop, but the move itself is accepted.
                if (m_vPrevPosition.y - m_GroundContact.m_Point.y >= m_fStepHeight)
                    m_ui32Flags |= CKHkY6Enemy::ENEMY_BIG_DROP;
            }
            return true;
        case GROUND_SNAPPED: m_GroundContact.GetWorldPoint(&m_vPosition); return true;
        case GROUND_WALL: {
            if (bMoving) {
                // Pushed off the moving ground's edge; the cast runs the way the enemy came.
                const int iWall = GroundWallCast(m_vPrevPosition, m_vPosition, fDown, &correction);
                if (iWall == 0) {
                    m_GroundContact.GetWorldPoint(&m_vPosition);
                    return true;
                }
                // A result of 1 puts the enemy back. Any other slides it sideways by the
                // correction and keeps the previous height.
                m_vPosition = iWall == 1 ? m_vPrevPosition
                                         : CVector3{m_vPosition.x + correction.x, m_vPrevPosition.y,
                                                    m_vPosition.z + correction.z};
                // The enemy no longer stands on that ground, so both the contact and the flag are
                // cleared; otherwise the next call would carry it along.
                m_GroundContact.Reset();
                m_ui8OnMovingGround = 0;
                return true;
            }
            // Without a previous position there is no segment to cast, so the position is accepted
            // as it is.
            if (bNoPrevious) return true;
            const int iWall = GroundWallCast(m_vPrevPosition, m_vPosition, fUp, &correction);
            if (iWall == 0) {
                // Nothing stands in the way, so the enemy takes the ground point that the probe
                // found.
                m_vPosition = m_GroundContact.m_Point;
                return true;
            }
            if (iWall == 1) {
                m_vPosition = m_vPrevPosition;
                return false;
            }
            m_vPosition = {m_vPosition.x + correction.x, m_vPrevPosition.y, m_vPosition.z + correction.z};
            return true;
        }
        case GROUND_NONE: {
            if (bNoPrevious) return true;
            const int iWall = GroundWallCast(m_vPrevPosition, m_vPosition, fUp, &correction);
            // With no ground ahead, even a free way is refused, which keeps the enemy from walking
            // off into nothing. Only a wall contact with a correction lets it slide on.
            if (iWall == 0 || iWall == 1) {
                m_vPosition = m_vPrevPosition;
                return false;
            }
            m_vPosition = {m_vPosition.x + correction.x, m_vPrevPosition.y, m_vPosition.z + correction.z};
            return true;
        }
        default: return true;
    }
}

// ---------------------------------------------------------------- the enemy's ground

bool CKHkY6Enemy::UpdateGround() {
    // The fall state gets no ground tracking from here: the contact and the position are left as
    // they are.
    if (GetState() == STATE_FALL) return false;
    const bool bStands = CKHkY6EnemyBase::UpdateGround();
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    if (pPaths && m_pPathClient) {
        CKPFPosition here;
        here.Set(&m_vPosition, m_i16NavNode);
        // Standing in a cell that fits the body restarts the count of time spent off the
        // navigation graph.
        if (pPaths->Locate(&here) && pPaths->IsWalkable(&here, &m_pPathClient->m_Mover)) m_fOffNavigationTime = 0.0f;
    }
    // A refused move together with the untouchable flag marks the enemy as lost in the void.
    if (!bStands && (m_ui32Flags & ENEMY_UNTOUCHABLE)) m_ui32Flags |= ENEMY_IN_VOID;
    // Only walking steps off a high edge.
    if (m_GroundContact.HasGround() && m_GroundContact.m_fDistance >= MaxFallHeight(this) && GetState() != STATE_NONE &&
        GetState() != STATE_WALK)
        m_vPosition = m_vPrevPosition;
    // The base's verdict is returned even when the edge test above has just put the enemy back, so
    // true does not prove that it moved.
    return bStands;
}

void CKHkY6Enemy::CheckPathCell() {
    if (!(m_ui32Flags & ENEMY_CELL_CHECK)) return;
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    if (!pPaths || !m_pPathClient) return;
    CKPFPosition here;
    here.Set(&m_vPosition, m_i16NavNode);
    // The flag goes only when the point is located, lies inside the node and is walkable for the
    // body. Until then UpdateGround goes on skipping its own walkability test.
    if (pPaths->Locate(&here) && pPaths->IsInsideNode(&here) && pPaths->IsWalkable(&here, &m_pPathClient->m_Mover))
        m_ui32Flags &= ~ENEMY_CELL_CHECK;
}

// ---------------------------------------------------------------- the shadow

void CKHkY6EnemyBase::UpdateCollision() {
    CKGroundObject* pGround = m_GroundContact.m_pGround;
    // The shadow depends on the last contact: no ground, or a ground flagged to take none, removes
    // it.
    const bool bCasts = pGround && !(pGround->GetGroundFlags() & CKGroundObject::kFlagNoShadow);
    if (bCasts) {
        RegisterShadow();
        // Without a found ground state the shadow stays registered and keeps its last place,
        // normal and height.
        if (m_GroundContact.m_i32State != GROUND_NONE) {
            m_GroundContact.GetWorldPoint(&m_Shadow.m_Position);
            m_GroundContact.GetWorldNormal(&m_Shadow.m_Normal);
            m_Shadow.m_fHeight = m_GroundContact.m_fDistance;
            m_Shadow.m_ui8Flags = static_cast<uint8_t>(m_Shadow.m_ui8Flags & ~CKShadowCaster::kFlagHidden);
        }
    } else {
        RemoveShadow();
    }
}

// ---------------------------------------------------------------- volumes

uint32_t CKHkY6EnemyBase::GetGroupSize(uint32_t a_ui32Group) const {
    // An unknown group or a missing size table gives 0, so the group loops below simply do not
    // run.
    return a_ui32Group < m_ui8VolumeGroupCount && m_pui8VolumeGroupSizes ? m_pui8VolumeGroupSizes[a_ui32Group] : 0;
}

CKObject* CKHkY6EnemyBase::GetGroupVolume(uint32_t a_ui32Group, uint32_t a_ui32Slot) const {
    if (a_ui32Slot >= GetGroupSize(a_ui32Group) || !m_pui8VolumeGroupStarts || !m_ppVolumes) return nullptr;
    // Groups are runs within one flat volume array: a group that starts at 4 with 3 volumes has
    // its slot 2 at index 6.
    const uint32_t ui32Index = m_pui8VolumeGroupStarts[a_ui32Group] + a_ui32Slot;
    // The second bound guards against a start table that points past the array.
    return ui32Index < m_ui8VolumeCount ? m_ppVolumes[ui32Index] : nullptr;
}

// Takes an index into the whole array, not a group; an index out of range or an empty slot is
// ignored.
void CKHkY6EnemyBase::EnableVolume(uint32_t a_ui32Index) {
    if (a_ui32Index < m_ui8VolumeCount && m_ppVolumes && m_ppVolumes[a_ui32Index])
        srv_collision::ActivateVolume(m_ppVolumes[a_ui32Index]);
}

void CKHkY6EnemyBase::DisableVolume(uint32_t a_ui32Index) {
    if (a_ui32Index < m_ui8VolumeCount && m_ppVolumes && m_ppVolumes[a_ui32Index])
        srv_collision::DeactivateVolume(m_ppVolumes[a_ui32Index]);
}

// Empty slots are passed over, so a group that is only partly filled can still be switched.
void CKHkY6EnemyBase::EnableVolumeGroup(uint32_t a_ui32Group) {
    for (uint32_t i = 0; i < GetGroupSize(a_ui32Group); ++i)
        if (CKObject* pVolume = GetGroupVolume(a_ui32Group, i)) srv_collision::ActivateVolume(pVolume);
}

void CKHkY6EnemyBase::DisableVolumeGroup(uint32_t a_ui32Group) {
    for (uint32_t i = 0; i < GetGroupSize(a_ui32Group); ++i)
        if (CKObject* pVolume = GetGroupVolume(a_ui32Group, i)) srv_collision::DeactivateVolume(pVolume);
}

// Adds the bits and leaves the others as they were. Objects that are not bounding volumes are
// skipped, and ClearVolumeGroupFlags takes the same bits away again.
void CKHkY6EnemyBase::SetVolumeGroupFlags(uint32_t a_ui32Group, uint16_t a_ui16Flags) {
    for (uint32_t i = 0; i < GetGroupSize(a_ui32Group); ++i)
        if (auto* pVolume = dynamic_cast<CKBoundingVolume*>(GetGroupVolume(a_ui32Group, i)))
            pVolume->m_ui16HitFlags = static_cast<uint16_t>(pVolume->m_ui16HitFlags | a_ui16Flags);
}

void CKHkY6EnemyBase::ClearVolumeGroupFlags(uint32_t a_ui32Group, uint16_t a_ui16Flags) {
    for (uint32_t i = 0; i < GetGroupSize(a_ui32Group); ++i)
        if (auto* pVolume = dynamic_cast<CKBoundingVolume*>(GetGroupVolume(a_ui32Group, i)))
            pVolume->m_ui16HitFlags = static_cast<uint16_t>(pVolume->m_ui16HitFlags & ~a_ui16Flags);
}

// ---------------------------------------------------------------- body elements

void CKHkY6EnemyBase::AttachNode(CKObject* a_pNode, uint16_t a_ui16Code) {
    auto* pLeaf = dynamic_cast<CSGLeaf*>(a_pNode);
    if (!pLeaf) return;
    // The node leaves its old parent before the kind is looked at, so an unknown kind leaves it
    // attached to nothing.
    GroundDetach(pLeaf);
    // The low byte selects the kind of parent and the high byte its index: 0x0302 means kind 2,
    // index 3, which is part 3.
    const uint8_t ui8Kind = static_cast<uint8_t>(a_ui16Code & 0xFF);
    const uint32_t ui32Index = a_ui16Code >> 8;
    switch (ui8Kind) {
        // Kind 0 keeps the node's matrix in the common scene. Kinds 1 to 3 reset it first, so the
        // node starts at its parent's origin.
        case 0: GroundAddTo(CKYellowPages::GetCommonSectorScene(), pLeaf); break;
        case 1:
            GroundResetMatrix(pLeaf);
            GroundAddTo(m_pNode, pLeaf);
            break;
        case 2:
            GroundResetMatrix(pLeaf);
            GroundAddTo(Part(this, ui32Index), pLeaf);
            break;
        case 3:
            GroundResetMatrix(pLeaf);
            GroundAddTo(ExtraNode(this, ui32Index), pLeaf);
            break;
        case 4:
            // An anchor takes the node through its own Attach instead of AddChild; when the anchor
            // is missing, the node stays detached.
            if (auto* pAnchor = dynamic_cast<CSGHotSpot*>(AnchorNode(this, ui32Index))) pAnchor->Attach(pLeaf);
            break;
        default: break;
    }
}

void CKHkY6EnemyBase::AttachFollower(CKObject* a_pFollower, uint16_t a_ui16Code) {
    auto* pLeaf = dynamic_cast<CSGLeaf*>(a_pFollower);
    if (!pLeaf) return;
    const uint8_t ui8Kind = static_cast<uint8_t>(a_ui16Code & 0xFF);
    const uint32_t ui32Index = a_ui16Code >> 8;
    CKObject* pParent = nullptr;
    switch (ui8Kind) {
        case 0:
            // For a follower, kind 0 means no parent at all, unlike in AttachNode, where it means
            // the common scene.
            GroundDetach(pLeaf);
            GroundResetMatrix(pLeaf);
            return;
        case 1: pParent = m_pNode; break;
        case 2: pParent = Part(this, ui32Index); break;
        case 3: pParent = ExtraNode(this, ui32Index); break;
        // Unlike in AttachNode, an unknown kind returns before the detach, so the follower keeps
        // its present parent.
        default: return;
    }
    GroundDetach(pLeaf);
    // The follower's matrix is not reset on this path, so an offset it already has carries over to
    // the new parent.
    GroundAddTo(pParent, pLeaf);
}

void CKHkY6Enemy::AttachElements() {
    // Each list stops at the shorter of what the visual set offers and what the attach codes
    // cover, so neither is read past its end.
    const uint32_t ui32Parts = std::min<uint32_t>(PartCount(this), m_ui8PartAttachCount);
    for (uint32_t i = 0; i < ui32Parts; ++i) AttachNode(Part(this, i), m_pui16PartAttachCodes[i]);
    const uint32_t ui32Extras = std::min<uint32_t>(ExtraNodeCount(this), m_ui8ExtraAttachCount);
    for (uint32_t i = 0; i < ui32Extras; ++i) AttachNode(ExtraNode(this, i), m_pui16ExtraAttachCodes[i]);
    const uint32_t ui32Followers = std::min<uint32_t>(FollowerCount(this), m_ui8FollowerAttachCount);
    for (uint32_t i = 0; i < ui32Followers; ++i) AttachFollower(Follower(this, i), m_pui16FollowerAttachCodes[i]);
    const uint32_t ui32Volumes = std::min<uint32_t>(VolumeCount(this), m_ui8VolumeCount);
    for (uint32_t i = 0; i < ui32Volumes && m_ppVolumes && m_pui16VolumeAttachCodes; ++i) {
        AttachNode(m_ppVolumes[i], m_pui16VolumeAttachCodes[i]);
        auto* pVolume = dynamic_cast<CSGLeaf*>(m_ppVolumes[i]);
        if (pVolume && pVolume->GetFrame() && m_pVolumeOffsets && i < m_ui8VolumeOffsetCount) {
            CMatrix* pMatrix = pVolume->GetModellingMatrix();
            // The offset is added to the position that attaching left. Kinds 1 to 3 have just
            // reset the matrix, so for them the offset does not build up over repeated wakes.
            const CVector3 at = pMatrix->m_Pos + m_pVolumeOffsets[i];
            MatrixSetPos(pMatrix, &at);
            pVolume->MarkChanged();
        }
    }
    const uint32_t ui32Emitters = std::min<uint32_t>(EmitterCount(this), m_ui8EmitterCount);
    for (uint32_t i = 0; i < ui32Emitters && m_ppEmitters && m_pui16EmitterAttachCodes; ++i)
        if (m_pui16EmitterAttachCodes[i] != 0) AttachNode(m_ppEmitters[i], m_pui16EmitterAttachCodes[i]);
    const uint32_t ui32Linked = std::min<uint32_t>(LinkedCount(this), m_ui8LinkedCount);
    for (uint32_t i = 0; i < ui32Linked && m_ppLinked && m_pui16LinkedAttachCodes; ++i)
        AttachNode(m_ppLinked[i], m_pui16LinkedAttachCodes[i]);
}

void CKHkY6Enemy::DetachElements() {
    CKObject* pVariantParking = ParkingNode(VisualVariant(this));
    CKObject* pCloneParking = ParkingNode(0);
    auto park = [&](CSGLeaf* a_pNode) {
        if (!a_pNode) return;
        GroundDetach(a_pNode);
        // Clones are parked under node 0 and other nodes under the node of the visual variant.
        const bool bClone = dynamic_cast<CClone*>(a_pNode) || dynamic_cast<CAnimatedClone*>(a_pNode);
        GroundAddTo(bClone ? pCloneParking : pVariantParking, a_pNode);
    };
    for (uint32_t i = 0; i < PartCount(this); ++i) {
        CNode* pPart = Part(this, i);
        park(pPart);
        // The animation is taken off a parked part, so it does not keep the one this enemy was
        // playing.
        if (auto* pAnimated = dynamic_cast<CAnimatedNode*>(pPart)) pAnimated->SetAnimation(nullptr, 0.0f);
    }
    for (uint32_t i = 0; i < ExtraNodeCount(this); ++i) park(ExtraNode(this, i));
    for (uint32_t i = 0; i < FollowerCount(this); ++i) {
        CSGLeaf* pFollower = Follower(this, i);
        // Followers are detached and reset but not parked, which is the same treatment as kind 0
        // in AttachFollower.
        GroundDetach(pFollower);
        GroundResetMatrix(pFollower);
    }
    // Volumes, emitters and linked nodes lose their parent without being parked; AttachElements
    // finds them again through this enemy's own arrays.
    for (uint32_t i = 0; i < std::min<uint32_t>(VolumeCount(this), m_ui8VolumeCount) && m_ppVolumes; ++i)
        GroundDetach(dynamic_cast<CSGLeaf*>(m_ppVolumes[i]));
    for (uint32_t i = 0; i < std::min<uint32_t>(EmitterCount(this), m_ui8EmitterCount) && m_ppEmitters; ++i)
        if (m_pui16EmitterAttachCodes && m_pui16EmitterAttachCodes[i] != 0)
            GroundDetach(dynamic_cast<CSGLeaf*>(m_ppEmitters[i]));
    for (uint32_t i = 0; i < std::min<uint32_t>(LinkedCount(this), m_ui8LinkedCount) && m_ppLinked; ++i)
        GroundDetach(dynamic_cast<CSGLeaf*>(m_ppLinked[i]));
}

// ---------------------------------------------------------------- the look

namespace {

// The extra node's matrix = its base (taken the first time) with its axes scaled, so that
// waking again never scales twice.
void GroundScaleExtra(CKHkY6Enemy* a_pEnemy, uint32_t a_ui32Node, float a_fScale) {
    CSGLeaf* pNode = ExtraNode(a_pEnemy, a_ui32Node);
    // The taken flags are the bits of a single byte, so only nodes 0 to 7 can have a stored base.
    if (!pNode || !pNode->GetFrame() || a_ui32Node >= 8) return;
    const uint8_t ui8Bit = static_cast<uint8_t>(1u << a_ui32Node);
    if (!(a_pEnemy->m_ui8ExtraNodeBaseTaken & ui8Bit)) {
        a_pEnemy->m_aExtraNodeBase[a_ui32Node] = *pNode->GetModellingMatrix();
        a_pEnemy->m_ui8ExtraNodeBaseTaken |= ui8Bit;
    }
    CMatrix scaled = a_pEnemy->m_aExtraNodeBase[a_ui32Node];
    scaled.ScaleAxes(a_fScale, a_fScale, a_fScale);
    pNode->SetMatrix(&scaled);
}

}  // namespace

void CKHkY6Enemy::InitTypeLook() {
    uint32_t ui32Last = 0;
    if (m_ui8Type == 1 || m_ui8Type == 3) ui32Last = 4;
    if (m_ui8Type == 2) ui32Last = 2;
    if (m_ui8Type == 0 || m_ui8Type == 4) ui32Last = 6;
    // All variant nodes of the type are hidden first, because a reused body may still show those
    // of another kind. The next call then shows only the ones this kind needs; for type 2 and kind
    // 0, nodes 1 and 2 are hidden and node 1 comes back.
    for (uint32_t i = 1; i <= ui32Last; ++i) GroundSetHidden(ExtraNode(this, i), true);
    SetVariantPartsHidden(false);
    // Comes after the variant parts are shown, so node 2 of a type 2 enemy starts hidden.
    SetCenturionPartHidden(true);
    if (m_ui8Type == 2) GroundScaleExtra(this, 1, 1.4f);
    if (m_ui8Type == 4)
        for (uint32_t i = 1; i <= 6; ++i) GroundScaleExtra(this, i, 0.57f);
}

void CKHkY6Enemy::SetVariantPartsHidden(bool a_bHidden) {
    const uint32_t ui32Kind = BehaviourKind(this);
    // The shield flag chooses between the intact and the broken node. Type 0 with kind 1 uses
    // nodes 2 and 3 with a shield, and 2 and 4 without one.
    const bool bShield = (m_ui32Flags & ENEMY_SHIELD) != 0;
    auto hide = [&](uint32_t a_ui32Node) { GroundSetHidden(ExtraNode(this, a_ui32Node), a_bHidden); };
    switch (m_ui8Type) {
        case 1:
        case 3:
            if (ui32Kind == 0) hide(1), hide(bShield ? 2 : 3);
            if (ui32Kind == 1) hide(4);
            break;
        case 2:
            if (ui32Kind == 0) hide(1);
            break;
        case 0:
        case 4:
            if (ui32Kind == 0) hide(1);
            if (ui32Kind == 1) hide(2), hide(bShield ? 3 : 4);
            if (ui32Kind == 2) hide(5), hide(6);
            break;
        default: break;
    }
}

void CKHkY6Enemy::SetShieldBroken(bool a_bBroken) {
    const uint32_t ui32Kind = BehaviourKind(this);
    uint32_t ui32Intact = 0, ui32Broken = 0;
    // Only these pairings of type and kind have a shield. Their node numbers must match those used
    // in SetVariantPartsHidden.
    if ((m_ui8Type == 0 || m_ui8Type == 4) && ui32Kind == 1) ui32Intact = 3, ui32Broken = 4;
    if ((m_ui8Type == 1 || m_ui8Type == 3) && ui32Kind == 0) ui32Intact = 2, ui32Broken = 3;
    // Zero is never the intact node in the pairs above, so it stands for "no shield" and nothing
    // changes.
    if (ui32Intact == 0) return;
    // The two nodes always get opposite states, so one replaces the other. ENEMY_SHIELD is not
    // changed here.
    GroundSetHidden(ExtraNode(this, ui32Intact), a_bBroken);
    GroundSetHidden(ExtraNode(this, ui32Broken), !a_bBroken);
}

void CKHkY6Enemy::SetCenturionPartHidden(bool a_bHidden) {
    // For the other types node 2 is an ordinary variant part, so the type is checked before it is
    // touched.
    if (m_ui8Type == 2) GroundSetHidden(ExtraNode(this, 2), a_bHidden);
}

void CKHkY6Enemy::EnableStrikeVolumes() {
    const uint32_t ui32Kind = BehaviourKind(this);
    // The numbers are indices into the whole volume array, not groups. Combinations that are not
    // listed enable nothing.
    switch (m_ui8Type) {
        case 1:
        case 3:
            if (ui32Kind == 0) EnableVolume(4), EnableVolume(6);
            if (ui32Kind == 1) EnableVolume(5);
            break;
        case 2:
            if (ui32Kind == 0) EnableVolume(4);
            break;
        case 0:
        case 4:
            if (ui32Kind == 0) EnableVolume(4), EnableVolume(5);
            if (ui32Kind == 1) EnableVolume(6);
            if (ui32Kind == 2) EnableVolume(7), EnableVolume(8);
            break;
        default: break;
    }
}

void CKHkY6Enemy::SetShieldVolume(bool a_bEventMode) {
    // Type 2 is left out, so neither its descriptor nor its hit volume gets the event bit.
    if (m_ui8Type == 2) return;
    constexpr uint16_t kEventModeHit = 1u << 9;
    // The descriptor carries the bit to the sphere made later; a live sphere takes it now.
    if (m_ui8StrikeSphereCount > 0 && m_pStrikeSphereDescs) {
        // Working through a reference changes the stored descriptor itself, so the choice outlasts
        // the sphere that is live now.
        uint16_t& ui16Flags = m_pStrikeSphereDescs[0].m_ui16HitFlags;
        ui16Flags = static_cast<uint16_t>(a_bEventMode ? ui16Flags | kEventModeHit : ui16Flags & ~kEventModeHit);
    }
    if (a_bEventMode)
        SetHitVolumeFlags(0, kEventModeHit);
    else
        ClearHitVolumeFlags(0, kEventModeHit);
}
