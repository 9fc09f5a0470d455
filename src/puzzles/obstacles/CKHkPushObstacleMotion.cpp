// How a push obstacle moves: its cell on the grid, the push axes, the move decisions, the
// step along its speed curve, the test of the row it enters, straining, sinking into a
// pit, crushing, the blocks it sets on the path-finding grid, and its sounds.
#include <cmath>
#include <utility>

#include "collision/grounds/CCollisionObject.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "platform/kit/particles/KitParticle.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/obstacles/CKHkPushObstacle.h"
#include "puzzles/pushstacks/PathCells.h"

namespace {

// A null timer counts as zero elapsed time, so a state update without a frame still runs its tests
// but moves nothing.
float MotionDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

constexpr float kMotionPi = 3.14159265358979f;
// The row test's own mover: kind 1, any key, stopped by blocked cells.
const CKPFMover kRowMover{1u | (128u << CKPFMover::kKeyShift) | CKPFMover::kHonourBlocked, 0.45f, 0.2f, 1.0f};

// The cells of the row in front of the cell position, along the push.
uint32_t RowSamples(const CVector3& a_Cell, const CVector3& a_Direction, const CVector3& a_Across, float a_fAlong,
                    float a_fAcross, CVector3* a_pOut, uint32_t a_ui32Max) {
    // The division is cut to whole cells, so a width of 3 with a cell of 1 gives three samples.
    // The result is also capped by the room in a_pOut.
    const uint32_t n = static_cast<uint32_t>(a_fAcross / CKHkPushObstacle::kCell);
    const float L = CKHkPushObstacle::kCell;
    for (uint32_t i = 0; i < n && i < a_ui32Max; ++i) {
        CVector3 s = a_Cell;
        // Half the obstacle's length reaches its front face, and another half cell reaches the
        // middle of the row beyond it.
        Vector3AddScaledInPlace(&s, &a_Direction, 0.5f * a_fAlong + 0.5f * L);
        // The row is centred on the push line: with a width of 3 and a cell of 1 the offsets are
        // -1, 0 and 1.
        Vector3AddScaledInPlace(&s, &a_Across, -(0.5f * a_fAcross - 0.5f * L) + L * static_cast<float>(i));
        a_pOut[i] = s;
    }
    return n < a_ui32Max ? n : a_ui32Max;
}

}  // namespace

// ---------------------------------------------------------------- the grid

CVector3 CKHkPushObstacle::GetCellPosition() const {
    // Cells count from the start position, which is cell (0, 0). The height never comes from the
    // grid, so it stays that of the start.
    return CVector3{m_vStartPosition.x + kCell * m_i8CellX, m_vStartPosition.y, m_vStartPosition.z + kCell * m_i8CellZ};
}

// The cell a step started from. ApplyStepToGrid moves the current cell on at the start of a step,
// while the previous one follows only when StateMove completes it. Between the two, the slide is
// measured from here.
CVector3 CKHkPushObstacle::GetPrevCellPosition() const {
    return CVector3{m_vStartPosition.x + kCell * m_i8PrevCellX, m_vStartPosition.y,
                    m_vStartPosition.z + kCell * m_i8PrevCellZ};
}

// Turns the pushed side's first handle into world axes and the obstacle's lengths along and across
// them. The side is remembered in m_i8LastSide, so a step under way keeps its direction after the
// last pusher has let go. On false the outputs are left as they were, so callers must test the
// result or preset them.
bool CKHkPushObstacle::GetPushAxes(CVector3* a_pDirection, CVector3* a_pAcross, float* a_pfAlong, float* a_pfAcross) {
    if (m_i8Side != kNoSide) m_i8LastSide = m_i8Side;
    const uint8_t ui8Side = m_i8LastSide;
    CMatrix handle;
    if (ui8Side == kNoSide || !GetHandleMatrix(ui8Side, 0, &handle)) return false;
    const CVector3& a = handle.m_At;
    const float fX = m_ui8SizeX, fZ = m_ui8SizeZ;
    // The handle must point within about 26 degrees of a world axis, the angle whose cosine is
    // 0.9. A push along Z exchanges the two sizes: an obstacle of 2 by 3 is then 3 long and 2
    // wide.
    if (a.x >= 0.9f) {
        *a_pDirection = CVector3::XAxis, *a_pAcross = CVector3::NegZAxis, *a_pfAlong = fX, *a_pfAcross = fZ;
    } else if (a.x <= -0.9f) {
        *a_pDirection = CVector3::NegXAxis, *a_pAcross = CVector3::ZAxis, *a_pfAlong = fX, *a_pfAcross = fZ;
    } else if (a.z >= 0.9f) {
        *a_pDirection = CVector3::ZAxis, *a_pAcross = CVector3::XAxis, *a_pfAlong = fZ, *a_pfAcross = fX;
    } else if (a.z <= -0.9f) {
        *a_pDirection = CVector3::NegZAxis, *a_pAcross = CVector3::NegXAxis, *a_pfAlong = fZ, *a_pfAcross = fX;
    } else {
        return false;
    }
    return true;
}

// Counts the step in the grid before the model has moved: from here on the current cell is the
// target of the slide. The plain else can stand for plus Z because GetPushAxes yields only the
// four axis directions. Without axes the cell stays and no move event goes out, but the place flag
// is still set.
void CKHkPushObstacle::ApplyStepToGrid() {
    CVector3 direction{0.0f, 0.0f, 0.0f}, across{0.0f, 0.0f, 0.0f};
    float fAlong = 0.0f, fAcross = 0.0f;
    if (GetPushAxes(&direction, &across, &fAlong, &fAcross)) {
        if (direction.x < 0.0f) {
            --m_i8CellX;
            SignalEvent(EVENT_MOVED_MINUS_X);
        } else if (direction.z < 0.0f) {
            --m_i8CellZ;
            SignalEvent(EVENT_MOVED_MINUS_Z);
        } else if (direction.x > 0.0f) {
            ++m_i8CellX;
            SignalEvent(EVENT_MOVED_PLUS_X);
        } else {
            ++m_i8CellZ;
            SignalEvent(EVENT_MOVED_PLUS_Z);
        }
    }
    SetFlag(FLAG_PLACE_NEEDED, true);
}

// The hit stays in m_oProbe, where callers read its distance or world point, so those must be read
// before the next probe. The obstacle's own collision has to be off if the floor below it is
// wanted.
int32_t CKHkPushObstacle::ProbeGround(const CVector3& a_Point) {
    srv_collision::FindGround(&m_oProbeFilter, &m_oProbe, &a_Point, 1);
    return m_oProbe.m_i32State;
}

void CKHkPushObstacle::BlockFootprint(bool a_bOn) {
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    // With no located node there is no area to address, so the call does nothing.
    if (!pPaths || m_oCell.m_i16Node == -1) return;
    const CVector3 cell = m_oCell.m_Point;
    // The area runs between the centres of the outermost cells, not to the obstacle's edges: a
    // size of 3 with a cell of 1 reaches 1 to each side of the centre.
    const float fHalfX = 0.5f * m_ui8SizeX - 0.5f * kCell, fHalfZ = 0.5f * m_ui8SizeZ - 0.5f * kCell;
    const CVector3 min{cell.x - fHalfX, cell.y, cell.z - fHalfZ};
    const CVector3 max{cell.x + fHalfX, cell.y, cell.z + fHalfZ};
    pPaths->SetAreaBlocked(m_oCell.m_i16Node, &min, &max, a_bOn);
}

void CKHkPushObstacle::BlockPusherCells(bool a_bOn) {
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext)
        if (p->m_oCell.m_i16Node != -1) SetPathBlockedAtPosition(p->m_oCell.m_Point, a_bOn);
}

// Frees the handle cells of every side, not just the pushed one. StateSink calls it once the
// obstacle has settled and its pushers are released.
void CKHkPushObstacle::ClearHandleCells() {
    for (uint8_t s = 0; s < kSideCount; ++s)
        for (uint8_t i = 0; i < m_ui8HandleCount; ++i) {
            CMatrix handle;
            if (GetHandleMatrix(s, i, &handle)) SetPathBlockedAtPosition(handle.m_Pos, false);
        }
}

void CKHkPushObstacle::BlockSunkFootprint() {
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    if (!pPaths) return;
    // The three collisions are remembered one by one and put back as they were. They are off
    // during the probe so that it finds the ground and not the obstacle, whose settled collision
    // StateSink has just switched on.
    const bool abWas[3] = {m_pMainCollision && m_pMainCollision->IsEnabled(),
                           m_pSettledCollision && m_pSettledCollision->IsEnabled(),
                           m_pPadCollision && m_pPadCollision->IsEnabled()};
    SetCollision(m_pMainCollision, false);
    SetCollision(m_pSettledCollision, false);
    SetCollision(m_pPadCollision, false);
    // The probe starts half the obstacle's height above the start level, over the centre of the
    // sunk footprint. If it finds no ground, that raised height is used for locating the path
    // node.
    CVector3 centre{m_vStartPosition.x + kCell * m_i8SunkOffsetX, m_vStartPosition.y + 0.5f * m_fHeight,
                    m_vStartPosition.z + kCell * m_i8SunkOffsetZ};
    if (ProbeGround(centre) != CKGroundContact::STATE_NO_GROUND) {
        CVector3 ground;
        m_oProbe.GetWorldPoint(&ground);
        centre.y = ground.y;
    }
    SetCollision(m_pMainCollision, abWas[0]);
    SetCollision(m_pSettledCollision, abWas[1]);
    SetCollision(m_pPadCollision, abWas[2]);
    CKPFPosition position;
    position.Set(&centre, -1);
    if (!pPaths->Locate(&position)) return;
    // The 0.1 taken off each side keeps the area from touching the neighbouring cells: a sunk size
    // of 3 reaches 1.4 from the centre, not 1.5.
    const float fHalfX = 0.5f * m_ui8SunkSizeX - 0.1f, fHalfZ = 0.5f * m_ui8SunkSizeZ - 0.1f;
    const CVector3 min{centre.x - fHalfX, centre.y, centre.z - fHalfZ};
    const CVector3 max{centre.x + fHalfX, centre.y, centre.z + fHalfZ};
    pPaths->SetAreaBlocked(position.m_i16Node, &min, &max, true);
}

// ---------------------------------------------------------------- the decisions

bool CKHkPushObstacle::IsPitAhead() {
    CVector3 direction, across;
    float fAlong = 0.0f, fAcross = 0.0f;
    if (m_i8Side == kNoSide) return false;
    // Sinking on hold and a requested push need no real pit: both answer yes without probing,
    // provided a side is held.
    if (HasOption(OPT_SINK_ON_HOLD) || HasFlag(FLAG_PUSH_REQUESTED)) return true;
    if (!GetPushAxes(&direction, &across, &fAlong, &fAcross)) return false;
    // Both models must be out of the way, or the probe would meet the obstacle itself. Afterwards
    // the main collision is switched on whatever it was before, and the settled one stays off.
    SetCollision(m_pSettledCollision, false);
    SetCollision(m_pMainCollision, false);
    CVector3 point = GetCellPosition();
    Vector3AddScaledInPlace(&point, &direction, 0.5f * kCell);
    const int32_t i32State = ProbeGround(point);
    SetCollision(m_pMainCollision, true);
    // A pit needs ground that was found and lies deeper than kPitDepth. No ground at all is not a
    // pit.
    return i32State == CKGroundContact::STATE_ON_OR_ABOVE && m_oProbe.m_fDistance > kPitDepth;
}

// Answers with the state to enter, or STATE_NONE when sinking is not the matter and DecidePush
// should be asked. A settled node is required, since it takes the main model's place at the end of
// the sink.
uint8_t CKHkPushObstacle::DecideSink() {
    if (!m_pSettledNode || !IsPitAhead()) return STATE_NONE;
    const int32_t p = CountPushingLeaders(false);
    const bool m = AllHandlesManned();
    // A leader's push is the usual trigger. Without one, a requested push still counts, and so
    // does the hold option once every handle is manned.
    if (p <= 0 && !HasFlag(FLAG_PUSH_REQUESTED) && !(HasOption(OPT_SINK_ON_HOLD) && m)) return STATE_NONE;
    if (!m) return STATE_STRAIN;
    // Volume mode skips the search for heroes below; StateSink switches the volume on instead.
    if (HasOption(OPT_VOLUME_MODE)) return STATE_SINK;
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    const uint32_t ui32Slots = pHeroes ? pHeroes->GetHeroSlotCount() : 0;
    for (uint32_t i = 0; i < ui32Slots; ++i) {
        CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(i));
        // A hero standing where the obstacle would land stops the sink and turns it into
        // straining. Heroes held at this obstacle do not count.
        if (pHero && !IsHeldHere(pHero) && IsHeroInSinkFootprint(pHero)) return STATE_STRAIN;
    }
    return STATE_SINK;
}

// Weighs the leaders who push against those needed and names the next state. StateMove also asks
// it near the end of a step, to learn whether another step will follow.
uint8_t CKHkPushObstacle::DecidePush() {
    int32_t p = CountPushingLeaders(false);
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    const int32_t i32Leaders = pHeroes ? pHeroes->GetLeaderCount() : 0;
    // While a leader switch is pending during a step, all leaders count as pushing, so the change
    // does not break a run of steps.
    if (pHeroes && pHeroes->IsLeaderSwitchPending() && GetState() == STATE_MOVE) p = i32Leaders;
    const int32_t i32Handles = m_i8Side == kNoSide ? 0 : static_cast<int32_t>(CountHandles(m_i8Side));
    // No more leaders can be asked for than there are handles or leaders. With two handles and two
    // leaders, one pushing gives STATE_READY, a wait for the other; with one handle, one leader is
    // enough.
    const int32_t q = i32Handles < i32Leaders ? i32Handles : i32Leaders;
    if (p <= 0) return STATE_NONE;
    if (p < q) return STATE_READY;
    // Each side has its own bit in the mask: side 2 needs the bit of value 4. A side that is not
    // allowed leads to straining, as does a missing hand or a blocked row.
    const bool bSideOn = m_i8Side != kNoSide && (m_ui8SideMask & (1u << m_i8Side));
    if (bSideOn && AllHandlesManned() && IsTargetFree()) return STATE_MOVE;
    return STATE_STRAIN;
}

// Tests the row of cells the front face would enter next; one bad cell refuses the step. It probes
// the ground, so the state methods switch the main collision off before deciding.
bool CKHkPushObstacle::IsTargetFree() {
    CVector3 direction, across;
    float fAlong = 0.0f, fAcross = 0.0f;
    if (!GetPushAxes(&direction, &across, &fAlong, &fAcross)) return false;
    CVector3 aSamples[256];
    const uint32_t n = RowSamples(GetCellPosition(), direction, across, fAlong, fAcross, aSamples, 256);
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    // Ground must lie within kPitDepth, unless there is a settled node: then a deep pit, or no
    // ground, is accepted too. That is why DecideSink has to be asked before DecidePush.
    auto groundHolds = [&](const CVector3& a_Point) {
        const int32_t i32State = ProbeGround(a_Point);
        const bool bGround = (i32State == CKGroundContact::STATE_ON_OR_ABOVE || i32State == CKGroundContact::STATE_SNAP) &&
                             m_oProbe.m_fDistance <= kPitDepth;
        return bGround || m_pSettledNode != nullptr;
    };
    for (uint32_t i = 0; i < n; ++i) {
        CVector3 s = aSamples[i];
        CKPFPosition position;
        position.Set(&s, -1);
        // A cell outside the path-finding grid is judged by its ground alone; the walkability,
        // hero and enemy tests are skipped for it.
        if (!pPaths || !pPaths->Locate(&position)) {
            if (!groundHolds(s)) return false;
            continue;
        }
        if (!pPaths->IsInsideNode(&position) || !pPaths->IsWalkable(&position, &kRowMover)) return false;
        if (!groundHolds(s)) return false;
        if (!HasOption(OPT_VOLUME_MODE)) {
            // Sample and hero are both snapped to cells, so the comparison is cell against cell
            // and does not depend on where in a cell the hero stands.
            s = SnapToCell(s);
            const uint32_t ui32Slots = pHeroes ? pHeroes->GetHeroSlotCount() : 0;
            for (uint32_t k = ui32Slots; k-- > 0;) {
                CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(k));
                if (!pHero || IsHeldHere(pHero)) continue;
                CVector3 hero = SnapToCell(*pHero->GetPosition());
                // A hero no higher than the obstacle's top is levelled with the sample and so
                // blocks the cell. With the sample at 0 and a height of 2, a hero at 1.5 is
                // levelled, while one at 3 keeps his height and does not match.
                if (s.y + m_fHeight >= hero.y) hero.y = s.y;
                if (NearlyEqual(hero, s, kCellTolerance)) return false;
            }
        }
        // m_fEnemyRange only switches this test on. The reach itself is the diagonal of a cell,
        // about 1.41 for a cell of 1.
        if (pEnemies && m_fEnemyRange > 0.0f) {
            CVector3 point = s;
            Vector3AddScaledInPlace(&point, &across, 0.5f * kCell);
            if (pEnemies->HasMemberInCone(point.x, point.y, point.z, 0.0f, 0.0f, 1.0f, kMotionPi, kCell * 1.4142135f))
                return false;
        }
    }
    return true;
}

// Tells whether the step under way catches this hero with no room to give way. The row is taken
// from the previous cell because the current one is already the target; from there it would be a
// row too far.
bool CKHkPushObstacle::IsHeroCrushedByStep(CKHkY6Hero* a_pHero) {
    CVector3 direction, across;
    float fAlong = 0.0f, fAcross = 0.0f;
    if (!a_pHero || !GetPushAxes(&direction, &across, &fAlong, &fAcross)) return false;
    CVector3 aSamples[256];
    const uint32_t n = RowSamples(GetPrevCellPosition(), direction, across, fAlong, fAcross, aSamples, 256);
    const CVector3 hero = SnapToCell(*a_pHero->GetPosition());
    for (uint32_t i = 0; i < n; ++i) {
        const CVector3 s = SnapToCell(aSamples[i]);
        if (!NearlyEqual(hero, s, kCellTolerance)) continue;
        // Caught in the row: crushed when there is nowhere to be pushed to.
        CVector3 beyond = s;
        // The hero would be shoved one cell further along the push. No path grid, or a place
        // outside it, counts as no room. The walk test uses the hero's own path client, not the
        // row mover of IsTargetFree.
        Vector3AddScaledInPlace(&beyond, &direction, kCell);
        CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
        CKPFPosition position;
        position.Set(&beyond, -1);
        if (!pPaths || !pPaths->Locate(&position) || !pPaths->IsInsideNode(&position)) return true;
        return !pPaths->IsWalkable(&position, a_pHero->GetPathClient());
    }
    return false;
}

// Compares only X and Z, so a hero at any height over or in the pit counts. With a sunk size of 3,
// his snapped cell must lie less than 1.5 from the centre on both axes.
bool CKHkPushObstacle::IsHeroInSinkFootprint(CKHkY6Hero* a_pHero) {
    if (!a_pHero) return false;
    const CVector3 hero = SnapToCell(*a_pHero->GetPosition());
    const float fCentreX = m_vStartPosition.x + kCell * m_i8SunkOffsetX;
    const float fCentreZ = m_vStartPosition.z + kCell * m_i8SunkOffsetZ;
    return std::fabs(hero.x - fCentreX) < 0.5f * m_ui8SunkSizeX && std::fabs(hero.z - fCentreZ) < 0.5f * m_ui8SunkSizeZ;
}

// ---------------------------------------------------------------- the step

void CKHkPushObstacle::BeginStep() {
    // Frees the cells the obstacle stood on before the step is counted, so the place it leaves is
    // open during the slide.
    BlockFootprint(false);
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) p->m_bStraining = 0;
    PlayPusherAnimations(HERO_PUSH, 0.2f, false, false);
    PlayNodeAnimation(ANIM_PUSH, false);
    // Must come before StartSlide, which picks the dust's face by m_i8LastSide: the GetPushAxes
    // call in here brings that side up to date. The pad below also relies on the cell already
    // being the target.
    ApplyStepToGrid();
    StartSlide();
    m_fStepProgress = 0.0f;
    SetFlag(FLAG_MOVING, true);
    if (HasOption(OPT_VOLUME_MODE)) {
        SetVolumeActive(m_pVolume, true);
    } else if (m_pPadNode) {
        // The pad goes to the target cell at once, 0.05 below its level, and is solid there while
        // the obstacle is still sliding in. EndStep takes its collision away again.
        CVector3 pad = GetCellPosition();
        pad.y -= 0.05f;
        MatrixSetPos(m_pPadNode->GetModellingMatrix(), &pad);
        m_pPadNode->MarkChanged();
        SetCollision(m_pPadCollision, true);
    }
}

// Runs when a cell is completed and once more when STATE_MOVE is left. The second call does no
// harm, because the dust is rehung only while it is still a child of the main node.
void CKHkPushObstacle::EndStep() {
    SetCollision(m_pPadCollision, false);
    DropSlideDust();
}

void CKHkPushObstacle::AdvanceStep(float a_fAmount) {
    float k = 1.0f;
    if (m_pPushers) {
        // A rig without a push animation has no length to pace the step by.
        const float fDuration = m_pPushers->m_pHero->GetAnimationDuration();
        // One full push animation covers one cell: with a cell of 1 and an animation of 0.5
        // seconds the factor is 2, so an amount of 0.1 moves the obstacle 0.2.
        if (fDuration > 0.0f) k = kCell / fDuration;
    }
    m_fStepProgress += k * a_fAmount;
    CVector3 direction{0.0f, 0.0f, 0.0f}, across;
    float fAlong = 0.0f, fAcross = 0.0f;
    GetPushAxes(&direction, &across, &fAlong, &fAcross);
    // The place is worked out afresh from the previous cell and the whole progress, so rounding
    // errors do not add up from frame to frame.
    CVector3 position = GetPrevCellPosition();
    Vector3AddScaledInPlace(&position, &direction, m_fStepProgress);
    PutNodeAt(position);
}

// Node and pushers take separate amounts because StateMove slows the node by its speed curve while
// the heroes play at normal pace. Pushers still on their way to a handle are left alone.
void CKHkPushObstacle::AdvanceAnimations(float a_fNode, float a_fPushers) {
    AdvanceNodeAnimation(a_fNode);
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext)
        if (p->m_bArrived) p->m_pHero->HolderAdvanceAnimation(a_fPushers);
}

// ---------------------------------------------------------------- the states

uint8_t CKHkPushObstacle::StateReady(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        SetFlag(FLAG_MOVING, false);
        return STATE_READY;
    }
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayNodeAnimation(ANIM_PUSH, false);
        PlayPusherAnimations(HERO_HOLD, 0.4f, true, false);
        // Only one of the two models may be visible and solid: here the settled one goes and the
        // main one returns, placed exactly on its cell.
        if (m_pSettledNode) {
            SetCollision(m_pSettledCollision, false);
            ShowNode(m_pSettledNode, false);
        }
        SetCollision(m_pMainCollision, true);
        ShowNode(m_pMainNode, true);
        SetVolumeActive(m_pVolume, false);
        PutNodeAt(GetCellPosition());
        FollowMovable();
        return STATE_READY;
    }
    const float fDelta = MotionDelta(a_pFrame);
    // While the obstacle settles, it is not offered to heroes, so nobody new can take a handle
    // until the time has run out.
    if (HasFlag(FLAG_SETTLING)) {
        m_fSettleTime -= fDelta;
        if (m_fSettleTime <= 0.0f) SetFlag(FLAG_SETTLING, false);
    } else {
        OfferToHeroes();
    }
    UpdatePushers(a_pFrame);
    // Off for the decisions, so their ground probes do not hit the obstacle itself; it comes back
    // on right after them.
    SetCollision(m_pMainCollision, false);
    // Sinking is asked first: with a settled node, IsTargetFree accepts the missing ground over a
    // pit, and the obstacle would slide on across it.
    uint8_t ui8Next = DecideSink();
    if (ui8Next == STATE_NONE) ui8Next = DecidePush();
    if (ui8Next == STATE_NONE) ui8Next = STATE_READY;
    SetCollision(m_pMainCollision, true);
    AdvanceAnimations(fDelta, fDelta);
    FollowMovable();
    // A release may have changed the state already; that change stands.
    return GetState() == STATE_READY ? ui8Next : GetState();
}

uint8_t CKHkPushObstacle::StateMove(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        BeginStep();
        if (HasFlag(FLAG_SPEECH_MOVE)) LaunchSpeech(6);
        return STATE_MOVE;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        EndStep();
        // The side is given up only here, so a step whose pushers have all left can still finish
        // along its axis.
        if (!m_pPushers) m_i8Side = kNoSide;
        SetFlag(FLAG_MOVING | FLAG_CONTINUING, false);
        if (CKSound* pSound = GetSound(SOUND_SLIDE)) pSound->Stop(false);
        return STATE_MOVE;
    }
    const float fDelta = MotionDelta(a_pFrame);
    if (m_pPushers) OfferToHeroes();
    SetCollision(m_pMainCollision, false);
    // The speed curve: a slow start up to 0.4 of the cell, full pace, and an easing over
    // the last 0.2 unless another step follows.
    const float p = m_fStepProgress;
    float a = fDelta;
    if (HasFlag(FLAG_CONTINUING) || p >= 0.4f) {
        // The factor 5 makes the easing meet full pace where it starts: 0.2 times 5 is 1. With a
        // cell of 1, progress 0.9 gives half pace. The current cell is already the target here, so
        // DecidePush examines the row after it.
        if (p > kCell - 0.2f && DecidePush() != STATE_MOVE) a = fDelta * (kCell - p) * 5.0f;
    } else {
        // The pace grows with progress and reaches 1 at 0.4, since 0.4 times 2.5 is 1; at 0.2 it
        // is one half.
        a = fDelta * p * 2.5f;
    }
    // At progress 0 the curve yields 0 and the step would never start; near the cell's end the
    // easing would only creep towards it. A tenth of the frame time keeps both going.
    if (a < 0.1f * fDelta) a = 0.1f * fDelta;
    AdvanceAnimations(a, fDelta);
    AdvanceStep(a);
    uint8_t ui8Next = STATE_MOVE;
    if (m_fStepProgress >= kCell) {
        SetFlag(FLAG_ANIM_ENDING, false);
        // The previous cell catches up before the next decision, because a following BeginStep
        // moves the current cell on and the slide is then measured from this one.
        m_i8PrevCellX = m_i8CellX;
        m_i8PrevCellZ = m_i8CellZ;
        EndStep();
        // Pushers are updated at the cell boundary before the decision, so one who lets go now no
        // longer counts towards the next step.
        if (m_pPushers) UpdatePushers(a_pFrame);
        uint8_t e = DecideSink();
        if (e == STATE_NONE) e = DecidePush();
        if (e == STATE_MOVE) {
            // The overshoot is saved before BeginStep clears the progress. A step ending at 1.03
            // of a cell of 1 starts the next at 0.03, so a run of steps keeps its pace. Such a run
            // stays in STATE_MOVE without passing through its exit and enter phases.
            const float fExcess = m_fStepProgress - kCell;
            BeginStep();
            m_fStepProgress = fExcess;
            // Makes the next step skip the slow start and go at full pace from its first frame.
            SetFlag(FLAG_CONTINUING, true);
        } else if (e == STATE_NONE) {
            PutNodeAt(GetCellPosition());
            SetCollision(m_pMainCollision, true);
            FollowMovable();
            SetFlag(FLAG_CONTINUING, false);
            return STATE_READY;
        } else {
            ui8Next = e;
        }
    }
    if (m_pPushers) GluePushersToHandles();
    SetCollision(m_pMainCollision, true);
    FollowMovable();
    if (m_pPushers) SetFlag(FLAG_ANIM_ENDING, m_pPushers->m_pHero->IsAnimationEnding(a));
    return ui8Next;
}

uint8_t CKHkPushObstacle::StateStrain(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayPusherAnimations(HERO_PUSH, 0.2f, true, true);
        PlayNodeAnimation(ANIM_PUSH, false);
        SetFlag(FLAG_MOVING, true);
        // Straining is signalled, heard and seen only when every handle is manned; with a hand
        // missing, only the animations play.
        if (AllHandlesManned()) {
            SignalEvent(EVENT_STRAIN);
            StartStrainEffects();
            if (HasFlag(FLAG_SPEECH_STRAIN)) LaunchSpeech(9);
        }
        SetVolumeActive(m_pVolume, false);
        return STATE_STRAIN;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        StopStrainEffects();
        SetFlag(FLAG_MOVING, false);
        return STATE_STRAIN;
    }
    if (HasFlag(FLAG_SIDE_CHANGE) || !m_pPushers) return STATE_READY;
    const float fDelta = MotionDelta(a_pFrame);
    uint8_t ui8Next = STATE_STRAIN;
    // One straining pusher reaching his limit ends the state for all. The limit is the shorter of
    // his animation and m_fStrainTime: 2.0 against 1.5 seconds gives 1.5.
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        CKHkY6Hero* pHero = p->m_pHero;
        if (!pHero->IsAnimationDrivenByHolder() || !p->m_bStraining) continue;
        float fLimit = pHero->GetAnimationDuration();
        if (m_fStrainTime < fLimit) fLimit = m_fStrainTime;
        if (pHero->GetAnimationRate() >= fLimit) ui8Next = STATE_READY;
    }
    UpdateStrainEffects();
    AdvanceAnimations(fDelta, fDelta);
    OfferToHeroes();
    UpdatePushers(a_pFrame);
    FollowMovable();
    return GetState() == STATE_STRAIN ? ui8Next : GetState();
}

uint8_t CKHkPushObstacle::StateSink(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
            // Leaders play their release animation under the obstacle's control, while the others
            // are handed back their own animation at once. A hero whose index has no animation set
            // gets no release animation.
            if (p->m_pHero->IsLeader()) {
                const uint8_t ui8Slot = p->m_pHero->GetHeroIndex();
                CAnimationDictionary* pSet = ui8Slot < m_ui8HandleCount ? m_ppHeroAnimSets[ui8Slot] : nullptr;
                if (const KitAnimation* pRelease = pSet ? pSet->GetAnimation(HERO_RELEASE) : nullptr)
                    p->m_pHero->HolderPlayAnimation(pRelease, 0.0f);
            } else {
                p->m_pHero->SetAnimationDrivenByHolder(false);
            }
        }
        PlayNodeAnimation(ANIM_SINK, false);
        SignalEvent(EVENT_SINK_STARTED);
        BlockFootprint(false);
        // In volume mode the volume acts during the fall; otherwise the settled model's collision
        // is already solid before that model is shown.
        if (HasOption(OPT_VOLUME_MODE))
            SetVolumeActive(m_pVolume, true);
        else
            SetCollision(m_pSettledCollision, true);
        // With this option the impact sound starts together with the sink, and Impact leaves it
        // out later.
        if (HasOption(OPT_SINK_ON_HOLD))
            if (CKSound* pSound = GetSound(SOUND_IMPACT)) {
                pSound->AttachTo(m_pMainNode);
                pSound->Play(0.0f);
            }
        return STATE_SINK;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        SetVolumeActive(m_pVolume, false);
        return STATE_SINK;
    }
    const float fDelta = MotionDelta(a_pFrame);
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        if (!p->m_pHero->IsAnimationDrivenByHolder()) continue;
        // The first release animation to finish lets all pushers go. The loop ends there instead
        // of following the list after that call.
        if (p->m_pHero->IsAnimationEnding(fDelta)) {
            ReleasePushers(false);
            break;
        }
        p->m_pHero->HolderAdvanceAnimation(fDelta);
    }
    const float b = m_fNodeAnimTime;
    // True only in the frame that crosses the impact time, so the impact comes once: with a time
    // of 1.0 and a delta of 0.1, it fires at 0.95 and no longer at 1.05.
    if (b < m_fImpactTime && m_fImpactTime <= b + fDelta) Impact();
    uint8_t ui8Next = STATE_SINK;
    // The last frame swaps the models: all collisions go off, then only the settled one comes on
    // and its footprint is blocked. The handle cells are freed after the pushers are released.
    if (NodeAnimationEndsWithin(fDelta)) {
        PutNodeAt(GetCellPosition());
        SetCollision(m_pPadCollision, false);
        SetCollision(m_pMainCollision, false);
        SetCollision(m_pSettledCollision, false);
        DropSlideDust();
        ShowNode(m_pMainNode, false);
        if (m_pSettledNode) {
            SetCollision(m_pSettledCollision, true);
            ShowNode(m_pSettledNode, true);
            BlockSunkFootprint();
        }
        SignalEvent(EVENT_SUNK);
        ReleasePushers(false);
        ClearHandleCells();
        // The animation time is set to its full length, since this last frame does not advance it.
        // Settled mode with STATE_NONE then ends the moving states.
        m_fNodeAnimTime = m_fNodeAnimDuration;
        m_ui8Mode = MODE_SETTLED;
        ui8Next = STATE_NONE;
    } else {
        AdvanceNodeAnimation(fDelta);
    }
    FollowMovable();
    return ui8Next;
}

// ---------------------------------------------------------------- effects and sounds

void CKHkPushObstacle::Impact() {
    // Both casts may yield null, and then only the blast is left out: the quake, the sound and the
    // vibration go on without it.
    auto* pData = dynamic_cast<CKFxDataInterface*>(m_pImpactFx);
    auto* pBlast = pData ? dynamic_cast<CKExplosionNodeInterface*>(BorrowFxNode(pData, this, true)) : nullptr;
    if (pBlast) {
        // Where the settled model lands: the ground under its footprint's centre.
        CVector3 point{m_vStartPosition.x + kCell * m_i8SunkOffsetX, m_vStartPosition.y + 0.5f * m_fHeight,
                       m_vStartPosition.z + kCell * m_i8SunkOffsetZ};
        if (ProbeGround(point) != CKGroundContact::STATE_NO_GROUND) m_oProbe.GetWorldPoint(&point);
        point.y += m_fImpactHeight;
        pBlast->SetPosition(&point, this);
        pBlast->Explode(this, nullptr, nullptr);
        // Gives back the node taken by BorrowFxNode above.
        pBlast->Release(this);
    }
    if (HasOption(OPT_IMPACT_QUAKE))
        if (auto* pQuake = dynamic_cast<CKQuakeLaunchInterface*>(m_pQuake)) pQuake->Launch();
    if (CKSound* pSound = HasOption(OPT_SINK_ON_HOLD) ? nullptr : GetSound(SOUND_IMPACT)) {
        pSound->AttachTo(m_pSettledNode ? m_pSettledNode : m_pMainNode);
        pSound->Play(0.0f);
    }
    StartVibration();
}

namespace {

// Three emission points of a particles node, in its frame.
void SetThreePoints(CParticlesNodeFx* a_pNode, const CVector3 (&a_aPoints)[3]) {
    if (!a_pNode || !a_pNode->m_pPointList) return;
    // The change flag is raised only when the number of points differs; new positions alone are
    // written straight into the list.
    if (a_pNode->m_ui8PointCount != 3) a_pNode->m_ui32Flags |= CParticlesNodeFx::kPointsChanged;
    a_pNode->m_ui8PointCount = 3;
    for (uint32_t i = 0; i < 3; ++i) {
        a_pNode->m_pPointList->m_aafPositions[i][0] = a_aPoints[i].x;
        a_pNode->m_pPointList->m_aafPositions[i][1] = a_aPoints[i].y;
        a_pNode->m_pPointList->m_aafPositions[i][2] = a_aPoints[i].z;
    }
}

// Sets the node to identity. The slide dust needs it before each step, because DropSlideDust hangs
// it elsewhere with its world place kept, and that transform would otherwise be added to the main
// node's.
void ResetMatrix(CSGLeaf* a_pNode) {
    CMatrix* pMatrix = a_pNode->GetModellingMatrix();
    pMatrix->m_Right = CVector3::XAxis;
    pMatrix->m_Up = CVector3::YAxis;
    pMatrix->m_At = CVector3::ZAxis;
    pMatrix->m_Pos = CVector3::Zero;
    a_pNode->MarkChanged();
}

}  // namespace

// Gives the sizes along the model's own X and Z, as the emission points are set in its frame. An
// obstacle of 3 by 1 in the world, turned a quarter, yields 1 and 3.
void CKHkPushObstacle::GetOwnExtents(float* a_pfA, float* a_pfB) const {
    CMatrix matrix;
    GetNodeMatrix(&matrix);
    *a_pfA = m_ui8SizeX;
    *a_pfB = m_ui8SizeZ;
    // A quarter turn exchanges the world extents in the obstacle's own frame.
    const bool bAlongZ = std::fabs(matrix.m_At.x) <= 0.1f && std::fabs(matrix.m_At.y) <= 0.1f &&
                         std::fabs(std::fabs(matrix.m_At.z) - 1.0f) <= 0.1f;
    if (!bAlongZ) std::swap(*a_pfA, *a_pfB);
}

void CKHkPushObstacle::StartSlide() {
    if (CKSound* pSound = GetSound(SOUND_SLIDE)) {
        pSound->SetLoop(true);
        // A step that follows another keeps the loop going at another pitch.
        if (pSound->IsPlaying()) {
            const float fSpread = pSound->m_fPitchRange;
            // The pitch lies between 1 minus and 1 plus the sound's range: with a range of 0.1, a
            // fraction of 0 gives 1.1 and one of 0.5 gives 1.0.
            pSound->SetPitch((1.0f + fSpread) - 2.0f * fSpread * CKRandom15::NextFraction());
        } else {
            pSound->Play(0.0f);
        }
    }
    if (HasOption(OPT_NO_SLIDE_DUST) || !m_pSlideDust) return;
    ResetMatrix(m_pSlideDust);
    if (m_pMainNode && m_pSlideDust->m_pParent != m_pMainNode) {
        if (m_pSlideDust->m_pParent) m_pSlideDust->m_pParent->RemoveChild(m_pSlideDust);
        m_pMainNode->AddChild(m_pSlideDust);
    }
    float a = 0.0f, b = 0.0f;
    GetOwnExtents(&a, &b);
    const float h = 0.5f * m_fDustHeight;
    // The middle of the three points falls at random along the leading edge, so the dust differs
    // from step to step; the outer two stay on the corners.
    const float m = -0.5f * b + b * CKRandom15::NextFraction();
    const float m2 = -0.5f * a + a * CKRandom15::NextFraction();
    // The dust rises along the face the obstacle slides toward.
    switch (m_i8LastSide & 3) {
        case 0: SetThreePoints(m_pSlideDust, {{0.5f * a, h, -0.5f * b}, {0.5f * a, h, m}, {0.5f * a, h, 0.5f * b}}); break;
        case 2: SetThreePoints(m_pSlideDust, {{-0.5f * a, h, -0.5f * b}, {-0.5f * a, h, m}, {-0.5f * a, h, 0.5f * b}}); break;
        case 1: SetThreePoints(m_pSlideDust, {{-0.5f * a, h, 0.5f * b}, {m2, h, 0.5f * b}, {0.5f * a, h, 0.5f * b}}); break;
        default: SetThreePoints(m_pSlideDust, {{-0.5f * a, h, -0.5f * b}, {m2, h, -0.5f * b}, {0.5f * a, h, -0.5f * b}}); break;
    }
    m_pSlideDust->SetEmitting(true);
}

void CKHkPushObstacle::DropSlideDust() {
    if (HasOption(OPT_NO_SLIDE_DUST) || !m_pSlideDust) return;
    // The dust stays where the step ended while the obstacle goes on.
    if (m_pMainNode && m_pSlideDust->m_pParent == m_pMainNode && m_pMainNode->m_pParent)
        m_pMainNode->m_pParent->AddChildKeepWorld(m_pSlideDust);
    m_pSlideDust->SetEmitting(false);
}

void CKHkPushObstacle::StartStrainEffects() {
    if (HasOption(OPT_NO_STRAIN_FX)) return;
    if (m_pStrainDust) {
        ResetMatrix(m_pStrainDust);
        float a = 0.0f, b = 0.0f;
        GetOwnExtents(&a, &b);
        const float h = 0.5f * m_fDustHeight;
        // The faces are the opposite of those in StartSlide: straining raises dust on the side
        // where the pushers stand.
        switch (m_i8LastSide & 3) {
            case 0: SetThreePoints(m_pStrainDust, {{-0.5f * a, h, -0.5f * b}, {-0.5f * a, h, 0.0f}, {-0.5f * a, h, 0.5f * b}}); break;
            case 2: SetThreePoints(m_pStrainDust, {{0.5f * a, h, -0.5f * b}, {0.5f * a, h, 0.0f}, {0.5f * a, h, 0.5f * b}}); break;
            case 1: SetThreePoints(m_pStrainDust, {{-0.5f * a, h, -0.5f * b}, {0.0f, h, -0.5f * b}, {0.5f * a, h, -0.5f * b}}); break;
            default: SetThreePoints(m_pStrainDust, {{-0.5f * a, h, 0.5f * b}, {0.0f, h, 0.5f * b}, {0.5f * a, h, 0.5f * b}}); break;
        }
        m_pStrainDust->SetEmitting(true);
    }
    if (m_pStrainFx) {
        if (m_pStrainFx->m_pPointList) {
            // The list is emptied first because AddEmissionPoint adds to it. Each straining pusher
            // brings up to two hands, and m_bHandFx marks him for UpdateStrainEffects.
            if (m_pStrainFx->m_ui8PointCount != 0) m_pStrainFx->m_ui32Flags |= CParticlesNodeFx::kPointsChanged;
            m_pStrainFx->m_ui8PointCount = 0;
            for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
                if (!p->m_bStraining) continue;
                CVector3 hand;
                for (uint8_t ui8Entry : {kHandEntryA, kHandEntryB})
                    if (GetHandPosition(p->m_pHero, ui8Entry, &hand)) m_pStrainFx->AddEmissionPoint(&hand, nullptr);
                p->m_bHandFx = 1;
            }
        }
        m_pStrainFx->SetEmitting(true);
    }
    if (CKSound* pSound = GetSound(SOUND_STRAIN)) {
        pSound->SetLoop(true);
        pSound->Play(0.0f);
    }
}

// False means that no hand was found, and a_pOut must not be used then.
bool CKHkPushObstacle::GetHandPosition(CKHkY6Hero* a_pHero, uint8_t a_ui8Entry, CVector3* a_pOut) const {
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    if (!pHeroes || !a_pHero) return false;
    CSGHotSpot* pSpot = a_pHero->GetAttachNode(pHeroes->GetHotSpotIndex(a_pHero->GetHeroIndex(), a_ui8Entry));
    return pSpot && pSpot->GetWorldPosition(a_pOut);
}

void CKHkPushObstacle::UpdateStrainEffects() {
    if (HasOption(OPT_NO_STRAIN_FX) || !m_pStrainFx || !m_pStrainFx->m_pPointList) return;
    // The hands move with the pushers' animations; the count of points stays.
    uint32_t ui32Entry = 0;
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        // Pushers who joined after the strain began have no points in the list, so they are passed
        // over.
        if (!p->m_bStraining || !p->m_bHandFx) continue;
        for (uint8_t ui8Hand : {kHandEntryA, kHandEntryB}) {
            CVector3 hand;
            // The index must stay below the list's limit, as the positions are written directly
            // into its array.
            if (ui32Entry >= kParticleMaxPoints || !GetHandPosition(p->m_pHero, ui8Hand, &hand)) continue;
            float* pPoint = m_pStrainFx->m_pPointList->m_aafPositions[ui32Entry++];
            pPoint[0] = hand.x, pPoint[1] = hand.y, pPoint[2] = hand.z;
        }
    }
}

// Runs on every exit from straining, even if the effects never started, so each part is tested or
// harmless to stop. Clearing the hand marks keeps a later strain from using old ones.
void CKHkPushObstacle::StopStrainEffects() {
    for (CParticlesNodeFx* pNode : {m_pStrainDust, m_pStrainFx})
        if (pNode) pNode->SetEmitting(false);
    if (CKSound* pSound = GetSound(SOUND_STRAIN)) pSound->Stop(false);
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) p->m_bHandFx = 0;
}
