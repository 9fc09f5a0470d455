// The twister's frame: its steering, the whirlwind's turn, wobble and scale, the enemies
// it catches and spins, and its arcs, bolts and ring.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "heroes/hero/HeroFrame.h"
#include "heroes/twister/CKY6HeroTwisterCpnt.h"

namespace {

// Runs one frame of the whirlwind. Update first works out the frame's displacement, then advances
// the spin and wobble angles, places both whirlwind nodes, and only then catches enemies, spins
// the caught ones and runs the effects. The order matters because m_NodeAPosition, written early
// in Update, is what the later steps measure heights, radii and arc ends from. Speeds, radii and
// rates come from the current values in m_aScaled, so a change of level shows in the next frame
// without further calls. The helpers look up the enemy group and hero 0 anew at each call, and
// their callers must expect null.
constexpr float kTwisterRadToDeg = 180.0f / kPi;

// Keeps an angle that grows every frame within one turn.
float TwWrap(float a_fAngle) { return std::fmod(a_fAngle, kTwoPi); }

// Turns the unit direction toward the unit wanted one by at most the angle (radians).
void TurnToward(CVector3* a_pDirection, const CVector3& a_Wanted, float a_fMaxAngle) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp keeps the angle valid.
    const float fCos = std::fmax(-1.0f, std::fmin(1.0f, Dot(*a_pDirection, a_Wanted)));
    const float fAngle = std::acos(fCos);
    // Within reach the direction snaps to the wanted one, so it cannot overshoot and swing back. A
    // zero direction has no turning axis and takes the wanted one at once.
    if (fAngle <= a_fMaxAngle || IsZero(*a_pDirection)) {
        *a_pDirection = a_Wanted;
        return;
    }
    CVector3 axis;
    // Straight behind: round by the vertical.
    if (!TryNormalize(Cross(*a_pDirection, a_Wanted), &axis)) axis = CVector3{0.0f, 1.0f, 0.0f};
    // Rotation of v about the axis by the full allowed angle. With v along z, the wanted direction
    // along x and a limit of 0.1, the axis is y and the result is about (0.0998, 0, 0.995).
    const float fSin = std::sin(a_fMaxAngle), fCosTurn = std::cos(a_fMaxAngle);
    const CVector3 v = *a_pDirection;
    CVector3 turned = v * fCosTurn + Cross(axis, v) * fSin + axis * (Dot(axis, v) * (1.0f - fCosTurn));
    // Normalized again so that rounding does not build up over many frames; if that fails, the old
    // direction stays.
    if (TryNormalize(turned, &turned)) *a_pDirection = turned;
}

CKEnemyGroupInterface* TwisterEnemies() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    return pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
}

// The hook of hero 0, which holds what the twister catches.
CKObject* TwisterHolder() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    CKHeroInterface* pHero = pGroup ? pGroup->GetHero(0) : nullptr;
    return pHero ? pHero->GetHeroHook() : nullptr;
}

// Compares pointers only and does not touch a_pEnemy, so a pointer remembered from an earlier
// frame can be asked about.
bool IsAwakeEnemy(CKEnemyGroupInterface* a_pGroup, const CKEnemyInterface* a_pEnemy) {
    const uint32_t ui32Count = a_pGroup->GetAwakeEnemyCount();
    for (uint32_t i = 0; i < ui32Count; ++i)
        if (a_pGroup->GetAwakeEnemy(i) == a_pEnemy) return true;
    return false;
}

// Replaces the position alone; rotation and scale in the matrix stay. A null node, or one without
// a matrix, is passed over.
void PlaceNodeAt(CSGLeaf* a_pNode, const CVector3& a_Position) {
    CMatrix* pMatrix = a_pNode ? a_pNode->GetModellingMatrix() : nullptr;
    if (!pMatrix) return;
    pMatrix->m_Pos = a_Position;
    a_pNode->MarkChanged();
}

// An arc node borrowed for the data and owned by the key; null (and nothing kept) when the
// pool has none free or the data is played by nodes of another kind.
CKElectricArcNodeInterface* BorrowArc(CKFxDataInterface* a_pData, void* a_pOwner) {
    CKFxNodeInterface* pNode = BorrowFxNode(a_pData, a_pOwner, true);
    auto* pArc = dynamic_cast<CKElectricArcNodeInterface*>(pNode);
    if (pNode && !pArc) pNode->Stop(a_pOwner);
    return pArc;
}

}  // namespace

CVector3 CKY6HeroTwisterCpnt::Update(CKTimer* a_pFrame, const CVector3* a_pSteering, const CVector3* a_pPosition) {
    // This early exit also leaves the angles, timers and caught enemies as they were.
    if (!m_pNodeA || !m_pNodeB || !a_pPosition) return CVector3{0.0f, 0.0f, 0.0f};
    const float fDelta = hero_frame::FrameTime(a_pFrame);
    // The displacement is only answered, not added to the position: everything below is placed
    // from the position passed in.
    const CVector3 displacement = ComputeDisplacement(a_pFrame, a_pSteering, a_pPosition);
    m_fSpinAngle = TwWrap(m_fSpinAngle + m_aScaled[SCALED_SPIN].m_fCurrent * fDelta);
    m_fWobbleAngle = TwWrap(m_fWobbleAngle + m_aScaled[SCALED_ORBIT].m_fCurrent * fDelta);
    // Node A circles the position at the wobble radius, level with it; at angle 0 it stands on the
    // +z side. OrbitCaught uses the same angle.
    m_NodeAPosition = CVector3{a_pPosition->x + std::sin(m_fWobbleAngle) * m_fWobbleRadius, a_pPosition->y,
                               a_pPosition->z + std::cos(m_fWobbleAngle) * m_fWobbleRadius};
    // Target and speed are set again every frame because the level may have changed the target.
    // The update must come before PlaceWhirlwind, which reads the value.
    m_Scale.m_fTarget = m_aScaled[SCALED_SCALE].m_fCurrent;
    m_Scale.m_fSpeed = m_fScaleApproachSpeed;
    m_Scale.Update(fDelta);
    PlaceWhirlwind(m_pNodeA);
    PlaceWhirlwind(m_pNodeB);
    ApplyScroll(fDelta);
    // Catching goes before orbiting, so an enemy caught in this frame is already moved in it.
    CatchEnemies(a_pFrame, a_pPosition);
    OrbitCaught(a_pFrame, a_pPosition);
    UpdateEffects(a_pFrame);
    PlaceNodeAt(m_pCarriedNode, *a_pPosition);
    return displacement;
}

void CKY6HeroTwisterCpnt::PlaceWhirlwind(CNode* a_pNode) const {
    // Turned about the vertical, widened, at node A's place.
    CMatrix matrix;
    matrix.SetIdentity();
    // The spin angle is kept in radians, while the matrix call is given degrees.
    matrix.SetRotationAxisAngle(&CVector3::YAxis, m_fSpinAngle * kTwisterRadToDeg);
    matrix.ScaleAxes(m_Scale.m_fValue, 1.0f, m_Scale.m_fValue);
    matrix.m_Pos = m_NodeAPosition;
    a_pNode->SetMatrix(&matrix);
}

void CKY6HeroTwisterCpnt::ApplyScroll(float a_fDelta) {
    const float fU = m_aScaled[SCALED_SCROLL_U].m_fCurrent * a_fDelta;
    const float fV = m_aScaled[SCALED_SCROLL_V].m_fCurrent * a_fDelta;
    // Both layers scroll by the same step, added to what earlier frames left in the matrix; either
    // matrix may be missing.
    for (CMatrix* pMatrix : {m_pScrollMatrix, m_pNodeBScroll}) {
        if (!pMatrix) continue;
        pMatrix->m_Pos.x += fU;
        pMatrix->m_Pos.y += fV;
    }
}

// ---------------------------------------------------------------- steering

CKEnemyInterface* CKY6HeroTwisterCpnt::FindNearestEnemy(CKEnemyGroupInterface* a_pGroup,
                                                         const CVector3* a_pPosition) const {
    CKEnemyInterface* pNearest = nullptr;
    float fNearest = 0.0f;
    const uint32_t ui32Count = a_pGroup->GetAwakeEnemyCount();
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKEnemyInterface* pEnemy = a_pGroup->GetAwakeEnemy(i);
        if (!pEnemy || IsCaught(pEnemy)) continue;
        // Squared distances are enough for comparing. At equal distance the enemy found first
        // stays.
        const float fDistance = DistanceSquared(pEnemy->GetPosition(), *a_pPosition);
        if (!pNearest || fDistance < fNearest) pNearest = pEnemy, fNearest = fDistance;
    }
    return pNearest;
}

CVector3 CKY6HeroTwisterCpnt::ComputeDisplacement(CKTimer* a_pFrame, const CVector3* a_pSteering,
                                                  const CVector3* a_pPosition) {
    const float fDelta = hero_frame::FrameTime(a_pFrame);
    CKEnemyGroupInterface* pGroup = TwisterEnemies();
    // A target that left the fight, or that the whirlwind took, is no target.
    if (m_pTargetEnemy && (!pGroup || !IsAwakeEnemy(pGroup, m_pTargetEnemy) || IsCaught(m_pTargetEnemy)))
        m_pTargetEnemy = nullptr;
    // A new target is sought only when there is none, so an enemy that later comes nearer does not
    // take over from a target that still counts.
    if (!m_pTargetEnemy && pGroup) m_pTargetEnemy = FindNearestEnemy(pGroup, a_pPosition);
    // The pull grows as the target comes closer.
    CVector3 pull{0.0f, 0.0f, 0.0f};
    if (m_pTargetEnemy) {
        const CVector3 toTarget = m_pTargetEnemy->GetPosition() - *a_pPosition;
        const float fDistance = std::sqrt(Dot(toTarget, toTarget));
        // One division by the distance makes the vector unit length, the other weakens it, so the
        // pull's length is attraction / distance. With an attraction of 4 it is 2 at distance 2
        // and 0.5 at distance 8. At distance 0 there is no pull.
        if (fDistance > 0.0f) pull = toTarget * (m_fAttraction / (fDistance * fDistance));
    }
    const CVector3 steering = a_pSteering ? *a_pSteering : CVector3{0.0f, 0.0f, 0.0f};
    CVector3 wanted;
    // Without stick or pull the whirlwind keeps its way.
    if (TryNormalize(steering + pull, &wanted)) {
        // The sum is normalized, so stick and pull decide only the heading against each other; how
        // fast the whirlwind travels comes from the level.
        m_WantedDirection = wanted;
        if (VectorsDiffer(&wanted, &m_Direction))
            TurnToward(&m_Direction, wanted, m_aScaled[SCALED_TURN].m_fCurrent * fDelta);
    }
    return m_Direction * (m_aScaled[SCALED_SPEED].m_fCurrent * fDelta);
}

// ---------------------------------------------------------------- caught enemies

void CKY6HeroTwisterCpnt::CatchEnemies(CKTimer* a_pFrame, const CVector3* a_pPosition) {
    CKEnemyGroupInterface* pGroup = TwisterEnemies();
    CKObject* pHolder = TwisterHolder();
    const float fCatch = m_aScaled[SCALED_CATCH].m_fCurrent;
    // Without the group or the holder the count is 0 and nothing is caught, but the sweep timer
    // below still runs.
    const uint32_t ui32Count = pGroup && pHolder ? pGroup->GetAwakeEnemyCount() : 0;
    for (uint32_t i = 0; i < ui32Count && m_ui8CaughtCount < m_ui8Capacity; ++i) {
        CKEnemyInterface* pEnemy = pGroup->GetAwakeEnemy(i);
        if (!pEnemy || IsCaught(pEnemy) || !pEnemy->CanBeHit()) continue;
        const CVector3& position = pEnemy->GetPosition();
        // Measured from the position passed in, not from the wobbling node A, and with height
        // included. With a radius of 3, a squared distance of 8 is caught and one of exactly 9 is
        // not.
        if (!(DistanceSquared(position, *a_pPosition) < fCatch * fCatch)) continue;
        SCaught* pFree = nullptr;
        // Enemies leave at different times, so free records can lie anywhere among the used ones;
        // the caught count cannot serve as an index.
        for (uint32_t j = 0; j < m_ui8Capacity && !pFree; ++j)
            if (!m_aCaught[j].m_pEnemy) pFree = &m_aCaught[j];
        if (!pFree) break;
        // The record starts from the enemy's own height and its horizontal distance to node A, so
        // OrbitCaught moves both on gradually from there.
        const float fX = position.x - m_NodeAPosition.x, fZ = position.z - m_NodeAPosition.z;
        *pFree = SCaught{pEnemy, position.y, std::sqrt(fX * fX + fZ * fZ)};
        ++m_ui8CaughtCount;
        pEnemy->AttachHolder(pHolder);
        pEnemy->SetCarried(true);
        pEnemy->HolderPlaySlot(pEnemy->GetAnimIndex(kCaughtAnimation), 1, kCaughtFadeTime, 0.0f, 0, 0);
        pEnemy->ReactToHolder(pHolder);
        if (pEnemy == m_pTargetEnemy) m_pTargetEnemy = nullptr;
    }
    m_fSweepTimer += hero_frame::FrameTime(a_pFrame);
    // Sweeps go on whether or not anything was caught. The timer restarts at 0, so time beyond the
    // interval is not carried over.
    if (m_fSweepTimer > m_fSweepInterval) {
        const uint32_t ui32Defeats = GetSweepDefeats();
        if (pGroup && ui32Defeats > 0) pGroup->CountKnockedOut(static_cast<int32_t>(ui32Defeats));
        m_fSweepTimer = 0.0f;
    }
}

void CKY6HeroTwisterCpnt::OrbitCaught(CKTimer* a_pFrame, const CVector3* a_pPosition) {
    const float fDelta = hero_frame::FrameTime(a_pFrame);
    const float fRise = m_aScaled[SCALED_RISE].m_fCurrent;
    // The load refuses equal heights; a span of 0 keeps the low radius.
    const float fSpan = m_fReleaseHeight - m_fLowHeight;
    // Goes through the whole capacity, not the caught count, because empty records may lie between
    // used ones.
    for (uint32_t i = 0; i < m_ui8Capacity; ++i) {
        SCaught& caught = m_aCaught[i];
        if (!caught.m_pEnemy) continue;
        caught.m_fHeight += fRise * fDelta;
        // The stored height is a world height, while the low and release heights are measured from
        // node A.
        const float fAbove = caught.m_fHeight - m_NodeAPosition.y;
        if (fAbove > m_fReleaseHeight) {
            ReleaseCaught(&caught);
            continue;
        }
        // With heights 1 to 5 and radii 2 to 6, an enemy 3 above node A has a share of 0.5 and a
        // wanted radius of 4. Below the low height the share is negative and the line simply
        // continues: at 0 it is -0.25, giving radius 1. The absolute value keeps the radius from
        // going negative.
        const float fShare = fSpan != 0.0f ? (fAbove - m_fLowHeight) / fSpan : 0.0f;
        const float fRadius = std::fabs(m_fLowRadius + (m_fTopRadius - m_fLowRadius) * fShare);
        const float fStep = fRise * fDelta;
        // The radius moves by at most one step and stops at the wanted value: from 5 toward 4 with
        // a step of 0.3 it becomes 4.7.
        caught.m_fRadius = caught.m_fRadius < fRadius ? std::fmin(caught.m_fRadius + fStep, fRadius)
                                                      : std::fmax(caught.m_fRadius - fStep, fRadius);
        // All caught enemies share the wobble angle, so they differ only in radius and height. One
        // that is not a CKHookRoot is not placed, yet its animation still advances.
        if (auto* pHook = dynamic_cast<CKHookRoot*>(caught.m_pEnemy))
            PlaceNodeAt(pHook->m_pNode,
                        CVector3{a_pPosition->x + std::sin(m_fWobbleAngle) * caught.m_fRadius, caught.m_fHeight,
                                 a_pPosition->z + std::cos(m_fWobbleAngle) * caught.m_fRadius});
        caught.m_pEnemy->AddAnimTime(fDelta, 0, 0);
    }
}

// ---------------------------------------------------------------- effects

CVector3 CKY6HeroTwisterCpnt::ArcEndAlong(const CVector3& a_Direction) const {
    CVector3 normal;
    float fDistance = 0.0f, fAlong = 0.0f;
    // Solves for the distance along the direction at which the plane is met. For a plane at y = 10
    // with normal (0, -1, 0) and distance 10, node A at y = 2 and a direction straight up, it is
    // 8, and the end lies at y = 11. Without a plane, or running along it, the end is one unit
    // away.
    if (srv_camera::GetViewPlane(4, &normal, &fDistance)) {
        const float fFacing = Dot(normal, a_Direction);
        if (std::fabs(fFacing) > kParallelLimit) fAlong = -(Dot(normal, m_NodeAPosition) + fDistance) / fFacing;
    }
    return m_NodeAPosition + a_Direction * (fAlong + 1.0f);
}

void CKY6HeroTwisterCpnt::UpdateEffects(CKTimer* a_pFrame) {
    const float fDelta = hero_frame::FrameTime(a_pFrame);
    // The arc: from the whirlwind up through the top of the view, until it has played.
    if (m_pArcNode && !m_pArcNode->IsOwnedBy(this)) m_pArcNode = nullptr;
    // Node A and the view both move, so the end is worked out again each frame along the arc's
    // present direction.
    if (m_pArcNode) {
        CVector3 direction;
        if (TryNormalize(m_ArcEnd - m_NodeAPosition, &direction)) m_ArcEnd = ArcEndAlong(direction);
        m_pArcNode->SetEnds(&m_NodeAPosition, &m_ArcEnd, this);
        // The next arc is borrowed in a later frame at the earliest, since borrowing is the other
        // branch.
        if (m_pArcNode->IsIdle()) ReleaseArc();
    } else if ((m_pArcNode = BorrowArc(m_pArcData, this))) {
        // With fractions from 0 to 1, x and z lie between -1 and 1 against a y of 1, so the arc
        // leans at most about 55 degrees from the vertical.
        const float fX = 1.0f - 2.0f * CKRandom15::NextFraction();
        const float fZ = 1.0f - 2.0f * CKRandom15::NextFraction();
        CVector3 direction{0.0f, 1.0f, 0.0f};
        TryNormalize(CVector3{fX, 1.0f, fZ}, &direction);
        m_ArcEnd = ArcEndAlong(direction);
        m_pArcNode->SetEnds(&m_NodeAPosition, &m_ArcEnd, this);
        PlaySound(SOUND_ARC, false, 1.0f, true);
    }
    // The timer restarts even when StartBolt found no free node, so a missed bolt waits a full
    // interval again.
    if (m_fBoltTimer > m_fBoltInterval) {
        StartBolt();
        m_fBoltTimer = 0.0f;
    } else {
        m_fBoltTimer += fDelta;
    }
    UpdateRing(fDelta);
}

void CKY6HeroTwisterCpnt::StartBolt() {
    CKElectricArcNodeInterface* pBolt = BorrowArc(m_pBoltData, this);
    if (!pBolt) return;
    // The view's axes: its direction, and right and up square to it with the world's up.
    const CVector3* pView = srv_camera::GetCameraDirection();
    const CVector3 view = pView ? *pView : CVector3{0.0f, 0.0f, 1.0f};
    // Looking straight up or down, the cross product vanishes and right stays the world's x axis.
    CVector3 right{1.0f, 0.0f, 0.0f};
    TryNormalize(Cross(CVector3::YAxis, view), &right);
    const CVector3 up = Cross(view, right);
    const float fSide = CKRandom15::NextFraction() < 0.5f ? -1.0f : 1.0f;
    const float fAhead = CKRandom15::NextFraction();
    const float fDown = 0.5f * CKRandom15::NextFraction();
    const float fLength = CKRandom15::NextFraction() * (1.0f + m_Scale.m_fValue);
    // Left or right at full strength, somewhat ahead and a little down. The sum is not normalized,
    // so a bolt can be up to about 1.5 times fLength long.
    const CVector3 direction = right * fSide + view * fAhead - up * fDown;
    const CVector3 start = m_NodeAPosition + m_BoltOffset;
    const CVector3 end = start + direction * fLength;
    // The ends have to be set while the node is still held under this key, before the release.
    pBolt->SetEnds(&start, &end, this);
    // It runs out by itself.
    pBolt->Release(this);
}

void CKY6HeroTwisterCpnt::UpdateRing(float a_fDelta) {
    m_RingScale.m_fTarget = m_aScaled[SCALED_CATCH].m_fCurrent;
    m_RingScale.m_fSpeed = m_fRingApproachSpeed;
    m_RingScale.Update(a_fDelta);
    // The swing turns round only after the angle has passed a limit, so it can overshoot by one
    // frame's step; between the limits the stored direction holds.
    if (m_fSwingAngle > m_fSwingLimit)
        m_fSwingDirection = -1.0f;
    else if (m_fSwingAngle < 0.0f)
        m_fSwingDirection = 1.0f;
    m_fSwingAngle += m_fSwingDirection * m_fSwingSpeed * a_fDelta;
    // Scale and swing have already advanced, so they keep running without a ring node.
    CMatrix* pMatrix = m_pRingNode ? m_pRingNode->GetModellingMatrix() : nullptr;
    if (!pMatrix) return;
    // Kept aside and put back, so that rebuilding rotation and scale leaves the ring where it
    // stands.
    const CVector3 position = pMatrix->m_Pos;
    pMatrix->SetRotationAxisAngle(&CVector3::XAxis, m_fSwingAngle * kTwisterRadToDeg);
    pMatrix->ScaleAxes(m_RingScale.m_fValue, m_RingScale.m_fValue, m_RingScale.m_fValue);
    pMatrix->m_Pos = position;
    m_pRingNode->MarkChanged();
}
