// The kit's standard emitter over time: emission by gaps, ageing under the force,
// expiry, point lists, sizes through life, repeatability by seed and the atomic's sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Steps an emitter through time by hand and checks the particles it leaves: how many live, where
// they are, how fast and how large. A test builds an Emitter, which makes the classes and fills in
// plain settings with a fixed seed, then overwrites the fields it is about before the first step.
// Run advances in equal steps, while direct ParticleEmitterStep calls give a first step of zero or
// an uneven one. Live and Particle read the state back.
struct Properties {
    bool sizes = false;
    bool points = false;
    uint32_t tableEntries = 0;
};

// Owns an emitter of a class with the standard property and those asked for.
class Emitter {
public:
    explicit Emitter(Properties a_Properties = {}) {
        // The two vectors run in parallel, an id and its byte size at the same index, so an entry
        // added to one needs its partner in the other. The comma in the lines below keeps both
        // pushes under their if.
        std::vector<uint32_t> ids{PARTICLE_PROP_EMITTER}, sizes{168};
        if (a_Properties.sizes) ids.push_back(PARTICLE_PROP_SIZE), sizes.push_back(32);
        if (a_Properties.points) ids.push_back(PARTICLE_PROP_ADV_POINTS), sizes.push_back(kParticlePointListSize);
        // The size grows with the entries asked for: one entry takes 4 + 24 = 28 bytes. With zero
        // the property is left out altogether.
        if (a_Properties.tableEntries)
            ids.push_back(PARTICLE_PROP_ADV_SIZES), sizes.push_back(4 + 24 * a_Properties.tableEntries);
        ParticlePropertyTable* pTable = ParticleTableCreate(0x61, uint32_t(ids.size()), ids.data(), sizes.data());
        ParticleClass* pEmitterClass = ParticleClassCreate(PARTICLE_CLASS_EMITTER, 0x61, pTable);
        ParticleClass* pParticleClass = ParticleClassCreate(PARTICLE_CLASS_PARTICLE, 0x62, pTable);
        // Released only after both classes have been created from it.
        ParticleTableRelease(pTable);
        m_pEmitter = ParticleEmitterCreate(pEmitterClass, pParticleClass);
        // Points at settings reached through the emitter, so the destructor destroys m_pEmitter
        // alone.
        m_pStd = ParticleEmitterStandard(m_pEmitter);
        m_pStd->m_ui32Seed = 3;
        m_pStd->m_ui32MaxCount = 256;
        m_pStd->m_i32ParticlesPerEmission = 1;
        m_pStd->m_fParticleLife = 1.0f;
        m_pStd->m_fEmissionGap = 0.1f;
        // Two separate switches: clearing emit lets the living particles age and expire, clearing
        // active stops ageing too.
        m_pEmitter->m_ui32Flags = kParticleEmitterActive | kParticleEmitterEmit;
    }
    ~Emitter() { ParticleEmitterDestroy(m_pEmitter); }
    // A copy would destroy the same emitter a second time.
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    void Run(float a_fSeconds, float a_fDelta) {
        // Rounded, not cut: a quotient such as 0.2 / 0.05 can land just under 4 in floating point
        // and would lose a step. A failed ASSERT leaves only Run, and the calling test goes on.
        for (int i = 0, n = int(std::lround(a_fSeconds / a_fDelta)); i < n; ++i) {
            ASSERT_TRUE(ParticleEmitterStep(m_pEmitter, a_fDelta));
        }
    }
    uint32_t Live() const { return ParticleEmitterLiveCount(m_pEmitter); }
    // The index must be below Live().
    const ParticleState& Particle(uint32_t a_ui32Index) const { return m_pEmitter->m_pParticles[a_ui32Index]; }

    ParticleEmitter* m_pEmitter;
    ParticleStandardEmitter* m_pStd;
};

TEST(ParticleEmitter, EmitsABatchEachGapAndEndsParticlesAtTheirLife) {
    Emitter e;
    e.m_pStd->m_i32ParticlesPerEmission = 3;
    e.m_pStd->m_fParticleLife = 0.35f;
    ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, 0.0f));
    EXPECT_EQ(e.Live(), 3u) << "the timer starts run out: the first batch at once";
    // Four steps of 0.05 s pass the gaps at 0.1 and 0.2, so 3 + 2 * 3 = 9, and none has reached
    // 0.35 s yet.
    e.Run(0.2f, 0.05f);
    EXPECT_EQ(e.Live(), 9u) << "two more gaps";
    e.Run(0.2f, 0.05f);
    // Born at 0, 0.1, 0.2, 0.3 and 0.4: the first batch is past 0.35 s.
    EXPECT_EQ(e.Live(), 12u);
    EXPECT_EQ(e.m_pEmitter->m_pTank->m_ui32Count, e.Live()) << "the tank holds the live particles";
    e.m_pEmitter->m_ui32Flags &= ~kParticleEmitterEmit;
    // 0.4 s is longer than the life of 0.35 s, so even the batch born last, at 0.4, runs out.
    e.Run(0.4f, 0.05f);
    EXPECT_EQ(e.Live(), 0u) << "without emit the last ones die out";
}

TEST(ParticleEmitter, AnInactiveEmitterDoesNotAge) {
    Emitter e;
    e.m_pStd->m_fParticleLife = 10.0f;
    ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, 0.0f));
    // Half a gap: the particle gets an age above zero and no second one is born.
    e.Run(0.05f, 0.05f);
    ASSERT_EQ(e.Live(), 1u);
    const float fAge = e.Particle(0).m_fAge;
    e.m_pEmitter->m_ui32Flags &= ~kParticleEmitterActive;
    // An active emitter would pass ten gaps in this second, so both the age and the count would
    // show a step that still did work.
    e.Run(1.0f, 0.1f);
    EXPECT_EQ(e.Particle(0).m_fAge, fAge);
    EXPECT_EQ(e.Live(), 1u);
}

TEST(ParticleEmitter, TheForceAcceleratesLiveParticles) {
    Emitter e;
    e.m_pStd->m_fEmissionGap = 100.0f;  // one particle
    e.m_pStd->m_fParticleLife = 10.0f;
    e.m_pStd->m_fInitSpeed = 2.0f;
    e.m_pStd->m_afInitDirection[0] = 1.0f;
    e.m_pStd->m_afForce[1] = -10.0f;
    ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, 0.0f));
    // Steps of 1 ms keep the integration close to the exact curve: x = 2 * 0.5 = 1, y = -10 * 0.5
    // * 0.5 / 2 = -1.25 and the speed along y is -10 * 0.5 = -5. A simple Euler step is off by
    // about 0.0025 in y, hence the wider tolerance there.
    e.Run(0.5f, 0.001f);
    ASSERT_EQ(e.Live(), 1u);
    EXPECT_NEAR(e.Particle(0).m_afPosition[0], 1.0f, 1e-3f);
    EXPECT_NEAR(e.Particle(0).m_afPosition[1], -1.25f, 0.01f);
    EXPECT_NEAR(e.Particle(0).m_afVelocity[1], -5.0f, 1e-3f);
}

TEST(ParticleEmitter, TheSameSeedGivesTheSameParticles) {
    auto positions = [](uint32_t a_ui32Seed) {
        // A new emitter for each call, so no random state carries over from the run before.
        Emitter e;
        e.m_pStd->m_ui32Seed = a_ui32Seed;
        e.m_pStd->m_afEmitterSize[0] = e.m_pStd->m_afEmitterSize[1] = e.m_pStd->m_afEmitterSize[2] = 4.0f;
        e.m_pStd->m_i32ParticlesPerEmission = 5;
        e.m_pStd->m_i32ParticlesPerEmissionVar = 2;
        e.m_pStd->m_fInitSpeed = 1.0f;
        e.m_pStd->m_afInitDirectionVar[0] = 1.0f;
        e.m_pStd->m_afInitDirection[1] = 1.0f;
        e.Run(0.5f, 0.05f);
        std::vector<float> out;
        for (uint32_t i = 0; i < e.Live(); ++i)
            out.insert(out.end(), e.Particle(i).m_afPosition, e.Particle(i).m_afPosition + 3);
        return out;
    };
    const std::vector<float> first = positions(9);
    // Two empty lists would compare equal and prove nothing.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(positions(9), first);
    EXPECT_NE(positions(10), first);
}

TEST(ParticleEmitter, ALongStepAgainstATinyGapStaysBounded) {
    Emitter e;
    e.m_pStd->m_fEmissionGap = 1e-6f;
    e.m_pStd->m_fParticleLife = 1e9f;
    e.m_pStd->m_i32ParticlesPerEmission = 10;
    // A thousand seconds hold about a billion gaps of ten particles each, and the life of 1e9 s
    // lets none expire to make room.
    ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, 1000.0f));
    EXPECT_EQ(e.Live(), 256u) << "no more than the maximum";
    // A timer above zero leaves no backlog of overdue batches for the next step.
    EXPECT_GT(e.m_pStd->m_fNextEmissionTime, 0.0f);
}

TEST(ParticleEmitter, PointsAreUsedInTurnWithTheirDirections) {
    Emitter e({false, true, 0});
    e.m_pStd->m_i32ParticlesPerEmission = 3;
    e.m_pStd->m_fInitSpeed = 1.0f;
    e.m_pStd->m_fParticleLife = 10.0f;
    ParticlePointList* pPoints = ParticleEmitterPointList(e.m_pEmitter);
    ASSERT_NE(pPoints, nullptr);
    // Three particles on two points take points 0, 1 and 0 again, which leaves the running index
    // at 1.
    pPoints->m_ui32Count = 2;
    const float aafAt[2][3] = {{5, 0, 0}, {0, 0, -5}};
    std::memcpy(pPoints->m_aafPositions, aafAt, sizeof(aafAt));
    pPoints->m_aafDirections[1][2] = -1.0f;  // the first point keeps the emitter's direction (none)
    ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, 0.0f));
    ASSERT_EQ(e.Live(), 3u);
    EXPECT_EQ(e.Particle(0).m_afPosition[0], 5.0f);
    EXPECT_EQ(e.Particle(1).m_afPosition[2], -5.0f);
    EXPECT_EQ(e.Particle(1).m_afVelocity[2], -1.0f);
    EXPECT_EQ(e.Particle(2).m_afPosition[0], 5.0f);
    EXPECT_EQ(pPoints->m_ui32Index, 1u) << "the running index goes on from where it stopped";
    pPoints->m_ui32Count = 200;  // a count past the list is clamped when the list is read
    // The list is fetched again because the clamp happens in this call, not when the count is
    // written.
    EXPECT_EQ(ParticleEmitterPointList(e.m_pEmitter)->m_ui32Count, kParticleMaxPoints);
}

TEST(ParticleEmitter, SizesGoFromStartThroughTheTableToEnd) {
    Emitter e({true, false, 1});
    // A gap far beyond the life keeps it to one particle, whose size is then the first in the
    // array.
    e.m_pStd->m_fEmissionGap = 100.0f;
    e.m_pStd->m_fParticleLife = 1.0f;
    ParticleSizeProperty* pSizes = ParticleEmitterSizes(e.m_pEmitter);
    pSizes->m_afStart[0] = pSizes->m_afStart[1] = 1.0f;
    pSizes->m_afEnd[0] = pSizes->m_afEnd[1] = 3.0f;
    uint32_t ui32Room = 0;
    ParticleSizeTable* pTable = ParticleEmitterSizeTable(e.m_pEmitter, &ui32Room);
    ASSERT_EQ(ui32Room, 1u);
    pTable->m_ui32Count = 1;
    pTable->m_aEntries[0].m_fTime = 0.5f;
    pTable->m_aEntries[0].m_afSize[0] = pTable->m_aEntries[0].m_afSize[1] = 9.0f;
    // With a life of 1 s the sizes run from 1 at 0 through 9 at 0.5 to 3 at 1. Age 0.25 is halfway
    // from 1 to 9, so 5; age 0.75 is halfway from 9 to 3, so 6.
    struct Case {
        float m_fAge, m_fSize;
    } cases[] = {{0.25f, 5.0f}, {0.5f, 9.0f}, {0.75f, 6.0f}};
    ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, 0.0f));
    float fAge = 0.0f;
    for (const Case& c : cases) {
        // The step takes a delta, so the age already reached is subtracted.
        ASSERT_TRUE(ParticleEmitterStep(e.m_pEmitter, c.m_fAge - fAge));
        fAge = c.m_fAge;
        const float* pfSize = reinterpret_cast<const float*>(e.m_pEmitter->m_pTank->m_apArrays[2]);
        EXPECT_NEAR(pfSize[0], c.m_fSize, 1e-4f) << "at age " << c.m_fAge;
    }
}

TEST(ParticleAtomic, TheStepMakesTheSphereHoldEveryParticle) {
    KitAtomic* pAtomic = KitAtomicCreate();
    auto* pRing = new ParticleEmitterRing;
    Emitter first, second;
    first.m_pStd->m_afPosition[0] = -4.0f;
    second.m_pStd->m_afPosition[0] = 6.0f;
    second.m_pStd->m_afEmitterSize[1] = 2.0f;
    ParticleRingAdd(pRing, first.m_pEmitter);
    ParticleRingAdd(pRing, second.m_pEmitter);
    // The emitters belong to the test: the slot frees the ring alone.
    pAtomic->m_Plugins.Set(kParticlePluginId, pRing, [](void* a_pRing) { delete static_cast<ParticleEmitterRing*>(a_pRing); });
    // A zero step is enough to give both emitters their first particle.
    ParticleAtomicStep(pAtomic, 0.0f);
    const float* pfSphere = pAtomic->m_afBoundingSphere;
    for (Emitter* pEmitter : {&first, &second})
        for (uint32_t i = 0; i < pEmitter->Live(); ++i) {
            const float* pf = pEmitter->Particle(i).m_afPosition;
            const float d = std::sqrt((pf[0] - pfSphere[0]) * (pf[0] - pfSphere[0]) + (pf[1] - pfSphere[1]) * (pf[1] - pfSphere[1]) +
                                      (pf[2] - pfSphere[2]) * (pf[2] - pfSphere[2]));
            EXPECT_LE(d, pfSphere[3] + 1e-5f);
        }
    // The centre lies midway between x = -4 and x = 6, and half that distance, 5, is the least
    // radius that reaches both.
    EXPECT_NEAR(pfSphere[0], 1.0f, 1e-5f);
    EXPECT_GE(pfSphere[3], 5.0f);
    // Runs while both emitters are still alive; they are destroyed when the test returns.
    KitAtomicDestroy(pAtomic);
}

}  // namespace
