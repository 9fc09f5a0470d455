/*
 * Sets up a small engine around each loader test and takes it down again. A temporary folder
 * serves as the data path, and SetUp puts a fresh loading manager and level in the global slots,
 * which the tests and the engine share. TearDown undoes this in reverse order and finally checks
 * that no test object is left. ScopedClassOverride swaps a class's creation functions for as long
 * as it lives.
 */
#include "support/core/EngineFixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/TestClasses.h"

namespace testdata {

TempFolder::TempFolder() {
    static std::atomic<int> s_Counter{0};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    // The process id keeps parallel runs apart and the counter keeps folders within a run apart. A
    // name already on disk makes create_directory answer false, and the next number is tried.
    for (;;) {
        m_Path = base / ("brelune-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_Counter++));
        if (std::filesystem::create_directory(m_Path)) break;
    }
}

TempFolder::~TempFolder() {
    // A destructor must not throw, so a folder that cannot be removed is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

void TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // The name may hold subfolders, which are made first.
    std::filesystem::path path = m_Path / name;
    std::filesystem::create_directories(path.parent_path());
    // A failure returns from this method only; the calling test goes on.
    ASSERT_TRUE(WriteFile(path.string(), bytes)) << path;
}

ScopedClassOverride::ScopedClassOverride(uint32_t category, uint32_t classIndex, CreateOneFn create,
                                         CreateArrayFn createArray)
    : m_Category(category),
      m_ClassIndex(classIndex),
      m_Saved(CKYellowPages::GetClassRegistry()->Override(category, classIndex, create, &DestroyRegisteredObject,
                                                          createArray, &DestroyObjectArray)) {}

// Puts back what the constructor saved, so overrides of the same class must end in reverse order,
// as nested scopes do.
ScopedClassOverride::~ScopedClassOverride() {
    CKYellowPages::GetClassRegistry()->Restore(m_Category, m_ClassIndex, m_Saved);
}

void LoaderFixture::SetUp() {
    InitBlockPools();
    CKYellowPages::GetCoreManager()->CreateTable();
    std::string dataPath = m_Data.Path().string() + "/";
    CKYellowPages::GetFileSystem()->SetDataPath(dataPath.c_str());
    m_pLoading = static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId));
    CKYellowPages::SetLoadingManager(m_pLoading);
    m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
    CKYellowPages::SetLevel(m_pLevel);
    // Cleared last, so the test starts without entries from the set-up.
    TestLog::Get().Clear();
}

void LoaderFixture::ReleaseGame() {
    m_pLoading->ReleaseKGame();
    // A test may have released the game already; the slot is emptied below so that the call from
    // TearDown finds nothing to destroy twice.
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) {
        pGame->Shutdown();
        DestroyObject(pGame);
        CKYellowPages::SetGameManager(nullptr);
    }
}

void LoaderFixture::TearDown() {
    // The level goes first, while the managers are still in their slots.
    m_pLoading->UnloadKLevel();
    ReleaseGame();
    // SetUp makes no such manager, so there may be none to destroy.
    if (CLocManager* pLoc = CKYellowPages::GetLocManager()) {
        DestroyObject(pLoc);
        CKYellowPages::SetLocManager(nullptr);
    }
    DestroyObject(m_pLevel);
    CKYellowPages::SetLevel(nullptr);
    DestroyObject(m_pLoading);
    CKYellowPages::SetLoadingManager(nullptr);
    CKYellowPages::GetCoreManager()->FreeTable();
    FreeBlockPools();
    // Counted only after everything above is released; earlier, objects still held would look like
    // leaks.
    EXPECT_EQ(TestLog::Get().live, 0) << "test objects outlived the test";
}

}  // namespace testdata
