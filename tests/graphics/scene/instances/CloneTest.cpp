// Crowds seen from outside: clone nodes marking their crowd players as they are seen, the
// clone manager switching players on and off across frames, tinting single clones, lending
// its bones to animated clones, refusing bad records, and a tinted crowd on the real GPU.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/AnimatedNodeFixture.h"
#include "graphics/GoldenFixture.h"
#include "graphics/GraphicsErrors.h"
#include "graphics/CDisplay.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/render/CCloneManager.h"
#include "graphics/scene/instances/CAnimatedClone.h"
#include "graphics/scene/instances/CClone.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/graphics/CloneRecords.h"

using namespace scenetest;
using graphicstest::LastReportIsGraphicsError;
using testdata::CloneManagerSpec;
using testdata::NodeMatrix;
using testdata::NodeSpec;
using testdata::SceneTeamPlayer;

namespace clonetest {

using Sphere = std::array<float, 4>;
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

// One element: a piece with two materials, each on one triangle.
testdata::SceneGeometry TwoMaterialPiece() {
    testdata::SceneGeometry piece;
    piece.m_ui32Vertices = 3;
    // Both triangles use the same three vertices, the second in reverse order, and each names a
    // material of its own. A player's tint can thus be checked separately for either material.
    piece.m_Triangles = {{{0, 1, 2}, 0}, {{0, 2, 1}, 1}};
    piece.m_MaterialEntries = {-1, -1};
    piece.m_Materials = {testdata::SceneMaterial{}, testdata::SceneMaterial{}};
    return piece;
}

// A player showing one element.
SceneTeamPlayer Shows(int32_t a_i32Element) {
    // The number is an index into the team's dictionary. MakeManager builds a dictionary with one
    // element, so 0 is valid there, and the bad-record test uses 3 to reach beyond it.
    SceneTeamPlayer player;
    player.m_Elements = {a_i32Element};
    return player;
}

// Reads the colour this player shows for the material, not the material's own. It is returned as a
// vector because arrays would be compared by address.
std::vector<uint8_t> Colour(const KitTeamPlayer* a_pPlayer, const KitMaterial* a_pMaterial) {
    uint8_t aui8[4];
    KitTeamPlayerGetMaterialColour(a_pPlayer, a_pMaterial, aui8);
    return {aui8[0], aui8[1], aui8[2], aui8[3]};
}

// A camera at the origin looking along +z, the main camera while a test runs.
class CloneTest : public AnimatedNodeFixture {
protected:
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        m_pCamera = KitCameraCreate();
        m_pCameraFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pCameraFrame);
        // With the far plane at 100, clones at z = 10 and z = 20 lie well inside the view.
        KitCameraSetFarClipPlane(m_pCamera, 100.0f);
        // The main camera is a global, so the previous value is kept and put back in TearDown.
        m_pSavedMain = g_pMainCamera;
        g_pMainCamera = m_pCamera;
        ClearLastRecordError();
    }
    void TearDown() override {
        // The global is restored before the camera is destroyed, so it is at no time left pointing
        // at a dead camera.
        g_pMainCamera = m_pSavedMain;
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pCameraFrame);
        AnimatedNodeFixture::TearDown();
    }

    CClone* MakeClone(float a_fZ, uint32_t a_ui32Flags = 0, float a_fMaxDistanceSq = 1.0f) {
        CClone* pClone = Make<CClone>();
        NodeSpec node;
        node.matrix = NodeMatrix::At(0, 0, a_fZ);
        node.flags = a_ui32Flags;
        node.maxDistanceSq = a_fMaxDistanceSq;
        // The helper returns a value, which rules out a fatal ASSERT; a refused record is reported
        // here and the test carries on.
        EXPECT_TRUE(Load(pClone, testdata::CloneRecord(node, 7, 3))) << LastRecordError();
        // The order matters: the record sets the fields, AfterLoad links the clone up, and the
        // forced pass gives it the world matrix that distance and view tests need.
        pClone->AfterLoad(0);
        pClone->UpdateTransform(true);
        return pClone;
    }
    // A manager over the clones (one plain player each, sphere of radius 1 about the node).
    CCloneManager* MakeManager(const std::vector<CNode*>& a_Clones, std::vector<SceneTeamPlayer> a_Players = {}) {
        CCloneManager* pManager = Make<CCloneManager>();
        CloneManagerSpec spec;
        for (CNode* pClone : a_Clones) {
            spec.clones.push_back(Add(pClone));
            spec.spheres.push_back(Sphere{0, 0, 0, 1});
        }
        // With no players given, each clone gets one, because a team with fewer players than
        // clones is refused.
        if (a_Players.empty())
            for (size_t i = 0; i < a_Clones.size(); ++i) a_Players.push_back(Shows(0));
        spec.dictionary = testdata::TeamDictionaryChunk({{2, 0x01, 0}}, TwoMaterialPiece());
        spec.team = testdata::TeamChunk(1, a_Players, {});
        // Loading alone binds the players: tests ask a clone for its crowd player directly after
        // this, without an AfterLoad on the manager.
        EXPECT_TRUE(Load(pManager, testdata::CloneManagerRecord(spec))) << LastRecordError();
        return pManager;
    }
    // No camera is handed over, yet clones behind the camera come out unseen: the test goes
    // against the main camera that SetUp installs.
    void Collect(CNode* a_pNode) { a_pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0); }

    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pCameraFrame = nullptr;
    KitCamera* m_pSavedMain = nullptr;
};

TEST_F(CloneTest, ASeenCloneStampsItsPlayerAndSaysWhetherItCrossesTheFrustum) {
    const struct {
        const char* name;
        float z;
        bool seen;
        bool clip;
    } cases[] = {{"inside", 10.0f, true, false}, {"crossing the near plane", 0.5f, true, true},
                 {"behind the camera", -10.0f, false, false}};
    for (const auto& c : cases) {
        CClone* pClone = MakeClone(c.z);
        MakeManager({pClone});
        KitTeamPlayer* pPlayer = pClone->GetCrowdPlayer();
        ASSERT_NE(pPlayer, nullptr) << c.name;
        KitTeamPlayerSetClip(pPlayer, !c.clip);  // the test must change it
        NextFrame();
        Collect(pClone);
        const uint16_t ui16Frame = m_pRenderer->GetFrameNumber();
        EXPECT_EQ(pPlayer->m_ui32VisibleStamp, c.seen ? ui16Frame : 0u) << c.name;
        EXPECT_EQ(pClone->m_ui16FrameStamp, c.seen ? ui16Frame : 0) << c.name;
        // The clip flag is looked at just for seen clones; for an unseen one the test makes no
        // claim about it.
        if (c.seen) EXPECT_EQ((pPlayer->m_ui32Flags & KIT_TEAM_PLAYER_CLIP) != 0, c.clip) << c.name;
    }
}

TEST_F(CloneTest, ACloneFartherThanItsDistanceIsNotStamped) {
    const uint32_t kDistanceCull = CSGLeaf::kFlagDistanceCullA | CSGLeaf::kFlagDistanceCullB;
    const struct {
        uint32_t flags;
        float maxDistanceSq;
        bool seen;
    } cases[] = {{kDistanceCull, 50.0f, false}, {kDistanceCull, 200.0f, true}, {0, 50.0f, true}};
    for (const auto& c : cases) {
        CClone* pClone = MakeClone(10.0f, c.flags, c.maxDistanceSq);  // 100 away, squared
        MakeManager({pClone});
        NextFrame();
        Collect(pClone);
        EXPECT_EQ(pClone->GetCrowdPlayer()->m_ui32VisibleStamp != 0, c.seen) << c.flags << " " << c.maxDistanceSq;
    }
}

TEST_F(CloneTest, TheManagerFollowsItsClonesFrameByFrame) {
    CClone* pSeen = MakeClone(10.0f);
    CClone* pHidden = MakeClone(-10.0f);
    CCloneManager* pManager = MakeManager({pSeen, pHidden});
    ASSERT_NE(pManager->GetTeam(), nullptr);
    EXPECT_EQ(pManager->GetCloneCount(), 2);
    KitTeamPlayer* pSeenPlayer = pSeen->GetCrowdPlayer();
    KitTeamPlayer* pHiddenPlayer = pHidden->GetCrowdPlayer();
    EXPECT_FALSE(KitTeamPlayerIsActive(pSeenPlayer)) << "players start off";
    // Two steps up from the player's frame lies the clone's, with one frame in between.
    EXPECT_EQ(pSeenPlayer->m_pFrame->m_pParent->m_pParent, pSeen->GetFrame()) << "on a frame under the clone's";

    // The hidden clone's player was on, seen in an earlier frame.
    KitTeamPlayerSetActive(pHiddenPlayer, true);
    // The stamp is of the current frame, and NextFrame then makes it one frame old. The manager
    // has to recognise it as out of date, not just test it for 0.
    pHiddenPlayer->m_ui32VisibleStamp = m_pRenderer->GetFrameNumber();
    NextFrame();
    Collect(pSeen);
    Collect(pHidden);
    // The manager comes after the clones: they leave stamps on their players, and the manager
    // compares those stamps with the frame number to switch players on or off.
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_TRUE(KitTeamPlayerIsActive(pSeenPlayer));
    EXPECT_FALSE(KitTeamPlayerIsActive(pHiddenPlayer));
    EXPECT_EQ(pHiddenPlayer->m_ui32VisibleStamp, 0u);
    EXPECT_EQ(pManager->GetTeam()->m_ui32ActiveCount, 1u);
    EXPECT_EQ(m_Lists.ListOf(pManager), int(CCloneManager::kRenderList));

    // A frame in which nobody is seen queues nothing and switches the player off.
    m_Lists.Clear();
    NextFrame();
    // No clone was collected in this frame, so the seen player's stamp is from the frame before,
    // and that alone is enough to switch it off.
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.Total(), 0u);
    EXPECT_FALSE(KitTeamPlayerIsActive(pSeenPlayer));
}

TEST_F(CloneTest, ACloneCountOfZeroReadsNothingMore) {
    CCloneManager* pManager = Make<CCloneManager>();
    CloneManagerSpec spec;
    spec.cloneCount = 0;
    std::vector<uint8_t> bytes = testdata::RecordData(testdata::CloneManagerRecord(spec));
    const int32_t i32Size = int32_t(bytes.size());
    // Eight filler bytes follow the record. A loader that read on past the zero count would find
    // data there and end at a later position, which the next check would catch.
    bytes.resize(bytes.size() + 8, 0xEE);
    int32_t i32Position = 0;
    ASSERT_TRUE(LoadRecord(pManager, bytes, &m_Resolver, 0, &i32Position));
    EXPECT_EQ(i32Position, i32Size);
    EXPECT_EQ(pManager->GetTeam(), nullptr);
    EXPECT_EQ(pManager->GetCloneCount(), 0);
}

TEST_F(CloneTest, WithoutTeamChunksThereIsNoTeamAndNothingToDo) {
    CClone* pClone = MakeClone(10.0f);
    CCloneManager* pManager = Make<CCloneManager>();
    CloneManagerSpec spec;
    spec.clones = {Add(pClone)};
    ASSERT_TRUE(Load(pManager, testdata::CloneManagerRecord(spec))) << LastRecordError();
    EXPECT_EQ(pManager->GetTeam(), nullptr);
    // The clone is known to the manager even without a team; what it lacks is a crowd player.
    EXPECT_EQ(pManager->GetClone(0), pClone);
    NextFrame();
    // Collecting has to cope with a clone that has no player to stamp.
    Collect(pClone);
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.Total(), 0u);
    EXPECT_FALSE(pManager->ResetElement(nullptr));
}

TEST_F(CloneTest, ADrawSetsKitState20ToOneOnlyWithATeam) {
    CClone* pClone = MakeClone(10.0f);
    CCloneManager* pWithout = Make<CCloneManager>();
    CloneManagerSpec spec;
    spec.clones = {Add(pClone)};
    ASSERT_TRUE(Load(pWithout, testdata::CloneManagerRecord(spec))) << LastRecordError();
    // The state is set to 0 first, so that the 0 after the first draw and the 1 after the second
    // can be put down to Draw.
    ASSERT_TRUE(KitRenderStateSetNumbered(20, 0));
    pWithout->Draw(&m_Timer);
    EXPECT_EQ(KitRenderStateGetNumbered(20), 0u) << "no team, nothing to draw";

    CCloneManager* pManager = MakeManager({MakeClone(10.0f)});
    ASSERT_NE(pManager->GetTeam(), nullptr);
    pManager->Draw(&m_Timer);
    EXPECT_EQ(KitRenderStateGetNumbered(20), 1u);
    // The kit's render state outlives this test, so it is put back for the ones that follow.
    KitRenderStateSetNumbered(20, 0);
}

TEST_F(CloneTest, ATintGoesOnTheLaterOfTwoMaterialsSharingATextureAndAResetClearsBoth) {
    CClone* pClone = MakeClone(10.0f);
    CClone* pOther = MakeClone(10.0f);
    CCloneManager* pManager = MakeManager({pClone, pOther});
    // Both players show this one piece from the shared dictionary. A tint therefore can't be
    // written into the material itself without colouring the other clone too.
    KitGeometry* pPiece = pManager->GetTeam()->m_pDictionary->m_pElements[0].m_apSlots[0]->m_pGeometry;
    ASSERT_EQ(pPiece->m_Materials.m_i32Count, 2);
    KitMaterial* pFirst = pPiece->m_Materials.m_ppMaterials[0];
    KitMaterial* pLater = pPiece->m_Materials.m_ppMaterials[1];
    KitTexture* pTexture = KitTextureCreate(nullptr);
    for (KitMaterial* pMaterial : {pFirst, pLater}) {
        KitTextureAddRef(pTexture);  // each material takes a reference
        KitMaterialSetTexture(pMaterial, pTexture);
    }
    const std::vector<uint8_t> red(kRed, kRed + 4), white(kWhite, kWhite + 4);
    KitTeamPlayer* pPlayer = pClone->GetCrowdPlayer();

    CNode* pPlain = Make<CNode>();
    pManager->SetCloneElement(pPlain, pTexture, kRed);
    EXPECT_EQ(Colour(pPlayer, pLater), white) << "a node of no clone kind tints nothing";

    // Both materials carry the texture, yet just the second one in the material list takes the
    // colour.
    pManager->SetCloneElement(pClone, pTexture, kRed);
    EXPECT_EQ(Colour(pPlayer, pLater), red);
    EXPECT_EQ(Colour(pPlayer, pFirst), white);
    EXPECT_EQ(Colour(pOther->GetCrowdPlayer(), pLater), white) << "only that clone";

    // The first material is tinted by hand, since SetCloneElement left it white. ResetElement then
    // has a colour to clear on both.
    KitTeamPlayerSetMaterialColour(pPlayer, pFirst, kRed);
    EXPECT_TRUE(pManager->ResetElement(pTexture));
    EXPECT_EQ(Colour(pPlayer, pFirst), white);
    EXPECT_EQ(Colour(pPlayer, pLater), white);
    KitTexture* pUnused = KitTextureCreate(nullptr);
    // The result tells whether a material with that texture was found; a texture that is not in
    // use and a null both give false.
    EXPECT_FALSE(pManager->ResetElement(pUnused));
    EXPECT_FALSE(pManager->ResetElement(nullptr));
    KitTextureDestroy(pUnused);
    // This gives up the reference from KitTextureCreate; the two materials still hold the ones
    // added for them above.
    KitTextureDestroy(pTexture);
}

TEST_F(CloneTest, AnAnimatedCloneAnimatesOnTheBonesTheManagerLendsIt) {
    CAnimatedClone* pClone = Make<CAnimatedClone>();
    auto* pController = Make<CKAnmKeyFrameController>();
    testdata::AnimatedCloneSpec spec;
    spec.node.matrix = NodeMatrix::At(10, 0, 20);
    // The animation mode sits at bit 9 of the flag word, next to the flag that says the record
    // carries an animation.
    spec.node.flags = CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << 9);
    spec.animation = CAnimationManager::MakeHandle(0, kTurn);
    spec.instanceIndex = 4;
    spec.controller = Add(pController);
    spec.speed = 2.0f;
    ASSERT_TRUE(Load(pClone, testdata::AnimatedCloneRecord(spec))) << LastRecordError();
    EXPECT_EQ(pClone->GetInstanceIndex(), 4);
    testdata::ControllerSpec controller;
    // The clone's record names the controller and the controller's names the clone, so both must
    // be in the resolver's table before they can be linked up.
    controller.node = Add(pClone);
    controller.boneCount = 3;
    // 7 has bits 0 to 2 set, one for each of the three bones, and matches the range (0, 3)
    // expected of the skeleton mask below.
    controller.mask = {7, 0, 0, 0};
    ASSERT_TRUE(Load(pController, testdata::KeyFrameControllerRecord(controller)));
    // As in a level: every record is read before any is linked up.
    CCloneManager* pManager = MakeManager({pClone}, {testdata::BonedTeamPlayer({0}, 3)});
    pController->AfterLoad(0);
    pClone->AfterLoad(0);
    pClone->UpdateTransform(true);

    KitTeamPlayer* pPlayer = pClone->GetCrowdPlayer();
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pPlayer->m_pHierarchy, nullptr);
    // The same pointer on both sides: the clone animates directly on the player's bones and keeps
    // no copy.
    EXPECT_EQ(pClone->GetHierarchy(), pPlayer->m_pHierarchy);
    EXPECT_EQ(pPlayer->m_pFrame->m_pParent, pClone->GetFrame()) << "the player's bones hang under the clone";
    EXPECT_EQ(pClone->GetSkeletonMask(), CBoneMask::Range(0, 3));

    // 0.25 s at speed 2: every bone turned 45 degrees and moved 1 along x.
    Frame(pClone, 0.25f);
    const CMatrix* pBone = pClone->GetBoneMatrix(0);
    ASSERT_NE(pBone, nullptr);
    // 0.25 s at speed 2 is 0.5 s of animation, which moves the bone 1 along x: 10 + 1 = 11, while
    // z stays at the clone's 20.
    EXPECT_NEAR(pBone->m_Pos.x, 11.0f, 1e-4f);
    EXPECT_NEAR(pBone->m_Pos.z, 20.0f, 1e-4f);
    EXPECT_EQ(pPlayer->m_ui32VisibleStamp, m_pRenderer->GetFrameNumber());
    pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_TRUE(KitTeamPlayerIsActive(pPlayer));

    // Releasing the manager takes the team, its player and the bones with it. pPlayer must not be
    // used after this; the test looks at nothing but the clone's own frame.
    pManager->Release();
    EXPECT_EQ(pClone->GetFrame()->m_pChild, nullptr) << "the bones went with the team";
}

TEST_F(CloneTest, BadRecordsAreRefusedWithoutATeam) {
    CClone* pClone = MakeClone(10.0f);
    CClone* pSecond = MakeClone(10.0f);
    CNode* pNotAClone = Make<CNode>();
    const Sphere kSphere{0, 0, 0, 1};
    // Builds a spec that is complete for one clone. Each case starts from a fresh one and spoils a
    // single thing, so a refusal can be put down to that.
    auto base = [&] {
        CloneManagerSpec spec;
        spec.clones = {Add(pClone)};
        spec.spheres = {kSphere};
        spec.dictionary = testdata::TeamDictionaryChunk({{2, 0x01, 0}});
        spec.team = testdata::TeamChunk(1, {Shows(0)}, {});
        return spec;
    };
    std::vector<std::pair<std::string, CloneManagerSpec>> cases;
    CloneManagerSpec negative = base();
    negative.cloneCount = -1;
    negative.clones.clear();
    cases.push_back({"negative clone count", negative});  // -2 patched in below: -1 writes the clones' count
    CloneManagerSpec moreClones = base();
    // The second clone brings its sphere along, so the missing player is the one thing wrong here.
    moreClones.clones.push_back(Add(pSecond));
    moreClones.spheres.push_back(kSphere);
    cases.push_back({"more clones than players", moreClones});
    CloneManagerSpec notAClone = base();
    notAClone.clones = {Add(pNotAClone)};
    cases.push_back({"a node of no clone kind", notAClone});
    CloneManagerSpec beyond = base();
    // The dictionary holds one element, so index 3 points past its end.
    beyond.team = testdata::TeamChunk(1, {Shows(3)}, {});
    cases.push_back({"an element beyond the dictionary", beyond});
    CloneManagerSpec boned = base();
    // The player has two bones, but a plain clone has no use for a skeleton, so the pair doesn't
    // match.
    boned.team = testdata::TeamChunk(1, {testdata::BonedTeamPlayer({0}, 2)}, {});
    cases.push_back({"a plain clone on a boned player", boned});
    CloneManagerSpec shortSpheres = base();
    // The record still counts one clone, so the loader looks for one sphere and finds none.
    shortSpheres.spheres.clear();
    cases.push_back({"no sphere for the clone", shortSpheres});

    for (auto& [name, spec] : cases) {
        CCloneManager* pManager = Make<CCloneManager>();
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::CloneManagerRecord(spec));
        if (name == "negative clone count") {
            // Rendable record (12 bytes), then the count.
            const int32_t i32Negative = -2;
            std::memcpy(bytes.data() + 12, &i32Negative, 4);
        }
        // The error text is kept between loads. Without clearing it, a case that reported nothing
        // would pass on the message of the one before.
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(pManager, bytes, &m_Resolver)) << name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << name;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err"), std::string::npos) << name;
        EXPECT_EQ(pManager->GetTeam(), nullptr) << name;
        // The same clone serves all the cases, so a manager that bound it before finding the error
        // would be noticed here.
        EXPECT_EQ(pClone->GetCrowdPlayer(), nullptr) << name << ": no clone was bound";
    }
}

}  // namespace clonetest

// ---------------------------------------------------------------- on the real GPU

namespace clonegolden {

using namespace goldentest;
using clonetest::Shows;

// A white square of side 2 about its origin, unlit, drawn from both sides.
testdata::SceneGeometry Square() {
    testdata::SceneGeometry square;
    square.m_ui32Format = 0x42;  // positions, material colour
    square.m_ui32Vertices = 4;
    square.m_bNormals = false;
    square.m_Positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Two triangles make up the square, and the same two in reverse winding make it visible from
    // behind.
    square.m_Triangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{0, 2, 1}, 0}, {{0, 3, 2}, 0}};
    // The corners lie about 1.41 from the centre, so a radius of 1.5 encloses the square.
    square.m_afSphere = {0, 0, 0, 1.5f};
    return square;
}

// Two plain clones at x = +2 and x = -2 of the scene root, drawn by the renderer's clone
// manager (+x is on the left of the picture).
class CloneGoldenTest : public GoldenFixture {
protected:
    // The middle column of the picture is 80. Clone 0 at x = +2 shows up at column 40 and clone 1
    // at x = -2 at column 120.
    static constexpr int kLeftX = 80 - 40, kRightX = 80 + 40, kMiddleY = 60;

    ::testing::AssertionResult ImportCrowd() {
        LevelFileWriter level = SceneLevelFile(Scene{});
        // Returns a reference, so that assigning to records changes the level being built and not
        // a copy.
        auto classOf = [&level](const CKClassIdentity& c) -> LevelFileWriter::ClassSpec& {
            return level.Class(c.m_ui16Category, c.m_ui16ClassIndex);
        };
        NodeSpec root;
        root.firstChild = Ref(class_ids::CClone, 0);
        classOf(class_ids::CSGRootNode).records = {BranchRecord(root)};
        std::vector<Record> clones;
        for (uint32_t i = 0; i < 2; ++i) {
            NodeSpec node;
            node.matrix = NodeMatrix::At(i == 0 ? 2.0f : -2.0f, 0, 0);
            node.parent = Ref(class_ids::CSGRootNode, 0);
            // The root names clone 0 as its first child, and clone 1 is reached through clone 0's
            // sibling link, which ends with kNoRef.
            node.nextSibling = i == 0 ? Ref(class_ids::CClone, 1) : kNoRef;
            clones.push_back(CloneRecord(node, 0, uint16_t(i)));
        }
        classOf(class_ids::CClone).Created(2, 2).records = clones;
        CloneManagerSpec manager;
        manager.clones = {Ref(class_ids::CClone, 0), Ref(class_ids::CClone, 1)};
        manager.spheres = {clonetest::Sphere{0, 0, 0, 1.5f}, clonetest::Sphere{0, 0, 0, 1.5f}};
        manager.dictionary = TeamDictionaryChunk({{2, 0x01, 0}}, Square());
        manager.team = TeamChunk(1, {Shows(0), Shows(0)}, {});
        classOf(class_ids::CCloneManager).Existing(1).records = {CloneManagerRecord(manager)};
        RendererSpec renderer;
        renderer.rootA = Ref(class_ids::CSGRootNode, 0);
        renderer.renderables = {Ref(class_ids::CCloneManager, 0)};
        classOf(class_ids::CKGraphic).records = {GraphicRecord(renderer)};
        m_Data.Write(LevelFileName(kLevel), level.Build());
        // A refused level is handed back as a failed assertion with the loader's message, so the
        // caller's ASSERT_TRUE stops the test before it touches missing objects.
        if (m_pLoading->ImportKLevel(kLevel) != 1)
            return ::testing::AssertionFailure() << "the level was refused: " << m_pLoading->GetLastError();
        return ::testing::AssertionSuccess();
    }
    CCloneManager* Manager() const { return static_cast<CCloneManager*>(Renderer()->GetCloneManager()); }
    CNode* Clone(uint32_t a_ui32Index) const {
        return static_cast<CNode*>(m_pLoading->GetObject(11, class_ids::CClone.m_ui16ClassIndex, a_ui32Index));
    }
};

TEST_F(CloneGoldenTest, EachClonesTintColoursOnlyItsOwnPlayer) {
    ASSERT_TRUE(ImportCrowd());
    ASSERT_NE(Manager(), nullptr);
    ASSERT_NE(Manager()->GetTeam(), nullptr);
    const Rgb kWhiteRgb{255, 255, 255}, kRedRgb{255, 0, 0};

    Picture plain = Frame();
    EXPECT_TRUE(plain.Is(kLeftX, kMiddleY, kWhiteRgb));
    EXPECT_TRUE(plain.Is(kRightX, kMiddleY, kWhiteRgb));
    // The squares cover x from 1 to 3 and from -3 to -1, so the background shows through at x = 0.
    EXPECT_TRUE(plain.Is(80, kMiddleY, kClear)) << "nothing between the clones";

    // A null texture matches materials without one here, so the tint gets through. ResetElement
    // treats null differently and does nothing.
    Manager()->SetCloneElement(Clone(0), nullptr, clonetest::kRed);  // the square's material has no texture
    Picture first = Frame();
    EXPECT_TRUE(first.Is(kLeftX, kMiddleY, kRedRgb));
    EXPECT_TRUE(first.Is(kRightX, kMiddleY, kWhiteRgb));

    EXPECT_TRUE(Manager()->ResetElement(nullptr) == false) << "no texture given resets nothing";
    KitTeamPlayer* pFirst = static_cast<CClone*>(Clone(0))->GetCrowdPlayer();
    // As ResetElement can't reach a material without a texture, the first clone's colour is set
    // back to white by hand before the second is tinted.
    KitTeamPlayerSetMaterialColour(pFirst, Manager()->GetTeam()->m_pDictionary->m_pElements[0].m_apSlots[0]->m_pGeometry
                                               ->m_Materials.m_ppMaterials[0], clonetest::kWhite);
    Manager()->SetCloneElement(Clone(1), nullptr, clonetest::kRed);
    Picture second = Frame();
    EXPECT_TRUE(second.Is(kLeftX, kMiddleY, kWhiteRgb));
    EXPECT_TRUE(second.Is(kRightX, kMiddleY, kRedRgb));

    // A clone out of view switches its player off.
    CNode* pSecond = Clone(1);
    // The copy keeps the clone's x and its axes, so the change in z alone takes it out of view.
    // SetMatrix hands it back, so that the next frame picks up the move.
    CMatrix away = *pSecond->GetModellingMatrix();
    away.m_Pos.z = -50.0f;
    pSecond->SetMatrix(&away);
    Picture hidden = Frame();
    EXPECT_TRUE(hidden.Is(kRightX, kMiddleY, kClear));
    EXPECT_FALSE(KitTeamPlayerIsActive(static_cast<CClone*>(pSecond)->GetCrowdPlayer()));
}

}  // namespace clonegolden
