#pragma once
// The list-node pools for the length of a test: lists the test fills take their nodes
// from them, and a chunk a pool adds would otherwise outlive the test.
#include "core/memory/CBlockPool.h"

namespace testdata {

class PoolScope {
public:
    PoolScope() {
        for (int i = 0; i < kBlockPoolCount; ++i) {
            m_aSaved[i] = g_aBlockPools[i];
            g_aBlockPools[i].m_pChunkList = nullptr;
            g_aBlockPools[i].m_pFreeHead = nullptr;
        }
    }
    ~PoolScope() {
        for (int i = 0; i < kBlockPoolCount; ++i) {
            g_aBlockPools[i].FreeAll();
            g_aBlockPools[i] = m_aSaved[i];
        }
    }
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;

private:
    CBlockPool m_aSaved[kBlockPoolCount];
};

}  // namespace testdata
