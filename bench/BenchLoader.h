#pragma once
// The loader's directory for a benchmark that imports level files from a folder: block
// pools, the identifier table, the data folder, a loading manager and a level.
#include <filesystem>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"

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
