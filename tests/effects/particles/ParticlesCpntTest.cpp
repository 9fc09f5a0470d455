// The particle emitter component: its record, queued and immediate emissions, parameter
// records, defaults and the bounded queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "effects/ParticlesFixture.h"
#include "effects/ParticlesLoad.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "writers/effects/ParticleRecords.h"

using namespace particlestest;
using Node = CParticlesNodeFx;

namespace {

// Checks a particle emitter component against a real particle node. Emit puts a request in the
// component's queue, ProcessRequests hands one request per call to the node by moving it and
// raising its burst flag, and the node's step then makes the particles. A node with an emission
// point list takes another way: Emit gives it the point directly and queues nothing. Emit also
// returns the emitter to its captured defaults, so CaptureDefaults has to run after the record is
// loaded and before the first emission.
class ParticlesCpntTest : public ParticlesFixture {
protected:
    void TearDown() override {
        // The components go before the base teardown, so none of them outlives what the base
        // fixture takes down.
        for (CKParticlesCpnt* p : m_Cpnts) delete p;
        ParticlesFixture::TearDown();
    }
    CKParticlesCpnt* MakeCpnt(Node* a_pNode) {
        CKParticlesCpnt* pCpnt = new CKParticlesCpnt();
        // Stored before the load is checked, so the component is deleted at teardown even when
        // loading fails. The checks here are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        m_Cpnts.push_back(pCpnt);
        EXPECT_TRUE(LoadFrom(pCpnt, testdata::ParticlesCpntRecord(0), {a_pNode}));
        EXPECT_EQ(pCpnt->m_pNode, a_pNode);
        pCpnt->CaptureDefaults();
        return pCpnt;
    }
    // A node without a point list, bursting where it is put, its particles long-lived.
    Node* QueuedNode() {
        EmitterSetup setup;
        // Ten seconds against frames of 0.02 s: no particle dies during a test, so live counts add
        // up from burst to burst.
        setup.life = 10.0f;
        return MakeNode(setup, Node::kOwnTimeStep | Node::kAlwaysUpdate);
    }
    static CKParticlesParams Count(int32_t a_i32Count) {
        CKParticlesParams params;
        params.m_i32ParticlesPerEmission = a_i32Count;
        // The flag is what makes the count take effect; the other fields keep their initial values
        // and are not applied.
        params.m_ui32Flags = CKParticlesParams::kCount;
        return params;
    }
    // One frame as the effect service and the scene graph run it.
    void Frame(CKParticlesCpnt* a_pCpnt, Node* a_pNode) {
        // The request has to reach the node before the step, which turns the burst flag into
        // particles and clears it. In the other order each burst would appear one frame late.
        a_pCpnt->ProcessRequests();
        Step(a_pNode, 0.02f);
    }
    std::vector<CKParticlesCpnt*> m_Cpnts;
};

const CVector3& PositionOf(Node* a_pNode) { return a_pNode->GetModellingMatrix()->m_Pos; }

TEST_F(ParticlesCpntTest, TwoEmitsBurstOnTwoFramesNewestFirstEachWithItsParameters) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    const CVector3 first{1.0f, 0.0f, 0.0f}, second{0.0f, 0.0f, 2.0f};
    // Different counts tell the two bursts apart: 5 live after the first frame means the second
    // request ran first, and 5 + 2 = 7 after the next frame means the first request followed with
    // its own count.
    const CKParticlesParams two = Count(2), five = Count(5);
    pCpnt->Emit(&first, nullptr, &two);
    pCpnt->Emit(&second, nullptr, &five);
    EXPECT_EQ(pCpnt->GetRequestCount(), 2u);
    Frame(pCpnt, pNode);
    EXPECT_FALSE(VectorsDiffer(&PositionOf(pNode), &second));
    EXPECT_EQ(pNode->GetLiveCount(), 5u);
    EXPECT_FALSE(pNode->m_ui32Flags & Node::kBurst);
    Frame(pCpnt, pNode);
    EXPECT_FALSE(VectorsDiffer(&PositionOf(pNode), &first));
    EXPECT_EQ(pNode->GetLiveCount(), 7u);
    Frame(pCpnt, pNode);
    EXPECT_EQ(pNode->GetLiveCount(), 7u) << "no third burst";
    EXPECT_EQ(pCpnt->GetRequestCount(), 0u);
}

TEST_F(ParticlesCpntTest, TheParametersAreCopiedIntoTheRequest) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    CKParticlesParams params = Count(3);
    pCpnt->Emit(&CVector3::Zero, nullptr, &params);
    params.m_i32ParticlesPerEmission = 50;  // the caller reuses its record at once
    Frame(pCpnt, pNode);
    EXPECT_EQ(pNode->GetLiveCount(), 3u);
}

TEST_F(ParticlesCpntTest, Flag0x200AppliesNothing) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    CKParticlesParams params;
    // Each field gets a value the emitter does not start with, so a field applied by mistake
    // changes the compared bytes.
    params.m_i32ParticlesPerEmission = params.m_i32ParticlesPerEmissionVar = 99;
    params.m_vEmitterSize = params.m_vForce = params.m_vInitDirection = params.m_vInitDirectionVar = {9, 9, 9};
    params.m_fInitSpeed = params.m_fInitSpeedVar = params.m_fStartWidth = params.m_fStartHeight = 9.0f;
    params.m_ui32Flags = 0x200;
    std::vector<uint8_t> before(168);
    // A byte copy also catches a change in a field that this test does not name.
    std::memcpy(before.data(), pNode->GetStandard(), 168);
    pCpnt->ApplyParameters(&params);
    EXPECT_EQ(std::memcmp(before.data(), pNode->GetStandard(), 168), 0);
}

TEST_F(ParticlesCpntTest, EachFlagBitAppliesItsField) {
    struct Case {
        uint32_t m_ui32Flag;
        float ParticleStandardEmitter::*m_pfField;
        size_t m_Offset;
    };
    CKParticlesParams params;
    // The values run from 1 to 13 without a repeat, so a value that lands in the wrong field or
    // component is noticed.
    params.m_vEmitterSize = {1, 2, 3};
    params.m_vForce = {4, 5, 6};
    params.m_vInitDirection = {7, 8, 9};
    params.m_fInitSpeed = 10.0f;
    params.m_fInitSpeedVar = 11.0f;
    params.m_fStartWidth = 12.0f;
    params.m_fStartHeight = 13.0f;
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    const ParticleStandardEmitter* pStd = pNode->GetStandard();
    // Speed is set without its variation and without the direction, to show that neighbouring
    // fields do not come along with it.
    params.m_ui32Flags = CKParticlesParams::kEmitterSize | CKParticlesParams::kForce | CKParticlesParams::kSpeed;
    pCpnt->ApplyParameters(&params);
    EXPECT_EQ(pStd->m_afEmitterSize[2], 3.0f);
    EXPECT_EQ(pStd->m_afForce[1], 5.0f);
    EXPECT_EQ(pStd->m_fInitSpeed, 10.0f);
    EXPECT_EQ(pStd->m_afInitDirection[0], 0.0f) << "bit 3 was not set";
    EXPECT_EQ(pStd->m_fInitSpeedVar, 0.0f) << "bit 6 was not set";
    // Bit 7 without a size property: the default particle size only.
    params.m_ui32Flags = CKParticlesParams::kSizes;
    pCpnt->ApplyParameters(&params);
    EXPECT_EQ(pNode->GetDefaultSizeWidth(), 12.0f);
    EXPECT_EQ(pNode->GetDefaultSizeHeight(), 13.0f);
    // The next emission starts from the defaults again.
    pCpnt->Emit(&CVector3::Zero, nullptr, nullptr);
    // ProcessRequests has not run since, so it is Emit itself that restores the captured values:
    // speed from 10 to 0, force from 5 to 0, default width from 12 to 0.5.
    EXPECT_EQ(pStd->m_fInitSpeed, 0.0f);
    EXPECT_EQ(pStd->m_afForce[1], 0.0f);
    EXPECT_EQ(pNode->GetDefaultSizeWidth(), 0.5f);
}

TEST_F(ParticlesCpntTest, AZeroDirectionKeepsTheOrientationAndAnotherTurnsTheNode) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    const CVector3 axis{0.0f, 1.0f, 0.0f};
    // Turned by 30 degrees first, so that keeping the orientation can be told from resetting it to
    // identity.
    pNode->SetRotation(&axis, 30.0f);
    const CMatrix before = *pNode->GetModellingMatrix();
    const CVector3 place{3.0f, 0.0f, 0.0f};
    pCpnt->Emit(&place, &CVector3::Zero, nullptr);
    pCpnt->ProcessRequests();
    // A pointer to the node's live matrix, unlike the copy in before: the loop below reads each
    // new orientation through it.
    const CMatrix* pAfter = pNode->GetModellingMatrix();
    EXPECT_FALSE(VectorsDiffer(&pAfter->m_At, &before.m_At));
    EXPECT_FALSE(VectorsDiffer(&pAfter->m_Right, &before.m_Right));
    EXPECT_FALSE(VectorsDiffer(&pAfter->m_Pos, &place));
    // Straight up is parallel to the first hint: the second one serves.
    for (const CVector3& direction : {CVector3{1.0f, 0.0f, 0.0f}, CVector3{0.0f, 1.0f, 0.0f}}) {
        pCpnt->Emit(&place, &direction, nullptr);
        pCpnt->ProcessRequests();
        EXPECT_NEAR(pAfter->m_At.x, direction.x, 1e-5f);
        EXPECT_NEAR(pAfter->m_At.y, direction.y, 1e-5f);
        EXPECT_NEAR(pAfter->m_At.z, direction.z, 1e-5f);
    }
}

TEST_F(ParticlesCpntTest, ANodeWithAPointListEmitsAtOnceAtThePoint) {
    EmitterSetup setup;
    setup.points = true;
    setup.life = 10.0f;
    Node* pNode = MakeNode(setup, Node::kOwnTimeStep, 2);
    const CVector3 away{5.0f, 5.0f, 5.0f};
    // Moved away and frozen beforehand, so the checks after Emit show that it resets the position
    // and thaws the node.
    pNode->SetPosition(&away);
    pNode->SetFrozen(true);
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    const CVector3 place{4.0f, 1.0f, -2.0f};
    pCpnt->Emit(&place, nullptr, nullptr);
    EXPECT_EQ(pCpnt->GetRequestCount(), 0u) << "nothing queued";
    EXPECT_EQ(pNode->GetEmissionPointCount(), 1u);
    EXPECT_TRUE(pNode->m_ui32Flags & Node::kEmitting);
    EXPECT_FALSE(pNode->IsFrozen());
    EXPECT_FALSE(VectorsDiffer(&PositionOf(pNode), &CVector3::Zero)) << "points are world positions";
    Frame(pCpnt, pNode);
    // An ASSERT, because the next line reads particle 0. One point yields the two particles asked
    // for in MakeNode.
    ASSERT_EQ(pNode->GetLiveCount(), 2u);
    EXPECT_EQ(pNode->m_pEmitter->m_pParticles[0].m_afPosition[0], 4.0f);
    EXPECT_EQ(pNode->GetEmissionPointCount(), 0u) << "the component hands points in for one frame";
}

TEST_F(ParticlesCpntTest, AnIdleNodeWithoutPointsIsFrozen) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    pCpnt->ProcessRequests();
    // With an empty queue ProcessRequests freezes the node; a request handed over by a later call
    // thaws it again.
    EXPECT_TRUE(pNode->IsFrozen());
    pCpnt->Emit(&CVector3::Zero, nullptr, nullptr);
    pCpnt->ProcessRequests();
    EXPECT_FALSE(pNode->IsFrozen());
}

TEST_F(ParticlesCpntTest, AFullQueueDropsTheOldest) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    const uint32_t ui32Extra = 3;
    for (uint32_t i = 0; i < CKParticlesCpnt::kMaxRequests + ui32Extra; ++i) {
        // The x coordinate carries the index of the request, which later tells which one was
        // served.
        const CVector3 place{float(i), 0.0f, 0.0f};
        pCpnt->Emit(&place, nullptr, nullptr);
    }
    EXPECT_EQ(pCpnt->GetRequestCount(), CKParticlesCpnt::kMaxRequests);
    EXPECT_EQ(pCpnt->GetDroppedRequests(), ui32Extra);
    // No request has a negative x, so -1 cannot pass for a served one.
    float fLast = -1.0f;
    for (uint32_t i = 0; i < CKParticlesCpnt::kMaxRequests; ++i) {
        pCpnt->ProcessRequests();
        fLast = PositionOf(pNode).x;
    }
    // Requests 0, 1 and 2 were pushed out. The newest is served first, so the last one served is
    // the oldest survivor, at x 3.
    EXPECT_EQ(fLast, float(ui32Extra)) << "the first three were dropped";
    EXPECT_EQ(pCpnt->GetRequestCount(), 0u);
}

TEST_F(ParticlesCpntTest, ClearRequestsEmptiesTheQueue) {
    Node* pNode = QueuedNode();
    CKParticlesCpnt* pCpnt = MakeCpnt(pNode);
    for (int i = 0; i < 5; ++i) pCpnt->Emit(&CVector3::Zero, nullptr, nullptr);
    pCpnt->ClearRequests();
    EXPECT_EQ(pCpnt->GetRequestCount(), 0u);
    pCpnt->ProcessRequests();
    // ProcessRequests found nothing to hand over, so the burst flag was not raised.
    EXPECT_FALSE(pNode->m_ui32Flags & Node::kBurst);
}

TEST_F(ParticlesCpntTest, AReferenceToAnythingButAParticleNodeIsRefused) {
    // The reference resolves to an existing object of another class, so the refusal comes from the
    // type and not from a missing object.
    CParticleGeometry* pOther = MakeGeometry(MakeEmitter(EmitterSetup{}));
    CKParticlesCpnt* pCpnt = new CKParticlesCpnt();
    m_Cpnts.push_back(pCpnt);
    // Clears earlier messages, so the text checked below stems from this load.
    ClearLastRecordError();
    EXPECT_FALSE(LoadFrom(pCpnt, testdata::ParticlesCpntRecord(0), {pOther}));
    EXPECT_EQ(pCpnt->m_pNode, nullptr);
    EXPECT_NE(std::string(LastRecordError()).find("particle component"), std::string::npos) << LastRecordError();
    // Other load kinds read nothing.
    EXPECT_TRUE(LoadFrom(pCpnt, [](testdata::ByteWriter&) {}, {}, 1));
}

}  // namespace
