/*
 * Starts the graphics manager on the null platform for a test and stops it again, with a
 * renderable that logs its draws. MakeRecord prepares the window and record that SetUp hands to
 * Init and then to CreateRenderer. FakeRendable queues itself in a render list on Update, and its
 * Draw appends a snapshot of the render states to one static log that the fakes share. SetUp and
 * TearDown both clear that log, so a test starts without the draws of the one before.
 */
#include "GraphicsFixture.h"

#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKThreads.h"
#include "graphics/render/CRenderList.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitRenderState.h"

namespace graphicstest {

namespace {
intptr_t Proc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }
}  // namespace

FakeRendable::FakeRendable(const char* a_szName, uint32_t a_ui32List, float a_fKey) : m_Name(a_szName) {
    m_ui32Flags = a_ui32List;
    m_fSortKey = a_fKey;
}

void FakeRendable::Update(CRenderList** a_ppRenderLists, CKTimer*, KitCamera*, int, float) {
    ++m_iUpdates;
    // With m_bQueue off the update still counts, but the fake enters no list.
    if (m_bQueue) a_ppRenderLists[m_ui32Flags & kListMask]->Add(this);
}

void FakeRendable::Draw(CKTimer*) {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    // The states are read while drawing, so they show what was set for this draw; the frame is 0
    // when there is no renderer.
    Draws().push_back(DrawRecord{m_Name, KitRenderStateGet(KIT_RS_ZWRITEENABLE),
                                 KitRenderStateGet(KIT_RS_ALPHATESTFUNCTION),
                                 KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF), KitRenderStateGet(KIT_RS_SRCBLEND),
                                 KitRenderStateGet(KIT_RS_DESTBLEND), KitDeviceRenderStateGet(27),
                                 pRenderer ? pRenderer->GetFrameNumber() : uint16_t(0)});
}

void FakeRendable::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    *a_pbTranslucent = m_bBlended;
    *a_pui8Alpha = m_ui8Alpha;
    *a_pbAlphaTested = m_bAlphaTested;
    *a_piMode = m_iMode;
}

// The key stays as the test set it.
void FakeRendable::UpdateSortKey(int) { ++m_iSortKeyRefreshes; }

void FakeRendable::PreUpdate(CKTimer*) { ++m_iPreUpdates; }

std::vector<DrawRecord>& FakeRendable::Draws() {
    static std::vector<DrawRecord> s_Draws;
    return s_Draws;
}

std::vector<std::string> FakeRendable::DrawnNames() {
    std::vector<std::string> names;
    for (const DrawRecord& record : Draws()) names.push_back(record.m_Name);
    return names;
}

void MakeRecord(CApplicationRecord* a_pRecord, int a_iWidth, int a_iHeight) {
    platform::NullPlatform& null = platform::NullPlatform::Get();
    a_pRecord->Reset();
    // Registered only when absent, so a test can make a second record.
    if (null.window.m_Classes.find("Graphics") == null.window.m_Classes.end()) null.window.RegisterClass("Graphics", &Proc);
    a_pRecord->m_pWindow = null.window.Create("Graphics", "graphics", a_iWidth, a_iHeight, false);
    a_pRecord->m_i32Width = a_iWidth;
    a_pRecord->m_i32Height = a_iHeight;
    a_pRecord->m_aui8BackColor[3] = 255;
}

void GraphicsFixture::SetUp() {
    platform::NullPlatform::Reset();
    // The pools come before the first object is created, and TearDown frees them after the last is
    // destroyed.
    InitBlockPools();
    FakeRendable::Draws().clear();
    MakeRecord(&m_Record);
    m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
    ASSERT_NE(m_pGraphic, nullptr);
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    ASSERT_NE(Renderer(), nullptr);
    ASSERT_TRUE(Display()->HasRasters());
}

void GraphicsFixture::TearDown() {
    // TearDown also runs after a failed assertion in SetUp, when the manager may be null.
    if (m_pGraphic) {
        m_pGraphic->Shutdown();
        DestroyObject(m_pGraphic);
    }
    EXPECT_EQ(CRenderer::GetInstance(), nullptr);
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
    FakeRendable::Draws().clear();
    FreeBlockPools();
    platform::NullPlatform::Reset();
}

}  // namespace graphicstest
