/*
 * Fixes the camera to the followed node by constant offsets, without smoothing or memory between
 * updates. Activate and Update both go through Place, which rebuilds aim and position from the
 * node's current matrices; Update then corrects the position against grounds. Load and Save carry
 * the six offsets in the same order.
 */
#include "cameras/tracks/CKCameraBalistTrack.h"

#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/CSGSectorRoot.h"

K_REGISTER_CLASS(CKCameraBalistTrack);

int CKCameraBalistTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    // Read into a local array first, so a short record leaves the offsets unchanged.
    float afValues[6];
    for (float& f : afValues) f = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "ballistic camera track", "short read");
    m_fAimSideways = afValues[0];
    m_fAimUpward = afValues[1];
    m_fCameraForward = afValues[2];
    m_fCameraSideways = afValues[3];
    m_fCameraUpward = afValues[4];
    m_fClearance = afValues[5];
    return 1;
}

int CKCameraBalistTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    for (float f : {m_fAimSideways, m_fAimUpward, m_fCameraForward, m_fCameraSideways, m_fCameraUpward, m_fClearance})
        a_pStream->WriteF32(f);
    return 1;
}

int CKCameraBalistTrack::AfterLoad(int a_iKind) {
    CKCameraBase::AfterLoad(a_iKind);
    return 1;
}

void CKCameraBalistTrack::Update(float) {
    Place();
    AvoidGround(m_Target, m_Position);
}

const CMatrix* CKCameraBalistTrack::GetFollowedFrame(const CSGMovable* a_pNode) {
    const bool bLeaf = a_pNode->IsKindOf(CSGLeaf::kClassId);
    // Only a leaf's parent is looked at; any other node leaves this null and so gets its world
    // matrix.
    const CSGBranch* pParent = bLeaf ? static_cast<const CSGLeaf*>(a_pNode)->m_pParent : nullptr;
    return pParent && pParent->IsKindOf(CSGSectorRoot::kClassId) ? a_pNode->GetModellingMatrix()
                                                                 : a_pNode->GetWorldMatrix();
}

void CKCameraBalistTrack::Place() {
    CKSrvCamera* pService = GetService();
    // With nothing followed, the last aim and position stay in place.
    if (!pService || !pService->m_pFollowed) return;
    const CSGMovable* pNode = pService->m_pFollowed;
    const CMatrix* pFrame = GetFollowedFrame(pNode);
    const CMatrix* pLocal = pNode->GetModellingMatrix();
    m_Target = pFrame->m_Pos;
    Vector3AddScaledInPlace(&m_Target, &pFrame->m_Right, m_fAimSideways);
    Vector3AddScaledInPlace(&m_Target, &pFrame->m_Up, m_fAimUpward);
    // The camera offsets start from the aim, not from the node. For an unrotated node at the
    // origin, an aim 2 upward with camera offsets of -5 forward and 1 upward gives an aim of (0,
    // 2, 0) and a position of (0, 3, -5).
    m_Position = m_Target;
    Vector3AddScaledInPlace(&m_Position, &pFrame->m_At, m_fCameraForward);
    // The sideways and upward offsets use the modelling matrix's axes, while the forward one uses
    // the chosen frame's.
    Vector3AddScaledInPlace(&m_Position, &pLocal->m_Right, m_fCameraSideways);
    Vector3AddScaledInPlace(&m_Position, &pLocal->m_Up, m_fCameraUpward);
}
