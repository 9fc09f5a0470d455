// The kit's engine on the null GPU: its lifecycle, the video modes, the caps it derives
// from the device, the material plugin room and the drawing context.
#include <gtest/gtest.h>

#include <thread>

#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Drives the kit engine up through Init, Open and Start and down through Stop, Close and Term,
// with the null GPU standing in for a device. Tests shape that device by writing the fields behind
// EngineGpu() after the fixture's reset and before the start, then check what the engine reports.
// Engine and platform are shared by the whole process, so the fixture takes both back to their
// initial state around each test. Calls made in the wrong state are expected to be refused and to
// leave the state as it was.
platform::NullGpu& EngineGpu() { return platform::NullPlatform::Get().gpu; }

class KitEngineTest : public testing::Test {
protected:
    void SetUp() override { platform::NullPlatform::Reset(); }
    // Runs all three steps down however far the test got, so each must tolerate having nothing to
    // undo. CapsFollowTheDevice also calls it by hand, after which the fixture runs it once more.
    void TearDown() override {
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        KitEngineSetFakeModes(nullptr, 0, 0);
        platform::NullPlatform::Reset();
    }
    // Stops at the first step that fails and leaves the engine in the state reached; TearDown
    // takes it down from there.
    static bool StartAll() {
        return KitEngineInit(nullptr, 0, 8388608) && KitEngineOpen(&s_iWindow) && KitEngineStart();
    }
    // Only its address matters: it serves as the window argument of the open.
    static int s_iWindow;
};
int KitEngineTest::s_iWindow = 0;

TEST_F(KitEngineTest, LifecycleGoesUpAndDownInOrderOnly) {
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
    EXPECT_FALSE(KitEngineOpen(&s_iWindow));
    EXPECT_FALSE(KitEngineStart());
    ASSERT_TRUE(KitEngineInit(nullptr, 0, 8388608));
    EXPECT_FALSE(KitEngineInit(nullptr, 0, 8388608));
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_INITIALISED);
    EXPECT_TRUE(KitEngineAttachPlugin(KIT_ATTACH_WORLD));
    EXPECT_TRUE(KitEngineAttachPlugin(KIT_ATTACH_TEAM));
    EXPECT_FALSE(KitEngineAttachPlugin(EKitPlugin(99)));
    EXPECT_FALSE(KitAnimRegisterScheme(2, 24, 24)) << "the toolkit is not started";
    EXPECT_TRUE(KitAnimToolkitStart());
    EXPECT_TRUE(KitAnimRegisterScheme(2, 24, 24));
    EXPECT_FALSE(KitAnimRegisterScheme(2, 24, 24)) << "a scheme registers once";
    ASSERT_TRUE(KitEngineOpen(&s_iWindow));
    EXPECT_FALSE(KitEngineAttachPlugin(KIT_ATTACH_SKIN)) << "plugins attach before the open";
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_OPENED);
    ASSERT_TRUE(KitEngineStart());
    // The device is open between Start and Stop: Stop closes it again, yet takes the engine only
    // one step down, to opened.
    EXPECT_TRUE(EngineGpu().IsOpen());
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_STARTED);
    EXPECT_TRUE(KitEngineHasContext());
    KitEngineStop();
    EXPECT_FALSE(EngineGpu().IsOpen());
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_OPENED);
    KitEngineClose();
    KitEngineTerm();
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
}

TEST_F(KitEngineTest, AStartThatTheDeviceRefusesLeavesTheEngineOpened) {
    // Must be set before the start. Init and Open still succeed, so the refusal shows up in Start
    // alone.
    EngineGpu().m_bAvailable = false;
    ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(KitEngineOpen(&s_iWindow));
    EXPECT_FALSE(KitEngineStart());
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_OPENED);
    // The caps pointer is dereferenced after a failed start, so it has to be valid then, with zero
    // texture caps.
    EXPECT_EQ(KitEngineGetDeviceCaps()->m_ui32TextureCaps, 0u);
}

TEST_F(KitEngineTest, ModesListTheDesktopWindowedThenTheDisplaysModesExclusive) {
    ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
    EXPECT_EQ(KitEngineGetNumVideoModes(), 0) << "no modes before the open";
    ASSERT_TRUE(KitEngineOpen(&s_iWindow));
    ASSERT_EQ(KitEngineGetNumVideoModes(), 5);
    KitVideoMode mode;
    ASSERT_TRUE(KitEngineGetVideoModeInfo(0, &mode));
    EXPECT_EQ(mode.m_i32Width, 1280);
    EXPECT_EQ(mode.m_ui32Flags & kKitVideoModeExclusive, 0u);
    ASSERT_TRUE(KitEngineGetVideoModeInfo(2, &mode));
    EXPECT_EQ(mode.m_i32Width, 800);
    EXPECT_EQ(mode.m_i32Depth, 32);
    EXPECT_EQ(mode.m_ui32Flags & kKitVideoModeExclusive, kKitVideoModeExclusive);
    // With five modes the valid indexes are 0 to 4, so 5 and -1 are the nearest ones outside.
    EXPECT_FALSE(KitEngineGetVideoModeInfo(5, &mode));
    EXPECT_FALSE(KitEngineGetVideoModeInfo(-1, &mode));
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 0);
    EXPECT_TRUE(KitEngineSetVideoMode(3));
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 3);
    // A refused mode must not disturb the selection, which stays at 3.
    EXPECT_FALSE(KitEngineSetVideoMode(5));
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 3);
}

TEST_F(KitEngineTest, FakeModesReplaceTheDevicesListUntilRestored) {
    const KitVideoMode modes[] = {{1024, 768, 32, 1, 60}, {1280, 1024, 32, 0, 60}, {800, 600, 16, 1, 60}};
    // The last argument is the index of the current mode. The list is given before Init and has to
    // survive both Init and Open.
    KitEngineSetFakeModes(modes, 3, 1);
    ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(KitEngineOpen(&s_iWindow));
    ASSERT_EQ(KitEngineGetNumVideoModes(), 3);
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 1);
    KitVideoMode mode;
    ASSERT_TRUE(KitEngineGetVideoModeInfo(2, &mode));
    EXPECT_EQ(mode.m_i32Depth, 16);
    // Null brings the device's list back at once, with the engine still open: the count goes from
    // 3 to 5.
    KitEngineSetFakeModes(nullptr, 0, 0);
    EXPECT_EQ(KitEngineGetNumVideoModes(), 5);
}

TEST_F(KitEngineTest, CapsFollowTheDevice) {
    struct Case {
        const char* name;
        bool npot;
        uint64_t memory;
        uint32_t vendor;
        int units;
        uint32_t expectTextureCaps;
        // 8 GB does not fit in 32 bits, so it is reported as 0x7FF00000, which is 2047 MB; 256 MB
        // and 33 MB pass through unchanged.
        uint32_t expectMemory;
    } cases[] = {
        {"npot, 256 MB", true, 256ull << 20, 0x10DE, 16, 0x4100, 256u << 20},
        {"no npot, 33 MB", false, 33ull << 20, 0x1002, 1, 0x4000, 33u << 20},
        {"8 GB stays below 2 GB", true, 8ull << 30, 0x8086, 4, 0x4100, 0x7FF00000u},
    };
    for (const Case& c : cases) {
        platform::NullPlatform::Reset();
        EngineGpu().m_Caps.npot = c.npot;
        EngineGpu().m_Caps.textureMemory = c.memory;
        EngineGpu().m_Caps.vendorId = c.vendor;
        EngineGpu().m_Caps.textureUnits = c.units;
        ASSERT_TRUE(StartAll()) << c.name;
        const KitDeviceCaps* pCaps = KitEngineGetDeviceCaps();
        EXPECT_EQ(pCaps->m_ui32TextureCaps, c.expectTextureCaps) << c.name;
        EXPECT_EQ(pCaps->m_ui32TextureFilterCaps & 0x2020200u, 0x2020200u) << c.name;
        EXPECT_NE(pCaps->m_ui32StretchRectFilterCaps, 0u) << c.name;
        // Units are capped at 8: 16 gives 8, while 1 and 4 stay as they are.
        EXPECT_EQ(pCaps->m_ui32MaxSimultaneousTextures, uint32_t(c.units > 8 ? 8 : c.units)) << c.name;
        EXPECT_EQ(pCaps->m_ui32MaxTextureBlendStages, pCaps->m_ui32MaxSimultaneousTextures) << c.name;
        EXPECT_EQ(pCaps->m_ui32MaxVertexShaderConst, 256u) << c.name;
        EXPECT_EQ(pCaps->m_ui32VertexShaderVersion, 0xFFFE0300u) << c.name;
        EXPECT_EQ(pCaps->m_ui32PixelShaderVersion, 0xFFFF0300u) << c.name;
        EXPECT_EQ(pCaps->m_ui32Caps2, 0x20000u) << c.name;
        EXPECT_EQ(KitEngineGetAdapterVendorId(), c.vendor) << c.name;
        EXPECT_EQ(KitEngineGetAvailableTextureMemory(), c.expectMemory) << c.name;
        // The next round's Init would be refused while the engine is still up.
        TearDown();
    }
}

TEST_F(KitEngineTest, MaterialPluginsTakeRoomInsideEveryMaterial) {
    EXPECT_EQ(KitMaterialRegisterPlugin(4, 0x10000), -1) << "not initialised";
    ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
    int32_t i32First = KitMaterialRegisterPlugin(4, 0x10000);
    int32_t i32Second = KitMaterialRegisterPlugin(6, 0x10001);
    ASSERT_GE(i32First, 0);
    // The result is a byte offset from the start of the material, and rooms are packed: the second
    // begins right after the first one's 4 bytes.
    EXPECT_EQ(i32Second, i32First + 4);
    // 10 bytes are already taken, so a request for the whole room cannot fit.
    EXPECT_EQ(KitMaterialRegisterPlugin(KitMaterial::kPluginRoom, 0x10002), -1) << "no room left";
    KitMaterial* pMaterial = KitMaterialCreate();
    uint8_t* pRoom = reinterpret_cast<uint8_t*>(pMaterial) + i32Second;
    EXPECT_EQ(pRoom[5], 0);
    pRoom[5] = 0xAB;
    // Byte 5 of the second room is byte 9 of the array, because the first room fills bytes 0 to 3.
    EXPECT_EQ(pMaterial->m_aui8PluginRoom[9], 0xAB);
    KitMaterialDestroy(pMaterial);
    ASSERT_TRUE(KitEngineOpen(&s_iWindow));
    EXPECT_EQ(KitMaterialRegisterPlugin(4, 0x10003), -1) << "too late once opened";
}

TEST_F(KitEngineTest, TheContextMovesBetweenThreadsOnlyWhenReleased) {
    ASSERT_TRUE(StartAll());
    // Each flag starts at the opposite of its expected value, so a thread that never wrote it
    // would fail the test.
    bool bTakenWhileHeld = true, bTakenAfterRelease = false, bDrawThreadHad = false;
    std::thread([&] { bTakenWhileHeld = KitEngineMakeContextCurrent(); }).join();
    EXPECT_FALSE(bTakenWhileHeld);
    KitEngineReleaseContext();
    EXPECT_FALSE(KitEngineHasContext());
    std::thread([&] {
        bTakenAfterRelease = KitEngineMakeContextCurrent();
        bDrawThreadHad = KitEngineHasContext();
        // Without this release the main thread could not take the context back below.
        KitEngineReleaseContext();
    }).join();
    EXPECT_TRUE(bTakenAfterRelease);
    EXPECT_TRUE(bDrawThreadHad);
    EXPECT_TRUE(KitEngineMakeContextCurrent());
    EXPECT_TRUE(KitEngineHasContext());
}

TEST_F(KitEngineTest, MultisamplingLevelsStopAtTheDevicesMaximum) {
    ASSERT_TRUE(StartAll());
    EXPECT_EQ(KitEngineGetMaxMultiSamplingLevels(), 4u);
    EXPECT_TRUE(KitEngineSetMultiSamplingLevel(4));
    EXPECT_TRUE(KitEngineSetMultiSamplingLevel(0));
    EXPECT_FALSE(KitEngineSetMultiSamplingLevel(5));
}

}  // namespace
