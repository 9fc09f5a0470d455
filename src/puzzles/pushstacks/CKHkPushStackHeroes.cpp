// The heroes round a push stack: reading the holder's pad, letting heroes go and giving
// the prompts back.
#include "core/objects/CKYellowPages.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "graphics/scene/CNode.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/PathCells.h"

namespace {

bool HeroesIsZero(const CVector3& a_V) { return a_V.x == 0.0f && a_V.y == 0.0f && a_V.z == 0.0f; }

}  // namespace

void CKHkPushStack::SamplePad() {
    if (!IsHeldLongEnough() || GetState() == STATE_IDLE) {
        m_ui8GrabPressed = 0;
        m_fTrigger = 1.0f;
        m_fReleaseTime = 0.0f;
        return;
    }
    if (const CVector3* pStick = m_pHero->GetStickDirection()) m_vStick = *pStick;
    m_ui8StickMagnitude = m_pHero->GetStickMagnitude();
    m_ui8GrabPressed = m_pHero->GetPadBit21() ? 1 : 0;
    m_ui8PadBit20 = m_pHero->GetPadBit20() ? 1 : 0;
    m_fTrigger = m_pHero->GetAnalogValue();
    if (m_ui8GrabPressed) {
        m_ui32StateFlags ^= FLAG_RELEASE_TOGGLE;
        m_fReleaseTime = 0.0f;
        m_ui32StateFlags |= FLAG_RELEASE_TOGGLED;
    }
}

bool CKHkPushStack::ReleaseHero(bool a_bResnap) {
    if (!m_pHero) return false;
    // Only a leader is claimed in the group; the claim of a block that holds the hero
    // otherwise keeps it from being let go here.
    const uint32_t ui32Hero = m_pHero->GetHeroIndex();
    if (m_pGroup && !m_pGroup->UnclaimHero(this, ui32Hero) && m_pGroup->GetHeldStack(ui32Hero)) return false;
    if (!HeroesIsZero(m_vBlockedTarget) && GetLiftKind() != 4 && !m_pLandingOn)
        SetPathBlockedAtPosition(m_vBlockedTarget, false);
    if (!HeroesIsZero(m_vBlockedStep) && GetState() != STATE_REFUSE_ON_TOP) SetPathBlockedAtPosition(m_vBlockedStep, false);
    if (a_bResnap) {
        AttachToSectorScene();
        SnapNodeToGrid(GetNode(), false);
    }
    ReleaseHeroSlot(&m_pHero);
    ReleaseHeroSlot(&m_pHelpers[1]);
    ReleaseHeroSlot(&m_pHelpers[0]);
    if (m_pPartner && m_pPartner->GetHolder() == this) m_pPartner->EndHold();
    m_pPartner = nullptr;
    SignalEvent(EVENT_RELEASED);
    return true;
}

void CKHkPushStack::ReleaseHeroSlot(CKHkY6Hero** a_ppSlot) {
    CKHkY6Hero* pHero = a_ppSlot ? *a_ppSlot : nullptr;
    if (!pHero) return;
    ReturnNodeToScene(pHero);
    pHero->SetHoldOptionBit21(false);
    if ((pHero == m_pHero || pHero->IsLeader()) && !(m_ui32StateFlags & FLAG_HOLDER_ON_BLOCK)) {
        CVector3 point = *pHero->GetPosition();
        FindGroundBelow(&point, 1.0f, 0.0f, false);
        const CKGroundObject* pGround = m_oGroundContact.HasGround() ? m_oGroundContact.m_pGround : nullptr;
        // A hero that leaves the block's side frees the cell it held; one standing on
        // another block of the puzzle held none.
        if (pHero != m_pPartner && !FindStackByTopGround(pGround)) UpdatePathBlocking(true, false, CVector3::Zero);
    }
    if (pHero->GetHolder() == this) pHero->EndHold();
    *a_ppSlot = nullptr;
}

void CKHkPushStack::ReturnNodeToScene(CKHkY6Hero* a_pHero) {
    CKObject* pScene = CKYellowPages::GetCommonSectorScene();
    CNode* pNode = a_pHero ? a_pHero->m_pNode : nullptr;
    if (!pNode || !pScene || !pScene->IsKindOf(CSGBranch::kClassId) || pNode->m_pParent == pScene) return;
    static_cast<CSGBranch*>(pScene)->AddChildKeepWorld(pNode);
}

void CKHkPushStack::HideGrabIcon() {
    if (!m_pGrabIcon) return;
    m_pGrabIcon->Stop(m_pGroup);
    m_pGrabIcon = nullptr;
}

void CKHkPushStack::HideLiftIcon() {
    if (!m_pLiftIcon) return;
    m_pLiftIcon->Stop(m_pGroup);
    m_pLiftIcon = nullptr;
}
