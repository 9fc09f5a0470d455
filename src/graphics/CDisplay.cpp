#include "graphics/CDisplay.h"

#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKThreads.h"
#include "platform/Gpu.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace {
// A failed allocation paints the screen through whichever display exists.
void PaintMemoryFailure(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) {
    if (CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay())
        pDisplay->ClearScreen(a_ui8R, a_ui8G, a_ui8B, a_ui8A);
}
}  // namespace

KitCamera* g_pMainCamera = nullptr;
KitCamera* g_p2DCamera = nullptr;
KitCamera* g_pBackgroundCamera = nullptr;
CSGMovable* g_pCameraNode = nullptr;

CDisplay::CDisplay() : m_pRecord(nullptr), m_fGamma(1.0f), m_bWindowGamma(0) {}

CDisplay::~CDisplay() {
    // The window gives the desktop its own gamma back when it is destroyed.
    if (CKYellowPages::GetDisplay() == this) {
        CKYellowPages::SetDisplay(nullptr);
        SetMemoryFailureHandler(nullptr);
    }
}

int CDisplay::Initialise(CApplicationRecord* a_pRecord) {
    m_pRecord = a_pRecord;
    CKYellowPages::SetDisplay(this);
    SetMemoryFailureHandler(&PaintMemoryFailure);
    InitGamma();
    if (a_pRecord) {
        const uint8_t* pColor = a_pRecord->m_aui8BackColor;
        ClearScreen(pColor[0], pColor[1], pColor[2], pColor[3]);
    }
    return 1;
}

void CDisplay::ClearScreen(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) {
    platform::Gpu& gpu = *platform::Get().gpu;
    if (!gpu.IsOpen()) return;
    for (int i = 0; i < 2; ++i) {
        gpu.Clear(platform::Color{a_ui8R, a_ui8G, a_ui8B, a_ui8A});
        gpu.Present();
    }
    SleepMs(kClearWaitMs);
}

void CDisplay::InitGamma() {
    void* pWindow = m_pRecord ? m_pRecord->m_pWindow : nullptr;
    m_bWindowGamma = pWindow && platform::Get().window->CanSetGamma(pWindow) ? 1 : 0;
}

bool CDisplay::SetGamma(float a_fGamma) {
    if (!m_bWindowGamma) return false;
    if (a_fGamma < 0.0f) a_fGamma = 0.0f;
    if (a_fGamma > 2.0f) a_fGamma = 2.0f;
    m_fGamma = a_fGamma;
    return platform::Get().window->SetGamma(m_pRecord->m_pWindow, a_fGamma);
}
