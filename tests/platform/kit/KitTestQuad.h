/*
 * Builds a small drawable object in one step: the constructor copies in positions, texture
 * coordinates and triangles, fills the material list with new materials, and hands the geometry
 * and a new frame to an atomic. Texture then changes one material, reached through Material. The
 * destructor takes down the atomic, the geometry and the frame, so they last exactly as long as
 * this object.
 */
#pragma once
// A four-vertex, two-triangle geometry on an atomic with a frame of its own, for the kit's
// drawing tests. Normals (when the format has them) face -z.
#include <cstring>

#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

struct KitTestQuad {
    KitGeometry* m_pGeometry = nullptr;
    KitAtomic* m_pAtomic = nullptr;
    KitFrame* m_pFrame = nullptr;

    KitTestQuad(uint32_t a_ui32Format, const float a_aafPositions[4][3], const float a_aafUv[4][2],
                const KitTriangle a_aTriangles[2], int32_t a_i32Materials) {
        m_pGeometry = KitGeometryCreate(4, 2, a_ui32Format | KIT_GEOMETRY_POSITIONS | KIT_GEOMETRY_TEXTURED);
        std::memcpy(m_pGeometry->m_pMorphTargets[0].m_pPositions, a_aafPositions, sizeof(float) * 12);
        std::memcpy(m_pGeometry->m_apTexCoords[0], a_aafUv, sizeof(float) * 8);
        // i % 3 == 2 picks the z of each packed normal, so floats 2, 5, 8 and 11 become -1.
        if (float* pNormals = m_pGeometry->m_pMorphTargets[0].m_pNormals)
            for (int i = 0; i < 12; ++i) pNormals[i] = i % 3 == 2 ? -1.0f : 0.0f;
        m_pGeometry->m_pTriangles[0] = a_aTriangles[0];
        m_pGeometry->m_pTriangles[1] = a_aTriangles[1];
        // The slots are reserved before they are written; the count is set once they are filled.
        KitMaterialListReserve(&m_pGeometry->m_Materials, a_i32Materials);
        for (int32_t i = 0; i < a_i32Materials; ++i) m_pGeometry->m_Materials.m_ppMaterials[i] = KitMaterialCreate();
        m_pGeometry->m_Materials.m_i32Count = a_i32Materials;
        m_pAtomic = KitAtomicCreate();
        KitAtomicSetGeometry(m_pAtomic, m_pGeometry);
        m_pFrame = KitFrameCreate();
        KitAtomicSetFrame(m_pAtomic, m_pFrame);
    }
    ~KitTestQuad() {
        KitAtomicDestroy(m_pAtomic);
        KitGeometryDestroy(m_pGeometry);
        KitFrameDestroyHierarchy(m_pFrame);
    }
    // A copy would destroy the same three objects a second time.
    KitTestQuad(const KitTestQuad&) = delete;
    KitTestQuad& operator=(const KitTestQuad&) = delete;

    // The index is not checked and must be below the constructor's material count.
    KitMaterial* Material(int32_t a_i32Index = 0) { return m_pGeometry->m_Materials.m_ppMaterials[a_i32Index]; }
    // The material takes a texture over the raster (which the texture then owns).
    void Texture(int32_t a_i32Material, KitRaster* a_pRaster, uint32_t a_ui32FilterAddressing) {
        KitTexture* pTexture = KitTextureCreate(a_pRaster);
        pTexture->m_ui32FilterAddressing = a_ui32FilterAddressing;
        KitMaterialSetTexture(Material(a_i32Material), pTexture);
    }
};
