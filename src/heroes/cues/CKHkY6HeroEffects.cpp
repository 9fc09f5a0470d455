// What the concrete hero shows of itself at the end of its update: its particle emitters
// (the lead, contacts, dust, the power levels), its weapon trails, the throw target's
// cursor and input icon, the aim marker, the bursts of its touches, attacks, charges,
// slams, smashes and bumps, the dive hint and its shadow points.
#include <cmath>
#include <utility>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/CKHook.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroHolderClasses.h"

namespace hero_effects {

// The classes the effects tell apart by identifier: the throw target that shows a cursor,
// and the one holder that leaves the dive hint shown.
constexpr uint32_t kCompassClassId = hero_holders::Id(2, 77);
// The action states the effects follow.
constexpr uint8_t kStateCarry = 10, kStateSlam = 22, kStateAim = 23, kStateSmash = 25;
// Object list B's emitters.
enum EEmitter : uint32_t {
    EMITTER_LEAD = 2,  // also the dust of the hero that does not fight
    EMITTER_CONTACT = 5,
    EMITTER_DUST = 6,
    EMITTER_POWER_BEGINS = 7,
    EMITTER_POWER_ENDS = 8,
    EMITTER_POWER_1 = 9,
    EMITTER_POWER_2 = 10,
    EMITTER_SPIN_A = 11,
    EMITTER_SPIN_B = 12,
};
// The hot spots the power levels emit from.
constexpr uint8_t kPowerHotSpots[2] = {2, 3};
// Speed class that turns on the dust in UpdateSpecificStep1 and the speed trail in
// UpdateSpecificStep2.
constexpr uint8_t kSpecialSpeedClass = 3;
constexpr int16_t kSpinAnimation = 55;
// The attack bursts: the kind never shifted, and the identifier the data is given.
constexpr uint8_t kUnshiftedBurst = 5;
// The selected identifier is this base plus the shifted kind: kind 2 raised by one for a powered
// hero becomes 3 and selects 31.
constexpr int32_t kBurstIdBase = 28;
constexpr uint8_t kBurstHitKind = 3;
constexpr uint32_t kBurstHitFlags = 42;
// Hero tuning values: the bump effect's half-width and height, the aim marker's scale,
// the dive order's threshold.
constexpr int kBumpHalfWidth = 10, kBumpHeight = 11, kAimMarkerScale = 21, kDiveThreshold = 29;

// A level object's place: a hook's node, or the node itself.
bool ObjectPosition(CKObject* a_pObject, CVector3* a_pOut) {
    // A hook is judged by its own node alone, even when that is null. A null object fails both
    // casts, so callers may pass one.
    CSGMovable* pNode = nullptr;
    if (auto* pHook = dynamic_cast<CKHookRoot*>(a_pObject))
        pNode = pHook->m_pNode;
    else
        pNode = dynamic_cast<CSGMovable*>(a_pObject);
    // On false the output keeps whatever the caller put in it, so the result must be tested before
    // the position is used.
    if (!pNode || !pNode->GetFrame()) return false;
    *a_pOut = pNode->GetWorldMatrix()->m_Pos;
    return true;
}

// Gives the node only while it has the wanted type and still belongs to the given owner. A
// remembered pointer whose node has passed to someone else therefore counts as no node.
template <class T>
T* OwnedNode(CKObject* a_pNode, const void* a_pOwner) {
    auto* pNode = dynamic_cast<T*>(a_pNode);
    return pNode && pNode->IsOwnedBy(a_pOwner) ? pNode : nullptr;
}

}  // namespace hero_effects

// ---------------------------------------------------------------- emitters and trails

void CKHkY6Hero::ShowEmitter(uint32_t a_ui32Index) {
    using namespace ::hero_effects;
    if (CKParticlesNodeInterface* pEmitter = GetEmitter(a_ui32Index)) {
        pEmitter->SetFlags(CKParticlesNodeInterface::kFlagBurst);
        pEmitter->SetEmitting(true);
    }
}

// Follows a condition and is called with its current value at each update, unlike ShowEmitter,
// which is called for a moment's burst. Switching off clears only the emit bit of the emitter
// flags and leaves kEmitterActive as it was.
void CKHkY6Hero::EmitWhile(uint32_t a_ui32Index, bool a_bOn) {
    using namespace ::hero_effects;
    CKParticlesNodeInterface* pEmitter = GetEmitter(a_ui32Index);
    if (!pEmitter) return;
    if (a_bOn) {
        pEmitter->SetFlags(CKParticlesNodeInterface::kFlagEmitting);
        pEmitter->SetEmitterFlags(CKParticlesNodeInterface::kEmitterActive | CKParticlesNodeInterface::kEmitterEmit,
                                  true);
    } else {
        pEmitter->ClearFlags(CKParticlesNodeInterface::kFlagEmitting);
        pEmitter->SetEmitterFlags(CKParticlesNodeInterface::kEmitterEmit, false);
    }
}

// Does nothing when the hero has no such trail. Switching on restarts the streak on each call, so
// call it when the animation changes and not at every update, or the trail would keep being cut
// short.
void CKHkY6Hero::SetTrail(uint32_t a_ui32Index, bool a_bOn) {
    using namespace ::hero_effects;
    if (!m_pGroup || !m_ppObjectListE || a_ui32Index >= m_pGroup->GetObjectListECount(m_ui8HeroIndex)) return;
    auto* pTrail = dynamic_cast<CKTrailNodeInterface*>(m_ppObjectListE[a_ui32Index]);
    if (!pTrail) return;
    // The trail gets back its own saved length, so switching it on or off does not alter how long
    // it is.
    pTrail->SetTrailActive(a_bOn, pTrail->GetSavedLength());
    // A new streak from where the ends are now, not from where the last one stopped.
    if (a_bOn) pTrail->ResetTrail();
}

void CKHkY6Hero::UpdateSpecificStep1(CKTimer*) {
    using namespace ::hero_effects;
    // The hero that does not fight uses the lead emitter for its dust, so the lead burst below
    // must stay closed to it or the two uses would mix.
    const bool bFights = m_i32Identity != kIdentityNoFight;
    if (bFights &&
        ((TestFlag(HOLD, 16) && IsSelfLed() && !TestFlag(MOTION, 12) && !TestFlag(EXTRA, 6)) || TestFlag(EXTRA, 29)))
        ShowEmitter(EMITTER_LEAD);

    if (bFights && TestFlag(MOTION, 25)) {
        // Only a contact with a volume owned by a hook makes the burst; a volume with any other
        // owner, or none, is passed over.
        const auto* pBody = dynamic_cast<const CKBoundingVolume*>(m_pContactObjectB);
        if (pBody && dynamic_cast<CKHook*>(pBody->m_pOwner))
            if (CKParticlesNodeInterface* pEmitter = GetEmitter(EMITTER_CONTACT)) {
                // The emitter is moved to the contact before it is started, so that the burst
                // comes out there and not at the last contact.
                pEmitter->SetPosition(&m_ContactPointB);
                ShowEmitter(EMITTER_CONTACT);
            }
    }

    const bool bDust = m_ui8SpeedClass == kSpecialSpeedClass && !IsAirborne() && !TestFlag(HOLD, 8);
    EmitWhile(bFights ? EMITTER_DUST : EMITTER_LEAD, bDust);

    if (bFights) {
        // The bursts mark changes, found by comparing the power bits with the powered state at the
        // start. Passing straight from power 1 to power 2 plays neither burst, because the hero is
        // powered both before and after.
        const bool bPower1 = TestCombatFlag(COMBAT_POWER1), bPower2 = TestCombatFlag(COMBAT_POWER2);
        const bool bPoweredBefore = TestCombatFlag(COMBAT_POWERED_AT_START);
        if ((bPower1 || bPower2) && !bPoweredBefore) ShowEmitter(EMITTER_POWER_BEGINS);
        if (bPoweredBefore && !bPower1 && !bPower2) ShowEmitter(EMITTER_POWER_ENDS);
        // Without a group or a hot spot list the count is zero, which makes the loop below skip
        // every spot while still switching the emitters.
        const uint8_t ui8Spots = m_pGroup && m_ppHotSpots ? m_pGroup->GetAttachNodeCount(m_ui8HeroIndex) : 0;
        for (const auto& [ui32Emitter, bOn] :
             {std::pair{uint32_t(EMITTER_POWER_1), bPower1}, std::pair{uint32_t(EMITTER_POWER_2), bPower2}}) {
            EmitWhile(ui32Emitter, bOn);
            // A level that is off leaves this null, so no emission points are added for it.
            CKParticlesNodeInterface* pEmitter = bOn ? GetEmitter(ui32Emitter) : nullptr;
            for (uint8_t ui8Spot : kPowerHotSpots) {
                CVector3 world, local;
                // The index is checked before the array is read: with three hot spots, spot 2 is
                // used and spot 3 is skipped.
                if (!pEmitter || ui8Spot >= ui8Spots || !m_ppHotSpots[ui8Spot] ||
                    !m_ppHotSpots[ui8Spot]->GetWorldPosition(&world))
                    continue;
                // The count is read again before each addition, so the second spot cannot push the
                // emitter past its limit.
                if (pEmitter->GetEmissionPointCount() >= CKParticlesNodeInterface::kMaxEmissionPoints) break;
                // Emission points are given in the emitter's own space, while the hot spot reports
                // a world position.
                pEmitter->WorldToLocal(&world, &local);
                pEmitter->AddEmissionPoint(&local, nullptr);
            }
        }
    }

    // ResetSpecific switches the spin emitters off for these same two identities; keep both places
    // in step.
    if (m_i32Identity == 0 || m_i32Identity == 1) {
        const bool bSpin = m_i16Animation == kSpinAnimation;
        EmitWhile(EMITTER_SPIN_A, bSpin);
        EmitWhile(EMITTER_SPIN_B, bSpin);
    }
}

// Chooses the trails from the animation and the speed class, only in updates where motion flag 13
// is set. A speed class that changes between two such updates shows in the trail at the next one.
void CKHkY6Hero::UpdateSpecificStep2(CKTimer*) {
    using namespace ::hero_effects;
    if (!TestFlag(MOTION, 13)) return;
    const int16_t a = m_i16Animation;
    const bool bSpecialClass = m_ui8SpeedClass == kSpecialSpeedClass;
    if (m_i32Identity == kIdentityNoFight) {
        SetTrail(1, bSpecialClass);
        return;
    }
    const bool bFirst = m_i32Identity == 0;
    // Each call gives both the on and the off case, so a new animation also ends the trails of the
    // last one. Going from 35 to 34 ends trail 0 and starts trail 1; animation 53 lights both, but
    // only for identity 0.
    SetTrail(0, a == 35 || a == 44 || (bFirst && a == 53));
    SetTrail(1, a == 34 || a == 36 || (bFirst && (a == 37 || a == 53)));
    SetTrail(2, bSpecialClass);
    SetTrail(3, a == 39 || a == 41);
    SetTrail(4, a == 45 || a == 48);
}

// ---------------------------------------------------------------- effects

void CKHkY6Hero::PlayEffectAt(CKObject* a_pData, const CVector3& a_Point) {
    using namespace ::hero_effects;
    auto* pData = dynamic_cast<CKFxDataInterface*>(a_pData);
    CKFxNodeInterface* pNode = BorrowFxNode(pData, this, true);
    if (!pNode) return;
    // Only an explosion node is placed and set off, in that order. Any other kind of node is
    // simply given back.
    if (auto* pExplosion = dynamic_cast<CKExplosionNodeInterface*>(pNode)) {
        pExplosion->SetPosition(&a_Point, this);
        pExplosion->Explode(this, pData, this);
    }
    // It plays to its end by itself.
    pNode->Release(this);
}

// Plays the burst of an attack, stronger when the hero is powered and stronger still in the
// special mode. Unlike PlayEffectAt, it also tells the explosion who caused it and what kind of
// hit it is.
void CKHkY6Hero::FireAttackBurst(uint8_t a_ui8Kind, const CVector3& a_Point, bool a_bPlayerOwned) {
    using namespace ::hero_effects;
    uint8_t ui8Kind = a_ui8Kind;
    // The special mode wins over the hero's power, and the two do not add up. Kind 0 becomes 1
    // when powered and 2 in the special mode; kind 2 becomes 3 or 4.
    if (ui8Kind != kUnshiftedBurst) {
        CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
        if (pGame && pGame->IsSpecialModeActive())
            ui8Kind += 2;
        else if (IsPowered())
            ui8Kind += 1;
    }
    // Tested after the shift, since the shift itself can carry a kind beyond the end of the table.
    if (ui8Kind >= kAttackFxCount) return;
    CKObject* pDataObject = m_apAttackFxData[ui8Kind];
    auto* pData = dynamic_cast<CKFxDataInterface*>(pDataObject);
    if (!pData) return;
    pData->SelectById(kBurstIdBase + ui8Kind);
    // The player's own hit, or the hero side's for the two weakest kinds, else nobody's.
    if (a_bPlayerOwned)
        SetMarkerPlayer(pDataObject, false, false);
    else
        SetMarkerPlayer(pDataObject, ui8Kind >= 2, true);
    // The entry and the marker's player are set on the data first, before a node is borrowed with
    // it.
    CKFxNodeInterface* pNode = BorrowFxNode(pData, this, true);
    if (!pNode) return;
    if (auto* pExplosion = dynamic_cast<CKExplosionNodeInterface*>(pNode)) {
        pExplosion->SetPosition(&a_Point, this);
        // Instigator, hit kind and hit flags go in before Explode, so that they are in place when
        // the burst goes off.
        pExplosion->SetInstigator(this, this);
        pExplosion->SetHitKind(kBurstHitKind, this);
        pExplosion->SetHitFlags(kBurstHitFlags, this);
        pExplosion->Explode(this, pData, this);
    }
    pNode->Release(this);
}

// Shows or hides the aim marker and rebuilds its matrix. A null position keeps the cursor where it
// last was, which is how the update and the reset call it.
void CKHkY6Hero::PlaceAimMarker(bool a_bShow, const CVector3* a_pPosition) {
    using namespace ::hero_effects;
    CSGLeaf* pMarker = m_pGroup && m_ppObjectListD && m_pGroup->GetObjectListDCount(m_ui8HeroIndex) > 0
                           ? dynamic_cast<CSGLeaf*>(m_ppObjectListD[0])
                           : nullptr;
    if (!pMarker) return;
    pMarker->SetFrozen(!a_bShow);
    // Stored before the frame test, so a new position is remembered even if the marker cannot be
    // drawn yet.
    if (a_pPosition) m_AimCursor = {a_pPosition->x, a_pPosition->y, 0.0f};
    if (!pMarker->GetFrame()) return;
    // The matrix is built afresh on each call; otherwise the scale below would multiply up from
    // one update to the next.
    pMarker->ResetMatrix();
    CMatrix* pMatrix = pMarker->GetModellingMatrix();
    pMatrix->m_At = {0.0f, 0.0f, 1.0f};
    pMatrix->m_Right = {-1.0f, 0.0f, 0.0f};
    const float fScale = TuningFloat(kAimMarkerScale);
    CRenderer* pRenderer = CRenderer::GetInstance();
    const CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    const float fAspect = pDisplay ? pDisplay->GetHeightWidthRatio() : 1.0f;
    // The width also takes the display's height to width ratio, so the marker is not stretched on
    // a wide display. With scale 2 and ratio 0.75 it gets 1.5 across and 2 on the other axes.
    // Without a display the ratio is 1.
    pMarker->ScaleXYZ(fScale * fAspect, fScale, fScale);
    // The position is written after the scaling, so it holds the cursor's exact coordinates.
    MatrixSetPos(pMarker->GetModellingMatrix(), &m_AimCursor);
    pMarker->MarkChanged();
}

void CKHkY6Hero::DismissTargetCursor() {
    using namespace ::hero_effects;
    // Only a node this hero still owns is dismissed, but the pointer is cleared either way, so
    // calling this again is harmless.
    if (auto* pCursor = OwnedNode<CKTargetCursorNodeInterface>(m_pTargetCursor, this)) pCursor->Dismiss(this, false);
    m_pTargetCursor = nullptr;
}

void CKHkY6Hero::DismissInputIcon() {
    using namespace ::hero_effects;
    if (auto* pIcon = OwnedNode<CKInputIconNodeInterface>(m_pInputIcon, this)) pIcon->Stop(this);
    m_pInputIcon = nullptr;
}

// Keeps a cursor and an input icon on the enemy that a carried hero would be thrown at. Both nodes
// are borrowed once, moved at each update and dismissed when the target goes.
void CKHkY6Hero::UpdateThrowCursor() {
    using namespace ::hero_effects;
    CKObject* pTarget = nullptr;
    if (IsSelfLed() && !IsHeld() && m_ui8ActionState == kStateCarry && m_pDefaultTarget &&
        m_pDefaultTarget->IsKindOf(hero_holders::kEnemyTarget))
        pTarget = m_pDefaultTarget;
    // The effect service frees every node when the level starts over.
    if (!OwnedNode<CKTargetCursorNodeInterface>(m_pTargetCursor, this)) m_pTargetCursor = nullptr;
    // After these two checks a pointer that is not null is known to be owned, so the plain casts
    // below are enough.
    if (!OwnedNode<CKInputIconNodeInterface>(m_pInputIcon, this)) m_pInputIcon = nullptr;

    CVector3 at{0.0f, 0.0f, 0.0f};
    // A target without a position still keeps its cursor and icon; they just stay unmoved for this
    // update.
    const bool bPlaced = pTarget && ObjectPosition(pTarget, &at);
    if (pTarget) {
        // Must be read before the next line overwrites the remembered target.
        const bool bChanged = m_pCursorTarget != pTarget;
        m_pCursorTarget = pTarget;
        auto* pCursor = dynamic_cast<CKTargetCursorNodeInterface*>(m_pTargetCursor);
        if (!pCursor) {
            CKFxNodeInterface* pNode = BorrowFxNode(dynamic_cast<CKFxDataInterface*>(m_pCursorFxData), this, true);
            pCursor = dynamic_cast<CKTargetCursorNodeInterface*>(pNode);
            m_pTargetCursor = pCursor ? dynamic_cast<CKObject*>(pNode) : nullptr;
            // A borrowed node of the wrong type is given back at once. The pointer stays null, so
            // the next update tries again.
            if (!m_pTargetCursor && pNode) pNode->Release(this);
            if (!m_pTargetCursor) pCursor = nullptr;
        } else if (bChanged) {
            // A cursor already on show plays its appearance again when it jumps to another target.
            pCursor->Appear(this);
        }
        if (pCursor && bPlaced) pCursor->SetPosition(this, at.x, at.y, at.z);
    } else {
        // Other leaders compare this field with their own target, so clearing it also lets one of
        // them take over the icon.
        m_pCursorTarget = nullptr;
        DismissTargetCursor();
    }

    // One icon over a target: the leader that showed it first keeps it.
    CKHkY6Hero* const* ppLeaders = m_pGroup ? m_pGroup->GetLeaders() : nullptr;
    // The list of leaders ends with a null entry.
    for (uint32_t i = 0; pTarget && ppLeaders && ppLeaders[i]; ++i) {
        const CKHkY6Hero* pOther = ppLeaders[i];
        // The other leader must have both the same target and an icon. If this hero turns to a
        // target that already has one, it gives up its own.
        if (pOther != this && pOther->m_pCursorTarget == pTarget && pOther->m_pInputIcon) {
            DismissInputIcon();
            return;
        }
    }
    if (!pTarget) {
        DismissInputIcon();
        return;
    }
    auto* pIcon = dynamic_cast<CKInputIconNodeInterface*>(m_pInputIcon);
    if (!pIcon) {
        auto* pData = dynamic_cast<CKFxDataInterface*>(m_pInputIconFxData);
        // The data must know the controller before the node is borrowed, so that the icon is made
        // for this hero's player.
        if (pData) pData->SetHeroIndex(m_ui8Controller);
        CKFxNodeInterface* pNode = BorrowFxNode(pData, this, true);
        pIcon = dynamic_cast<CKInputIconNodeInterface*>(pNode);
        m_pInputIcon = pIcon ? dynamic_cast<CKObject*>(pNode) : nullptr;
        if (!m_pInputIcon && pNode) pNode->Release(this);
        if (!m_pInputIcon) pIcon = nullptr;
    }
    if (pIcon && bPlaced) pIcon->SetPosition(&at);
}

// Only the hero at index 1 drives the hint, so the others do not switch it back. The early return
// leaves the hint as it stands, neither shown nor hidden.
void CKHkY6Hero::UpdateDiveHint() {
    using namespace ::hero_effects;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (!pGame || IsGroupInEventMode() || m_ui8HeroIndex != 1 || !IsAbilityUnlocked(0)) return;
    const CKHkY6Hero* pThird = m_pGroup ? m_pGroup->GetHero(2) : nullptr;
    // The holder is read only when the hero is held, which the order of the tests ensures.
    const bool bFree =
        m_ui8ActionState == 0 && !TestFlag(STATUS, 2) && (!IsHeld() || m_pHolder->IsKindOf(kCompassClassId));
    // The threshold comes from the tuning of the hero at index 2, and a value equal to it does not
    // yet show the hint.
    if (pThird && bFree && m_fAnalogValue9 > pThird->TuningFloat(kDiveThreshold))
        pGame->ShowDiveHint();
    else
        pGame->HideDiveHint();
}

void CKHkY6Hero::UpdateSpecificStep5(CKTimer* a_pFrame) {
    using namespace ::hero_effects;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    const bool bEventMode = IsGroupInEventMode();
    if (m_i32Identity != kIdentityNoFight) UpdateThrowCursor();
    // In event mode the marker is left untouched, not hidden. The null position keeps the cursor
    // and only refreshes visibility and matrix.
    if (!bEventMode && m_ui8HeroIndex != 2) PlaceAimMarker(m_ui8ActionState == kStateAim, nullptr);

    // A touch point of all zeros counts as no point.
    if (TestFlag(MOTION, 30) && !IsZero(m_TouchPoint)) PlayEffectAt(m_pBurstFxData, m_TouchPoint);
    if (TestFlag(EXTRA, 17) && !TestFlag(STATUS, 13)) FireAttackBurst(0, m_Position, true);
    if (TestCombatFlag(29)) PlayEffectAt(m_pChargeFxData, m_Position);
    if (m_ui8ActionState == kStateSlam && TestFlag(MOTION, 2)) {
        FireAttackBurst(2, m_Position, false);
        PlayEffectAt(m_pSlamFxData, m_Position);
    }
    // Motion flag 13 limits the effect to the update in which it is set, instead of repeating it
    // throughout the smash.
    if (m_ui8ActionState == kStateSmash && TestFlag(MOTION, 13)) PlayEffectAt(m_pSmashFxData, m_Position);

    // A bump: a burst on each side of the hero, across the way to the bumped enemy.
    CVector3 bumped;
    if (m_i32Identity != kIdentityNoFight && TestCombatFlag(12) && ObjectPosition(m_pTouchedObject, &bumped)) {
        const CVector3 toward =
            NormalizedXZ(bumped - m_Position);
        // Toward turned by a right angle on the ground: facing (0, 0, 1) gives side (1, 0, 0).
        // With a half-width of 0.5 the two bursts then lie at x plus 0.5 and x minus 0.5, raised
        // by the tuned height.
        const CVector3 side{toward.z, 0.0f, -toward.x};
        const float fHalf = TuningFloat(kBumpHalfWidth), fHeight = TuningFloat(kBumpHeight);
        for (float fSign : {1.0f, -1.0f})
            PlayEffectAt(m_pBumpFxData, CVector3{m_Position.x + fSign * fHalf * side.x, m_Position.y + fHeight,
                                                 m_Position.z + fSign * fHalf * side.z});
    }

    if (pGame) UpdateDiveHint();

    UpdateHitHistory(a_pFrame);

    if (TestFlag(HOLD, 23) || TestFlag(OPTION, 3)) {
        ShowShadows(false);
    } else {
        // Called at every update; points already registered are skipped. The refresh follows, so a
        // point added just now gets its position in the same update.
        ShowShadows(true);
        RefreshShadowPoints();
    }
}

// ---------------------------------------------------------------- shadow points

void CKHkY6Hero::ShowShadows(bool a_bOn) {
    using namespace ::hero_effects;
    auto* pShadows = CKSrvShadow::Get();
    const uint8_t ui8Spots = m_pGroup && m_ppHotSpots ? m_pGroup->GetAttachNodeCount(m_ui8HeroIndex) : 0;
    for (uint32_t i = 0; i < kShadowPointCount; ++i) {
        CKHeroShadowPoint& point = m_aShadowPoints[i];
        auto* pComponent = dynamic_cast<CKShadowCpnt*>(m_apShadowNodes[i]);
        if (a_bOn) {
            // Minus one stands for no hot spot and fails the range test below.
            const int8_t i8Spot =
                m_pGroup ? m_pGroup->GetShadowCasterIndex(m_ui8HeroIndex, static_cast<uint8_t>(i)) : -1;
            if (point.m_ui8Registered || i8Spot < 0 || i8Spot >= ui8Spots || !m_ppHotSpots[i8Spot] || !pShadows ||
                !pComponent || !m_pNode)
                continue;
            // The point follows its hot spot; the service lays the shadow on the ground below.
            point.m_ui8Flags |= CKShadowCaster::kFlagFindGround;
            pShadows->AddCaster(pComponent, m_pNode, &point);
        } else if (point.m_ui8Registered) {
            // The mark is cleared even when the service or the component is gone, so the point can
            // be registered again later.
            if (pShadows && pComponent) pShadows->RemoveCaster(&point, pComponent);
            point.m_ui8Registered = 0;
        }
    }
}

// Copies the hot spots' world positions into the shadow points. A point without a usable hot spot
// keeps its last position.
void CKHkY6Hero::RefreshShadowPoints() {
    using namespace ::hero_effects;
    const uint8_t ui8Spots = m_pGroup && m_ppHotSpots ? m_pGroup->GetAttachNodeCount(m_ui8HeroIndex) : 0;
    for (uint32_t i = 0; i < kShadowPointCount && m_pGroup; ++i) {
        const int8_t i8Spot = m_pGroup->GetShadowCasterIndex(m_ui8HeroIndex, static_cast<uint8_t>(i));
        if (i8Spot < 0 || i8Spot >= ui8Spots || !m_ppHotSpots[i8Spot]) continue;
        m_ppHotSpots[i8Spot]->GetWorldPosition(&m_aShadowPoints[i].m_Position);
    }
}

// ---------------------------------------------------------------- on and off

void CKHkY6Hero::ResetSpecific() {
    using namespace ::hero_effects;
    // Switches off the emitters that EmitWhile keeps running for each identity; for the hero that
    // does not fight, the dust is the lead emitter.
    switch (m_i32Identity) {
        case 0:
        case 1:
            for (uint32_t ui32 : {uint32_t(EMITTER_DUST), uint32_t(EMITTER_SPIN_A), uint32_t(EMITTER_SPIN_B)})
                EmitWhile(ui32, false);
            break;
        case kIdentityNoFight:
            EmitWhile(EMITTER_LEAD, false);
            break;
        default:
            EmitWhile(EMITTER_DUST, false);
            break;
    }
    if (m_i32Identity == kIdentityNoFight) {
        SetTrail(1, false);
    } else {
        // Covers the same five trails that UpdateSpecificStep2 switches; SetTrail ignores those
        // the hero lacks.
        for (uint32_t i = 0; i < 5; ++i) SetTrail(i, false);
    }
    if (m_ui8HeroIndex < 2) PlaceAimMarker(false, nullptr);
    DismissTargetCursor();
    DismissInputIcon();
}

void CKHkY6Hero::Enable() {
    using namespace ::hero_effects;
    CKHkY6HeroBase::Enable();
    SetShadowCaster(true);
    // Drops points still registered from before; the next UpdateSpecificStep5 adds them again if
    // shadows are wanted.
    ShowShadows(false);
}

void CKHkY6Hero::Suspend() {
    using namespace ::hero_effects;
    // The marker is hidden here because the update that would otherwise hide it may not run while
    // the hero is suspended.
    if (m_ui8HeroIndex < 2) PlaceAimMarker(false, nullptr);
}
