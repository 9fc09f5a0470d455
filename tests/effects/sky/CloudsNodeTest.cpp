// The cloud layer: its record (saved as it was read, refused when it lies), switching on,
// the eased blend and how a second blend resumes it, the cloud count following the blend,
// the drift with its wrap, and the tank it fills.
#include <cmath>
#include <functional>

#include "SkyFixture.h"

using namespace skytest;

namespace {

class CloudsNode : public SkyFixture {};

float Ease(float t) { return (1.0f - std::cos(3.14159265f * t)) * 0.5f; }

// The common starting layer: range 50, fade rate 1, ten clouds. With a fade rate of 1, opacity
// changes by exactly the step time, which keeps the expected numbers simple.
testdata::CloudsNodeSpec LayerSpec() {
    testdata::CloudsNodeSpec spec;
    spec.range = 50.0f;
    spec.fadeRate = 1.0f;
    spec.clouds.cloudCount = 10;
    return spec;
}

// A target set that differs from the loaded layer in height, wind, colours and cloud count, so a
// blend has something to change in each of them.
CCloudsParams Storm() {
    CCloudsParams p;
    p.m_fHeight = 20.0f;
    p.m_fHeightSpread = 1.0f;
    p.m_fBaseSize = 8.0f;
    p.m_fSizeSpread = 2.0f;
    p.m_fSpreadXZ = 5.0f;
    p.m_fSpreadY = 2.0f;
    p.m_fWindSpeed = 6.0f;
    p.m_ui32CloudCount = 40;
    p.m_ui32ParticlesPerCloud = 8;
    p.m_LeaveColour = {60, 60, 70, 255};
    p.m_EnterColour = {90, 90, 100, 255};
    return p;
}

}  // namespace

TEST_F(CloudsNode, SavesExactlyWhatItLoads) {
    testdata::CloudsNodeSpec spec = LayerSpec();
    spec.fogged = 1;
    spec.clouds.windAngle = 0.5f;
    spec.clouds.leaveColour = {1, 2, 3, 4};
    CCloudsNodeFx* pNode = LoadClouds(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    EXPECT_EQ(pNode->m_Current.m_ui32CloudCount, 10u);
    EXPECT_EQ(pNode->m_Current.m_LeaveColour.r, 0) << "loading copies the first eleven values only";
    EXPECT_EQ(pNode->m_fBlendProgress, 1.0f);
    EXPECT_FALSE(pNode->IsEnabled());

    spec.node.firstRenderable = 0;
    spec.geometry = 0;
    const std::vector<uint8_t> record = Bytes(testdata::CloudsNodeRecord(spec));
    scenetest::TableWriter writer(m_Resolver.m_Objects);
    const std::vector<uint8_t> saved = scenetest::SavedRecord(pNode, &writer);
    // The node saves only its own part, so the leading bytes that belong to the base node record
    // are skipped before comparing.
    const std::vector<uint8_t> expected(record.begin() + long(NodeRecordSize(spec.node)), record.end());
    EXPECT_EQ(saved, expected);
}

TEST_F(CloudsNode, RecordsThatLieAreRefusedAndNothingIsKept) {
    struct BadCase {
        const char* name;
        std::function<void(testdata::CloudsNodeSpec&)> spoil;
        const char* says;
    };
    // 101 is one more than the node's 100 cloud slots. The fade rate that is no number needs its
    // own case because each ordered comparison with NaN is false, so a plain test for a negative
    // rate would let it through.
    const BadCase cases[] = {
        {"a range of 0", [](auto& s) { s.range = 0.0f; }, "range 0"},
        {"a negative fade rate", [](auto& s) { s.fadeRate = -1.0f; }, "fade rate -1"},
        {"a fade rate that is no number", [](auto& s) { s.fadeRate = std::nanf(""); }, "fade rate"},
        {"101 clouds", [](auto& s) { s.clouds.cloudCount = 101; }, "100 slots"},
        {"an infinite wind", [](auto& s) { s.clouds.windSpeed = INFINITY; }, "no finite number"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        testdata::CloudsNodeSpec spec = LayerSpec();
        c.spoil(spec);
        CCloudsNodeFx* pNode = LoadClouds(spec);
        EXPECT_FALSE(m_bLoaded);
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        // A range of 0 and a null geometry are the state before loading: a refused record does not
        // leave some of its values behind.
        EXPECT_EQ(pNode->m_fRange, 0.0f);
        EXPECT_EQ(pNode->m_pGeometry, nullptr);
        pNode->Enable(true);
        Step(pNode, 0.1f);  // nothing to drift, nothing to crash on
    }
    // A geometry that is no particle geometry.
    ClearLastRecordError();
    // Index 0 now holds a plain node, so the geometry reference does resolve, but to an object of
    // the wrong type.
    m_Resolver.m_Objects = {Make<CNode>()};
    testdata::CloudsNodeSpec spec = LayerSpec();
    spec.geometry = 0;
    LoadNode<CCloudsNodeFx>(Bytes(testdata::CloudsNodeRecord(spec)));
    EXPECT_FALSE(m_bLoaded);
    EXPECT_NE(std::string(LastRecordError()).find("cloud layer node"), std::string::npos);
}

TEST_F(CloudsNode, SwitchedOnItFillsTheTankAroundTheCamera) {
    testdata::CloudsNodeSpec spec = LayerSpec();
    // Without wind the centres do not move during the step, so the positions in the tank can be
    // worked out from the centres read afterwards.
    spec.clouds.windSpeed = 0.0f;
    CCloudsNodeFx* pNode = LoadClouds(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->Enable(true);
    EXPECT_TRUE(pNode->IsEnabled());
    EXPECT_FALSE(pNode->IsFrozen());
    ASSERT_EQ(pNode->m_ui32ActiveCount, 10u);
    uint32_t ui32Particles = 0;
    for (uint32_t i = 0; i < 10; ++i) {
        const CCloud& cloud = pNode->m_aClouds[i];
        EXPECT_EQ(cloud.m_fOpacity, 1.0f);
        EXPECT_GE(cloud.m_ui32ParticleCount, 3u);  // 5 - 2 .. 5 + 2
        EXPECT_LE(cloud.m_ui32ParticleCount, 7u);
        EXPECT_LE(std::fabs(cloud.m_afCentre[0]), 50.0f);
        // Each cloud picks its own particle count, so the expected tank size has to be summed from
        // the clouds.
        ui32Particles += cloud.m_ui32ParticleCount;
    }
    Step(pNode, 0.1f);
    ASSERT_EQ(Tank()->m_ui32Count, ui32Particles);
    // Particle 0 of cloud 0: wind angle 0, so world x = centre z and world z = centre x.
    const CCloud& first = pNode->m_aClouds[0];
    const Vec3 p = At<Vec3>(KIT_PRT_POSITION, 0);
    // Only the centre has its axes swapped; the particle offsets are not. They are scaled by the
    // spreads, 3 across and 1 in height, and y also gets the layer's height of 30.
    EXPECT_NEAR(p.x, first.m_afCentre[2] + first.m_aParticles[0].m_afOffset[0] * 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, 30.0f + first.m_afCentre[1] + first.m_aParticles[0].m_afOffset[1] * 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, first.m_afCentre[0] + first.m_aParticles[0].m_afOffset[2] * 3.0f, 1e-4f);
    EXPECT_NEAR(At<Size2>(KIT_PRT_SIZE, 0).w, 4.0f + first.m_aParticles[0].m_fSizeFactor, 1e-4f);
    EXPECT_EQ(m_pGeometry->GetAtomic()->m_afBoundingSphere[3], CCloudsNodeFx::kSphereRadius);
    EXPECT_NE(m_Lists.ListOf(m_pGeometry), -1) << "the layer queues itself";

    pNode->Enable(false);
    EXPECT_TRUE(pNode->IsFrozen());
}

TEST_F(CloudsNode, ABlendResumesFromTheComplementOfItsProgress) {
    CCloudsNodeFx* pNode = LoadClouds(LayerSpec());
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->Enable(true);
    const CCloudsParams storm = Storm();
    pNode->BlendTo(storm, 1.0f);
    // BlendTo starts at 1 minus the current progress. A layer at rest has progress 1, so its first
    // blend begins at 0.
    EXPECT_EQ(pNode->m_fBlendProgress, 0.0f);
    Step(pNode, 0.3f);
    EXPECT_NEAR(pNode->m_fBlendProgress, 0.3f, 1e-6f);
    // Eased: the height went e(0.3) of the way.
    EXPECT_NEAR(pNode->m_Current.m_fHeight, 30.0f + Ease(0.3f) * (20.0f - 30.0f), 1e-4f);

    // A second blend, started at 30 %, goes on from 70 %.
    CCloudsParams calm = storm;
    calm.m_fHeight = 40.0f;
    pNode->BlendTo(calm, 2.0f);
    EXPECT_NEAR(pNode->m_fBlendProgress, 0.7f, 1e-6f);
    const float fHeight = pNode->m_Current.m_fHeight;
    // The new blend lasts 2 seconds, so 0.2 seconds adds 0.1 to the progress.
    Step(pNode, 0.2f);  // 0.7 -> 0.8
    // Each step moves the current value by the share of the remaining eased way, so no starting
    // value has to be kept. Here that is 0.1106 / 0.2061, about 0.537, which takes the height from
    // 27.94 to about 34.41.
    const float A = (Ease(0.8f) - Ease(0.7f)) / (1.0f - Ease(0.7f));
    EXPECT_NEAR(pNode->m_Current.m_fHeight, (1.0f - A) * fHeight + A * 40.0f, 1e-3f);
    // 0.8 + 0.25 would be 1.05. The progress stops at 1 and the target set is copied over, which
    // is why the height is compared exactly and the colour has arrived too.
    Step(pNode, 0.5f);  // past the end: exactly the set
    EXPECT_EQ(pNode->m_fBlendProgress, 1.0f);
    EXPECT_EQ(pNode->m_Current.m_fHeight, 40.0f);
    EXPECT_EQ(pNode->m_Current.m_LeaveColour.r, 60);
}

TEST_F(CloudsNode, TheCloudCountFollowsTheBlend) {
    CCloudsNodeFx* pNode = LoadClouds(LayerSpec());
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->Enable(true);
    CCloudsParams more = Storm();
    more.m_fWindSpeed = 0.0f;
    pNode->SetParameters(more);  // 40 clouds at once
    // SetParameters changes the wanted values; the clouds themselves are added in the next step,
    // which also fades them in by 0.01.
    Step(pNode, 0.01f);
    EXPECT_EQ(pNode->m_ui32TargetCount, 40u);
    EXPECT_EQ(pNode->m_ui32ActiveCount, 40u);
    // The new ones came in transparent (they have faded in by one step only).
    EXPECT_EQ(pNode->m_aClouds[0].m_fOpacity, 1.0f);
    EXPECT_NEAR(pNode->m_aClouds[39].m_fOpacity, 0.01f, 1e-6f);

    // Fewer clouds: the surplus fades out where it stands, then the slots are given up.
    CCloudsParams fewer = more;
    fewer.m_ui32CloudCount = 5;
    pNode->SetParameters(fewer);
    const float fX = pNode->m_aClouds[20].m_afCentre[0];
    // Short enough that the surplus clouds are still visible: the target is already 5, but the 35
    // others keep their slots.
    Step(pNode, 0.005f);
    EXPECT_EQ(pNode->m_ui32TargetCount, 5u);
    EXPECT_EQ(pNode->m_ui32ActiveCount, 40u);
    EXPECT_EQ(pNode->m_aClouds[20].m_afCentre[0], fX);
    EXPECT_LT(pNode->m_aClouds[20].m_fOpacity, 1.0f);
    // A whole second at fade rate 1 takes any opacity down to 0, and only then does the active
    // count drop to the target.
    Step(pNode, 1.0f);
    EXPECT_EQ(pNode->m_ui32ActiveCount, 5u);
}

TEST_F(CloudsNode, ACloudLeavingWithALargeStepReentersWithItsOvershoot) {
    CCloudsNodeFx* pNode = LoadClouds(LayerSpec());
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->Enable(true);
    CCloud& cloud = pNode->m_aClouds[0];
    cloud.m_afCentre[0] = 49.0f;
    cloud.m_fOpacity = 0.5f;
    // 49 + 2 * 1.5 = 52, which is 2 beyond the range of 50. The cloud comes back at -50 + 2 = -48,
    // so a long step does not bunch clouds at the edge. Opacity is held at 0 instead of going to
    // -1.
    Step(pNode, 1.5f);  // wind 2: x 52, opacity 0.5 - 1.5 < 0
    EXPECT_NEAR(cloud.m_afCentre[0], -50.0f + 2.0f, 1e-4f);
    EXPECT_EQ(cloud.m_fOpacity, 0.0f);
    // Before the fade-out line (range - wind / fade rate = 48) a cloud fades in.
    cloud.m_afCentre[0] = 40.0f;
    cloud.m_fOpacity = 0.2f;
    // The cloud moves to 41, still short of 48, so its opacity rises by the step: 0.2 + 0.5 = 0.7.
    Step(pNode, 0.5f);
    EXPECT_NEAR(cloud.m_fOpacity, 0.7f, 1e-6f);
}

TEST_F(CloudsNode, APausedFrameChangesNothing) {
    CCloudsNodeFx* pNode = LoadClouds(LayerSpec());
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->Enable(true);
    pNode->BlendTo(Storm(), 1.0f);
    const float fX = pNode->m_aClouds[3].m_afCentre[0];
    Step(pNode, 0.5f, CKTimer::PAUSED);
    EXPECT_EQ(pNode->m_aClouds[3].m_afCentre[0], fX);
    EXPECT_EQ(pNode->m_fBlendProgress, 0.0f);
    // The tank was not filled before the pause, so a count of 0 shows that the paused frame did
    // not write particles either.
    EXPECT_EQ(Tank()->m_ui32Count, 0u);
    // Nor does a layer switched off.
    pNode->Enable(false);
    Step(pNode, 0.5f);
    EXPECT_EQ(pNode->m_aClouds[3].m_afCentre[0], fX);
}

TEST_F(CloudsNode, ATankTooSmallShowsWhatFitsAndOneWithoutTheArraysNothing) {
    // Room for 8 particles only, while ten clouds of at least 3 each need 30 or more. The filling
    // stops at the tank's capacity.
    CCloudsNodeFx* pNode = LoadClouds(LayerSpec(), 8);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->Enable(true);
    Step(pNode, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 8u);

    ClearLastRecordError();
    // This geometry has positions but lacks the other arrays the layer writes. The node refuses it
    // as a tank and reports why, yet it can still be enabled and stepped.
    CCloudsNodeFx* pBare = LoadClouds(LayerSpec(), 1000, KIT_PRT_POSITION);
    EXPECT_EQ(pBare->GetTank(), nullptr);
    EXPECT_NE(std::string(LastRecordError()).find("texture corners"), std::string::npos);
    pBare->Enable(true);
    Step(pBare, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 0u);
}
