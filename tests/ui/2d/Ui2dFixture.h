#pragma once
// What the tests of the 2D objects share: a 2D manager stand-in with a chosen screen
// aspect, a movie manager that records its passes, 2D objects that record what they are
// asked, textures made in a dictionary of the test, and the recording toolkit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/textures/KitImage.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/core/RecordingManager2d.h"
#include "support/graphics/RecordingFlashManager.h"
#include "support/platform/RecordingToolkit2d.h"
#include "ui/2d/CObject2dBase.h"

namespace ui2dtest {

using Log = std::vector<std::string>;

// Puts the calls of the 2D manager in the test's log too, and notes whether depth tests
// were on while the movies drew.
class FakeFlash : public testdata::RecordingFlashManager {
public:
    explicit FakeFlash(Log* a_pLog) : m_pLog(a_pLog) {}
    void Note(const std::string& a_Call) override {
        RecordingFlashManager::Note(a_Call);
        m_pLog->push_back("flash." + a_Call);
    }
    void RenderAll() override {
        RecordingFlashManager::RenderAll();
        m_uDepthTestWhileRendering = KitRenderStateGet(KIT_RS_ZTESTENABLE);
    }

    Log* m_pLog;
    uintptr_t m_uDepthTestWhileRendering = 99;
};

// A 2D object that logs "<name>.draw" and "<name>.notify<code>" and answers a set rectangle.
class LogObject2d : public CObject2dBase {
    K_DECLARE_CLASS_WITH(LogObject2d, CObject2dBase, CKClassIdentity::Concrete(13, 2101, "LogObject2d"))
public:
    explicit LogObject2d(std::string a_Name = "", Log* a_pLog = nullptr, uint8_t a_ui8Kind = KIND_TEXT)
        : m_Name(std::move(a_Name)), m_pLog(a_pLog) {
        m_ui8Kind = a_ui8Kind;
        m_ui8Flags = FLAG_VISIBLE;
    }
    uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter) override {
        Add(".notify" + std::to_string(a_ui32Code));
        m_pLastParameter = a_pParameter;
        return a_ui32Code;
    }
    void GetRect(SRect* a_pRect) override { *a_pRect = m_Rect; }
    void Scale(float a_fX, float a_fY) override {
        m_afScaled[0] *= a_fX;
        m_afScaled[1] *= a_fY;
    }
    bool Draw(CKTimer*) override {
        Add(".draw");
        m_uDepthTestWhileDrawing = KitRenderStateGet(KIT_RS_ZTESTENABLE);
        return true;
    }

    std::string m_Name;
    Log* m_pLog;
    SRect m_Rect;
    float m_afScaled[2] = {1.0f, 1.0f};
    void* m_pLastParameter = nullptr;
    uintptr_t m_uDepthTestWhileDrawing = 99;

private:
    void Add(const std::string& a_What) {
        if (m_pLog) m_pLog->push_back(m_Name + a_What);
    }
};

// A button of the selection layer, visible, that draws nothing.
class PlainButton2d : public CButton2dBase {
    K_DECLARE_CLASS_WITH(PlainButton2d, CButton2dBase, CKClassIdentity::Concrete(13, 2102, "PlainButton2d"))
public:
    PlainButton2d() {
        m_ui8Kind = KIND_BUTTON;
        m_ui8Flags = FLAG_VISIBLE;
    }
    void Scale(float, float) override {}
    bool Draw(CKTimer*) override { return IsVisible(); }
};

// Block pools and the 2D manager stand-in in the directory for each test.
class Ui2dTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitBlockPools();
        m_pSaved2d = CKYellowPages::GetManager2d();
        // The screen aspect and the raster size the objects ask the 2D manager for.
        m_Aspect.m_fAspect = 2.0f;
        m_Aspect.m_fWidth = 800.0f;
        m_Aspect.m_fHeight = 400.0f;
        CKYellowPages::SetManager2d(&m_Aspect);
    }
    void TearDown() override {
        CKYellowPages::SetManager2d(m_pSaved2d);
        if (m_pDictionary) KitTexDictionaryDestroy(m_pDictionary);
        FreeBlockPools();
    }

    // A texture of a_ui32Width x a_ui32Height in the test's dictionary (which holds its
    // first use), found by name by the readers.
    KitTexture* MakeTexture(const char* a_szName, uint32_t a_ui32Width = 4, uint32_t a_ui32Height = 4) {
        if (!m_pDictionary) m_pDictionary = KitTexDictionaryCreate();
        KitImage* pImage = KitImageCreate(a_ui32Width, a_ui32Height, 32);
        KitTexture* pTexture = KitTextureCreate(RasterFromImage(pImage, 0));
        KitImageDestroy(pImage);
        KitTextureSetName(pTexture, a_szName);
        KitTexDictionaryAddTexture(m_pDictionary, pTexture);
        return pTexture;
    }

    testdata::RecordingManager2d m_Aspect;
    CKManager2dInterface* m_pSaved2d = nullptr;
    KitTexDictionary* m_pDictionary = nullptr;
};

}  // namespace ui2dtest
