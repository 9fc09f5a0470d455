#pragma once
// The graphics manager and the service manager started on the current platform and
// registered in the directory of managers, as the game loop starts them; for suites that
// link the graphics library. The graphics manager may start alone.
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKServiceManager.h"
#include "graphics/CKGraphic.h"
#include "platform/null/NullPlatform.h"

namespace testdata {

// A record for a window of the size on the null platform, of a class whose messages go
// nowhere; the class is registered once.
inline void OpenNullWindow(CApplicationRecord* a_pRecord, const char* a_szClass, int a_iWidth, int a_iHeight) {
    platform::NullPlatform& null = platform::NullPlatform::Get();
    if (null.window.m_Classes.find(a_szClass) == null.window.m_Classes.end())
        null.window.RegisterClass(a_szClass, [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    a_pRecord->Reset();
    a_pRecord->m_pWindow = null.window.Create(a_szClass, a_szClass, a_iWidth, a_iHeight, false);
    a_pRecord->m_i32Width = a_iWidth;
    a_pRecord->m_i32Height = a_iHeight;
    a_pRecord->m_aui8BackColor[3] = 255;
}

struct GraphicsServices {
    // False when the graphics manager, its renderer and display do not start; Stop undoes
    // whatever was started.
    bool StartGraphic(CApplicationRecord* a_pRecord) {
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        if (!m_pGraphic || m_pGraphic->Init(a_pRecord) != 1 || !m_pGraphic->CreateRenderer(a_pRecord)) return false;
        CKYellowPages::SetGraphic(m_pGraphic);
        return true;
    }
    // False when either manager does not start.
    bool Start(CApplicationRecord* a_pRecord) {
        if (!StartGraphic(a_pRecord)) return false;
        m_pServices = static_cast<CKServiceManager*>(CreateObjectById(CKServiceManager::kClassId));
        CKYellowPages::SetServiceManager(m_pServices);
        return m_pServices && m_pServices->Init(a_pRecord) == 1;
    }
    void Stop() {
        if (m_pServices) {
            m_pServices->Shutdown();
            CKYellowPages::SetServiceManager(nullptr);
            DestroyObject(m_pServices);
            m_pServices = nullptr;
        }
        if (m_pGraphic) {
            CKYellowPages::SetGraphic(nullptr);
            m_pGraphic->Shutdown();
            DestroyObject(m_pGraphic);
            m_pGraphic = nullptr;
        }
    }

    CKGraphic* m_pGraphic = nullptr;
    CKServiceManager* m_pServices = nullptr;
};

}  // namespace testdata
