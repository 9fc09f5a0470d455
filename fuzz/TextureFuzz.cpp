// Reads arbitrary bytes as a texture, texture dictionary, image or animation chunk, or as
// a geometry, atomic, frame list or material whose extensions carry the skin, animation
// hierarchy and material-effects plugins (the first byte chooses which): the readers must
// fail cleanly, never crash, hang or leave objects behind. Sizes are capped by the
// readers (sides, levels, palettes, key frames, bones, nodes, against the bytes left) and
// by the input.
#include <cstddef>
#include <initializer_list>
#include <cstdint>

#include "core/memory/CKMemoryManager.h"
#include "formats/anim/AnimationStream.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/scene/FrameListStream.h"
#include "formats/scene/GeometryStream.h"
#include "formats/textures/ImageStream.h"
#include "formats/KitPlugins.h"
#include "formats/scene/MaterialStream.h"
#include "formats/textures/TexDictionaryStream.h"
#include "formats/textures/TextureStream.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/textures/KitImage.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

KitTexDictionary* g_pNames = nullptr;
constexpr uint32_t kKinds = 8;

void DestroyFrames(KitFrameList* a_pList) {
    // Roots first gathered: destroying one frees frames a later look would touch.
    int32_t i32Roots = 0;
    for (int32_t i = 0; i < a_pList->m_i32Count; ++i)
        if (!a_pList->m_ppFrames[i]->m_pParent) a_pList->m_ppFrames[i32Roots++] = a_pList->m_ppFrames[i];
    for (int32_t i = 0; i < i32Roots; ++i) KitFrameDestroyHierarchy(a_pList->m_ppFrames[i]);
    KitFrameListRelease(a_pList);
}

void ReadOne(uint32_t a_ui32Kind, BinStream* a_pStream) {
    static const uint32_t kTypes[kKinds] = {CHUNK_TEXTURE,  CHUNK_TEXTURE_DICTIONARY, CHUNK_IMAGE,      CHUNK_ANIMATION,
                                            CHUNK_GEOMETRY, CHUNK_ATOMIC,             CHUNK_FRAME_LIST, CHUNK_MATERIAL};
    uint32_t ui32Size = 0, ui32Version = 0;
    if (!BinStreamFindChunk(a_pStream, kTypes[a_ui32Kind], &ui32Size, &ui32Version)) return;
    BinStreamChunkScope chunk(a_pStream, ui32Size);
    switch (a_ui32Kind) {
        case 0: KitTextureDestroy(TextureStreamRead(a_pStream)); break;
        case 1: {
            KitTexDictionary* pDictionary = TexDictionaryStreamRead(a_pStream);
            if (!pDictionary) break;
            // Decode every level the reader accepted.
            for (KitTexture* p = pDictionary->m_pFirst; p; p = p->m_pNext) {
                KitRaster* pRaster = p->m_pRaster;
                for (uint32_t i = 0; i < pRaster->m_ui32FaceCount * pRaster->m_ui32LevelCount; ++i) {
                    const KitRasterLevel& level = pRaster->m_pLevels[i];
                    uint8_t* pOut = new uint8_t[size_t(level.m_ui32Width) * level.m_ui32Height * 4];
                    KitRasterDecodeRGBA8(pRaster, i / pRaster->m_ui32LevelCount, i % pRaster->m_ui32LevelCount, pOut);
                    delete[] pOut;
                }
            }
            KitTexDictionaryDestroy(pDictionary);
            break;
        }
        case 2: KitImageDestroy(ImageStreamRead(a_pStream)); break;
        case 3: KitAnimationDestroy(AnimationStreamRead(a_pStream)); break;
        case 4: KitGeometryDestroy(GeometryStreamRead(a_pStream)); break;
        case 5: KitAtomicDestroy(AtomicStreamRead(a_pStream)); break;
        case 6: {
            KitFrameList list;
            if (FrameListStreamRead(a_pStream, &list)) DestroyFrames(&list);
            break;
        }
        default: KitMaterialDestroy(MaterialStreamRead(a_pStream)); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    KitAttachPlugins();
    // Names the texture chunks can find.
    g_pNames = KitTexDictionaryCreate();
    for (const char* szName : {"stone", "wall", "tex"}) {
        KitTexture* pTexture = KitTextureCreate(nullptr);
        KitTextureSetName(pTexture, szName);
        KitTexDictionaryAddTexture(g_pNames, pTexture);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 1 || a_Size > (1u << 20)) return 0;
    BinStream* pStream = BinStreamOpenMemory(a_pData + 1, static_cast<uint32_t>(a_Size - 1));
    if (!pStream) return 0;
    ReadOne(a_pData[0] % kKinds, pStream);
    BinStreamClose(pStream, nullptr);
    KitTexDictionarySetCurrent(nullptr);
    return 0;
}
