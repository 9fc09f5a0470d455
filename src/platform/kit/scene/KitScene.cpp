/*
 * Creates, shares and frees the objects of a scene and keeps their bounds current. Materials and
 * geometries are reference counted, and their destroy functions give back one reference, freeing
 * the object with the last. An atomic holds a reference to its geometry and hangs on a frame
 * through a link, whose callback marks the world sphere dirty so that it is recomputed when next
 * asked for. A geometry lives in one memory block with its arrays and room for a mesh header, so
 * freeing it means telling block memory from separate allocations. A clump owns its atomics,
 * lights, cameras and frame tree and destroys them in an order that keeps links valid.
 */
#include "platform/kit/scene/KitScene.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/textures/KitTexture.h"

// ---------------------------------------------------------------- frame lists

bool KitFrameListReserve(KitFrameList* a_pList, int32_t a_i32Count) {
    // Short lists use the array inside the struct, so m_ppFrames may point into the list itself
    // and the list must stay where it is. An array from an earlier reserve is not freed here;
    // release the list first.
    a_pList->m_ppFrames = a_i32Count <= KitFrameList::kInline ? a_pList->m_apInline : new (std::nothrow) KitFrame*[a_i32Count];
    return a_pList->m_ppFrames != nullptr;
}

void KitFrameListRelease(KitFrameList* a_pList) {
    if (a_pList->m_ppFrames != a_pList->m_apInline) delete[] a_pList->m_ppFrames;
    a_pList->m_ppFrames = nullptr;
    a_pList->m_i32Count = 0;
}

// ---------------------------------------------------------------- materials

KitMaterial* KitMaterialCreate() {
    KitMaterial* pMaterial = new (std::nothrow) KitMaterial;
    if (pMaterial) KitLiveObjectMade(EKitLiveKind::Material);
    return pMaterial;
}

bool KitMaterialAddRef(KitMaterial* a_pMaterial) {
    // The counter has 16 bits: one more reference at 65535 would wrap it to 0. The caller holds no
    // reference when this returns false.
    if (a_pMaterial->m_ui16RefCount == UINT16_MAX) return false;
    ++a_pMaterial->m_ui16RefCount;
    return true;
}

void KitMaterialDestroy(KitMaterial* a_pMaterial) {
    if (!a_pMaterial || --a_pMaterial->m_ui16RefCount > 0) return;
    // The plugin data goes while the material still exists; an attached KitMatFx gives back its
    // own texture references here.
    a_pMaterial->m_Plugins.DestroyAll();
    KitTextureDestroy(a_pMaterial->m_pTexture);
    delete a_pMaterial;
    KitLiveObjectFreed(EKitLiveKind::Material);
}

void KitMaterialSetTexture(KitMaterial* a_pMaterial, KitTexture* a_pTexture) {
    // No reference is added, so the caller hands over one of its own, unlike with
    // KitMatFxReplaceTexture. The old reference goes first, so setting the texture already held
    // needs a further reference in hand.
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
    // Only the first m_i32Count entries hold references; reserved space beyond them may never have
    // been written.
    for (int32_t i = 0; i < a_pList->m_i32Count; ++i) KitMaterialDestroy(a_pList->m_ppMaterials[i]);
    if (a_pList->m_ppMaterials != a_pList->m_apInline) delete[] a_pList->m_ppMaterials;
    a_pList->m_ppMaterials = nullptr;
    a_pList->m_i32Count = 0;
    a_pList->m_i32Space = 0;
}

// ---------------------------------------------------------------- meshes and native data

namespace {

size_t MeshHeaderBytes(uint32_t a_ui32MeshCount, uint32_t a_ui32TotalIndices, bool a_bIndices) {
    // The block holds the header, the meshes and, if asked for, 16-bit indices: 2 meshes with 300
    // indices need 600 bytes behind the two mesh records.
    return sizeof(KitMeshHeader) + size_t(a_ui32MeshCount) * sizeof(KitMesh) +
           (a_bIndices ? size_t(a_ui32TotalIndices) * sizeof(uint16_t) : 0);
}

KitMeshHeader* MeshHeaderIn(uint8_t* a_pBlock, uint32_t a_ui32MeshCount, uint32_t a_ui32TotalIndices) {
    // The records are constructed in raw memory that the caller has sized with MeshHeaderBytes.
    // The index area behind the meshes is not initialised.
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
    // The geometry's built-in room serves one header at a time, and only if the meshes and indices
    // fit. Without index storage the index count does not matter. Anything else gets a block of
    // its own.
    bool bFits = a_pGeometry->m_pMeshRoom && !a_pGeometry->m_bMeshRoomUsed &&
                 a_ui32MeshCount <= KitGeometry::kRoomMeshes &&
                 (!a_bIndices || a_ui32TotalIndices <= a_pGeometry->m_ui32MeshRoomIndices);
    if (!bFits) return KitMeshHeaderCreate(a_ui32MeshCount, a_ui32TotalIndices, a_bIndices);
    a_pGeometry->m_bMeshRoomUsed = true;
    return MeshHeaderIn(a_pGeometry->m_pMeshRoom, a_ui32MeshCount, a_ui32TotalIndices);
}

void KitGeometryDestroyMeshHeader(KitGeometry* a_pGeometry, KitMeshHeader* a_pHeader) {
    // The address tells where the header came from. One in the built-in room is part of the
    // geometry's block and must not be freed, so the room is only marked free again.
    if (a_pHeader && reinterpret_cast<uint8_t*>(a_pHeader) == a_pGeometry->m_pMeshRoom)
        a_pGeometry->m_bMeshRoomUsed = false;
    else
        KitMeshHeaderDestroy(a_pHeader);
}

// The header sits at the start of a byte array, so it is released as one; the meshes and indices
// go with it.
void KitMeshHeaderDestroy(KitMeshHeader* a_pHeader) { delete[] reinterpret_cast<uint8_t*>(a_pHeader); }

uint32_t KitNextMeshSerial() {
    // The atomic increment gives concurrent callers different numbers. The first serial is 1, and
    // the count wraps after 32 bits.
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
    delete[] a_pData->m_pMeshes;
    delete a_pData;
}

// ---------------------------------------------------------------- geometries

uint32_t KitGeometryTexCoordSets(uint32_t a_ui32Format) {
    // Bits 16 to 23 hold an explicit count, which wins over the flags: 0x00030000 gives 3 sets.
    // Only when they are zero do the two texture flags decide.
    uint32_t ui32Sets = (a_ui32Format >> 16) & 0xFF;
    if (ui32Sets) return ui32Sets;
    if (a_ui32Format & KIT_GEOMETRY_TEXTURED2) return 2;
    return (a_ui32Format & KIT_GEOMETRY_TEXTURED) ? 1 : 0;
}

namespace {

// Rounds the size up to a multiple of 16, so 200 bytes would become 208. The arrays start at this
// offset in the block.
constexpr size_t kGeometryHead = (sizeof(KitGeometry) + 15) & ~size_t(15);

size_t PositionFloats(const KitGeometry* a_pGeometry) {
    size_t floats = size_t(a_pGeometry->m_i32Vertices) * 3;
    return (a_pGeometry->m_ui32Format & KIT_GEOMETRY_NORMALS) ? 2 * floats : floats;
}

void SetPositions(KitGeometry* a_pGeometry, KitMorphTarget& a_Target, float* a_pPositions) {
    // Normals follow the positions in the same allocation, so m_pNormals must never be freed by
    // itself. For 10 vertices they begin 30 floats in.
    a_Target.m_pPositions = a_pPositions;
    if (a_pGeometry->m_ui32Format & KIT_GEOMETRY_NORMALS) a_Target.m_pNormals = a_pPositions + size_t(a_pGeometry->m_i32Vertices) * 3;
}

}  // namespace

KitGeometry* KitGeometryCreate(int32_t a_i32Vertices, int32_t a_i32Triangles, uint32_t a_ui32Format,
                               bool a_bTrianglesFilled) {
    uint32_t ui32Sets = KitGeometryTexCoordSets(a_ui32Format);
    if (a_i32Vertices < 0 || a_i32Vertices > kKitMaxVertices || a_i32Triangles < 0 || ui32Sets > kKitMaxTexCoordSets)
        return nullptr;
    // Native geometry and geometry without vertices get no arrays at all. The triangle count is
    // still recorded, so m_pTriangles can be null while m_i32Triangles is not zero.
    bool bArrays = !(a_ui32Format & KIT_GEOMETRY_NATIVE) && a_i32Vertices > 0;
    // One block: the geometry, then colours, coordinates, triangles and the first target's
    // positions (and normals). Every part's size is a multiple of 4 bytes.
    size_t colours = bArrays && (a_ui32Format & KIT_GEOMETRY_PRELIT) ? size_t(a_i32Vertices) * 4 : 0;
    // Each set takes two floats per vertex. With 100 vertices, 2 sets, colours and normals, the
    // parts are 400 bytes of colours, 1600 of coordinates and 2400 of positions and normals.
    size_t coords = bArrays ? size_t(ui32Sets) * a_i32Vertices * 8 : 0;
    size_t triangles = bArrays ? size_t(a_i32Triangles) * sizeof(KitTriangle) : 0;
    size_t positions = bArrays ? size_t(a_i32Vertices) * 12 * ((a_ui32Format & KIT_GEOMETRY_NORMALS) ? 2 : 1) : 0;
    // Then room for the usual mesh header: a few meshes and three indices per triangle.
    size_t room = (kGeometryHead + colours + coords + triangles + positions + 15) & ~size_t(15);
    uint32_t ui32RoomIndices = bArrays ? uint32_t(a_i32Triangles) * 3 : 0;
    size_t roomBytes = MeshHeaderBytes(KitGeometry::kRoomMeshes, ui32RoomIndices, true);
    uint8_t* pBlock = new (std::nothrow) uint8_t[room + roomBytes];
    if (!pBlock) return nullptr;
    // The object is constructed at the start of a byte array, which is why KitGeometryDestroy runs
    // the destructor by hand and deletes bytes.
    KitGeometry* pGeometry = new (pBlock) KitGeometry;
    KitLiveObjectMade(EKitLiveKind::Geometry);
    pGeometry->m_i32Vertices = a_i32Vertices;
    pGeometry->m_i32Triangles = a_i32Triangles;
    pGeometry->m_ui32TexCoordSets = ui32Sets;
    // The texture flag is set again from the number of sets, so both agree. Format 0x00030000 ends
    // up with KIT_GEOMETRY_TEXTURED2, while its count bits are masked off and live on in
    // m_ui32TexCoordSets.
    pGeometry->m_ui32Format = (a_ui32Format & 0x0F00007Bu) |
                              (ui32Sets == 1 ? uint32_t(KIT_GEOMETRY_TEXTURED) : ui32Sets >= 2 ? uint32_t(KIT_GEOMETRY_TEXTURED2) : 0u);
    pGeometry->m_pMorphTargets = &pGeometry->m_FirstTarget;
    pGeometry->m_i32MorphTargets = 1;
    if (bArrays) {
        // The pointer advances in the same order in which the sizes were added up; a part of size
        // 0 leaves it in place.
        uint8_t* p = pBlock + kGeometryHead;
        if (colours) pGeometry->m_pColours = p;
        p += colours;
        for (uint32_t i = 0; i < ui32Sets; ++i, p += size_t(a_i32Vertices) * 8)
            pGeometry->m_apTexCoords[i] = reinterpret_cast<float*>(p);
        if (a_i32Triangles) {
            pGeometry->m_pTriangles = reinterpret_cast<KitTriangle*>(p);
            // With a_bTrianglesFilled the caller undertakes to write every triangle, and until
            // then they are uninitialised.
            if (!a_bTrianglesFilled)
                for (int32_t i = 0; i < a_i32Triangles; ++i) pGeometry->m_pTriangles[i] = KitTriangle{{0, 0, 0}, 0xFFFF};
        }
        p += triangles;
        // Remembered so that KitGeometryDestroy can tell these positions from arrays made by
        // KitMorphTargetMakeArrays.
        pGeometry->m_pBlockPositions = reinterpret_cast<float*>(p);
        SetPositions(pGeometry, pGeometry->m_FirstTarget, pGeometry->m_pBlockPositions);
    }
    pGeometry->m_pMeshRoom = pBlock + room;
    pGeometry->m_ui32MeshRoomIndices = ui32RoomIndices;
    return pGeometry;
}

bool KitGeometryAddMorphTargets(KitGeometry* a_pGeometry, int32_t a_i32Count) {
    // The count only grows; asking for fewer targets succeeds and changes nothing.
    if (a_i32Count <= a_pGeometry->m_i32MorphTargets) return true;
    KitMorphTarget* pTargets = new (std::nothrow) KitMorphTarget[a_i32Count];
    if (!pTargets) return false;
    // The position pointers move over while their arrays stay where they are. Pointers to the old
    // target records are no longer valid afterwards, even those to target 0 once the embedded
    // record has been replaced.
    for (int32_t i = 0; i < a_pGeometry->m_i32MorphTargets; ++i) pTargets[i] = a_pGeometry->m_pMorphTargets[i];
    if (a_pGeometry->m_pMorphTargets != &a_pGeometry->m_FirstTarget) delete[] a_pGeometry->m_pMorphTargets;
    a_pGeometry->m_pMorphTargets = pTargets;
    a_pGeometry->m_i32MorphTargets = a_i32Count;
    return true;
}

bool KitMorphTargetMakeArrays(KitGeometry* a_pGeometry, int32_t a_i32Index) {
    // The index must lie below m_i32MorphTargets. A target that already has positions is left
    // alone, so calling this again is harmless.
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
        // Positions inside the geometry's block go with the block; only separately allocated ones
        // are deleted here.
        if (pPositions != a_pGeometry->m_pBlockPositions) delete[] pPositions;
    }
    if (a_pGeometry->m_pMorphTargets != &a_pGeometry->m_FirstTarget) delete[] a_pGeometry->m_pMorphTargets;
    KitGeometryReleaseInstance(a_pGeometry);
    KitMaterialListClear(&a_pGeometry->m_Materials);
    // This compares against the geometry's room, so it has to run before the block is released.
    KitGeometryDestroyMeshHeader(a_pGeometry, a_pGeometry->m_pMeshHeader);
    KitNativeDataDestroy(a_pGeometry->m_pNative);
    a_pGeometry->~KitGeometry();
    delete[] reinterpret_cast<uint8_t*>(a_pGeometry);
    KitLiveObjectFreed(EKitLiveKind::Geometry);
}

// ---------------------------------------------------------------- atomics, lights, cameras, clumps

KitAtomic* KitAtomicCreate() {
    KitAtomic* pAtomic = new (std::nothrow) KitAtomic;
    if (!pAtomic) return nullptr;
    KitLiveObjectMade(EKitLiveKind::Atomic);
    // The callback also identifies the owner as an atomic when KitFrameDestroyHierarchy has to
    // clear m_pFrame.
    KitObjectLinkInit(&pAtomic->m_FrameLink, pAtomic, KitAtomicFrameSync);
    return pAtomic;
}

bool KitAtomicSetGeometry(KitAtomic* a_pAtomic, KitGeometry* a_pGeometry) {
    // The new reference is taken before the old one is given back, so setting the same geometry
    // again cannot free it. On failure the atomic keeps its old geometry.
    if (a_pGeometry && !KitGeometryAddRef(a_pGeometry)) return false;
    KitGeometryDestroy(a_pAtomic->m_pGeometry);
    a_pAtomic->m_pGeometry = a_pGeometry;
    // The local sphere comes from morph target 0. With a null geometry the previous sphere stays.
    if (a_pGeometry && a_pGeometry->m_i32MorphTargets > 0)
        for (int i = 0; i < 4; ++i) a_pAtomic->m_afBoundingSphere[i] = a_pGeometry->m_pMorphTargets[0].m_afSphere[i];
    a_pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
    return true;
}

void KitAtomicDestroy(KitAtomic* a_pAtomic) {
    if (!a_pAtomic) return;
    // The frame's list must not keep a link into freed memory. The frame itself is not destroyed.
    KitFrameDetachObject(&a_pAtomic->m_FrameLink);
    KitAtomicReleaseSkinInstance(a_pAtomic);
    a_pAtomic->m_Plugins.DestroyAll();
    KitGeometryDestroy(a_pAtomic->m_pGeometry);
    delete a_pAtomic;
    KitLiveObjectFreed(EKitLiveKind::Atomic);
}

void KitAtomicFrameSync(void* a_pAtomic) {
    // Nothing is computed during a sync; KitAtomicGetWorldBoundingSphere does the work if someone
    // asks.
    static_cast<KitAtomic*>(a_pAtomic)->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
}

void KitAtomicSetFrame(KitAtomic* a_pAtomic, KitFrame* a_pFrame) {
    KitFrameDetachObject(&a_pAtomic->m_FrameLink);
    a_pAtomic->m_pFrame = a_pFrame;
    if (a_pFrame) KitFrameAttachObject(a_pFrame, &a_pAtomic->m_FrameLink);
    // Attaching already runs the callback that sets this bit, but with a null frame nothing is
    // attached and it has to be set here.
    a_pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
}

KitAtomic* KitAtomicClone(const KitAtomic* a_pAtomic) {
    if (!a_pAtomic) return nullptr;
    KitAtomic* pClone = KitAtomicCreate();
    if (!pClone) return nullptr;
    // The clone shares the geometry by reference. The frame and the plugin data are not carried
    // over.
    if (!KitAtomicSetGeometry(pClone, a_pAtomic->m_pGeometry)) {
        KitAtomicDestroy(pClone);
        return nullptr;
    }
    pClone->m_ui8Flags = a_pAtomic->m_ui8Flags;
    pClone->m_ui32PipelineId = a_pAtomic->m_ui32PipelineId;
    pClone->m_ui32PipelineData = a_pAtomic->m_ui32PipelineData;
    pClone->m_ui32InterpolatorFlags = a_pAtomic->m_ui32InterpolatorFlags;
    pClone->m_pfnRender = a_pAtomic->m_pfnRender;
    // Repeated after KitAtomicSetGeometry, which took the sphere from the geometry, because the
    // source atomic's sphere may differ.
    for (int i = 0; i < 4; ++i) pClone->m_afBoundingSphere[i] = a_pAtomic->m_afBoundingSphere[i];
    return pClone;
}

KitAtomic* KitAtomicRender(KitAtomic* a_pAtomic) {
    if (!a_pAtomic) return nullptr;
    return a_pAtomic->m_pfnRender ? a_pAtomic->m_pfnRender(a_pAtomic) : KitAtomicDefaultRender(a_pAtomic);
}

void KitAtomicSetRenderCallBack(KitAtomic* a_pAtomic, KitAtomic* (*a_pfnRender)(KitAtomic*)) {
    a_pAtomic->m_pfnRender = a_pfnRender;
}

const float* KitAtomicGetWorldBoundingSphere(KitAtomic* a_pAtomic) {
    KitFrame* pFrame = a_pAtomic->m_pFrame;
    // The atomic's own bit is set by the callback, which runs only when the hierarchy is
    // synchronised. The frame bits are tested as well, so a move since then is noticed.
    bool bDirty = (a_pAtomic->m_ui8Private & KIT_ATOMIC_WORLD_BOUNDS_DIRTY) ||
                  (pFrame && ((pFrame->m_pRoot->m_ui8Private & KIT_FRAME_HIERARCHY_OBJECTS) ||
                              (pFrame->m_ui8Private & KIT_FRAME_SUBTREE_OBJECTS)));
    if (!bDirty) return a_pAtomic->m_afWorldBoundingSphere;
    const float* pLocal = a_pAtomic->m_afBoundingSphere;
    float* pWorld = a_pAtomic->m_afWorldBoundingSphere;
    if (!pFrame) {
        for (int i = 0; i < 4; ++i) pWorld[i] = pLocal[i];
    } else {
        const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
        KitMatrixTransformPoint(pLtm, pLocal, pWorld);
        // The radius grows with the longest axis of a scaled matrix.
        float fScale = 1.0f;
        // Orthonormal axes have length 1, so the square roots are skipped. For axis lengths 1, 2
        // and 3 the scale is 3, and a radius of 5 becomes 15.
        if ((pLtm->m_ui32Flags & KIT_MATRIX_ORTHONORMAL) != KIT_MATRIX_ORTHONORMAL) {
            fScale = 0.0f;
            for (const float* pAxis : {pLtm->m_afRight, pLtm->m_afUp, pLtm->m_afAt}) {
                float fLength = std::sqrt(pAxis[0] * pAxis[0] + pAxis[1] * pAxis[1] + pAxis[2] * pAxis[2]);
                if (fLength > fScale) fScale = fLength;
            }
        }
        pWorld[3] = pLocal[3] * fScale;
    }
    // Only the atomic's own bit is cleared. While the frame bits wait for KitFrameSyncHierarchy,
    // every call computes the sphere again.
    a_pAtomic->m_ui8Private &= ~KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
    return pWorld;
}

void KitAtomicUpdateMorph(KitAtomic* a_pAtomic) {
    KitGeometry* pGeometry = a_pAtomic->m_pGeometry;
    // Copies the sphere of target 0 again, for use after that target has changed; the world sphere
    // follows on the next request.
    if (pGeometry && pGeometry->m_i32MorphTargets > 0)
        for (int i = 0; i < 4; ++i) a_pAtomic->m_afBoundingSphere[i] = pGeometry->m_pMorphTargets[0].m_afSphere[i];
    a_pAtomic->m_ui32InterpolatorFlags &= ~uint32_t(KIT_INTERPOLATOR_SPHERE_DIRTY);
    a_pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
}

bool KitGeometryLock(KitGeometry* a_pGeometry, uint32_t a_ui32What) {
    if (!a_pGeometry || a_pGeometry->m_pNative) return false;
    // Zero stands for everything, and further locks add their bits to those already set.
    a_pGeometry->m_ui32Locked |= a_ui32What ? a_ui32What : uint32_t(KIT_GEOMETRY_LOCK_ALL);
    return true;
}

bool KitGeometryUnlock(KitGeometry* a_pGeometry) {
    if (!a_pGeometry) return false;
    // Locks are not counted: one unlock ends them all. Releasing the instance here means edits to
    // the arrays belong before this call.
    a_pGeometry->m_ui32Locked = 0;
    KitGeometryReleaseInstance(a_pGeometry);
    return true;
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
    // The comparison is exact, so 0.5, 0.5, 0.5 is grey but the smallest difference between
    // channels is not.
    a_pLight->m_bGrey = a_fRed == a_fGreen && a_fGreen == a_fBlue;
}

void KitLightDestroy(KitLight* a_pLight) {
    if (!a_pLight) return;
    a_pLight->m_Plugins.DestroyAll();
    delete a_pLight;
}

KitClump* KitClumpCreate() { return new (std::nothrow) KitClump; }

bool KitClumpReserveGeometries(KitClump* a_pClump, int32_t a_i32Count) {
    // As with the frame lists, small counts use the array in the clump, and an earlier allocation
    // is not freed here.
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
    // The head moves on before the atomic is destroyed, because its m_pNext is gone afterwards.
    // The frames still exist at this point, so each atomic can unlink itself from its own.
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
    // These are the clump's own references; a geometry that an atomic elsewhere still uses
    // survives.
    for (int32_t i = 0; i < a_pClump->m_i32Geometries; ++i) KitGeometryDestroy(a_pClump->m_ppGeometries[i]);
    if (a_pClump->m_ppGeometries != a_pClump->m_apInlineGeometries) delete[] a_pClump->m_ppGeometries;
    // The frame tree goes last, after the objects that may hang on it.
    KitFrameDestroyHierarchy(a_pClump->m_pFrame);
    delete a_pClump;
}
