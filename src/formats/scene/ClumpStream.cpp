/*
 * Builds clumps, atomics, lights and cameras from a binary stream. ClumpStreamRead sets the order:
 * the counts, the frame list, the geometry list, then the members, which name frames and
 * geometries by index, and last the clump's extension chunk. The indices are resolved through a
 * ClumpParts that borrows the frame list and the clump's geometry array, so both must be filled
 * before a member is read. What has been read hangs on the clump as soon as it is complete, so a
 * failure part way is undone by destroying the clump. Readers answer null or false after a
 * failure, and callers pass that up.
 */
#include "formats/scene/ClumpStream.h"

#include <cstring>
#include <new>
#include <vector>

#include "formats/scene/FrameListStream.h"
#include "formats/scene/GeometryStream.h"
#include "formats/KitChildChunk.h"
#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// The field offsets used below stay within these sizes: the light's last field is the 16 bits at
// 22 of 24 bytes, the camera's the 32 bits at 28 of 32.
constexpr uint32_t kAtomicStructSize = 16;
constexpr uint32_t kLightStructSize = 24;
constexpr uint32_t kCameraStructSize = 32;
constexpr uint32_t kClumpStructSize = 12;

// What a clump's atomics may name.
struct ClumpParts {
    // Both pointers are borrowed: the frame list is a local of ClumpStreamRead, the geometry array
    // belongs to the clump. The count grows as geometries arrive, so an index below it names a
    // slot that is filled.
    const KitFrameList* m_pFrames = nullptr;
    KitGeometry** m_ppGeometries = nullptr;
    int32_t m_i32Geometries = 0;
};

// Reads the atomic's geometry chunk when on its own, else takes the clump's parts.
KitAtomic* ReadAtomic(BinStream* a_pStream, const ClumpParts* a_pParts) {
    uint8_t aui8Record[kAtomicStructSize];
    if (!kitfields::Struct(a_pStream, CHUNK_ATOMIC, aui8Record, sizeof(aui8Record))) return nullptr;
    KitAtomic* pAtomic = KitAtomicCreate();
    if (!pAtomic) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_ATOMIC, "no memory for an atomic");
        return nullptr;
    }
    // The flags are the single byte at offset 8; the rest of the record from 9 on is not looked
    // at.
    pAtomic->m_ui8Flags = aui8Record[8];
    bool bOk;
    if (a_pParts) {
        // As signed numbers, indices such as 0xFFFFFFFF turn into -1 and fail the range test
        // below, before either array is touched.
        int32_t i32Frame = int32_t(kitfields::Le32(aui8Record));
        int32_t i32Geometry = int32_t(kitfields::Le32(aui8Record + 4));
        bOk = i32Frame >= 0 && i32Frame < a_pParts->m_pFrames->m_i32Count && i32Geometry >= 0 &&
              i32Geometry < a_pParts->m_i32Geometries;
        if (!bOk) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_ATOMIC, "frame %d of %d or geometry %d of %d", i32Frame,
                          a_pParts->m_pFrames->m_i32Count, i32Geometry, a_pParts->m_i32Geometries);
        } else {
            KitAtomicSetFrame(pAtomic, a_pParts->m_pFrames->m_ppFrames[i32Frame]);
            bOk = KitAtomicSetGeometry(pAtomic, a_pParts->m_ppGeometries[i32Geometry]);
            if (!bOk) BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_ATOMIC, "geometry %d shared too often", i32Geometry);
        }
    } else {
        // Without a clump the two indices in the record are ignored, no frame is set, and the
        // geometry comes from the chunk that follows the struct.
        KitChildChunk chunk(a_pStream, CHUNK_GEOMETRY);
        KitGeometry* pGeometry = chunk.Found() ? GeometryStreamRead(a_pStream) : nullptr;
        bOk = pGeometry && chunk.Finish() && KitAtomicSetGeometry(pAtomic, pGeometry);
        KitGeometryDestroy(pGeometry);  // the atomic holds its own reference
    }
    // The right-to-render words are shared by the objects read, not kept per atomic. They are
    // cleared before the extension chunk so that an atomic without such words is not given those
    // of the object read before it; they are applied only once the whole extension has been read.
    if (bOk) {
        *KitRightToRenderWords() = KitRightToRender{};
        bOk = ExtensionChunkRead(KIT_KIND_ATOMIC, a_pStream, pAtomic) && KitApplyRightToRender(KIT_KIND_ATOMIC, pAtomic);
    }
    if (!bOk) {
        KitAtomicDestroy(pAtomic);
        return nullptr;
    }
    return pAtomic;
}

// True means the need is too large and the failure is already recorded, so callers just return.
// Checking a count against the bytes left keeps a corrupt count from causing a huge allocation.
bool Overflows(BinStream* a_pStream, uint64_t a_ui64Need, const char* a_szWhat) {
    if (a_ui64Need <= BinStreamRemaining(a_pStream)) return false;
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_CLUMP, "%s need %llu bytes, %llu left", a_szWhat,
                  static_cast<unsigned long long>(a_ui64Need),
                  static_cast<unsigned long long>(BinStreamRemaining(a_pStream)));
    return true;
}

// The clump keeps the geometries' references as they are read.
bool ReadGeometryList(BinStream* a_pStream, KitClump* a_pClump, ClumpParts* a_pParts) {
    KitChildChunk list(a_pStream, CHUNK_GEOMETRY_LIST);
    if (!list.Found()) return false;
    int32_t i32Count = 0;
    {
        // The count has a struct chunk of its own, which must be finished before the first
        // geometry chunk can be looked for.
        KitChildChunk header(a_pStream, CHUNK_STRUCT);
        if (!header.Found() || !kitfields::I32(a_pStream, &i32Count, CHUNK_GEOMETRY_LIST, "geometry count") ||
            !header.Finish())
            return false;
    }
    // Every geometry takes at least its header.
    if (i32Count < 0 || Overflows(a_pStream, uint64_t(i32Count) * kChunkHeaderSize, "the geometries")) {
        if (i32Count < 0) BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_GEOMETRY_LIST, "%d geometries", i32Count);
        return false;
    }
    if (!KitClumpReserveGeometries(a_pClump, i32Count)) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_GEOMETRY_LIST, "no memory for %d geometries", i32Count);
        return false;
    }
    // Taken after the reserve, which makes room for the full count; nothing below reserves again,
    // so the pointer stays good for the loop and for ReadMembers.
    a_pParts->m_ppGeometries = a_pClump->m_ppGeometries;
    for (int32_t i = 0; i < i32Count; ++i) {
        KitChildChunk chunk(a_pStream, CHUNK_GEOMETRY);
        KitGeometry* pGeometry = chunk.Found() ? GeometryStreamRead(a_pStream) : nullptr;
        if (pGeometry && !chunk.Finish()) {
            KitGeometryDestroy(pGeometry);
            pGeometry = nullptr;
        }
        if (!pGeometry) return false;
        // The clump's count moves with each pointer stored. If the third of five geometries fails,
        // the count is 2 and the clump that the caller destroys claims no unfilled slot.
        a_pParts->m_ppGeometries[a_pParts->m_i32Geometries++] = pGeometry;
        a_pClump->m_i32Geometries = a_pParts->m_i32Geometries;
    }
    return list.Finish();
}

// The frame index of a light or camera, in the struct before it.
bool ReadFrameIndex(BinStream* a_pStream, const KitFrameList* a_pFrames, KitFrame** a_ppFrame) {
    KitChildChunk chunk(a_pStream, CHUNK_STRUCT);
    int32_t i32Frame = 0;
    if (!chunk.Found() || !kitfields::I32(a_pStream, &i32Frame, CHUNK_CLUMP, "frame index") || !chunk.Finish())
        return false;
    // A light or camera must have a frame: -1 is refused here, though the frame list accepts it as
    // a parent.
    if (i32Frame < 0 || i32Frame >= a_pFrames->m_i32Count) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_CLUMP, "frame %d of %d", i32Frame, a_pFrames->m_i32Count);
        return false;
    }
    *a_ppFrame = a_pFrames->m_ppFrames[i32Frame];
    return true;
}

// Reads one object inside a child chunk of its own. The object counts only when its chunk also
// finishes; otherwise it is destroyed here, as no one else holds it yet.
template <class T>
T* ReadInChild(BinStream* a_pStream, uint32_t a_ui32Type, T* (*a_pfnRead)(BinStream*), void (*a_pfnDestroy)(T*)) {
    KitChildChunk chunk(a_pStream, a_ui32Type);
    T* pObject = chunk.Found() ? a_pfnRead(a_pStream) : nullptr;
    if (pObject && !chunk.Finish()) {
        a_pfnDestroy(pObject);
        return nullptr;
    }
    return pObject;
}

// Does for atomics what ReadInChild does for lights and cameras; it is separate because ReadAtomic
// also needs the clump's parts.
KitAtomic* ReadAtomicOfClump(BinStream* a_pStream, const ClumpParts* a_pParts) {
    KitChildChunk chunk(a_pStream, CHUNK_ATOMIC);
    KitAtomic* pAtomic = chunk.Found() ? ReadAtomic(a_pStream, a_pParts) : nullptr;
    if (pAtomic && !chunk.Finish()) {
        KitAtomicDestroy(pAtomic);
        return nullptr;
    }
    return pAtomic;
}

// Lights, cameras and atomics go to the front of the clump's lists.
bool ReadMembers(BinStream* a_pStream, KitClump* a_pClump, const ClumpParts& a_Parts, int32_t a_i32Atomics,
                 int32_t a_i32Lights, int32_t a_i32Cameras) {
    // The stream holds the members in this order: atomics, lights, cameras. Each is linked once
    // complete, so after a failure the clump owns those already read. Pushing to the front
    // reverses them: atomics 0, 1, 2 end up listed as 2, 1, 0.
    for (int32_t i = 0; i < a_i32Atomics; ++i) {
        KitAtomic* pAtomic = ReadAtomicOfClump(a_pStream, &a_Parts);
        if (!pAtomic) return false;
        pAtomic->m_pNext = a_pClump->m_pAtomics;
        a_pClump->m_pAtomics = pAtomic;
    }
    for (int32_t i = 0; i < a_i32Lights; ++i) {
        KitFrame* pFrame = nullptr;
        // The frame index stands in the stream before the light's chunk, so it is read first and
        // set once the light exists.
        if (!ReadFrameIndex(a_pStream, a_Parts.m_pFrames, &pFrame)) return false;
        KitLight* pLight = ReadInChild(a_pStream, CHUNK_LIGHT, LightStreamRead, KitLightDestroy);
        if (!pLight) return false;
        pLight->m_pFrame = pFrame;
        pLight->m_pNext = a_pClump->m_pLights;
        a_pClump->m_pLights = pLight;
    }
    for (int32_t i = 0; i < a_i32Cameras; ++i) {
        KitFrame* pFrame = nullptr;
        if (!ReadFrameIndex(a_pStream, a_Parts.m_pFrames, &pFrame)) return false;
        KitCamera* pCamera = ReadInChild(a_pStream, CHUNK_CAMERA, CameraStreamRead, KitCameraDestroy);
        if (!pCamera) return false;
        KitCameraSetFrame(pCamera, pFrame);
        pCamera->m_pNext = a_pClump->m_pCameras;
        a_pClump->m_pCameras = pCamera;
    }
    return true;
}

}  // namespace

// Passing no parts is what makes ReadAtomic take the geometry from the stream.
KitAtomic* AtomicStreamRead(BinStream* a_pStream) { return ReadAtomic(a_pStream, nullptr); }

// The caller gets a clump that owns its frames, geometries and members, or null with everything
// destroyed. The counts in the struct cover the members only; the frame and geometry counts come
// with their own lists.
KitClump* ClumpStreamRead(BinStream* a_pStream) {
    uint8_t aui8Record[kClumpStructSize];
    if (!kitfields::Struct(a_pStream, CHUNK_CLUMP, aui8Record, sizeof(aui8Record))) return nullptr;
    int32_t i32Atomics = int32_t(kitfields::Le32(aui8Record));
    int32_t i32Lights = int32_t(kitfields::Le32(aui8Record + 4));
    int32_t i32Cameras = int32_t(kitfields::Le32(aui8Record + 8));
    // Must come before the sum below, where a negative count would turn into a huge unsigned one.
    if (i32Atomics < 0 || i32Lights < 0 || i32Cameras < 0) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_CLUMP, "%d atomics, %d lights, %d cameras", i32Atomics, i32Lights,
                      i32Cameras);
        return nullptr;
    }
    // Each atomic takes at least a header, each light and camera two.
    if (Overflows(a_pStream, (uint64_t(i32Atomics) + 2 * (uint64_t(i32Lights) + i32Cameras)) * kChunkHeaderSize,
                  "the members"))
        return nullptr;
    KitClump* pClump = KitClumpCreate();
    if (!pClump) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_CLUMP, "no memory for a clump");
        return nullptr;
    }
    KitFrameList frames;
    bool bFrames;
    {
        KitChildChunk chunk(a_pStream, CHUNK_FRAME_LIST);
        bFrames = chunk.Found() && FrameListStreamRead(a_pStream, &frames);
        // The first frame goes to the clump before the checks. On failure only the extra roots are
        // destroyed by hand, and the first hierarchy is left to KitClumpDestroy.
        if (bFrames) {
            // The clump owns one hierarchy: every frame but the first has a parent.
            if (frames.m_i32Count > 0) pClump->m_pFrame = frames.m_ppFrames[0];
            std::vector<KitFrame*> extraRoots;
            // Frame 0 cannot have a parent, since FrameListStreamRead accepts only earlier frames.
            // With parents -1, 0, -1, 2 the one extra root is frame 2, and frame 3 goes with it.
            // The roots are gathered before any is destroyed, as destroying frame 2 frees frame 3,
            // whose parent the loop still has to read.
            for (int32_t i = 1; i < frames.m_i32Count; ++i)
                if (!frames.m_ppFrames[i]->m_pParent) extraRoots.push_back(frames.m_ppFrames[i]);
            if (!extraRoots.empty()) {
                BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_FRAME_LIST, "%zu frames besides the first have no parent",
                              extraRoots.size());
                for (KitFrame* pRoot : extraRoots) KitFrameDestroyHierarchy(pRoot);
                bFrames = false;
            }
            bFrames = bFrames && chunk.Finish();
            if (!bFrames) KitFrameListRelease(&frames);
        }
    }
    if (!bFrames) {
        KitClumpDestroy(pClump);
        return nullptr;
    }
    ClumpParts parts;
    parts.m_pFrames = &frames;
    // The order matters: ReadGeometryList fills the parts that ReadMembers checks its indices
    // against.
    bool bOk = ReadGeometryList(a_pStream, pClump, &parts) &&
               ReadMembers(a_pStream, pClump, parts, i32Atomics, i32Lights, i32Cameras);
    // Releases the list, not the frames, on success and failure alike. The members hold frame
    // pointers by now, so the indices are no longer needed.
    KitFrameListRelease(&frames);
    bOk = bOk && ExtensionChunkRead(KIT_KIND_CLUMP, a_pStream, pClump);
    if (!bOk) {
        KitClumpDestroy(pClump);
        return nullptr;
    }
    return pClump;
}

KitLight* LightStreamRead(BinStream* a_pStream) {
    uint8_t aui8Record[kLightStructSize];
    if (!kitfields::Struct(a_pStream, CHUNK_LIGHT, aui8Record, sizeof(aui8Record))) return nullptr;
    // The 16 bits at 22 are passed to the creation itself, so the record has to be read before the
    // light is made.
    KitLight* pLight = KitLightCreate(kitfields::Le16(aui8Record + 22));
    if (!pLight) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_LIGHT, "no memory for a light");
        return nullptr;
    }
    pLight->m_fRadius = kitfields::LeF32(aui8Record);
    KitLightSetColour(pLight, kitfields::LeF32(aui8Record + 4), kitfields::LeF32(aui8Record + 8),
                      kitfields::LeF32(aui8Record + 12));
    pLight->m_fMinusCosCone = kitfields::LeF32(aui8Record + 16);
    pLight->m_ui8Flags = aui8Record[20];
    // Comes after the fields are set, so extension readers are handed a light that already holds
    // its stored values.
    if (!ExtensionChunkRead(KIT_KIND_LIGHT, a_pStream, pLight)) {
        KitLightDestroy(pLight);
        return nullptr;
    }
    return pLight;
}

KitCamera* CameraStreamRead(BinStream* a_pStream) {
    uint8_t aui8Record[kCameraStructSize];
    if (!kitfields::Struct(a_pStream, CHUNK_CAMERA, aui8Record, sizeof(aui8Record))) return nullptr;
    KitCamera* pCamera = KitCameraCreate();
    if (!pCamera) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_CAMERA, "no memory for a camera");
        return nullptr;
    }
    // Unlike for a light, the extension comes first here: its readers see the camera as created,
    // and the record's values then overwrite the fields set below.
    if (!ExtensionChunkRead(KIT_KIND_CAMERA, a_pStream, pCamera)) {
        KitCameraDestroy(pCamera);
        return nullptr;
    }
    // The window takes the floats at 0 and 4, the offset those at 8 and 12.
    for (int i = 0; i < 2; ++i) {
        pCamera->m_afViewWindow[i] = kitfields::LeF32(aui8Record + 4 * i);
        pCamera->m_afViewOffset[i] = kitfields::LeF32(aui8Record + 8 + 4 * i);
    }
    pCamera->m_fNearClip = kitfields::LeF32(aui8Record + 16);
    pCamera->m_fFarClip = kitfields::LeF32(aui8Record + 20);
    pCamera->m_fFogDistance = kitfields::LeF32(aui8Record + 24);
    pCamera->m_i32Projection = int32_t(kitfields::Le32(aui8Record + 28));
    return pCamera;
}
