/*
 * Plays an animated model as a bolt between two points for a limited time. Start copies the data's
 * flags, draws the random offsets and places the node before unfreezing it; each Update advances
 * the animation and places the node again, until the elapsed time reaches the duration and End
 * runs. Points and spread are read from the data, while flags, offsets and length are this node's
 * own.
 */
#include "effects/arcs/CKLightningObjectNodeFx.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CColor.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "effects/arcs/ArcNodeLooks.h"
#include "effects/arcs/CKLightningObjectFxData.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"

K_REGISTER_CLASS(CKLightningObjectNodeFx);

namespace {
constexpr const char* kLightningNodeRecord = "lightning node";
}  // namespace

bool CKLightningObjectNodeFx::AcceptsNode(const CKObject* a_pNode) const {
    return a_pNode->IsKindOf(CAnimatedNode::kClassId);
}

CAnimatedNode* CKLightningObjectNodeFx::GetAnimatedNode() const {
    return m_pNode && m_pNode->IsKindOf(CAnimatedNode::kClassId) ? static_cast<CAnimatedNode*>(m_pNode) : nullptr;
}

const KitAnimation* CKLightningObjectNodeFx::GetBoltAnimation() const {
    const auto* pTable = dynamic_cast<const CAnimationDictionary*>(m_pAnimation);
    return pTable ? pTable->GetAnimation(0) : nullptr;
}

int CKLightningObjectNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pAnimation = nullptr;
    StreamReadObjectRef(a_pStream, &pAnimation);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kLightningNodeRecord, "the record ends inside its animation reference");
    if (pAnimation && !pAnimation->IsKindOf(CAnimationDictionary::kClassId))
        return RefuseRecord(a_pStream, kLightningNodeRecord, "an animation reference that names no animation table");
    m_pAnimation = pAnimation;
    return 1;
}

void CKLightningObjectNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pAnimation);
}

int CKLightningObjectNodeFx::AfterLoad(int a_iKind) {
    if (CAnimatedNode* pNode = GetAnimatedNode()) {
        arc_looks::SetTransparencyMode(pNode, kTransparencyMode);
        pNode->SetAnimation(GetBoltAnimation(), 0.0f);
    } else {
        m_pAnimation = nullptr;
    }
    return CKNodeFx3d::AfterLoad(a_iKind);
}

int CKLightningObjectNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (m_pAnimation) m_pAnimation->Notify(a_iCode);
    return CKNodeFx3d::Notify(a_iCode);
}

void CKLightningObjectNodeFx::Release() {
    m_pAnimation = nullptr;
    CKNodeFx3d::Release();
}

int CKLightningObjectNodeFx::SetFxData(CKFxDataInterface* a_pData) {
    m_pBoltData = dynamic_cast<const CKLightningObjectFxData*>(a_pData);
    return CKNodeFx3d::SetFxData(a_pData);
}

// ---------------------------------------------------------------- life

void CKLightningObjectNodeFx::Start() {
    CAnimatedNode* pNode = GetAnimatedNode();
    const CKLightningObjectFxData* pData = m_pBoltData;
    if (!pNode || !pData) return;
    m_ui8Flags &= ~kIdle;
    m_fElapsed = 0.0f;
    // Must come before the HasRunFlag tests below, which read this copy and not the data.
    m_ui8RunFlags = pData->m_ui8DataFlags;
    m_fLength = pData->m_fLength;
    pNode->SetAnimation(GetBoltAnimation(),
                        HasRunFlag(CKLightningObjectFxData::kFlagRandomPhase) ? CKVisualRandom::NextFraction() : 0.0f);
    if (HasRunFlag(CKLightningObjectFxData::kFlagTinted)) arc_looks::SetVertexColour(pNode, pData->m_cColour);
    // Drawn once per play and kept, so that Place can follow moving ends without drawing new
    // offsets each frame. With m_fSpread 4 and a fraction of 0.5 the offset is 2, and a spread of
    // (1, 0, 0) then moves the point by 2 along x.
    m_fOffsetA = m_fOffsetB = 0.0f;
    if (HasRunFlag(CKLightningObjectFxData::kFlagSpread)) {
        m_fOffsetA = CKVisualRandom::NextFraction() * pData->m_fSpread;
        m_fOffsetB = CKVisualRandom::NextFraction() * pData->m_fSpread;
    }
    // A hanging bolt needs this too: Place works out only its second point and takes the first as
    // set here, so moving point A later does not move such a bolt.
    Vector3AddScaled(&m_vPoint1, &pData->m_vPointA, &pData->m_vSpread, m_fOffsetA);
    Vector3AddScaled(&m_vPoint2, &pData->m_vPointB, &pData->m_vSpread, m_fOffsetB);
    // Shown where it strikes from its first frame on.
    Place();
    Unfreeze();
}

void CKLightningObjectNodeFx::End() {
    m_ui8Flags |= kIdle;
    if (m_pBoltData) {
        // The tint sits in the node's vertex colours and would outlast the play, so white is put
        // back. This has to precede the clearing of the owner bits, kFlagTinted among them.
        if (HasRunFlag(CKLightningObjectFxData::kFlagTinted)) arc_looks::SetVertexColour(m_pNode, CColor::White);
        // Only this play's copy: the data keeps what its owner asked for.
        m_ui8RunFlags &= uint8_t(~CKLightningObjectFxData::kOwnerFlags);
    }
    Freeze();
}

// Explicit ends are read anew on each call. Otherwise the second point lies m_fLength below the
// first along the view's up row: from (0, 5, 0) with up (0, 1, 0) and length 3 it is (0, 2, 0).
void CKLightningObjectNodeFx::Place() {
    const CKLightningObjectFxData* pData = m_pBoltData;
    CAnimatedNode* pNode = GetAnimatedNode();
    if (!pData || !pNode) return;
    CVector3 viewRight, viewUp, viewAt;
    arc_looks::GetViewRows(&viewRight, &viewUp, &viewAt);
    if (HasRunFlag(CKLightningObjectFxData::kFlagExplicitEnds)) {
        // The owner may move the ends while the bolt shows.
        Vector3AddScaled(&m_vPoint1, &pData->m_vPointA, &pData->m_vSpread, m_fOffsetA);
        Vector3AddScaled(&m_vPoint2, &pData->m_vPointB, &pData->m_vSpread, m_fOffsetB);
        CVector3 between;
        Vector3Subtract(&between, &pData->m_vPointA, &pData->m_vPointB);
        m_fLength = Vector3Length(&between);
    } else {
        // It hangs down the screen from the first point.
        Vector3AddScaled(&m_vPoint2, &m_vPoint1, &viewUp, -m_fLength);
    }
    CVector3 middle, along, right, up, at;
    Vector3Add(&middle, &m_vPoint1, &m_vPoint2);
    Vector3ScaleInPlace(&middle, 0.5f);
    Vector3Subtract(&along, &m_vPoint2, &m_vPoint1);
    arc_looks::FaceView(along, viewRight, viewAt, &right, &up, &at);
    // Centred on the middle and stretched along z by the length: at length 10, a model reaching
    // from -0.5 to 0.5 in z spans 5 each way.
    arc_looks::WriteScaledRows(pNode->GetModellingMatrix(), right, up, at, CVector3{pData->m_fWidth, 1.0f, m_fLength},
                               middle);
    pNode->MarkChanged();
}

void CKLightningObjectNodeFx::Update(CKTimer* a_pFrame) {
    CAnimatedNode* pNode = GetAnimatedNode();
    const CKLightningObjectFxData* pData = m_pBoltData;
    // Tested before this frame's step is added: a duration of 0.1 with steps of 0.04 is placed at
    // 0, 0.04 and 0.08 and ends on the fourth update, at 0.12. A duration of 0 or less ends on the
    // first.
    if (!pNode || !pData || !(m_fElapsed < pData->m_fDuration)) {
        End();
        return;
    }
    const float fStep = arc_looks::FrameStep(a_pFrame);
    pNode->AdvanceAnimationTime(fStep * pData->m_fAnimSpeed);
    Place();
    m_fElapsed += fStep;
}
