#include "platform/kit/KitScene.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/kit/KitTexture.h"

// ---------------------------------------------------------------- frames

KitFrame* KitFrameCreate() { return new (std::nothrow) KitFrame; }

void KitFrameRemoveChild(KitFrame* a_pChild) {
    KitFrame* pParent = a_pChild->m_pParent;
    if (!pParent) return;
    for (KitFrame** ppLink = &pParent->m_pChild; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink == a_pChild) {
            *ppLink = a_pChild->m_pNext;
            break;
        }
    }
    a_pChild->m_pParent = nullptr;
    a_pChild->m_pNext = nullptr;
}

void KitFrameAddChild(KitFrame* a_pParent, KitFrame* a_pChild) {
    KitFrameRemoveChild(a_pChild);
    a_pChild->m_pParent = a_pParent;
    a_pChild->m_pNext = a_pParent->m_pChild;
    a_pParent->m_pChild = a_pChild;
}

void KitFrameDestroyHierarchy(KitFrame* a_pRoot) {
    if (!a_pRoot) return;
    KitFrameRemoveChild(a_pRoot);
    // Walks down without recursion, so that a deep chain cannot exhaust the stack.
    KitFrame* pFrame = a_pRoot;
    while (pFrame) {
        if (pFrame->m_pChild) {
            pFrame = pFrame->m_pChild;
            continue;
        }
        KitFrame* pParent = pFrame->m_pParent;
        if (pParent) pParent->m_pChild = pFrame->m_pNext;
        pFrame->m_Plugins.DestroyAll();
        delete pFrame;
        pFrame = pParent;
    }
}

uint32_t KitFrameCount(const KitFrame* a_pRoot) {
    uint32_t ui32Count = 0;
    const KitFrame* pFrame = a_pRoot;
    while (pFrame) {
        ++ui32Count;
        if (pFrame->m_pChild) {
            pFrame = pFrame->m_pChild;
            continue;
        }
        while (pFrame && pFrame != a_pRoot && !pFrame->m_pNext) pFrame = pFrame->m_pParent;
        pFrame = (pFrame && pFrame != a_pRoot) ? pFrame->m_pNext : nullptr;
    }
    return ui32Count;
}

bool KitFrameListReserve(KitFrameList* a_pList, int32_t a_i32Count) {
    a_pList->m_ppFrames = a_i32Count <= KitFrameList::kInline ? a_pList->m_apInline : new (std::nothrow) KitFrame*[a_i32Count];
    return a_pList->m_ppFrames != nullptr;
}

void KitFrameListRelease(KitFrameList* a_pList) {
    if (a_pList->m_ppFrames != a_pList->m_apInline) delete[] a_pList->m_ppFrames;
    a_pList->m_ppFrames = nullptr;
    a_pList->m_i32Count = 0;
}

// ---------------------------------------------------------------- materials

KitMaterial* KitMaterialCreate() { return new (std::nothrow) KitMaterial; }

bool KitMaterialAddRef(KitMaterial* a_pMaterial) {
    if (a_pMaterial->m_ui16RefCount == UINT16_MAX) return false;
    ++a_pMaterial->m_ui16RefCount;
    return true;
}

void KitMaterialDestroy(KitMaterial* a_pMaterial) {
    if (!a_pMaterial || --a_pMaterial->m_ui16RefCount > 0) return;
    a_pMaterial->m_Plugins.DestroyAll();
    KitTextureDestroy(a_pMaterial->m_pTexture);
    delete a_pMaterial;
}

void KitMaterialSetTexture(KitMaterial* a_pMaterial, KitTexture* a_pTexture) {
    if (a_pMaterial->m_pTexture) KitTextureDestroy(a_pMaterial->m_pTexture);
    a_pMaterial->m_pTexture = a_pTexture;
}

bool KitMaterialListReserve(KitMaterialList* a_pList, int32_t a_i32Count) {
    a_pList->m_ppMaterials = a_i32Count <= KitMaterialList::kInline ? a_pList->m_apInline
                                                                      : new (std::nothrow) KitMaterial*[a_i32Count];
    if (!a_pList->m_ppMaterials) return false;
    a_pList->m_i32Space = a_i32Count;
    return true;
}

void KitMaterialListClear(KitMaterialList* a_pList) {
    for (int32_t i = 0; i < a_pList->m_i32Count; ++i) KitMaterialDestroy(a_pList->m_ppMaterials[i]);
    if (a_pList->m_ppMaterials != a_pList->m_apInline) delete[] a_pList->m_ppMaterials;
    a_pList->m_ppMaterials = nullptr;
    a_pList->m_i32Count = 0;
    a_pList->m_i32Space = 0;
}

// ---------------------------------------------------------------- meshes and native data

namespace {

size_t MeshHeaderBytes(uint32_t a_ui32MeshCount, uint32_t a_ui32TotalIndices, bool a_bIndices) {
    return sizeof(KitMeshHeader) + size_t(a_ui32MeshCount) * sizeof(KitMesh) +
           (a_bIndices ? size_t(a_ui32TotalIndices) * sizeof(uint16_t) : 0);
}

KitMeshHeader* MeshHeaderIn(uint8_t* a_pBlock, uint32_t a_ui32MeshCount, uint32_t a_ui32TotalIndices) {
    KitMeshHeader* pHeader = new (a_pBlock) KitMeshHeader;
    pHeader->m_ui32MeshCount = a_ui32MeshCount;
    pHeader->m_ui32TotalIndices = a_ui32TotalIndices;
    pHeader->m_pMeshes = reinterpret_cast<KitMesh*>(a_pBlock + sizeof(KitMeshHeader));
    for (uint32_t i = 0; i < a_ui32MeshCount; ++i) new (&pHeader->m_pMeshes[i]) KitMesh;
    return pHeader;
}

}  // namespace

KitMeshHeader* KitMeshHeaderCreate(uint32_t a_ui32MeshCount, uint32_t a_ui32TotalIndices, bool a_bIndices) {
    uint8_t* pBlock = new (std::nothrow) uint8_t[MeshHeaderBytes(a_ui32MeshCount, a_ui32TotalIndices, a_bIndices)];
    return pBlock ? MeshHeaderIn(pBlock, a_ui32MeshCount, a_ui32TotalIndices) : nullptr;
}

KitMeshHeader* KitGeometryCreateMeshHeader(KitGeometry* a_pGeometry, uint32_t a_ui32MeshCount,
                                           uint32_t a_ui32TotalIndices, bool a_bIndices) {
    bool bFits = a_pGeometry->m_pMeshRoom && !a_pGeometry->m_bMeshRoomUsed &&
                 a_ui32MeshCount <= KitGeometry::kRoomMeshes &&
                 (!a_bIndices || a_ui32TotalIndices <= a_pGeometry->m_ui32MeshRoomIndices);
    if (!bFits) return KitMeshHeaderCreate(a_ui32MeshCount, a_ui32TotalIndices, a_bIndices);
    a_pGeometry->m_bMeshRoomUsed = true;
    return MeshHeaderIn(a_pGeometry->m_pMeshRoom, a_ui32MeshCount, a_ui32TotalIndices);
}

void KitGeometryDestroyMeshHeader(KitGeometry* a_pGeometry, KitMeshHeader* a_pHeader) {
    if (a_pHeader && reinterpret_cast<uint8_t*>(a_pHeader) == a_pGeometry->m_pMeshRoom)
        a_pGeometry->m_bMeshRoomUsed = false;
    else
        KitMeshHeaderDestroy(a_pHeader);
}

void KitMeshHeaderDestroy(KitMeshHeader* a_pHeader) { delete[] reinterpret_cast<uint8_t*>(a_pHeader); }

uint32_t KitNextMeshSerial() {
    static std::atomic<uint32_t> s_ui32Serial{0};
    return ++s_ui32Serial;
}

void KitNativeDataDestroy(KitNativeData* a_pData) {
    if (!a_pData) return;
    delete[] a_pData->m_pHeaderImage;
    delete[] a_pData->m_pDeclaration;
    delete[] a_pData->m_pIndices;
    delete[] a_pData->m_apStreamData[0];
    delete[] a_pData->m_apStreamData[1];
    delete a_pData;
}

// ---------------------------------------------------------------- geometries

uint32_t KitGeometryTexCoordSets(uint32_t a_ui32Format) {
    uint32_t ui32Sets = (a_ui32Format >> 16) & 0xFF;
    if (ui32Sets) return ui32Sets;
    if (a_ui32Format & KIT_GEOMETRY_TEXTURED2) return 2;
    return (a_ui32Format & KIT_GEOMETRY_TEXTURED) ? 1 : 0;
}

namespace {

constexpr size_t kGeometryHead = (sizeof(KitGeometry) + 15) & ~size_t(15);

size_t PositionFloats(const KitGeometry* a_pGeometry) {
    size_t floats = size_t(a_pGeometry->m_i32Vertices) * 3;
    return (a_pGeometry->m_ui32Format & KIT_GEOMETRY_NORMALS) ? 2 * floats : floats;
}

void SetPositions(KitGeometry* a_pGeometry, KitMorphTarget& a_Target, float* a_pPositions) {
    a_Target.m_pPositions = a_pPositions;
    if (a_pGeometry->m_ui32Format & KIT_GEOMETRY_NORMALS) a_Target.m_pNormals = a_pPositions + size_t(a_pGeometry->m_i32Vertices) * 3;
}

}  // namespace

KitGeometry* KitGeometryCreate(int32_t a_i32Vertices, int32_t a_i32Triangles, uint32_t a_ui32Format,
                               bool a_bTrianglesFilled) {
    uint32_t ui32Sets = KitGeometryTexCoordSets(a_ui32Format);
    if (a_i32Vertices < 0 || a_i32Vertices > kKitMaxVertices || a_i32Triangles < 0 || ui32Sets > kKitMaxTexCoordSets)
        return nullptr;
    bool bArrays = !(a_ui32Format & KIT_GEOMETRY_NATIVE) && a_i32Vertices > 0;
    // One block: the geometry, then colours, coordinates, triangles and the first target's
    // positions (and normals). Every part's size is a multiple of 4 bytes.
    size_t colours = bArrays && (a_ui32Format & KIT_GEOMETRY_PRELIT) ? size_t(a_i32Vertices) * 4 : 0;
    size_t coords = bArrays ? size_t(ui32Sets) * a_i32Vertices * 8 : 0;
    size_t triangles = bArrays ? size_t(a_i32Triangles) * sizeof(KitTriangle) : 0;
    size_t positions = bArrays ? size_t(a_i32Vertices) * 12 * ((a_ui32Format & KIT_GEOMETRY_NORMALS) ? 2 : 1) : 0;
    // Then room for the usual mesh header: a few meshes and three indices per triangle.
    size_t room = (kGeometryHead + colours + coords + triangles + positions + 15) & ~size_t(15);
    uint32_t ui32RoomIndices = bArrays ? uint32_t(a_i32Triangles) * 3 : 0;
    size_t roomBytes = MeshHeaderBytes(KitGeometry::kRoomMeshes, ui32RoomIndices, true);
    uint8_t* pBlock = new (std::nothrow) uint8_t[room + roomBytes];
    if (!pBlock) return nullptr;
    KitGeometry* pGeometry = new (pBlock) KitGeometry;
    pGeometry->m_i32Vertices = a_i32Vertices;
    pGeometry->m_i32Triangles = a_i32Triangles;
    pGeometry->m_ui32TexCoordSets = ui32Sets;
    pGeometry->m_ui32Format = (a_ui32Format & 0x0F00007Bu) |
                              (ui32Sets == 1 ? uint32_t(KIT_GEOMETRY_TEXTURED) : ui32Sets >= 2 ? uint32_t(KIT_GEOMETRY_TEXTURED2) : 0u);
    pGeometry->m_pMorphTargets = &pGeometry->m_FirstTarget;
    pGeometry->m_i32MorphTargets = 1;
    if (bArrays) {
        uint8_t* p = pBlock + kGeometryHead;
        if (colours) pGeometry->m_pColours = p;
        p += colours;
        for (uint32_t i = 0; i < ui32Sets; ++i, p += size_t(a_i32Vertices) * 8)
            pGeometry->m_apTexCoords[i] = reinterpret_cast<float*>(p);
        if (a_i32Triangles) {
            pGeometry->m_pTriangles = reinterpret_cast<KitTriangle*>(p);
            if (!a_bTrianglesFilled)
                for (int32_t i = 0; i < a_i32Triangles; ++i) pGeometry->m_pTriangles[i] = KitTriangle{{0, 0, 0}, 0xFFFF};
        }
        p += triangles;
        pGeometry->m_pBlockPositions = reinterpret_cast<float*>(p);
        SetPositions(pGeometry, pGeometry->m_FirstTarget, pGeometry->m_pBlockPositions);
    }
    pGeometry->m_pMeshRoom = pBlock + room;
    pGeometry->m_ui32MeshRoomIndices = ui32RoomIndices;
    return pGeometry;
}

bool KitGeometryAddMorphTargets(KitGeometry* a_pGeometry, int32_t a_i32Count) {
    if (a_i32Count <= a_pGeometry->m_i32MorphTargets) return true;
    KitMorphTarget* pTargets = new (std::nothrow) KitMorphTarget[a_i32Count];
    if (!pTargets) return false;
    for (int32_t i = 0; i < a_pGeometry->m_i32MorphTargets; ++i) pTargets[i] = a_pGeometry->m_pMorphTargets[i];
    if (a_pGeometry->m_pMorphTargets != &a_pGeometry->m_FirstTarget) delete[] a_pGeometry->m_pMorphTargets;
    a_pGeometry->m_pMorphTargets = pTargets;
    a_pGeometry->m_i32MorphTargets = a_i32Count;
    return true;
}

bool KitMorphTargetMakeArrays(KitGeometry* a_pGeometry, int32_t a_i32Index) {
    KitMorphTarget& target = a_pGeometry->m_pMorphTargets[a_i32Index];
    if (target.m_pPositions) return true;
    float* pPositions = new (std::nothrow) float[PositionFloats(a_pGeometry)];
    if (!pPositions) return false;
    SetPositions(a_pGeometry, target, pPositions);
    return true;
}

bool KitGeometryAddRef(KitGeometry* a_pGeometry) {
    if (a_pGeometry->m_ui16RefCount == UINT16_MAX) return false;
    ++a_pGeometry->m_ui16RefCount;
    return true;
}

void KitGeometryDestroy(KitGeometry* a_pGeometry) {
    if (!a_pGeometry || --a_pGeometry->m_ui16RefCount > 0) return;
    a_pGeometry->m_Plugins.DestroyAll();
    for (int32_t i = 0; i < a_pGeometry->m_i32MorphTargets; ++i) {
        float* pPositions = a_pGeometry->m_pMorphTargets[i].m_pPositions;
        if (pPositions != a_pGeometry->m_pBlockPositions) delete[] pPositions;
    }
    if (a_pGeometry->m_pMorphTargets != &a_pGeometry->m_FirstTarget) delete[] a_pGeometry->m_pMorphTargets;
    KitMaterialListClear(&a_pGeometry->m_Materials);
    KitGeometryDestroyMeshHeader(a_pGeometry, a_pGeometry->m_pMeshHeader);
    KitNativeDataDestroy(a_pGeometry->m_pNative);
    a_pGeometry->~KitGeometry();
    delete[] reinterpret_cast<uint8_t*>(a_pGeometry);
}

// ---------------------------------------------------------------- atomics, lights, cameras, clumps

KitAtomic* KitAtomicCreate() { return new (std::nothrow) KitAtomic; }

bool KitAtomicSetGeometry(KitAtomic* a_pAtomic, KitGeometry* a_pGeometry) {
    if (a_pGeometry && !KitGeometryAddRef(a_pGeometry)) return false;
    KitGeometryDestroy(a_pAtomic->m_pGeometry);
    a_pAtomic->m_pGeometry = a_pGeometry;
    return true;
}

void KitAtomicDestroy(KitAtomic* a_pAtomic) {
    if (!a_pAtomic) return;
    a_pAtomic->m_Plugins.DestroyAll();
    KitGeometryDestroy(a_pAtomic->m_pGeometry);
    delete a_pAtomic;
}

KitLight* KitLightCreate(uint16_t a_ui16Type) {
    KitLight* pLight = new (std::nothrow) KitLight;
    if (pLight) pLight->m_ui16Type = a_ui16Type;
    return pLight;
}

void KitLightSetColour(KitLight* a_pLight, float a_fRed, float a_fGreen, float a_fBlue) {
    a_pLight->m_afColour[0] = a_fRed;
    a_pLight->m_afColour[1] = a_fGreen;
    a_pLight->m_afColour[2] = a_fBlue;
    a_pLight->m_bGrey = a_fRed == a_fGreen && a_fGreen == a_fBlue;
}

void KitLightDestroy(KitLight* a_pLight) {
    if (!a_pLight) return;
    a_pLight->m_Plugins.DestroyAll();
    delete a_pLight;
}

KitCamera* KitCameraCreate() { return new (std::nothrow) KitCamera; }

void KitCameraDestroy(KitCamera* a_pCamera) {
    if (!a_pCamera) return;
    a_pCamera->m_Plugins.DestroyAll();
    delete a_pCamera;
}

KitClump* KitClumpCreate() { return new (std::nothrow) KitClump; }

bool KitClumpReserveGeometries(KitClump* a_pClump, int32_t a_i32Count) {
    a_pClump->m_ppGeometries = a_i32Count <= KitClump::kInlineGeometries ? a_pClump->m_apInlineGeometries
                                                                          : new (std::nothrow) KitGeometry*[a_i32Count];
    return a_pClump->m_ppGeometries != nullptr;
}

uint32_t KitClumpAtomicCount(const KitClump* a_pClump) {
    uint32_t ui32Count = 0;
    for (const KitAtomic* p = a_pClump->m_pAtomics; p; p = p->m_pNext) ++ui32Count;
    return ui32Count;
}

void KitClumpDestroy(KitClump* a_pClump) {
    if (!a_pClump) return;
    a_pClump->m_Plugins.DestroyAll();
    while (KitAtomic* p = a_pClump->m_pAtomics) {
        a_pClump->m_pAtomics = p->m_pNext;
        KitAtomicDestroy(p);
    }
    while (KitLight* p = a_pClump->m_pLights) {
        a_pClump->m_pLights = p->m_pNext;
        KitLightDestroy(p);
    }
    while (KitCamera* p = a_pClump->m_pCameras) {
        a_pClump->m_pCameras = p->m_pNext;
        KitCameraDestroy(p);
    }
    for (int32_t i = 0; i < a_pClump->m_i32Geometries; ++i) KitGeometryDestroy(a_pClump->m_ppGeometries[i]);
    if (a_pClump->m_ppGeometries != a_pClump->m_apInlineGeometries) delete[] a_pClump->m_ppGeometries;
    KitFrameDestroyHierarchy(a_pClump->m_pFrame);
    delete a_pClump;
}
