// A particle tank drawn on the null GPU: the quads it hands the device.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/null/NullPlatform.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitRaster.h"

namespace {

constexpr uint32_t kVertexStride = 24;

class ParticleTankDrawTest : public testing::Test {
protected:
    void SetUp() override {
        platform::NullPlatform::Reset();
        ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
        ASSERT_TRUE(KitEngineOpen(&m_iWindow));
        ASSERT_TRUE(KitEngineStart());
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
        KitCameraEndUpdate(m_pCamera);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pFrame);
        KitRasterDestroy(m_pRaster);
        KitRasterDestroy(m_pZRaster);
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        platform::NullPlatform::Reset();
    }
    // Corner i's position in the last draw.
    static void Corner(uint32_t a_ui32Index, float* a_pfOut) {
        const std::vector<uint8_t>& bytes = platform::NullPlatform::Get().gpu.m_LastVertices;
        ASSERT_GE(bytes.size(), size_t(a_ui32Index + 1) * kVertexStride);
        std::memcpy(a_pfOut, bytes.data() + size_t(a_ui32Index) * kVertexStride, 12);
    }

    int m_iWindow = 0;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pFrame = nullptr;
};

TEST_F(ParticleTankDrawTest, AParticleWithAMatrixSpansItsRightRowAndItsAtRowsDirectionAsHighAsItsUpRow) {
    KitParticleTank* pTank = KitParticleTankCreate(KIT_PRT_MATRIX | KIT_PRT_COLOUR, 4);
    ASSERT_NE(pTank, nullptr);
    // Right row 2 long along x; up row 0.5 long; at row 3 long along y; at (1, 2, 3). The
    // camera faces along z: a quad in the right/up plane would be seen edge-on.
    const float afRows[16] = {2, 0, 0, 0, 0, 0, 0.5f, 0, 0, 3, 0, 0, 1, 2, 3, 1};
    uint8_t* pMatrices = KitParticleTankLock(pTank, KIT_PRT_MATRIX);
    ASSERT_NE(pMatrices, nullptr);
    std::memcpy(pMatrices, afRows, sizeof afRows);
    uint8_t* pColours = KitParticleTankLock(pTank, KIT_PRT_COLOUR);
    ASSERT_NE(pColours, nullptr);
    std::memset(pColours, 255, 4);
    KitParticleTankUnlock(pTank);
    pTank->m_ui32Count = 1;
    // Sizes play no part: the matrix carries them.
    pTank->m_afSize[0] = pTank->m_afSize[1] = 0.0f;
    ASSERT_TRUE(KitParticleTankRender(pTank, nullptr));

    // Top-left, top-right, bottom-right, bottom-left.
    const float afExpected[4][3] = {{0, 2.25f, 3}, {2, 2.25f, 3}, {2, 1.75f, 3}, {0, 1.75f, 3}};
    for (uint32_t i = 0; i < 4; ++i) {
        float afAt[3];
        Corner(i, afAt);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(afAt[a], afExpected[i][a], 1e-5f) << "corner " << i << " axis " << a;
    }
    KitParticleTankDestroy(pTank);
}

}  // namespace
