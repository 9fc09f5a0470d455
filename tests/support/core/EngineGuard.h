#pragma once
// What the engine guard compares around every test of the suites of core and up: a
// directory slot, a class registration, a running thread, an engine heap block. A test of
// the guard itself takes the same pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

namespace testsupport {

struct EngineState {
    const void* m_pDirectory = nullptr;
    const void* m_apSlots[CKYellowPages::kSlotCount] = {};
    std::vector<CKClassEntry> m_Classes;
    int32_t m_i32Threads = 0;
    const void* m_pHeapManager = nullptr;
    uint32_t m_ui32HeapBlocks = 0;
    uint32_t m_ui32HeapBytes = 0;

    static EngineState Take();
    // What a test that began at a_Before and ends here leaves wrong, one line each; empty
    // when nothing. Any thread still running is wrong, whatever ran before: a test joins
    // what it started, and one that ran earlier has been blamed already.
    std::string Compare(const EngineState& a_Before) const;
};

}  // namespace testsupport
