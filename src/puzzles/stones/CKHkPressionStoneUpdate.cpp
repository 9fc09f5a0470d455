// The pressure stone's frame: who weighs on it, the plate sinking and rising with the
// events they fire, the held follower, the path cells under it and the countdown.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/scene/KitScene.h"
#include "puzzles/stones/CKHkPressionStone.h"

namespace {

// The world position of a node, its world matrix brought up to date first.
bool StoneNodeWorldPosition(CNode* a_pNode, CVector3* a_pOut) {
    // On failure the output is left untouched, so UpdatePath keeps the last known m_vPosition when
    // the stone's node has no frame.
    if (!a_pNode || !a_pNode->GetFrame()) return false;
    *a_pOut = reinterpret_cast<const CMatrix*>(KitFrameGetLTM(a_pNode->GetFrame()))->m_Pos;
    return true;
}

}  // namespace

void CKHkPressionStone::PlaySound(ESound a_eSound) {
    // A sound bank may be absent, shorter than the enum or have empty slots; each case is simply
    // silent.
    if (!m_pSounds || a_eSound >= m_pSounds->m_ui32Count || !m_pSounds->m_ppSounds) return;
    if (CKSound* pSound = m_pSounds->m_ppSounds[a_eSound]) pSound->Play(0.0f);
}

// Depth is 0 at rest and negative when sunk, measured along the stone's own up axis. With up (0,
// 1, 0) and a depth of -0.2 the plate's local position becomes (0, -0.2, 0).
void CKHkPressionStone::PlacePlate() {
    if (!m_pPlateNode || !m_pPlateNode->GetFrame()) return;
    CNode* pNode = GetNode();
    const CVector3 up = pNode && pNode->GetFrame() ? pNode->GetModellingMatrix()->m_Up : CVector3{0.0f, 1.0f, 0.0f};
    const CVector3 offset = {up.x * m_fDepth, up.y * m_fDepth, up.z * m_fDepth};
    MatrixSetPos(m_pPlateNode->GetModellingMatrix(), &offset);
    m_pPlateNode->MarkChanged();
}

// ---------------------------------------------------------------- who weighs on it

bool CKHkPressionStone::IsAllowed(const CKHkY6Hero* a_pHero) const {
    const uint8_t ui8Index = a_pHero->GetHeroIndex();
    // The mask has 16 bits, so a higher index is refused before the shift. A mask of 0x0005 admits
    // heroes 0 and 2.
    return ui8Index < 16 && ((m_ui16HeroMask >> ui8Index) & 1u);
}

bool CKHkPressionStone::StandsOnTop(CKHkY6Hero* a_pHero) const {
    // Without a top ground nothing stands on the stone (a hero in the air has no ground).
    CKGroundObject* pTop = TopGround();
    return pTop && a_pHero->GetGroundInfoIfStanding() == pTop;
}

// Keeps the current hero while he still qualifies; otherwise lets him go and searches the group
// from the last slot down, so the highest matching slot wins. m_pLastHero is noted first because
// UpdateReleased needs it after m_pHero is cleared.
bool CKHkPressionStone::DetectHero() {
    if (m_pHero) m_pLastHero = m_pHero;
    if (!Has(kHeroesPress)) return false;
    if (m_pHero) {
        if (IsAllowed(m_pHero) && StandsOnTop(m_pHero)) return true;
        // It left.
        if (!m_pHero->IsLeader()) {
            Set(kFollowerOn, false);
            if (Has(kReweighed) || !Has(kPressed)) BlockBox(true);
            m_pHero->HandleMessage(kMsgFollowerLeft, nullptr);
        }
        LetGo(m_pHero);
        m_pHero = nullptr;
    }
    if (CKGrpY6HeroBase* pGroup = GetHeroGroup()) {
        for (int32_t i = pGroup->GetHeroSlotCount(); i-- > 0;) {
            CKHkY6Hero* pHero = pGroup->GetHero(i);
            if (!pHero || !IsAllowed(pHero) || !StandsOnTop(pHero)) continue;
            m_pHero = pHero;
            // While heroes are ignored the loop does not return: m_pHero then only marks that
            // somebody is still on the stone, and the block after the loop reads and clears it.
            if (!Has(kIgnoreHeroes)) {
                Set(kFollowerOn, false);
                return true;
            }
        }
    }
    if (Has(kIgnoreHeroes)) {
        // Heroes count again once the one let go (and every other) has stepped off.
        if (!m_pHero) Set(kIgnoreHeroes, false);
        m_pHero = nullptr;
    }
    return false;
}

// The enemy already found is kept while it lives and stands on the top ground, which avoids a new
// search; losing it starts one in the same call.
bool CKHkPressionStone::DetectEnemy() {
    if (!Has(kEnemiesPress)) return false;
    CKGroundObject* pTop = TopGround();
    if (!pTop) return false;
    if (m_pEnemy) {
        if (m_pEnemy->IsAlive() && m_pEnemy->GetCollisionState() == pTop) return true;
        m_pEnemy = nullptr;
    }
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    if (!pEnemies) return false;
    const uint32_t ui32Count = pEnemies->GetAwakeEnemyCount();
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKEnemyInterface* pEnemy = pEnemies->GetAwakeEnemy(i);
        if (pEnemy && pEnemy->IsAlive() && pEnemy->GetCollisionState() == pTop) {
            m_pEnemy = pEnemy;
            return true;
        }
    }
    return false;
}

// The two tests are independent: the flag demands that the hook rests on the top ground, and a
// non-zero range demands closeness. With the flag clear and a range of 0, neither test applies and
// the hook presses.
bool CKHkPressionStone::MechanismPresses(CKHook* a_pHook) const {
    if (Has(kMechanismOnTop) && (!GetTopGround() || a_pHook->GetSupportGround() != GetTopGround())) return false;
    if (m_fMechanismRange == 0.0f) return true;
    CVector3 position;
    if (!StoneNodeWorldPosition(a_pHook->GetNode(), &position)) return false;
    return position.IsWithinDistance(&m_vPosition, m_fMechanismRange);
}

bool CKHkPressionStone::DetectMechanism() {
    if (!Has(kMechanismsPress)) return false;
    if (m_pMechanism) {
        // Remembered before the test, so that UpdateReleased can still watch the mechanism after
        // it stops pressing.
        m_pLastMechanism = m_pMechanism;
        if (MechanismPresses(m_pMechanism)) return true;
        m_pMechanism = nullptr;
    }
    CKGrpMecaBase* pMeca = GetMecaGroup();
    CKHook* const* ppRegistry = pMeca ? pMeca->GetRegistry() : nullptr;
    if (!ppRegistry) return false;
    // The registry is read up to its first empty slot or its full size, whichever comes first.
    for (uint32_t i = 0; i < CKGrpMecaBase::kRegistrySize && ppRegistry[i]; ++i) {
        CKHook* pHook = ppRegistry[i];
        if (pHook == this || !MechanismPresses(pHook)) continue;
        m_pMechanism = pHook;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the frame

void CKHkPressionStone::Update(CKTimer* a_pFrame) {
    if (!a_pFrame) return;
    const float fDelta = a_pFrame->GetDelta(0);
    if (!std::isfinite(fDelta) || fDelta < 0.0f) return;
    if (Has(kSkipUpdate)) {
        Set(kSkipUpdate, false);
        return;
    }
    // A request that cannot start yet keeps its flag and is tried again next frame; once started,
    // the flag is cleared so that the countdown begins only once per request.
    if (Has(kCountdownRequested) && (!Has(kForced | kLocked) || Has(kPressed))) {
        Set(kCountdownRunning, true);
        StartCountdown();
        Set(kCountdownRequested, false);
        if (Holds(m_pHero)) {
            m_pHero->EndHold();
            m_pHero = nullptr;
        }
    }
    if (m_pAnimNode) {
        if (m_fCountdown > 0.0f) UpdateCountdown(fDelta);
        const KitAnimation* pWanted =
            m_pAnimSet ? m_pAnimSet->GetAnimation(Has(kCountdownRunning) ? 1u : 0u) : nullptr;
        // A set without the animation leaves the node to what it plays.
        if (pWanted && m_pAnimNode->GetAnimation() != pWanted) {
            // The wanted animation waits for the current one to end. Until then, and in the frame
            // of the switch, the return leaves presser detection and the plate alone.
            if (m_pAnimNode->IsAnimationEnding(fDelta))
                m_pAnimNode->SetAnimation(pWanted, 0.0f);
            else
                m_pAnimNode->AdvanceAnimationTime(fDelta);
            return;
        }
        if (Has(kCountdownRunning)) return;
    }
    // A press that lasts needs no more work. Only a stone with kReweighed, and not locked, goes on
    // to check its pressers after it is down.
    if (Has(kPressed) && (Has(kLocked) || (Has(kForced) && !Has(kReweighed)))) return;

    // The order is a priority: detection stops at the first presser found, so the later pointers
    // are not refreshed in that frame. A forced stone counts as pressed only until kPressed is
    // set; after that a reweighed one needs a real presser.
    const bool bPressed = Has(kLocked) || (Has(kForced) && !Has(kPressed)) || DetectHero() || DetectEnemy() ||
                          DetectMechanism() || Has(kPressedThisFrame);
    Set(kPressedThisFrame, false);
    if (bPressed)
        UpdatePressed(fDelta);
    else
        UpdateReleased(fDelta);
    UpdatePath();
}

// Works in two stages: frames that move the plate return early, and the events wait for a frame
// that starts with the plate at the bottom. From 0 to -0.3 at speed 1 with frames of 0.2 s, the
// depth goes to -0.2, then is clamped to -0.3, and the third frame fires.
void CKHkPressionStone::UpdatePressed(float a_fDelta) {
    if (m_fDepth != m_fPressedDepth) {
        m_fDepth -= a_fDelta * m_fSinkSpeed;
        if (m_fDepth < m_fPressedDepth) m_fDepth = m_fPressedDepth;
        PlacePlate();
        return;
    }
    if (!Has(kPressed)) {
        // Arms the release events again, so that UpdateReleased can fire them after this press.
        Set(kReleasedFired | kPresserLeftFired, false);
        PlaySound(SOUND_PRESSED);
        if (m_pHero && m_pHero->IsLeader() && Has(kLeaderSwitch)) {
            CKGrpY6HeroBase* pGroup = GetHeroGroup();
            if (pGroup && m_ui8LeaderTarget != 255)
                pGroup->RequestLeaderSwitch(m_pHero->GetHeroIndex(), m_ui8LeaderTarget, false, false, true);
            // The role is read again because the switch requested just above may have changed it.
            if (m_pHero->IsLeader()) m_pHero->HandleMessage(kMsgLeaderPressed, nullptr);
        }
        Fire(EVENT_PRESSED);
    }
    // Setting kForced along with kPressed is what makes a press last: without kReweighed, Update
    // returns early from the next frame on.
    Set(kPressed | kForced, true);
    if (!Has(kReweighed)) {
        BlockBox(false);
        Set(kReblock, false);
    }
    // A follower is held only while the stone has charge of its own path blocking; with
    // m_pPathOwner set, that owner decides instead.
    if (m_pHero && !m_pHero->IsLeader() && Has(kHoldsFollower) && !Holds(m_pHero) && Has(kPathBlocking) &&
        !m_pPathOwner) {
        Set(kFollowerOn, true);
        BlockBox(false);
        Set(kReblock, false);
        if (m_pHero->BeginHold(this, CKHeroInterface::HOLD_COMPASS)) {
            if (Has(kMechanismsPress)) m_pHero->SetPlacedByHolder(true, nullptr, nullptr);
            m_pHero->SetHoldOptionBit0(true);
        }
    }
    if (m_pHero && m_pHero->IsLeader()) LetGo(m_pHero);

    // The event for each kind of presser fires only when the kind changes. If a mechanism takes
    // over from a hero while the plate is down, EVENT_PRESSED_BY_MECHANISM fires but EVENT_PRESSED
    // does not fire again.
    const uint32_t ui32Presser = GetPresser();
    if (m_pHero) {
        if (ui32Presser != PRESSER_HERO) {
            Fire(EVENT_PRESSED_BY_HERO);
            // The hold is taken just long enough to zero both speeds and is ended at once, so the
            // hero stops but is not kept.
            if (Has(kStopsHero) && !Holds(m_pHero) && m_pHero->BeginHold(this, CKHeroInterface::HOLD_COMPASS)) {
                m_pHero->SetSteeredByHolder(true);
                m_pHero->SetSpeed(0.0f);
                m_pHero->SetMoveSpeed(0.0f);
                m_pHero->EndHold();
            }
            SetPresser(PRESSER_HERO);
        }
    } else if (m_pEnemy) {
        if (ui32Presser != PRESSER_ENEMY) {
            Fire(EVENT_PRESSED_BY_ENEMY);
            SetPresser(PRESSER_ENEMY);
        }
    } else if (m_pMechanism) {
        if (ui32Presser != PRESSER_MECHANISM) {
            Fire(EVENT_PRESSED_BY_MECHANISM);
            SetPresser(PRESSER_MECHANISM);
        }
    }
}

// Runs in each frame without a presser. The flags limit EVENT_RELEASED to one per press, and the
// plate rises only after the last mechanism has gone out of range.
void CKHkPressionStone::UpdateReleased(float a_fDelta) {
    if (m_pLastMechanism) {
        CVector3 position;
        const bool bNear = StoneNodeWorldPosition(m_pLastMechanism->GetNode(), &position) &&
                           position.IsWithinDistance(&m_vPosition, m_fMechanismRange);
        if (!bNear) {
            m_pLastMechanism = nullptr;
            Fire(EVENT_PRESSER_LEFT);
            // Also keeps the hero check below from firing the same event again for this press.
            Set(kPresserLeftFired, true);
        }
    }
    // While the mechanism that pressed it is near, the stone stays down.
    if (m_pLastMechanism) return;
    if (!Has(kReleasedFired)) {
        Fire(EVENT_RELEASED);
        Set(kReleasedFired, true);
    }
    if (!Has(kPresserLeftFired) && m_pLastHero && m_pLastHero->GetGroundInfo() != TopGround()) {
        Fire(EVENT_PRESSER_LEFT);
        Set(kPresserLeftFired, true);
    }
    SetPresser(PRESSER_NONE);
    // kForced must go together with kPressed; left set alone, it would make Update drive the plate
    // down again.
    Set(kPressed | kForced, false);
    if (m_fDepth != 0.0f) {
        m_fDepth += a_fDelta * m_fRiseSpeed;
        // Rest is exactly 0, so an overshoot is cut: -0.1 plus 0.2 ends at 0, and later frames
        // skip the move.
        if (m_fDepth > 0.0f) m_fDepth = 0.0f;
        PlacePlate();
    }
}

// The box is freed ahead of the position update and blocked again after it, so the two calls
// bracket any move of the stone. Without a follower it ends up blocked if the stone is up or
// reweighed, and free if a lasting press holds it down.
void CKHkPressionStone::UpdatePath() {
    const bool bFollower = m_pHero && !m_pHero->IsLeader();
    const bool bOwn = Has(kPathBlocking) && !m_pPathOwner;
    if (bOwn) {
        if (Has(kMechanismsPress) && Has(kBlocksPath) && Has(kReblock)) BlockBox(true);
        if (!bFollower) {
            BlockBox(false);
            Set(kReblock, false);
        }
    }
    StoneNodeWorldPosition(GetNode(), &m_vPosition);
    if (bOwn && !bFollower && (Has(kReweighed) || !Has(kPressed))) {
        BlockBox(true);
        Set(kReblock, false);
    }
    Set(kFollowerOn, bFollower);
}

// ---------------------------------------------------------------- the countdown

void CKHkPressionStone::Burst() {
    if (!m_pCountdownNode) return;
    m_pCountdownNode->SetFlags(CParticlesNodeFx::kBurst | CParticlesNodeFx::kEmitting);
    m_pCountdownNode->SetEmitterFlags(CKParticlesNodeInterface::kEmitterActive | CKParticlesNodeInterface::kEmitterEmit,
                                      true);
}

void CKHkPressionStone::PutNodeAtSpot(uint32_t a_ui32Spot) {
    if (!m_pCountdownNode || !m_pCountdownNode->GetFrame() || a_ui32Spot >= m_ui8SpotCount || !m_pSpots[a_ui32Spot])
        return;
    CVector3 spot, origin;
    if (!m_pSpots[a_ui32Spot]->GetWorldPosition(&spot) || !StoneNodeWorldPosition(m_pAnimNode, &origin)) return;
    // The plain world difference becomes the node's local position: a spot at (5, 1, 2) with the
    // origin at (4, 0, 2) gives (1, 1, 0).
    const CVector3 offset = {spot.x - origin.x, spot.y - origin.y, spot.z - origin.z};
    MatrixSetPos(m_pCountdownNode->GetModellingMatrix(), &offset);
    m_pCountdownNode->MarkChanged();
}

void CKHkPressionStone::StartCountdown() {
    if (m_fStepTime > 0.0f) {
        // The extra 0.99 keeps the whole-step count at the spot count for almost one step before
        // the first burst. Three spots at 1 s give 3.99 s; no spots give 0.99 s and a single
        // burst.
        m_fCountdown = (static_cast<float>(m_ui8SpotCount) + 0.99f) * m_fStepTime;
        return;
    }
    if (m_ui8SpotCount == 0) {
        Burst();
        return;
    }
    // Without a step time all the spots burst in this one call, and m_fCountdown is not started.
    for (uint32_t i = 0; i < m_ui8SpotCount; ++i) {
        PutNodeAtSpot(i);
        Burst();
        PlaySound(SOUND_BURST);
    }
}

void CKHkPressionStone::UpdateCountdown(float a_fDelta) {
    if (m_ui8SpotCount == 0) {
        m_fCountdown -= a_fDelta;
        if (m_fCountdown < 0.0f) {
            m_fCountdown = 0.0f;
            Burst();
            PlaySound(SOUND_BURST);
        }
        return;
    }
    // Ends the countdown here, since the division below needs a positive step.
    if (m_fStepTime <= 0.0f) {
        m_fCountdown = 0.0f;
        return;
    }
    const uint32_t ui32Before = static_cast<uint8_t>(std::floor(m_fCountdown / m_fStepTime));
    m_fCountdown -= a_fDelta;
    uint32_t ui32After = 0;
    if (m_fCountdown < 0.0f)
        m_fCountdown = 0.0f;
    else
        ui32After = static_cast<uint32_t>(std::floor(m_fCountdown / m_fStepTime));
    // One burst for each whole step crossed in this frame. With three spots, falling from 3 to 2
    // gives i = 3 and spot 0; a long frame falling from 3 to 1 serves spots 1 and 0. Reaching zero
    // serves the rest.
    for (uint32_t i = ui32After + 1; i <= ui32Before; ++i) {
        PutNodeAtSpot(m_ui8SpotCount - i);
        Burst();
        PlaySound(SOUND_BURST);
    }
}
