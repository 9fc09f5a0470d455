#pragma once
// The loader's directory with the graphics manager started on the null platform, for
// tests that read graphics records from level files.
#include <gtest/gtest.h>

#include "GraphicsFixture.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKServiceManager.h"
#include "graphics/textures/CTextureStore.h"
#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "support/core/EngineFixture.h"
#include "support/graphics/GraphicsServices.h"
#include "writers/core/KwnWriters.h"

namespace graphicstest {

inline int32_t RefTo(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return testdata::RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

inline testdata::LevelFileWriter::ClassSpec& ClassOf(testdata::LevelFileWriter& a_Level,
                                                     const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// The loader's directory, with the graphics manager started on the null platform and a
// service manager with its services started (level files list the services to update; the
// sample arena names the shadow service).
class GraphicsLevel : public testdata::LoaderFixture {
protected:
    void SetUp() override {
        platform::NullPlatform::Reset();
        LoaderFixture::SetUp();
        MakeRecord(&m_Record);
        ASSERT_TRUE(m_Managers.Start(&m_Record));
        m_pGraphic = m_Managers.m_pGraphic;
        m_pServices = m_Managers.m_pServices;
        m_pGraphic->Update(nullptr);
        m_Baseline = KitGetLiveObjects();
    }
    void TearDown() override {
        LoaderFixture::TearDown();
        m_Managers.Stop();
        platform::NullPlatform::Reset();
    }

    int Import(const testdata::LevelFileWriter& a_Level) {
        m_Data.Write(testdata::LevelFileName(1), a_Level.Build());
        return m_pLoading->ImportKLevel(1);
    }
    CRenderer* Renderer() const { return m_pGraphic->GetRenderer(); }
    const CTextureStore* Store() const { return static_cast<const CTextureStore*>(m_pGraphic->GetTextureStore()); }
    // Nothing of a level is left in the graphics manager or the kit.
    void ExpectNothingLeft(const char* a_szWhat) const {
        EXPECT_FALSE(m_pLoading->IsLevelLoaded()) << a_szWhat;
        EXPECT_EQ(Renderer()->GetSceneRootA(), nullptr) << a_szWhat;
        EXPECT_EQ(Renderer()->GetSceneRootB(), nullptr) << a_szWhat;
        EXPECT_TRUE(Renderer()->GetRendables().IsEmpty()) << a_szWhat;
        EXPECT_EQ(CKYellowPages::GetSectorRenderer(), nullptr) << a_szWhat;
        EXPECT_EQ(Store()->GetEntryCount(), 0u) << a_szWhat;
        EXPECT_EQ(KitTexDictionaryNewest(), nullptr) << a_szWhat;
        EXPECT_TRUE(KitGetLiveObjects() == m_Baseline) << a_szWhat << ": kit objects of the level are left";
    }

    CApplicationRecord m_Record;
    testdata::GraphicsServices m_Managers;
    CKGraphic* m_pGraphic = nullptr;
    CKServiceManager* m_pServices = nullptr;
    KitLiveObjects m_Baseline;
};

}  // namespace graphicstest
