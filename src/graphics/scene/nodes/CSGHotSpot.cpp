/*
 * Gives a position and rotation relative to a node or to one bone of an animated node, and hangs
 * other leaves there. Attach and AttachKeepWorld parent a leaf to the target, while the world
 * queries go through HangingMatrix to find the matrix the offset is applied to. Nearly all of this
 * needs a target, so the public calls test for one before BoneIsValid or HangingMatrix, which read
 * it unchecked when a bone is set.
 */
#include "graphics/scene/nodes/CSGHotSpot.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CAnimatedNode.h"

K_REGISTER_CLASS(CSGHotSpot);

namespace {

constexpr const char* kHotSpotRecord = "hot spot";

uint16_t HotSpotFrameNumber() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 1;
}

}  // namespace

CSGHotSpot::CSGHotSpot() : m_Position{0, 0, 0}, m_Rotation{0, 0, 0, 1}, m_pTarget(nullptr), m_ui8BoneIndex(kNoBone) {}

int CSGHotSpot::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    StreamWriteObjectRef(a_pStream, m_pTarget);
    a_pStream->WriteU8(m_ui8BoneIndex);
    for (float f : {m_Position.x, m_Position.y, m_Position.z, m_Rotation.x, m_Rotation.y, m_Rotation.z, m_Rotation.w})
        a_pStream->WriteF32(f);
    return 1;
}

int CSGHotSpot::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The defaults go in before reading, so a failed read leaves a hot spot with no target rather
    // than the previous one.
    m_ui8BoneIndex = kNoBone;
    m_Position = CVector3{0, 0, 0};
    m_Rotation.SetIdentity();
    m_pTarget = nullptr;
    CNode* pTarget = StreamReadRecordRef<CNode>(a_pStream, kHotSpotRecord, "target");
    const uint8_t ui8Bone = a_pStream->ReadU8();
    float af[7];
    a_pStream->ReadF32s(af, 7);
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    m_pTarget = pTarget;
    m_ui8BoneIndex = ui8Bone;
    m_Position = CVector3{af[0], af[1], af[2]};
    m_Rotation = CQuaternion{af[3], af[4], af[5], af[6]};
    return 1;
}

bool CSGHotSpot::BoneIsValid() {
    if (m_ui8BoneIndex == kNoBone) return true;
    // A target that is not an animated node counts as having 0 bones, so every bone index on it is
    // refused; with 20 bones, 0 to 19 pass.
    const int32_t i32Bones =
        m_pTarget->IsKindOf(CAnimatedNode::kClassId) ? static_cast<CAnimatedNode*>(m_pTarget)->GetBoneCount() : 0;
    if (m_ui8BoneIndex < i32Bones) return true;
    ReportRecordFault(kHotSpotRecord, "bone %u is past the %d bones of its target", m_ui8BoneIndex, i32Bones);
    return false;
}

void CSGHotSpot::GetLocalMatrix(CMatrix* a_pOut) const {
    const float fLengthSq = m_Rotation.x * m_Rotation.x + m_Rotation.y * m_Rotation.y + m_Rotation.z * m_Rotation.z +
                            m_Rotation.w * m_Rotation.w;
    // A rotation of all zeros has no direction to convert, so it is taken as no rotation.
    if (fLengthSq > 0.0f)
        m_Rotation.ToMatrix(a_pOut);
    else
        a_pOut->SetIdentity();
    a_pOut->m_Pos = m_Position;
    // The position may be non-zero, so the matrix must not stay flagged as identity after
    // SetIdentity.
    a_pOut->m_ui32Flags &= ~CMatrix::kFlagIdentity;
}

const CMatrix* CSGHotSpot::HangingMatrix() {
    if (!BoneIsValid()) return nullptr;
    if (m_ui8BoneIndex != kNoBone) {
        auto* pAnimated = static_cast<CAnimatedNode*>(m_pTarget);
        // Bone matrices count as current if the target was stamped this frame or always animates.
        // A stamp of 0 never matches, even at frame number 0. Otherwise the offset hangs from the
        // node's own world matrix.
        const bool bCurrent = (pAnimated->m_ui16FrameStamp != 0 && pAnimated->m_ui16FrameStamp == HotSpotFrameNumber()) ||
                              (pAnimated->m_ui32Flags & CAnimatedNode::kFlagAlwaysAnimate);
        // Bone matrices are kept in world space.
        if (bCurrent)
            if (const CMatrix* pBone = pAnimated->GetBoneMatrix(m_ui8BoneIndex)) return pBone;
    }
    return m_pTarget->GetWorldMatrix();
}

bool CSGHotSpot::Attach(CSGLeaf* a_pNode) {
    if (!m_pTarget || !a_pNode || !BoneIsValid()) return false;
    if (m_ui8BoneIndex == kNoBone)
        m_pTarget->AddChild(a_pNode);
    else if (!static_cast<CAnimatedNode*>(m_pTarget)->AttachToBone(m_ui8BoneIndex, a_pNode))
        return false;
    // The offset is set after the parenting, since it is relative to the new parent.
    CMatrix local;
    GetLocalMatrix(&local);
    a_pNode->SetMatrix(&local);
    return true;
}

bool CSGHotSpot::AttachKeepWorld(CSGLeaf* a_pNode) {
    if (!m_pTarget || !a_pNode || !BoneIsValid()) return false;
    if (m_ui8BoneIndex == kNoBone) {
        // The leaf stays where it is in the world, so the hot spot's own position and rotation are
        // not applied.
        m_pTarget->AddChildKeepWorld(a_pNode);
        return true;
    }
    return static_cast<CAnimatedNode*>(m_pTarget)->AttachToBoneKeepWorld(m_ui8BoneIndex, a_pNode);
}

bool CSGHotSpot::Detach(CSGLeaf* a_pNode) {
    if (!m_pTarget) return false;
    m_pTarget->RemoveChild(a_pNode);
    return true;
}

bool CSGHotSpot::GetWorldPosition(CVector3* a_pOut) {
    if (!m_pTarget) return false;
    const CMatrix* pHang = HangingMatrix();
    if (!pHang) return false;
    pHang->TransformPoints(a_pOut, &m_Position, 1);
    return true;
}

bool CSGHotSpot::GetWorldMatrix(CMatrix* a_pOut) {
    if (!m_pTarget) return false;
    const CMatrix* pHang = HangingMatrix();
    if (!pHang) return false;
    CMatrix local;
    GetLocalMatrix(&local);
    // Copied first, so the product reads intact input even if a_pOut is the very matrix pHang
    // points to.
    const CMatrix hang = *pHang;
    a_pOut->SetProduct(&local, &hang);
    return true;
}
