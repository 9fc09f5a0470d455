#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GraphicsFixture.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "graphics/render/CCloneManager.h"
#include "graphics/render/CLightManager.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/spawn/CSpawnManager.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealWindow.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/core/EngineFixture.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/RecordingVideos.h"
#include "support/graphics/RecordingFlashManager.h"
#include "support/platform/Sanitizers.h"

using platform::NullPlatform;
using namespace graphicstest;

namespace {

NullPlatform& Null() { return NullPlatform::Get(); }

// Stand-ins for the managers of later parts, under the identities the graphics manager
// and the renderer create by.
class StandInAnimations : public CKObject {
    // Carries the animation manager's class identity, so once it overrides that class, creation by
    // id yields this one in place of the real manager.
    K_DECLARE_CLASS_WITH(StandInAnimations, CKObject, class_ids::CAnimationManager)
};

// What the 2D manager answers as its menu manager: any object serves.
class StandInMenu : public CKObject {
    // Its own index, 2042, is not the 17 under which the menu manager is looked up below. A
    // FindObject(13, 17) that returns it must therefore have gone through the 2D manager's menu
    // pointer, not matched a class id.
    K_DECLARE_CLASS_WITH(StandInMenu, CKObject, CKClassIdentity::Concrete(13, 2042, "StandInMenu"))
};

// The CKObject base lets the class registry create it and FindObject return it, while the
// recording base is the interface that the directory keeps.
class StandIn2d : public CKObject, public testdata::RecordingManager2d {
    K_DECLARE_CLASS_WITH(StandIn2d, CKObject, class_ids::CManager2d)
public:
    // m_Menu is a member, so it is already built when this body runs and lives as long as the base
    // that points to it.
    StandIn2d() {
        m_bRefreshes = true;
        m_pMenu = &m_Menu;
    }
    StandInMenu m_Menu;
};

// The CRendable side is what the overlay pass draws. The recording base supplies the call log and
// the full-screen flag that the test sets.
class StandInVideos : public CRendable, public testdata::RecordingVideos {
    K_DECLARE_CLASS_WITH(StandInVideos, CRendable, class_ids::CVideoManager)
public:
    // Logs into the same m_Calls as the recording base, so one comparison shows where the message
    // falls among the phase calls. The 0 returned here differs from the 1 that the graphics
    // manager answers for the same message, which shows that this result is not handed back.
    int HandleMessage(uint16_t a_ui16Message, void*) override {
        m_Messages.push_back(a_ui16Message);
        m_Calls.push_back("HandleMessage");
        return 0;
    }
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override {}
    // Counted apart from m_Calls, so drawing frames does not disturb the order of phase calls.
    void Draw(CKTimer*) override { ++m_iDraws; }
    std::vector<uint16_t> m_Messages;
    int m_iDraws = 0;
};

using StandInFlash = testdata::RecordingFlashManager;

// Gives each test a reset null platform, a record for a 320 by 240 window and a graphics manager
// that is created but not initialised. Tests call Init themselves, because several change the
// record or the device first.
class CKGraphicTest : public testing::Test {
protected:
    void SetUp() override {
        NullPlatform::Reset();
        MakeRecord(&m_Record, 320, 240);
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        ASSERT_NE(m_pGraphic, nullptr);
    }
    // The video mode search test ends with the kit still running, so destroying the manager must
    // take the display and the kit down by itself. The two checks come right after the destruction
    // to verify that.
    void TearDown() override {
        DestroyObject(m_pGraphic);
        EXPECT_EQ(CKYellowPages::GetDisplay(), nullptr) << "the display leaves the directory with the manager";
        EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
        // The fake mode list belongs to the kit and is cleared by its own call; modes left here
        // could decide the choice in the next test.
        KitEngineSetFakeModes(nullptr, 0, 0);
        NullPlatform::Reset();
    }

    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
};

// The id equals index * 64 + category, here 2 * 64 + 0 = 128. IsKindOf accepts further ids besides
// the class's own, while 64 and 192, one index below and above, are refused.
TEST_F(CKGraphicTest, IsTheRegisteredGraphicsManager) {
    EXPECT_EQ(CKGraphic::kClassId, 128u);
    EXPECT_EQ(m_pGraphic->GetCategory(), 0u);
    EXPECT_EQ(m_pGraphic->GetClassIndex(), 2u);
    for (uint32_t id : {128u, 830u, 1022u, 12u}) EXPECT_TRUE(m_pGraphic->IsKindOf(id)) << id;
    for (uint32_t id : {192u, 256u, 64u, 76u}) EXPECT_FALSE(m_pGraphic->IsKindOf(id)) << id;
    EXPECT_FALSE(m_pGraphic->IsOwnedByLevel());
}

// The same object goes through Init, Shutdown and a second Init, so Shutdown must leave it fit to
// start again. The second start fails on purpose with 0x10002 instead of 1. No Shutdown is needed
// after such a failure, since Init has already closed both the kit and the device.
TEST_F(CKGraphicTest, InitStartsTheKitAndShutdownTakesItDownAgain) {
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_STARTED);
    EXPECT_TRUE(Null().gpu.IsOpen());
    EXPECT_EQ(m_pGraphic->GetWindow(), m_Record.m_pWindow);
    EXPECT_FALSE(KitEngineGetStreamFrameAutoSync());
    EXPECT_FALSE(KitTextureGetSettings().m_bMipmapping);
    EXPECT_FALSE(KitTextureGetSettings().m_bAutoMipmapping);
    EXPECT_EQ(m_pGraphic->Shutdown(), 1);
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
    EXPECT_FALSE(Null().gpu.IsOpen());

    // A device that cannot start: reported, and the kit goes back down.
    Null().gpu.m_bAvailable = false;
    EXPECT_EQ(m_pGraphic->Init(&m_Record), 0x10002);
    EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
    EXPECT_FALSE(Null().gpu.IsOpen());
}

// Init first fails and then succeeds on the same object with no Shutdown between, so a failed
// start must leave nothing half made. The texture store is reachable from the manager and from the
// directory; Shutdown has to clear the directory's pointer as well, or later callers would get a
// destroyed store.
TEST_F(CKGraphicTest, InitMakesTheShaderManagerDisabledAndTheTextureStoreAndShutdownDestroysThem) {
    Null().gpu.m_bAvailable = false;
    EXPECT_EQ(m_pGraphic->Init(&m_Record), 0x10002);
    EXPECT_EQ(CShaderManager::GetInstance(), nullptr) << "not without a device";
    EXPECT_EQ(CKYellowPages::GetTextureStore(), nullptr);
    Null().gpu.m_bAvailable = true;
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    CShaderManager* pShaders = CShaderManager::GetInstance();
    ASSERT_NE(pShaders, nullptr);
    EXPECT_FALSE(pShaders->IsEnabled());
    // With the shader manager disabled the cache load must add nothing. The two counts are
    // unsigned, so one zero sum covers both lists.
    m_pGraphic->LoadShaderCache();
    EXPECT_EQ(pShaders->GetVertexShaders().GetCount() + pShaders->GetPixelShaders().GetCount(), 0u);
    EXPECT_NE(CKYellowPages::GetTextureStore(), nullptr);
    EXPECT_EQ(CKYellowPages::GetTextureStore(), m_pGraphic->GetTextureStore());
    m_pGraphic->Shutdown();
    EXPECT_EQ(CShaderManager::GetInstance(), nullptr);
    EXPECT_EQ(CKYellowPages::GetTextureStore(), nullptr);
}

// An exact match wins, then the widest narrower mode of the same shape, then the widest narrower
// one of another shape, the first when widths tie. Other depths and windowed modes are passed
// over. In the second case 960x720 wins at index 5 although 1000x600 is wider, since 960/720 =
// 1024/768 = 4/3. 600x450 is also 4:3 but loses in the third case and is refused in the last, so a
// mode that small does not qualify.
TEST_F(CKGraphicTest, VideoModesAreFoundExactThenBySameShapeThenNarrower) {
    const KitVideoMode desktop{1280, 1024, 32, 0, 60};
    const KitVideoMode exact{1024, 768, 32, 1, 60};
    const KitVideoMode shape960{960, 720, 32, 1, 60};
    const KitVideoMode shape800{800, 600, 32, 1, 60};
    const KitVideoMode wide1000{1000, 600, 32, 1, 60};
    const KitVideoMode wide1000b{1000, 500, 32, 1, 60};
    const KitVideoMode otherDepth{1024, 768, 16, 1, 60};
    const KitVideoMode windowed{1024, 768, 32, 0, 60};
    const KitVideoMode narrow{600, 450, 32, 1, 60};
    struct Case {
        const char* name;
        std::vector<KitVideoMode> modes;
        bool found;
        int32_t index;
    } cases[] = {
        {"exact", {desktop, shape800, exact, shape960, wide1000}, true, 2},
        {"same shape, widest", {desktop, otherDepth, windowed, shape800, wide1000, shape960}, true, 5},
        {"narrower, widest, first of equal", {desktop, otherDepth, wide1000, wide1000b, narrow}, true, 2},
        {"nothing", {desktop, otherDepth, windowed, narrow}, false, 77},
    };
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    for (const Case& c : cases) {
        KitEngineSetFakeModes(c.modes.data(), int32_t(c.modes.size()), 0);
        // 77 is not an index in these lists, so the failing case shows that the output is left
        // untouched when nothing is found.
        int32_t index = 77;
        EXPECT_EQ(CKGraphic::FindVideoMode(1024, 768, 32, 1, &index), c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

// The record asks for 1600x1200 and the list offers it at index 3, but the desktop is 1280x1024,
// so the kit gets index 2. The manager's numbering leaves out the windowed desktop entry at 0: its
// mode 1 is the kit's 2 here, and SetVideoMode(0) selects the kit's 1.
TEST_F(CKGraphicTest, FullScreenAsksForNoMoreThanTheDesktop) {
    const KitVideoMode modes[] = {{1280, 1024, 32, 0, 60}, {1024, 768, 32, 1, 60}, {1280, 1024, 32, 1, 60},
                                  {1600, 1200, 32, 1, 60}};
    KitEngineSetFakeModes(modes, 4, 0);
    m_Record.m_bFullScreen = 1;
    m_Record.m_i32Width = 1600;
    m_Record.m_i32Height = 1200;
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 2);
    EXPECT_EQ(KitEngineGetRefreshRate(), 60);
    EXPECT_EQ(m_pGraphic->GetCurrentVideoMode(), 1);
    EXPECT_EQ(m_pGraphic->GetLastVideoModeIndex(), 3);
    int32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(m_pGraphic->GetVideoModeInfo(0, &w, &h, &d));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    m_pGraphic->SetVideoMode(0);
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 1);
    // The rasters take the mode's size.
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    // The record is written back: it asked for 1600x1200 and now holds the size of the mode set
    // just before.
    EXPECT_EQ(m_Record.m_i32Width, 1024);
    EXPECT_EQ(m_Record.m_i32Height, 768);
    EXPECT_EQ(m_pGraphic->GetRenderer()->GetDisplay()->GetFrameBuffer()->m_ui32Width, 1024u);
    // Without a mode of the desktop's size the desktop itself is taken.
    const KitVideoMode fewer[] = {{800, 600, 32, 0, 60}, {640, 480, 16, 1, 60}};
    KitEngineSetFakeModes(fewer, 2, 1);
    // The one full-screen entry is 640x480 at 16 bits, which does not fit the 800x600 desktop at
    // 32, so index 0 is chosen. This fallback still counts as success.
    EXPECT_TRUE(m_pGraphic->ChooseVideoMode(&m_Record));
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 0);
    m_pGraphic->Shutdown();
}

// Width and height are limited separately: 640 is cut to the window's 320, while 200 is already
// below 240 and stays. The manager reports -1 because it has chosen no full-screen mode.
TEST_F(CKGraphicTest, WindowedTheModeStaysTheDesktopsAndTheSizeFitsTheWindow) {
    m_Record.m_i32Width = 640;
    m_Record.m_i32Height = 200;
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_EQ(m_Record.m_i32Width, 320) << "lowered to the client area";
    EXPECT_EQ(m_Record.m_i32Height, 200);
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 0);
    EXPECT_EQ(m_pGraphic->GetCurrentVideoMode(), -1);
    m_pGraphic->SetVideoMode(2);
    EXPECT_EQ(KitEngineGetCurrentVideoMode(), 0) << "no mode switch while windowed";
    m_pGraphic->Shutdown();
}

// Memory counts in whole megabytes, as a signed number, and must exceed 32 for the two bits 0x6,
// which are the gap between 0x3F7 and 0x3F1. 33 MB less one byte becomes 32 and fails. 0x80000000
// is negative when read as signed, so 2 GB fails too.
TEST_F(CKGraphicTest, CapabilityFlagsFollowTheDevice) {
    KitDeviceCaps all;
    all.m_ui32TextureFilterCaps = KIT_FILTERCAPS_MAGFLINEAR | KIT_FILTERCAPS_MINFLINEAR | KIT_FILTERCAPS_MIPFLINEAR;
    all.m_ui32TextureCaps = KIT_TEXTURECAPS_MIPMAP | KIT_TEXTURECAPS_NONPOW2CONDITIONAL;
    all.m_ui32MaxSimultaneousTextures = 2;
    all.m_ui32MaxTextureBlendStages = 4;
    all.m_ui32StretchRectFilterCaps = 1;
    const uint32_t mb = 1u << 20;
    struct Case {
        const char* name;
        KitDeviceCaps caps;
        uint32_t memory;
        uint32_t flags;
    } cases[] = {
        {"everything", all, 64 * mb, 0x3F7},
        {"32 MB exactly: no mipmaps, so no trilinear", all, 32 * mb, 0x3F1},
        {"33 MB", all, 33 * mb, 0x3F7},
        {"33 MB less a byte rounds down to 32", all, 33 * mb - 1, 0x3F1},
        {"2 GB reads negative", all, 0x80000000u, 0x3F1},
    };
    for (const Case& c : cases) EXPECT_EQ(CKGraphic::ComputeCapsFlags(c.caps, c.memory), c.flags) << c.name;
    KitDeviceCaps some = all;
    // Four things are taken away: the linear minifying filter, the second texture, the fourth
    // blend stage and the stretch filter. 0x3F7 loses 0x321, that is bits 0, 5, 8 and 9, which
    // leaves 0xD6. The bits 0x6 stay, so trilinear does not depend on the minifying filter.
    some.m_ui32TextureFilterCaps = KIT_FILTERCAPS_MAGFLINEAR | KIT_FILTERCAPS_MIPFLINEAR;
    some.m_ui32MaxSimultaneousTextures = 1;
    some.m_ui32MaxTextureBlendStages = 3;
    some.m_ui32StretchRectFilterCaps = 0;
    EXPECT_EQ(CKGraphic::ComputeCapsFlags(some, 64 * mb), 0xD6u) << "no bilinear, one texture, three stages";
    // The linear magnifying and mip filters are still reported and memory is ample, yet the result
    // is 0, so none of these sets a bit by itself.
    some.m_ui32MaxTextureBlendStages = 2;
    some.m_ui32TextureCaps = 0;
    EXPECT_EQ(CKGraphic::ComputeCapsFlags(some, 64 * mb), 0u);
}

// Init computes bits 0 to 9 afresh and keeps the higher ones, which the seed 0x1008 shows: 0x8 is
// dropped and 0x1000 survives. The second start has 33 MB and another vendor id, and must not keep
// the answers of the first.
TEST_F(CKGraphicTest, StartUpReadsTheCapabilitiesAndTheAdapter) {
    Null().gpu.m_Caps.textureMemory = 32u << 20;
    Null().gpu.m_Caps.textureUnits = 3;
    Null().gpu.m_Caps.vendorId = 0x1002;
    m_pGraphic->SetCapsFlags(0x1008);
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_TRUE(CKGraphic::IsAtiAdapter());
    EXPECT_EQ(m_pGraphic->GetCapsFlags() & CKGraphic::kCapsMipmaps, 0u);
    EXPECT_EQ(m_pGraphic->GetCapsFlags() & 0x1C0, 0xC0u) << "three blend stages, not four";
    EXPECT_EQ(m_pGraphic->GetCapsFlags() & 0x1008, 0x1000u) << "bit 3 cleared, bits past 9 kept";
    EXPECT_EQ(m_pGraphic->GetMaxVertexShaderConst(), KitEngineGetDeviceCaps()->m_ui32MaxVertexShaderConst);
    m_pGraphic->Shutdown();

    Null().gpu.m_Caps.textureMemory = 33u << 20;
    Null().gpu.m_Caps.vendorId = 0x10DE;
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_FALSE(CKGraphic::IsAtiAdapter());
    EXPECT_NE(m_pGraphic->GetCapsFlags() & CKGraphic::kCapsMipmaps, 0u);
    m_pGraphic->Shutdown();
}

// Sub-managers appear in two steps: Init makes the animation manager, and CreateRenderer makes the
// 2D manager along with the renderer's own. Both overrides are set before Init because the
// managers are created by class id. FindObject takes a category and an index, and fails for a
// manager that does not exist yet.
TEST_F(CKGraphicTest, SubManagersAreFoundThroughTheGraphicsManager) {
    auto animations = testdata::OverrideClass<StandInAnimations>();
    auto manager2d = testdata::OverrideClass<StandIn2d>();
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    CKObject* pFound = nullptr;
    ASSERT_TRUE(m_pGraphic->FindObject(13, 8, 0, &pFound)) << "the animation manager comes before the renderer";
    EXPECT_TRUE(pFound->IsKindOf(StandInAnimations::kClassId));
    EXPECT_EQ(CKYellowPages::GetAnimationManager(), pFound);
    EXPECT_FALSE(m_pGraphic->FindObject(13, 16, 0, &pFound)) << "the 2D manager needs the renderer";

    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    CRenderer* pRenderer = m_pGraphic->GetRenderer();
    ASSERT_TRUE(m_pGraphic->FindObject(13, 16, 0, &pFound));
    StandIn2d* p2d = static_cast<StandIn2d*>(pFound);
    EXPECT_EQ(CKYellowPages::GetManager2d(), static_cast<CKManager2dInterface*>(p2d));
    EXPECT_EQ(p2d->Count("Init"), 1);
    ASSERT_TRUE(m_pGraphic->FindObject(13, 17, 0, &pFound));
    EXPECT_EQ(pFound, &p2d->m_Menu);
    ASSERT_TRUE(m_pGraphic->FindObject(13, 36, 0, &pFound));
    EXPECT_EQ(pFound, pRenderer->GetLightManager());
    ASSERT_TRUE(m_pGraphic->FindObject(11, 5, 0, &pFound));
    EXPECT_EQ(pFound, g_pCameraNode);
    // The camera node and the kit's main camera must share one frame, or moving the node would not
    // move the view.
    EXPECT_EQ(static_cast<CSGMovable*>(pFound)->GetFrame(), KitCameraGetFrame(g_pMainCamera));
    ASSERT_TRUE(m_pGraphic->FindObject(13, 26, 0, &pFound));
    EXPECT_EQ(pFound, pRenderer->GetBackgroundManager());
    ASSERT_TRUE(m_pGraphic->FindObject(13, 46, 0, &pFound));
    EXPECT_EQ(pFound, pRenderer->GetSpawnManager());
    EXPECT_TRUE(pFound->IsKindOf(CSpawnManager::kClassId)) << "the spawn manager";
    ASSERT_TRUE(m_pGraphic->FindObject(13, 3, 0, &pFound));
    EXPECT_EQ(pFound, pRenderer->GetCloneManager());
    EXPECT_TRUE(pFound->IsKindOf(CCloneManager::kClassId)) << "the clone manager";
    // 99 is an index that finds nothing in category 13. 12/8 uses the animation manager's index
    // under another category, so the index alone must not be enough.
    for (auto id : {std::pair{13u, 99u}, {12u, 8u}})
        EXPECT_FALSE(m_pGraphic->FindObject(id.first, id.second, 0, &pFound)) << id.first << "/" << id.second;

    // The 2D manager refreshes and draws at the end of every frame, and follows mode changes.
    m_pGraphic->Update(nullptr);
    EXPECT_EQ(p2d->Count("RefreshViewport"), 1);
    EXPECT_EQ(p2d->Count("Render"), 1);
    m_Record.m_i32Width = 200;
    // Answers 1 now that a display exists; before CreateRenderer the same call answers 0. The 2D
    // manager is handed the main camera once for this change.
    EXPECT_EQ(m_pGraphic->ApplyVideoMode(), 1);
    EXPECT_EQ(p2d->m_Cameras, std::vector<KitCamera*>{g_pMainCamera});
    m_pGraphic->LoadLocalisedData(nullptr, 4);
    EXPECT_EQ(p2d->m_LocalisedLoads, std::vector<int>{4});

    m_pGraphic->Shutdown();
    EXPECT_EQ(CKYellowPages::GetManager2d(), nullptr);
    EXPECT_EQ(CKYellowPages::GetAnimationManager(), nullptr);
}

// Each phase call becomes one call on the video manager: Suspend gives PauseEvery, Unsuspend
// ResumeEvery, StopRunning StopAll, and LoadLocalisedData RestoreVideos with the same number. The
// movie player hears less: over the same sequence it logs Start and a single CloseAll.
TEST_F(CKGraphicTest, VideosAndMoviesFollowTheGamePhases) {
    auto videos = testdata::OverrideClass<StandInVideos>();
    auto flash = testdata::OverrideClass<StandInFlash>();
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    CKObject* pFound = nullptr;
    ASSERT_TRUE(m_pGraphic->FindObject(13, 39, 0, &pFound));
    StandInVideos* pVideos = static_cast<StandInVideos*>(pFound);
    ASSERT_TRUE(m_pGraphic->FindObject(13, 28, 0, &pFound));
    StandInFlash* pFlash = static_cast<StandInFlash*>(pFound);
    EXPECT_EQ(CKYellowPages::GetVideoManager(), static_cast<CKVideoInterface*>(pVideos));

    m_pGraphic->Suspend();
    m_pGraphic->Unsuspend();
    m_pGraphic->StopRunning();
    m_pGraphic->LoadLocalisedData(nullptr, 3);
    EXPECT_EQ(m_pGraphic->HandleMessage(7, nullptr), 1);
    EXPECT_EQ(pVideos->m_Calls, (std::vector<std::string>{"Init", "PauseEvery", "ResumeEvery", "StopAll",
                                                          "RestoreVideos", "HandleMessage"}));
    EXPECT_EQ(pVideos->m_Restores, std::vector<int>{3});
    EXPECT_EQ(pVideos->m_Messages, std::vector<uint16_t>{7});
    EXPECT_EQ(pFlash->m_Calls, (std::vector<std::string>{"Start", "CloseAll"}));

    // The videos draw in the overlay pass; a full-screen one clears the frame to black.
    m_pGraphic->Update(nullptr);
    EXPECT_EQ(pVideos->m_iDraws, 1);
    // Green is the middle byte, so the value reads the same in either channel order. A last clear
    // with green at 0 then shows that black replaced this colour for the frame.
    m_pGraphic->GetRenderer()->GetDisplay()->SetClearColour(0x00FF00);
    pVideos->m_bFullScreen = true;
    m_pGraphic->Update(nullptr);
    EXPECT_EQ(Null().gpu.m_LastClear.g, 0);
    EXPECT_EQ(m_pGraphic->GetRenderer()->GetDisplay()->GetClearColour(), 0x00FF00u) << "restored after the clear";

    m_pGraphic->Shutdown();
    EXPECT_EQ(CKYellowPages::GetVideoManager(), nullptr);
}

// The directory keeps the player as a plain object: only the interface-movie player is
// answered as one.
TEST(FlashManagerSlotTest, AnswersThePlayerAndNothingElse) {
    StandInFlash flash;
    StandInVideos videos;
    struct Case {
        const char* name;
        CKObject* pSlot;
        CKFlashManagerInterface* pExpected;
    };
    const Case cases[] = {
        {"an empty slot", nullptr, nullptr},
        {"another manager", &videos, nullptr},
        {"the player", &flash, &flash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKYellowPages::SetFlashManager(c.pSlot);
        EXPECT_EQ(GetFlashManagerInterface(), c.pExpected);
    }
    CKYellowPages::SetFlashManager(nullptr);
    EXPECT_TRUE(flash.m_Calls.empty()) << "asking for it runs nothing";
}

// The colour enters the record after Init, so it is read no earlier than CreateRenderer. Three
// different bytes would expose swapped channels. The present count is taken after the renderer is
// made, so frame i must leave it at iPresents + i, one present per Update.
TEST_F(CKGraphicTest, EachUpdateDrawsAFrameInTheBackgroundColour) {
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    EXPECT_EQ(m_pGraphic->ApplyVideoMode(), 0) << "no display before the renderer";
    m_Record.m_aui8BackColor[0] = 0x56;
    m_Record.m_aui8BackColor[1] = 0x34;
    m_Record.m_aui8BackColor[2] = 0x12;
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    EXPECT_EQ(CKYellowPages::GetDisplay(), m_pGraphic->GetRenderer()->GetDisplay());
    const int iPresents = Null().gpu.m_iPresents;
    for (int i = 1; i <= 3; ++i) {
        m_pGraphic->Update(nullptr);
        EXPECT_EQ(Null().gpu.m_iPresents, iPresents + i);
        uint8_t pixel[4];
        ASSERT_TRUE(Null().gpu.ReadPixels(0, 0, 1, 1, pixel));
        EXPECT_EQ(pixel[0], 0x56);
        EXPECT_EQ(pixel[1], 0x34);
        EXPECT_EQ(pixel[2], 0x12);
    }
    m_pGraphic->Shutdown();
}

// A request of 0x7FFFFFF0 bytes, 16 short of 2 GB, is expected to fail. The failure path clears to
// red and presents twice, for which it needs the display. After Shutdown the same failure must
// still return null but leave the device alone.
TEST_F(CKGraphicTest, AFailedAllocationPaintsTheScreenRedWhileTheDisplayExists) {
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
    const int iPresents = Null().gpu.m_iPresents;
    EXPECT_EQ(MemAlloc(0x7FFFFFF0u), nullptr);
    EXPECT_EQ(Null().gpu.m_iPresents, iPresents + 2);
    EXPECT_EQ(Null().gpu.m_LastClear.r, 255);
    EXPECT_EQ(Null().gpu.m_LastClear.g, 0);
    EXPECT_EQ(Null().gpu.m_LastClear.b, 0);

    m_pGraphic->Shutdown();
    const int iAfter = Null().gpu.m_iPresents;
    EXPECT_EQ(MemAlloc(0x7FFFFFF0u), nullptr);
    EXPECT_EQ(Null().gpu.m_iPresents, iAfter) << "no display, no painting";
}

// The same frame on the real GPU stand-in, drawn offscreen and read back.
TEST(CKGraphicRealGpuTest, UpdateReachesTheScreenInTheBackgroundColour) {
    K_SKIP_SINGLE_THREADED_GPU_TEST_UNDER_TSAN();
    // The final 0 keeps a video driver that the environment has already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::RealWindow windows;
    platform::RealGpu gpu(windows);
    // The global platform table is about to point at locals, so a copy is kept and put back at the
    // end of the test.
    platform::Platform saved = platform::Get();
    platform::Get().window = &windows;
    platform::Get().gpu = &gpu;

    auto proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    ASSERT_TRUE(windows.RegisterClass("RealGraphic", proc));
    CApplicationRecord record;
    record.Reset();
    record.m_pWindow = windows.Create("RealGraphic", "real graphic", 64, 32, false);
    ASSERT_NE(record.m_pWindow, nullptr);
    record.m_i32Width = 64;
    record.m_i32Height = 32;
    record.m_aui8BackColor[0] = 0x20;
    record.m_aui8BackColor[1] = 0x40;
    record.m_aui8BackColor[2] = 0x80;
    record.m_aui8BackColor[3] = 255;
    {
        // The inner block destroys the manager while its window and GPU still exist; the window
        // and the platform table follow afterwards.
        CKGraphic graphic;
        ASSERT_EQ(graphic.Init(&record), 1);
        ASSERT_TRUE(graphic.CreateRenderer(&record));
        graphic.Update(nullptr);
        std::vector<uint8_t> pixels(64 * 32 * 4);
        ASSERT_TRUE(gpu.ReadPixels(0, 0, 64, 32, pixels.data()));
        int wrong = 0;
        // Steps over 64 * 32 = 2048 pixels of four bytes and ignores alpha. The whole frame has
        // one colour, so the row order of the read-back does not matter, and counting misses gives
        // one message instead of thousands.
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != 0x20 || pixels[i + 1] != 0x40 || pixels[i + 2] != 0x80) ++wrong;
        EXPECT_EQ(wrong, 0) << int(pixels[0]) << "," << int(pixels[1]) << "," << int(pixels[2]) << "," << int(pixels[3]);
        graphic.Shutdown();
        EXPECT_FALSE(gpu.IsOpen());
    }
    windows.Destroy(record.m_pWindow);
    windows.UnregisterClass("RealGraphic");
    platform::Get() = saved;
}

// No override is set, so 13/8 finds the real animation manager. Sizes are kept per scheme, 1 and
// 2, hence the index less one. After Shutdown the total is 0 rather than the earlier value,
// because ending the kit also drops what other managers reserved.
TEST_F(CKGraphicTest, MakesTheAnimationManagerThatReservesEveryAnimationsEngineBytes) {
    // Managers made earlier in the suite (the class tables make one of every class) keep
    // their reservations until the kit ends: count this manager's own.
    const uint32_t aui32Before[2] = {KitAnimCustomDataSize(1), KitAnimCustomDataSize(2)};
    ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    CKObject* pFound = nullptr;
    ASSERT_TRUE(m_pGraphic->FindObject(13, 8, 0, &pFound));
    EXPECT_TRUE(pFound->IsKindOf(CAnimationManager::kClassId));
    for (uint32_t ui32Scheme : {1u, 2u})
        EXPECT_EQ(KitAnimCustomDataSize(ui32Scheme) - aui32Before[ui32Scheme - 1], CAnimationManager::kCustomDataBytes)
            << ui32Scheme;
    m_pGraphic->Shutdown();
    EXPECT_EQ(KitAnimCustomDataSize(1), 0u) << "the kit's end forgets the reservations";
}

}  // namespace
