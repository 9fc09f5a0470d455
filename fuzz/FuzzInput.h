#pragma once
// What the file readers' fuzz targets share. One fuzz input may hold two files (a level
// file and a sector file, or a language's global and level files): a 32-bit little-endian
// length of the first file, the first file, then the second. The engine the readers need,
// and the measures of what an input left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "core/runtime/CApplicationRecord.h"
#include "platform/Platform.h"
#include "platform/Window.h"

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

// What is in use of the engine heap: its blocks other than the block pools' chunks (a
// pool keeps the chunks it grew), and the items taken from each pool. A target compares it
// before and after an input to see that the input took everything it made with it.
struct HeapUse {
    uint32_t m_ui32Blocks = 0;
    uint32_t m_aui32Items[kBlockPoolCount] = {};
    bool operator==(const HeapUse&) const = default;
};

inline uint32_t CountLinks(void* a_pFirst) {
    uint32_t ui32Count = 0;
    for (void* p = a_pFirst; p; std::memcpy(&p, p, sizeof(void*))) ++ui32Count;
    return ui32Count;
}

inline HeapUse MeasureHeap() {
    HeapUse use;
    uint32_t ui32Chunks = 0;
    for (int i = 0; i < kBlockPoolCount; ++i) {
        const CBlockPool& pool = g_aBlockPools[i];
        const uint32_t ui32PoolChunks = CountLinks(pool.m_pChunkList);
        ui32Chunks += ui32PoolChunks;
        use.m_aui32Items[i] = ui32PoolChunks * pool.m_ui32ItemsPerChunk - CountLinks(pool.m_pFreeHead);
    }
    use.m_ui32Blocks = CKMemoryManager::GetInstance()->GetPool(0).GetBlocksInUse() - ui32Chunks;
    return use;
}

// One thing an input may have left behind, and what it is called.
struct LeftBehind {
    bool m_bLeft;
    const char* m_szWhat;
};

// Says on standard error what a_szInput left behind; true when nothing.
template <size_t N>
bool NothingLeft(const char* a_szInput, const LeftBehind (&a_aChecks)[N]) {
    bool bNothing = true;
    for (const LeftBehind& check : a_aChecks) {
        if (!check.m_bLeft) continue;
        std::fprintf(stderr, "%s left %s behind\n", a_szInput, check.m_szWhat);
        bNothing = false;
    }
    return bNothing;
}

inline intptr_t IgnoreMessages(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

// A 320 by 240 window of the null platform in a_pRecord, for the managers that draw.
inline void OpenWindow(CApplicationRecord* a_pRecord) {
    platform::Window& window = *platform::Get().window;
    window.RegisterClass("Fuzz", &IgnoreMessages);
    a_pRecord->Reset();
    a_pRecord->m_pWindow = window.Create("Fuzz", "fuzz", 320, 240, false);
    a_pRecord->m_i32Width = 320;
    a_pRecord->m_i32Height = 240;
}

// The null platform and a small engine heap of its own, with its block pools.
inline void UseInputHeap(uint32_t a_ui32HeapSize = kInputHeapSize) {
    platform::Platform::UseNull();
    // The process's own heap stays behind it for what static start-up made there; kept
    // here, so the leak check at exit still sees it held.
    g_pProcessHeap = CKMemoryManager::GetInstance();
    auto* pHeap = new (std::malloc(sizeof(CKMemoryManager))) CKMemoryManager();
    if (pHeap->Reserve(a_ui32HeapSize) != a_ui32HeapSize) std::abort();
    InitBlockPools();
}

// The engine beneath the managers, once per process: the input heap and the identifier
// table.
inline void StartEngine(uint32_t a_ui32HeapSize = kInputHeapSize) {
    UseInputHeap(a_ui32HeapSize);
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
