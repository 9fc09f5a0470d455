// The renderer across frames: the render-state stack, the renderable list, the scene roots
// and the cameras it keeps in step with the camera service.
#include <gtest/gtest.h>

#include "graphics/GraphicsErrors.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/SceneTestSupport.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CColor.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CSGBranch.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitRenderState.h"
#include "support/gameplay/FakeCameraService.h"

namespace graphicstest {
namespace {

// Each test drives the fixture's renderer through whole frames and then reads what they leave
// behind: kit states, cameras, presents, and the calls recorded by fake renderables and scene
// roots. The renderer keeps plain pointers to objects that live on a test's stack, and the cameras
// and the CKYellowPages entries are global. A test that hands over such objects therefore takes
// them back before it returns, through RemoveRendable, Release or SetSrvCamera(nullptr). The load
// tests build their records byte by byte and resolve references through a small table.
class RendererTest : public GraphicsFixture {};

TEST_F(RendererTest, PoppingSetsOnlyTheStatesThatChanged) {
    CRenderer* r = Renderer();
    r->WriteKitState(KIT_RS_ZWRITEENABLE, 1);
    r->WriteKitState(KIT_RS_CULLMODE, KIT_CULL_BACK);
    const uint32_t ui32Start = r->GetStateWriteCount();
    r->PushRenderStates();
    EXPECT_EQ(r->GetStateWriteCount(), ui32Start) << "a push only reads";
    // The second push saves the same values as the first. The changes that follow are undone by
    // the first pop, which leaves the second pop nothing to write.
    r->PushRenderStates();
    r->WriteKitState(KIT_RS_ZWRITEENABLE, 0);
    r->WriteKitState(KIT_RS_CULLMODE, KIT_CULL_NONE);
    r->WriteKitState(KIT_RS_CULLMODE, KIT_CULL_BACK);  // back as it was: nothing to restore
    const uint32_t ui32Changed = r->GetStateWriteCount();
    r->PopRenderStates();
    // One write for two saved states: depth write is 0 against a saved 1, so it is restored, while
    // cull mode went BACK, NONE, BACK and already matches its saved value.
    EXPECT_EQ(r->GetStateWriteCount(), ui32Changed + 1);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_ZWRITEENABLE), 1u);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_CULLMODE), uintptr_t(KIT_CULL_BACK));
    r->PopRenderStates();
    EXPECT_EQ(r->GetStateWriteCount(), ui32Changed + 1) << "nothing changed since the first push";
    EXPECT_EQ(r->GetRenderStateDepth(), 0);
    r->PopRenderStates();
    EXPECT_EQ(r->GetRenderStateDepth(), 0) << "a pop of an empty stack does nothing";
}

TEST_F(RendererTest, APushPastTwentyEntriesIsRefusedAndReported) {
    CRenderer* r = Renderer();
    // Written before the pushes so that every saved entry holds Gouraud. Flat is written only once
    // the stack is full, so a refused push that still overwrote the top entry would show up as
    // Flat after the pop.
    r->WriteKitState(KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD);
    for (int i = 0; i < CRenderer::kStateStackCapacity; ++i) r->PushRenderStates();
    r->WriteKitState(KIT_RS_SHADEMODE, KIT_SHADE_FLAT);
    ClearLastKErrCode();
    testing::internal::CaptureStderr();
    r->PushRenderStates();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r->GetRenderStateDepth(), CRenderer::kStateStackCapacity);
    // The capacity is spelled out in the expected text, so a change of kStateStackCapacity has to
    // be made here as well.
    EXPECT_NE(said.find("K_Err: RENDER_STATE_STACK_FULL: 20 entries"), std::string::npos) << said;
    EXPECT_TRUE(LastReportIsGraphicsError(CRenderer::kRenderStateStackFull));
    // The top entry is still the twentieth push's: the refused one wrote nothing.
    r->PopRenderStates();
    EXPECT_EQ(KitRenderStateGet(KIT_RS_SHADEMODE), uintptr_t(KIT_SHADE_GOURAUD));
    // Starts at 1 because one entry has already been popped: 19 of the 20 are left.
    for (int i = 1; i < CRenderer::kStateStackCapacity; ++i) r->PopRenderStates();
    EXPECT_EQ(r->GetRenderStateDepth(), 0);
}

TEST_F(RendererTest, ARenderableIsListedOnceAndUpdatedWhileListed) {
    FakeRendable a("a", 5), b("b", 5);
    // b stays listed but does not queue itself for drawing, which lets the test tell being updated
    // from being drawn.
    b.m_bQueue = false;
    Renderer()->AddRendable(&a);
    Renderer()->AddRendable(&a);
    Renderer()->AddRendable(&b);
    // Three adds give two entries: adding a for the second time changes nothing.
    EXPECT_EQ(Renderer()->GetRendables().Count(), 2u);
    RenderFrame();
    EXPECT_EQ(a.m_iPreUpdates, 1);
    EXPECT_EQ(a.m_iUpdates, 1);
    EXPECT_EQ(b.m_iUpdates, 1);
    EXPECT_EQ(FakeRendable::DrawnNames(), std::vector<std::string>{"a"});
    Renderer()->RemoveRendable(&a);
    RenderFrame();
    EXPECT_EQ(a.m_iUpdates, 1);
    // Only b was still listed in the second frame, so its count moves to 2 while a stays at 1.
    EXPECT_EQ(b.m_iUpdates, 2);
    // The list holds the address of a local, so b has to leave it before the test ends.
    Renderer()->RemoveRendable(&b);
    EXPECT_TRUE(Renderer()->GetRendables().IsEmpty());
}

// A scene root that records the passes that reach it.
class RecordingRoot : public CSGBranch {
public:
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override {
        // Records first and then forwards, so the branch still does its normal pass. One entry per
        // call means the size gives the number of passes and the values give their cameras.
        m_Cameras.push_back(a_pCamera);
        CSGBranch::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
    }
    bool UpdateTransform(bool a_bForce) override {
        ++m_iTransforms;
        return CSGBranch::UpdateTransform(a_bForce);
    }
    std::vector<KitCamera*> m_Cameras;
    int m_iTransforms = 0;
};

TEST_F(RendererTest, RootADrawsWithTheMainCameraAndRootBWithThe2dCamera) {
    RecordingRoot rootA, rootB;
    // Besides storing both roots, this publishes root B through CKYellowPages, which Release has
    // to undo.
    Renderer()->SetSceneRoots(&rootA, &rootB);
    EXPECT_EQ(CKYellowPages::GetRendererRef2(), &rootB);
    RenderFrame();
    EXPECT_EQ(rootA.m_Cameras, std::vector<KitCamera*>{g_pMainCamera});
    EXPECT_EQ(rootB.m_Cameras, std::vector<KitCamera*>{g_p2DCamera});
    Renderer()->SetFlags(CRenderer::kFlagSkip3d | CRenderer::kFlagSkipOverlay);
    RenderFrame();
    // The size stays at 1 from the first frame: a skipped root gets no Update call at all, not one
    // with a null camera.
    EXPECT_EQ(rootA.m_Cameras.size(), 1u) << "flag bit 1 skips root A";
    EXPECT_EQ(rootB.m_Cameras.size(), 1u) << "flag bit 2 skips root B";
    m_pGraphic->UpdateSceneTransforms();
    // The counts go from 0 to 1 with this one call, so the two frames rendered before it made no
    // transform pass over the roots.
    EXPECT_EQ(rootA.m_iTransforms, 1);
    EXPECT_EQ(rootB.m_iTransforms, 1);
    // Both roots are locals, so the renderer and the global entries must let go of them before
    // they are destroyed.
    Renderer()->Release();
    EXPECT_EQ(CKYellowPages::GetRendererRef2(), nullptr);
    EXPECT_EQ(CKYellowPages::GetSectorRenderer(), nullptr);
}

TEST_F(RendererTest, CamerasFollowTheCameraServiceOrItsDefaults) {
    KitCameraSetFarClipPlane(g_pMainCamera, 200.0f);
    RenderFrame();
    // With no service registered the defaults apply: 200 * 0.01 * 0.01 gives a fog distance of
    // 0.02, and the background camera's far plane becomes 0.002 / 1 = 0.002.
    EXPECT_FLOAT_EQ(KitCameraGetFogDistance(g_pMainCamera), 200.0f * 0.01f * 0.01f);
    EXPECT_FLOAT_EQ(KitCameraGetFarClipPlane(g_pBackgroundCamera), 2.0f * 0.001f / (100.0f * 0.01f));
    EXPECT_FLOAT_EQ(KitCameraGetFogDistance(g_pBackgroundCamera), 0.01f * 200.0f * 0.01f);
    // Zeroed first, so an alpha of 255 can only come from the call.
    CColor colour{};
    srv_camera::GetMainFogColor(&colour);
    EXPECT_EQ(colour.a, 255);
    // Without a service there is no position to point at, so callers have to expect null.
    EXPECT_EQ(srv_camera::GetCameraPosition(), nullptr);

    testdata::FakeCameraService service;
    service.m_MainFogColour = CColor{10, 20, 30, 40};
    service.m_FogColour = CColor{50, 60, 70, 80};
    service.m_fMainFogDistance = 50.0f;
    service.m_fMainFogDensity = 0.5f;
    service.m_fSecondFogDistance = 2.0f;
    service.m_fFarDistance = 50.0f;
    service.m_fSecondFogDensity = 0.25f;
    service.m_Position = {1, 2, 3};
    CKYellowPages::SetSrvCamera(&service);
    RenderFrame();
    // The main far plane is still the 200 set at the top: 200 * 50 * 0.01 = 100. The background
    // far plane becomes 0.002 / 0.5 = 0.004, and its near plane a thousandth of that.
    EXPECT_FLOAT_EQ(KitCameraGetFogDistance(g_pMainCamera), 200.0f * 50.0f * 0.01f);
    EXPECT_FLOAT_EQ(KitCameraGetFarClipPlane(g_pBackgroundCamera), 2.0f * 0.001f / 0.5f);
    EXPECT_FLOAT_EQ(KitCameraGetNearClipPlane(g_pBackgroundCamera), 2.0f * 0.001f / 0.5f * 0.001f);
    EXPECT_FLOAT_EQ(srv_camera::GetCameraPosition()->z, 3.0f);
    // The service is a local and the entry is global: left registered, it would dangle for
    // whatever runs next.
    CKYellowPages::SetSrvCamera(nullptr);
}

TEST_F(RendererTest, TheBackgroundCameraLooksThroughTheMainCamera) {
    // Width and height differ, and so do the signs of the offsets, so swapped axes would be
    // noticed.
    KitCameraSetViewWindow(g_pMainCamera, 0.3f, 0.2f);
    KitCameraSetViewOffset(g_pMainCamera, 0.1f, -0.1f);
    RenderFrame();
    float afWindow[2], afOffset[2];
    KitCameraGetViewWindow(g_pBackgroundCamera, afWindow);
    KitCameraGetViewOffset(g_pBackgroundCamera, afOffset);
    EXPECT_FLOAT_EQ(afWindow[0], 0.3f);
    EXPECT_FLOAT_EQ(afWindow[1], 0.2f);
    EXPECT_FLOAT_EQ(afOffset[0], 0.1f);
    EXPECT_FLOAT_EQ(afOffset[1], -0.1f);
    // The same frame pointer, not a copy, so moving the main camera moves the background camera
    // too.
    EXPECT_EQ(KitCameraGetFrame(g_pBackgroundCamera), KitCameraGetFrame(g_pMainCamera));
    // The value is the reciprocal of a squared distance: 100 gives 0.0001, not 0.01.
    EXPECT_FLOAT_EQ(Renderer()->GetInvFarClipSq(), 1.0f / (100.0f * 100.0f));
}

// Two scene roots and two renderables, named by the references 0 to 3 of the records.
struct RecordObjects {
    // The position in this table is the reference number, so Ref(2) in a record means m_A. The
    // table points at the object's own members, so a RecordObjects must not be copied or moved.
    RecordObjects() { m_Resolver.m_Objects = {&m_RootA, &m_RootB, &m_A, &m_B}; }
    RecordingRoot m_RootA, m_RootB;
    FakeRendable m_A{"a", 5}, m_B{"b", 19};
    scenetest::TableResolver m_Resolver;
};

TEST_F(RendererTest, LoadReadsTheRootsAndRenderablesAndDropsTheOneFrameFlags) {
    RecordObjects objects;
    RecordingRoot &rootA = objects.m_RootA, &rootB = objects.m_RootB;
    scenetest::TableResolver& resolver = objects.m_Resolver;
    testdata::ByteWriter record;
    // 0x2E has bits 1, 2, 3 and 5 set. Loading clears the first three (0x0E) and leaves 0x20. The
    // 2 after it counts the renderable references that follow.
    record.Ref(0).Ref(1).U32(0x1234).F32(0.5f).U32(0x2E).U32(2).Ref(2).Ref(3);
    ASSERT_TRUE(scenetest::LoadRecord(Renderer(), record.bytes, &resolver));
    EXPECT_EQ(Renderer()->GetSceneRootA(), &rootA);
    EXPECT_EQ(Renderer()->GetSceneRootB(), &rootB);
    EXPECT_EQ(CKYellowPages::GetRendererRef2(), &rootB);
    EXPECT_EQ(Renderer()->GetFlags(), 0x20u) << "bits 1 to 3 are one-frame requests";
    EXPECT_EQ(Renderer()->GetRendables().Count(), 2u);
    EXPECT_EQ(Renderer()->AfterLoad(0), 1);
    RenderFrame();
    // Both draw, the one in list 5 before the one in list 19.
    EXPECT_EQ(FakeRendable::DrawnNames(), (std::vector<std::string>{"a", "b"}));
    Renderer()->Release();
    EXPECT_EQ(Renderer()->GetSceneRootA(), nullptr);
    EXPECT_TRUE(Renderer()->GetRendables().IsEmpty());
}

TEST_F(RendererTest, ARecordThatLiesIsRefusedWithItsOffsetAndChangesNothing) {
    RecordObjects objects;
    RecordingRoot &rootA = objects.m_RootA, &rootB = objects.m_RootB;
    scenetest::TableResolver& resolver = objects.m_Resolver;
    testdata::ByteWriter good;
    // The state each refused record must leave alone: both roots, one renderable and flags 0x21,
    // which has none of the dropped bits 1 to 3.
    good.Ref(0).Ref(1).U32(0x1234).F32(0.5f).U32(0x21).U32(1).Ref(2);
    ASSERT_TRUE(scenetest::LoadRecord(Renderer(), good.bytes, &resolver));

    // Roots, then background, value and flags, then the renderables.
    auto record = [](int32_t a_i32RootA, uint32_t a_ui32Count, std::vector<int32_t> a_Refs) {
        testdata::ByteWriter out;
        // Second root, flags and renderables all differ from the good record, so anything applied
        // before the refusal would be seen. Reference -1 names no object.
        out.Ref(a_i32RootA).Ref(-1).U32(7).F32(0.25f).U32(0x1).U32(a_ui32Count);
        for (int32_t i32Ref : a_Refs) out.Ref(i32Ref);
        return out.bytes;
    };
    // The reported offset lies just past the offending field. Six four-byte fields end at 24, the
    // second renderable reference ends at 32, and the first root reference ends at 4. The huge
    // count times four wraps to 0xFFFFFFFC in 32 bits, so a careless size check could let it
    // through.
    struct Case {
        const char* m_szWhat;
        std::vector<uint8_t> m_Record;
        const char* m_szText;
    } aCases[] = {
        {"a count the data cannot hold", record(-1, 0x7FFFFFFF, {3}),
         "renderer record at offset 24: 2147483647 renderables cannot fit"},
        {"a count one past the references", record(-1, 3, {3, 2}), "renderer record at offset 24: 3 renderables"},
        {"a renderable that is a scene root", record(-1, 2, {3, 0}),
         "renderer record at offset 32: the renderable reference names an object"},
        {"a scene root that is a renderable", record(3, 0, {}),
         "renderer record at offset 4: the first scene root reference names an object"},
    };
    // The cases share one renderer, so anything left over from one refusal would also upset the
    // next case.
    for (const Case& c : aCases) {
        ClearLastRecordError();
        ClearLastKErrCode();
        EXPECT_FALSE(scenetest::LoadRecord(Renderer(), c.m_Record, &resolver)) << c.m_szWhat;
        EXPECT_NE(std::string(LastRecordError()).find(std::string("K_Err: ") + c.m_szText), std::string::npos)
            << c.m_szWhat << ": " << LastRecordError();
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.m_szWhat;
        EXPECT_EQ(Renderer()->GetSceneRootA(), &rootA) << c.m_szWhat;
        EXPECT_EQ(Renderer()->GetSceneRootB(), &rootB) << c.m_szWhat;
        EXPECT_EQ(Renderer()->GetFlags(), 0x21u) << c.m_szWhat;
        // In the third case reference 3 is good and only the next one is bad, so b has to be
        // removed again while a, listed earlier, stays.
        EXPECT_EQ(Renderer()->GetRendables().Count(), 1u) << c.m_szWhat << ": what the record added is taken out";
    }
    RenderFrame();
    EXPECT_EQ(FakeRendable::DrawnNames(), std::vector<std::string>{"a"});
    Renderer()->Release();
}

TEST_F(RendererTest, EveryFrameIsPresentedWhileTheDisplayHasItsRasters) {
    // Compared as a difference, because presents may already have been counted before the test
    // body starts.
    const int iPresents = Null().gpu.m_iPresents;
    RenderFrame();
    RenderFrame();
    EXPECT_EQ(Null().gpu.m_iPresents, iPresents + 2);
}

}  // namespace
}  // namespace graphicstest
