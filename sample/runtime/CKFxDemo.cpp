#include "sample/runtime/CKFxDemo.h"

#include <cstdio>

#include "effects/icons/CKTargetCursorNodeFx.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

void CKFxDemo::Bind(CKFxDataInterface* a_pPrompt, CKFxDataInterface* a_pCursor, CKParticlesCpnt* a_pTorch) {
    Reset();
    m_pPromptData = a_pPrompt;
    m_pCursorData = a_pCursor;
    m_pTorch = a_pTorch;
    m_bBound = true;
}

void CKFxDemo::Reset() {
    // The nodes may already be gone with the level; the service's reset frees them anyway.
    m_pPrompt = nullptr;
    m_pCursor = nullptr;
    m_pPromptData = m_pCursorData = nullptr;
    m_pTorch = nullptr;
    m_fTorchClock = m_fCursorClock = 0.0f;
    m_ui32Bursts = m_ui32Shows = 0;
    m_bBound = false;
    m_bPromptSaid = false;
}

void CKFxDemo::Update(float a_fDelta) {
    if (!m_bBound) return;
    UpdatePrompt();
    UpdateTorch(a_fDelta);
    UpdateCursor(a_fDelta);
}

void CKFxDemo::UpdatePrompt() {
    // The service frees every node when the level starts over: borrow again then.
    if (m_pPrompt && !m_pPrompt->IsOwnedBy(this)) m_pPrompt = nullptr;
    // A pool without a free node this frame: try again on the next.
    if (!m_pPrompt && m_pPromptData) m_pPrompt = BorrowFxNode(m_pPromptData, this, true);
    auto* pIcon = dynamic_cast<CKInputIconNodeInterface*>(m_pPrompt);
    if (!pIcon) return;
    const CVector3 lever{kLever[0], kLever[1], kLever[2]};
    pIcon->SetPosition(&lever);
    if (!m_bPromptSaid) {
        std::printf("Fx: the lever's prompt shows\n");
        std::fflush(stdout);
        m_bPromptSaid = true;
    }
}

void CKFxDemo::UpdateTorch(float a_fDelta) {
    if (!m_pTorch) return;
    m_fTorchClock += a_fDelta;
    if (m_fTorchClock < kBurstSeconds) return;
    m_fTorchClock = 0.0f;
    const CVector3 flame{kTorch[0], kTorch[1], kTorch[2]}, up{0.0f, 1.0f, 0.0f};
    m_pTorch->Emit(&flame, &up, nullptr);
    ++m_ui32Bursts;
}

void CKFxDemo::UpdateCursor(float a_fDelta) {
    if (!m_pCursorData) return;
    m_fCursorClock += a_fDelta;
    if (m_pCursor && !m_pCursor->IsOwnedBy(this)) m_pCursor = nullptr;
    if (m_pCursor) {
        if (m_fCursorClock < kCursorShown) return;
        // It fades out on its own, then ends; the node goes back to its pool.
        m_pCursor->Dismiss(this, false);
        m_pCursor = nullptr;
        m_fCursorClock = 0.0f;
        std::printf("Fx: the aim cursor goes\n");
        std::fflush(stdout);
        return;
    }
    if (m_ui32Shows > 0 && m_fCursorClock < kCursorRest) return;
    m_pCursor = dynamic_cast<CKTargetCursorNodeFx*>(BorrowFxNode(m_pCursorData, this, true));
    if (!m_pCursor) return;
    m_pCursor->SetPosition(this, kTarget[0], kTarget[1], kTarget[2]);
    m_fCursorClock = 0.0f;
    ++m_ui32Shows;
    std::printf("Fx: the aim cursor appears\n");
    std::fflush(stdout);
}
