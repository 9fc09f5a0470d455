// Geometries seen from outside: which render list they pick, what they queue in a frame,
// what their load records build from bytes and which records they refuse.
#include <gtest/gtest.h>

#include <string>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "formats/KitPlugins.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/KitRenderState.h"
#include "writers/formats/SceneChunks.h"
#include "graphics/GraphicsErrors.h"
#include "graphics/SceneFixture.h"

using namespace scenetest;

namespace {

// Geometries, materials and nodes are made through the scene fixture and set up either by writing
// their fields or by loading a record built from bytes. Flags and material decide the render list,
// Update queues the geometry there and passes the call to its attached renderable, and Draw issues
// the kit draws. The load tests check what a good record builds, then that a bad one leaves a
// readable error and no half-built object. Links between geometries are checked while loading and
// again in AfterLoad, once the other records have been read. Tests that change the main camera or
// the kit states put them back.
class Geometry : public SceneFixture {};

// The transparency mode is a small number inside the flags word. The particle test below reads it
// back as bits 8 and 9.
constexpr uint32_t kMode1 = 1u << CRendable::kModeShift;
constexpr uint32_t kMode2 = 2u << CRendable::kModeShift;

}  // namespace

TEST_F(Geometry, ChooseRenderListFollowsTheTable) {
    // The flags and material flags go in, the list and the normalised mode come out. The row
    // shifts the result: a blended geometry goes to list 12 normally, 21 in the overlay row and 4
    // in the background row. With kListFixed the list index already in the low bits is kept, as
    // with the 3 in the last case.
    struct Case {
        const char* m_szName;
        uint32_t m_ui32Flags;
        uint32_t m_ui32MaterialFlags;
        uint32_t m_ui32List;
        uint32_t m_ui32Mode;
    } cases[] = {
        {"opaque", 0, 0, 5, 0},
        {"a blend mode without anything translucent is opaque", kMode2, 0, 5, 0},
        {"translucent in mode 0 is drawn in mode 1, blended", CRendable::kTranslucent, 0, 12, 1},
        {"... in the second list with bit 19", CRendable::kTranslucent | CRendable::kSecondList, 0, 9, 1},
        {"translucent by data", CRendable::kTranslucentByData, 0, 12, 1},
        {"material translucent alone is alpha-tested", 0, CMaterial::kTranslucent, 6, 1},
        {"material translucent and blended", 0, CMaterial::kTranslucent | CMaterial::kBlended, 12, 1},
        {"additive stays additive", CRendable::kTranslucent | kMode2, 0, 12, 2},
        {"priority", CRendable::kTranslucent | CRendable::kPriority, 0, 8, 1},
        {"priority, second list", CRendable::kTranslucent | CRendable::kPriority | CRendable::kSecondList, 0, 7, 1},
        {"overlay row, opaque", CRendable::kOverlayRow, 0, 19, 0},
        {"overlay row, blended", CRendable::kOverlayRow | CRendable::kTranslucent, 0, 21, 1},
        {"background row, alpha-tested", CRendable::kBackgroundRow, CMaterial::kTranslucent, 2, 1},
        {"background row, blended", CRendable::kBackgroundRow | CRendable::kTranslucent, 0, 4, 1},
        {"a fixed list keeps its index but the mode is normalised", CRendable::kListFixed | 3 | CRendable::kTranslucent, 0,
         3, 1},
    };
    // One material serves all the cases, with its flags rewritten each time. The geometry is new
    // for each case because ChooseRenderList changes its flags.
    CMaterial* pMaterial = Make<CMaterial>();
    for (const Case& c : cases) {
        CGeometry* pGeometry = Make<CGeometry>();
        pGeometry->m_ui32Flags = c.m_ui32Flags;
        pMaterial->m_ui32Flags = c.m_ui32MaterialFlags;
        pGeometry->m_pMaterial = pMaterial;
        pGeometry->ChooseRenderList();
        EXPECT_EQ(pGeometry->GetRenderList(), c.m_ui32List) << c.m_szName;
        // The mode is rewritten along with the list: translucent in mode 0 comes back as 1, and
        // mode 2 with nothing translucent comes back as 0.
        EXPECT_EQ(pGeometry->GetTransparencyMode(), c.m_ui32Mode) << c.m_szName;
    }
}

TEST_F(Geometry, TranslucencyAndModeChangesPickTheListAgain) {
    CGeometry* pGeometry = Make<CGeometry>();
    pGeometry->ChooseRenderList();
    ASSERT_EQ(pGeometry->GetRenderList(), 5u);
    // The setter picks the list again by itself: there is no second ChooseRenderList call between
    // the 5 and the 12.
    pGeometry->SetTranslucent(true);
    EXPECT_EQ(pGeometry->GetRenderList(), 12u);
    pGeometry->SetTransparencyMode(2);
    EXPECT_EQ(pGeometry->GetTransparencyMode(), 2u);
    // Each output starts at a value other than the expected one, so an output that GetBlendInfo
    // leaves unwritten fails the test.
    bool bTranslucent = false, bAlphaTested = true;
    uint8_t ui8Alpha = 0;
    int iMode = 0;
    pGeometry->m_Colour.a = 128;
    pGeometry->GetBlendInfo(&bTranslucent, &ui8Alpha, &bAlphaTested, &iMode);
    EXPECT_TRUE(bTranslucent);
    EXPECT_EQ(ui8Alpha, 128);
    EXPECT_FALSE(bAlphaTested);
    EXPECT_EQ(iMode, 2);
    pGeometry->SetTranslucent(false);
    EXPECT_EQ(pGeometry->GetRenderList(), 5u);
    // Turning translucency off also drops the additive mode. It is not remembered, so a caller
    // that wants it back has to set it again.
    EXPECT_EQ(pGeometry->GetTransparencyMode(), 0u);
}

TEST_F(Geometry, ParticlesGoToTheParticleListsOfTheirRow) {
    struct Case {
        uint32_t m_ui32Flags;
        // Modes 0 and 1 share list 13 and additive goes to 14. The overlay row gives 21, the
        // background row gives 4, and a fixed list keeps its 17.
        uint32_t m_ui32List;
    } cases[] = {{0, 13}, {kMode1, 13}, {kMode2, 14}, {CRendable::kOverlayRow | kMode2, 21},
                 {CRendable::kBackgroundRow, 4}, {CRendable::kListFixed | 17, 17}};
    for (const Case& c : cases) {
        CParticleGeometry* pGeometry = Make<CParticleGeometry>();
        pGeometry->m_ui32Flags = c.m_ui32Flags;
        pGeometry->ChooseRenderList();
        EXPECT_EQ(pGeometry->GetRenderList(), c.m_ui32List) << std::hex << c.m_ui32Flags;
        bool bTranslucent = false, bAlphaTested = true;
        uint8_t ui8Alpha = 0;
        int iMode = -1;
        pGeometry->GetBlendInfo(&bTranslucent, &ui8Alpha, &bAlphaTested, &iMode);
        EXPECT_TRUE(bTranslucent);
        EXPECT_EQ(ui8Alpha, 255);
        // Unlike a plain geometry, a particle geometry keeps its mode as stored: flags of 0 report
        // mode 0 even though the geometry counts as translucent.
        EXPECT_EQ(iMode, int((c.m_ui32Flags >> 8) & 3));
    }
}

TEST_F(Geometry, PriorityGivesTheSortKey) {
    CGeometry* pGeometry = Make<CGeometry>();
    // With the priority flag set, the number stored above kPriorityShift becomes the sort key
    // itself, here 5.
    pGeometry->m_ui32Flags = CRendable::kPriority | (5u << CRendable::kPriorityShift);
    pGeometry->UpdateSortKey(1);
    EXPECT_EQ(pGeometry->m_fSortKey, 5.0f);
}

TEST_F(Geometry, DistanceCulledGeometryIsNeitherQueuedNorUpdatesItsAttachedRenderable) {
    KitCamera* pCamera = KitCameraCreate();
    KitFrame* pCameraFrame = KitFrameCreate();
    KitCameraSetFrame(pCamera, pCameraFrame);
    KitCamera* pSavedCamera = g_pMainCamera;
    // Update gets a null camera below, so the distance is measured from this global. The old
    // camera is kept to be put back at the end.
    g_pMainCamera = pCamera;

    CNode* pNode = Make<CNode>();
    // CULL_NEVER takes view culling out of the picture, which leaves distance as the only reason
    // to drop a geometry.
    pNode->m_ui32Flags = (CNode::CULL_NEVER << CSGLeaf::kCullModeShift) | CSGLeaf::kFlagDistanceCullA |
                         CSGLeaf::kFlagDistanceCullB;
    // The limit is a squared distance: 20 units away gives 400 and is culled, 5 units gives 25 and
    // stays.
    pNode->m_fMaxDistanceSq = 100.0f;
    pNode->UpdateTransform(true);
    CGeometry* pFar = MakeGeometry(20, 0, 0, 1);
    CGeometry* pNear = MakeGeometry(5, 0, 0, 1);
    CountingRendable farAttached, nearAttached;
    pFar->m_pAttached = &farAttached;
    pNear->m_pAttached = &nearAttached;
    AddRenderable(pNode, pFar);
    AddRenderable(pNode, pNear);
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    // -1 means the geometry is in no list, while 0 is a real list index.
    EXPECT_EQ(m_Lists.ListOf(pFar), -1);
    EXPECT_EQ(farAttached.m_iUpdates, 0);
    EXPECT_EQ(m_Lists.ListOf(pNear), 0);
    EXPECT_EQ(nearAttached.m_iUpdates, 1);

    // Without distance culling the far one is queued too.
    pNode->SetDistanceCull(false);
    // Without this the entries queued by the first pass would still be there when the second is
    // checked.
    m_Lists.Clear();
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.ListOf(pFar), 0);

    // The attached renderables are locals and go away before the geometries that point at them, so
    // the links are cut here.
    pFar->m_pAttached = nullptr;
    pNear->m_pAttached = nullptr;
    // The global goes back before the camera is destroyed, and the camera lets go of its frame
    // before the frame is destroyed, so nothing is left pointing at a freed object.
    g_pMainCamera = pSavedCamera;
    KitCameraSetFrame(pCamera, nullptr);
    KitCameraDestroy(pCamera);
    KitFrameDestroyHierarchy(pCameraFrame);
}

TEST_F(Geometry, SharedMaterialStepsOncePerRenderedFrame) {
    CGeometry* pFirst = MakeGeometryWithMaterial(KIT_MATFX_UV_TRANSFORM);
    CGeometry* pSecond = MakeGeometry(0, 0, 0, 1);
    CMaterial* pMaterial = Make<CMaterial>();
    TableResolver resolver;
    resolver.m_Objects = {pFirst};
    // Kind 5, layers animated, layer 0 scrolls u at 1 per second.
    testdata::ByteWriter record;
    record.Ref(0).U32((5u << CMaterial::kKindShift) | CMaterial::kLayersAnimated | (0x8u << CMaterial::kLayer0Shift));
    record.F32(1.0f).F32(0.0f).U8(0).U8(0).F32(0.0f).F32(0.0f).F32(50.0f);
    ASSERT_TRUE(LoadRecord(pMaterial, record.bytes, &resolver));
    pFirst->m_pMaterial = pMaterial;
    pSecond->m_pMaterial = pMaterial;
    m_Timer.Set(1.0f, 0.25f);
    for (int iFrame = 0; iFrame < 2; ++iFrame) {
        // The material steps once per frame number, not once per Update. Without this call the
        // second round would count as the same frame and leave the layer at 0.25.
        NextFrame();
        pFirst->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
        pSecond->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    }
    ASSERT_NE(pMaterial->GetUVTransform(), nullptr);
    EXPECT_FLOAT_EQ(pMaterial->GetUVTransform()->m_Pos.x, 0.5f) << "two frames of 0.25 s, not four";
    // Two geometries queued in each of two frames: the lists are not cleared between them.
    EXPECT_EQ(m_Lists.Total(), 4u);
}

// ---------------------------------------------------------------- load records

TEST_F(Geometry, LoadReadsTheAtomicChunkOrClonesAnEarlierGeometrysAtomic) {
    CGeometry* pFirst = Make<CGeometry>();
    CGeometry* pSecond = Make<CGeometry>();
    CGeometry* pEmpty = Make<CGeometry>();
    CGeometry* pFromEmpty = Make<CGeometry>();
    TableResolver resolver;
    // References in the records are positions in this table, so the 0 and 2 used as atomic sources
    // below mean pFirst and pEmpty.
    resolver.m_Objects = {pFirst, pSecond, pEmpty, pFromEmpty};

    GeometryFields first;
    first.m_ui32Flags = 5;
    first.m_aui8Colour[0] = 10;
    testdata::SceneGeometry mesh;
    mesh.m_ui32Vertices = 4;
    first.m_AtomicChunk = testdata::AtomicChunk(0, 0, 5, testdata::GeometryChunk(mesh));
    first.m_ui8Fog = 1;
    std::vector<uint8_t> bytes = GeometryRecord(first);
    // One byte beyond the record, so the reported end shows whether the reader stopped exactly
    // where the record does.
    bytes.push_back(0xAB);  // the next record
    int32_t i32End = 0;
    ASSERT_TRUE(LoadRecord(pFirst, bytes, &resolver, 0, &i32End)) << LastRecordError();
    EXPECT_EQ(i32End, int32_t(bytes.size() - 1)) << "the whole atomic chunk is passed";
    ASSERT_NE(pFirst->GetAtomic(), nullptr);
    ASSERT_NE(pFirst->GetRwGeometry(), nullptr);
    EXPECT_EQ(pFirst->GetRwGeometry()->m_i32Vertices, 4);
    EXPECT_EQ(pFirst->m_Colour.r, 10);
    // The fog byte of the record ends up as a flag, added to the list index 5 that the flags field
    // carried.
    EXPECT_EQ(pFirst->m_ui32Flags, 5u | CRendable::kFogAllowed);

    GeometryFields second;
    // Source values 0 and 2 both take the atomic from an earlier geometry instead of reading a
    // chunk, so the source has to be loaded first.
    second.m_ui8Source = 0;
    second.m_i32AtomicSource = 0;
    second.m_ui8Fog = 0;
    ASSERT_TRUE(LoadRecord(pSecond, GeometryRecord(second), &resolver));
    ASSERT_NE(pSecond->GetAtomic(), nullptr);
    // The clone is an atomic of its own that points at the same kit geometry, so a change to the
    // mesh would show in both.
    EXPECT_NE(pSecond->GetAtomic(), pFirst->GetAtomic());
    EXPECT_EQ(pSecond->GetRwGeometry(), pFirst->GetRwGeometry()) << "a clone shares the geometry";
    EXPECT_EQ(pSecond->m_ui32Flags & CRendable::kFogAllowed, 0u);

    GeometryFields empty;
    // With kNoAtomic a record without an atomic chunk is valid, and the geometry simply has no
    // atomic.
    empty.m_ui32Flags = CRendable::kNoAtomic;
    ASSERT_TRUE(LoadRecord(pEmpty, GeometryRecord(empty), &resolver));
    EXPECT_EQ(pEmpty->GetAtomic(), nullptr);
    GeometryFields fromEmpty;
    fromEmpty.m_ui8Source = 2;
    fromEmpty.m_i32AtomicSource = 2;
    ASSERT_TRUE(LoadRecord(pFromEmpty, GeometryRecord(fromEmpty), &resolver));
    EXPECT_EQ(pFromEmpty->GetAtomic(), nullptr) << "a clone of nothing";
    EXPECT_EQ(pFromEmpty->GetRwGeometry(), nullptr);
}

TEST_F(Geometry, AnAtomicChunkWithANativeGeometryLoadsItsDeviceData) {
    // Native data is a geometry plugin: without it the chunk is passed over, whatever test
    // happened to attach the plugins before this one.
    KitAttachPlugins();
    CGeometry* pGeometry = Make<CGeometry>();
    TableResolver resolver;
    resolver.m_Objects = {pGeometry};
    testdata::SceneNativeGeometry native;
    native.m_ui32Vertices = 3;
    native.m_Meshes = {{0, 0, {0, 1, 2}}};
    native.m_Declaration = {{0, 0, 2, 0, 0}};
    // Three vertices at a stride of 12 bytes make the 36 bytes of this stream.
    native.m_aStreams[0] = {1, 0, 12, testdata::Bytes(36, 0)};
    GeometryFields fields;
    fields.m_AtomicChunk = testdata::AtomicChunk(0, 0, 5, testdata::NativeGeometryChunk(native));
    ASSERT_TRUE(LoadRecord(pGeometry, GeometryRecord(fields), &resolver)) << LastRecordError();
    const KitGeometry* pKitGeometry = pGeometry->GetRwGeometry();
    ASSERT_NE(pKitGeometry, nullptr);
    ASSERT_NE(pKitGeometry->m_pNative, nullptr);
    EXPECT_EQ(pKitGeometry->m_pNative->m_ui32VertexCount, 3u);
    // The file stores a material index for the mesh. Loading turns it into a pointer into the
    // geometry's own material list.
    EXPECT_EQ(pKitGeometry->m_pNative->m_pMeshes[0].m_pMaterial, pKitGeometry->m_Materials.m_ppMaterials[0]);
    EXPECT_EQ(pKitGeometry->m_pTriangles, nullptr) << "a native geometry has no arrays of its own";
}

TEST_F(Geometry, BadRecordsAreRefusedAndKeepNothing) {
    CGeometry* pOther = Make<CGeometry>();
    CNode* pNode = Make<CNode>();
    TableResolver resolver;
    // Reference 1 is a node, which exists but has the wrong type for a material.
    resolver.m_Objects = {pOther, pNode};
    testdata::SceneGeometry mesh;
    std::vector<uint8_t> goodAtomic = testdata::AtomicChunk(0, 0, 5, testdata::GeometryChunk(mesh));
    // Six bytes short, so the chunk headers promise more data than there is.
    std::vector<uint8_t> cutAtomic(goodAtomic.begin(), goodAtomic.end() - 6);
    struct Case {
        const char* m_szName;
        GeometryFields m_Fields;
        const char* m_szText;
    };
    std::vector<Case> cases;
    Case c{"render list 23", {}, "render list 23 of 23"};
    // Valid lists run from 0 to 22, so 23 is the first index to be refused.
    c.m_Fields.m_ui32Flags = 23;
    cases.push_back(c);
    // Assigning the whole case resets its fields, so each record carries one fault and none from
    // the case before.
    c = {"render-list row 3", {}, "render-list row 3"};
    // Setting all the row bits gives row 3, one past the background and overlay rows.
    c.m_Fields.m_ui32Flags = CRendable::kRowMask;
    cases.push_back(c);
    c = {"a node where the material goes", {}, "the material reference"};
    c.m_Fields.m_i32Material = 1;
    cases.push_back(c);
    c = {"an atomic chunk cut short", {}, "its atomic chunk cannot be read"};
    c.m_Fields.m_AtomicChunk = cutAtomic;
    cases.push_back(c);
    c = {"no atomic chunk at all", {}, "its atomic chunk cannot be read"};
    c.m_Fields.m_AtomicChunk = testdata::Chunk(0x1234, {1, 2, 3, 4});
    cases.push_back(c);
    for (const Case& one : cases) {
        CGeometry* pGeometry = Make<CGeometry>();
        std::vector<uint8_t> bytes = GeometryRecord(one.m_Fields);
        // Cases that are not about the atomic get a good chunk, so that only their own fault can
        // refuse them. It goes in before the record's last byte, which has to follow the chunk.
        if (one.m_Fields.m_AtomicChunk.empty()) bytes.insert(bytes.end() - 1, goodAtomic.begin(), goodAtomic.end());
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(pGeometry, bytes, &resolver)) << one.m_szName;
        std::string text = LastRecordError();
        EXPECT_EQ(text.rfind("K_Err: ", 0), 0u) << one.m_szName << ": " << text;
        EXPECT_NE(text.find("record at offset"), std::string::npos) << one.m_szName << ": " << text;
        EXPECT_NE(text.find(one.m_szText), std::string::npos) << one.m_szName << ": " << text;
        // A bad field must not leave an atomic behind, even where the chunk itself was good.
        EXPECT_EQ(pGeometry->GetAtomic(), nullptr) << one.m_szName;
    }
}

TEST_F(Geometry, AParticleTankRecordIsRefusedRatherThanMisread) {
    CParticleGeometry* pGeometry = Make<CParticleGeometry>();
    TableResolver resolver;
    GeometryFields fields;
    fields.m_ui32Flags = CRendable::kNoAtomic;
    std::vector<uint8_t> bytes = GeometryRecord(fields);
    testdata::ByteWriter tank;
    tank.U32(0x1).U32(0x1).U32(2).U32(8);
    // A complete geometry record comes first and the tank's fields follow it. The error has to
    // name the tank, which shows that the extra data was recognised and not taken for something
    // else.
    bytes.insert(bytes.end(), tank.bytes.begin(), tank.bytes.end());
    ClearLastRecordError();
    EXPECT_FALSE(LoadRecord(pGeometry, bytes, &resolver));
    EXPECT_NE(std::string(LastRecordError()).find("particle tank"), std::string::npos) << LastRecordError();
}

TEST_F(Geometry, BatchLeaderChainsDeeperThanTenAreCut) {
    std::vector<CGeometry*> chain;
    // Each geometry follows the one before it, so chain[i] has exactly i leaders above it: 10 for
    // chain[10] and 11 for chain[11].
    for (int i = 0; i < 12; ++i) {
        chain.push_back(Make<CGeometry>());
        if (i > 0) chain[i]->m_pBatchLeader = chain[i - 1];
    }
    ClearLastRecordError();
    chain[10]->AfterLoad(0);
    EXPECT_EQ(chain[10]->m_pBatchLeader, chain[9]) << "ten leaders are within what the lists group";
    EXPECT_STREQ(LastRecordError(), "");
    ClearLastKErrCode();
    chain[11]->AfterLoad(0);
    // Only the link of the geometry being after-loaded is cut. The rest of the chain stays as it
    // was.
    EXPECT_EQ(chain[11]->m_pBatchLeader, nullptr);
    EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err: renderable:", 0), 0u) << LastRecordError();
    EXPECT_TRUE(graphicstest::LastReportIsGraphicsError(kSceneLoadFailed));

    // A chain that loops is cut too.
    chain[0]->m_pBatchLeader = chain[1];
    chain[1]->AfterLoad(0);
    EXPECT_EQ(chain[1]->m_pBatchLeader, nullptr);
}

// Attached renderables are updated, notified and after-loaded through their geometry: a
// loop of attached geometries would never end.
TEST_F(Geometry, AttachedGeometriesThatLoopAreRefusedAndOverlongChainsCut) {
    // Loops of one, two and three geometries: the record that closes one is refused.
    for (size_t n : {1u, 2u, 3u}) {
        std::vector<CGeometry*> ring;
        TableResolver resolver;
        for (size_t i = 0; i < n; ++i) {
            ring.push_back(Make<CGeometry>());
            resolver.m_Objects.push_back(ring.back());
        }
        for (size_t i = 0; i < n; ++i) {
            GeometryFields fields;
            fields.m_ui32Flags = CRendable::kNoAtomic;
            // Each geometry attaches the next and the last one the first: for n = 3 the links are
            // 0 to 1, 1 to 2, 2 to 0. For n = 1 the geometry attaches itself.
            fields.m_i32Attached = static_cast<int32_t>((i + 1) % n);
            ClearLastRecordError();
            ClearLastKErrCode();
            const bool bLoaded = LoadRecord(ring[i], GeometryRecord(fields), &resolver);
            // Until the last record is read the links form an open chain, so the earlier records
            // have to load.
            if (i + 1 < n) {
                EXPECT_TRUE(bLoaded) << n << ": " << LastRecordError();
                continue;
            }
            EXPECT_FALSE(bLoaded) << n;
            const std::string text = LastRecordError();
            EXPECT_EQ(text.rfind("K_Err: geometry record at offset 28: its attached renderables lead back to it", 0), 0u)
                << n << ": " << text;
            EXPECT_TRUE(graphicstest::LastReportIsGraphicsError(kSceneLoadFailed)) << n;
            EXPECT_EQ(ring[i]->m_pAttached, nullptr) << n;
        }
        // The closing link was dropped, so both calls run down an open chain and come back. With a
        // loop still in place they would not return.
        ring[0]->AfterLoad(0);
        EXPECT_EQ(ring[0]->Notify(1), 1);
    }
    // Read head first, each record sees only the links read before it: the head's
    // after-load cuts a chain deeper than the calls pass along.
    for (uint32_t ui32Depth : {CGeometry::kMaxAttachedDepth, CGeometry::kMaxAttachedDepth + 1}) {
        std::vector<CGeometry*> chain;
        TableResolver resolver;
        // A depth of d needs d + 1 geometries, because the head itself is not counted as attached.
        for (uint32_t i = 0; i <= ui32Depth; ++i) {
            chain.push_back(Make<CGeometry>());
            resolver.m_Objects.push_back(chain.back());
        }
        for (uint32_t i = 0; i <= ui32Depth; ++i) {
            GeometryFields fields;
            fields.m_ui32Flags = CRendable::kNoAtomic;
            // The last geometry attaches nothing, written as reference -1.
            fields.m_i32Attached = i < ui32Depth ? static_cast<int32_t>(i + 1) : -1;
            ASSERT_TRUE(LoadRecord(chain[i], GeometryRecord(fields), &resolver)) << LastRecordError();
        }
        ClearLastRecordError();
        chain[0]->AfterLoad(0);
        if (ui32Depth <= CGeometry::kMaxAttachedDepth) {
            EXPECT_EQ(chain[0]->m_pAttached, chain[1]);
            EXPECT_STREQ(LastRecordError(), "");
        } else {
            // One link too many drops everything attached to the head. A chain of exactly
            // kMaxAttachedDepth is left whole.
            EXPECT_EQ(chain[0]->m_pAttached, nullptr);
            EXPECT_EQ(
                std::string(LastRecordError()).rfind("K_Err: geometry: its chain of attached geometries", 0), 0u)
                << LastRecordError();
        }
    }
}

// ---------------------------------------------------------------- drawing and the screen effect

namespace {

// Each draw adds one entry to all three lists, so equal positions describe the same draw.
struct DrawLog {
    std::vector<uintptr_t> m_AlphaReferences;
    std::vector<uintptr_t> m_Fog;
    std::vector<uintptr_t> m_Cull;
};
// The render callback is a plain function that receives only the atomic, so the log has to be
// global. Tests empty it before each Draw they check.
DrawLog g_DrawLog;

// Stands in for the atomic's own drawing and reads the states at the moment of the draw. Draw puts
// them back before it returns, so a check afterwards would miss them.
KitAtomic* LogDraw(KitAtomic* a_pAtomic) {
    g_DrawLog.m_AlphaReferences.push_back(KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF));
    g_DrawLog.m_Fog.push_back(KitRenderStateGet(KIT_RS_FOGENABLE));
    g_DrawLog.m_Cull.push_back(KitRenderStateGet(KIT_RS_CULLMODE));
    return a_pAtomic;
}

// Keeps the kit states a test changes.
class SavedStates {
public:
    // The values are read on construction, so the object has to be declared before the test
    // changes a state. The destructor puts them back even when an ASSERT leaves the test early.
    SavedStates() : m_uFog(KitRenderStateGet(KIT_RS_FOGENABLE)), m_uCull(KitRenderStateGet(KIT_RS_CULLMODE)) {}
    ~SavedStates() {
        KitRenderStateSet(KIT_RS_FOGENABLE, m_uFog);
        KitRenderStateSet(KIT_RS_CULLMODE, m_uCull);
    }

private:
    uintptr_t m_uFog, m_uCull;
};

}  // namespace

TEST_F(Geometry, LayeredAlphaDrawsOncePerReferenceAndFogFollowsTheFlag) {
    SavedStates saved;
    CGeometry* pGeometry = MakeGeometryWithMaterial(KIT_MATFX_NONE);
    CMaterial* pMaterial = Make<CMaterial>();
    TableResolver resolver;
    resolver.m_Objects = {pGeometry};
    testdata::ByteWriter record;
    // The material is of kind 9 with three layers, whose alpha references are 10, 20 and 30.
    record.Ref(0).U32(9u << CMaterial::kKindShift).U8(3).U8(10).U8(20).U8(30).U32(0).F32(0.0f);
    ASSERT_TRUE(LoadRecord(pMaterial, record.bytes, &resolver)) << LastRecordError();
    pGeometry->m_pMaterial = pMaterial;
    KitAtomicSetRenderCallBack(pGeometry->GetAtomic(), &LogDraw);
    // Both states are set to something other than what Draw should use, so the test sees the
    // change during the draw and the return afterwards.
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_BACK);
    KitRenderStateSet(KIT_RS_FOGENABLE, 1);
    g_DrawLog = {};

    pGeometry->Draw(&m_Timer);
    EXPECT_EQ(g_DrawLog.m_AlphaReferences, (std::vector<uintptr_t>{10, 20, 30}));
    EXPECT_EQ(g_DrawLog.m_Cull, (std::vector<uintptr_t>{KIT_CULL_NONE, KIT_CULL_NONE, KIT_CULL_NONE}));
    EXPECT_EQ(g_DrawLog.m_Fog, (std::vector<uintptr_t>{0, 0, 0})) << "no fog without flag bit 21";
    EXPECT_EQ(KitRenderStateGet(KIT_RS_CULLMODE), uintptr_t(KIT_CULL_BACK)) << "the states come back";
    EXPECT_EQ(KitRenderStateGet(KIT_RS_FOGENABLE), 1u);

    // A plain material draws once, with fog when the flag allows it.
    pMaterial->m_ui32Flags &= ~CMaterial::kKindMask;
    pGeometry->m_ui32Flags |= CRendable::kFogAllowed;
    g_DrawLog = {};
    pGeometry->Draw(&m_Timer);
    EXPECT_EQ(g_DrawLog.m_Fog, (std::vector<uintptr_t>{1}));
}

TEST_F(Geometry, ScreenEffectMaterialsQueueInTheirListAndShareOneCountedEffect) {
    CountingRendable effect;
    CGeometry* pFirst = MakeGeometryWithMaterial(KIT_MATFX_NONE);
    CGeometry* pSecond = MakeGeometryWithMaterial(KIT_MATFX_NONE);
    CMaterial* pFirstMaterial = Make<CMaterial>();
    CMaterial* pSecondMaterial = Make<CMaterial>();
    TableResolver resolver;
    // The effect is reference 2, which the records of both materials name.
    resolver.m_Objects = {pFirst, pSecond, &effect};
    auto record = [](int32_t a_i32Geometry, int32_t a_i32Count) {
        testdata::ByteWriter w;
        w.Ref(a_i32Geometry).U32(7u << CMaterial::kKindShift).Ref(2).I32(a_i32Count).F32(0.5f).F32(0.0f);
        return w.bytes;
    };
    ASSERT_TRUE(LoadRecord(pFirstMaterial, record(0, 5), &resolver));
    ASSERT_TRUE(LoadRecord(pSecondMaterial, record(1, 2), &resolver));
    // The reads gave 5 and then 2: the last one wins, where adding up would have given 7. The
    // count belongs to the one shared reference and not to either material.
    EXPECT_EQ(CMaterial::ScreenEffectReference().m_i32UseCount, 2) << "every read replaces the count";
    EXPECT_EQ(pFirstMaterial->GetEffectValue(), 0.5f);
    pFirst->m_pMaterial = pFirstMaterial;
    // The flags ask for list 5, but the screen effect material overrides that and the geometry is
    // queued in 16.
    pFirst->m_ui32Flags = 5;
    pFirst->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.ListOf(pFirst), 16);
    EXPECT_EQ(effect.m_iUpdates, 1);

    pFirstMaterial->Release();
    // The first release takes the count from 2 to 1, so the effect stays. The second takes it to
    // 0, and only then is the pointer dropped.
    EXPECT_EQ(CMaterial::ScreenEffectReference().m_pObject, &effect);
    pSecondMaterial->Release();
    EXPECT_EQ(CMaterial::ScreenEffectReference().m_pObject, nullptr);
    // The material has been released, so the geometry must not keep pointing at it.
    pFirst->m_pMaterial = nullptr;
}

