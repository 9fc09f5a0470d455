// The explosion across frames: when its sub-effects fire, when the blast ends, the sphere
// it carries for an instigator, the debris, bursts and shock waves it throws, the owner
// key that guards it, and the play messages of its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/objects/CKMessageRecord.h"
#include "effects/blasts/BlastFixture.h"
#include "effects/sparks/CKSparkFxData.h"
#include "gameplay/beacons/CKMarkerBeacon.h"

namespace blasttest {
namespace {

using testdata::ExplosionDataSpec;
using testdata::ExplosionEntrySpec;
using testdata::ExplosionSubEffectSpec;

// A sub-effect that plays the test data (kind 4) after the delay.
ExplosionSubEffectSpec TestEffect(float a_fDelay) {
    ExplosionSubEffectSpec s;
    s.kind = 4;
    // Written as a number because this function stands outside the fixture class. It has to follow
    // REF_TEST_DATA of the blast fixture if that is renumbered, or the records name another
    // object.
    s.effect = 20;  // REF_TEST_DATA
    s.delay = a_fDelay;
    return s;
}

class ExplosionTest : public BlastFixture {
protected:
    // Frames of a_fDelta until the blast is idle (at most a_iLimit); answers how many it took,
    // or 0 when it still plays.
    int FramesUntilIdle(CKExplosionNodeFx* a_pBlast, float a_fDelta, int a_iLimit) {
        // Counts from 1 so that 0 stays free for "still playing". The idle check follows the
        // frame, so the answer is the number of the frame on which the blast ended.
        for (int i = 1; i <= a_iLimit; ++i) {
            Frame(a_fDelta);
            if (a_pBlast->IsIdle()) return i;
        }
        return 0;
    }
    // Compares by component with a tolerance of 1e-5, since normalising and turning a vector leave
    // small rounding errors. The failures are not fatal, so a wrong vector reports each of its
    // components.
    static void ExpectNear(const CVector3& a_Got, const CVector3& a_Want, const std::string& a_What) {
        EXPECT_NEAR(a_Got.x, a_Want.x, 1e-5f) << a_What;
        EXPECT_NEAR(a_Got.y, a_Want.y, 1e-5f) << a_What;
        EXPECT_NEAR(a_Got.z, a_Want.z, 1e-5f) << a_What;
    }
};

// ---------------------------------------------------------------- timing

TEST_F(ExplosionTest, ADelayZeroSubEffectFiresInsideExplodeAndADelayedOneOnItsFrame) {
    ExplosionDataSpec data;
    data.duration = 1.0f;
    data.subEffects = {TestEffect(0.0f), TestEffect(0.5f)};
    // Build makes fatal checks of its own, and those only leave Build. The macro carries the
    // failure on to the test, which would otherwise go on with a blast that was not set up.
    ASSERT_NO_FATAL_FAILURE(Build(data, {{4}, {4}}));
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    EXPECT_TRUE(pBlast->IsOwnedBy(Key())) << "Start reserves it";
    EXPECT_EQ(TestStarts(), 0) << "nothing before the blast";
    pBlast->Explode(Key(), nullptr, nullptr);
    EXPECT_TRUE(pBlast->GetFxFlags() & kFxActive);
    EXPECT_EQ(m_aTestNodes[0].m_iStarts, 1) << "delay 0: inside Explode";
    EXPECT_FALSE(m_aTestNodes[0].IsOwned()) << "played and given back at once";
    EXPECT_EQ(m_aTestNodes[1].m_iStarts, 0);
    // Giving up the key does not stop the blast: it plays on without an owner, and the second
    // sub-effect still has to fire.
    pBlast->Release(Key());
    // Steps of 0.25 have an exact float value, so two of them make exactly 0.5 and the delay can
    // be met with equality. Steps of 0.1 would make the frame depend on rounding.
    Frame(0.25f);
    EXPECT_EQ(TestStarts(), 1) << "0.25 s: not yet";
    Frame(0.25f);
    EXPECT_EQ(m_aTestNodes[1].m_iStarts, 1) << "its delay equals the elapsed time: this frame";
    Frame(0.25f);
    EXPECT_EQ(TestStarts(), 2) << "each fires once";
}

TEST_F(ExplosionTest, TheBlastEndsOnceItsDurationHasPassedAndEverySubEffectFired) {
    // The frame that reaches the duration still plays, and the next one ends the blast. With 0.5
    // s, frame 2 arrives at 0.5 and frame 3 ends it. With a delay of 1.0, frame 4 fires the
    // sub-effect and frame 5 ends the blast, although the duration of 0.25 has long passed.
    struct Case {
        const char* what;
        float duration;
        std::vector<float> delays;
        int endFrame;  // frames of 0.25 s
    } cases[] = {
        {"no sub-effects: the first update after the duration", 0.5f, {}, 3},
        {"a sub-effect due after the duration holds the blast", 0.25f, {1.0f}, 5},
        {"every sub-effect fired at once: the duration decides", 1.0f, {0.0f, 0.0f}, 5},
    };
    for (const Case& c : cases) {
        ExplosionDataSpec data;
        data.duration = c.duration;
        std::vector<ExplosionEntrySpec> entries;
        // One entry for each sub-effect, because only as many play as both sides have; with fewer
        // entries the late sub-effect would not hold the blast.
        for (float fDelay : c.delays) data.subEffects.push_back(TestEffect(fDelay)), entries.push_back({4});
        ASSERT_NO_FATAL_FAILURE(Build(data, entries));
        CKExplosionNodeFx* pBlast = Borrow({0.0f, 0.0f, 0.0f});
        ASSERT_NE(pBlast, nullptr) << c.what;
        pBlast->Explode(Key(), nullptr, nullptr);
        // Released before the frames run, so the check below that the blast is not owned concerns
        // its state after the end and not a key this test forgot to return.
        pBlast->Release(Key());
        EXPECT_EQ(FramesUntilIdle(pBlast, 0.25f, 10), c.endFrame) << c.what;
        EXPECT_FALSE(pBlast->IsOwned()) << c.what;
        EXPECT_FALSE(pBlast->GetFxFlags() & kFxActive) << c.what;
        EXPECT_EQ(TestStarts(), int(c.delays.size())) << c.what;
        // The test nodes are a small pool shared by the cases. Ending them makes them free for the
        // next case, and the counters go back to 0 because TestStarts would otherwise add up the
        // cases.
        for (fxtest::CTestFxNodeA& node : m_aTestNodes) node.End(), node.m_iStarts = 0;
    }
}

TEST_F(ExplosionTest, ANodeAndDataOfDifferentCountsPlayOnlyTheirCommonFirstSubEffects) {
    // The number played is the smaller of the two counts: 3 entries and 1 sub-effect give 1, 1
    // entry and 2 sub-effects also 1, no entries 0. In the last case 3 are played but only 2
    // start, as there are two test nodes.
    struct Case {
        const char* what;
        int entries;
        std::vector<float> delays;
        int starts;
    } cases[] = {
        {"more entries than sub-effects", 3, {0.25f}, 1},
        {"more sub-effects than entries", 1, {0.0f, 0.0f}, 1},
        {"no entries", 0, {0.0f}, 0},
        // Two test nodes: the third play finds none and is skipped, not waited for.
        {"a sub-effect without a free node", 3, {0.0f, 0.0f, 0.0f}, 2},
    };
    for (const Case& c : cases) {
        ExplosionDataSpec data;
        data.duration = 0.5f;
        for (float fDelay : c.delays) data.subEffects.push_back(TestEffect(fDelay));
        ASSERT_NO_FATAL_FAILURE(Build(data, std::vector<ExplosionEntrySpec>(size_t(c.entries), {4})));
        CKExplosionNodeFx* pBlast = Borrow({0.0f, 0.0f, 0.0f});
        ASSERT_NE(pBlast, nullptr) << c.what;
        EXPECT_EQ(pBlast->GetPlayedCount(), uint32_t(std::min<size_t>(size_t(c.entries), c.delays.size()))) << c.what;
        pBlast->Explode(Key(), nullptr, nullptr);
        pBlast->Release(Key());
        // The same frame for each case: the 0.5 s alone decide. If the play that found no node
        // were waited for, the last case would run into the limit and answer 0.
        EXPECT_EQ(FramesUntilIdle(pBlast, 0.25f, 10), 3) << c.what;
        EXPECT_EQ(TestStarts(), c.starts) << c.what;
        for (fxtest::CTestFxNodeA& node : m_aTestNodes) node.End(), node.m_iStarts = 0;
    }
}

// ---------------------------------------------------------------- the sphere

TEST_F(ExplosionTest, TheSphereGrowsTowardItsMaximumAndStopsHittingPastTheMarginUntilTheEnd) {
    ASSERT_NO_FATAL_FAILURE(UseCollision());
    ExplosionDataSpec data;
    // Long enough to outlast the growth. At 0.1 s a frame the gap to the maximum shrinks to 0.8 of
    // itself, so after 10 frames the radius is 4 - 3.9 * 0.8^10, about 3.58, and past the 3.5 at
    // which it stops hitting. About half of the two seconds is then left.
    data.duration = 2.0f;
    data.maxRadius = 4.0f;
    data.radiusMargin = 0.5f;
    data.growthRate = 2.0f;
    ASSERT_NO_FATAL_FAILURE(Build(data, {}));
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    // The instigator, the hit kind and the flags are set before Explode, because that is where the
    // sphere is taken and given them. They also need the key, so they have to come before the
    // Release below.
    pBlast->SetInstigator(&m_Instigator, Key());
    pBlast->SetHitKind(3, Key());
    pBlast->SetHitFlags(0x10244u, Key());
    pBlast->Explode(Key(), nullptr, nullptr);
    pBlast->Release(Key());
    // Kept apart from the blast, which clears its own pointer at the end; the last checks still
    // look at the sphere after it was given back.
    CKDynBSphereProjectile* pSphere = pBlast->m_pSphere;
    ASSERT_NE(pSphere, nullptr);
    EXPECT_FLOAT_EQ(pSphere->m_fBoundingRadius, 0.1f);
    const uint8_t ui8Hitting = CKBoundingVolume::kFlagInUse | CKBoundingVolume::kFlagWanted |
                               CKBoundingVolume::kFlagPoolSphere | CKBoundingVolume::kFlagSwept;
    // Masking first and comparing with the whole mask demands the four flags together and leaves
    // other bits out of it.
    EXPECT_EQ(pSphere->m_ui8Flags & ui8Hitting, ui8Hitting);
    EXPECT_EQ(pSphere->m_pOwner, &m_Instigator);
    EXPECT_EQ(pSphere->m_ui8Kind, 3);
    // 0x10244 has a bit above the sixteen that fit; without it 0x0244 remains.
    EXPECT_EQ(pSphere->m_ui16HitFlags, 0x0244) << "sixteen bits kept";
    EXPECT_EQ(pSphere->m_pParent, &m_Scene) << "hung in the common sector scene";
    ExpectNear(pSphere->GetModellingMatrix()->m_Pos, {1.0f, 2.0f, 3.0f}, "placed at the blast");
    ExpectNear(pSphere->m_CurrentCentre, {1.0f, 2.0f, 3.0f}, "at rest there");

    // Follows the blast's radius by the same rule, starting from the 0.1 checked above.
    float fRadius = 0.1f;
    int iPastFrames = 0;
    // Forty frames are 4 s, twice the duration. A blast that does not end leaves the loop and
    // fails the idle check below instead of hanging the test.
    for (int i = 0; i < 40; ++i) {
        // Taken before the frame runs, since the update judges the radius it arrives with. The
        // frame that grows it from about 3.48 to 3.58 still hits; the one after it is the first
        // that does not.
        const bool bPast = 4.0f - 0.5f < fRadius;
        Frame(0.1f);
        // On the ending frame the sphere has already been given back, so the checks below would
        // fail on a null pointer.
        if (pBlast->IsIdle()) break;
        ASSERT_EQ(pBlast->m_pSphere, pSphere) << "kept until the end, frame " << i;
        EXPECT_TRUE(pSphere->m_ui8Flags & CKBoundingVolume::kFlagInUse);
        if (bPast) {
            ++iPastFrames;
            EXPECT_FALSE(pSphere->m_ui8Flags & CKBoundingVolume::kFlagWanted)
                << "past 3.5 it stops hitting, frame " << i;
            EXPECT_FLOAT_EQ(pBlast->m_fRadius, fRadius) << "and stops growing, frame " << i;
        } else {
            // Moves a share of the remaining distance: 0.1 + 3.9 * 2 * 0.1 gives 0.88 after the
            // first frame, then 1.504. It approaches 4 without reaching it, which is why the
            // margin is needed to stop the growth.
            fRadius = fRadius + (4.0f - fRadius) * 2.0f * 0.1f;
            EXPECT_TRUE(pSphere->m_ui8Flags & CKBoundingVolume::kFlagWanted) << "frame " << i;
            EXPECT_FLOAT_EQ(pSphere->m_fBoundingRadius, fRadius) << "frame " << i;
            EXPECT_FLOAT_EQ(pBlast->m_fRadius, fRadius) << "frame " << i;
        }
    }
    EXPECT_GT(iPastFrames, 3) << "the blast outlived the growth";
    ASSERT_TRUE(pBlast->IsIdle());
    EXPECT_EQ(pBlast->m_pSphere, nullptr);
    EXPECT_FALSE(pSphere->m_ui8Flags & CKBoundingVolume::kFlagInUse) << "given back at the end";
    EXPECT_EQ(pSphere->m_pParent, nullptr);
}

TEST_F(ExplosionTest, WithoutAnInstigatorNoSphereIsTaken) {
    // Collision is made available on purpose, so that the missing sphere comes from the missing
    // instigator and not from a scene that has no spheres to give.
    ASSERT_NO_FATAL_FAILURE(UseCollision());
    ASSERT_NO_FATAL_FAILURE(Build({}, {}));
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    pBlast->Explode(Key(), nullptr, nullptr);
    EXPECT_EQ(pBlast->m_pSphere, nullptr);
    EXPECT_EQ(m_Scene.m_pFirstChild, nullptr);
    // The next borrower's instigator does not carry over: Start forgets it.
    pBlast->SetInstigator(&m_Instigator, Key());
    // Ends the play and frees the blast while the instigator is still set. The next Borrow must
    // return this same object, which the assertion checks, or the test would say nothing about
    // leftovers.
    pBlast->Stop(Key());
    CKExplosionNodeFx* pAgain = Borrow({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(pAgain, pBlast);
    pAgain->Explode(Key(), nullptr, nullptr);
    EXPECT_EQ(pAgain->m_pSphere, nullptr);
}

// ---------------------------------------------------------------- what it throws

TEST_F(ExplosionTest, DebrisLeavesOnePieceAboveTheOtherAlongTheDirection) {
    // The debris direction is {0, 0, 2}, brought to length 1. Relative to the blast it is the at
    // row, so a blast turned to {1, 0, 0} throws along {1, 0, 0}; without the flag the turn has no
    // effect and {0, 0, 1} remains.
    struct Case {
        const char* what;
        bool source;
        uint8_t flags;
        CVector3 turnTo;  // zero: the blast keeps the identity
        CVector3 expected;
    } cases[] = {
        {"through Launch", false, 0, {0, 0, 0}, {0, 0, 1}},
        {"from the source", true, 0, {0, 0, 0}, {0, 0, 1}},
        {"the blast's turn ignored", false, 0, {1, 0, 0}, {0, 0, 1}},
        {"turned with the blast", false, CKExplosionFxData::kDebrisRelative, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        ExplosionDataSpec data;
        data.flags = c.flags;
        ExplosionSubEffectSpec debris;
        debris.kind = 1, debris.count = 3, debris.speed = 5.0f, debris.direction = {0.0f, 0.0f, 2.0f};
        data.subEffects = {debris};
        ASSERT_NO_FATAL_FAILURE(Build(data, {{1, REF_PROJECTILES}}));
        // The recorder keeps its launches from one case to the next, so the count of 3 only holds
        // after clearing.
        m_Projectiles.m_Launches.clear();
        CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
        ASSERT_NE(pBlast, nullptr);
        // Only x is looked at, so a new case has to turn to a direction with an x other than zero,
        // or the turn is left out.
        if (c.turnTo.x != 0.0f) pBlast->SetDirection(&c.turnTo, Key());
        // Only the address matters: it must arrive at each launch unchanged.
        int iArgument = 0;
        pBlast->Explode(Key(), &iArgument, c.source ? &m_Instigator : nullptr);
        ASSERT_EQ(m_Projectiles.m_Launches.size(), 3u) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            const testdata::RecordingProjectiles::Shot& launch = m_Projectiles.m_Launches[i];
            const std::string what = std::string(c.what) + " #" + std::to_string(i);
            // Each piece starts 0.1 higher than the one before, the first already above the blast:
            // 2.1, 2.2 and 2.3 for a blast at y = 2.
            ExpectNear(launch.start, {1.0f, 2.0f + 0.1f * float(i + 1), 3.0f}, what);
            ExpectNear(launch.direction, c.expected, what);
            EXPECT_FLOAT_EQ(launch.speed, 5.0f) << what;
            EXPECT_EQ(launch.owner, Key()) << what;
            EXPECT_EQ(launch.argument, &iArgument) << what;
            EXPECT_EQ(launch.source, c.source ? &m_Instigator : nullptr) << what;
        }
        pBlast->Stop(Key());
    }
}

TEST_F(ExplosionTest, DebrisSpreadsWithinItsVariationsAndAnAccessorWithoutTypeThrowsNothing) {
    ExplosionDataSpec data;
    ExplosionSubEffectSpec debris;
    // Speeds of 5 with a variation of 1 lie between 4 and 6, the bounds checked below.
    debris.kind = 1, debris.count = 20, debris.speed = 5.0f, debris.speedVariation = 1.0f;
    debris.direction = {0.0f, 1.0f, 0.0f}, debris.directionVariation = {0.5f, 0.0f, 0.5f};
    data.subEffects = {debris};
    ASSERT_NO_FATAL_FAILURE(Build(data, {{1, REF_PROJECTILES}}));
    CKExplosionNodeFx* pBlast = Borrow({0.0f, 0.0f, 0.0f});
    ASSERT_NE(pBlast, nullptr);
    pBlast->Explode(Key(), nullptr, nullptr);
    ASSERT_EQ(m_Projectiles.m_Launches.size(), 20u);
    // Starting from the opposite ends of the range of a unit vector's component, so that the first
    // piece replaces both.
    float fMinX = 1.0f, fMaxX = -1.0f;
    for (const testdata::RecordingProjectiles::Shot& launch : m_Projectiles.m_Launches) {
        const CVector3& d = launch.direction;
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f) << "a unit direction";
        // Before normalising, y is 1 and x lies within 0.5 either way. Normalising divides both by
        // the same length, so x / y gives back the original x, which d.x alone would not.
        EXPECT_LE(std::fabs(d.x / d.y), 0.5f + 1e-5f) << "within the variation";
        EXPECT_GE(launch.speed, 4.0f);
        EXPECT_LE(launch.speed, 6.0f);
        fMinX = std::min(fMinX, d.x), fMaxX = std::max(fMaxX, d.x);
    }
    // The spread is random, and twenty pieces make it very unlikely that they all lean to the same
    // side. A much smaller count would make this check unreliable.
    EXPECT_LT(fMinX, 0.0f) << "the pieces spread both ways";
    EXPECT_GT(fMaxX, 0.0f);
    pBlast->Stop(Key());

    m_Projectiles.m_Launches.clear();
    // The accessor is still there but has no projectile type to throw. The sub-effect must count
    // as fired all the same, or the blast would wait for it without end.
    m_Projectiles.m_bHoldsType = false;
    pBlast = Borrow({0.0f, 0.0f, 0.0f});
    ASSERT_NE(pBlast, nullptr);
    pBlast->Explode(Key(), nullptr, nullptr);
    EXPECT_TRUE(m_Projectiles.m_Launches.empty());
    EXPECT_EQ(FramesUntilIdle(pBlast, 0.25f, 10), 3) << "the sub-effect counts as fired";
}

TEST_F(ExplosionTest, ABurstEmitsThroughTheEntrysParticlesAccessorAtTheBlast) {
    particlestest::EmitterSetup setup;
    CKParticlesCpnt cpnt;
    cpnt.m_pNode = MakeNode(setup, 0);
    cpnt.CaptureDefaults();
    ExplosionDataSpec data;
    ExplosionSubEffectSpec burst;
    burst.kind = 0;
    data.subEffects = {burst};
    ASSERT_NO_FATAL_FAILURE(Build(data, {{0, REF_PARTICLES}}));
    m_Particles.m_pParticlesCpnt = &cpnt;
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    pBlast->Explode(Key(), nullptr, nullptr);
    // Fatal, because the next line reads the first request.
    ASSERT_EQ(cpnt.GetRequestCount(), 1u);
    const CKParticlesRequest& request = *cpnt.m_pRequests;
    ExpectNear(request.m_vPosition, {1.0f, 2.0f, 3.0f}, "at the blast");
    // The blast has not been turned, so its at row is still the z axis.
    ExpectNear(request.m_vDirection, {0.0f, 0.0f, 1.0f}, "along its at row");
    EXPECT_EQ(request.m_Params.m_ui32Flags, 511u);
    EXPECT_EQ(request.m_Params.m_i32ParticlesPerEmission, 12);
    pBlast->Stop(Key());

    // The component is local to this test, while the accessor belongs to the fixture and outlives
    // it. Clearing the pointer tries the empty accessor and also keeps the fixture from holding
    // the address of a dead object.
    m_Particles.m_pParticlesCpnt = nullptr;
    pBlast = Borrow({0.0f, 0.0f, 0.0f});
    ASSERT_NE(pBlast, nullptr);
    pBlast->Explode(Key(), nullptr, nullptr);
    // The one request is the first blast's, still queued because no frame has run; the second
    // blast must not add to it.
    EXPECT_EQ(cpnt.GetRequestCount(), 1u) << "an accessor naming nothing emits nothing";
    m_Particles.m_pParticlesCpnt = nullptr;
}

TEST_F(ExplosionTest, AShockWaveSubEffectPlaysAnUprightWaveAtTheBlastAndLetsItGo) {
    ExplosionDataSpec data;
    ExplosionSubEffectSpec wave;
    wave.kind = 2, wave.effect = REF_WAVE_DATA;
    data.subEffects = {wave};
    ASSERT_NO_FATAL_FAILURE(Build(data, {{2}}));
    // The value goes through the explosion data to the data of its shock wave sub-effect. The
    // answer tells whether there was one, which the second Build below checks with data that has
    // none.
    EXPECT_TRUE(m_Data.SetShockWaveValue(7));
    EXPECT_EQ(m_WaveData.m_i32SphereValue, 7) << "the first shock wave's data carries it";
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    pBlast->Explode(Key(), nullptr, nullptr);
    CKShockWaveNodeFx& played = m_aWaves[0];
    EXPECT_FALSE(played.IsIdle());
    EXPECT_FALSE(played.IsOwned()) << "triggered and given back";
    EXPECT_TRUE(played.GetFxFlags() & kFxActive);
    EXPECT_EQ(played.GetFxData(), &m_WaveData);
    ExpectNear(played.GetSceneNode()->GetModellingMatrix()->m_Pos, {1.0f, 2.0f, 3.0f}, "at the blast");
    Frame(0.25f);
    const CMatrix* pWave = played.GetSceneNode()->GetModellingMatrix();
    // The rows carry the size of the wave as their length: up has the height 2, and right has the
    // radius 1 + 0.25 * (3 - 1) = 1.5.
    ExpectNear(pWave->m_Up, {0.0f, 2.0f, 0.0f}, "the blast's up row: upright, the height curve's 2");
    ExpectNear(pWave->m_Right, {1.5f, 0.0f, 0.0f}, "a quarter of the way from radius 1 to 3");

    ExplosionDataSpec noWave;
    noWave.subEffects = {TestEffect(0.0f)};
    ASSERT_NO_FATAL_FAILURE(Build(noWave, {{4}}));
    EXPECT_FALSE(m_Data.SetShockWaveValue(3));
}

TEST_F(ExplosionTest, ASparkSubEffectPutsTheSparksWhereAndHowTheBlastStands) {
    CKSparkFxData sparks;
    // Makes the placement matrix that the blast writes into; this data was not loaded from a
    // record, so the test has to call it.
    sparks.AfterLoad(0);
    ASSERT_NE(sparks.m_pPlacement, nullptr);
    constexpr int32_t kSparksRef = 30;
    // Entered before Build, which loads the record naming this number. The number must differ from
    // those the fixture uses, or it would replace one of its objects.
    m_Resolver.m_Objects[kSparksRef] = &sparks;
    ExplosionDataSpec data;
    ExplosionSubEffectSpec spark;
    spark.kind = 3, spark.effect = kSparksRef, spark.delay = 0.25f;
    data.subEffects = {spark};
    ASSERT_NO_FATAL_FAILURE(Build(data, {{3}}));
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    const CVector3 along{1.0f, 0.0f, 0.0f};
    pBlast->SetDirection(&along, Key());
    pBlast->Explode(Key(), nullptr, nullptr);
    // Explode alone must not touch the placement: the sub-effect is due after 0.25 s, and the data
    // may be shared.
    ExpectNear(sparks.m_pPlacement->m_Pos, {0.0f, 0.0f, 0.0f}, "not before its delay");
    // No spark node in the pools: the placement is written, the play skipped.
    EXPECT_EQ(FramesUntilIdle(pBlast, 0.25f, 10), 3);
    ExpectNear(sparks.m_pPlacement->m_Pos, {1.0f, 2.0f, 3.0f}, "at the blast");
    ExpectNear(sparks.m_pPlacement->m_At, along, "turned as the blast");
    ExpectNear(sparks.m_pPlacement->m_Right, pBlast->GetMatrix()->m_Right, "every row");
    sparks.Release();
}

// ---------------------------------------------------------------- the owner key

TEST_F(ExplosionTest, OnlyTheOwnerPlacesConfiguresAndSetsItOff) {
    ASSERT_NO_FATAL_FAILURE(UseCollision());
    ASSERT_NO_FATAL_FAILURE(Build({}, {}));
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    // Its address serves as a key other than the owner's.
    int iStranger = 0;
    const CVector3 elsewhere{9.0f, 9.0f, 9.0f};
    CMatrix turned;
    turned.SetIdentity();
    turned.SetRotation(1, 1.0f);
    pBlast->SetPosition(&elsewhere, &iStranger);
    pBlast->SetTransform(&turned, &iStranger);
    pBlast->SetDirection(&elsewhere, &iStranger);
    pBlast->SetInstigator(&m_Instigator, &iStranger);
    pBlast->SetHitKind(7, &iStranger);
    pBlast->SetHitFlags(7, &iStranger);
    pBlast->Explode(&iStranger, nullptr, nullptr);
    EXPECT_FALSE(pBlast->GetFxFlags() & kFxActive);
    ExpectNear(pBlast->GetMatrix()->m_Pos, {1.0f, 2.0f, 3.0f}, "not moved");
    ExpectNear(pBlast->GetMatrix()->m_Right, {1.0f, 0.0f, 0.0f}, "not turned");
    EXPECT_EQ(pBlast->m_pInstigator, nullptr);
    EXPECT_EQ(pBlast->m_ui8HitKind, 0);
    EXPECT_EQ(pBlast->m_ui16HitFlags, 0);
    // The same matrix that was refused above, now with the right key, which shows that the key
    // made the difference and not the matrix.
    pBlast->SetTransform(&turned, Key());
    EXPECT_FLOAT_EQ(pBlast->GetMatrix()->m_Right.x, turned.m_Right.x) << "the owner's transform is taken whole";
    ExpectNear(pBlast->GetMatrix()->m_Pos, turned.m_Pos, "position too");
}

TEST_F(ExplosionTest, SetDirectionBuildsTheRowsAroundTheAtRow) {
    ASSERT_NO_FATAL_FAILURE(Build({}, {}));
    CKExplosionNodeFx* pBlast = Borrow({1.0f, 2.0f, 3.0f});
    ASSERT_NE(pBlast, nullptr);
    // At is the direction brought to length 1, right is square to it and to the reference axis,
    // and up is at cross right. For {2, 0, 0} that is y cross x = {0, 0, -1} for right, then {0,
    // 1, 0} for up. Straight down, y would be parallel to at and leave no right row, hence the
    // other reference.
    struct Case {
        CVector3 direction, at, right, up;
    } cases[] = {
        {{2, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, 3}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        // Nearly vertical: x takes the place of y as the reference.
        {{0, -5, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        pBlast->SetDirection(&c.direction, Key());
        const CMatrix* pMatrix = pBlast->GetMatrix();
        ExpectNear(pMatrix->m_At, c.at, "at");
        ExpectNear(pMatrix->m_Right, c.right, "right");
        ExpectNear(pMatrix->m_Up, c.up, "up");
        ExpectNear(pMatrix->m_Pos, {1.0f, 2.0f, 3.0f}, "the position stays");
        // The rows are written directly, so the marks for a special type or the identity must be
        // gone. That holds for {0, 0, 3} too, where the rows happen to be those of the identity.
        EXPECT_FALSE(pMatrix->m_ui32Flags & (CMatrix::kTypeMask | CMatrix::kFlagIdentity));
    }
}

// ---------------------------------------------------------------- scripts

TEST_F(ExplosionTest, ThePlayMessagesBlastAtABeaconOrAnObjectWithoutHurting) {
    ASSERT_NO_FATAL_FAILURE(UseCollision());
    ASSERT_NO_FATAL_FAILURE(Build({}, {}));
    // The message answers 0 here and also when a blast plays, so the tests read the outcome from
    // the blasts and not from the result.
    EXPECT_EQ(m_Data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_TRUE(m_aBlasts[0].IsIdle()) << "no beacon: consumed, nothing plays";

    CKMarkerBeacon beacon;
    beacon.m_afFirst[0] = 4.0f, beacon.m_afFirst[1] = 0.5f, beacon.m_afFirst[2] = -3.0f;
    // A quarter turn about y.
    beacon.m_afSecond[1] = 0.70710678f, beacon.m_afSecond[3] = 0.70710678f;
    CKObjectParam scriptedBeacon(&beacon);  // as a script sends it
    EXPECT_EQ(m_Data.HandleMessage(CKFxData::kMsgPlay, &scriptedBeacon), 0);
    CKExplosionNodeFx& atBeacon = m_aBlasts[0];
    EXPECT_TRUE(atBeacon.GetFxFlags() & kFxActive);
    EXPECT_FALSE(atBeacon.IsOwned()) << "set off and given back";
    ExpectNear(atBeacon.GetMatrix()->m_Pos, {4.0f, 0.5f, -3.0f}, "at the beacon");
    // A quarter turn about y carries the right row from the x axis onto the z axis. The absolute
    // value leaves open which way round it went.
    EXPECT_NEAR(std::fabs(atBeacon.GetMatrix()->m_Right.z), 1.0f, 1e-5f) << "turned as it is";
    EXPECT_EQ(atBeacon.m_pSphere, nullptr) << "no instigator on this path";

    CNode object;
    // The rows must be valid before the position is set, since the blast takes its place from this
    // matrix.
    object.GetWorldMatrix()->SetIdentity();
    object.GetWorldMatrix()->m_Pos = {5.0f, 6.0f, 7.0f};
    CKObjectParam scriptedObject(&object);  // as a script sends it
    EXPECT_EQ(m_Data.HandleMessage(CKExplosionFxData::kMsgPlayOnObject, &scriptedObject), 0);
    // The second blast of the pool, because the first is still playing: no frame has run since the
    // beacon's message.
    CKExplosionNodeFx& atObject = m_aBlasts[1];
    EXPECT_TRUE(atObject.GetFxFlags() & kFxActive);
    ExpectNear(atObject.GetMatrix()->m_Pos, {5.0f, 6.0f, 7.0f}, "at the object's node");
    EXPECT_EQ(atObject.m_pSphere, nullptr);
}

}  // namespace
}  // namespace blasttest
