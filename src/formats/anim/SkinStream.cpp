/*
 * Reads and writes the skin plugin's chunks and registers the routines with the kit. A geometry's
 * chunk and the older atomic form both fill a KitSkin through ReadArrays and hand it over through
 * Attach; only the geometry form carries used bones and split data. Both readers check the size
 * their header implies before they create the skin, and destroy it when reading its arrays fails.
 * SkinAtomicAfterRead chooses a pipeline from the result, so it has to run once the geometry holds
 * its skin.
 */
#include "formats/anim/SkinStream.h"

#include <new>

#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"

namespace {

// Bone limit, mesh count and run count, 4 bytes each. They are present even without split data, so
// both the size check and the written size count them.
constexpr uint32_t kSplitHeaderSize = 12;
constexpr uint32_t kOldBoneGap = 12;  // skipped before each matrix of the old form

bool Refuse(BinStream* a_pStream, uint32_t a_ui32Code, const char* a_szWhat) {
    BinStreamFail(a_pStream, a_ui32Code, KIT_PLUGIN_SKIN, "%s", a_szWhat);
    return false;
}

// The stored count is signed. A negative one counts as 0 instead of turning into a huge unsigned
// number in the size checks.
uint32_t VertexCount(const KitGeometry* a_pGeometry) {
    return a_pGeometry->m_i32Vertices > 0 ? uint32_t(a_pGeometry->m_i32Vertices) : 0;
}

// Indices and weights, then the matrices, each after a_ui32Gap skipped bytes. A weighted
// slot must name a bone of the skin: the device indexes the matrices with it.
bool ReadArrays(BinStream* a_pStream, KitSkin* a_pSkin, uint32_t a_ui32Gap) {
    uint32_t ui32V = a_pSkin->m_ui32VertexCount;
    // Each vertex takes 20 bytes: one word packing four bone indices and, in a separate array,
    // four floats.
    if (!kitfields::U32s(a_pStream, a_pSkin->m_pIndices, ui32V, KIT_PLUGIN_SKIN, "bone indices") ||
        !kitfields::F32s(a_pStream, a_pSkin->m_pWeights, 4 * ui32V, KIT_PLUGIN_SKIN, "weights"))
        return false;
    for (uint32_t b = 0; b < a_pSkin->m_ui32BoneCount; ++b) {
        uint8_t aui8Matrix[kitfields::kMatrixBytes];
        if (!kitfields::Skip(a_pStream, a_ui32Gap, KIT_PLUGIN_SKIN, "bone record") ||
            !kitfields::Bytes(a_pStream, aui8Matrix, sizeof(aui8Matrix), KIT_PLUGIN_SKIN, "inverse matrix"))
            return false;
        kitfields::LeMatrix(aui8Matrix, &a_pSkin->m_pInverseMatrices[b]);
    }
    for (uint32_t v = 0; v < ui32V; ++v) {
        for (uint32_t s = 0; s < 4; ++s) {
            // Slot 0 is the lowest byte: in 0x04030201 slot 2 names bone 3. The index of a slot
            // with weight 0 is not checked.
            uint32_t ui32Bone = (a_pSkin->m_pIndices[v] >> (8 * s)) & 0xFF;
            if (a_pSkin->m_pWeights[4 * v + s] != 0.0f && ui32Bone >= a_pSkin->m_ui32BoneCount) {
                BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_SKIN, "vertex %u weights bone %u of %u", v,
                              ui32Bone, a_pSkin->m_ui32BoneCount);
                return false;
            }
        }
    }
    return true;
}

// Succeeds with no buffer when there are no meshes. On failure the caller destroys the skin, so
// nothing is released here.
bool ReadSplitData(BinStream* a_pStream, KitSkin* a_pSkin) {
    uint8_t ab[kSplitHeaderSize];
    if (!kitfields::Bytes(a_pStream, ab, kSplitHeaderSize, KIT_PLUGIN_SKIN, "split data")) return false;
    a_pSkin->m_i32BoneLimit = int32_t(kitfields::Le32(ab));
    a_pSkin->m_i32MeshCount = int32_t(kitfields::Le32(ab + 4));
    a_pSkin->m_i32RunCount = int32_t(kitfields::Le32(ab + 8));
    if (a_pSkin->m_i32MeshCount <= 0) return true;
    // One byte per bone and two per mesh and per run: 30 bones, 2 meshes and 5 runs give 30 + 2 *
    // 7 = 44 bytes. The sum is made in 64 bits so that large counts cannot wrap past the check
    // below, which also refuses a negative run count.
    int64_t i64Size = int64_t(a_pSkin->m_ui32BoneCount) + 2 * (int64_t(a_pSkin->m_i32MeshCount) + a_pSkin->m_i32RunCount);
    if (a_pSkin->m_i32RunCount < 0 || uint64_t(i64Size) > BinStreamRemaining(a_pStream)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_SKIN, "split data of %d meshes and %d runs beyond the chunk",
                      a_pSkin->m_i32MeshCount, a_pSkin->m_i32RunCount);
        return false;
    }
    a_pSkin->m_ui32SplitSize = uint32_t(i64Size);
    a_pSkin->m_pSplitData = new (std::nothrow) uint8_t[a_pSkin->m_ui32SplitSize];
    if (!a_pSkin->m_pSplitData) return Refuse(a_pStream, KIT_ERR_NO_MEMORY, "no memory for the split data");
    return kitfields::Bytes(a_pStream, a_pSkin->m_pSplitData, a_pSkin->m_ui32SplitSize, KIT_PLUGIN_SKIN, "split data");
}

// A native geometry's device data already skins; the device prepares any other.
bool Attach(BinStream* a_pStream, KitGeometry* a_pGeometry, KitSkin* a_pSkin) {
    a_pSkin->m_bPlatformData = (a_pGeometry->m_ui32Format & KIT_GEOMETRY_NATIVE) || a_pGeometry->m_pNative;
    if (KitGeometrySetSkin(a_pGeometry, a_pSkin)) return true;
    return Refuse(a_pStream, KIT_ERR_NO_MEMORY, "no plugin slot left for the skin");
}

void SetPipeline(KitAtomic* a_pAtomic, uint32_t a_ui32Variant) {
    // Any other variant, or the MatFx one without its plugin attached to atomics, gives the plain
    // pipeline.
    bool bMatFx = a_ui32Variant == kKitSkinPipelineMatFx && KitPluginFind(KIT_KIND_ATOMIC, KIT_PLUGIN_MATFX);
    a_pAtomic->m_ui32PipelineId = KIT_PLUGIN_SKIN;
    a_pAtomic->m_ui32PipelineData = bMatFx ? kKitSkinPipelineMatFx : kKitSkinPipelinePlain;
}

}  // namespace

bool SkinGeometryStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pObject) {
    KitGeometry* pGeometry = static_cast<KitGeometry*>(a_pObject);
    uint8_t ab[4];
    if (!kitfields::Bytes(a_pStream, ab, 4, KIT_PLUGIN_SKIN, "skin header")) return false;
    uint32_t ui32B = ab[0], ui32U = ab[1], ui32Max = ab[2];
    uint32_t ui32V = VertexCount(pGeometry);
    // A vertex has four weight slots, and the used bones cannot outnumber the bones.
    if (ui32Max > 4 || ui32U > ui32B) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_SKIN, "%u weights per vertex, %u used bones of %u", ui32Max,
                      ui32U, ui32B);
        return false;
    }
    // 64-bit arithmetic keeps a large vertex count from wrapping. With 2 bones, both used, and 100
    // vertices: 4 + 2 + 2000 + 128 + 12 = 2146 bytes. The split data after its header is not in
    // this sum; ReadSplitData checks it.
    uint64_t ui64Need = 4 + ui32U + 20ull * ui32V + 64ull * ui32B + kSplitHeaderSize;
    if (ui64Need > a_ui32Size) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_SKIN, "%u bones and %u vertices need %llu bytes, chunk has %u",
                      ui32B, ui32V, static_cast<unsigned long long>(ui64Need), a_ui32Size);
        return false;
    }
    KitSkin* pSkin = KitSkinCreate(ui32B, ui32V);
    if (!pSkin) return Refuse(a_pStream, KIT_ERR_NO_MEMORY, "no memory for the skin");
    pSkin->m_ui32UsedBoneCount = ui32U;
    pSkin->m_ui32MaxWeights = ui32Max;
    bool bRead = kitfields::Bytes(a_pStream, pSkin->m_aui8UsedBones, ui32U, KIT_PLUGIN_SKIN, "used bones") &&
                 ReadArrays(a_pStream, pSkin, 0);
    for (uint32_t i = 0; bRead && i < ui32U; ++i)
        if (pSkin->m_aui8UsedBones[i] >= ui32B) bRead = Refuse(a_pStream, KIT_ERR_BAD_DATA, "used bone out of range");
    // A stored 0 is replaced by a value worked out from the arrays just read, so this has to
    // follow ReadArrays. An empty used bone list is treated the same way.
    if (bRead && ui32Max == 0) KitSkinComputeMaxWeights(pSkin);
    if (bRead && ui32U == 0) KitSkinBuildUsedBones(pSkin);
    if (!bRead || !ReadSplitData(a_pStream, pSkin)) {
        KitSkinDestroy(pSkin);
        return false;
    }
    return Attach(a_pStream, pGeometry, pSkin);
}

// Must add up to exactly what SkinGeometryStreamWrite puts out, 0 without a skin; change both
// together.
int32_t SkinGeometryStreamSize(const void* a_pObject) {
    const KitSkin* pSkin = KitGeometryGetSkin(static_cast<const KitGeometry*>(a_pObject));
    if (!pSkin) return 0;
    return int32_t(4 + pSkin->m_ui32UsedBoneCount + 20 * pSkin->m_ui32VertexCount + 64 * pSkin->m_ui32BoneCount +
                   kSplitHeaderSize + pSkin->m_ui32SplitSize);
}

bool SkinGeometryStreamWrite(BinStream* a_pStream, uint32_t, const void* a_pObject) {
    const KitSkin* pSkin = KitGeometryGetSkin(static_cast<const KitGeometry*>(a_pObject));
    if (!pSkin) return true;
    // The counts are stored as single bytes, which fits what both readers accept: at most 255
    // bones.
    uint8_t abHeader[4] = {uint8_t(pSkin->m_ui32BoneCount), uint8_t(pSkin->m_ui32UsedBoneCount),
                           uint8_t(pSkin->m_ui32MaxWeights), 0};
    uint32_t ui32V = pSkin->m_ui32VertexCount;
    // A split part read with no meshes is written as none.
    int32_t ai32Split[3] = {pSkin->m_i32BoneLimit, pSkin->m_ui32SplitSize ? pSkin->m_i32MeshCount : 0,
                            pSkin->m_ui32SplitSize ? pSkin->m_i32RunCount : 0};
    auto writeMatrices = [&]() {
        for (uint32_t b = 0; b < pSkin->m_ui32BoneCount; ++b) {
            uint8_t aui8Matrix[kitfields::kMatrixBytes];
            kitfields::PutLeMatrix(aui8Matrix, pSkin->m_pInverseMatrices[b]);
            if (!BinStreamWrite(a_pStream, aui8Matrix, sizeof(aui8Matrix))) return false;
        }
        return true;
    };
    // The && chain keeps the stored order and stops at the first failed write. Empty parts are
    // passed over, and the lengths are in bytes: 4 and 16 per vertex.
    return BinStreamWrite(a_pStream, abHeader, 4) &&
           (!pSkin->m_ui32UsedBoneCount ||
            BinStreamWrite(a_pStream, pSkin->m_aui8UsedBones, pSkin->m_ui32UsedBoneCount)) &&
           (!ui32V || BinStreamWriteInt32s(a_pStream, pSkin->m_pIndices, 4 * ui32V)) &&
           (!ui32V || BinStreamWriteReals(a_pStream, pSkin->m_pWeights, 16 * ui32V)) &&
           writeMatrices() &&
           BinStreamWriteInt32s(a_pStream, ai32Split, kSplitHeaderSize) &&
           (!pSkin->m_ui32SplitSize || BinStreamWrite(a_pStream, pSkin->m_pSplitData, pSkin->m_ui32SplitSize));
}

bool SkinAtomicStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pObject) {
    KitAtomic* pAtomic = static_cast<KitAtomic*>(a_pObject);
    // The geometry's own skin wins: the old form is skipped whole (by the extension reader).
    KitGeometry* pGeometry = pAtomic->m_pGeometry;
    // Also succeeds without a geometry, since there is nothing to attach a skin to.
    if (!pGeometry || KitGeometryGetSkin(pGeometry)) return true;
    uint32_t ui32B = 0;
    if (!kitfields::U32(a_pStream, &ui32B, KIT_PLUGIN_SKIN, "bone count") ||
        !kitfields::Skip(a_pStream, 4, KIT_PLUGIN_SKIN, "skin header"))
        return false;
    // The old form has an 8-byte header and no split data. With 2 bones and 100 vertices it needs
    // 8 + 2000 + 2 * 76 = 2160 bytes.
    uint32_t ui32V = VertexCount(pGeometry);
    // Bone indices are bytes: more than 255 bones cannot be named.
    if (ui32B > 255 || 8 + 20ull * ui32V + (kOldBoneGap + 64ull) * ui32B > a_ui32Size) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_SKIN, "old skin of %u bones and %u vertices beyond its %u bytes",
                      ui32B, ui32V, a_ui32Size);
        return false;
    }
    KitSkin* pSkin = KitSkinCreate(ui32B, ui32V);
    if (!pSkin) return Refuse(a_pStream, KIT_ERR_NO_MEMORY, "no memory for the skin");
    if (!ReadArrays(a_pStream, pSkin, kOldBoneGap)) {
        KitSkinDestroy(pSkin);
        return false;
    }
    // The old form stores neither value, so both are worked out from the indices and weights.
    KitSkinComputeMaxWeights(pSkin);
    KitSkinBuildUsedBones(pSkin);
    return Attach(a_pStream, pGeometry, pSkin);
}

bool SkinAtomicAfterRead(void* a_pObject) {
    KitAtomic* pAtomic = static_cast<KitAtomic*>(a_pObject);
    if (!pAtomic->m_pGeometry || !KitGeometryGetSkin(pAtomic->m_pGeometry)) return true;
    SetPipeline(pAtomic, KitAtomicMatFxEnabled(pAtomic) ? kKitSkinPipelineMatFx : kKitSkinPipelinePlain);
    return true;
}

// Unlike SkinAtomicAfterRead, this takes the variant from the data and does not look for a skin.
bool SkinAtomicRights(void* a_pObject, uint32_t a_ui32Data) {
    // Variant 3 belongs to a plugin this program never attaches: it falls back to plain.
    SetPipeline(static_cast<KitAtomic*>(a_pObject), a_ui32Data);
    return true;
}

// Registers one identifier for two kinds of object. The atomic entry gets no size or write
// routine, because the old form is only read.
void KitAttachSkinPlugin() {
    KitPlugin geometry;
    geometry.m_ui32Id = KIT_PLUGIN_SKIN;
    geometry.m_pfnRead = SkinGeometryStreamRead;
    geometry.m_pfnSize = SkinGeometryStreamSize;
    geometry.m_pfnWrite = SkinGeometryStreamWrite;
    KitPluginAttach(KIT_KIND_GEOMETRY, geometry);
    KitPlugin atomic;
    atomic.m_ui32Id = KIT_PLUGIN_SKIN;
    atomic.m_pfnRead = SkinAtomicStreamRead;
    atomic.m_pfnAfterRead = SkinAtomicAfterRead;
    atomic.m_pfnRights = SkinAtomicRights;
    KitPluginAttach(KIT_KIND_ATOMIC, atomic);
}
