#pragma once
// The kit started on the null GPU (or on a device a test puts in front of it), with the kit's
// plugins attached and a 64 x 64 camera in its update while a test runs.
#include <gtest/gtest.h>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/formats/SceneChunks.h"

namespace nullkit {

// Reads the first chunk of the type in the bytes with the reader given.
template <typename T>
T* ReadFirst(const testdata::Bytes& a_Bytes, uint32_t a_ui32Type, T* (*a_pfnRead)(BinStream*)) {
    BinStream* pStream = BinStreamOpenMemory(a_Bytes.data(), uint32_t(a_Bytes.size()));
    T* pResult = nullptr;
    if (pStream && BinStreamFindChunk(pStream, a_ui32Type, nullptr, nullptr)) pResult = a_pfnRead(pStream);
    if (pStream) BinStreamClose(pStream, nullptr);
    return pResult;
}

class NullKitFixture : public testing::Test {
protected:
    void SetUp() override {
        platform::NullPlatform::Reset();
        KitAttachPlugins();
        m_pSavedGpu = platform::Get().gpu;
        if (platform::Gpu* pDevice = Device()) platform::Get().gpu = pDevice;
        ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
        ASSERT_TRUE(KitEngineOpen(&m_iWindow));
        ASSERT_TRUE(KitEngineStart());
        m_bStarted = true;
        m_pRaster = KitRasterCreateTyped(64, 64, 32, KIT_RASTER_TYPE_CAMERA);
        m_pZRaster = KitRasterCreateTyped(64, 64, 0, KIT_RASTER_TYPE_ZBUFFER);
        m_pCamera = KitCameraCreate();
        m_pFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pFrame);
        KitCameraSetRaster(m_pCamera, m_pRaster);
        KitCameraSetZRaster(m_pCamera, m_pZRaster);
        ASSERT_EQ(KitCameraBeginUpdate(m_pCamera), m_pCamera);
    }
    void TearDown() override {
        if (m_bStarted) {
            KitCameraEndUpdate(m_pCamera);
            KitCameraDestroy(m_pCamera);
            KitFrameDestroyHierarchy(m_pFrame);
            KitRasterDestroy(m_pRaster);
            KitRasterDestroy(m_pZRaster);
            KitEngineStop();
            KitEngineClose();
            KitEngineTerm();
        }
        platform::Get().gpu = m_pSavedGpu;
        platform::NullPlatform::Reset();
    }

    // The device the kit draws on; null: the null GPU itself.
    virtual platform::Gpu* Device() { return nullptr; }
    static platform::NullGpu& Null() { return platform::NullPlatform::Get().gpu; }

    int m_iWindow = 0;
    bool m_bStarted = false;
    platform::Gpu* m_pSavedGpu = nullptr;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pFrame = nullptr;
};

}  // namespace nullkit
