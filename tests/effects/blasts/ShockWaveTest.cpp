// The shock wave across frames: the way it faces, its size and opacity from the curves,
// the sphere it carries for an instigator, its end, and the play message of its data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/objects/CKMessageRecord.h"
#include "effects/blasts/BlastFixture.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "graphics/CDisplay.h"

namespace blasttest {
namespace {

// The tolerance is absolute because rows that went through a rotation can keep a tiny residue
// where 0 is wanted, and EXPECT_FLOAT_EQ, which counts representable steps, would reject 1e-8
// against 0.
void ExpectNear(const CVector3& a_Got, const CVector3& a_Want, const std::string& a_What) {
    EXPECT_NEAR(a_Got.x, a_Want.x, 1e-5f) << a_What;
    EXPECT_NEAR(a_Got.y, a_Want.y, 1e-5f) << a_What;
    EXPECT_NEAR(a_Got.z, a_Want.z, 1e-5f) << a_What;
}

// The tests borrow a wave under Key(), set it up, trigger it and then read what Frame made of it
// from its scene node's matrix or its geometry. Release gives up the ownership but leaves the wave
// playing, so some tests let go right after Trigger and still watch it.
class ShockWaveNodeTest : public BlastFixture {
protected:
    void SetUp() override {
        BlastFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build({}, {}));
    }
    // The first free wave, reserved for the test.
    CKShockWaveNodeFx* BorrowWave() { return dynamic_cast<CKShockWaveNodeFx*>(BorrowFxNode(&m_WaveData, Key(), true)); }
    static const CMatrix& Placed(CKShockWaveNodeFx* a_pWave) { return *a_pWave->GetSceneNode()->GetModellingMatrix(); }
    static CGeometry* Look(CKShockWaveNodeFx* a_pWave) { return a_pWave->GetWaveGeometry(); }
};

// The default wave: 1 s; radius 1 to 3, height 2, opacity 255 to 0; sphere toward 3 at 1/s.

TEST_F(ShockWaveNodeTest, ANormalOfExactlyUpGivesAnUprightWaveAndAnotherTiltsItFrameAfterFrame) {
    struct Case {
        const char* what;
        CVector3 normal;
        CVector3 up;  // the up row's direction
    } cases[] = {
        {"exactly up: upright, no roll", {0, 1, 0}, {0, 1, 0}},
        {"along x", {1, 0, 0}, {1, 0, 0}},
        {"tilted", {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
        // No roll axis can be made about it: upright rather than left as it was.
        {"exactly down", {0, -1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        CKShockWaveNodeFx* pWave = BorrowWave();
        ASSERT_NE(pWave, nullptr) << c.what;
        pWave->SetOrientation(&c.normal, Key());
        const CVector3 position{1.0f, 2.0f, 3.0f};
        pWave->SetPosition(&position, Key());
        pWave->Trigger(Key());
        pWave->Release(Key());
        if (c.normal.y == 1.0f) EXPECT_EQ(Length(pWave->m_vNormal), 0.0f) << c.what;
        // Two frames: the rows are rebuilt each frame, not scaled again.
        for (float fT : {0.25f, 0.5f}) {
            Frame(0.25f);
            const std::string what = std::string(c.what) + " at " + std::to_string(fT);
            // The radius curve runs from 1 to 3 over 1 s: 1.5 at 0.25 s and 2 at 0.5 s. fT is also
            // the time since the trigger, as each pass steps 0.25 s.
            const float fRadius = 1.0f + 2.0f * fT;
            const CMatrix& m = Placed(pWave);
            ExpectNear(m.m_Up, {2.0f * c.up.x, 2.0f * c.up.y, 2.0f * c.up.z}, what + ": up row, the height curve's 2");
            // The right and at rows carry the radius as their length. How they are turned about
            // the up row is left open for a tilted wave, so length and right angles are what is
            // checked.
            EXPECT_NEAR(Length(m.m_Right), fRadius, 1e-5f) << what;
            EXPECT_NEAR(Length(m.m_At), fRadius, 1e-5f) << what;
            EXPECT_NEAR(Dot(m.m_Right, m.m_Up), 0.0f, 1e-5f) << what;
            EXPECT_NEAR(Dot(m.m_At, m.m_Up), 0.0f, 1e-5f) << what;
            ExpectNear(m.m_Pos, position, what + ": in place");
        }
        // At 0.5 s the radius is 2. A rolled wave would pass the length checks above, so the
        // direction is checked here too.
        if (c.normal.y == 1.0f) ExpectNear(Placed(pWave).m_Right, {2.0f, 0.0f, 0.0f}, "upright: not rolled");
        pWave->End();
    }
}

TEST_F(ShockWaveNodeTest, WithBothScaleFlagsTheLoadedWaveKeepsItsCurvesSize) {
    testdata::ShockWaveDataSpec spec;
    spec.flags = CKShockWaveFxData::kUseHeightScale | CKShockWaveFxData::kUseRadiusScale;
    ASSERT_NO_FATAL_FAILURE(LoadWaveData(spec));
    CKShockWaveNodeFx* pWave = BorrowWave();
    ASSERT_NE(pWave, nullptr);
    pWave->Trigger(Key());
    // Halfway through, the radius curve gives 1 + 2 * 0.5 = 2 and the height curve 2, so a loaded
    // scale other than 1 would show.
    Frame(0.5f);
    ExpectNear(Placed(pWave).m_Up, {0.0f, 2.0f, 0.0f}, "the height curve times a neutral scale");
    ExpectNear(Placed(pWave).m_Right, {2.0f, 0.0f, 0.0f}, "the radius curve times a neutral scale");
    // Changed while the wave is in flight: the next frame already uses the new scale, 2 * 1.5 = 3.
    m_WaveData.m_fHeightScale = 1.5f;
    Frame(0.25f);
    ExpectNear(Placed(pWave).m_Up, {0.0f, 3.0f, 0.0f}, "a scale set by code applies");
}

TEST_F(ShockWaveNodeTest, ACurveInterpolatesBetweenTheKeysThatEncloseTheTimeElseAnswersItsLastKey) {
    CKFxCurveKey keys[] = {{0.25f, 1.0f}, {0.5f, 3.0f}, {1.0f, 2.0f}};
    CKFxKeyCurve curve;
    curve.m_pKeys = keys;
    curve.m_i32Count = 3;
    // At 0 no pair of keys encloses the time, so the answer is the last key's 2, not the first
    // key's 1. At 0.375, halfway between the values 1 and 3, it is 2; at 0.75, halfway between 3
    // and 2, it is 2.5.
    const struct {
        float t, value;
    } cases[] = {{0.0f, 2.0f}, {0.25f, 1.0f}, {0.375f, 2.0f}, {0.5f, 3.0f}, {0.75f, 2.5f}, {1.0f, 2.0f}, {1.5f, 2.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.value) << "t " << c.t;
    curve.m_i32Count = 1;
    EXPECT_FLOAT_EQ(curve.Evaluate(0.75f), 1.0f) << "one key: its value throughout";
    curve.m_i32Count = 0;
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.0f) << "no key: nothing is read";
}

TEST_F(ShockWaveNodeTest, OpacityFollowsItsCurveUntilTheWaveEndsHidden) {
    CKShockWaveNodeFx* pWave = BorrowWave();
    ASSERT_NE(pWave, nullptr);
    // Frozen by hand, so that the check after Trigger proves that the trigger shows the node.
    pWave->GetSceneNode()->SetFrozen(true);
    Frame(0.25f);
    EXPECT_FALSE(pWave->IsIdle()) << "started: it waits for its trigger";
    EXPECT_FLOAT_EQ(pWave->m_fElapsed, 0.0f);
    pWave->Trigger(Key());
    pWave->Release(Key());
    EXPECT_FALSE(pWave->GetSceneNode()->IsFrozen()) << "shown";
    // The opacity is 255 * (1 - t) cut down to a whole number: 191.25 gives 191, 127.5 gives 127
    // and 63.75 gives 63, where rounding would give 64.
    const struct {
        uint8_t opacity;
        bool translucent;
    } frames[] = {{191, true}, {127, true}, {63, true}};
    for (const auto& f : frames) {
        Frame(0.25f);
        EXPECT_EQ(Look(pWave)->m_Colour.a, f.opacity);
        EXPECT_EQ((Look(pWave)->m_ui32Flags & CRendable::kTranslucent) != 0, f.translucent);
    }
    EXPECT_FALSE(pWave->IsIdle());
    // The fourth quarter brings the elapsed time to exactly 1 s, so reaching the duration is
    // enough to end the wave; it need not be exceeded.
    Frame(0.25f);
    EXPECT_TRUE(pWave->IsIdle()) << "its duration has passed";
    EXPECT_FALSE(pWave->GetFxFlags() & kFxActive);
    EXPECT_TRUE(pWave->GetSceneNode()->IsFrozen()) << "hidden";
}

TEST_F(ShockWaveNodeTest, AnInstigatorsWaveCarriesAGrowingSphereWithTheDatasValueUntilItsEnd) {
    ASSERT_NO_FATAL_FAILURE(UseCollision());
    m_WaveData.m_i32SphereValue = 9;
    CKShockWaveNodeFx* pWave = BorrowWave();
    ASSERT_NE(pWave, nullptr);
    const CVector3 position{1.0f, 2.0f, 3.0f};
    pWave->SetPosition(&position, Key());
    pWave->SetInstigator(&m_Instigator, Key());
    pWave->SetHitKind(2, Key());
    pWave->SetHitFlags(0x44, Key());
    pWave->Trigger(Key());
    pWave->Release(Key());
    // Kept in a local because the wave drops its own pointer at the end, and the sphere's flags
    // are read after that.
    CKDynBSphereProjectile* pSphere = pWave->m_pSphere;
    ASSERT_NE(pSphere, nullptr);
    EXPECT_EQ(pSphere->m_i32Value, 9);
    EXPECT_EQ(pSphere->m_pOwner, &m_Instigator);
    EXPECT_EQ(pSphere->m_ui8Kind, 2);
    EXPECT_EQ(pSphere->m_ui16HitFlags, 0x44);
    EXPECT_FLOAT_EQ(pSphere->m_fBoundingRadius, 0.1f);
    EXPECT_TRUE(pSphere->m_ui8Flags & CKBoundingVolume::kFlagWanted);
    ExpectNear(pSphere->GetModellingMatrix()->m_Pos, position, "at the wave");
    float fRadius = 0.1f;
    for (int i = 0; i < 3; ++i) {
        Frame(0.25f);
        // In each frame the sphere closes a quarter of the gap to 3: from 0.1 to 0.825, 1.36875
        // and 1.7765625. It slows down as it grows and does not follow the radius curve of the
        // drawn wave.
        fRadius = fRadius + (3.0f - fRadius) * 1.0f * 0.25f;
        EXPECT_FLOAT_EQ(pWave->m_fRadius, fRadius) << "frame " << i;
        EXPECT_FLOAT_EQ(pSphere->m_fBoundingRadius, fRadius) << "frame " << i;
    }
    Frame(0.25f);
    ASSERT_TRUE(pWave->IsIdle());
    EXPECT_EQ(pWave->m_pSphere, nullptr);
    EXPECT_FALSE(pSphere->m_ui8Flags & CKBoundingVolume::kFlagInUse) << "given back";

    CKShockWaveNodeFx* pHarmless = BorrowWave();
    ASSERT_NE(pHarmless, nullptr);
    pHarmless->Trigger(Key());
    EXPECT_EQ(pHarmless->m_pSphere, nullptr) << "no instigator, no sphere";
}

TEST_F(ShockWaveNodeTest, FacingTheCameraItsUpAxisPointsBackAtTheView) {
    testdata::ShockWaveDataSpec spec;
    spec.flags = CKShockWaveFxData::kFaceCamera;
    ASSERT_NO_FATAL_FAILURE(LoadWaveData(spec));
    CNode camera;
    CMatrix* pView = camera.GetWorldMatrix();
    pView->SetIdentity();
    pView->m_Right = {0.0f, 0.0f, -1.0f};
    pView->m_At = {1.0f, 0.0f, 0.0f};
    CKShockWaveNodeFx* pWave = BorrowWave();
    ASSERT_NE(pWave, nullptr);
    CSGMovable* pPrevious = g_pCameraNode;
    // The global now points at a local of this test, so it has to be put back before the test
    // ends. The assertion that may return early stands before the swap for the same reason.
    g_pCameraNode = &camera;
    // By itself this normal would give an up row of (0, 0, 2), while the view's at row of (1, 0,
    // 0) gives (-2, 0, 0), so the result tells which of the two was used.
    const CVector3 normal{0.0f, 0.0f, 1.0f};
    pWave->SetOrientation(&normal, Key());  // the camera wins over a normal
    pWave->Trigger(Key());
    Frame(0.5f);
    g_pCameraNode = pPrevious;
    ExpectNear(Placed(pWave).m_Up, {-2.0f, 0.0f, 0.0f}, "against the view's at row, the height curve's 2");
    EXPECT_NEAR(Length(Placed(pWave).m_Right), 2.0f, 1e-5f);
}

TEST_F(ShockWaveNodeTest, ThePlayMessageRaisesAWaveAtTheBeaconAlongItsUpRow) {
    // The call answers 0 with and without a beacon, so the result does not tell whether a wave was
    // raised; the state of the first wave does.
    EXPECT_EQ(m_WaveData.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_TRUE(m_aWaves[0].IsIdle()) << "no beacon: consumed, nothing plays";
    CKMarkerBeacon beacon;
    beacon.m_afFirst[0] = 4.0f, beacon.m_afFirst[1] = 0.5f, beacon.m_afFirst[2] = -3.0f;
    // A quarter turn about z: the up row lies along -x.
    beacon.m_afSecond[2] = 0.70710678f, beacon.m_afSecond[3] = 0.70710678f;
    CKObjectParam scriptedBeacon(&beacon);  // as a script sends it
    EXPECT_EQ(m_WaveData.HandleMessage(CKFxData::kMsgPlay, &scriptedBeacon), 0);
    CKShockWaveNodeFx& wave = m_aWaves[0];
    EXPECT_TRUE(wave.GetFxFlags() & kFxActive);
    EXPECT_FALSE(wave.IsOwned()) << "triggered and given back";
    EXPECT_EQ(wave.m_pSphere, nullptr) << "no instigator on this path";
    ExpectNear(Placed(&wave).m_Pos, {4.0f, 0.5f, -3.0f}, "at the beacon");
    // The position is in place right after the message, but the rows are rebuilt by a frame, so
    // the up row is checked after one.
    Frame(0.25f);
    ExpectNear(Placed(&wave).m_Up, {-2.0f, 0.0f, 0.0f}, "along the beacon's up row");
}

}  // namespace
}  // namespace blasttest
