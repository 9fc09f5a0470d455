#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/shaders/CShaderManager.h"
#include "platform/NullPlatform.h"
#include "platform/RealGpu.h"
#include "platform/RealPlatform.h"
#include "platform/RealWindow.h"

using platform::NullPlatform;

namespace {

class CKGraphicTest : public testing::Test {
protected:
    void SetUp() override {
        NullPlatform::Reset();
        ASSERT_TRUE(Null().window.RegisterClass("Graphic", &Proc));
        m_Record.Reset();
        m_Record.m_pWindow = Null().window.Create("Graphic", "graphic", 320, 240, false);
        m_Record.m_i32Width = 320;
        m_Record.m_i32Height = 240;
        SetBackColour(0, 0, 0, 255);
        CKBaseObject* pObject = CreateObjectById(CKGraphic::kClassId);
        ASSERT_NE(pObject, nullptr);
        m_pGraphic = static_cast<CKGraphic*>(pObject);
    }
    void TearDown() override {
        DestroyObject(m_pGraphic);
        EXPECT_EQ(CKYellowPages::GetDisplay(), nullptr) << "the display leaves the directory with the manager";
        NullPlatform::Reset();
    }

    static intptr_t Proc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }
    static NullPlatform& Null() { return NullPlatform::Get(); }
    void SetBackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        m_Record.m_aui8BackColor[0] = r;
        m_Record.m_aui8BackColor[1] = g;
        m_Record.m_aui8BackColor[2] = b;
        m_Record.m_aui8BackColor[3] = a;
    }

    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
};

TEST_F(CKGraphicTest, IsTheRegisteredGraphicsManager) {
    EXPECT_EQ(CKGraphic::kClassId, 128u);
    EXPECT_EQ(m_pGraphic->GetCategory(), 0u);
    EXPECT_EQ(m_pGraphic->GetClassIndex(), 2u);
    for (uint32_t id : {128u, 830u, 1022u, 12u}) EXPECT_TRUE(m_pGraphic->IsKindOf(id)) << id;
    for (uint32_t id : {192u, 256u, 64u, 76u}) EXPECT_FALSE(m_pGraphic->IsKindOf(id)) << id;
    CKObject* pFound = nullptr;
    EXPECT_FALSE(m_pGraphic->FindObject(13, 8, 0, &pFound));
    EXPECT_FALSE(m_pGraphic->IsOwnedByLevel());
}

TEST_F(CKGraphicTest, InitOpensTheGpuOnTheRecordsWindowOrFails) {
    EXPECT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_TRUE(Null().gpu.IsOpen());
    EXPECT_EQ(m_pGraphic->GetWindow(), m_Record.m_pWindow);
    EXPECT_EQ(m_pGraphic->Shutdown(), 1);
    EXPECT_FALSE(Null().gpu.IsOpen());

    Null().gpu.m_bAvailable = false;
    EXPECT_EQ(m_pGraphic->Init(&m_Record), 0x10002);
    EXPECT_FALSE(Null().gpu.IsOpen());
}

TEST_F(CKGraphicTest, InitMakesTheShaderManagerDisabledAndShutdownDestroysIt) {
    Null().gpu.m_bAvailable = false;
    EXPECT_EQ(m_pGraphic->Init(&m_Record), 0x10002);
    EXPECT_EQ(CShaderManager::GetInstance(), nullptr) << "not without a device";
    Null().gpu.m_bAvailable = true;
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    CShaderManager* pShaders = CShaderManager::GetInstance();
    ASSERT_NE(pShaders, nullptr);
    EXPECT_FALSE(pShaders->IsEnabled());
    m_pGraphic->LoadShaderCache();
    EXPECT_EQ(pShaders->GetVertexShaders().GetCount() + pShaders->GetPixelShaders().GetCount(), 0u);
    m_pGraphic->Shutdown();
    EXPECT_EQ(CShaderManager::GetInstance(), nullptr);
}

TEST_F(CKGraphicTest, TheRendererStepShowsTheBackgroundColourAndRecordsTheDisplay) {
    SetBackColour(0, 255, 0, 0);
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_EQ(m_pGraphic->ApplyVideoMode(), 0) << "no display before the renderer";
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    ASSERT_NE(m_pGraphic->GetDisplay(), nullptr);
    EXPECT_EQ(CKYellowPages::GetDisplay(), m_pGraphic->GetDisplay());
    EXPECT_EQ(m_pGraphic->ApplyVideoMode(), 1);
    // Both buffers, then the wait.
    EXPECT_EQ(Null().gpu.m_iClears, 2);
    EXPECT_EQ(Null().gpu.m_iPresents, 2);
    EXPECT_EQ(Null().clock.m_Sleeps, std::vector<uint32_t>{21});
    EXPECT_EQ(Null().gpu.m_LastClear.g, 255);
}

TEST_F(CKGraphicTest, EachUpdateClearsInTheBackgroundColourAndPresents) {
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    struct Colour {
        uint8_t r, g, b, a;
    } colours[] = {{0, 255, 0, 0}, {0x56, 0x34, 0x12, 0}, {0, 0, 0, 255}};
    int presents = 0;
    for (const Colour& c : colours) {
        SetBackColour(c.r, c.g, c.b, c.a);
        m_pGraphic->Update(nullptr);
        EXPECT_EQ(Null().gpu.m_iPresents, ++presents);
        uint8_t pixel[4];
        ASSERT_TRUE(Null().gpu.ReadPixels(0, 0, 1, 1, pixel));
        EXPECT_EQ(pixel[0], c.r);
        EXPECT_EQ(pixel[1], c.g);
        EXPECT_EQ(pixel[2], c.b);
        EXPECT_EQ(pixel[3], c.a);
    }
}

TEST_F(CKGraphicTest, AFailedAllocationPaintsTheScreenRedWhileTheDisplayExists) {
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    Null().gpu.m_iClears = 0;
    EXPECT_EQ(MemAlloc(0x7FFFFFF0u), nullptr);
    EXPECT_EQ(Null().gpu.m_iClears, 2);
    EXPECT_EQ(Null().gpu.m_LastClear.r, 255);
    EXPECT_EQ(Null().gpu.m_LastClear.g, 0);
    EXPECT_EQ(Null().gpu.m_LastClear.b, 0);
    EXPECT_EQ(Null().gpu.m_LastClear.a, 255);

    m_pGraphic->Shutdown();
    Null().gpu.m_iClears = 0;
    EXPECT_EQ(MemAlloc(0x7FFFFFF0u), nullptr);
    EXPECT_EQ(Null().gpu.m_iClears, 0) << "no display, no painting";
}

TEST(CDisplayTest, GammaIsClampedAndNeedsAPath) {
    NullPlatform::Reset();
    NullPlatform& null = NullPlatform::Get();
    ASSERT_TRUE(null.window.RegisterClass("Gamma", [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; }));
    CApplicationRecord record;
    record.Reset();
    record.m_pWindow = null.window.Create("Gamma", "gamma", 10, 10, false);
    {
        CDisplay display;
        display.Initialise(&record);
        ASSERT_TRUE(display.CanSetGamma());
        EXPECT_EQ(display.GetGamma(), 1.0f);
        struct Case {
            float in, stored;
        } cases[] = {{1.5f, 1.5f}, {3.0f, 2.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
        for (const Case& c : cases) {
            display.SetGamma(c.in);
            EXPECT_EQ(display.GetGamma(), c.stored) << c.in;
            EXPECT_EQ(null.window.m_fGamma, c.stored) << c.in;
        }
    }
    EXPECT_EQ(CKYellowPages::GetDisplay(), nullptr);
    null.window.m_bCanSetGamma = false;
    {
        CDisplay display;
        display.Initialise(&record);
        EXPECT_FALSE(display.CanSetGamma());
        int sets = null.window.m_iGammaSets;
        display.SetGamma(1.8f);
        EXPECT_EQ(display.GetGamma(), 1.0f) << "without a gamma path nothing changes, the stored value included";
        EXPECT_EQ(null.window.m_iGammaSets, sets);
    }
    NullPlatform::Reset();
}

// The same frame on the real GPU stand-in, drawn offscreen and read back.
TEST(CKGraphicRealGpuTest, UpdateReachesTheScreenInTheBackgroundColour) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::RealWindow windows;
    platform::RealGpu gpu(windows);
    platform::Platform saved = platform::Get();
    platform::Get().window = &windows;
    platform::Get().gpu = &gpu;

    auto proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    ASSERT_TRUE(windows.RegisterClass("RealGraphic", proc));
    CApplicationRecord record;
    record.Reset();
    record.m_pWindow = windows.Create("RealGraphic", "real graphic", 64, 32, false);
    ASSERT_NE(record.m_pWindow, nullptr);
    record.m_aui8BackColor[0] = 0x20;
    record.m_aui8BackColor[1] = 0x40;
    record.m_aui8BackColor[2] = 0x80;
    record.m_aui8BackColor[3] = 255;
    {
        CKGraphic graphic;
        ASSERT_EQ(graphic.Init(&record), 1);
        graphic.Update(nullptr);
        std::vector<uint8_t> pixels(64 * 32 * 4);
        ASSERT_TRUE(gpu.ReadPixels(0, 0, 64, 32, pixels.data()));
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != 0x20 || pixels[i + 1] != 0x40 || pixels[i + 2] != 0x80 || pixels[i + 3] != 255) ++wrong;
        EXPECT_EQ(wrong, 0);
        graphic.Shutdown();
        EXPECT_FALSE(gpu.IsOpen());
    }
    windows.Destroy(record.m_pWindow);
    windows.UnregisterClass("RealGraphic");
    platform::Get() = saved;
}

}  // namespace
