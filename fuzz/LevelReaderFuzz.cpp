// Reads arbitrary bytes as a level file and a sector file of it: the reader must fail
// cleanly, never crash, hang or leave objects behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "formats/KitPlugins.h"
#include "fuzz/FuzzInput.h"
#include "platform/Platform.h"
#include "platform/kit/KitTexDictionary.h"
#include "support/TestClasses.h"

namespace {

CKLoadingManager* g_pLoading = nullptr;

int Import(const uint8_t* a_pData, size_t a_Size, int a_iSector) {
    return fuzzinput::ReadFromMemory(a_pData, a_Size,
                                     [&](CKStream* a_pStream) { return g_pLoading->ImportKFile(a_pStream, a_iSector); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pLoading = fuzzinput::StartLoader();
    // The kit dictionaries' own chunks carry plugin extensions.
    KitAttachPlugins();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 4 || a_Size > (1u << 20)) return 0;
    uint32_t ui32LevelSize;
    std::memcpy(&ui32LevelSize, a_pData, 4);
    size_t levelSize = ui32LevelSize <= a_Size - 4 ? ui32LevelSize : a_Size - 4;
    const uint8_t* pLevel = a_pData + 4;
    const uint8_t* pSector = pLevel + levelSize;
    size_t sectorSize = a_Size - 4 - levelSize;

    if (Import(pLevel, levelSize, CKLoadingManager::kWholeLevel) == 1 && sectorSize > 0) {
        g_pLoading->SetSectorState(1, CKLoadingManager::SECTOR_LOADING);
        Import(pSector, sectorSize, 1);
        g_pLoading->UnloadKSector(1);
    }
    g_pLoading->UnloadKLevel();
    if (testdata::TestLog::Get().live != 0 || CKYellowPages::GetCoreManager()->GetEntryCount() != 0) std::abort();
    // Texture dictionaries of the level go with it.
    if (KitTexDictionaryNewest()) std::abort();
    testdata::TestLog::Get().Clear();
    return 0;
}
