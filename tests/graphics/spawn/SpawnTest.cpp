// Spawn pools and spawn nodes seen from outside: what their records build (and refuse),
// how instances are lent and animated once a frame, and how a spawn node fades, follows a
// spawn point and goes home.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/AnimatedNodeFixture.h"
#include "core/math/CMatrix.h"
#include "graphics/CDisplay.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/interfaces/CKQuakeUpdaterInterface.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/instances/CSpawnAnimatedNode.h"
#include "graphics/scene/instances/CSpawnNode.h"
#include "graphics/spawn/CKSpawnPool.h"
#include "graphics/spawn/CKSpawnPoolParams.h"
#include "graphics/spawn/CSpawnManager.h"
#include "graphics/spawn/CSpawnPoolRenderParam.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/anim/KitHAnim.h"
#include "writers/graphics/SpawnRecords.h"

using namespace scenetest;
using namespace testdata;

namespace spawntest {

// A quake updater that records what the pool asks of it.
class FakeQuake : public CKObject, public CKQuakeUpdaterInterface {
public:
    uint32_t GetCategory() const override { return 6; }
    uint32_t GetClassIndex() const override { return 2042; }
    void Start() override { ++m_iStarts, m_bRunning = true; }
    void Stop() override { ++m_iStops, m_bRunning = false; }
    bool IsRunning() const override { return m_bRunning; }
    // Logs one delta per call, so the size of m_Deltas is the number of evaluations and its
    // contents are the times the pool passed. The outputs are zeroed because BuildMatrix ignores
    // them.
    void Evaluate(float a_afOut[kOutputCount], float a_fDelta, float) override {
        m_Deltas.push_back(a_fDelta);
        for (int i = 0; i < kOutputCount; ++i) a_afOut[i] = 0.0f;
    }
    void BuildMatrix(const float*, CMatrix* a_pOut, const CMatrix* a_pBase) const override {
        a_pOut->SetIdentity();
        // x is the number of evaluations so far: 1 after the first, 2 after the second. A test can
        // therefore tell a held matrix from a recomputed one by its x alone.
        const CVector3 position{float(m_Deltas.size()), 0, 0};  // tells one computation from the next
        MatrixSetPos(a_pOut, &position);
        // Set on each build, whereas m_BaseAt keeps its last value when no base is given, so check
        // m_bHadBase before trusting m_BaseAt.
        m_bHadBase = a_pBase != nullptr;
        if (a_pBase) m_BaseAt = a_pBase->m_At;
    }
    float GetQuakeDuration() const override { return 2.0f; }

    // Public so that a test can end a shake by clearing it, without going through Stop and raising
    // m_iStops.
    bool m_bRunning = false;
    int m_iStarts = 0, m_iStops = 0;
    std::vector<float> m_Deltas;
    // Mutable because BuildMatrix is const but still has to record what it was given.
    mutable bool m_bHadBase = false;
    mutable CVector3 m_BaseAt{};
};

// Adds a main camera and an installed spawn manager to the animated node fixture, with builders
// that write a record, load it and run the after-load step, so tests work on objects made the way
// loading makes them.
class SpawnTest : public AnimatedNodeFixture {
protected:
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        m_pCamera = KitCameraCreate();
        // The camera frame is never moved by these tests, so a node placed at (0, 0, z) has a
        // squared camera distance of z * z.
        m_pCameraFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pCameraFrame);
        KitCameraSetViewWindow(m_pCamera, 1.0f, 1.0f);
        KitCameraSetNearClipPlane(m_pCamera, 0.1f);
        KitCameraSetFarClipPlane(m_pCamera, 1000.0f);
        // The main camera is a global, so the previous one is kept here and put back in TearDown.
        // Otherwise later tests would be left with a pointer to a destroyed camera.
        m_pSavedCamera = g_pMainCamera;
        g_pMainCamera = m_pCamera;
        // Both deltas are a quarter of a second, so the times expected below go 0.25, 0.5, or 0.75
        // from a start at 0.5.
        m_Timer.Set(0.0f, 0.25f);
        m_Timer.m_afDelta[1] = 0.25f;
        m_Manager.Init();
        m_pRenderer->SetSpawnManager(&m_Manager);
    }
    void TearDown() override {
        // The renderer lets go of the manager before it is released and shut down, and the base
        // fixture, which SetUp ran first, is torn down last.
        m_pRenderer->SetSpawnManager(nullptr);
        m_Manager.Release();
        m_Manager.Shutdown();
        g_pMainCamera = m_pSavedCamera;
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pCameraFrame);
        AnimatedNodeFixture::TearDown();
    }
    // Updater i of the record is a_Quakes[i], so an instance index returned by the params is also
    // an index into that list.
    CKSpawnPoolParams* MakeParams(uint32_t a_ui32Flags, const std::vector<FakeQuake*>& a_Quakes) {
        SpawnPoolParamsSpec spec;
        spec.flags = a_ui32Flags;
        for (FakeQuake* p : a_Quakes) spec.updaters.push_back(Add(p));
        CKSpawnPoolParams* pParams = Make<CKSpawnPoolParams>();
        EXPECT_TRUE(Load(pParams, SpawnPoolParamsRecord(spec))) << LastRecordError();
        return pParams;
    }
    // Builds a pool whose instances have a controller each but no skeleton. Each call overwrites
    // m_pTemplate and m_Controllers, so after a second call those members describe the newer pool
    // only.
    CKSpawnPool* MakePool(const std::vector<CKObject*>& a_Params, const std::vector<CKObject*>& a_Render,
                          uint32_t a_ui32Flags = 0, uint32_t a_ui32Instances = 1) {
        SpawnPoolSpec spec;
        // A null pointer is written as an empty reference and still takes up its slot, so the
        // entries after it keep their indices.
        for (CKObject* p : a_Params) spec.params.push_back(p ? Add(p) : kNoRef);
        for (CKObject* p : a_Render) spec.renderParams.push_back(p ? Add(p) : kNoRef);
        spec.flags = a_ui32Flags;
        m_pTemplate = Make<CKAnmKeyFrameController>();
        // Only the template is given an animation. The instance controllers are made bare, so an
        // animation found on one of them later came from the pool.
        m_pTemplate->SetAnimation(m_pBank->GetAnimation(kTurn), 0.0f);
        spec.templateController = Add(m_pTemplate);
        m_Controllers.clear();
        for (uint32_t i = 0; i < a_ui32Instances; ++i) {
            m_Controllers.push_back(Make<CKAnmKeyFrameController>());
            // Start times are 0, 0.1, 0.2 and so on. They differ so that a test can see whether an
            // instance kept its own time when it was lent.
            spec.instances.push_back({0, {}, Add(m_Controllers.back()), 0.1f * float(i)});
        }
        CKSpawnPool* pPool = Make<CKSpawnPool>();
        EXPECT_TRUE(Load(pPool, SpawnPoolRecord(spec))) << LastRecordError();
        pPool->AfterLoad(0);
        return pPool;
    }
    // Near and far are compared with squared distances: 100 and 400 stand for 10 and 20 units from
    // the camera.
    CSpawnPoolRenderParam* MakeRender(float a_fNear, float a_fFar) {
        CSpawnPoolRenderParam* p = Make<CSpawnPoolRenderParam>();
        EXPECT_TRUE(Load(p, SpawnPoolRenderParamRecord(a_fNear, a_fFar)));
        p->AfterLoad(0);
        return p;
    }
    // A spawn node at (0, 0, z) in front of the camera, with one renderable.
    CSpawnNode* MakeNode(CKSpawnPool* a_pPool, float a_fZ, SpawnRecordSpec a_Spawn = {}) {
        NodeSpec node;
        node.matrix = NodeMatrix::At(0, 0, a_fZ);
        // The spec is passed by value. Pool and world sphere are always overwritten here, while
        // the box and the entry chosen by the caller are kept.
        a_Spawn.pool = Add(a_pPool);
        a_Spawn.worldSphere = {0, 0, a_fZ, 1};
        CSpawnNode* pNode = Make<CSpawnNode>();
        EXPECT_TRUE(Load(pNode, SpawnNodeRecord(node, a_Spawn))) << LastRecordError();
        AddRenderable(pNode, MakeGeometry(0, 0, 0, 1));
        pNode->AfterLoad(0);
        // Brings the transform up to date with the loaded matrix, so that the node stands at z
        // before a test updates or places it.
        pNode->UpdateTransform(true);
        return pNode;
    }
    // Goes through the renderer and not straight to m_Manager, so the tests use the manager that
    // the renderer hands out.
    CSpawnManager* Manager() const { return static_cast<CSpawnManager*>(m_pRenderer->GetSpawnManager()); }

    CSpawnManager m_Manager;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pCameraFrame = nullptr;
    KitCamera* m_pSavedCamera = nullptr;
    CKAnmKeyFrameController* m_pTemplate = nullptr;
    // One per instance of the pool made last, in instance order, so m_Controllers[i] belongs to
    // GetAnimatedInstance(i).
    std::vector<CKAnmKeyFrameController*> m_Controllers;
};

// Three instances and four requests, so the fourth shows the turn wrapping back to 0. With the
// keep flag the stored time survives lending; without it each loan draws a new time and sets the
// controller to it.
TEST_F(SpawnTest, AnimatedInstancesAreLentInTurnAtRandomTimesUnlessKept) {
    CKSpawnPool* pKept = MakePool({}, {}, CKSpawnPool::kFlagKeepTime, 3);
    std::vector<int32_t> lent;
    for (int i = 0; i < 4; ++i) lent.push_back(pKept->NextAnimatedInstance());
    EXPECT_EQ(lent, (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_FLOAT_EQ(pKept->GetAnimatedInstance(1)->m_fTime, 0.1f) << "flag bit 0 keeps the time";
    EXPECT_EQ(m_Controllers[1]->m_pAnimation, m_pBank->GetAnimation(kTurn)) << "the template's animation";

    CKSpawnPool* pRandom = MakePool({}, {}, 0, 3);
    std::vector<float> times;
    for (int i = 0; i < 3; ++i) {
        const int32_t i32Index = pRandom->NextAnimatedInstance();
        const float fTime = pRandom->GetAnimatedInstance(i32Index)->m_fTime;
        EXPECT_GE(fTime, 0.0f);
        EXPECT_LE(fTime, 1.0f) << "within the 1-second animation";
        EXPECT_FLOAT_EQ(m_Controllers[size_t(i32Index)]->m_fTime, fTime) << "the controller starts there";
        times.push_back(fTime);
    }
    // Fails only if all three times are equal, so two draws that happen to match do not break the
    // test.
    EXPECT_FALSE(times[0] == times[1] && times[1] == times[2]) << "drawn, not fixed";
}

TEST_F(SpawnTest, TwoNodesAnimatingOneInstanceInAFrameAdvanceItOnce) {
    CKSpawnPool* pPool = MakePool({}, {}, CKSpawnPool::kFlagKeepTime, 1);
    CAnimatedNode* pA = Make<CAnimatedNode>();
    CAnimatedNode* pB = Make<CAnimatedNode>();
    NextFrame();
    // The second buffer starts at -1, so its match with the first proves that the second call
    // writes the sphere too and does not merely skip the work.
    float afA[4] = {}, afB[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(pPool->AnimateInstance(pA, m_Lists.Get(), &m_Timer, 0, afA, nullptr, 0));
    ASSERT_TRUE(pPool->AnimateInstance(pB, m_Lists.Get(), &m_Timer, 0, afB, nullptr, 0));
    EXPECT_FLOAT_EQ(pPool->GetAnimatedInstance(0)->m_fTime, 0.25f) << "advanced once";
    EXPECT_FLOAT_EQ(m_Controllers[0]->m_fTime, 0.25f);
    EXPECT_EQ(pB->GetController(), m_Controllers[0]) << "bound to the second node too";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(afB[i], afA[i]) << "the cached sphere, component " << i;
    EXPECT_GT(afA[3], 0.0f) << "the animation's sphere";
    NextFrame();
    pPool->AnimateInstance(pB, m_Lists.Get(), &m_Timer, 0, afB, nullptr, 0);
    EXPECT_FLOAT_EQ(pPool->GetAnimatedInstance(0)->m_fTime, 0.5f) << "the next frame advances again";
    // The pool has a single instance, so index 1 is the first one out of range. The call reports
    // false.
    EXPECT_FALSE(pPool->AnimateInstance(pB, m_Lists.Get(), &m_Timer, 1, afB, nullptr, 0)) << "past the instances";
}

// Nodes in different places show one posed skeleton: it is posed in its own space, and
// each node's drawn atomic carries it to where the node stands.
TEST_F(SpawnTest, AnInstanceIsPosedInItsOwnSpaceWhicheverNodeShowsIt) {
    SpawnPoolSpec spec;
    m_pTemplate = Make<CKAnmKeyFrameController>();
    m_pTemplate->SetAnimation(m_pBank->GetAnimation(kSlide), 0.0f);
    spec.templateController = Add(m_pTemplate);
    spec.flags = CKSpawnPool::kFlagKeepTime;
    testdata::ControllerSpec controller;
    controller.boneCount = 3;
    // 7 is binary 111: one bit for each of the three bones.
    controller.mask = {7, 0, 0, 0};
    CKAnmKeyFrameController* pController = Make<CKAnmKeyFrameController>();
    ASSERT_TRUE(Load(pController, testdata::KeyFrameControllerRecord(controller)));
    pController->AfterLoad(0);
    // The instance starts at 0.5 s. One frame of 0.25 s takes it to 0.75 s, and at 4 units a
    // second that puts the root at x = 3.
    spec.instances = {{1, testdata::ChainSkeletonChunk(3), Add(pController), 0.5f}};
    CKSpawnPool* pPool = Make<CKSpawnPool>();
    ASSERT_TRUE(Load(pPool, SpawnPoolRecord(spec))) << LastRecordError();
    pPool->AfterLoad(0);
    ASSERT_NE(pController->GetInterpolator(), nullptr) << "the instance's controller drives the instance's skeleton";

    CAnimatedNode* apNodes[2] = {Make<CAnimatedNode>(), Make<CAnimatedNode>()};
    for (int i = 0; i < 2; ++i) {
        CMatrix at;
        at.SetIdentity();
        // The nodes stand at x 0 and 10, both at z 20. A pose carried to its node would show z 20,
        // and x 13 for the second, instead of 3 and 0 for both.
        at.m_Pos = CVector3{10.0f * float(i), 0.0f, 20.0f};
        apNodes[i]->SetMatrix(&at);
        apNodes[i]->UpdateTransform(true);
    }
    NextFrame();
    float afSphere[4];
    for (CAnimatedNode* pNode : apNodes) {
        // Both calls fall in one frame, so the second node sees the same 0.75 s pose and not one a
        // step further on.
        ASSERT_TRUE(pPool->AnimateInstance(pNode, m_Lists.Get(), &m_Timer, 0, afSphere, nullptr, 0));
        ASSERT_NE(pNode->GetHierarchy(), nullptr);
        // The slide moves every bone along x by 4 a second: half-way at 0.75 s, whatever
        // node shows the pose.
        const CMatrix* pRoot = pNode->GetBoneMatrix(0);
        ASSERT_NE(pRoot, nullptr);
        EXPECT_NEAR(pRoot->m_Pos.x, 3.0f, 1e-4f);
        EXPECT_NEAR(pRoot->m_Pos.z, 0.0f, 1e-4f) << "not carried to the node";
    }
    EXPECT_TRUE(apNodes[0]->GetHierarchy()->m_ui32Flags & KIT_HANIM_LOCAL_SPACE_MATRICES)
        << "the skinned draw takes each atomic's frame into account";
    // Both nodes point at the one skeleton owned by the pool, so each lets go of it before the
    // fixture takes the objects down.
    for (CAnimatedNode* pNode : apNodes) pNode->SetSkeleton(nullptr, nullptr, true, false);  // the pool's
}

// With enabled, looping and shared all set, each request gets instance 0 although there are three
// updaters. With only the enabled flag the requests go round: 0, 1, 2, then 0 again.
TEST_F(SpawnTest, SharedLoopingEntriesLendInstanceZero) {
    FakeQuake a, b, c;
    const uint32_t kAll = CKSpawnPoolParams::kFlagEnabled | CKSpawnPoolParams::kFlagLooping | CKSpawnPoolParams::kFlagShared;
    CKSpawnPoolParams* pShared = MakeParams(kAll, {&a, &b, &c});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pShared->NextInstance(), 0);
    CKSpawnPoolParams* pOwn = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&a, &b, &c});
    std::vector<int32_t> lent;
    for (int i = 0; i < 4; ++i) lent.push_back(pOwn->NextInstance());
    EXPECT_EQ(lent, (std::vector<int32_t>{0, 1, 2, 0}));
}

// The matrix is cached per frame, and a paused timer holds it over later frames. The pointer
// returned is null for an index without an updater.
TEST_F(SpawnTest, InstanceMatrixIsComputedOnceAFrameAndHeldWhilePaused) {
    FakeQuake quake;
    CKSpawnPoolParams* pParams = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&quake});
    // Starts the quake, which is not running after loading.
    pParams->RestartInstance(0);
    ASSERT_TRUE(quake.m_bRunning);
    NextFrame();
    const CMatrix* pMatrix = pParams->GetInstanceMatrix(0, nullptr, false, &m_Timer);
    ASSERT_NE(pMatrix, nullptr);
    EXPECT_EQ(quake.m_Deltas, std::vector<float>{0.25f}) << "the unscaled frame time";
    pParams->GetInstanceMatrix(0, nullptr, false, &m_Timer);
    EXPECT_EQ(quake.m_Deltas.size(), 1u) << "once a frame";
    // A copy, because a recomputation could write into the storage the pointer refers to, and the
    // comparison below would then compare the matrix with itself.
    const CMatrix held = *pMatrix;
    // A new frame is begun before pausing, so the missing evaluation is due to the pause and not
    // to the once-a-frame rule.
    NextFrame();
    m_Timer.Set(0.0f, 0.25f, CKTimer::PAUSED);
    pMatrix = pParams->GetInstanceMatrix(0, nullptr, false, &m_Timer);
    EXPECT_EQ(quake.m_Deltas.size(), 1u) << "paused: not evaluated";
    // A second evaluation would have moved x from 1 to 2, which the byte comparison would catch.
    EXPECT_EQ(0, std::memcmp(pMatrix, &held, sizeof(CMatrix))) << "the last computed matrix";
    EXPECT_EQ(pParams->GetInstanceMatrix(1, nullptr, false, &m_Timer), nullptr);
}

// A base built from a direction needs a second axis that is not parallel to it. For a vertical
// direction the base's m_At comes out as the x axis, (1, 0, 0), and the length of 3 has no effect
// on it.
TEST_F(SpawnTest, StraightUpDirectionsBuildTheBaseFromTheXAxis) {
    FakeQuake quake;
    CKSpawnPoolParams* pParams = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&quake});
    pParams->RestartInstance(0);
    const CVector3 up{0, 3, 0};
    NextFrame();
    pParams->GetInstanceMatrix(0, &up, true, &m_Timer);
    ASSERT_TRUE(quake.m_bHadBase);
    EXPECT_NEAR(quake.m_BaseAt.x, 1.0f, 1e-6f);
    EXPECT_NEAR(quake.m_BaseAt.y, 0.0f, 1e-6f);
    const CVector3 still{0, 0, 0};
    // Without a new frame the cached matrix would be returned, BuildMatrix would not run and
    // m_bHadBase would still be true from the call before.
    NextFrame();
    pParams->GetInstanceMatrix(0, &still, true, &m_Timer);
    EXPECT_FALSE(quake.m_bHadBase) << "no direction, no base";
}

// The direction is the normalised step between two updates. The first update after loading has no
// earlier position to compare with, so it gives zero even though the object stands at (1, 2, 3).
TEST_F(SpawnTest, SpawnPointsGetTheirMovementDirection) {
    CSpawnManager* pManager = Manager();
    ASSERT_NE(pManager, nullptr);
    CSGLeaf* pObject = Make<CSGLeaf>();
    pObject->GetWorldMatrix()->m_Pos = {1, 2, 3};
    SpawnManagerSpec spec;
    spec.spawnPoints = {Add(pObject)};
    ASSERT_TRUE(Load(pManager, SpawnManagerRecord(spec))) << LastRecordError();
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    const CSpawnManager::SpawnPoint* pPoint = pManager->GetSpawnPoint(0);
    ASSERT_NE(pPoint, nullptr);
    EXPECT_EQ(pPoint->m_Direction.x, 0.0f) << "the first update after loading";
    // The step is (0, 0, 7 - 3) = (0, 0, 4), which normalises to (0, 0, 1).
    pObject->GetWorldMatrix()->m_Pos = {1, 2, 7};
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_FLOAT_EQ(pPoint->m_Direction.z, 1.0f) << "moved along z, normalised";
    // The step is now zero and has no direction. The result is zero, not the direction of the last
    // move.
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(pPoint->m_Direction.z, 0.0f) << "did not move";
    EXPECT_EQ(pPoint->m_Position.z, 7.0f);
    pManager->Release();
    EXPECT_EQ(pManager->GetSpawnPointCount(), 0u);
}

// An entry is counted when it sits in the first list, has a flag word and has bit 0 set in it. The
// list mixes entries that meet this with entries that each miss one condition.
TEST_F(SpawnTest, PreUpdateVisitsTheFirstListsFlaggedEntriesAndChangesNothing) {
    CSpawnManager* pManager = Manager();
    ASSERT_NE(pManager, nullptr);
    CSGLeaf* pFlagged = Make<CSGLeaf>();
    CSGLeaf* pOtherBits = Make<CSGLeaf>();
    CSGLeaf* pInSecondList = Make<CSGLeaf>();
    CGeometry* pFlaggedRendable = MakeGeometry(0, 0, 0, 1);
    CSpawnPoolRenderParam* pNoFlagWord = MakeRender(1.0f, 4.0f);
    // Bit 0 makes it count; bit 3 is there to show that other bits do not get in the way. The 0x6
    // below has other bits but not bit 0.
    pFlagged->m_ui32Flags = 0x1 | 0x8;
    pOtherBits->m_ui32Flags = 0x6;
    pInSecondList->m_ui32Flags = 0x1;
    pFlaggedRendable->m_ui32Flags = 0x1;
    CSGLeaf* pPoint = Make<CSGLeaf>();
    // Away from the origin, so a position that still reads 0 after PreUpdate shows that it was not
    // copied there.
    pPoint->GetWorldMatrix()->m_Pos = {4, 5, 6};
    SpawnManagerSpec spec;
    // Five entries, two of them counted: the 0x9 leaf and the 0x1 geometry. The 0x6 leaf, the
    // empty reference and the render params, which have no flag word, are passed over.
    spec.firstList = {Add(pFlagged), Add(pOtherBits), kNoRef, Add(pNoFlagWord), Add(pFlaggedRendable)};
    spec.secondList = {Add(pInSecondList)};
    spec.spawnPoints = {Add(pPoint)};
    ASSERT_TRUE(Load(pManager, SpawnManagerRecord(spec))) << LastRecordError();
    const uint32_t ui32ManagerFlags = pManager->m_ui32Flags;

    pManager->PreUpdate(&m_Timer);
    EXPECT_EQ(pManager->GetVisitedEntryCount(), 2u) << "the flagged leaf and the flagged renderable";
    EXPECT_EQ(pFlagged->m_ui32Flags, 0x9u);
    EXPECT_EQ(pOtherBits->m_ui32Flags, 0x6u);
    EXPECT_EQ(pFlaggedRendable->m_ui32Flags, 0x1u);
    EXPECT_EQ(pManager->m_ui32Flags, ui32ManagerFlags) << "the first update is still to come";
    EXPECT_EQ(pManager->GetSpawnPoint(0)->m_Position.x, 0.0f) << "spawn points move in the update only";

    // Clears bit 0 and leaves bit 3. The count goes from 2 to 1, where a running total would have
    // reached 3.
    pFlagged->m_ui32Flags = 0x8;
    pManager->PreUpdate(&m_Timer);
    EXPECT_EQ(pManager->GetVisitedEntryCount(), 1u) << "counted again each frame";
    pManager->Release();
    pManager->PreUpdate(&m_Timer);
    EXPECT_EQ(pManager->GetVisitedEntryCount(), 0u) << "nothing left to visit";
}

TEST_F(SpawnTest, LoadedSectorsRestartOnlyTheirLoopingEntries) {
    FakeQuake looping, still;
    CKSpawnPoolParams* pLooping = MakeParams(CKSpawnPoolParams::kFlagEnabled | CKSpawnPoolParams::kFlagLooping, {&looping});
    CKSpawnPoolParams* pStill = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&still});
    // The sector number selects the params entry with the same index: 0 is looping, 1 is empty, 2
    // does not loop, and 3 is already past the end.
    CKSpawnPool* pPool = MakePool({pLooping, nullptr, pStill}, {});
    SpawnManagerSpec spec;
    spec.pools = {Add(pPool)};
    ASSERT_TRUE(Load(Manager(), SpawnManagerRecord(spec))) << LastRecordError();
    // Every sector that must do nothing is tried before sector 0, so the sum of starts has to be 0
    // at that point. -1 and 99 check both ends of the range.
    for (int32_t sector : {1, 2, 3, 99, -1}) Manager()->RestartLoopingInstances(sector);
    EXPECT_EQ(looping.m_iStarts + still.m_iStarts, 0) << "null, not looping or out of range";
    Manager()->RestartLoopingInstances(0);
    EXPECT_EQ(looping.m_iStarts, 1);
    // The looping quake is running after sector 0 was restarted, so the reset has to stop it.
    Manager()->ResetInstances();
    EXPECT_EQ(looping.m_iStops, 1);
    Manager()->Release();
}

// Alpha falls linearly with the squared distance: (400 - 250) / (400 - 100) = 0.5, and 0.5 * 255 =
// 127.5 is cut to 127.
TEST_F(SpawnTest, SpawnNodesFadeLinearlyBetweenNearAndFar) {
    FakeQuake quake;
    CKSpawnPoolParams* pParams = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&quake});
    CKSpawnPool* pPool = MakePool({pParams}, {MakeRender(100.0f, 400.0f)});
    // Squared distance 250: half way between near and far.
    CSpawnNode* pNode = MakeNode(pPool, std::sqrt(250.0f));
    CGeometry* pKept = MakeGeometry(0, 0, 0, 1);
    pKept->m_pMaterial = Make<CMaterial>();
    // The kind is stored in the upper bits of the material flags, hence the shift. It takes both
    // this kind and the geometry flag set below to exempt a renderable from fading.
    pKept->m_pMaterial->m_ui32Flags = 3u << CMaterial::kKindShift;
    pKept->m_ui32Flags |= CRendable::kTranslucentByData;
    AddRenderable(pNode, pKept);
    // New renderables go to the front of the node's list, so the one behind pKept is the plain
    // geometry that MakeNode added.
    CGeometry* pFaded = pKept->m_pNextGeometry;
    NextFrame();
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(pFaded->m_Colour.a, 127);
    EXPECT_NE(pFaded->m_ui32Flags & CRendable::kTranslucent, 0u);
    EXPECT_EQ(pKept->m_Colour.a, 255) << "material effect kind 3 with flag bit 12 stays opaque";
    EXPECT_EQ(pKept->m_ui32Flags & CRendable::kTranslucent, 0u);
    EXPECT_GE(m_Lists.ListOf(pFaded), 0) << "queued";

    // 21 * 21 = 441 is beyond the far value of 400, so the node is not drawn at all.
    CSpawnNode* pFar = MakeNode(pPool, 21.0f);
    // The first node's entries are dropped, so that the total below belongs to the far node alone.
    m_Lists.Clear();
    pFar->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.Total(), 0u) << "beyond far";
}

// Calls ChooseSpawnPoint and PlaceSpawn by hand, in the order choose then place, to look at the
// record between the two steps. The quake's run state decides whether the node shakes or stands at
// home.
TEST_F(SpawnTest, SpawnPointEnteringTheBoxRestartsTheInstanceAndPlacementFollowsIt) {
    FakeQuake quake;
    CKSpawnPoolParams* pParams = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&quake});
    CKSpawnPool* pPool = MakePool({pParams}, {MakeRender(100.0f, 400.0f)});
    SpawnRecordSpec box;
    box.boxMax = {10, 5, 10};
    box.boxMin = {0, 0, 0};
    CSpawnNode* pNode = MakeNode(pPool, 5.0f, box);
    CSGLeaf* pObject = Make<CSGLeaf>();
    // Just over the box's upper x of 10; the later move to exactly 10 checks that the bound itself
    // counts as inside.
    pObject->GetWorldMatrix()->m_Pos = {10.01f, 0, 0};
    SpawnManagerSpec spec;
    spec.spawnPoints = {Add(pObject)};
    ASSERT_TRUE(Load(Manager(), SpawnManagerRecord(spec)));
    CSpawnRecord& spawn = pNode->m_Spawn;

    // True here does not mean that a point is inside: with no instance lent yet, placement has to
    // go ahead so that PlaceSpawn can borrow one.
    EXPECT_TRUE(spawn.ChooseSpawnPoint(pParams)) << "no instance yet";
    spawn.PlaceSpawn(pNode, pParams, &m_Timer);
    EXPECT_EQ(spawn.m_i32CurrentInstance, 0);
    EXPECT_EQ(pNode->GetModellingMatrix()->m_Pos.z, 5.0f) << "not running: at home";

    EXPECT_FALSE(spawn.ChooseSpawnPoint(pParams)) << "outside the box";
    EXPECT_EQ(quake.m_iStarts, 0);
    // The manager is not updated after this move, yet the next choice sees it: the test against
    // the box reads the object's world matrix and not the position stored by the last update.
    pObject->GetWorldMatrix()->m_Pos = {10.0f, 0, 0};
    EXPECT_TRUE(spawn.ChooseSpawnPoint(pParams)) << "bounds included";
    EXPECT_EQ(quake.m_iStarts, 1) << "the instance restarts";
    // The instance matrix is computed once a frame, so the restarted quake gets a frame of its own
    // to be evaluated in.
    NextFrame();
    spawn.PlaceSpawn(pNode, pParams, &m_Timer);
    // This is the quake's first evaluation, so its matrix has x = 1. Over the home position (0, 0,
    // 5) that gives (1, 0, 5).
    EXPECT_EQ(pNode->GetModellingMatrix()->m_Pos.x, 1.0f) << "the shake matrix over the home matrix";
    EXPECT_EQ(pNode->GetModellingMatrix()->m_Pos.z, 5.0f);
    EXPECT_TRUE(spawn.ChooseSpawnPoint(pParams)) << "still inside, running";

    pObject->GetWorldMatrix()->m_Pos = {20.0f, 0, 0};
    EXPECT_FALSE(spawn.ChooseSpawnPoint(pParams));
    // The node is away from home because the quake still runs. The pending mark makes sure that a
    // later placement brings it back although no point is inside any more.
    EXPECT_EQ(spawn.m_ui8PlacementPending, 1) << "left while running";
    // Lets the shake end by itself, as it would after its duration.
    quake.m_bRunning = false;
    spawn.PlaceSpawn(pNode, pParams, &m_Timer);
    EXPECT_EQ(pNode->GetModellingMatrix()->m_Pos.x, 0.0f) << "back home";
    Manager()->Release();
}

TEST_F(SpawnTest, BadCountsAndMissingPartsAreRefusedOrDrawNothing) {
    FakeQuake quake;
    // The data behind the count is right for one element each time, so only the count can cause
    // the refusal: none, negative, or far more than the record can hold.
    for (int32_t count : {0, -1, 1 << 30}) {
        SpawnPoolParamsSpec params;
        params.updaters = {Add(&quake)};
        params.count = count;
        EXPECT_FALSE(Load(Make<CKSpawnPoolParams>(), SpawnPoolParamsRecord(params))) << count;
        SpawnPoolSpec pool;
        pool.instances = {{}};
        pool.instanceCount = count;
        EXPECT_FALSE(Load(Make<CKSpawnPool>(), SpawnPoolRecord(pool))) << count;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err"), std::string::npos);
    }
    SpawnPoolSpec negative;
    negative.instances = {{}};
    // The instance count is left correct here, so it is the negative params count that has to be
    // caught.
    negative.paramsCount = -3;
    EXPECT_FALSE(Load(Make<CKSpawnPool>(), SpawnPoolRecord(negative)));
    SpawnManagerSpec manager;
    manager.spawnPointCount = -1;
    EXPECT_FALSE(Load(Manager(), SpawnManagerRecord(manager)));
    EXPECT_EQ(Manager()->GetSpawnPointCount(), 0u);

    // Entry past the pool's, and a node without renderables: nothing drawn.
    CKSpawnPoolParams* pParams = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&quake});
    CKSpawnPool* pPool = MakePool({pParams}, {MakeRender(100.0f, 400.0f)});
    SpawnRecordSpec past;
    // The pool has one entry, so 5 is out of range. Such a node loads normally and the update
    // draws nothing for it.
    past.entry = 5;
    CSpawnNode* pPast = MakeNode(pPool, 5.0f, past);
    CSpawnNode* pBare = MakeNode(pPool, 5.0f);
    // Takes away the renderable that MakeNode added, since the builder cannot make a node without
    // one.
    pBare->m_pFirstRenderable = nullptr;
    m_Lists.Clear();
    pPast->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    pBare->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.Total(), 0u);
}

// The node starts with no instance, borrows one from the pool on its first update and gives it up
// again in Save.
TEST_F(SpawnTest, AnimatedSpawnNodesBorrowAnInstanceAndDrawWithItsSphere) {
    FakeQuake quake;
    CKSpawnPoolParams* pParams = MakeParams(CKSpawnPoolParams::kFlagEnabled, {&quake});
    CKSpawnPool* pPool = MakePool({pParams}, {MakeRender(100.0f, 400.0f)}, CKSpawnPool::kFlagKeepTime, 2);
    AnimatedNodeSpec node;
    node.node.matrix = NodeMatrix::At(0, 0, 5);
    // The node brings no skeleton of its own; what animates it comes from the pool.
    node.skeletonCount = 0;
    SpawnRecordSpec spawn;
    spawn.pool = Add(pPool);
    spawn.worldSphere = {0, 0, 5, 1};
    CSpawnAnimatedNode* pNode = Make<CSpawnAnimatedNode>();
    ASSERT_TRUE(Load(pNode, SpawnAnimatedNodeRecord(node, spawn))) << LastRecordError();
    CGeometry* pGeometry = MakeGeometry(0, 0, 0, 1);
    AddRenderable(pNode, pGeometry);
    pNode->AfterLoad(0);
    pNode->UpdateTransform(true);
    NextFrame();
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(pNode->m_i32PoolAnimationIndex, 0);
    EXPECT_EQ(pNode->GetController(), m_Controllers[0]);
    EXPECT_GE(m_Lists.ListOf(pGeometry), 0);
    // Component 3 is the radius. The atomic takes it from the animated instance, replacing the
    // geometry's own sphere, so the bounds follow the pose.
    EXPECT_EQ(pGeometry->GetAtomic()->m_afBoundingSphere[3], pPool->GetAnimatedInstance(0)->m_afSphere[3]);
    // Saving drops the loan: the index goes back to -1 and the controller, which belongs to the
    // pool, is unbound from the node.
    pNode->Save(nullptr, 0);
    EXPECT_EQ(pNode->m_i32PoolAnimationIndex, -1);
    EXPECT_EQ(pNode->GetController(), nullptr);
}

}  // namespace spawntest
