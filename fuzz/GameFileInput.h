#pragma once
// The engine that the game file and the localisation files are read into, once per
// process, as the program starts it before it reads the game file: the game loop's
// managers on the null platform (graphics with its renderer, which holds the 2D, flash and
// video managers, input, sound, services, loading and saving), and the localisation
// manager; the data folder is a temporary folder of the process. What is in use of the
// kit is measured, so that a target can see that a file took everything it made with it
// (the engine heap's use is FuzzInput.h's).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "fuzz/FuzzInput.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/kit/KitLiveObjects.h"
#include "support/core/TestClasses.h"

namespace gamefuzz {

inline CApplicationRecord g_Record;
inline std::string g_DataFolder;
inline CKGameLoop* g_pLoop = nullptr;
// What the started engine holds of the heap and of the kit, before any file.
inline fuzzinput::HeapUse g_HeapBaseline;
inline KitLiveObjects g_KitBaseline;

inline void RemoveDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_DataFolder, ignored);
}

// Writes a file of the data folder; aborts when it cannot, since nothing could be read.
inline void WriteDataFile(const char* a_szName, const uint8_t* a_pData, size_t a_Size) {
    const std::string path = g_DataFolder + "/" + a_szName;
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile || (a_Size && std::fwrite(a_pData, 1, a_Size, pFile) != a_Size) || std::fclose(pFile) != 0) std::abort();
}

inline CKLoadingManager* Loading() { return CKYellowPages::GetLoadingManager(); }

// The game file's objects and the game manager it made go, as the program's shut-down
// takes them.
inline void ReleaseGame() {
    Loading()->ReleaseKGame();
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) {
        g_pLoop->SetGameManager(nullptr);
        pGame->Shutdown();
        DestroyObject(pGame);
    }
}

inline void StartEngine() {
    fuzzinput::UseInputHeap();
    CKYellowPages::GetCoreManager()->CreateTable();
    g_DataFolder = (std::filesystem::temp_directory_path() / ("brelune-fuzz-" + std::to_string(getpid()))).string();
    std::error_code error;
    std::filesystem::create_directories(g_DataFolder + "/LVL001", error);
    if (error) std::abort();
    std::atexit(&RemoveDataFolder);
    CKYellowPages::GetFileSystem()->SetDataPath((g_DataFolder + "/").c_str());

    fuzzinput::OpenWindow(&g_Record);
    g_pLoop = new CKGameLoop();
    CKYellowPages::SetGameLoop(g_pLoop);
    if (g_pLoop->Init(&g_Record) != 1) std::abort();
    auto* pLoc = static_cast<CLocManager*>(CreateObjectById(CLocManager::kClassId));
    if (!pLoc) std::abort();
    CKYellowPages::SetLocManager(pLoc);
    g_HeapBaseline = fuzzinput::MeasureHeap();
    g_KitBaseline = KitGetLiveObjects();
}

// Nothing of the game file may outlive its release: no game-file objects or game manager,
// no identified objects, no table of the localisation manager, no test object, no block
// of the engine heap, no kit object. Says what is left.
inline bool NothingOfTheGameLeft() {
    const fuzzinput::LeftBehind aChecks[] = {
        {Loading()->GetGameObjectCount() != 0, "game-file objects"},
        {CKYellowPages::GetGameManager() != nullptr, "the game manager"},
        {CKYellowPages::GetCoreManager()->GetEntryCount() != 0, "identified objects"},
        {CKYellowPages::GetLocManager()->GetTextCount() != 0, "the localisation manager's texts"},
        {testdata::TestLog::Get().live != 0, "test objects"},
        {!(fuzzinput::MeasureHeap() == g_HeapBaseline), "engine heap blocks or pool items"},
        {!(KitGetLiveObjects() == g_KitBaseline), "kit objects"},
    };
    return fuzzinput::NothingLeft("the game file", aChecks);
}

}  // namespace gamefuzz
