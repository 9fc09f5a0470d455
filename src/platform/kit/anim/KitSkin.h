#pragma once
// Skin of a geometry (plugin 0x116): per vertex four bone indices and weights, the inverse
// bind matrix of every bone, the bones the vertices use and the device's split data.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

struct KitSkin {
    uint32_t m_ui32BoneCount = 0;
    uint32_t m_ui32UsedBoneCount = 0;
    uint32_t m_ui32MaxWeights = 0;
    uint32_t m_ui32VertexCount = 0;
    uint8_t m_aui8UsedBones[256] = {};
    uint32_t* m_pIndices = nullptr;  // per vertex, slot 0 in the lowest byte
    float* m_pWeights = nullptr;     // 4 per vertex
    KitMatrix* m_pInverseMatrices = nullptr;
    int32_t m_i32BoneLimit = 0;
    int32_t m_i32MeshCount = 0;
    int32_t m_i32RunCount = 0;
    uint8_t* m_pSplitData = nullptr;  // bone count + 2 x (meshes + runs) bytes when meshes > 0
    uint32_t m_ui32SplitSize = 0;
    bool m_bPlatformData = false;  // the geometry's native data already skins
};

// A skinned atomic's pipeline (the skin plugin's identifier with one of these as its data):
// plain, or the material-effects variant.
constexpr uint32_t kKitSkinPipelinePlain = 1;
constexpr uint32_t kKitSkinPipelineMatFx = 2;

struct KitAtomic;
struct KitGeometry;
struct KitHAnimHierarchy;

KitSkin* KitSkinCreate(uint32_t a_ui32Bones, uint32_t a_ui32Vertices);
void KitSkinDestroy(KitSkin* a_pSkin);
// Step 4 and 5 of reading: the maximum weight count when none was stored, and the used
// bones when no list was stored.
void KitSkinComputeMaxWeights(KitSkin* a_pSkin);
void KitSkinBuildUsedBones(KitSkin* a_pSkin);

// The skin a geometry carries, or null.
KitSkin* KitGeometryGetSkin(const KitGeometry* a_pGeometry);
// The geometry takes the skin (destroying the one it had); false when it has no plugin
// slot left (the skin is destroyed).
bool KitGeometrySetSkin(KitGeometry* a_pGeometry, KitSkin* a_pSkin);

// The hierarchy whose matrices a skinned atomic is drawn with (not owned; null removes it);
// false when the atomic has no plugin slot left.
bool KitSkinAtomicSetHAnimHierarchy(KitAtomic* a_pAtomic, KitHAnimHierarchy* a_pHierarchy);
KitHAnimHierarchy* KitSkinAtomicGetHAnimHierarchy(const KitAtomic* a_pAtomic);
// What carries the skin matrices of a_pHierarchy into the world when they skin a_pAtomic:
// its frame's world matrix for a hierarchy posed in its own space, else null (posed in the
// world already).
const KitMatrix* KitSkinAtomicPoseToWorld(KitAtomic* a_pAtomic, const KitHAnimHierarchy* a_pHierarchy);

// The skin matrices: for every bone, its inverse bind matrix times the bone's matrix in the
// hierarchy, times a_pWorld when given. False, writing nothing, when the hierarchy has no
// matrices or fewer nodes than the skin has bones, or a_ui32OutCount is short.
bool KitSkinBuildMatrices(const KitSkin* a_pSkin, const KitHAnimHierarchy* a_pHierarchy, const KitMatrix* a_pWorld,
                          KitMatrix* a_pOut, uint32_t a_ui32OutCount);
// Skins the skin's vertices (x, y, z each) by up to four weighted skin matrices; normals
// (optional, both or neither) are turned by the same weights and made unit length again.
// False, writing nothing, when a weighted slot names a bone past a_ui32Matrices.
bool KitSkinVertices(const KitSkin* a_pSkin, const KitMatrix* a_pMatrices, uint32_t a_ui32Matrices,
                     const float* a_pPositions, const float* a_pNormals, float* a_pOutPositions, float* a_pOutNormals);
