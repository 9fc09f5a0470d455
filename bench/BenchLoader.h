#pragma once
// The loader's directory for a benchmark that imports level files from a folder: block
// pools, the identifier table, the data folder, a loading manager and a level.
#include <filesystem>
#include <string>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "platform/Files.h"
#include "writers/core/KwnWriters.h"

inline void StartBenchLoader(const std::filesystem::path& a_Folder, CKLoadingManager** a_ppLoading,
                             CKLevel** a_ppLevel) {
    InitBlockPools();
    CKYellowPages::GetCoreManager()->CreateTable();
    const std::string dataPath = a_Folder.string() + "/";
    CKYellowPages::GetFileSystem()->SetDataPath(dataPath.c_str());
    *a_ppLoading = static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId));
    CKYellowPages::SetLoadingManager(*a_ppLoading);
    *a_ppLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
    CKYellowPages::SetLevel(*a_ppLevel);
}

// Writes a_Level as level 1 of a new folder brelune-bench-<a_szName>-<six characters> under
// the temporary folder, this run's own; false with the reason when it cannot.
inline bool WriteBenchLevel(const char* a_szName, const std::vector<uint8_t>& a_Level, std::filesystem::path* a_pFolder,
                            std::string* a_pWhy) {
    std::string folder;
    if (!platform::MakeTemporaryFolder((std::string("brelune-bench-") + a_szName + "-").c_str(), &folder))
        return *a_pWhy = "cannot make a temporary folder", false;
    *a_pFolder = folder;
    std::filesystem::create_directories(*a_pFolder / "LVL001");
    if (!testdata::WriteFile((*a_pFolder / testdata::LevelFileName(1)).string(), a_Level))
        return *a_pWhy = "cannot write the level file", false;
    return true;
}
