// The particle-system node: bursts, emission points, visibility, pause levels, freezing,
// flushing, sizes and its level record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/RecordErrors.h"
#include "effects/ParticlesFixture.h"
#include "effects/ParticlesLoad.h"
#include "writers/effects/ParticleRecords.h"

using namespace particlestest;
using Node = CParticlesNodeFx;

namespace {

// Steps particle nodes built from an EmitterSetup, or loaded from a level record, and checks
// emission, ageing, drawing and sizes. Switches live in two places, the node's own flags and those
// of its emitter, and many checks look at both because they must change together. Emission shows
// in the live count, ageing in the first particle's age and drawing in the queued count. The
// default setup emits batches of 4 every 0.1 seconds, so tests that count particles over several
// steps use a long life to keep deaths out of the numbers. The record tests at the end load and
// save the node's fields directly.
constexpr uint32_t kRunning = Node::kOwnTimeStep | Node::kAlwaysUpdate;
constexpr uint32_t kUnseen = 0x30;  // culling mode 3: nothing is ever collected

class ParticlesNodeTest : public ParticlesFixture {};

// A burst is a single batch that switches itself off: the step that emits it clears kBurst and
// kEmitting on the node and the emit flag on the emitter. To emit again, a caller has to set the
// flags again.
TEST_F(ParticlesNodeTest, ABurstEmitsOnceAndSwitchesEmissionOff) {
    EmitterSetup setup;
    setup.life = 10.0f;
    Node* pNode = MakeNode(setup, kRunning);
    EXPECT_FALSE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterActive) << "loaded without Emitting: at rest";
    pNode->SetFlags(Node::kBurst);
    pNode->SetEmitting(true);
    Step(pNode, 0.033f);
    EXPECT_EQ(pNode->GetLiveCount(), 4u) << "one batch";
    EXPECT_FALSE(pNode->m_ui32Flags & (Node::kBurst | Node::kEmitting));
    EXPECT_FALSE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterEmit);
    EXPECT_EQ(pNode->GetStandard()->m_fNextEmissionTime, 0.0f) << "the emission timer is put back";
    // Twenty steps make 0.66 seconds, time for several more batches if emission were still on, and
    // far too short for a life of 10 seconds to end.
    for (int i = 0; i < 20; ++i) Step(pNode, 0.033f);
    EXPECT_EQ(pNode->GetLiveCount(), 4u) << "nothing more after the burst";
    EXPECT_GT(Queued(), 0u) << "the burst's particles are drawn";
}

// The list holds 64 points, and a further one is refused without touching those stored. With
// kPointsPerFrame the step empties the list when done, so a caller hands its points in again
// before each step.
TEST_F(ParticlesNodeTest, The65thPointIsRefusedAndPointsPerFrameDropsThemAfterTheStep) {
    EmitterSetup setup;
    setup.points = true;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting | Node::kPointsPerFrame);
    for (uint32_t i = 0; i < 64; ++i) {
        const CVector3 point{float(i), 0.0f, 0.0f};
        ASSERT_TRUE(pNode->AddEmissionPoint(&point, nullptr)) << i;
    }
    const CVector3 extra{99.0f, 0.0f, 0.0f};
    EXPECT_FALSE(pNode->AddEmissionPoint(&extra, nullptr));
    EXPECT_EQ(pNode->GetEmissionPointCount(), 64u);
    // Each point's x equals its index, so the last slot must still read 63; an overwrite would
    // show as 99.
    EXPECT_EQ(pNode->m_pPointList->m_aafPositions[63][0], 63.0f) << "the refused point wrote nothing";
    Step(pNode, 0.1f);
    EXPECT_EQ(pNode->GetEmissionPointCount(), 0u);
    // Emptying the list counts as a change to the points and raises the flag just as a new set
    // would.
    EXPECT_TRUE(pNode->m_ui32Flags & Node::kPointsChanged);
    EXPECT_TRUE(pNode->AddEmissionPoint(&extra, nullptr)) << "room again for the next frame";
}

// The list exists only when the emitter is set up for points. Adding must test for the null list
// and return false, leaving the count at 0.
TEST_F(ParticlesNodeTest, WithoutAPointListNoPointIsTaken) {
    Node* pNode = MakeNode(EmitterSetup{}, kRunning);
    EXPECT_EQ(pNode->m_pPointList, nullptr);
    const CVector3 point{1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(pNode->AddEmissionPoint(&point, nullptr));
    EXPECT_EQ(pNode->GetEmissionPointCount(), 0u);
}

// Without kCountPerPoint the batch size is a total shared among the points: 3 particles over 2
// points make 2 at one and 1 at the other.
TEST_F(ParticlesNodeTest, ParticlesLeaveFromThePointsHandedIn) {
    EmitterSetup setup;
    setup.points = true;
    setup.life = 10.0f;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting, 3);
    const CVector3 points[2] = {{10.0f, 0.0f, 0.0f}, {-10.0f, 5.0f, 0.0f}};
    for (const CVector3& point : points) ASSERT_TRUE(pNode->AddEmissionPoint(&point, nullptr));
    // At 0.05 seconds only the first batch is out, since the next is due 0.1 seconds later.
    Step(pNode, 0.05f);
    EXPECT_EQ(pNode->GetStandard()->m_i32ParticlesPerEmission, 3) << "particles per point, not times the points";
    ASSERT_EQ(pNode->GetLiveCount(), 3u);
    int aiAt[2] = {0, 0};
    for (uint32_t i = 0; i < pNode->GetLiveCount(); ++i) {
        const float* pf = pNode->m_pEmitter->m_pParticles[i].m_afPosition;
        for (int k = 0; k < 2; ++k)
            if (pf[0] == points[k].x && pf[1] == points[k].y && pf[2] == points[k].z) ++aiAt[k];
    }
    EXPECT_EQ(aiAt[0] + aiAt[1], 3) << "every particle at one of the points";
    EXPECT_GE(aiAt[0], 1);
    EXPECT_GE(aiAt[1], 1);
}

// With kCountPerPoint the batch grows with the list: 3 per point times 4 points is 12. The four
// points are identical and still count separately. Without kPointsPerFrame they also stay in the
// list after the step.
TEST_F(ParticlesNodeTest, CountPerPointMultipliesByThePoints) {
    EmitterSetup setup;
    setup.points = true;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting | Node::kCountPerPoint, 3);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pNode->AddEmissionPoint(&CVector3::Zero, nullptr));
    Step(pNode, 0.05f);
    EXPECT_EQ(pNode->GetStandard()->m_i32ParticlesPerEmission, 12);
    EXPECT_EQ(pNode->m_pPointList->m_ui32Count, 4u);
}

TEST_F(ParticlesNodeTest, AnUnseenNodeStepsOnceThenDoesNotAge) {
    EmitterSetup setup;
    setup.life = 10.0f;
    // kAlwaysUpdate is left out here, unlike in kRunning, so that being out of view can stop the
    // node.
    Node* pNode = MakeNode(setup, Node::kOwnTimeStep | Node::kEmitting | kUnseen);
    Step(pNode, 0.1f);
    ASSERT_GT(pNode->GetLiveCount(), 0u) << "the first step runs off screen";
    EXPECT_NE(pNode->m_ui16FrameStamp, 0u);
    const float fAge = AgeOfFirst(pNode);
    const uint32_t ui32Live = pNode->GetLiveCount();
    for (int i = 0; i < 5; ++i) Step(pNode, 0.1f);
    EXPECT_EQ(AgeOfFirst(pNode), fAge);
    // The live count stands still too: five skipped steps of 0.1 seconds would otherwise have
    // added new batches.
    EXPECT_EQ(pNode->GetLiveCount(), ui32Live);
    EXPECT_EQ(Queued(), 0u);
    pNode->m_ui32Flags &= ~kUnseen;  // in view again
    Step(pNode, 0.1f);
    // Only the current step is added, not the half second spent unseen. The node goes on from
    // where it stopped and does not catch up.
    EXPECT_FLOAT_EQ(AgeOfFirst(pNode), fAge + 0.1f);
    EXPECT_GT(Queued(), 0u);
}

// SUSPENDED and STOPPED halt a node unless it has kRunWhilePaused; PAUSED halts it in either case.
TEST_F(ParticlesNodeTest, PauseLevelsDecideWhetherParticlesAge) {
    struct Case {
        uint32_t m_ui32State;
        bool m_bRunWhilePaused;
        bool m_bAges;
    } cases[] = {
        {CKTimer::RUNNING, false, true},  {CKTimer::SUSPENDED, false, false}, {CKTimer::SUSPENDED, true, true},
        {CKTimer::STOPPED, false, false}, {CKTimer::STOPPED, true, true},     {CKTimer::PAUSED, true, false},
        {CKTimer::PAUSED, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pause level " << c.m_ui32State << ", run while paused " << c.m_bRunWhilePaused);
        EmitterSetup setup;
        setup.life = 10.0f;
        Node* pNode = MakeNode(setup, kRunning | Node::kEmitting | (c.m_bRunWhilePaused ? Node::kRunWhilePaused : 0));
        // A normal step first, so that there is a particle whose age can be compared.
        Step(pNode, 0.1f);
        ASSERT_GT(pNode->GetLiveCount(), 0u);
        const float fAge = AgeOfFirst(pNode);
        Step(pNode, 0.25f, c.m_ui32State);
        EXPECT_FLOAT_EQ(AgeOfFirst(pNode), c.m_bAges ? fAge + 0.25f : fAge);
    }
}

TEST_F(ParticlesNodeTest, ContinuousEmissionDoesNotDependOnTheFrameRate) {
    // 4 particles every 0.1 s living 1 s: about 40 alive; the two rates may differ by
    // the particles of one batch, born or dying across a frame boundary.
    uint32_t aui32Live[2];
    // A batch is due every 0.1 seconds, which is exactly 3 frames at 30 a second but 14.4 frames
    // at 144, so emission times fall between frames at the faster rate.
    const float afRates[2] = {30.0f, 144.0f};
    for (int r = 0; r < 2; ++r) {
        Node* pNode = MakeNode(EmitterSetup{}, kRunning | Node::kEmitting);
        // Three seconds, 90 or 432 frames, cover three full lifetimes, so births and deaths have
        // long been in balance when the particles are counted.
        const int iFrames = int(afRates[r] * 3.0f);
        for (int i = 0; i < iFrames; ++i) Step(pNode, 1.0f / afRates[r]);
        aui32Live[r] = pNode->GetLiveCount();
    }
    EXPECT_NEAR(double(aui32Live[0]), 40.0, 4.0);
    EXPECT_NEAR(double(aui32Live[0]), double(aui32Live[1]), 4.0);
}

// Hiding the node freezes it even though kAlwaysUpdate is set. Once shown, it ages by the new step
// alone; the frozen time is lost.
TEST_F(ParticlesNodeTest, AFrozenNodeNeitherStepsNorDrawsAndGoesOnWhenThawed) {
    EmitterSetup setup;
    setup.life = 10.0f;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting);
    Step(pNode, 0.1f);
    // The zero expected further down must stand for the frozen steps, not for what this first step
    // drew.
    Queued();
    const float fAge = AgeOfFirst(pNode);
    const uint32_t ui32Live = pNode->GetLiveCount();
    pNode->SetVisible(false);
    EXPECT_TRUE(pNode->IsFrozen());
    for (int i = 0; i < 3; ++i) Step(pNode, 0.1f);
    EXPECT_EQ(AgeOfFirst(pNode), fAge);
    EXPECT_EQ(pNode->GetLiveCount(), ui32Live);
    EXPECT_EQ(Queued(), 0u);
    pNode->SetVisible(true);
    Step(pNode, 0.1f);
    EXPECT_FLOAT_EQ(AgeOfFirst(pNode), fAge + 0.1f);
    EXPECT_GT(Queued(), 0u);
}

// Flush acts only when particles are alive. It then empties the emitter and its tank and turns
// emission off on both node and emitter, so a caller who wants more particles has to switch it on
// again afterwards.
TEST_F(ParticlesNodeTest, FlushEndsLiveParticlesAndDoesNothingWithoutThem) {
    EmitterSetup setup;
    setup.life = 3.0f;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting);
    pNode->Flush();
    EXPECT_TRUE(pNode->m_ui32Flags & Node::kEmitting) << "nothing alive: emission stays on";
    EXPECT_TRUE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterEmit);
    Step(pNode, 0.1f);
    ASSERT_GT(pNode->GetLiveCount(), 0u);
    pNode->Flush();
    EXPECT_EQ(pNode->GetLiveCount(), 0u);
    EXPECT_EQ(pNode->m_pEmitter->m_pTank->m_ui32Count, 0u);
    EXPECT_FALSE(pNode->m_ui32Flags & Node::kEmitting);
    EXPECT_FALSE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterEmit);
}

// Stopping emission and resting the emitter are two stages. The active flag has to outlast the
// emit flag, since the emitter still has to age the remaining particles; it drops once the last
// one has died.
TEST_F(ParticlesNodeTest, EmissionOffLetsParticlesDieThenTheEmitterRests) {
    EmitterSetup setup;
    setup.life = 0.5f;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting);
    Step(pNode, 0.1f);
    ASSERT_GT(pNode->GetLiveCount(), 0u);
    pNode->SetEmitting(false);
    EXPECT_TRUE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterActive) << "live particles finish their lives";
    // One second in all, twice the particle life, so even the youngest is gone.
    for (int i = 0; i < 10; ++i) Step(pNode, 0.1f);
    EXPECT_EQ(pNode->GetLiveCount(), 0u);
    EXPECT_FALSE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterActive);
}

// The interface has its own flag constants. Setting them here and reading the node's and emitter's
// flags afterwards shows that both sets mean the same bits or are translated correctly.
TEST_F(ParticlesNodeTest, TheInterfacesFlagAndEmitterSwitchesDriveTheNode) {
    // What a cinematic's particle bloc does through the gameplay interface: a burst, then
    // emission on, then off with the live particles left to finish.
    using PN = CKParticlesNodeInterface;
    EmitterSetup setup;
    setup.life = 10.0f;
    Node* pNode = MakeNode(setup, kRunning);
    CKParticlesNodeInterface* pSwitches = pNode;
    pSwitches->SetFlags(PN::kFlagEmitting | PN::kFlagBurst);
    pSwitches->SetEmitterFlags(PN::kEmitterActive | PN::kEmitterEmit, true);
    EXPECT_TRUE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterEmit);
    Step(pNode, 0.033f);
    EXPECT_EQ(pNode->GetLiveCount(), 4u) << "one batch";

    // The burst has cleared the emitting flags, so both the node's and the emitter's must be set
    // again before anything more comes out.
    pSwitches->SetFlags(PN::kFlagEmitting);
    pSwitches->SetEmitterFlags(PN::kEmitterActive | PN::kEmitterEmit, true);
    for (int i = 0; i < 5; ++i) Step(pNode, 0.1f);
    const uint32_t ui32Live = pNode->GetLiveCount();
    EXPECT_GT(ui32Live, 4u) << "emitting again";
    pSwitches->ClearFlags(PN::kFlagEmitting);
    // Only the emit flag is passed. Clearing the active flag as well would stop the live particles
    // instead of letting them finish.
    pSwitches->SetEmitterFlags(PN::kEmitterEmit, false);
    EXPECT_FALSE(pNode->m_ui32Flags & Node::kEmitting);
    EXPECT_TRUE(pNode->m_pEmitter->m_ui32Flags & kParticleEmitterActive) << "the live particles finish";
    for (int i = 0; i < 5; ++i) Step(pNode, 0.1f);
    EXPECT_EQ(pNode->GetLiveCount(), ui32Live) << "no new particle";
}

// The radius is half the diagonal of the largest particle: a size of 2 by 0 gives 0.5 * sqrt(4) =
// 1. SetSizePair refreshes it by itself, and the step then adds it to the sphere so that sprites
// reaching past their centres stay inside.
TEST_F(ParticlesNodeTest, TheStepWidensTheSphereByTheParticleRadius) {
    EmitterSetup setup;
    setup.sizes = true;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting);
    pNode->SetSizePair(1, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(pNode->m_fParticleRadius, 0.5f * std::sqrt(4.0f));
    Step(pNode, 0.1f);
    // Particles at the origin (no box, no speed): the sphere is the radius alone.
    EXPECT_FLOAT_EQ(pNode->GetParticleAtomic()->m_afBoundingSphere[3], 1.0f);
}

// Sizes can come from the size property, the size table or the tank's constant, and the largest
// half diagonal wins: 3 by 4 gives 2.5, 6 by 8 gives 5, and 0.6 by 0.8 gives 0.5. With none of
// them the radius is 0.
TEST_F(ParticlesNodeTest, TheParticleRadiusComesFromTheLargestSize) {
    struct Case {
        const char* m_szName;
        bool m_bSizes, m_bTank;
        uint32_t m_ui32Entries;
        float m_fRadius;
    } cases[] = {
        // start 3 x 4 with variation 0, end 1 x 1: 2.5; a table entry 6 x 8: 5
        {"sizes", true, false, 0, 2.5f},
        {"sizes and table", true, false, 1, 5.0f},
        {"tank only", false, true, 0, 0.5f * std::sqrt(0.36f + 0.64f)},
        {"nothing", false, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        EmitterSetup setup;
        setup.sizes = c.m_bSizes;
        setup.tank = c.m_bTank;
        setup.tableEntries = c.m_ui32Entries;
        Node* pNode = MakeNode(setup, kRunning);
        // These sizes are written straight into the emitter, past the node's setters, so the
        // stored radius is out of date until UpdateParticleRadius is called.
        if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(pNode->m_pEmitter)) {
            pSizes->m_afStart[0] = 3.0f, pSizes->m_afStart[1] = 4.0f;
            pSizes->m_afEnd[0] = pSizes->m_afEnd[1] = 1.0f;
        }
        uint32_t ui32Room = 0;
        if (ParticleSizeTable* pTable = ParticleEmitterSizeTable(pNode->m_pEmitter, &ui32Room)) {
            ASSERT_EQ(ui32Room, 1u);
            // The table has room for one entry; the count says how many are in use.
            pTable->m_ui32Count = 1;
            pTable->m_aEntries[0].m_afSize[0] = 6.0f, pTable->m_aEntries[0].m_afSize[1] = 8.0f;
        }
        if (c.m_bTank) pNode->SetEmitterSize(0.6f, 0.8f);
        pNode->UpdateParticleRadius();
        EXPECT_FLOAT_EQ(pNode->m_fParticleRadius, c.m_fRadius);
        // Without a size property there is no variation to read, and the getter falls back to 1.
        EXPECT_FLOAT_EQ(pNode->GetEndSizeVariationX(), c.m_bSizes ? 0.0f : 1.0f);
    }
}

// The size is held twice, as the node's default and in the tank, and the setter must keep the two
// equal.
TEST_F(ParticlesNodeTest, SetEmitterSizeWritesTheTankConstant) {
    EmitterSetup setup;
    setup.tank = true;
    Node* pNode = MakeNode(setup, kRunning);
    pNode->SetEmitterSize(0.7f, 0.9f);
    EXPECT_EQ(pNode->GetDefaultSizeWidth(), 0.7f);
    EXPECT_EQ(pNode->GetDefaultSizeHeight(), 0.9f);
    ASSERT_NE(pNode->m_pEmitter->m_pTank, nullptr);
    EXPECT_EQ(pNode->m_pEmitter->m_pTank->m_afSize[0], 0.7f);
    EXPECT_EQ(pNode->m_pEmitter->m_pTank->m_afSize[1], 0.9f);
}

// The node's velocity is its change of position over the step time: 1 unit in 0.1 seconds is 10
// per second, and the factor of 0.5 leaves 5. It is lent to the emitter's initial speed and
// direction for one step, then the old values return.
TEST_F(ParticlesNodeTest, ParticlesInheritTheNodesMotion) {
    EmitterSetup setup;
    setup.life = 10.0f;
    Node* pNode = MakeNode(setup, kRunning | Node::kEmitting | Node::kInheritMotion);
    pNode->m_fMotionFactor = 0.5f;
    // This step settles the position from which the next one measures the move.
    Step(pNode, 0.1f);
    const uint32_t ui32First = pNode->GetLiveCount();
    const CVector3 moved{1.0f, 0.0f, 0.0f};
    pNode->SetPosition(&moved);
    // The transform has to be brought up to date before the step, or the node would still seem to
    // stand at its old place.
    pNode->UpdateTransform(true);
    Step(pNode, 0.1f);
    ASSERT_GT(pNode->GetLiveCount(), ui32First);
    // Moving at 10 per second: the new particles leave at half of it.
    const float* pfVelocity = pNode->m_pEmitter->m_pParticles[pNode->GetLiveCount() - 1].m_afVelocity;
    EXPECT_NEAR(pfVelocity[0], 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pNode->GetStandard()->m_fInitSpeed, 0.0f) << "the patch lasts one step";
    EXPECT_FLOAT_EQ(pNode->GetStandard()->m_afInitDirection[1], 1.0f);
}

// ---------------------------------------------------------------- the level record

TEST_F(ParticlesNodeTest, TheRecordLoadsAndSavesItsFields) {
    testdata::ParticlesNodeSpec spec;
    spec.fogged = 1;
    spec.pointCount = 5;
    spec.particlesPerPoint = 7;
    spec.motionFactor = 0.25f;
    spec.excludedBones = {1, 2, 3, 4};
    spec.particleRadius = 1.5f;
    Node* pNode = new Node();
    m_Nodes.push_back(pNode);
    ASSERT_TRUE(LoadFrom(pNode, testdata::ParticlesNodeRecord(testdata::NodeSpec{}, spec)));
    EXPECT_EQ(pNode->m_bFogged, 1);
    EXPECT_EQ(pNode->m_ui8PointCount, 5);
    EXPECT_EQ(pNode->m_ui8ParticlesPerPoint, 7);
    EXPECT_EQ(pNode->GetBaseEmissionCount(), 7u);
    EXPECT_EQ(pNode->m_fMotionFactor, 0.25f);
    EXPECT_EQ(pNode->m_aui8ExcludedBones[3], 4);
    EXPECT_EQ(pNode->m_fParticleRadius, 1.5f);

    testdata::ByteWriter expected;
    testdata::WriteParticlesNodeFields(expected, spec);
    testdata::ByteWriter saved;
    {
        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(64, 64));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(stream.Open(&buffer, 0, 0));
        EXPECT_EQ(pNode->Save(&stream, 0), 1);
        stream.Close();
        // The bytes are copied out while the buffer still exists, as it ends with this block, and
        // after the stream has been closed.
        saved.bytes.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }
    EXPECT_EQ(saved.bytes, expected.bytes);
    EXPECT_TRUE(pNode->m_ui32Flags & Node::kPointsChanged);
}

// A count above the 64 points a list can hold is cut to 64, and the record still loads.
TEST_F(ParticlesNodeTest, APointCountPast64IsClamped) {
    testdata::ParticlesNodeSpec spec;
    spec.pointCount = 200;
    Node* pNode = new Node();
    m_Nodes.push_back(pNode);
    EXPECT_TRUE(LoadFrom(pNode, testdata::ParticlesNodeRecord(testdata::NodeSpec{}, spec))) << "the record reads on";
    EXPECT_EQ(pNode->m_ui8PointCount, 64);
    const CVector3 point{0, 0, 0};
    EXPECT_FALSE(pNode->AddEmissionPoint(&point, nullptr));
}

// The complete record is written first and its last 3 bytes are then dropped, so the reading fails
// near the end, after most fields have been read.
TEST_F(ParticlesNodeTest, ACutShortRecordIsRefusedNamingIt) {
    testdata::ParticlesNodeSpec spec;
    Node* pNode = new Node();
    m_Nodes.push_back(pNode);
    testdata::Record whole = testdata::ParticlesNodeRecord(testdata::NodeSpec{}, spec);
    testdata::Record cut = [whole](testdata::ByteWriter& a_Out) {
        whole(a_Out);
        a_Out.bytes.resize(a_Out.bytes.size() - 3);
    };
    // Cleared first, so that a message left by an earlier load cannot satisfy the check on the
    // text.
    ClearLastRecordError();
    EXPECT_FALSE(LoadFrom(pNode, cut));
    EXPECT_NE(std::string(LastRecordError()).find("particle node"), std::string::npos) << LastRecordError();
}

}  // namespace
