// The water splash and the water wave as a hero plays them: the splash placed and
// animated by its curves over its duration, then gone; the wave's rings at intervals that
// shrink with the wading speed, and its end when the hero leaves the water.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CMatrix.h"
#include "effects/ground/CKWaterSplashFxData.h"
#include "effects/ground/CKWaterSplashNodeFx.h"
#include "effects/ground/CKWaterWaveFxData.h"
#include "effects/ground/CKWaterWaveNodeFx.h"
#include "GroundFixture.h"
#include "graphics/SceneTestSupport.h"
#include "writers/effects/GroundFxRecords.h"

namespace groundtest {
namespace {

float AxisLength(const CVector3& a_Row) { return std::sqrt(a_Row.x * a_Row.x + a_Row.y * a_Row.y + a_Row.z * a_Row.z); }

TEST(SplashCurve, TheEnclosingPairIsInterpolatedAndEverythingElseIsTheLastKey) {
    CKFxCurveKey aTwo[] = {{0.2f, 1.0f}, {0.6f, 3.0f}};
    CKFxCurveKey aOne[] = {{0.5f, 7.0f}};
    CKFxCurveKey aSameTime[] = {{0.0f, 1.0f}, {0.0f, 5.0f}, {1.0f, 9.0f}};
    struct Case {
        CKFxCurveKey* keys;
        int32_t count;
        float time, value;
    } cases[] = {
        {aTwo, 2, 0.2f, 1.0f}, {aTwo, 2, 0.4f, 2.0f}, {aTwo, 2, 0.6f, 3.0f}, {aTwo, 2, 5.0f, 3.0f},
        {aTwo, 2, 0.1f, 3.0f},  // before the first key no pair encloses the time
        {aOne, 1, 0.0f, 7.0f}, {aOne, 1, 2.0f, 7.0f},
        {aSameTime, 3, 0.0f, 5.0f}, {aSameTime, 3, 0.5f, 7.0f},  // a pair of one time encloses nothing
    };
    for (const Case& c : cases) {
        CKFxKeyCurve curve;
        curve.m_pKeys = c.keys;
        curve.m_i32Count = c.count;
        EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5f) << c.count << " keys at " << c.time;
        curve.m_pKeys = nullptr;  // not owned here
    }
}

class WaterTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        ASSERT_TRUE(scenetest::LoadRecord(&m_SplashData, testdata::RecordData(testdata::WaterSplashDataRecord({})), nullptr));
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_WaveData, testdata::RecordData(testdata::WaterWaveDataRecord(0, 0.5f, 4.0f)), nullptr));
        m_WaveData.AfterLoad(0);
        particlestest::EmitterSetup setup;
        m_pDrops = MakeCpnt(MakeNode(setup, 0));
        m_pMist = MakeCpnt(MakeNode(setup, 0));
        m_pRings = MakeCpnt(MakeNode(setup, 0));
        m_pRing = MakeDrawnNode();
        m_pColumn = MakeDrawnNode();
        m_Splash.m_pNode = m_pRing;
        m_Splash.m_pSplashNodeB = m_pColumn;
        m_Splash.m_pEmitterA = m_pDrops;
        m_Splash.m_pEmitterB = m_pMist;
        m_Splash.AfterLoad(0);
        m_Splash.m_ui8Flags = kFxIdle;
        m_Wave.m_pEmitter = m_pRings;
        m_Wave.m_ui8Flags = kFxIdle;
    }
    void TearDown() override {
        m_Splash.Release();
        m_Wave.Release();
        m_SplashData.Release();
        GroundFixture::TearDown();
    }
    // Borrowed reserved for this test, as the hero borrows them.
    void Borrow(CKNodeFx& a_Node, CKFxData& a_Data) {
        a_Node.SetFxData(&a_Data);
        a_Node.m_ui8Flags |= kFxOwned;
        a_Node.SetOwner(this);
        a_Node.Start();
    }
    static uint8_t Alpha(CNode* a_pNode) { return a_pNode->m_pFirstRenderable->m_Colour.a; }
    static bool Translucent(CNode* a_pNode) {
        return (a_pNode->m_pFirstRenderable->m_ui32Flags & CRendable::kTranslucent) != 0;
    }

    CKWaterSplashFxData m_SplashData;
    CKWaterWaveFxData m_WaveData;
    CKWaterSplashNodeFx m_Splash;
    CKWaterWaveNodeFx m_Wave;
    CKParticlesCpnt* m_pDrops = nullptr;
    CKParticlesCpnt* m_pMist = nullptr;
    CKParticlesCpnt* m_pRings = nullptr;
    CNode* m_pRing = nullptr;
    CNode* m_pColumn = nullptr;
};

TEST_F(WaterTest, ASplashShowsBothNodesAtThePointAndBurstsBothComponents) {
    Borrow(m_Splash, m_SplashData);
    EXPECT_FALSE(m_Splash.IsIdle());
    EXPECT_FALSE(m_Splash.m_ui8Flags & kFxActive) << "started, but not splashing yet";
    const CVector3 point{3.0f, 0.1f, -2.0f};
    m_Splash.StartAt(&point, this);
    m_Splash.Release(this);  // the hero lets it finish by itself
    EXPECT_TRUE(m_Splash.m_ui8Flags & kFxActive);
    for (CNode* pNode : {m_pRing, m_pColumn}) {
        EXPECT_FALSE(pNode->IsFrozen());
        EXPECT_FLOAT_EQ(pNode->GetModellingMatrix()->m_Pos.x, 3.0f);
        EXPECT_FLOAT_EQ(pNode->GetModellingMatrix()->m_Pos.y, 0.1f);
        EXPECT_FLOAT_EQ(pNode->GetModellingMatrix()->m_Pos.z, -2.0f);
    }
    EXPECT_EQ(m_pDrops->GetRequestCount(), 1u);
    EXPECT_EQ(m_pMist->GetRequestCount(), 1u);
    EXPECT_FLOAT_EQ(m_pDrops->m_pRequests->m_vPosition.z, -2.0f);
    EXPECT_FALSE(m_pDrops->m_pRequests->m_bHasParams);
}

TEST_F(WaterTest, TheCurvesShapeTheSplashOverItsDurationAndTheLastFrameEndsIt) {
    Borrow(m_Splash, m_SplashData);
    const CVector3 point{1.0f, 0.0f, 1.0f};
    m_Splash.StartAt(&point, this);
    // Width 1 -> 3, the column (second node) 2 throughout, the ring 0.5 -> 1.5 -> 0.5,
    // alpha 255 -> 0, over one second.
    struct Step {
        float width, ring, alpha;
    } steps[] = {{1.5f, 1.0f, 191}, {2.0f, 1.5f, 127}, {2.5f, 1.0f, 63}};
    for (const Step& s : steps) {
        m_Splash.Update(Frame(0.25f));
        SCOPED_TRACE(m_Splash.m_f32Elapsed);
        const CMatrix* pRing = m_pRing->GetModellingMatrix();
        const CMatrix* pColumn = m_pColumn->GetModellingMatrix();
        EXPECT_NEAR(AxisLength(pRing->m_Right), s.width, 1e-4f);
        EXPECT_NEAR(AxisLength(pRing->m_At), s.width, 1e-4f);
        EXPECT_NEAR(AxisLength(pRing->m_Up), s.ring, 1e-4f);
        EXPECT_NEAR(AxisLength(pColumn->m_Right), s.width, 1e-4f);
        EXPECT_NEAR(AxisLength(pColumn->m_Up), 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ(pRing->m_Pos.x, 1.0f) << "scaled about its place";
        EXPECT_EQ(Alpha(m_pRing), uint8_t(s.alpha));
        EXPECT_EQ(Alpha(m_pColumn), uint8_t(s.alpha));
        EXPECT_TRUE(Translucent(m_pRing));
    }
    // The elapsed time reaches the duration: it ends without this frame's curves.
    m_Splash.Update(Frame(0.25f));
    EXPECT_TRUE(m_Splash.IsIdle());
    EXPECT_FALSE(m_Splash.m_ui8Flags & kFxActive);
    EXPECT_FLOAT_EQ(m_Splash.m_f32Elapsed, 0.0f);
    EXPECT_NEAR(AxisLength(m_pRing->GetModellingMatrix()->m_Right), 2.5f, 1e-4f);
    EXPECT_TRUE(m_pRing->IsFrozen());
    EXPECT_TRUE(m_pColumn->IsFrozen());
}

TEST_F(WaterTest, OnlyTheHeroThatReservedTheSplashStartsIt) {
    const CVector3 point{1.0f, 0.0f, 1.0f};
    int other = 0;
    // Reserved by this test: another key does nothing.
    Borrow(m_Splash, m_SplashData);
    m_Splash.StartAt(&point, &other);
    EXPECT_FALSE(m_Splash.m_ui8Flags & kFxActive);
    EXPECT_TRUE(m_pRing->IsFrozen());
    EXPECT_EQ(m_pDrops->GetRequestCount(), 0u);
    // Started without reservation: nobody steers it, not even with the key it was given.
    m_Splash.Stop(this);
    m_Splash.SetFxData(&m_SplashData);
    m_Splash.SetOwner(this);
    m_Splash.Start();
    m_Splash.StartAt(&point, this);
    EXPECT_FALSE(m_Splash.m_ui8Flags & kFxActive);
    EXPECT_EQ(m_pMist->GetRequestCount(), 0u);
}

TEST(WaterWaveData, TheIntervalFallsFromTheMaximumAtRestToNothingAtTheSpeedLimit) {
    CKWaterWaveFxData data;
    ASSERT_TRUE(scenetest::LoadRecord(&data, testdata::RecordData(testdata::WaterWaveDataRecord(0, 0.6f, 4.0f)), nullptr));
    data.AfterLoad(0);
    struct Case {
        float speed, interval;
    } cases[] = {{0.0f, 0.6f}, {0.009f, 0.6f}, {0.01f, 0.5985f}, {2.0f, 0.3f}, {4.0f, 0.0f}, {9.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(data.GetInterval(c.speed), c.interval, 1e-5f) << c.speed;
}

TEST_F(WaterTest, AHeroStandingStillMakesARingEachMaximumIntervalAndOneAtOnce) {
    Borrow(m_Wave, m_WaveData);
    const CVector3 spot{5.0f, 0.1f, 5.0f};
    // The first point is compared with the origin: a ring at once.
    m_Wave.SetPoint(&spot, this);
    m_Wave.Update(Frame(0.125f));
    EXPECT_EQ(m_Wave.GetRingCount(), 1u);
    EXPECT_EQ(m_pRings->GetRequestCount(), 1u);
    EXPECT_FLOAT_EQ(m_pRings->m_pRequests->m_vPosition.x, 5.0f);
    // Then at rest: the timer must pass 0.5 s, so a ring every fifth frame of 0.125 s.
    for (int i = 0; i < 20; ++i) {
        m_Wave.SetPoint(&spot, this);
        m_Wave.Update(Frame(0.125f));
    }
    EXPECT_EQ(m_Wave.GetRingCount(), 5u);
}

TEST_F(WaterTest, AHeroAtTheSpeedLimitMakesARingEveryFrame) {
    Borrow(m_Wave, m_WaveData);
    CVector3 spot{0.0f, 0.0f, 0.0f};
    m_Wave.SetPoint(&spot, this);
    for (int i = 0; i < 10; ++i) {
        spot.x += 4.0f * 0.125f * 1.01f;  // a little over 4 units a second
        m_Wave.SetPoint(&spot, this);
        m_Wave.Update(Frame(0.125f));
    }
    EXPECT_EQ(m_Wave.GetRingCount(), 10u);
}

TEST_F(WaterTest, TheWaveEndsOnlyWhenItsHeroSaysTheWadingIsOver) {
    Borrow(m_Wave, m_WaveData);
    const CVector3 spot{1.0f, 0.0f, 1.0f};
    int other = 0;
    m_Wave.SetPoint(&spot, this);
    m_Wave.EndWave(&other);
    m_Wave.SetPoint(&CVector3::Zero, &other);  // not its hero: ignored
    EXPECT_FLOAT_EQ(m_Wave.m_vPosition.x, 1.0f);
    m_Wave.Update(Frame(0.125f));
    EXPECT_FALSE(m_Wave.IsIdle()) << "waves go on";
    EXPECT_EQ(m_Wave.GetRingCount(), 1u);
    m_Wave.EndWave(this);
    m_Wave.Release(this);
    EXPECT_FALSE(m_Wave.IsIdle()) << "it ends at its next update";
    m_Wave.Update(Frame(0.125f));
    EXPECT_TRUE(m_Wave.IsFree());
    EXPECT_EQ(m_Wave.GetRingCount(), 1u) << "no ring on the way out";
}

}  // namespace
}  // namespace groundtest
