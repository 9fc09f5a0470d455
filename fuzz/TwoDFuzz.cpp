// Reads arbitrary bytes as a 2D toolkit chunk (the first byte picks font, scene,
// animation, brush or path): the readers must fail cleanly, never crash, hang or leave
// anything behind.
#include <cstdint>
#include <cstdlib>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

KitTexture* g_pPage = nullptr;
Font2d* g_pTitle = nullptr;

// A page dictionary for bitmap fonts and a listed font for strings, as the 2D manager
// leaves them; what a read takes from them it must give back.
void MakeWorld() {
    KitTexDictionary* pDictionary = KitTexDictionaryCreate();
    g_pPage = KitTextureCreate(KitRasterCreate(16, 16, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1));
    KitTextureSetName(g_pPage, "p0");
    KitTexDictionaryAddTexture(pDictionary, g_pPage);
    FontSetTextureDictionary(pDictionary);
    g_pTitle = Font2dCreate();
    FontRegisterName(g_pTitle, "Title");
}

void ReadOne(uint8_t a_ui8Kind, BinStream* a_pStream) {
    static const uint32_t kTypes[] = {CHUNK_FONT2D, CHUNK_SCENE2D, CHUNK_MAESTRO2D, CHUNK_BRUSH2D, CHUNK_PATH2D};
    uint32_t ui32Kind = a_ui8Kind % 5;
    if (!BinStreamFindChunk(a_pStream, kTypes[ui32Kind], nullptr, nullptr)) return;
    switch (ui32Kind) {
        case 0: FontDestroy(FontStreamRead(a_pStream)); break;
        case 1: Graphic2dDestroy(SceneStreamRead(a_pStream)); break;
        case 2: Maestro2dDestroy(MaestroStreamRead(nullptr, a_pStream)); break;
        case 3: Brush2dDestroy(BrushStreamRead(a_pStream)); break;
        default: Path2dDestroy(PathStreamRead(a_pStream)); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    MakeWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 1 || a_Size > kMaxInput) return 0;
    BinStream* pStream = BinStreamOpenMemory(a_pData + 1, static_cast<uint32_t>(a_Size - 1));
    if (!pStream) std::abort();
    KitErrorClear();
    ReadOne(a_pData[0], pStream);
    BinStreamClose(pStream, nullptr);
    if (KitTextureRefCount(g_pPage) != 1 || FontListCount() != 1 || FontFind("Title") != g_pTitle) std::abort();
    return 0;
}
