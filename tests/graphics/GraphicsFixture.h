#pragma once
// The graphics manager started on the null platform, with its renderer and display, and
// renderables that record what the render lists do with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime/CApplicationRecord.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/render/CRendable.h"
#include "graphics/render/CRenderer.h"
#include "platform/null/NullPlatform.h"

namespace graphicstest {

// What the kit's render states were when a renderable drew.
struct DrawRecord {
    std::string m_Name;
    uintptr_t m_uDepthWrite;
    uintptr_t m_uAlphaFunction;
    uintptr_t m_uAlphaReference;
    uintptr_t m_uSourceBlend;
    uintptr_t m_uDestinationBlend;
    uint32_t m_ui32AlphaBlending;
    uint16_t m_ui16Frame;
};

class FakeRendable : public CRendable {
    K_DECLARE_CLASS_WITH(FakeRendable, CRendable, CKClassIdentity::Concrete(13, 2000, "FakeRendable"))
public:
    FakeRendable(const char* a_szName = "", uint32_t a_ui32List = 5, float a_fKey = 0.0f);

    // Queues itself in its list (while m_bQueue) and records that it was asked.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;
    void GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) override;
    void UpdateSortKey(int a_iRefresh) override;
    void PreUpdate(CKTimer* a_pFrame) override;

    std::string m_Name;
    bool m_bQueue = true;
    bool m_bBlended = false;
    uint8_t m_ui8Alpha = 255;
    bool m_bAlphaTested = false;
    int m_iMode = 0;
    int m_iUpdates = 0;
    int m_iPreUpdates = 0;
    int m_iSortKeyRefreshes = 0;

    // Every draw of every fake, in order.
    static std::vector<DrawRecord>& Draws();
    static std::vector<std::string> DrawnNames();
};

// A fresh record for a windowed 640 by 480 window of the null platform.
void MakeRecord(CApplicationRecord* a_pRecord, int a_iWidth = 640, int a_iHeight = 480);

// CKGraphic started (kit, renderer, display) on the null platform.
class GraphicsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static platform::NullPlatform& Null() { return platform::NullPlatform::Get(); }
    CRenderer* Renderer() const { return m_pGraphic->GetRenderer(); }
    CDisplay* Display() const { return Renderer()->GetDisplay(); }
    // One frame through the graphics manager.
    void RenderFrame() { m_pGraphic->Update(nullptr); }

    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
};

}  // namespace graphicstest
