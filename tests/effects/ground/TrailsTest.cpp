// The hedge-hop trail and the trail shock wave as their owner steers them: nothing moves
// until the owner gives the emitter points or the path; a trail strings its points out at
// the spacing behind moving emitters and draws them as curves; a shock wave runs to its
// target along the ground with its particle sizes following the distance, stops there or
// where the ground ends, and ends when its particles are gone, play after play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/runtime/CoreUtilities.h"
#include "effects/ground/CKHedgeHopTrailFxData.h"
#include "effects/ground/CKHedgeHopTrailNodeFx.h"
#include "effects/ground/CKTrailShockWaveFxData.h"
#include "effects/ground/CKTrailShockWaveNodeFx.h"
#include "GroundFixture.h"
#include "graphics/SceneTestSupport.h"
#include "support/core/MapResolver.h"
#include "writers/effects/GroundFxRecords.h"

namespace groundtest {
namespace {

class TrailTest : public GroundFixture {
protected:
    static constexpr int32_t kPoints = 5;     // spacing 1 along a trail 4 long
    static constexpr int32_t kVertices = 10;  // per strip: five along each edge

    void SetUp() override {
        GroundFixture::SetUp();
        // The Bezier sampling works in the game loop's scratch buffer.
        m_pSavedScratch = GetScratchBuffer();
        m_Scratch.resize(kScratchBufferSize);
        SetScratchBuffer(m_Scratch.data());
        LoadData({});
        m_pMeshNode = MakeDrawnNode(2 * kVertices);
        m_Resolver.m_Objects[1] = m_pMeshNode;
        ASSERT_TRUE(scenetest::LoadRecord(&m_Trail, testdata::RecordData(testdata::HedgeHopTrailNodeRecord(1, kVertices, kPoints)),
                                          &m_Resolver));
        m_Trail.AfterLoad(0);
        m_Trail.m_ui8Flags = kFxIdle;
    }
    void TearDown() override {
        m_Trail.Release();
        SetScratchBuffer(m_pSavedScratch);
        GroundFixture::TearDown();
    }
    void LoadData(testdata::HedgeHopTrailDataSpec a_Spec) {
        ASSERT_TRUE(scenetest::LoadRecord(&m_Data, testdata::RecordData(testdata::HedgeHopTrailDataRecord(a_Spec)), nullptr));
    }
    void Borrow() {
        m_Trail.SetFxData(&m_Data);
        m_Trail.m_ui8Flags |= kFxOwned;
        m_Trail.SetOwner(this);
        m_Trail.Start();
    }
    // Ribbon 0 along z = 0 (edge B half a unit off), ribbon 1 five units away.
    void Emit(float a_fX) {
        const CVector3 points[4] = {{a_fX, 0, 0}, {a_fX, 0, 0.5f}, {a_fX, 0, 5.0f}, {a_fX, 0, 5.5f}};
        m_Trail.SetEmitters(points, this);
    }
    CVector3* Vertices() const {
        return reinterpret_cast<CVector3*>(m_pMeshNode->m_pFirstRenderable->GetRwGeometry()->m_pMorphTargets[0].m_pPositions);
    }
    const CVector3& Point(int32_t a_i32Line, int32_t a_i32Point) const { return *m_Trail.GetPoint(a_i32Line, a_i32Point); }

    std::vector<uint8_t> m_Scratch;
    void* m_pSavedScratch = nullptr;
    testdata::MapResolver m_Resolver;
    CKHedgeHopTrailFxData m_Data;
    CKHedgeHopTrailNodeFx m_Trail;
    CNode* m_pMeshNode = nullptr;
};

TEST_F(TrailTest, WithoutEmitterPointsTheTrailRecordsAndDrawsNothing) {
    for (int32_t i = 0; i < 2 * kVertices; ++i) Vertices()[i] = CVector3{7.0f, 7.0f, 7.0f};
    Borrow();
    EXPECT_FALSE(m_pMeshNode->IsFrozen());
    for (int i = 0; i < 5; ++i) m_Trail.Update(Frame(0.1f));
    EXPECT_EQ(m_Trail.m_ai32PointCount[0], 0);
    EXPECT_FLOAT_EQ(Vertices()[0].x, 7.0f) << "nothing written";
    EXPECT_FLOAT_EQ(Vertices()[2 * kVertices - 1].z, 7.0f);
    // Another key's points are not taken either.
    int other = 0;
    const CVector3 points[4] = {};
    m_Trail.SetEmitters(points, &other);
    m_Trail.Update(Frame(0.1f));
    EXPECT_FALSE(m_Trail.m_ui8TrailFlags & CKHedgeHopTrailNodeFx::kEmittersSet);
    EXPECT_FLOAT_EQ(Vertices()[0].x, 7.0f);
}

TEST_F(TrailTest, StillEmittersKeepTheTrailGatheredOnThem) {
    Borrow();
    for (int i = 0; i < 10; ++i) {
        Emit(2.0f);
        m_Trail.Update(Frame(0.1f));
    }
    EXPECT_LE(m_Trail.m_ai32PointCount[0], 1);
    EXPECT_LE(m_Trail.m_ai32PointCount[1], 1);
    const CVector3 emitter{2.0f, 0.0f, 0.0f};
    for (int32_t k = 0; k < kPoints; ++k) EXPECT_LT(Distance(Point(CKHedgeHopTrailNodeFx::LINE_0A, k), emitter), 1e-5f) << k;
    // Edge A's half of ribbon 0's strip lies on the emitter; edge B's within the gap's limit.
    for (int32_t v = 0; v < kVertices / 2; ++v) {
        EXPECT_LT(Distance(Vertices()[v], emitter), 1e-4f) << v;
        const CVector3& b = Vertices()[kVertices / 2 + v];
        EXPECT_NEAR(b.x, 2.0f, 1e-4f);
        EXPECT_GE(b.z, 0.5f - 1e-4f);
        EXPECT_LE(b.z, 1.0f + 1e-4f) << "at most the largest edge gap";
    }
}

TEST_F(TrailTest, MovingEmittersStringThePointsOutAtTheSpacingAndTheCurvesFollowThem) {
    Borrow();
    // Half a unit a frame along +x: a point laid down every second frame, then the trail
    // advances along itself.
    float fX = 0.0f;
    for (int i = 0; i < 20; ++i) {
        fX += 0.5f;
        Emit(fX);
        m_Trail.Update(Frame(0.1f));
    }
    EXPECT_EQ(m_Trail.m_ai32PointCount[0], kPoints + 1) << "past the point count: advancing";
    EXPECT_EQ(m_Trail.m_ai32PointCount[1], kPoints + 1);
    EXPECT_FLOAT_EQ(Point(CKHedgeHopTrailNodeFx::LINE_0A, 0).x, fX) << "the head on the emitter";
    for (int32_t k = 1; k < kPoints; ++k) {
        const CVector3& newer = Point(CKHedgeHopTrailNodeFx::LINE_0A, k - 1);
        const CVector3& older = Point(CKHedgeHopTrailNodeFx::LINE_0A, k);
        EXPECT_LT(older.x, newer.x) << k << ": strung out behind the head";
        EXPECT_NEAR(newer.x - older.x, 1.0f, 0.51f) << k << ": about the spacing";
    }
    // Each edge is a curve from the newest point to the oldest, in its half of the strip.
    EXPECT_LT(Distance(Vertices()[0], Point(CKHedgeHopTrailNodeFx::LINE_0A, 0)), 1e-4f);
    EXPECT_LT(Distance(Vertices()[kVertices / 2 - 1], Point(CKHedgeHopTrailNodeFx::LINE_0A, kPoints - 1)), 1e-4f);
    EXPECT_LT(Distance(Vertices()[kVertices / 2], Point(CKHedgeHopTrailNodeFx::LINE_0B, 0)), 1e-4f);
    EXPECT_LT(Distance(Vertices()[kVertices], Point(CKHedgeHopTrailNodeFx::LINE_1A, 0)), 1e-4f);
    EXPECT_LT(Distance(Vertices()[2 * kVertices - 1], Point(CKHedgeHopTrailNodeFx::LINE_1B, kPoints - 1)), 1e-4f);
    // The trail is never culled.
    EXPECT_FLOAT_EQ(m_pMeshNode->m_pFirstRenderable->GetAtomic()->m_afBoundingSphere[3], CKHedgeHopTrailNodeFx::kBoundRadius);
}

TEST_F(TrailTest, EdgeGapsReachTheirLimitWhichShrinksTowardTheHeadUnlessItDoesNotDecay) {
    for (float fDecay : {0.0f, 10.0f}) {
        SCOPED_TRACE(fDecay);
        testdata::HedgeHopTrailDataSpec spec;
        spec.stretchSpeed = 100.0f;  // any gap reaches its limit in a frame
        spec.linkDecay = fDecay;
        LoadData(spec);
        Borrow();
        float fX = 0.0f;
        for (int i = 0; i < 20; ++i) {
            fX += 0.5f;
            Emit(fX);
            m_Trail.Update(Frame(0.1f));
        }
        for (int32_t k = 0; k < kPoints; ++k) {
            // From the oldest point (limit 1) the limit shrinks by the decay per point.
            const float fLimit = std::max(1.0f * std::pow(1.0f - fDecay * 0.01f, float(kPoints - 1 - k)), 0.25f);
            EXPECT_NEAR(Distance(Point(CKHedgeHopTrailNodeFx::LINE_0B, k), Point(CKHedgeHopTrailNodeFx::LINE_0A, k)), fLimit,
                        2e-3f)
                << k;
        }
        m_Trail.Stop(this);
    }
}

TEST_F(TrailTest, AnEndedTrailHidesAndWaitsForItsNextOwnersPoints) {
    Borrow();
    Emit(1.0f);
    m_Trail.Update(Frame(0.1f));
    m_pMeshNode->m_pFirstRenderable->m_Colour.a = 40;
    m_Trail.Stop(this);
    EXPECT_TRUE(m_Trail.IsFree());
    EXPECT_TRUE(m_pMeshNode->IsFrozen());
    EXPECT_EQ(m_pMeshNode->m_pFirstRenderable->m_Colour.a, 255);
    EXPECT_FALSE(m_Trail.m_ui8TrailFlags & CKHedgeHopTrailNodeFx::kRecording);
    EXPECT_FALSE(m_Trail.m_ui8TrailFlags & CKHedgeHopTrailNodeFx::kEmittersSet);
    // Played again, it follows nothing until given points: the old ones are not taken.
    Borrow();
    for (int32_t i = 0; i < 2 * kVertices; ++i) Vertices()[i] = CVector3{7.0f, 7.0f, 7.0f};
    m_Trail.Update(Frame(0.1f));
    EXPECT_FLOAT_EQ(Vertices()[0].x, 7.0f);
}

// ---------------------------------------------------------------- trail shock wave

class ShockWaveTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        testdata::TrailShockWaveDataSpec spec;
        for (int i = 0; i < 3; ++i) {
            spec.start[i] = {1.0f + i, 1.0f, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.1f, 0.2f};
            spec.end[i] = {3.0f + i, 3.0f, 0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0.5f, 0.6f};
        }
        spec.fullDistance = 10.0f;
        ASSERT_TRUE(scenetest::LoadRecord(&m_Data, testdata::RecordData(testdata::TrailShockWaveDataRecord(spec)), nullptr));
        particlestest::EmitterSetup setup;
        setup.sizes = true;
        // Stepped by the test whatever the view.
        for (CParticlesNodeFx*& pEmitter : m_apEmitters)
            pEmitter = MakeNode(setup, CParticlesNodeFx::kOwnTimeStep | CParticlesNodeFx::kAlwaysUpdate);
        std::copy(std::begin(m_apEmitters), std::end(m_apEmitters), m_Wave.m_apEmitters);
        m_Wave.m_ui8Flags = kFxIdle;
        UseCollision();
    }
    void TearDown() override {
        m_Wave.Release();
        GroundFixture::TearDown();
    }
    void Borrow() {
        m_Wave.SetFxData(&m_Data);
        m_Wave.m_ui8Flags |= kFxOwned;
        m_Wave.SetOwner(this);
        m_Wave.Start();
    }
    // A particle step of every emitter, as the scene graph gives them.
    void StepEmitters(float a_fDelta) {
        for (CParticlesNodeFx* pEmitter : m_apEmitters) Step(pEmitter, a_fDelta);
    }
    static float StandardValue(CParticlesNodeFx* a_pEmitter, uint32_t a_ui32Offset) {
        float f;
        std::memcpy(&f, reinterpret_cast<const uint8_t*>(a_pEmitter->GetStandard()) + a_ui32Offset, 4);
        return f;
    }

    CKTrailShockWaveFxData m_Data;
    CKTrailShockWaveNodeFx m_Wave;
    CParticlesNodeFx* m_apEmitters[3] = {};
};

TEST_F(ShockWaveTest, WithoutAPathOrEmittersItStaysWhereItIs) {
    std::fill(std::begin(m_Wave.m_apEmitters), std::end(m_Wave.m_apEmitters), nullptr);
    Borrow();
    for (int i = 0; i < 5; ++i) m_Wave.Update(Frame(0.25f));
    EXPECT_FALSE(m_Wave.IsIdle());
    EXPECT_TRUE(m_Collision.m_Queries.empty()) << "no ground asked for";
    // With a path but still no emitters it runs, carrying nothing.
    const CVector3 start{0, 0, 0}, target{1, 0, 0};
    m_Wave.SetPath(&start, &target, this);
    m_Wave.SetSpeeds(10.0f, 10.0f, 10.0f, this);
    m_Wave.Update(Frame(0.25f));
    EXPECT_TRUE(m_Wave.m_bDone) << "at the target";
    m_Wave.Update(Frame(0.25f));
    EXPECT_TRUE(m_Wave.IsIdle()) << "no particle lives on";
}

TEST_F(ShockWaveTest, ItSpeedsUpAlongTheGroundAndItsParticlesGrowWithTheDistance) {
    Borrow();
    const CVector3 start{0, 0.5f, 0}, target{10, 0.5f, 0};
    m_Wave.SetPath(&start, &target, this);
    m_Wave.SetSpeeds(4.0f, 8.0f, 0.0f, this);
    for (CParticlesNodeFx* pEmitter : m_apEmitters) EXPECT_TRUE(pEmitter->m_ui32Flags & CParticlesNodeFx::kEmitting);
    // Speed 2 then 4 (its top): half a unit, then a whole one.
    m_Wave.Update(Frame(0.25f));
    EXPECT_FLOAT_EQ(m_Wave.m_vCurrent.x, 0.5f);
    m_Wave.Update(Frame(0.25f));
    EXPECT_FLOAT_EQ(m_Wave.m_f32Speed, 4.0f);
    EXPECT_FLOAT_EQ(m_Wave.m_vCurrent.x, 1.5f);
    ASSERT_FALSE(m_Collision.m_Queries.empty());
    EXPECT_EQ(m_Collision.m_Queries.back().filter.m_ui32IncludeMask, 1u);
    EXPECT_EQ(m_Collision.m_Queries.back().filter.m_ui32ExcludeMask, 8u);
    // On the ground under the point, sizes 15 % of the way to the end sets.
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CMatrix* pPlace = m_apEmitters[i]->GetModellingMatrix();
        EXPECT_FLOAT_EQ(pPlace->m_Pos.x, 1.5f);
        EXPECT_NEAR(pPlace->m_Pos.y, 0.001f, 1e-6f);
        const ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_apEmitters[i]->m_pEmitter);
        ASSERT_NE(pSizes, nullptr);
        EXPECT_NEAR(pSizes->m_afStart[0], 1.0f + i + 0.3f, 1e-4f);
        EXPECT_NEAR(pSizes->m_afEnd[1], 2.3f, 1e-4f);
        EXPECT_NEAR(StandardValue(m_apEmitters[i], 76), 0.16f, 1e-4f);
        EXPECT_NEAR(StandardValue(m_apEmitters[i], 80), 0.26f, 1e-4f);
        EXPECT_GT(m_apEmitters[i]->m_fParticleRadius, 0.0f);
    }
    // It lands on the target and stops there; it ends once its particles are gone.
    StepEmitters(0.1f);
    for (int i = 0; i < 10 && !m_Wave.m_bDone; ++i) m_Wave.Update(Frame(0.25f));
    EXPECT_FLOAT_EQ(m_Wave.m_vCurrent.x, 10.0f);
    EXPECT_TRUE(m_Wave.m_bDone);
    EXPECT_FALSE(m_apEmitters[0]->m_ui32Flags & CParticlesNodeFx::kEmitting);
    ASSERT_GT(m_apEmitters[0]->GetLiveCount(), 0u);
    m_Wave.Update(Frame(0.25f));
    EXPECT_FALSE(m_Wave.IsIdle()) << "particles still live";
    StepEmitters(2.0f);
    m_Wave.Update(Frame(0.25f));
    EXPECT_TRUE(m_Wave.IsIdle());
}

TEST_F(ShockWaveTest, AStoppedWavePlaysAgainWhenItStartsAgain) {
    CKDynBSphereProjectile sphere;
    sphere.m_ui8Flags |= CKBoundingVolume::kFlagInUse;
    Borrow();
    const CVector3 spot{2, 0, 2}, further{6, 0, 2};
    m_Wave.SetCollisionSphere(&sphere, this);
    m_Wave.SetPath(&spot, &spot, this);
    m_Wave.Update(Frame(0.25f));
    EXPECT_TRUE(m_Wave.m_bDone) << "its target is where it stands";
    EXPECT_EQ(m_Wave.m_pSphere, nullptr);
    EXPECT_FALSE(sphere.m_ui8Flags & CKBoundingVolume::kFlagInUse) << "the sphere given back";
    m_Wave.Update(Frame(0.25f));
    EXPECT_TRUE(m_Wave.IsIdle());
    // The next play starts afresh: it emits and runs its new path rather than ending at once.
    m_Wave.Release(this);
    Borrow();
    EXPECT_FALSE(m_Wave.m_bDone);
    EXPECT_FALSE(m_Wave.HasPath()) << "the last play's path is not run again";
    EXPECT_TRUE(m_apEmitters[1]->m_ui32Flags & CParticlesNodeFx::kEmitting);
    m_Wave.SetPath(&spot, &further, this);
    m_Wave.SetSpeeds(4.0f, 0.0f, 4.0f, this);
    m_Wave.Update(Frame(0.25f));
    EXPECT_FALSE(m_Wave.IsIdle());
    EXPECT_FLOAT_EQ(m_Wave.m_vCurrent.x, 3.0f);
}

TEST_F(ShockWaveTest, AWaveThatRunsOffTheGroundStopsWhereItWas) {
    Borrow();
    const CVector3 start{0, 0, 0}, target{10, 0, 0};
    m_Wave.SetPath(&start, &target, this);
    m_Wave.SetSpeeds(4.0f, 0.0f, 4.0f, this);
    m_Wave.Update(Frame(0.25f));
    EXPECT_FLOAT_EQ(m_apEmitters[0]->GetModellingMatrix()->m_Pos.x, 1.0f);
    StepEmitters(0.1f);
    m_Collision.m_i32State = CKGroundContact::STATE_NO_GROUND;
    m_Wave.Update(Frame(0.25f));
    EXPECT_TRUE(m_Wave.m_bDone);
    EXPECT_FLOAT_EQ(m_apEmitters[0]->GetModellingMatrix()->m_Pos.x, 1.0f) << "the particles live out in place";
    EXPECT_FALSE(m_apEmitters[2]->m_ui32Flags & CParticlesNodeFx::kEmitting);
    EXPECT_FALSE(m_Wave.IsIdle());
}

}  // namespace
}  // namespace groundtest
