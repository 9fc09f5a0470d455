// Reads arbitrary bytes as a saved image (the object-list import of the saving
// manager's passes) or as a whole save file loaded by the save flow. Whatever the
// bytes, nothing may crash, and a refused image or file may change nothing: no
// after-load runs and the profile image stays as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKStream.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/saving/CKSaveFlow.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/SaveFileInput.h"
#include "game/CKY6GameManager.h"
#include "platform/NullPlatform.h"
#include "support/TestClasses.h"

namespace {

CKLoadingManager* g_pLoading = nullptr;
CKY6GameManager* g_pGame = nullptr;
std::string g_SaveFile;

int ImportImage(const uint8_t* a_pData, size_t a_Size, int a_iKind) {
    return fuzzinput::ReadFromMemory(a_pData, a_Size,
                                     [&](CKStream* a_pStream) { return g_pLoading->ImportObjects(a_pStream, a_iKind); });
}

int LoadFile(const uint8_t* a_pData, size_t a_Size) {
    {
        std::ofstream out(g_SaveFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(a_pData), static_cast<std::streamsize>(a_Size));
    }
    CKSaveFlow flow;
    flow.m_i32Kind = CKSaveFlow::KIND_LOAD;
    flow.m_bFirstBlock = 1;
    flow.m_bSecondBlock = 1;
    flow.m_bSlotArea = 1;
    flow.m_i32Slot = 0;
    flow.m_bSilent = 1;
    flow.Run();
    return flow.m_i32Result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pLoading = fuzzinput::StartLoader();

    // The level whose objects the images name stays loaded for every input.
    std::vector<uint8_t> level = fuzzinput::SaveFuzzLevel();
    auto importLevel = [](CKStream* a_pStream) { return g_pLoading->ImportKFile(a_pStream, CKLoadingManager::kWholeLevel); };
    if (fuzzinput::ReadFromMemory(level.data(), level.size(), importLevel) != 1) std::abort();
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();

    // A documents folder of its own, never the user's.
    std::random_device random;
    std::filesystem::path documents;
    do documents = std::filesystem::temp_directory_path() / ("save-fuzz-" + std::to_string(random()));
    while (!std::filesystem::create_directory(documents));
    platform::NullPlatform::Get().system.m_DocumentsFolder = documents.string();
    CApplicationRecord* pRecord = GetApplicationRecord();
    std::strcpy(pRecord->m_szPublisher, "Movra");
    std::strcpy(pRecord->m_szTitle, "Brelune");
    std::strcpy(pRecord->m_szShortName, "BreluneQS");
    pFiles->InitSaveDevice();
    if (!pFiles->GetSaveDevice()->CreateSaveFolders()) std::abort();
    g_SaveFile = (documents / "Movra" / "Brelune" / "BreluneQS.sav").string();

    g_pGame = static_cast<CKY6GameManager*>(CreateObjectById(CKY6GameManager::kClassId));
    if (!g_pGame || !g_pGame->GetProfileImage()) std::abort();
    std::memset(g_pGame->GetProfileImage(), 0xA5, CKSaveFlow::kSlotAreaSize);
    CKYellowPages::SetGameManager(g_pGame);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 1 || a_Size > (1u << 20)) return 0;
    testdata::TestLog::Get().Clear();
    const uint8_t* pBody = a_pData + 1;
    size_t bodySize = a_Size - 1;
    if (a_pData[0] == fuzzinput::SAVE_INPUT_IMAGE5 || a_pData[0] == fuzzinput::SAVE_INPUT_IMAGE6) {
        int iResult = ImportImage(pBody, bodySize, a_pData[0] == fuzzinput::SAVE_INPUT_IMAGE5 ? 5 : 6);
        if (iResult != 1 && testdata::TestLog::Get().Count("afterload") != 0) std::abort();
    } else {
        uint8_t* pImage = g_pGame->GetProfileImage();
        std::vector<uint8_t> before(pImage, pImage + CKSaveFlow::kSlotAreaSize);
        int iResult = LoadFile(pBody, bodySize);
        if (iResult != CKSaveFlow::RESULT_DONE && std::memcmp(pImage, before.data(), before.size()) != 0) std::abort();
        if (iResult != CKSaveFlow::RESULT_DONE && testdata::TestLog::Get().Count("afterload") != 0) std::abort();
        if (iResult == CKSaveFlow::RESULT_DONE && bodySize != static_cast<size_t>(CKSaveFlow::kFileSize)) std::abort();
    }
    return 0;
}
