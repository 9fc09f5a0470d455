// Reads arbitrary bytes as the records of the graphics textures (the first byte chooses):
// 0 the texture store's game-data record, 1 the store's localised images after a fixed
// game-data record, 2 a texture dictionary of either stored form. The readers must refuse
// bad data cleanly, never crash, hang or leave textures behind. (Texture dictionaries are
// also reached through level files by fuzz_LevelReader.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "formats/KitPlugins.h"
#include "graphics/textures/CTextureDictionary.h"
#include "graphics/textures/CTextureStore.h"
#include "platform/Platform.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "support/core/MapResolver.h"
#include "writers/formats/TextureChunks.h"

namespace {

constexpr int32_t kDictionaryRef = 9 | 2 << 6;

// Maps the store records' dictionary reference to the one dictionary.
testdata::MapResolver* g_pResolver = nullptr;

void LoadFrom(CKObject* a_pObject, const uint8_t* a_pData, size_t a_Size, int a_iKind) {
    CKMemoryBuffer buffer;
    buffer.Attach(const_cast<uint8_t*>(a_pData), static_cast<uint32_t>(a_Size));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    stream.SetReferenceResolver(g_pResolver);
    if (stream.Open(&buffer, 0, 0)) a_pObject->Load(&stream, a_iKind);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Platform::UseNull();
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    KitAttachPlugins();
    g_pResolver = new testdata::MapResolver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 2 || a_Size > (1u << 20)) return 0;
    auto* pDictionary = static_cast<CTextureDictionary*>(CreateObjectById(CTextureDictionary::kClassId));
    g_pResolver->m_Objects[kDictionaryRef] = pDictionary;
    const uint8_t* pRecord = a_pData + 1;
    size_t recordSize = a_Size - 1;
    switch (a_pData[0] % 3) {
        case 0:
        case 1: {
            testdata::Bytes empty = testdata::TextureListRecord({});
            LoadFrom(pDictionary, empty.data(), empty.size(), 0);
            CTextureStore store;
            if (a_pData[0] % 3 == 0) {
                LoadFrom(&store, pRecord, recordSize, 0);
            } else {
                testdata::TextureStoreEntrySpec sign, blank;
                sign.m_Name = "sign";
                blank.m_Name = "blank";
                blank.m_ui8CreateRaster = 0;
                testdata::Bytes entries = testdata::TextureStoreRecord({sign, blank}, kDictionaryRef);
                LoadFrom(&store, entries.data(), entries.size(), 0);
                LoadFrom(&store, pRecord, recordSize, 2);
            }
            break;
        }
        default: LoadFrom(pDictionary, pRecord, recordSize, 0); break;
    }
    DestroyObject(pDictionary);
    g_pResolver->m_Objects.clear();
    if (KitTexDictionaryNewest()) std::abort();
    KitTexDictionarySetCurrent(nullptr);
    return 0;
}
