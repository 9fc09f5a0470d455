#pragma once
// A fixture that puts a small engine heap of its own behind MemAlloc for the length of a
// test, with empty block pools, and records the allocation-failure signals. What was
// there before (the process's heap, the pools' chunks) is put back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"

class PrivateEngineHeap : public ::testing::Test {
protected:
    struct Signal {
        uint8_t r, g, b, a;
        bool operator==(const Signal&) const = default;
    };
    static constexpr Signal kRed{255, 0, 0, 255};
    static constexpr Signal kGreen{0, 255, 0, 255};

    explicit PrivateEngineHeap(uint32_t a_ui32HeapSize = 256 * 1024) : m_ui32HeapSize(a_ui32HeapSize) {}

    void SetUp() override {
        m_pSaved = CKMemoryManager::GetInstance();
        m_pManager = new (std::malloc(sizeof(CKMemoryManager))) CKMemoryManager();
        for (int i = 0; i < kBlockPoolCount; ++i) {
            m_aSavedPools[i] = g_aBlockPools[i];
            g_aBlockPools[i].m_pChunkList = nullptr;
            g_aBlockPools[i].m_pFreeHead = nullptr;
        }
        Signals().clear();
        m_pfnSavedHandler = SetMemoryFailureHandler(&Record);
        ASSERT_EQ(CKMemoryManager::GetInstance(), m_pManager);
        ASSERT_EQ(m_pManager->Reserve(m_ui32HeapSize), m_ui32HeapSize);
    }
    void TearDown() override {
        for (int i = 0; i < kBlockPoolCount; ++i) {
            g_aBlockPools[i].FreeAll();
            g_aBlockPools[i] = m_aSavedPools[i];
        }
        SetMemoryFailureHandler(m_pfnSavedHandler);
        m_pManager->ReleasePools();
        m_pManager->~CKMemoryManager();
        std::free(m_pManager);
        CKMemoryManager::SetInstance(m_pSaved);
    }

    CKMemoryPool& Heap() { return m_pManager->GetPool(0); }
    static std::vector<Signal>& Signals() {
        static std::vector<Signal> s_Signals;
        return s_Signals;
    }

    uint32_t m_ui32HeapSize;
    CKMemoryManager* m_pManager = nullptr;

private:
    static void Record(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { Signals().push_back({r, g, b, a}); }

    CKMemoryManager* m_pSaved = nullptr;
    MemoryFailureHandler m_pfnSavedHandler = nullptr;
    CBlockPool m_aSavedPools[kBlockPoolCount];
};
