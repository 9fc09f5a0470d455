/*
 * Watches one block of the input service, counts its successes and failures, and restarts it after
 * each ending. Bind chooses the block and starts it; Update polls it and does nothing while none
 * is bound.
 */
#include "sample/CKInputGestureDemo.h"

#include <cstdio>

#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"

bool CKInputGestureDemo::s_bTell = true;

void CKInputGestureDemo::Bind(CKSrvInput* a_pService) {
    // The gesture is the first root that is not a pointer.
    m_pBlock = nullptr;
    // A null service ends the loop before it begins and leaves the block null; otherwise the first
    // block found ends it.
    for (uint32_t i = 0; a_pService && i < a_pService->GetRootBlockCount() && !m_pBlock; ++i)
        if (!dynamic_cast<CKInputBlockPosition*>(a_pService->GetRootBlock(i)))
            m_pBlock = dynamic_cast<CKInputBlock*>(a_pService->GetRootBlock(i));
    m_ui32Successes = m_ui32Failures = 0;
    if (m_pBlock) m_pBlock->Start();
}

void CKInputGestureDemo::Update() {
    if (!m_pBlock) return;
    const bool bSucceeded = m_pBlock->HasSucceeded();
    if (!bSucceeded && !m_pBlock->HasFailed()) return;
    // A block that reports both endings counts as a success.
    const uint32_t ui32Count = bSucceeded ? ++m_ui32Successes : ++m_ui32Failures;
    if (s_bTell)
        std::printf("input: the held-button gesture %s (%u time%s); it starts again\n",
                    bSucceeded ? "succeeded" : "was missed", ui32Count, ui32Count == 1 ? "" : "s");
    m_pBlock->Stop();
    m_pBlock->Start();
}
