// The background manager across loads and frames: what its record builds (and refuses),
// which entry the streamed sectors make current, which background nodes a frame shows,
// the clip planes and fog switches the renderer's passes take from the current entry,
// and the horizon band it draws; and the shapes that display boxes are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/loading/CKSector.h"
#include "graphics/GraphicsErrors.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/GraphicsLevelFixture.h"
#include "graphics/SceneTestSupport.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/RecordErrors.h"
#include "graphics/render/CBackgroundManager.h"
#include "graphics/scene/nodes/CKDisplayBox.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitRenderState.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"

using testdata::BackgroundEntrySpec;

namespace graphicstest {
namespace {

// A record is a callable that writes itself into a ByteWriter. The result is a plain vector, which
// lets a test cut bytes off the end to imitate a truncated record.
std::vector<uint8_t> RecordBytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// The flags come before the distance in the parameters but after it in the spec, so take care when
// adding arguments. Kind 0 is a plain entry and kind 1 a horizon band; the band height defaults to
// 0.33 of the screen height.
BackgroundEntrySpec Entry(int32_t a_i32Node, uint32_t a_ui32Kind = 0, uint32_t a_ui32Flags = 0,
                          float a_fDistance = CBackgroundEntry::kDistanceNotSet) {
    return BackgroundEntrySpec{a_i32Node, a_ui32Kind, 0.33f, 0.0f, a_fDistance, a_ui32Flags};
}

// A renderable that notes whether fog was on when its list drew it.
class FogProbe : public FakeRendable {
public:
    using FakeRendable::FakeRendable;
    // The switch is read while the list is being drawn, because a later pass may have changed it
    // by the time the frame is over.
    void Draw(CKTimer*) override { m_Fog.push_back(KitRenderStateGet(KIT_RS_FOGENABLE) != 0); }
    std::vector<bool> m_Fog;
};

// The renderer's background manager, with four nodes (references 0 to 3) for its entries
// and a renderable (reference 4) that is no node.
class BackgroundTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        m_pManager = Renderer()->GetBackgroundManager();
        ASSERT_NE(m_pManager, nullptr);
        // A reference in a test record is the position in the resolver's table, so the order of
        // these pushes decides the numbers: nodes 0 to 3 first, then the object that is no node.
        for (CNode*& pNode : m_apNodes) {
            pNode = new CNode();
            m_Resolver.m_Objects.push_back(pNode);
        }
        m_Resolver.m_Objects.push_back(&m_NotANode);
        ClearLastRecordError();
    }
    void TearDown() override {
        // The manager is the renderer's and outlives this function, so it drops its entries first.
        // Deleting the nodes before that would leave the entries pointing at freed memory.
        m_pManager->Release();
        for (CNode* pNode : m_apNodes) delete pNode;
        GraphicsFixture::TearDown();
    }
    // A count of -1 writes the real number of entries. Any other value goes into the record in its
    // place, which lets a test claim more entries than it supplies.
    bool Load(const std::vector<BackgroundEntrySpec>& a_Entries, int32_t a_i32Count = -1) {
        return scenetest::LoadRecord(m_pManager, RecordBytes(testdata::BackgroundManagerRecord(a_Entries, a_i32Count)),
                                     &m_Resolver);
    }
    // The six vertices of the last draw.
    static std::vector<KitIm2DVertex> LastVertices() {
        // The device keeps the vertices as raw bytes, so they are copied into typed storage
        // instead of being read through a cast pointer. Bytes that do not fill a whole vertex are
        // left out.
        const std::vector<uint8_t>& bytes = Null().gpu.m_LastVertices;
        std::vector<KitIm2DVertex> vertices(bytes.size() / sizeof(KitIm2DVertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(KitIm2DVertex));
        return vertices;
    }

    CBackgroundManager* m_pManager = nullptr;
    CNode* m_apNodes[4] = {};
    FakeRendable m_NotANode{"not a node"};
    scenetest::TableResolver m_Resolver;
};

TEST_F(BackgroundTest, TheRendererMakesTheManagerAndTheRecordFillsItsEntries) {
    // A class id is the class index times 64 plus the category. 1677 is 26 × 64 + 13, the same
    // pair that FindObject looks up below.
    EXPECT_TRUE(m_pManager->IsKindOf(1677));
    EXPECT_TRUE(m_pManager->IsKindOf(2701)) << "a renderable";
    EXPECT_TRUE(m_pManager->IsKindOf(12));
    EXPECT_FALSE(m_pManager->IsOwnedByLevel());
    CKObject* pFound = nullptr;
    EXPECT_TRUE(m_pGraphic->FindObject(13, 26, 0, &pFound));
    EXPECT_EQ(pFound, m_pManager) << "level files name the renderer's one";

    // Each field differs from the default and node 1 is skipped, so a field read from the wrong
    // place, or an entry matched to a node by its position, would show.
    BackgroundEntrySpec band = Entry(2, 1, 0x5, 250.0f);
    band.bandHeight = 0.5f;
    band.horizonHeight = -1.5f;
    ASSERT_TRUE(Load({Entry(0), band})) << LastRecordError();
    ASSERT_EQ(m_pManager->GetEntryCount(), 2u);
    const CBackgroundEntry* pFirst = m_pManager->GetEntry(0);
    const CBackgroundEntry* pSecond = m_pManager->GetEntry(1);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pFirst->m_pNode, m_apNodes[0]);
    // The "not set" distance passes through the record unchanged, so later code can still tell it
    // from a real distance.
    EXPECT_EQ(pFirst->m_fDistance, CBackgroundEntry::kDistanceNotSet);
    EXPECT_FLOAT_EQ(pFirst->m_fBandHeight, 0.33f);
    EXPECT_EQ(pSecond->m_pNode, m_apNodes[2]);
    EXPECT_EQ(pSecond->m_ui32Kind, 1u);
    EXPECT_FLOAT_EQ(pSecond->m_fBandHeight, 0.5f);
    EXPECT_FLOAT_EQ(pSecond->m_fHorizonHeight, -1.5f);
    EXPECT_FLOAT_EQ(pSecond->m_fDistance, 250.0f);
    EXPECT_EQ(pSecond->m_ui32Flags, 0x5u);

    // A second load replaces the table; an empty one leaves none.
    ASSERT_TRUE(Load({}));
    EXPECT_EQ(m_pManager->GetEntryCount(), 0u);
    // Index 0 is valid in most tables but yields null in an empty one, so callers have to check
    // even for the first entry.
    EXPECT_EQ(m_pManager->GetEntry(0), nullptr);
}

TEST_F(BackgroundTest, ARecordThatDoesNotFitIsRefusedAndTheEntriesStay) {
    // Gives the manager a known table of two entries; after each refusal below, the same table
    // must still be there.
    ASSERT_TRUE(Load({Entry(0), Entry(1)}));
    struct Case {
        const char* m_szWhat;
        std::vector<BackgroundEntrySpec> m_Entries;
        int32_t m_i32Count;
        const char* m_szText;
    } aCases[] = {
        {"a count one past the entries", {Entry(0), Entry(1)}, 3, "3 background entries cannot fit in the data"},
        {"the largest count and no entries", {}, 255, "255 background entries cannot fit in the data"},
        {"a node reference naming a renderable", {Entry(2), Entry(4)}, -1, "the background node reference names"},
    };
    // The first two cases claim more entries than the data holds. In the third, entry 0 is good
    // and entry 1 names the renderable, so a loader that stored entries as it read them would
    // already have replaced one.
    for (const Case& c : aCases) {
        ClearLastRecordError();
        ClearLastKErrCode();
        EXPECT_FALSE(Load(c.m_Entries, c.m_i32Count)) << c.m_szWhat;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err: background manager record at offset"),
                  std::string::npos)
            << c.m_szWhat << ": " << LastRecordError();
        EXPECT_NE(std::string(LastRecordError()).find(c.m_szText), std::string::npos)
            << c.m_szWhat << ": " << LastRecordError();
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.m_szWhat;
        // An ASSERT, because the next line dereferences entry 1.
        ASSERT_EQ(m_pManager->GetEntryCount(), 2u) << c.m_szWhat;
        EXPECT_EQ(m_pManager->GetEntry(1)->m_pNode, m_apNodes[1]) << c.m_szWhat;
    }
    // Cut inside the last entry: the stream ends early and nothing changes either.
    std::vector<uint8_t> cut = RecordBytes(testdata::BackgroundManagerRecord({Entry(3), Entry(3)}));
    // Two bytes fewer end the data inside the second entry, after the first has been read in full.
    // Both entries name node 3, so finding node 0 in the first slot proves that nothing was taken
    // over.
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(scenetest::LoadRecord(m_pManager, cut, &m_Resolver));
    EXPECT_EQ(m_pManager->GetEntry(0)->m_pNode, m_apNodes[0]);
}

// The index is the largest of the current, loading and unloading sectors, with kNone left out and
// 0 when all three are kNone. So (1, none, 4) gives 4 while sector 4 is still on its way out, and
// (6, 2, 1) gives 6.
TEST_F(BackgroundTest, TheCurrentEntryIsTheLargestStreamedSector) {
    struct Case {
        int32_t m_i32Current, m_i32Loading, m_i32Unloading, m_i32Index;
    } aCases[] = {
        {2, 5, CKLevel::kNone, 5},
        {2, CKLevel::kNone, CKLevel::kNone, 2},
        {0, 0, CKLevel::kNone, 0},  // a level at its start
        {CKLevel::kNone, CKLevel::kNone, CKLevel::kNone, 0},
        {CKLevel::kNone, 3, CKLevel::kNone, 3},
        {1, CKLevel::kNone, 4, 4},
        {6, 2, 1, 6},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(CBackgroundManager::CurrentIndexOf(c.m_i32Current, c.m_i32Loading, c.m_i32Unloading), c.m_i32Index)
            << c.m_i32Current << ", " << c.m_i32Loading << ", " << c.m_i32Unloading;

    ASSERT_TRUE(Load({Entry(0), Entry(1)}));
    // Two is one past the end of this table. GetEntry answers null for it, as it does for negative
    // and very large indices and for kNone.
    for (int32_t i32Sector : {CKLevel::kNone, -1, 2, 255}) EXPECT_EQ(m_pManager->GetEntry(i32Sector), nullptr) << i32Sector;
    // Without a level the common sector's entry is current.
    EXPECT_EQ(m_pManager->GetCurrentIndex(), 0);
    EXPECT_EQ(m_pManager->GetCurrentEntry(), m_pManager->GetEntry(0));
}

TEST_F(BackgroundTest, ThePassesTakeTheirFogFromTheCurrentEntry) {
    // One probe is drawn in the background pass and the other in the main pass, so each notes the
    // switch its own pass has set.
    FogProbe background("background", 1), main("main", 5);
    Renderer()->AddRendable(&background);
    Renderer()->AddRendable(&main);
    // The bare numbers combine the named flags. Main fog is 0x2, the bit that 0x3 and 0x6 share;
    // 0x1 is background fog and 0x4 the blended distance. A horizon band turns background fog off,
    // and a blended distance turns main fog off.
    struct Case {
        const char* m_szWhat;
        std::vector<BackgroundEntrySpec> m_Entries;
        bool m_bBackgroundFog, m_bMainFog;
    } aCases[] = {
        {"no entry", {}, false, false},
        {"background fog", {Entry(0, 0, CBackgroundEntry::kFogInBackground)}, true, false},
        {"background fog on a horizon band", {Entry(0, 1, CBackgroundEntry::kFogInBackground)}, false, false},
        {"main fog", {Entry(0, 0, CBackgroundEntry::kFogInMain)}, false, true},
        {"main fog under a blended distance", {Entry(0, 0, 0x6)}, false, false},
        {"both", {Entry(0, 0, 0x3)}, true, true},
    };
    for (const Case& c : aCases) {
        ASSERT_TRUE(Load(c.m_Entries)) << c.m_szWhat;
        background.m_Fog.clear();
        main.m_Fog.clear();
        RenderFrame();
        // Comparing with a vector of one element also checks that the probe was drawn exactly once
        // in the frame.
        EXPECT_EQ(background.m_Fog, std::vector<bool>{c.m_bBackgroundFog}) << c.m_szWhat;
        EXPECT_EQ(main.m_Fog, std::vector<bool>{c.m_bMainFog}) << c.m_szWhat;
    }
    // Both probes are local variables and must leave the renderer before they are destroyed.
    Renderer()->RemoveRendable(&background);
    Renderer()->RemoveRendable(&main);
}

TEST_F(BackgroundTest, TheBackgroundCameraTakesItsPlanesFromTheFirstEntry) {
    // A blended fog distance starts from the main camera's far plane, so it is fixed here to make
    // the expected numbers hold.
    KitCameraSetFarClipPlane(g_pMainCamera, 100.0f);
    // Camera-service defaults: far distance 100, background fog start 0.01.
    struct Case {
        const char* m_szWhat;
        std::vector<BackgroundEntrySpec> m_Entries;
        float m_fFar, m_fFogDistance;
    } aCases[] = {
        {"no entry", {}, 0.002f, 0.01f},
        {"a distance not set", {Entry(0)}, 0.002f, 0.01f},
        {"a distance of 500", {Entry(0, 0, 0, 500.0f)}, 1000.0f, 0.01f},
        // The main far plane, then a share of the way to the background's.
        {"a blended fog distance", {Entry(0, 0, CBackgroundEntry::kBlendedFogDistance, 500.0f)}, 1000.0f,
         100.0f + 0.01f * 900.0f},
        {"a blended fog distance behind the far plane", {Entry(0, 0, CBackgroundEntry::kBlendedFogDistance, 10.0f)},
         20.0f, 20.0f - 0.001f},
    };
    for (const Case& c : aCases) {
        ASSERT_TRUE(Load(c.m_Entries)) << c.m_szWhat;
        RenderFrame();
        // The far plane is twice the entry's distance, and the near plane a thousandth of the far
        // one: a distance of 500 gives 1000 and 1. An unset distance gives 0.002.
        EXPECT_FLOAT_EQ(KitCameraGetFarClipPlane(g_pBackgroundCamera), c.m_fFar) << c.m_szWhat;
        EXPECT_FLOAT_EQ(KitCameraGetNearClipPlane(g_pBackgroundCamera), c.m_fFar * 0.001f) << c.m_szWhat;
        // With the blend, 100 + 0.01 × (1000 − 100) = 109. With a distance of 10 the far plane is
        // 20, nearer than the main camera's 100, so the fog distance is held just in front of it
        // at 19.999.
        EXPECT_FLOAT_EQ(KitCameraGetFogDistance(g_pBackgroundCamera), c.m_fFogDistance) << c.m_szWhat;
    }
}

// Three pairs of vertices span the screen: 4 and 5 on the horizon, 2 and 3 one band lower, 0 and 1
// at the bottom. Even numbers are on the right edge and odd ones on the left.
TEST_F(BackgroundTest, AHorizonBandRunsFromTransparentAtTheHorizonToSolidBelow) {
    const uint8_t aui8Colour[4] = {200, 100, 50, 180};
    const float W = 640.0f, H = 480.0f;
    struct Case {
        const char* m_szWhat;
        float m_fBandHeight, m_fHorizonHeight;
    } aCases[] = {
        {"a horizon straight ahead", 0.33f, 0.0f},
        {"a band of no height", 0.0f, 0.0f},
        {"a horizon below the screen", 0.33f, -100.0f},
    };
    for (const Case& c : aCases) {
        BackgroundEntrySpec spec = Entry(0, 1);
        spec.bandHeight = c.m_fBandHeight;
        spec.horizonHeight = c.m_fHorizonHeight;
        ASSERT_TRUE(Load({spec})) << c.m_szWhat;
        const int iDraws = Null().gpu.m_iDraws;
        const int iDepth = Renderer()->GetRenderStateDepth();
        // The band is drawn outside a renderer frame, so the test opens the background camera
        // itself; the horizon's place on screen depends on it.
        ASSERT_NE(KitCameraBeginUpdate(g_pBackgroundCamera), nullptr);
        m_pManager->DrawHorizonBand(aui8Colour);
        KitCameraEndUpdate(g_pBackgroundCamera);
        ASSERT_EQ(Null().gpu.m_iDraws, iDraws + 1) << c.m_szWhat;
        EXPECT_EQ(Renderer()->GetRenderStateDepth(), iDepth) << c.m_szWhat << ": the states are popped";
        // The first two triangles form the solid part between the bottom and the middle pair. The
        // other two form the fading part between the middle pair and the horizon.
        EXPECT_EQ(Null().gpu.m_LastIndices, (std::vector<uint16_t>{0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5})) << c.m_szWhat;
        const std::vector<KitIm2DVertex> v = LastVertices();
        ASSERT_EQ(v.size(), 6u) << c.m_szWhat;
        // For the first case the band is 480 × 0.33 = 158.4 pixels high. With the horizon at 240,
        // the middle pair lies at 398.4 and the bottom pair at 240 + 316.8 = 556.8, which is past
        // the screen's 480.
        const float yR = v[4].y, yL = v[5].y, fBand = H * c.m_fBandHeight;
        for (int i : {0, 2, 4}) EXPECT_EQ(v[i].x, W) << c.m_szWhat << " vertex " << i;
        for (int i : {1, 3, 5}) EXPECT_EQ(v[i].x, 0.0f) << c.m_szWhat << " vertex " << i;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].rgba[0], 200) << c.m_szWhat;
            // Alpha is full on the lower four vertices and zero on the horizon's two, so
            // interpolation across the upper quad makes the fade.
            EXPECT_EQ(v[i].rgba[3], i < 4 ? 180 : 0) << c.m_szWhat << ": the horizon's edge is transparent";
        }
        EXPECT_NEAR(yL, yR, 0.01f) << c.m_szWhat << ": a level camera sees a level horizon";
        EXPECT_FLOAT_EQ(v[2].y, yR + fBand) << c.m_szWhat;
        EXPECT_FLOAT_EQ(v[3].y, yL + fBand) << c.m_szWhat;
        // The bottom is whichever is lower, the screen's edge or two bands below the horizon. With
        // a band of no height the sum is 240, so the edge at 480 is used and the screen stays
        // covered down to its bottom.
        EXPECT_FLOAT_EQ(v[0].y, std::max(H, yR + 2.0f * fBand)) << c.m_szWhat;
        EXPECT_FLOAT_EQ(v[1].y, std::max(H, yL + 2.0f * fBand)) << c.m_szWhat;
        if (c.m_fHorizonHeight == 0.0f) {
            EXPECT_NEAR(yR, H / 2.0f, 0.01f) << c.m_szWhat << ": ahead is the centre";
        }
        if (c.m_fHorizonHeight < 0.0f) {
            EXPECT_GT(yR, H) << c.m_szWhat;
            EXPECT_GT(v[0].y, H) << c.m_szWhat << ": the solid part starts two bands below the horizon";
        }
    }
}

TEST_F(BackgroundTest, TheBackgroundPassDrawsTheBandOnlyForAHorizonEntry) {
    ASSERT_TRUE(Load({Entry(0, 0)}));
    RenderFrame();
    // Counting starts after a first frame, so a draw that happens just once after the load would
    // not enter the baseline.
    int iDraws = Null().gpu.m_iDraws;
    RenderFrame();
    const int iPlainFrame = Null().gpu.m_iDraws - iDraws;
    ASSERT_TRUE(Load({Entry(0, 1)}));
    iDraws = Null().gpu.m_iDraws;
    RenderFrame();
    EXPECT_EQ(Null().gpu.m_iDraws - iDraws, iPlainFrame + 1);
    // The device holds the latest draw, so finding the band's 12 indices also shows that nothing
    // was drawn after it in the frame.
    EXPECT_EQ(Null().gpu.m_LastIndices.size(), 12u) << "the band's triangles";
    // Skipping the 3D lists skips the band too.
    const int iBefore = Null().gpu.m_iDraws;
    // The flag lasts for one frame: the manager is disabled before RenderFrame and enabled again
    // after it. The draws of a plain frame are still made, so the total equals the baseline.
    Renderer()->SetFlags(CRenderer::kFlagSkip3d);
    EXPECT_FALSE(m_pManager->IsEnabled());
    RenderFrame();
    EXPECT_EQ(Null().gpu.m_iDraws - iBefore, iPlainFrame);
    EXPECT_TRUE(m_pManager->IsEnabled());
}

// ---------------------------------------------------------------- a level's sectors

// Sector 0 and three streamed sectors, each with a background node (node k for sector k),
// named by the background manager's entries; the renderer updates the manager every frame.
class BackgroundLevel : public GraphicsLevel {
protected:
    // Writes a complete level and imports it, then checks that the table holds all four entries.
    // The objects of the file are either ones that exist already, such as the level, the renderer
    // and its manager, or ones created by the load, such as the sectors and nodes.
    void SetUp() override {
        GraphicsLevel::SetUp();
        using namespace testdata;
        LevelFileWriter level;
        LevelSpec levelSpec;
        for (int k = 0; k <= 3; ++k) levelSpec.sectorRefs.push_back(RefOf(12, 4, static_cast<uint32_t>(k)));
        levelSpec.firstSectorFile = 1;
        level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(levelSpec)};
        std::vector<Record> sectors, nodes;
        std::vector<BackgroundEntrySpec> entries;
        for (int k = 0; k <= 3; ++k) {
            SectorSpec sector;
            sector.index = static_cast<int16_t>(k);
            sectors.push_back(SectorRecord(sector));
            nodes.push_back(NodeRecord(NodeSpec{}));
            // Entry k names node k, so the position in the result of Shown is both the sector's
            // number and the node's.
            entries.push_back(Entry(RefTo(class_ids::CNode, static_cast<uint32_t>(k))));
        }
        level.Class(CKSector::kCategory, CKSector::kClassIndex).Created(4, 4).records = sectors;
        ClassOf(level, class_ids::CNode).Created(4, 4).records = nodes;
        ClassOf(level, class_ids::CBackgroundManager).Existing(1).records = {BackgroundManagerRecord(entries)};
        RendererSpec renderer;
        // Naming the manager among the renderables is what gets it updated by the renderer in each
        // frame.
        renderer.renderables = {RefTo(class_ids::CBackgroundManager, 0)};
        ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};
        // Sector 0 comes with the level file, so files are written just for the streamed sectors 1
        // to 3.
        for (int k = 1; k <= 3; ++k) m_Data.Write(SectorFileName(1, k), SectorFileWriter(level).Build());
        ASSERT_EQ(Import(level), 1) << m_pLoading->GetLastError();
        m_pManager = Renderer()->GetBackgroundManager();
        ASSERT_EQ(m_pManager->GetEntryCount(), 4u);
    }
    void TearDown() override {
        m_pLevel->StopRunning();
        GraphicsLevel::TearDown();
    }
    // A shown background is one whose node is not frozen. The table must hold four entries that
    // name nodes, so this cannot be used after a test loads entries with kNoRef.
    std::vector<bool> Shown() const {
        std::vector<bool> shown;
        for (int k = 0; k <= 3; ++k) shown.push_back(!m_pManager->GetEntry(k)->m_pNode->IsFrozen());
        return shown;
    }
    // The request alone does not change the sector; the level's Update carries it out. Tests check
    // GetCurrentSector afterwards, since a failed load would otherwise look like a fault of the
    // manager.
    void GoTo(int32_t a_i32Sector) {
        m_pLevel->RequestSector(a_i32Sector, true);
        m_pLevel->Update(nullptr);
    }
    CBackgroundManager* m_pManager = nullptr;
};

TEST_F(BackgroundLevel, AFrameShowsTheActiveSectorsBackgroundsUntilAllAreHidden) {
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false})) << "a load hides them all";
    EXPECT_EQ(m_pManager->GetCurrentIndex(), 0);
    // Being current does not show a background by itself; the nodes change when the renderer
    // updates the manager. That is why index 0 is already current above while all four are hidden.
    m_pGraphic->Update(nullptr);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false}));

    GoTo(2);
    ASSERT_EQ(m_pLevel->GetCurrentSector(), 2) << m_pLoading->GetLastError();
    EXPECT_EQ(m_pManager->GetCurrentIndex(), 2);
    EXPECT_EQ(m_pManager->GetCurrentEntry(), m_pManager->GetEntry(2));
    m_pGraphic->Update(nullptr);
    // Sector 0 is common to the whole level, so its background is shown beside the current
    // sector's.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, true, false}));

    // Sector 2's background stays shown after the level leaves it, until the next hiding.
    GoTo(1);
    ASSERT_EQ(m_pLevel->GetCurrentSector(), 1);
    m_pGraphic->Update(nullptr);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false}));
    // The renderer's after-load step does the hiding, and it includes sector 1, which is still
    // current. The next frame update would show the active ones again.
    EXPECT_EQ(Renderer()->AfterLoad(0), 1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
    // The nodes go with the level, and so do the entries naming them.
    EXPECT_TRUE(m_pLoading->UnloadKLevel());
    EXPECT_EQ(m_pManager->GetEntryCount(), 0u);
    // An update with an empty table must pass without touching the deleted nodes.
    m_pGraphic->Update(nullptr);
}

TEST_F(BackgroundLevel, TheCurrentSectorsDistanceWidensTheBackgroundPlanes) {
    // The entries carry distances but no nodes, so the record needs no resolver. Sector 1's
    // distance is not set.
    const std::vector<BackgroundEntrySpec> entries = {Entry(testdata::kNoRef, 0, 0, 40.0f), Entry(testdata::kNoRef),
                                                      Entry(testdata::kNoRef, 0, 0, 800.0f),
                                                      Entry(testdata::kNoRef, 0, 0, 10.0f)};
    ASSERT_TRUE(scenetest::LoadRecord(m_pManager, RecordBytes(testdata::BackgroundManagerRecord(entries)), nullptr));
    // Camera-service default far distance 100: far = 2 d.
    struct Case {
        int32_t m_i32Sector;
        // The larger of the first entry's distance and the current one's is doubled. Sector 2
        // gives 2 × 800 = 1600; sector 1 has no distance and sector 3's 10 is below 40, so both
        // give 80. Visiting 1 after 2 shows that the wide plane is not kept.
        float m_fFar;
    } aCases[] = {{0, 80.0f}, {2, 1600.0f}, {1, 80.0f}, {3, 80.0f}};
    for (const Case& c : aCases) {
        GoTo(c.m_i32Sector);
        ASSERT_EQ(m_pLevel->GetCurrentSector(), c.m_i32Sector);
        m_pGraphic->Update(nullptr);
        EXPECT_FLOAT_EQ(KitCameraGetFarClipPlane(g_pBackgroundCamera), c.m_fFar) << "sector " << c.m_i32Sector;
    }
}

TEST_F(BackgroundLevel, ASectorBeyondTheTableHasNoEntryAndIsSaidOnce) {
    // The table has a single entry, so sectors 1 to 3 exist in the level but not in it.
    ASSERT_TRUE(scenetest::LoadRecord(m_pManager,
                                      RecordBytes(testdata::BackgroundManagerRecord(
                                          {Entry(testdata::kNoRef, 0, 0x3, 40.0f)})),
                                      nullptr));
    ClearLastKErrCode();
    // Capturing starts before the sector change, so a message is caught whether it comes from the
    // level's update or the renderer's.
    testing::internal::CaptureStderr();
    GoTo(3);
    EXPECT_EQ(m_pLevel->GetCurrentSector(), 3);
    m_pGraphic->Update(nullptr);
    m_pGraphic->Update(nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_pManager->GetCurrentEntry(), nullptr);
    const std::string text = "K_Err: BACKGROUND_ENTRY: sector 3 has no background entry in a table of 1";
    EXPECT_NE(said.find(text), std::string::npos) << said;
    // The first and the last occurrence are at the same position, so two frame updates produced
    // the message a single time.
    EXPECT_EQ(said.find(text), said.rfind(text)) << "said once: " << said;
    EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed));
    // The planes fall back to the first entry alone.
    EXPECT_FLOAT_EQ(KitCameraGetFarClipPlane(g_pBackgroundCamera), 80.0f);
}

// ---------------------------------------------------------------- shapes

TEST(DisplayBox, IsAShapeUnderItsOwnIdentity) {
    CKDisplayBox box;
    // Ids are built as for the manager: 24652 is 385 × 64 + 12, which matches the class index and
    // category checked below. 12620 is 197 × 64 + 12.
    EXPECT_TRUE(box.IsKindOf(24652));
    EXPECT_TRUE(box.IsKindOf(12620));
    EXPECT_TRUE(box.IsKindOf(12));
    EXPECT_FALSE(box.IsKindOf(CBackgroundManager::kClassId));
    EXPECT_EQ(box.GetCategory(), 12u);
    EXPECT_EQ(box.GetClassIndex(), 385u);
    EXPECT_TRUE(box.IsOwnedByLevel());
    CMultiGeometryBasic shape;
    // The relation runs one way: a display box is a shape, but a plain shape is not a display box.
    EXPECT_FALSE(shape.IsKindOf(CKDisplayBox::kClassId));
}

TEST(DisplayBox, ABoxOrSphereHoldsThePointsItCovers) {
    // A segment shape has a kind and numbers of its own but covers no points, so even the origin
    // is outside it.
    testdata::ShapeSpec segment{2, std::vector<float>(5, 0.0f), 5};
    struct Case {
        const char* m_szWhat;
        testdata::ShapeSpec m_Shape;
        CVector3 m_Point;
        bool m_bInside;
    } aCases[] = {
        {"a box's corner", testdata::BoxShape({10, 5, 10}, {0, 0, 0}), {10, 0, 0}, true},
        {"just past a box's face", testdata::BoxShape({10, 5, 10}, {0, 0, 0}), {10.01f, 0, 0}, false},
        {"below a box", testdata::BoxShape({10, 5, 10}, {0, 0, 0}), {5, -0.01f, 5}, false},
        {"a sphere's surface", testdata::SphereShape({1, 1, 1}, 2), {3, 1, 1}, true},
        {"a sphere's bounding box corner", testdata::SphereShape({1, 1, 1}, 2), {2.5f, 2.5f, 1}, false},
        {"a segment shape", segment, {0, 0, 0}, false},
        {"no shape", testdata::ShapeSpec{}, {0, 0, 0}, false},
    };
    // The box reaches from the origin to (10, 5, 10) and its faces count as inside. The sphere's
    // surface counts too: (3, 1, 1) is exactly 2 from the centre. The point (2.5, 2.5, 1) is
    // within the bounding box, but 1.5² + 1.5² = 4.5 exceeds 2² = 4.
    for (const Case& c : aCases) {
        CKDisplayBox box;
        const std::vector<uint8_t> record = RecordBytes(testdata::ShapeRecord(c.m_Shape));
        int32_t i32End = 0;
        ASSERT_TRUE(scenetest::LoadRecord(&box, record, nullptr, 0, &i32End)) << c.m_szWhat;
        // The reader must stop exactly at the end of the record; in a file, the next record would
        // otherwise be read from the wrong place.
        EXPECT_EQ(i32End, static_cast<int32_t>(record.size())) << c.m_szWhat;
        EXPECT_EQ(static_cast<uint8_t>(box.GetShapeKind()), c.m_Shape.kind) << c.m_szWhat;
        EXPECT_EQ(box.ContainsPoint(c.m_Point), c.m_bInside) << c.m_szWhat;
        // Saving gives back the same bytes for each kind, including the segment and the empty
        // shape, which cover no points.
        EXPECT_EQ(scenetest::SavedRecord(&box), record) << c.m_szWhat << ": saved as read";
    }
}

TEST(DisplayBox, AShapeKindOutOfRangeIsRefusedAndTheShapeStays) {
    CMultiGeometryBasic shape;
    // A box from 0 to 1 is the shape that has to survive every refusal below.
    ASSERT_TRUE(scenetest::LoadRecord(&shape, RecordBytes(testdata::ShapeRecord(testdata::BoxShape({1, 1, 1}, {0, 0, 0}))),
                                      nullptr));
    testdata::ShapeSpec segment{2, std::vector<float>(5, 0.0f), 6};
    testdata::ShapeSpec highBits = testdata::BoxShape({9, 9, 9}, {0, 0, 0});
    // 0x84 is 132, and the message must name that number. A reader that dropped the top bit would
    // see 4 instead, so the whole byte has to be checked.
    highBits.kind = 0x84;
    testdata::ShapeSpec four = highBits;
    four.kind = 4;
    struct Case {
        const char* m_szWhat;
        testdata::ShapeSpec m_Shape;
        const char* m_szText;
    } aCases[] = {
        {"kind 4", four, "shape kind 4 is outside 0 to 3"},
        {"a kind with high bits", highBits, "shape kind 132 is outside 0 to 3"},
        {"a segment type past 5", segment, "segment shape type 6 is outside 0 to 5"},
    };
    for (const Case& c : aCases) {
        ClearLastRecordError();
        ClearLastKErrCode();
        EXPECT_FALSE(scenetest::LoadRecord(&shape, RecordBytes(testdata::ShapeRecord(c.m_Shape)), nullptr)) << c.m_szWhat;
        EXPECT_NE(std::string(LastRecordError()).find(std::string("K_Err: shape record at offset")),
                  std::string::npos)
            << c.m_szWhat << ": " << LastRecordError();
        EXPECT_NE(std::string(LastRecordError()).find(c.m_szText), std::string::npos)
            << c.m_szWhat << ": " << LastRecordError();
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.m_szWhat;
        EXPECT_EQ(shape.GetShapeKind(), CMultiGeometryBasic::kBox) << c.m_szWhat;
        EXPECT_TRUE(shape.ContainsPoint(CVector3{1, 1, 1})) << c.m_szWhat;
        // The refused boxes are 9 units wide and would contain this point, so finding it outside
        // shows that their sizes were not taken over while the old kind stayed.
        EXPECT_FALSE(shape.ContainsPoint(CVector3{2, 2, 2})) << c.m_szWhat;
    }
    // A sphere cut short changes nothing either.
    std::vector<uint8_t> cut = RecordBytes(testdata::ShapeRecord(testdata::SphereShape({0, 0, 0}, 5)));
    // The kind byte is intact and valid and the last number is a byte short. The kind must
    // therefore not be stored until the numbers after it have been read.
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(scenetest::LoadRecord(&shape, cut, nullptr));
    EXPECT_EQ(shape.GetShapeKind(), CMultiGeometryBasic::kBox);
}

}  // namespace
}  // namespace graphicstest
