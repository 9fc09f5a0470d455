// Reads arbitrary bytes as the scene chunk their first header names: a clump, an atomic,
// a geometry, a frame list, a material list, a material, a light, a camera, or a team
// dictionary followed by its team. Real kit files are valid inputs as they are. The
// readers must fail cleanly and leave nothing behind; sizes are capped by the input
// (every count is checked against the bytes left before anything is made).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/scene/FrameListStream.h"
#include "formats/scene/GeometryStream.h"
#include "formats/KitPlugins.h"
#include "formats/scene/MaterialStream.h"
#include "formats/scene/TeamStream.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr size_t kMaxInput = 1u << 20;

void ReadTeam(BinStream* a_pStream, uint32_t a_ui32Size) {
    KitTeamDictionary* pDictionary;
    {
        BinStreamChunkScope chunk(a_pStream, a_ui32Size);
        pDictionary = TeamDictionaryStreamRead(a_pStream);
    }
    uint32_t ui32Size = 0;
    if (pDictionary && BinStreamFindChunk(a_pStream, CHUNK_TEAM, &ui32Size, nullptr)) {
        BinStreamChunkScope chunk(a_pStream, ui32Size);
        KitTeamDestroy(TeamStreamRead(a_pStream, pDictionary));
    }
    KitTeamDictionaryDestroy(pDictionary);
}

void ReadOne(BinStream* a_pStream) {
    ChunkHeaderInfo info;
    if (!BinStreamReadChunkHeaderInfo(a_pStream, &info) || !KitVersionAccepted(info.m_ui32Version)) return;
    if (info.m_ui32Type == CHUNK_TEAM_DICTIONARY) return ReadTeam(a_pStream, info.m_ui32Size);
    BinStreamChunkScope chunk(a_pStream, info.m_ui32Size);
    switch (info.m_ui32Type) {
        case CHUNK_CLUMP: KitClumpDestroy(ClumpStreamRead(a_pStream)); break;
        case CHUNK_ATOMIC: KitAtomicDestroy(AtomicStreamRead(a_pStream)); break;
        case CHUNK_GEOMETRY: KitGeometryDestroy(GeometryStreamRead(a_pStream)); break;
        case CHUNK_FRAME_LIST: {
            KitFrameList list;
            if (!FrameListStreamRead(a_pStream, &list)) break;
            KitFrame* pRoot = list.m_i32Count ? list.m_ppFrames[0] : nullptr;
            // Frames other than the first may be roots of their own.
            for (int32_t i = list.m_i32Count - 1; i > 0; --i)
                if (!list.m_ppFrames[i]->m_pParent) KitFrameDestroyHierarchy(list.m_ppFrames[i]);
            KitFrameDestroyHierarchy(pRoot);
            KitFrameListRelease(&list);
            break;
        }
        case CHUNK_MATERIAL_LIST: {
            KitMaterialList list;
            MaterialListStreamRead(a_pStream, &list);
            KitMaterialListClear(&list);
            break;
        }
        case CHUNK_MATERIAL: KitMaterialDestroy(MaterialStreamRead(a_pStream)); break;
        case CHUNK_LIGHT: KitLightDestroy(LightStreamRead(a_pStream)); break;
        case CHUNK_CAMERA: KitCameraDestroy(CameraStreamRead(a_pStream)); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    KitAttachPlugins();
    // Names that texture chunks of materials and overrides can find.
    KitTexDictionary* pNames = KitTexDictionaryCreate();
    for (const char* szName : {"shinleg", "whiteash", "crowd", "tex"}) {
        KitTexture* pTexture = KitTextureCreate(nullptr);
        KitTextureSetName(pTexture, szName);
        KitTexDictionaryAddTexture(pNames, pTexture);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size > kMaxInput) return 0;
    BinStream* pStream = BinStreamOpenMemory(a_pData, static_cast<uint32_t>(a_Size));
    if (!pStream) return 0;
    ReadOne(pStream);
    BinStreamClose(pStream, nullptr);
    KitTexDictionarySetCurrent(nullptr);
    return 0;
}
