#pragma once
// One fuzz input holds a level file and a sector file: a 32-bit little-endian length of
// the level file, the level file, then the sector file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "platform/Platform.h"

namespace fuzzinput {

inline std::vector<uint8_t> Join(const std::vector<uint8_t>& level, const std::vector<uint8_t>& sector) {
    std::vector<uint8_t> out;
    uint32_t n = static_cast<uint32_t>(level.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), level.begin(), level.end());
    out.insert(out.end(), sector.begin(), sector.end());
    return out;
}

// Runs a_Read (stream) on a read stream over the bytes and answers what it answers; 0
// when no stream can be had.
template <class Read>
int ReadFromMemory(const uint8_t* a_pData, size_t a_Size, Read a_Read) {
    CKMemoryBuffer buffer;
    buffer.Attach(const_cast<uint8_t*>(a_pData), static_cast<uint32_t>(a_Size));
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    CKStream* pStream = pFiles->Open(&buffer, 0, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 0, 0, 0);
    if (!pStream) return 0;
    int iResult = a_Read(pStream);
    pFiles->Close(pStream);
    return iResult;
}

// What one input may take of the engine heap. A file that declares huge counts then
// fails as out of memory after a little work instead of walking its counts, so the
// fuzzer spends its time on inputs that read.
constexpr uint32_t kInputHeapSize = 4u << 20;

// The heap the process started with, once StartLoader has put its own in its place.
inline CKMemoryManager* g_pProcessHeap = nullptr;

// The engine beneath the managers, once per process: the null platform, a small engine
// heap of its own, block pools and the identifier table.
inline void StartEngine(uint32_t a_ui32HeapSize = kInputHeapSize) {
    platform::Platform::UseNull();
    // The process's own heap stays behind it for what static start-up made there; kept
    // here, so the leak check at exit still sees it held.
    g_pProcessHeap = CKMemoryManager::GetInstance();
    auto* pHeap = new (std::malloc(sizeof(CKMemoryManager))) CKMemoryManager();
    if (pHeap->Reserve(a_ui32HeapSize) != a_ui32HeapSize) std::abort();
    InitBlockPools();
    CKYellowPages::GetCoreManager()->CreateTable();
}

// The engine the file readers need, once per process: StartEngine, and a loading manager
// and level in the directory.
inline CKLoadingManager* StartLoader() {
    StartEngine();
    auto* pLoading = static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId));
    CKYellowPages::SetLoadingManager(pLoading);
    CKYellowPages::SetLevel(static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId)));
    return pLoading;
}

}  // namespace fuzzinput
