/*
 * Owns the bone weights of a mesh and turns a posed hierarchy into skinned vertices. A skin is
 * created with zeroed arrays for the caller to fill, after which the weight count and then the
 * used bones can be worked out. Drawing goes in two steps: KitSkinBuildMatrices makes one matrix
 * per bone from the hierarchy, and KitSkinVertices blends them per vertex. The same plugin
 * identifier holds an owned skin on a geometry and a borrowed hierarchy on an atomic.
 */
#include "platform/kit/anim/KitSkin.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/KitPluginData.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Gives KitSkinDestroy the untyped signature a plugin slot calls.
void DestroySkin(void* a_pData) { KitSkinDestroy(static_cast<KitSkin*>(a_pData)); }

}  // namespace

KitSkin* KitSkinCreate(uint32_t a_ui32Bones, uint32_t a_ui32Vertices) {
    KitSkin* pSkin = new (std::nothrow) KitSkin;
    if (!pSkin) return nullptr;
    pSkin->m_ui32BoneCount = a_ui32Bones;
    pSkin->m_ui32VertexCount = a_ui32Vertices;
    // A count of 0 still allocates one element. The weights need four floats per vertex, and the
    // product is taken in size_t so that it does not wrap at 32 bits.
    pSkin->m_pIndices = new (std::nothrow) uint32_t[a_ui32Vertices ? a_ui32Vertices : 1]();
    pSkin->m_pWeights = new (std::nothrow) float[a_ui32Vertices ? 4 * size_t(a_ui32Vertices) : 1]();
    pSkin->m_pInverseMatrices = new (std::nothrow) KitMatrix[a_ui32Bones ? a_ui32Bones : 1];
    // One check covers all three allocations, since KitSkinDestroy copes with the ones that are
    // null.
    if (!pSkin->m_pIndices || !pSkin->m_pWeights || !pSkin->m_pInverseMatrices) {
        KitSkinDestroy(pSkin);
        return nullptr;
    }
    return pSkin;
}

void KitSkinDestroy(KitSkin* a_pSkin) {
    if (!a_pSkin) return;
    delete[] a_pSkin->m_pIndices;
    delete[] a_pSkin->m_pWeights;
    delete[] a_pSkin->m_pInverseMatrices;
    delete[] a_pSkin->m_pSplitData;
    delete a_pSkin;
}

void KitSkinComputeMaxWeights(KitSkin* a_pSkin) {
    uint32_t ui32Max = 1;
    // The maximum only grows. Weights 0.5, 0.5, 0, 0 raise it to 2. Counting stops at the first
    // zero slot, so weights are expected to be packed from slot 0. The result is at least 1, even
    // without vertices.
    for (uint32_t v = 0; v < a_pSkin->m_ui32VertexCount; ++v)
        while (ui32Max < 4 && a_pSkin->m_pWeights[4 * v + ui32Max] != 0.0f) ++ui32Max;
    a_pSkin->m_ui32MaxWeights = ui32Max;
}

void KitSkinBuildUsedBones(KitSkin* a_pSkin) {
    // A bone index is one byte, so 256 flags cover every value, and the list, which takes each
    // bone once, cannot overflow.
    bool abSeen[256] = {};
    uint32_t ui32Count = 0;
    for (uint32_t v = 0; v < a_pSkin->m_ui32VertexCount; ++v) {
        // Needs m_ui32MaxWeights to be set already; at its initial 0 no bone would be found.
        for (uint32_t s = 0; s < a_pSkin->m_ui32MaxWeights && s < 4; ++s) {
            if (a_pSkin->m_pWeights[4 * v + s] == 0.0f) continue;
            // An index word of 0x0503 gives bone 3 for slot 0 and bone 5 for slot 1.
            uint8_t ui8Bone = uint8_t(a_pSkin->m_pIndices[v] >> (8 * s));
            if (abSeen[ui8Bone]) continue;
            abSeen[ui8Bone] = true;
            a_pSkin->m_aui8UsedBones[ui32Count++] = ui8Bone;
        }
    }
    a_pSkin->m_ui32UsedBoneCount = ui32Count;
}

KitSkin* KitGeometryGetSkin(const KitGeometry* a_pGeometry) {
    return static_cast<KitSkin*>(a_pGeometry->m_Plugins.Get(KIT_PLUGIN_SKIN));
}

bool KitGeometrySetSkin(KitGeometry* a_pGeometry, KitSkin* a_pSkin) {
    if (a_pGeometry->m_Plugins.Set(KIT_PLUGIN_SKIN, a_pSkin, DestroySkin)) return true;
    // The skin is consumed either way, so the caller must not use it after a false result.
    KitSkinDestroy(a_pSkin);
    return false;
}

bool KitSkinAtomicSetHAnimHierarchy(KitAtomic* a_pAtomic, KitHAnimHierarchy* a_pHierarchy) {
    // No destroy function is given, because the atomic does not own the hierarchy.
    return a_pAtomic->m_Plugins.Set(KIT_PLUGIN_SKIN, a_pHierarchy, nullptr);
}

KitHAnimHierarchy* KitSkinAtomicGetHAnimHierarchy(const KitAtomic* a_pAtomic) {
    return static_cast<KitHAnimHierarchy*>(a_pAtomic->m_Plugins.Get(KIT_PLUGIN_SKIN));
}

const KitMatrix* KitSkinAtomicPoseToWorld(KitAtomic* a_pAtomic, const KitHAnimHierarchy* a_pHierarchy) {
    if (!(a_pHierarchy->m_ui32Flags & KIT_HANIM_LOCAL_SPACE_MATRICES) || !a_pAtomic->m_pFrame) return nullptr;
    return KitFrameGetLTM(a_pAtomic->m_pFrame);
}

bool KitSkinBuildMatrices(const KitSkin* a_pSkin, const KitHAnimHierarchy* a_pHierarchy, const KitMatrix* a_pWorld,
                          KitMatrix* a_pOut, uint32_t a_ui32OutCount) {
    uint32_t ui32Bones = a_pSkin->m_ui32BoneCount;
    // The negative count is ruled out before the cast, which would turn it into a huge number.
    if (!a_pHierarchy->m_pMatrices || a_pHierarchy->m_i32NodeCount < 0 ||
        ui32Bones > uint32_t(a_pHierarchy->m_i32NodeCount) || ui32Bones > a_ui32OutCount)
        return false;
    for (uint32_t b = 0; b < ui32Bones; ++b) {
        KitMatrixMultiply(&a_pOut[b], &a_pSkin->m_pInverseMatrices[b], &a_pHierarchy->m_pMatrices[b]);
        // The world matrix is applied last, to the product already in the output slot.
        if (a_pWorld) KitMatrixMultiply(&a_pOut[b], &a_pOut[b], a_pWorld);
    }
    return true;
}

bool KitSkinVertices(const KitSkin* a_pSkin, const KitMatrix* a_pMatrices, uint32_t a_ui32Matrices,
                     const float* a_pPositions, const float* a_pNormals, float* a_pOutPositions, float* a_pOutNormals) {
    uint32_t ui32Vertices = a_pSkin->m_ui32VertexCount;
    bool bNormals = a_pNormals && a_pOutNormals;
    // Every weighted bone is checked before anything is written.
    for (uint32_t v = 0; v < ui32Vertices; ++v)
        for (uint32_t s = 0; s < 4; ++s)
            if (a_pSkin->m_pWeights[4 * v + s] != 0.0f && ((a_pSkin->m_pIndices[v] >> (8 * s)) & 0xFF) >= a_ui32Matrices)
                return false;
    for (uint32_t v = 0; v < ui32Vertices; ++v) {
        // Sums are kept in locals and stored once the vertex is done, so the output arrays may be
        // the input arrays. Weights are used as stored, without scaling their sum to 1.
        float afPos[3] = {}, afNormal[3] = {};
        for (uint32_t s = 0; s < 4; ++s) {
            float fWeight = a_pSkin->m_pWeights[4 * v + s];
            if (fWeight == 0.0f) continue;
            const KitMatrix* pMatrix = &a_pMatrices[(a_pSkin->m_pIndices[v] >> (8 * s)) & 0xFF];
            float afOut[3];
            KitMatrixTransformPoint(pMatrix, &a_pPositions[3 * v], afOut);
            for (int c = 0; c < 3; ++c) afPos[c] += fWeight * afOut[c];
            if (!bNormals) continue;
            KitMatrixTransformVector(pMatrix, &a_pNormals[3 * v], afOut);
            for (int c = 0; c < 3; ++c) afNormal[c] += fWeight * afOut[c];
        }
        for (int c = 0; c < 3; ++c) a_pOutPositions[3 * v + c] = afPos[c];
        if (!bNormals) continue;
        float fLength = std::sqrt(afNormal[0] * afNormal[0] + afNormal[1] * afNormal[1] + afNormal[2] * afNormal[2]);
        // Opposing normals can cancel out; a zero sum is stored as zero instead of being divided
        // by its length.
        float fScale = fLength > 0.0f ? 1.0f / fLength : 0.0f;
        for (int c = 0; c < 3; ++c) a_pOutNormals[3 * v + c] = afNormal[c] * fScale;
    }
    return true;
}
