#include "graphics/render/CLightManager.h"

#include "core/objects/CKClassRegistry.h"
#include "platform/kit/KitRenderState.h"

K_REGISTER_CLASS(CLightManager);

CLightManager::CLightManager() : m_pCurrentLightSet(nullptr), m_bAmbientOnly(0), m_ui32Applied(0) {}

void CLightManager::Init() {
    m_pCurrentLightSet = nullptr;
    m_bAmbientOnly = 0;
}

void CLightManager::Shutdown() { Init(); }

void CLightManager::PreUpdate(CKTimer*) { ApplyLightSet(nullptr, false); }

void CLightManager::Update(CRenderList**, CKTimer*, KitCamera*, int, float) {}

void CLightManager::Draw(CKTimer*) {}

void CLightManager::ApplyLightSet(CLightSet* a_pLightSet, bool a_bAmbientOnly) {
    if (!a_pLightSet) {
        static const float s_afBlack[3] = {0.0f, 0.0f, 0.0f};
        KitDeviceSetAmbient(s_afBlack);
    }
    m_pCurrentLightSet = a_pLightSet;
    m_bAmbientOnly = a_bAmbientOnly ? 1 : 0;
    ++m_ui32Applied;
}
