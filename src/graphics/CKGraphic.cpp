#include "graphics/CKGraphic.h"

#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CApplicationRecord.h"
#include "graphics/CDisplay.h"
#include "graphics/shaders/CShaderManager.h"
#include "platform/Gpu.h"
#include "platform/Platform.h"

K_REGISTER_CLASS(CKGraphic);

CKGraphic::CKGraphic() : m_pRecord(nullptr), m_pDisplay(nullptr), m_pWindow(nullptr), m_bGpuOpen(0) {}

CKGraphic::~CKGraphic() { Shutdown(); }

int CKGraphic::Init(CApplicationRecord* a_pRecord) {
    m_pRecord = a_pRecord;
    m_pWindow = a_pRecord ? a_pRecord->m_pWindow : nullptr;
    if (!platform::Get().gpu->Open(m_pWindow)) return kInitFailed;
    m_bGpuOpen = 1;
    if (!CShaderManager::GetInstance()) CreateObjectById(CShaderManager::kClassId);
    return 1;
}

int CKGraphic::Shutdown() {
    delete m_pDisplay;
    m_pDisplay = nullptr;
    if (CShaderManager* pShaders = CShaderManager::GetInstance()) {
        pShaders->Release();
        DestroyObject(pShaders);
    }
    if (m_bGpuOpen) platform::Get().gpu->Close();
    m_bGpuOpen = 0;
    return 1;
}

// The display stands for the renderer until there is one.
bool CKGraphic::CreateRenderer(CApplicationRecord* a_pRecord) {
    if (m_pDisplay) return true;
    m_pDisplay = new CDisplay();
    if (!m_pDisplay) return false;
    m_pDisplay->Initialise(a_pRecord);
    return true;
}

void CKGraphic::Update(CKTimer*) {
    if (!m_pRecord) return;
    const uint8_t* pColor = m_pRecord->m_aui8BackColor;
    platform::Gpu& gpu = *platform::Get().gpu;
    gpu.Clear(platform::Color{pColor[0], pColor[1], pColor[2], pColor[3]});
    gpu.Present();
}

int CKGraphic::ApplyVideoMode() { return m_pDisplay ? m_pDisplay->ApplyVideoMode() : 0; }

void CKGraphic::LoadShaderCache() {
    if (CShaderManager* pShaders = CShaderManager::GetInstance()) pShaders->LoadCache();
}

bool CKGraphic::FindObject(uint32_t, uint32_t, uint32_t, CKObject**) { return false; }
