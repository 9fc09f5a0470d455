// The graphics records read from a level file with the graphics manager started: the
// sample arena loads, draws and goes without a trace; a graphics manager's record that
// lies fails the level under the graphics error class and leaves nothing behind; and a
// level file cannot make the graphics managers, whose one instance the program made.
#include <gtest/gtest.h>

#include <string>

#include "GraphicsErrors.h"
#include "GraphicsFixture.h"
#include "GraphicsLevelFixture.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKServiceManager.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CSGRootNode.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/textures/CTextureStore.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/graphics/SampleLevel.h"

using namespace testdata;

namespace graphicstest {
namespace {

// The kit objects are compared with m_Baseline, counted in SetUp after one frame, so those the
// managers made for themselves are not taken for the level's.
TEST_F(GraphicsLevel, TheSampleArenaLoadsDrawsAndLeavesNothingBehind) {
    LevelFileWriter level;
    BuildSampleLevel(level);
    ASSERT_EQ(Import(level), 1) << m_pLoading->GetLastError();
    ASSERT_NE(dynamic_cast<CSGRootNode*>(Renderer()->GetSceneRootA()), nullptr);
    EXPECT_NE(Renderer()->GetSceneRootA()->m_pFirstChild, nullptr) << "the arena hangs under the first root";
    EXPECT_GT(KitGetLiveObjects().m_i32Atomics, m_Baseline.m_i32Atomics);
    // The draw count runs on from frame to frame, so only its growth over the next Update shows
    // that the arena was drawn.
    const int iDraws = platform::NullPlatform::Get().gpu.m_iDraws;
    m_pGraphic->UpdateSceneTransforms();
    m_pGraphic->Update(nullptr);
    EXPECT_GT(platform::NullPlatform::Get().gpu.m_iDraws, iDraws) << "the arena is drawn";
    EXPECT_TRUE(m_pLoading->UnloadKLevel());
    ExpectNothingLeft("the arena");
}

// A level with a small scene, whose graphics manager's record the case sets.
LevelFileWriter SceneLevel(const RendererSpec& a_Renderer) {
    // The records name each other by class and instance, counted from 0, so the numbers in RefTo
    // have to match the order of the records below. GoodRenderer names the same instances and must
    // change along with them.
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    ClassOf(level, class_ids::CTextureDictionary).Created(1, 1).records = {
        TextureDictionaryRecord({CheckerTexture("stone", 8, {200, 200, 190, 255}, {90, 110, 80, 255})})};
    GeometrySpec geometry;
    geometry.flags = 5;
    geometry.atomic = StandaloneAtomic(BoxGeometry(1, 1, 1, 1, "stone"));
    ClassOf(level, class_ids::CGeometry).Created(1, 1).records = {GeometryRecord(geometry)};
    // The links go both ways: the node names root 0 as its parent, and that root names the node as
    // its first child.
    NodeSpec node, root;
    node.parent = RefTo(class_ids::CSGRootNode, 0);
    node.firstRenderable = RefTo(class_ids::CGeometry, 0);
    root.firstChild = RefTo(class_ids::CNode, 0);
    ClassOf(level, class_ids::CNode).Created(1, 1).records = {NodeRecord(node)};
    // Root 0 holds the node and root 1 is empty; they are the renderer's first and second scene
    // roots.
    ClassOf(level, class_ids::CSGRootNode).Created(2, 2).records = {BranchRecord(root), BranchRecord(NodeSpec{})};
    // The manager is listed as existing, since its record is read into the instance the program
    // already made; a created one is refused.
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(a_Renderer)};
    return level;
}

// A record that loads with SceneLevel's objects. Each failing case starts from a fresh copy and
// spoils one thing in it, so the refusal can be put down to that change.
RendererSpec GoodRenderer() {
    RendererSpec renderer;
    renderer.rootA = RefTo(class_ids::CSGRootNode, 0);
    renderer.rootB = RefTo(class_ids::CSGRootNode, 1);
    renderer.renderables = {RefTo(class_ids::CGeometry, 0)};
    TextureStoreEntrySpec sign;
    sign.m_Name = "sign";
    renderer.storeEntries = {sign};
    renderer.storeDictionary = RefTo(class_ids::CTextureDictionary, 0);
    return renderer;
}

TEST_F(GraphicsLevel, AGraphicsManagersRecordThatLiesFailsTheLevelAndLeavesNothing) {
    // The sound record goes first: if it did not load, the failures below would say nothing about
    // the spoiled fields.
    ASSERT_EQ(Import(SceneLevel(GoodRenderer())), 1) << m_pLoading->GetLastError();
    EXPECT_EQ(Renderer()->GetRendables().Count(), 1u);
    EXPECT_EQ(Store()->GetEntryCount(), 1u);
    m_pLoading->UnloadKLevel();
    ExpectNothingLeft("the good record");

    // m_iCode is the whole expected report code, and m_szText a part of the refusal that tells
    // this case from the others.
    struct Case {
        const char* m_szWhat;
        RendererSpec m_Renderer;
        int m_iCode;
        const char* m_szText;
    };
    std::vector<Case> cases;
    Case c{"renderables past the end", GoodRenderer(), kSceneLoadFailed, "renderables cannot fit"};
    // The count claims 1000 renderables while the list holds one reference.
    c.m_Renderer.renderableCount = 1000;
    cases.push_back(c);
    c = {"a root that is a geometry", GoodRenderer(), kSceneLoadFailed, "the second scene root reference names"};
    // Geometry 0 is in the level, so the reference has a target, but one of the wrong class.
    c.m_Renderer.rootB = RefTo(class_ids::CGeometry, 0);
    cases.push_back(c);
    c = {"a renderable that is a node", GoodRenderer(), kSceneLoadFailed, "the renderable reference names"};
    // The good reference stands first, so the list is wrong only from its second entry on.
    c.m_Renderer.renderables = {RefTo(class_ids::CGeometry, 0), RefTo(class_ids::CNode, 0)};
    cases.push_back(c);
    c = {"a texture name of 260 characters", GoodRenderer(), GL_ERR_TEXTURE_NOT_READ, "has 260 characters"};
    // The sound entry is doubled and only the copy gets the long name, so entry 0 stays good and
    // entry 1 is the one refused.
    c.m_Renderer.storeEntries.push_back(c.m_Renderer.storeEntries[0]);
    c.m_Renderer.storeEntries[1].m_Name = std::string(260, 'n');
    cases.push_back(c);
    c = {"texture entries past the end", GoodRenderer(), GL_ERR_TEXTURE_NOT_READ, "100000 entries cannot fit"};
    c.m_Renderer.storeCount = 100000;
    cases.push_back(c);
    for (const Case& one : cases) {
        // Both are cleared for each case; otherwise the text or code of the case before could
        // satisfy the checks below.
        ClearLastRecordError();
        ClearLastKErrCode();
        EXPECT_NE(Import(SceneLevel(one.m_Renderer)), 1) << one.m_szWhat;
        EXPECT_NE(std::string(m_pLoading->GetLastError()).find("offset"), std::string::npos)
            << one.m_szWhat << ": " << m_pLoading->GetLastError();
        const std::string refusal = LastRecordError();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(refusal.rfind("K_Err: ", 0), 0u) << one.m_szWhat << ": " << refusal;
        EXPECT_NE(refusal.find("offset"), std::string::npos) << one.m_szWhat << ": " << refusal;
        EXPECT_NE(refusal.find(one.m_szText), std::string::npos) << one.m_szWhat << ": " << refusal;
        EXPECT_TRUE(LastReportIsGraphicsError(one.m_iCode)) << one.m_szWhat;
        // No unload is called here: the failed import itself has to remove what it had read, and
        // the next case starts from that state.
        ExpectNothingLeft(one.m_szWhat);
    }
}

// The light manager outlives the level whose record named its light sets: the sets go
// with the level, and the next frame walks none of them.
TEST_F(GraphicsLevel, TheLightManagerForgetsTheLevelsLightSetsWhenItGoes) {
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    ClassOf(level, class_ids::CLightComponent).Created(1, 1).records = {LightComponentRecord({})};
    LightSetSpec set;
    set.components[0] = RefTo(class_ids::CLightComponent, 0);
    // Both sets name the same light component, so the level holds two sets but one component.
    ClassOf(level, class_ids::CLightSet).Created(2, 2).records = {LightSetRecord(set), LightSetRecord(set)};
    ClassOf(level, class_ids::CLightManager).Existing(1).records = {
        LightManagerRecord({RefTo(class_ids::CLightSet, 0), RefTo(class_ids::CLightSet, 1)})};
    RendererSpec renderer;
    // The light manager is listed as a renderable like any other, and this record names no scene
    // roots.
    renderer.renderables = {RefTo(class_ids::CLightManager, 0)};
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};
    ASSERT_EQ(Import(level), 1) << m_pLoading->GetLastError();
    // The pointer is used again after the unload, which works because the manager belongs to the
    // program and not to the level.
    CLightManager* pManager = Renderer()->GetLightManager();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->m_LightSets.m_ui32Count, 2u);
    // One frame runs while the sets are loaded, so the checks after the unload also cover what
    // drawing left in the manager, such as its current light set.
    m_pGraphic->Update(nullptr);
    EXPECT_TRUE(m_pLoading->UnloadKLevel());
    EXPECT_EQ(pManager->m_LightSets.m_ui32Count, 0u);
    EXPECT_EQ(pManager->GetCurrentLightSet(), nullptr);
    ExpectNothingLeft("the light sets' level");
    // As a later level names it again: nothing of the last level is walked.
    Renderer()->AddRendable(pManager);
    m_pGraphic->Update(nullptr);
    // The test added the manager by hand, outside any level, so it also takes it out again.
    Renderer()->RemoveRendable(pManager);
}

TEST_F(GraphicsLevel, ALevelFileCannotMakeTheGraphicsManagers) {
    // The instances from before the imports are kept, to show after each refused file that the
    // same ones are still in place.
    CRenderer* pRenderer = CRenderer::GetInstance();
    CShaderManager* pShaders = CShaderManager::GetInstance();
    ASSERT_NE(pShaders, nullptr);
    const CKClassIdentity aManagers[] = {class_ids::CKGraphic, class_ids::CRenderer, class_ids::CShaderManager,
                                         class_ids::CLightManager};
    for (const CKClassIdentity& manager : aManagers) {
        LevelFileWriter level;
        level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
        // The record is just four zero bytes; the expected refusal is about the class, not about
        // what the record holds.
        ClassOf(level, manager).Created(1, 1).records = {[](ByteWriter& out) { out.U32(0); }};
        EXPECT_NE(Import(level), 1) << manager.m_szName;
        EXPECT_NE(std::string(m_pLoading->GetLastError()).find("is a manager, which files do not make"),
                  std::string::npos)
            << manager.m_szName << ": " << m_pLoading->GetLastError();
        // A manager made from the file could have put itself in place of the running one, or
        // stopped the kit when it was destroyed; these checks would show either.
        EXPECT_EQ(CRenderer::GetInstance(), pRenderer) << manager.m_szName;
        EXPECT_EQ(CShaderManager::GetInstance(), pShaders) << manager.m_szName;
        EXPECT_EQ(CKGraphic::GetShaderManager(), pShaders) << manager.m_szName;
        EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_STARTED) << manager.m_szName;
        ExpectNothingLeft(manager.m_szName);
    }
}

}  // namespace
}  // namespace graphicstest
