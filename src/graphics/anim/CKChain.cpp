/*
 * Holds what chains of bones share: small vector routines and lookups of a bone's frame and
 * matrices. Adopt takes the skeleton from the owner node, and BoneCount turns it into the one
 * limit the lookups check against; without a skeleton the frame and matrix lookups give null.
 */
#include "graphics/anim/CKChain.h"

#include <cmath>

#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/KitMatrix.h"

// WorldMatrixOfBone reads the node's matrix as the kit's. Only sizes are compared here, so a
// change to the order of fields has to be made in both types.
static_assert(sizeof(CMatrix) == sizeof(KitMatrix), "node and bone matrices share the kit's layout");

CKChain::CKChain() : m_pLinkedObject(nullptr), m_pNode(nullptr), m_pHierarchy(nullptr) {}

int CKChain::Notify(int) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

void CKChain::Sub(float a_afOut[3], const float a_afA[3], const float a_afB[3]) {
    for (int i = 0; i < 3; ++i) a_afOut[i] = a_afA[i] - a_afB[i];
}

float CKChain::Dot(const float a_afA[3], const float a_afB[3]) {
    return a_afA[0] * a_afB[0] + a_afA[1] * a_afB[1] + a_afA[2] * a_afB[2];
}

void CKChain::Cross(float a_afOut[3], const float a_afA[3], const float a_afB[3]) {
    // The result goes through locals, so the output may be one of the inputs.
    const float x = a_afA[1] * a_afB[2] - a_afA[2] * a_afB[1];
    const float y = a_afA[2] * a_afB[0] - a_afA[0] * a_afB[2];
    const float z = a_afA[0] * a_afB[1] - a_afA[1] * a_afB[0];
    a_afOut[0] = x, a_afOut[1] = y, a_afOut[2] = z;
}

void CKChain::Normalise(float a_afV[3]) {
    const float fLength = std::sqrt(Dot(a_afV, a_afV));
    if (fLength <= 0.0f) return;
    for (int i = 0; i < 3; ++i) a_afV[i] /= fLength;
}

float CKChain::AcosDegrees(float a_fCos) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float fCos = a_fCos < -1.0f ? -1.0f : (a_fCos > 1.0f ? 1.0f : a_fCos);
    return std::acos(fCos) * 57.29577951f;
}

int32_t CKChain::BoneCount() const {
    if (!m_pHierarchy || !m_pHierarchy->m_pMatrices || !m_pHierarchy->m_pInterpolator) return 0;
    // The smaller count is a valid limit for both matrices and frames: 60 nodes with 58 frames
    // give 58.
    return m_pHierarchy->m_i32NodeCount < m_pHierarchy->m_pInterpolator->m_i32NodeCount
               ? m_pHierarchy->m_i32NodeCount
               : m_pHierarchy->m_pInterpolator->m_i32NodeCount;
}

KitAnimInterpFrame* CKChain::FrameOfBone(uint32_t a_ui32Bone) const {
    // The wider type keeps a bone number such as 0xFFFFFFFF from turning into -1 and passing.
    if (int64_t(a_ui32Bone) >= BoneCount()) return nullptr;
    return KitAnimInterpolatorGetFrame(m_pHierarchy->m_pInterpolator, int32_t(a_ui32Bone));
}

KitMatrix* CKChain::MatrixOfBone(uint32_t a_ui32Bone) const {
    if (int64_t(a_ui32Bone) >= BoneCount()) return nullptr;
    return &m_pHierarchy->m_pMatrices[a_ui32Bone];
}

void CKChain::WorldMatrixOfBone(KitMatrix* a_pOut, uint32_t a_ui32Bone) const {
    KitMatrix world;
    // The engine's matrix and the kit's share one layout.
    if (m_pNode && m_pNode->GetFrame()) world = *reinterpret_cast<const KitMatrix*>(m_pNode->GetWorldMatrix());
    if (const KitMatrix* pBone = MatrixOfBone(a_ui32Bone))
        KitMatrixMultiply(a_pOut, pBone, &world);
    else
        *a_pOut = world;
}

void CKChain::Adopt(CKObject* a_pLinkedObject, CAnimatedNode* a_pNode) {
    m_pLinkedObject = a_pLinkedObject;
    m_pNode = a_pNode;
    // The skeleton is remembered, not looked up again, so a node that gets another one has to be
    // adopted anew.
    m_pHierarchy = a_pNode ? a_pNode->GetHierarchy() : nullptr;
}
