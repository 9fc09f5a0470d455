#include "platform/kit/KitSkin.h"

#include <cstddef>
#include <new>

#include "platform/kit/KitPluginData.h"
#include "platform/kit/KitScene.h"

namespace {

void DestroySkin(void* a_pData) { KitSkinDestroy(static_cast<KitSkin*>(a_pData)); }

}  // namespace

KitSkin* KitSkinCreate(uint32_t a_ui32Bones, uint32_t a_ui32Vertices) {
    KitSkin* pSkin = new (std::nothrow) KitSkin;
    if (!pSkin) return nullptr;
    pSkin->m_ui32BoneCount = a_ui32Bones;
    pSkin->m_ui32VertexCount = a_ui32Vertices;
    pSkin->m_pIndices = new (std::nothrow) uint32_t[a_ui32Vertices ? a_ui32Vertices : 1]();
    pSkin->m_pWeights = new (std::nothrow) float[a_ui32Vertices ? 4 * size_t(a_ui32Vertices) : 1]();
    pSkin->m_pInverseMatrices = new (std::nothrow) KitMatrix[a_ui32Bones ? a_ui32Bones : 1];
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
    for (uint32_t v = 0; v < a_pSkin->m_ui32VertexCount; ++v)
        while (ui32Max < 4 && a_pSkin->m_pWeights[4 * v + ui32Max] != 0.0f) ++ui32Max;
    a_pSkin->m_ui32MaxWeights = ui32Max;
}

void KitSkinBuildUsedBones(KitSkin* a_pSkin) {
    bool abSeen[256] = {};
    uint32_t ui32Count = 0;
    for (uint32_t v = 0; v < a_pSkin->m_ui32VertexCount; ++v) {
        for (uint32_t s = 0; s < a_pSkin->m_ui32MaxWeights && s < 4; ++s) {
            if (a_pSkin->m_pWeights[4 * v + s] == 0.0f) continue;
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
    KitSkinDestroy(a_pSkin);
    return false;
}
