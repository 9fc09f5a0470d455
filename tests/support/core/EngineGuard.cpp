// Every suite runs its tests in one process, so a test that leaves something behind
// changes the ones after it. This check fails a test that ends with the engine not as
// it found it: a directory slot, a class registration or an engine heap block more or less
// than before, or any thread the platform started still running.
#include "support/core/EngineGuard.h"

#include <cstring>
#include <sstream>

#include "core/memory/CKMemoryManager.h"
#include "core/runtime/CKThreads.h"
#include "support/platform/TestMain.h"

namespace testsupport {

EngineState EngineState::Take() {
    EngineState state;
    state.m_pDirectory = CKYellowPages::GetInstance();
    CKYellowPages::GetSlots(state.m_apSlots);
    if (CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry()) {
        for (uint32_t c = 0; c < kCategoryCount; ++c) {
            const CKClassRegistry::Table& table = pRegistry->GetTable(c);
            for (uint32_t i = 0; i < table.m_ui32Count; ++i)
                if (table.m_pEntries[i].m_pfnCreate) state.m_Classes.push_back(table.m_pEntries[i]);
        }
    }
    state.m_i32Threads = GetRunningThreadCount();
    if (CKMemoryManager* pMemory = CKMemoryManager::GetInstance()) {
        state.m_pHeapManager = pMemory;
        state.m_ui32HeapBlocks = pMemory->GetPool(0).GetBlocksInUse();
        state.m_ui32HeapBytes = pMemory->GetPool(0).GetUsedPayload();
    }
    return state;
}

std::string EngineState::Compare(const EngineState& a_Before) const {
    std::ostringstream out;
    if (m_pDirectory != a_Before.m_pDirectory) out << "the directory of managers was replaced\n";
    for (uint32_t i = 0; i < CKYellowPages::kSlotCount; ++i)
        if (m_apSlots[i] != a_Before.m_apSlots[i])
            out << "directory slot " << i << " was " << a_Before.m_apSlots[i] << ", is " << m_apSlots[i] << "\n";
    bool bSameClasses = m_Classes.size() == a_Before.m_Classes.size();
    for (size_t i = 0; bSameClasses && i < m_Classes.size(); ++i)
        bSameClasses = std::memcmp(&m_Classes[i], &a_Before.m_Classes[i], sizeof(CKClassEntry)) == 0;
    if (!bSameClasses)
        out << "the class registry changed (" << a_Before.m_Classes.size() << " classes before, "
            << m_Classes.size() << " after)\n";
    if (m_i32Threads > 0)
        out << "threads left running: " << m_i32Threads << " (" << a_Before.m_i32Threads << " before)\n";
    if (m_pHeapManager != a_Before.m_pHeapManager)
        out << "the engine heap's manager was replaced\n";
    else if (m_ui32HeapBlocks != a_Before.m_ui32HeapBlocks)
        out << "engine heap blocks in use: " << a_Before.m_ui32HeapBlocks << " before, " << m_ui32HeapBlocks
            << " after (" << a_Before.m_ui32HeapBytes << " and " << m_ui32HeapBytes << " bytes)\n";
    return out.str();
}

namespace {

class EngineGuard : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { m_Before = EngineState::Take(); }
    void OnTestEnd(const testing::TestInfo& a_Info) override {
        // A skipped test did not run its body: what it found is what it leaves.
        if (a_Info.result()->Skipped()) return;
        std::string diff = EngineState::Take().Compare(m_Before);
        if (!diff.empty()) ADD_FAILURE() << "the test left the engine changed:\n" << diff;
    }

private:
    EngineState m_Before;
};

[[maybe_unused]] const bool s_bInstalled =
    AddTestListener([]() -> testing::TestEventListener* { return new EngineGuard(); });

}  // namespace

}  // namespace testsupport
