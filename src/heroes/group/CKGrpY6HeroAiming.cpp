// The hero group's aiming: the enemies picked under the player's cursor, their target
// cursors, and the shots fired at them one after the other.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CKRandom15.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/AngleHelpers.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/HeroFrame.h"
#include "heroes/interfaces/CKProjectileInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

namespace {

// Gathers the enemies under a screen cursor into a list of at most ten picks, keeps a target
// cursor over each and fires at them in turn. PickTargets fills the list and starts the shooting
// when the list reaches its limit; the shooting flag then drives UpdateShots and keeps ClearPicks
// from emptying the list. The picks lie without gaps from index 0 up to m_ui32PickCount. Each
// frame the picks are validated, then their cursors moved, then a shot fired if one is due. The
// enemy group is null without a game manager or when its group lacks the enemy group interface.
CKEnemyGroupInterface* AimingEnemies(CKGameManagerInterface* a_pGame) {
    return a_pGame ? dynamic_cast<CKEnemyGroupInterface*>(a_pGame->GetEnemyGroup()) : nullptr;
}

// Whether the enemy's node was drawn in the renderer's latest frame (frame 1 without one).
bool WasEnemyDrawn(CKEnemyInterface* a_pEnemy) {
    // The enemy interface does not give access to the node, so the hook is reached by a
    // cross-cast. An enemy that is no hook, or has no node, counts as not drawn.
    auto* pHook = dynamic_cast<CKHookRoot*>(a_pEnemy);
    if (!pHook || !pHook->m_pNode) return false;
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pHook->m_pNode->m_ui16FrameStamp == (pRenderer ? pRenderer->GetFrameNumber() : 1);
}

void DismissCursor(CKFxNodeInterface* a_pCursor, void* a_pOwner) {
    // A null cursor, or a node without the target cursor interface, fails the cast and is left
    // alone.
    if (auto* pCursor = dynamic_cast<CKTargetCursorNodeInterface*>(a_pCursor)) pCursor->Dismiss(a_pOwner, false);
}

}  // namespace

void CKGrpY6Hero::SetAiming(bool a_bEnter) {
    if (a_bEnter) {
        // Aiming phases are counted because several can overlap. The count stops at 255 instead of
        // wrapping to 0, which would read as nobody aiming.
        if (m_ui8AimingCount < 255) ++m_ui8AimingCount;
        return;
    }
    if (m_ui8AimingCount == 0) return;
    // Forced, because the count is now 0 and an unforced clearing asks for exactly 1.
    if (--m_ui8AimingCount == 0) ClearPicks(true);
}

bool CKGrpY6Hero::CanPickEnemy(CKEnemyInterface* a_pEnemy) const {
    return a_pEnemy && a_pEnemy->CanBeHit() && a_pEnemy->GetPickBlocking() == 0;
}

CVector3 CKGrpY6Hero::GetEnemyAimPoint(CKEnemyInterface* a_pEnemy) const {
    CKHeroAimRecord aim;
    auto* pObject = dynamic_cast<CKObject*>(a_pEnemy);
    // A result of 0 means the enemy has filled in the record. Any other result falls back to its
    // position, and a null enemy gives the origin.
    if (pObject && pObject->HandleMessage(kMsgAimPoint, &aim) == 0) return aim.m_Point;
    return a_pEnemy ? a_pEnemy->GetPosition() : CVector3{0.0f, 0.0f, 0.0f};
}

const CKGrpY6Hero::SPick* CKGrpY6Hero::GetPick(uint32_t a_ui32Index) const {
    // The pointer leads into the pick array itself. ValidatePicks moves entries down, so it should
    // not be kept from one frame to the next.
    return a_ui32Index < m_ui32PickCount ? &m_aPicks[a_ui32Index] : nullptr;
}

bool CKGrpY6Hero::ProjectToScreen(const CVector3* a_pPoint, float* a_pfScreen) const {
    CRenderer* pRenderer = CRenderer::GetInstance();
    CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    return pDisplay && pDisplay->ProjectToScreen(a_pPoint, a_pfScreen, 0);
}

void CKGrpY6Hero::PickTargets(CKHkY6Hero* a_pHero, float a_fCursorX, float a_fCursorY, float a_fRadius) {
    // Set even when nothing gets picked; UpdateShots hands this hero to the launcher with every
    // shot.
    m_pShooter = a_pHero;
    CKGameManagerInterface* pGame = Game();
    CKEnemyGroupInterface* pEnemies = AimingEnemies(pGame);
    if (!pEnemies) return;
    // The list holds ten picks; a larger shot count is filled to ten.
    const uint32_t ui32Shots = pGame->GetShotCount();
    const uint32_t ui32Limit = ui32Shots < kPickCount ? ui32Shots : kPickCount;
    // The cursor's y grows upward, the screen's downward.
    const float fScreenY = 1.0f - a_fCursorY;
    const uint32_t ui32Count = pEnemies->GetAwakeEnemyCount();
    for (uint32_t i = 0; i < ui32Count && m_ui32PickCount < ui32Limit; ++i) {
        CKEnemyInterface* pEnemy = pEnemies->GetAwakeEnemy(i);
        if (!CanPickEnemy(pEnemy) || !WasEnemyDrawn(pEnemy)) continue;
        const CVector3 aim = GetEnemyAimPoint(pEnemy);
        float afScreen[2];
        if (!ProjectToScreen(&aim, afScreen)) continue;
        // A cursor at y 0.25 becomes screen y 0.75, so an aim point shown at 0.70 gives an fY of
        // -0.05.
        const float fX = afScreen[0] - a_fCursorX, fY = afScreen[1] - fScreenY;
        // Squares are compared, which needs no root. A point exactly on the radius is not picked,
        // and the negated test also skips a distance that is NaN.
        if (!(fX * fX + fY * fY < a_fRadius * a_fRadius)) continue;
        bool bPicked = false;
        // Picks last from one call to the next, so an enemy still under the cursor must be looked
        // up before it is added. A new pick has no cursor until UpdateTargetCursors finds one.
        for (uint32_t j = 0; j < m_ui32PickCount && !bPicked; ++j) bPicked = m_aPicks[j].m_pEnemy == pEnemy;
        if (!bPicked) m_aPicks[m_ui32PickCount++] = SPick{pEnemy, nullptr};
    }
    // With three shots left the third pick starts the shooting. With none left the limit is 0 and
    // an empty list matches it, but StartShooting refuses an empty list.
    if (m_ui32PickCount == ui32Limit) StartShooting(true);
}

void CKGrpY6Hero::ClearPicks(bool a_bForce) {
    if ((m_ui8AimingCount != 1 && !a_bForce) || IsShooting()) return;
    // The cursors are dismissed before the entries are reset, as the picks hold the pointers
    // needed for it.
    for (uint32_t i = 0; i < m_ui32PickCount; ++i) DismissCursor(m_aPicks[i].m_pCursor, this);
    for (SPick& pick : m_aPicks) pick = SPick();
    m_ui32PickCount = 0;
}

void CKGrpY6Hero::StartShooting(bool a_bForce) {
    if ((m_ui8AimingCount != 1 && !a_bForce) || IsShooting() || m_ui32PickCount == 0) return;
    m_fLastShotTime = kUnsetTime;
    m_i8ShotIndex = -1;
    m_ui32AimingFlags |= kAimingShooting;
}

void CKGrpY6Hero::ValidatePicks() {
    CKGameManagerInterface* pGame = Game();
    // Without a game manager the count is 0, so any pick at all leads to the clearing below.
    const uint32_t ui32Shots = pGame ? pGame->GetShotCount() : 0;
    // While shooting the clearing does nothing: the picks stay, each for its shot.
    if (m_ui32PickCount > ui32Shots) {
        ClearPicks(true);
        return;
    }
    // The index moves on only past a pick that is kept. If the second of three goes, the third
    // moves to index 1, the count drops to 2, and index 1 is looked at again.
    for (uint32_t i = 0; i < m_ui32PickCount;) {
        if (CanPickEnemy(m_aPicks[i].m_pEnemy)) {
            ++i;
            continue;
        }
        DismissCursor(m_aPicks[i].m_pCursor, this);
        for (uint32_t j = i + 1; j < m_ui32PickCount; ++j) m_aPicks[j - 1] = m_aPicks[j];
        m_aPicks[--m_ui32PickCount] = SPick();
    }
}

void CKGrpY6Hero::UpdateTargetCursors() {
    auto* pData = dynamic_cast<CKFxDataInterface*>(m_pTargetCursorData);
    for (uint32_t i = 0; i < m_ui32PickCount; ++i) {
        SPick& pick = m_aPicks[i];
        // The effect service takes its nodes back when the level starts over.
        if (pick.m_pCursor && !pick.m_pCursor->IsOwnedBy(this)) pick.m_pCursor = nullptr;
        if (!pick.m_pCursor) {
            CKFxNodeInterface* pNode = BorrowFxNode(pData, this, true);
            // A node of another kind cannot be placed as a cursor, so it is stopped and not kept.
            // The pick stays without one and tries again next frame.
            if (pNode && !dynamic_cast<CKTargetCursorNodeInterface*>(pNode)) {
                pNode->Stop(this);
                pNode = nullptr;
            }
            pick.m_pCursor = pNode;
        }
        if (auto* pCursor = dynamic_cast<CKTargetCursorNodeInterface*>(pick.m_pCursor)) {
            const CVector3 aim = GetEnemyAimPoint(pick.m_pEnemy);
            pCursor->SetPosition(this, aim.x, aim.y, aim.z);
        }
    }
}

void CKGrpY6Hero::UpdateShots(CKTimer* a_pFrame) {
    if (!IsShooting()) return;
    CKGameManagerInterface* pGame = Game();
    // Tested before the interval, so the shooting ends at the first update that finds no shot
    // left, without waiting another interval. With the flag off, ValidatePicks can clear the
    // remaining picks in the next frame if the count is still 0.
    if (!pGame || pGame->GetShotCount() == 0) {
        m_ui32AimingFlags &= ~kAimingShooting;
        return;
    }
    const float fNow = hero_frame::FrameNow(a_pFrame);
    if (fNow - m_fLastShotTime < m_fShotInterval) return;
    m_fLastShotTime = fNow;
    pGame->ConsumeShot();
    CKEnemyInterface* pTarget = nullptr;
    if (m_ui32PickCount > 0) {
        const int32_t i32Next = m_i8ShotIndex + 1;
        // Three picks are taken as 0, 1, 2, 0 and so on. The comparison also covers a list that
        // has become shorter: after index 2 with only two picks left, the next is 0.
        m_i8ShotIndex = static_cast<int8_t>(i32Next >= static_cast<int32_t>(m_ui32PickCount) ? 0 : i32Next);
        pTarget = m_aPicks[m_i8ShotIndex].m_pEnemy;
    }
    CVector3 aim{0.0f, 0.0f, 0.0f};
    if (pTarget) {
        aim = pTarget->GetPosition();
    } else {
        // Somewhere round the main leader.
        if (CKHkY6Hero* pLeader = GetLeader()) aim = *pLeader->GetPosition();
        const float fRadius = CKRandom15::NextFraction() * m_fShotScatterRadius;
        const float fAngle = CKRandom15::NextFraction() * kTwoPi;
        // A vector of length 1 turned about the vertical, so the point lies exactly fRadius from
        // the centre and keeps its height.
        CVector3 direction{0.0f, 0.0f, 1.0f};
        RotateAboutVertical(&direction, fAngle);
        aim = CVector3{aim.x + direction.x * fRadius, aim.y, aim.z + direction.z * fRadius};
    }
    // The height is added for both an enemy and a scattered point.
    aim.y += m_fShotHeight;
    auto* pOwner = dynamic_cast<CKProjectileLauncherOwnerInterface*>(m_pShotLauncher);
    CKProjectileLauncherInterface* pLauncher = pOwner ? pOwner->GetProjectileLauncher() : nullptr;
    if (!pLauncher) return;
    const CVector3 still{0.0f, 0.0f, 0.0f};
    CKProjectileLaunch launch;
    // Stays null for a scattered shot, as casting a null pointer gives null.
    launch.m_pTarget = dynamic_cast<CKObject*>(pTarget);
    launch.m_ui32Kind = kShotKind;
    pLauncher->Launch(&aim, &still, m_fShotSpeed, m_pShooter, &launch);
}
