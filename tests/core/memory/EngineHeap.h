#pragma once
// The engine heap the file, save-device and stream tests allocate from: made and reserved by
// the first test that needs it, and kept for the rest of the suite.
#include "core/memory/CKMemoryManager.h"

namespace coretest {

inline void EnsureEngineHeap() {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    if (!CKMemoryManager::GetInstance()->IsReserved()) CKMemoryManager::GetInstance()->Reserve(CKMemoryManager::kDefaultHeapSize);
}

}  // namespace coretest
