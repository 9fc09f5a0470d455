#pragma once
// The graphics manager and the service manager started on the current platform and
// registered in the directory of managers, as the game loop starts them; for suites that
// link the graphics library.
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKServiceManager.h"
#include "graphics/CKGraphic.h"

namespace testdata {

struct GraphicsServices {
    // False when either manager does not start; Stop undoes whatever was started.
    bool Start(CApplicationRecord* a_pRecord) {
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        if (!m_pGraphic || m_pGraphic->Init(a_pRecord) != 1 || !m_pGraphic->CreateRenderer(a_pRecord)) return false;
        CKYellowPages::SetGraphic(m_pGraphic);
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
