/*
 * Drives one scene graph particle node through repeated plays. Start takes its settings from the
 * effect data, hangs the node in the scene, picks its render list, places it and turns emission
 * on; Update counts the time down and calls End. End drops the data pointer and returns the node
 * to the common sector scene, so the data must be set again before the next Start. Missing data
 * ends the play, while a missing particle node only leaves it with nothing to show.
 */
#include "effects/ground/CKParticlesEffectNodeFx.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/particles/KitParticle.h"

K_REGISTER_CLASS(CKParticlesEffectNodeFx);

namespace {

constexpr const char* kParticlesEffectNodeRecord = "particles effect node";
// The render lists of particles drawn in screen space and in the world.
constexpr uint32_t kParticlesEffectScreenList = 17;
constexpr uint32_t kParticlesEffectWorldList = 15;

// Gives null for a null object or one that is no branch, so callers can pass any object without
// checking its class first.
CSGBranch* ParticlesEffectBranch(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CSGBranch::kClassId) ? static_cast<CSGBranch*>(a_pObject) : nullptr;
}

void ParticlesEffectSetFlag(CParticlesNodeFx* a_pNode, uint32_t a_ui32Bit, bool a_bOn) {
    if (a_bOn)
        a_pNode->m_ui32Flags |= a_ui32Bit;
    else
        a_pNode->m_ui32Flags &= ~a_ui32Bit;
}

}  // namespace

int CKParticlesEffectNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < 4)
        return RefuseRecord(a_pStream, kParticlesEffectNodeRecord, "the record ends inside its particle node reference");
    CParticlesNodeFx* pParticles =
        StreamReadRecordRef<CParticlesNodeFx>(a_pStream, kParticlesEffectNodeRecord, "particle node");
    // The member is assigned only past this check, so a refused reference leaves the previous one
    // standing.
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    m_pParticles = pParticles;
    return 1;
}

void CKParticlesEffectNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pParticles);
}

int CKParticlesEffectNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (m_pParticles) m_pParticles->Notify(a_iCode);
    return CKNodeFx3d::Notify(a_iCode);
}

int CKParticlesEffectNodeFx::AfterLoad(int a_iKind) {
    m_bFollowPlacement = 0;
    return CKNodeFx3d::AfterLoad(a_iKind);
}

void CKParticlesEffectNodeFx::Release() {
    // The particle node is only referenced, so it is forgotten here and not freed.
    m_pParticles = nullptr;
    m_pParent = nullptr;
    CKNodeFx3d::Release();
}

const CKParticlesEffectFxData* CKParticlesEffectNodeFx::GetEffectData() const {
    // The cast gives null both for no data and for data of another class; Start and Update end the
    // play in either case.
    return dynamic_cast<const CKParticlesEffectFxData*>(m_pFxData);
}

// Uses m_pParticles unchecked, so callers must test it first, as Start and End do.
void CKParticlesEffectNodeFx::HangUnder(CKObject* a_pBranch, bool a_bKeepWorld) {
    CSGBranch* pBranch = ParticlesEffectBranch(a_pBranch);
    // Hanging the node under itself would make a loop in the scene graph, and one already in place
    // need not be taken out and added again.
    if (!pBranch || m_pParticles->m_pParent == pBranch || pBranch == m_pParticles) return;
    if (m_pParticles->m_pParent) m_pParticles->m_pParent->RemoveChild(m_pParticles);
    if (a_bKeepWorld)
        pBranch->AddChildKeepWorld(m_pParticles);
    else
        pBranch->AddChild(m_pParticles);
}

void CKParticlesEffectNodeFx::ChooseSpace(bool a_bScreenSpace) {
    uint32_t ui32Seen = 0;
    // The count bounds the walk even if the geometry list were to run in a circle.
    for (CGeometry* pGeometry = m_pParticles->m_pFirstRenderable; pGeometry && ui32Seen < CNode::kMaxRenderables;
         pGeometry = pGeometry->m_pNextGeometry, ++ui32Seen) {
        const uint32_t ui32Before = pGeometry->m_ui32Flags;
        pGeometry->m_ui32Flags = a_bScreenSpace ? (ui32Before | CRendable::kOverlayRow)
                                                : (ui32Before & ~CRendable::kOverlayRow);
        // The render list is chosen anew only when the overlay bit really changed. The fixed list
        // number is written after it, so that number is the one that stands.
        if (pGeometry->m_ui32Flags != ui32Before) pGeometry->ChooseRenderList();
        const uint32_t ui32List = a_bScreenSpace ? kParticlesEffectScreenList : kParticlesEffectWorldList;
        // Only the list bits are replaced, by 17 for screen space or 15 for the world; the other
        // flags keep their values.
        pGeometry->m_ui32Flags = (pGeometry->m_ui32Flags & ~CRendable::kListMask) | ui32List | CRendable::kListFixed;
    }
    // Set both ways, so a world play does not inherit the setting from an earlier screen play.
    m_pParticles->SetNoCulling(a_bScreenSpace);
}

void CKParticlesEffectNodeFx::Start() {
    m_ui8Flags &= ~kIdle;
    m_pParent = nullptr;
    if (m_pParticles) {
        // Both bits are put to their defaults because the node is reused and may carry the last
        // play's values. Only an animated target changes them below.
        ParticlesEffectSetFlag(m_pParticles, CParticlesNodeFx::kBoneEmission, false);
        ParticlesEffectSetFlag(m_pParticles, CParticlesNodeFx::kRandomBones, true);
    }
    const CKParticlesEffectFxData* pData = GetEffectData();
    if (!pData) {
        End();
        return;
    }
    // Without its particle node the node plays nothing, and ends by its time as it would.
    m_fTimeLeft = (pData->m_ui8DataFlags & CKParticlesEffectFxData::kTimed) ? pData->m_fDuration : 0.0f;
    // A burst has 0 time left here, so without a particle node it ends at the first update with a
    // positive delta.
    if (!m_pParticles) return;
    const uint8_t ui8Flags = pData->m_ui8DataFlags;
    if ((ui8Flags & CKParticlesEffectFxData::kHangUnderTarget) && pData->m_pTarget &&
        ParticlesEffectBranch(pData->m_pTarget) && pData->m_pTarget != m_pParticles) {
        // The modelling matrix is kept, not the world place, so the placement set below counts
        // from the target. An identity placement puts the particles at the target's origin.
        HangUnder(pData->m_pTarget, false);
        m_pParent = pData->m_pTarget;
        if (pData->m_pTarget->IsKindOf(CAnimatedNode::kClassId)) {
            ParticlesEffectSetFlag(m_pParticles, CParticlesNodeFx::kBoneEmission,
                                   (ui8Flags & CKParticlesEffectFxData::kFromBones) != 0);
            ParticlesEffectSetFlag(m_pParticles, CParticlesNodeFx::kRandomBones,
                                   (ui8Flags & CKParticlesEffectFxData::kRandomBones) != 0);
        }
    }
    const bool bScreen = pData->m_bScreenSpace != 0;
    ChooseSpace(bScreen);
    // Comes after the target's branch and so wins over it: a screen space play ends up under the
    // renderer's branch even when the data names a target.
    if (bScreen) HangUnder(CKYellowPages::GetRendererRef2(), false);
    if (pData->m_pPlacement) m_pParticles->SetMatrix(pData->m_pPlacement);
    if (bScreen)
        if (auto* pDisplay = CDisplay::Get()) {
            // The scaling is done on a copy, since the placement belongs to the data and would
            // otherwise be scaled again at each play. Only the x factor differs from 1.
            CMatrix scaled;
            scaled.Copy(m_pParticles->GetModellingMatrix());
            scaled.ScaleAxes(pDisplay->GetHorizontal2dFactor(), 1.0f, 1.0f);
            m_pParticles->SetMatrix(&scaled);
        }
    if (ui8Flags & CKParticlesEffectFxData::kBurst) {
        m_pParticles->m_ui32Flags |= CParticlesNodeFx::kBurst;
        m_pParticles->SetEmitting(true);
        const ParticleStandardEmitter* pStd = m_pParticles->GetStandard();
        // Replaces any duration set above, also when the timed bit is set too. The time covers the
        // longest-lived particle: a life of 2.0 with a variance of 0.5 gives 2.5.
        m_fTimeLeft = pStd ? pStd->m_fParticleLife + pStd->m_fParticleLifeVar : 0.0f;
    } else {
        m_pParticles->SetEmitting(true);
    }
    // Undoes the freeze that End applies once no particles are left.
    m_pParticles->SetFrozen(false);
}

void CKParticlesEffectNodeFx::End() {
    m_ui8Flags |= kIdle;
    m_pFxData = nullptr;
    if (!m_pParticles) return;
    m_pParticles->SetEmitting(false);
    ParticlesEffectSetFlag(m_pParticles, CParticlesNodeFx::kBoneEmission, false);
    // Clear after loading and set here, so once End has run, later plays copy the placement at
    // every update and not just at the start.
    m_bFollowPlacement = 1;
    // The kit keeps particles in their node's space: while some still live, the node keeps
    // its place in the world so that they finish their lives where they are.
    const bool bLive = m_pParticles->GetLiveCount() != 0;
    HangUnder(CKYellowPages::GetCommonSectorScene(), bLive);
    // With live particles the matrix must stay and the node must keep running, as a reset would
    // move them and a freeze would stop them. The reset and freeze below are for a count of 0.
    if (bLive) return;
    m_pParticles->ResetMatrix();
    m_pParticles->SetFrozen(true);
}

void CKParticlesEffectNodeFx::Update(CKTimer* a_pFrame) {
    const CKParticlesEffectFxData* pData = GetEffectData();
    if (!pData) {
        End();
        return;
    }
    // The time also falls for endless plays, where it goes below zero without effect because
    // EndsByItself is tested below.
    m_fTimeLeft -= a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    if (m_bFollowPlacement && m_pParticles && pData->m_pPlacement) m_pParticles->SetMatrix(pData->m_pPlacement);
    // Ends strictly below zero: with 0.05 left and steps of 0.02 the time goes 0.03, 0.01, -0.01,
    // and the third update ends the play.
    if (pData->EndsByItself() && m_fTimeLeft < 0.0f) End();
}

void CKParticlesEffectNodeFx::DeactivateIf(int a_iSector) {
    const CKParticlesEffectFxData* pData = GetEffectData();
    // Sector 0 never ends a play. The class test must come before the cast below, since the target
    // can be any object.
    if ((m_ui8Flags & kIdle) || a_iSector == 0 || !pData ||
        !(pData->m_ui8DataFlags & CKParticlesEffectFxData::kHangUnderTarget) || !pData->m_pTarget ||
        !pData->m_pTarget->IsKindOf(CSGLeaf::kClassId))
        return;
    if (static_cast<CSGLeaf*>(pData->m_pTarget)->GetSectorIndex() == a_iSector) End();
}
