/*
 * Builds a level file in memory from record writers, imports it and sets an effect service over
 * its nodes, so that the overlay tests work on objects that came through real loading.
 * OverlayLevel writes the records and OverlayPools lists the same nodes for the service; their
 * instance numbers and counts have to agree. A test class calls SetUp and then Import, after which
 * Object finds instances by type and number, and Frame moves the clock and updates the service.
 * TearDown takes things apart in the opposite direction, the service before the level whose nodes
 * it pools.
 */
#pragma once
// A small level of the overlay effects, imported through the loading manager: the screen
// distortion and the lens flare with two parameter records each, two distortion and two
// lens-flare data with a node each, a quad node over a one-particle tank with its data,
// two radial gauge nodes (each a pie and a quad, with two parts) and a gauge data, all
// under one scene root that stands for the first sector's scene. The effect service pools
// the nodes; a camera service looks along +z from (0, 0, -10).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CKVisualRandom.h"
#include "core/objects/CKYellowPages.h"
#include "effects/overlays/CKCounterFxData.h"
#include "effects/overlays/CKCounterNodeFx.h"
#include "effects/overlays/CKDistortionFxData.h"
#include "effects/overlays/CKDistortionNodeFx.h"
#include "effects/overlays/CKLensFlareFxData.h"
#include "effects/overlays/CKLensFlareNodeFx.h"
#include "effects/overlays/CKQuadFxData.h"
#include "effects/overlays/CKQuadNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGRootNode.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/effects/OverlayRecords.h"
#include "support/gameplay/FakeCameraService.h"
#include "writers/graphics/GraphicsRecords.h"

namespace overlaytest {

using namespace testdata;

// Builds the reference by which one record names another object: the class's category and index,
// and the instance, which is the object's position among the records of its class.
inline int32_t RefTo(const CKClassIdentity& a_Class, uint32_t a_ui32Instance = 0) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}
// Returns the writer's own entry for the class, so counts and records set on the result go
// straight into the level.
inline LevelFileWriter::ClassSpec& ClassIn(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}
// Packs category and index into one number: category 13 with index 5 gives 13 + 64 * 5 = 333. Two
// classes stay distinct only while categories are below 64.
inline int32_t FullIdOf(const CKClassIdentity& a_Class) {
    return static_cast<int32_t>(a_Class.m_ui16Category + 64u * a_Class.m_ui16ClassIndex);
}

// The scene nodes of the level, by instance.
enum OverlayNode : uint32_t { NODE_QUAD, NODE_GAUGE_0, NODE_GAUGE_1, NODE_PART_A, NODE_PART_B, NODE_COUNT };
// Where the quad's node stands.
constexpr float kQuadNodeAt[3] = {2.0f, 1.0f, 3.0f};

// What a test may change in the level.
struct OverlayLevelSpec {
    uint32_t pieVertices = 26;  // the centre and 25 rim vertices
    CounterFxDataSpec gauge;
    QuadFxDataSpec quad;
};

// Records refer to each other by class and instance, so a reference may name an object whose
// record is added further down. When a class gains or loses a record, its Created counts, the
// references to it and the pools must change with it.
inline LevelFileWriter OverlayLevel(const OverlayLevelSpec& a_Spec) {
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};

    // The screen effects, each with two parameter records.
    ClassIn(level, class_ids::CDistortionScreenFx).Created(1, 1).records = {RendableRecord(16)};
    // Both keep a constant strength over their whole length, with opposite signs. They last 3 and
    // 5 seconds, far longer than the few frames of 0.1 seconds the distortion tests run, so a node
    // there ends because of the screen and not because its time is up.
    DistortionDataSpec pull, push;
    pull.duration = 3.0f;
    pull.keys = {{0.0f, 0.1f}, {3.0f, 0.1f}};
    push.duration = 5.0f;
    push.keys = {{0.0f, -0.1f}, {5.0f, -0.1f}};
    ClassIn(level, class_ids::CDistortionScreenData).Created(2, 2).records = {DistortionDataRecord(pull),
                                                                              DistortionDataRecord(push)};
    ClassIn(level, class_ids::CLensFlareFx).Created(1, 1).records = {RendableRecord(16)};
    // The two lights differ in all three coordinates, so the parameter records cannot be mistaken
    // for each other.
    LensFlareDataSpec nearLight, farLight;
    nearLight.position = {1.0f, 2.0f, 3.0f};
    farLight.position = {-4.0f, 5.0f, 30.0f};
    ClassIn(level, class_ids::CLensFlareData).Created(2, 2).records = {LensFlareDataRecord(nearLight),
                                                                       LensFlareDataRecord(farLight)};

    // The scene: every node under the root, the quad's frozen until it plays.
    std::vector<Record> nodes;
    for (uint32_t i = 0; i < NODE_COUNT; ++i) {
        NodeSpec node;
        node.parent = RefTo(class_ids::CSGRootNode, 0);
        // Chains the children in instance order: 0 names 1 and so on up to 4, which ends the
        // chain. The root names only child 0 and reaches the others through it.
        node.nextSibling = i + 1 < NODE_COUNT ? RefTo(class_ids::CNode, i + 1) : kNoRef;
        if (i == NODE_QUAD) {
            node.matrix = NodeMatrix::At(kQuadNodeAt[0], kQuadNodeAt[1], kQuadNodeAt[2]);
            node.flags = 0x4;
            node.firstRenderable = RefTo(class_ids::CParticleGeometry, 0);
        } else if (i == NODE_GAUGE_0 || i == NODE_GAUGE_1) {
            // Gauge 0 starts at geometry 0 and gauge 1 at geometry 2. These are the pies; each pie
            // then leads to its quad, geometry 1 or 3.
            node.firstRenderable = RefTo(class_ids::CGeometry, 2 * (i - NODE_GAUGE_0));
        }
        nodes.push_back(NodeRecord(node));
    }
    ClassIn(level, class_ids::CNode).Created(NODE_COUNT, NODE_COUNT).records = nodes;
    NodeSpec root;
    root.firstChild = RefTo(class_ids::CNode, 0);
    ClassIn(level, class_ids::CSGRootNode).Created(1, 1).records = {BranchRecord(root)};
    // Each gauge: the pie, then the quad over it, a material each.
    std::vector<Record> geometries, materials;
    for (uint32_t g = 0; g < 2; ++g) {
        GeometrySpec pie, quad;
        pie.flags = quad.flags = 5;
        // Pies sit at even instances and quads at the odd ones after them, so for g = 1 the pie is
        // 2 and its quad 3. The push order below must keep to this.
        pie.nextGeometry = RefTo(class_ids::CGeometry, 2 * g + 1);
        pie.material = RefTo(class_ids::CMaterial, 2 * g);
        quad.material = RefTo(class_ids::CMaterial, 2 * g + 1);
        pie.atomic = StandaloneAtomic(GaugePieGeometry(a_Spec.pieVertices));
        quad.atomic = StandaloneAtomic(GaugeQuadGeometry(""));
        geometries.push_back(GeometryRecord(pie));
        geometries.push_back(GeometryRecord(quad));
        for (uint32_t k = 0; k < 2; ++k) {
            MaterialSpec material;
            // The material points back at the geometry that uses it. Both carry the same number, 2
            // * g + k, so the two directions agree.
            material.geometry = RefTo(class_ids::CGeometry, 2 * g + k);
            materials.push_back(MaterialRecord(material));
        }
    }
    ClassIn(level, class_ids::CGeometry).Created(4, 4).records = geometries;
    ClassIn(level, class_ids::CMaterial).Created(4, 4).records = materials;
    ParticleTankSpec tank;
    tank.mask = 0;
    // Taken from the quad node's own constant, so the tank is made with the arrays that node asks
    // for.
    tank.dataFlags = CKQuadNodeFx::kTankArrays;
    tank.maxCount = 1;
    ClassIn(level, class_ids::CParticleGeometry).Created(1, 1).records = {ParticleTankRecord(tank)};

    // The effects' data and nodes.
    ClassIn(level, class_ids::CKDistortionFxData).Created(2, 2).records = {
        DistortionFxDataRecord(0, RefTo(class_ids::CDistortionScreenData, 0)),
        DistortionFxDataRecord(0, RefTo(class_ids::CDistortionScreenData, 1))};
    // These nodes are given no scene node of their own, and neither are the lens flare's; the
    // quad's node below does name one.
    ClassIn(level, class_ids::CKDistortionNodeFx).Created(2, 2).records = {PlainFxNodeRecord(kNoRef),
                                                                           PlainFxNodeRecord(kNoRef)};
    ClassIn(level, class_ids::CKLensFlareFxData).Created(2, 2).records = {
        LensFlareFxDataRecord(0, RefTo(class_ids::CLensFlareData, 0)),
        LensFlareFxDataRecord(0, RefTo(class_ids::CLensFlareData, 1))};
    ClassIn(level, class_ids::CKLensFlareNodeFx).Created(2, 2).records = {PlainFxNodeRecord(kNoRef),
                                                                          PlainFxNodeRecord(kNoRef)};
    ClassIn(level, class_ids::CKQuadFxData).Created(1, 1).records = {QuadFxDataRecord(a_Spec.quad)};
    ClassIn(level, class_ids::CKQuadNodeFx).Created(1, 1).records = {
        PlainFxNodeRecord(RefTo(class_ids::CNode, NODE_QUAD))};
    std::vector<Record> counters;
    for (uint32_t g = 0; g < 2; ++g) {
        CounterNodeSpec counter;
        // Relies on the two gauge values following each other in OverlayNode. The parts, in
        // contrast, are shared by both counters.
        counter.gauge = RefTo(class_ids::CNode, NODE_GAUGE_0 + g);
        counter.partA = RefTo(class_ids::CNode, NODE_PART_A);
        counter.partB = RefTo(class_ids::CNode, NODE_PART_B);
        counters.push_back(CounterNodeRecord(counter));
    }
    ClassIn(level, class_ids::CKCounterNodeFx).Created(2, 2).records = counters;
    ClassIn(level, class_ids::CKCounterFxData).Created(1, 1).records = {CounterFxDataRecord(a_Spec.gauge)};
    return level;
}

// The pools of the level's nodes.
inline FxServiceSpec OverlayPools() {
    // Makes a class entry with a single variant that lists instances 0 up to the count. The order
    // matters: the tests expect a play to get node 0 while it is free, and node 1 after it.
    auto pool = [](const CKClassIdentity& a_Class, uint32_t a_ui32Count) {
        FxVariantSpec variant;
        for (uint32_t i = 0; i < a_ui32Count; ++i) variant.nodes.push_back(RefTo(a_Class, i));
        return FxClassSpec{FullIdOf(a_Class), {variant}};
    };
    FxServiceSpec spec;
    // The counts match the nodes created in OverlayLevel; a larger one would refer to a node the
    // level does not have.
    spec.classes = {pool(class_ids::CKDistortionNodeFx, 2), pool(class_ids::CKLensFlareNodeFx, 2),
                    pool(class_ids::CKQuadNodeFx, 1), pool(class_ids::CKCounterNodeFx, 2)};
    return spec;
}

// SetUp prepares only the surroundings and imports nothing, so a test can pass its own
// OverlayLevelSpec to Import. The frame helper and the object lookups need an import first.
class OverlayFixture : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        ClearLastRecordError();
        // Fixed seeds make random choices come out the same on each run.
        CKRandom15::Seed(5);
        CKVisualRandom::Seed(5);
        m_pRenderer = scenetest::Create<CRenderer>();
        ASSERT_NE(m_pRenderer, nullptr);
        m_pRenderer->SetFrameNumber(1);
        m_Camera.m_Position = CVector3{0.0f, 0.0f, -10.0f};
        m_Camera.m_Direction = CVector3{0.0f, 0.0f, 1.0f};
        // The directory is given the address of a member of this fixture, so TearDown has to clear
        // it before the fixture goes away.
        CKYellowPages::SetSrvCamera(&m_Camera);
    }
    void TearDown() override {
        // The directory's pointers go first, then the service, whose pools refer to the level's
        // nodes, then the level itself. The renderer, made by this fixture, is destroyed after the
        // base class has finished.
        CKYellowPages::SetCommonSectorScene(nullptr);
        CKYellowPages::SetSrvCamera(nullptr);
        // The service is null if the setup failed before Import created it.
        if (m_pService) m_pService->Release();
        m_pService.reset();
        m_pLoading->UnloadKLevel();
        LoaderFixture::TearDown();
        DestroyObject(m_pRenderer);
        ClearLastRecordError();
    }

    // Imports the level and lays out the effect service's pools over it.
    void Import(const OverlayLevelSpec& a_Spec = {}) {
        // The file must be written under the number that is imported on the next line.
        m_Data.Write(LevelFileName(1), OverlayLevel(a_Spec).Build());
        // A failed assertion only leaves this function, which is why callers wrap Import in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
        // The root exists only once the level is imported, so it cannot be registered in SetUp.
        CKYellowPages::SetCommonSectorScene(Object<CSGRootNode>(0));
        // One service at a time: the directory forgets the one that goes.
        if (m_pService) m_pService->Release();
        // Emptied before the new one is made: a plain assignment would construct the new service
        // while the old one still existed.
        m_pService.reset();
        m_pService = std::make_unique<CKSrvFx>();
        // The loading manager resolves the references in the record, so the pools receive the
        // nodes of the level just imported.
        ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), RecordData(FxServiceRecord(OverlayPools())), m_pLoading))
            << LastRecordError();
        // Comes after the record is loaded, since the pools are laid out from what it listed.
        m_pService->AfterLoad(0);
    }

    template <class T>
    T* Object(uint32_t a_ui32Instance) const {
        // The type supplies the category and index for the lookup. The result is null when the
        // object found is not a T, so tests check it or depend on the level's layout.
        return dynamic_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    CNode* Node(uint32_t a_ui32Instance) const { return Object<CNode>(a_ui32Instance); }

    // One frame of the effect service (its playing nodes), a_fStep seconds long.
    void Frame(float a_fStep) {
        // The clock adds up over a test while the step is passed as it is: two frames of 0.1 end
        // at about 0.2, each with a delta of 0.1.
        m_fClock += a_fStep;
        m_Timer.Set(m_fClock, a_fStep);
        // Set separately, so that this second delta carries the same step as the one given to Set.
        m_Timer.m_afDelta[1] = a_fStep;
        m_pService->Update(&m_Timer);
    }

    // The level has one instance of each screen effect, shared by all plays of its kind.
    CDistortionScreenFx* DistortionScreen() const { return Object<CDistortionScreenFx>(0); }
    CLensFlareFx* FlareScreen() const { return Object<CLensFlareFx>(0); }

    // Created in SetUp and owned by the fixture, which destroys it explicitly; it is not part of
    // the imported level.
    CRenderer* m_pRenderer = nullptr;
    FakeCameraService m_Camera;
    std::unique_ptr<CKSrvFx> m_pService;
    scenetest::TestTimer m_Timer;
    float m_fClock = 0.0f;
};

}  // namespace overlaytest
