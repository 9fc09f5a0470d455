// What the effect service asks of the particle components it drives, and the accessor
// that names one component.
#include <gtest/gtest.h>

#include <string>

#include "core/loading/RecordErrors.h"
#include "effects/FxTestClasses.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/SceneTestSupport.h"
#include "support/core/MapResolver.h"
#include "writers/effects/FxServiceRecords.h"

namespace srvfxparticlestest {

using namespace fxtest;

// A particle component that counts the service's calls.
class CTestParticlesCpnt : public CKParticlesCpnt {
    K_DECLARE_CLASS_WITH(CTestParticlesCpnt, CKParticlesCpnt, CKClassIdentity::Concrete(6, 2525, "CTestParticlesCpnt"))
public:
    // None of the three overrides calls its base class, so a service call leaves only a raised
    // counter and, for requests, a log line.
    void CaptureDefaults() override { ++m_iCaptures; }
    void ProcessRequests() override {
        ++m_iProcessed;
        // The log is optional. When it is set, the entry carries the component's name, so two
        // components writing to one log can be told apart.
        if (m_pLog) m_pLog->push_back(m_szName + " requests");
    }
    void ClearRequests() override { ++m_iCleared; }

    std::string m_szName = "cpnt";
    FxCallLog* m_pLog = nullptr;
    int m_iCaptures = 0, m_iProcessed = 0, m_iCleared = 0;
};

// Loads a service with one pooled node and two particle components, all members of the fixture.
// The tests can therefore compare the service's pointers with member addresses and read the call
// counters directly.
class SrvFxParticles : public testing::Test {
protected:
    // The values run 1 to 4 and are the numbers written into records; the resolver turns them back
    // into the objects registered in SetUp.
    enum Ref : int32_t { REF_NODE = 1, REF_CPNT_0, REF_CPNT_1, REF_DATA };
    void SetUp() override {
        ClearLastRecordError();
        m_Resolver.m_Objects[REF_NODE] = &m_Node;
        m_Resolver.m_Objects[REF_CPNT_0] = &m_Cpnts[0];
        m_Resolver.m_Objects[REF_CPNT_1] = &m_Cpnts[1];
        m_Resolver.m_Objects[REF_DATA] = &m_Data;
        m_Node.m_szName = "node";
        // The node and both components write to the same log, which is what makes the order
        // between nodes and components visible.
        m_Node.m_pLog = &m_Log;
        m_Cpnts[0].m_szName = "cpnt0";
        m_Cpnts[1].m_szName = "cpnt1";
        for (CTestParticlesCpnt& cpnt : m_Cpnts) cpnt.m_pLog = &m_Log;
        testdata::FxServiceSpec spec;
        spec.classes = {{CTestFxNodeA::kClassId, {{0, {REF_NODE}}}}};
        spec.particleCpnts = {REF_CPNT_0, REF_CPNT_1};
        // The order matters: loading fills the tables from the record, and AfterLoad then lays the
        // pooled nodes out and makes them idle, so that Play can find one.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, testdata::RecordData(testdata::FxServiceRecord(spec)), &m_Resolver))
            << LastRecordError();
        m_Service.AfterLoad(0);
    }
    void TearDown() override { ClearLastRecordError(); }
    // Runs one service update with a step of 0.02; the timer state decides whether anything is
    // driven.
    void Frame(uint32_t a_ui32State = CKTimer::RUNNING) {
        m_Timer.Set(0.0f, 0.02f, a_ui32State);
        m_Service.Update(&m_Timer);
    }

    CKSrvFx m_Service;
    CTestFxNodeA m_Node;
    CTestParticlesCpnt m_Cpnts[2];
    CTestFxData m_Data;
    testdata::MapResolver m_Resolver;
    scenetest::TestTimer m_Timer;
    FxCallLog m_Log;
};

TEST_F(SrvFxParticles, TheRecordListsTheComponents) {
    ASSERT_EQ(m_Service.m_i32ParticleCpntCount, 2);
    EXPECT_EQ(m_Service.m_ppParticleCpnts[0], &m_Cpnts[0]);
    EXPECT_EQ(m_Service.m_ppParticleCpnts[1], &m_Cpnts[1]);
}

TEST_F(SrvFxParticles, TheFrameRunsTheComponentsAfterTheNodes) {
    // Class A with variant 0 matches the only pool in the record, so Play has exactly one node to
    // take.
    CTestFxData data(CTestFxNodeA::kClassId, 0);
    m_Service.Play(&data, &data);
    Frame();
    // The whole log is compared. "node start" comes from Play, before the frame; the other three
    // entries come from the single Update, with the components in record order.
    EXPECT_EQ(m_Log, (FxCallLog{"node start", "node update", "cpnt0 requests", "cpnt1 requests"}));
}

TEST_F(SrvFxParticles, APausedFrameRunsNoComponent) {
    // No node is played here, so the counters show only what the timer state does to the
    // components.
    for (uint32_t ui32State : {uint32_t(CKTimer::SUSPENDED), uint32_t(CKTimer::STOPPED), uint32_t(CKTimer::PAUSED)}) Frame(ui32State);
    EXPECT_EQ(m_Cpnts[0].m_iProcessed, 0);
    EXPECT_EQ(m_Cpnts[1].m_iProcessed, 0);
}

TEST_F(SrvFxParticles, EachPhaseAsksTheComponentsWhatItShould) {
    // Holds a phase as a plain function pointer, which the captureless lambdas convert to, and the
    // calls each component should have seen after it.
    struct Case {
        const char* name;
        void (*phase)(CKSrvFx&);
        int captures, cleared;
    };
    const Case cases[] = {
        {"reset to initial", [](CKSrvFx& s) { s.ResetToInitial(); }, 1, 0},
        {"place from state", [](CKSrvFx& s) { s.PlaceFromState(); }, 0, 1},
        {"stop running", [](CKSrvFx& s) { s.StopRunning(); }, 0, 1},
        {"deactivation", [](CKSrvFx& s) { s.DeactivateIf(2); }, 0, 1},
        {"suspend", [](CKSrvFx& s) { s.Suspend(); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one service and its components, so both counters go back to 0 before
        // each phase. m_iProcessed is left alone: no phase may process requests, so it has to stay
        // 0 through the whole table.
        for (CTestParticlesCpnt& cpnt : m_Cpnts) cpnt.m_iCaptures = cpnt.m_iCleared = 0;
        c.phase(m_Service);
        for (const CTestParticlesCpnt& cpnt : m_Cpnts) {
            EXPECT_EQ(cpnt.m_iCaptures, c.captures);
            EXPECT_EQ(cpnt.m_iCleared, c.cleared);
            EXPECT_EQ(cpnt.m_iProcessed, 0);
        }
    }
}

// ---------------------------------------------------------------- the accessor

TEST_F(SrvFxParticles, TheAccessorNamesOneComponent) {
    CKSrvFxParticlesAccessor accessor;
    EXPECT_TRUE(accessor.IsKindOf(11276));
    EXPECT_TRUE(accessor.IsKindOf(7628));
    EXPECT_EQ(accessor.GetCategory(), 12u);
    EXPECT_EQ(accessor.GetClassIndex(), 176u);
    ASSERT_TRUE(scenetest::LoadRecord(&accessor, testdata::RecordData(testdata::FxParticlesAccessorRecord(REF_CPNT_1)),
                                      &m_Resolver))
        << LastRecordError();
    EXPECT_EQ(accessor.GetParticlesCpnt(), &m_Cpnts[1]);
    // Access hands the component out through the pointer it is given, and Leave takes a new one in
    // the same way. Both work on the base type CKObject, so Leave has to check what it receives.
    CKObject* pGot = nullptr;
    accessor.Access(&pGot);
    EXPECT_EQ(pGot, &m_Cpnts[1]);
    CKObject* pSet = &m_Cpnts[0];
    accessor.Leave(&pSet);
    EXPECT_EQ(accessor.GetParticlesCpnt(), &m_Cpnts[0]);
    CKObject* pWrong = &m_Node;
    // A wrong type is ignored rather than stored as null: the component set by the previous Leave
    // stays.
    accessor.Leave(&pWrong);
    EXPECT_EQ(accessor.GetParticlesCpnt(), &m_Cpnts[0]) << "only a particle component is taken";
    EXPECT_EQ(scenetest::SavedRecord(&accessor), std::vector<uint8_t>{}) << "it saves nothing of its own";
    // Release drops the accessor's reference only; the component is a fixture member and lives on.
    accessor.Release();
    EXPECT_EQ(accessor.GetParticlesCpnt(), nullptr);
}

TEST_F(SrvFxParticles, TheAccessorRefusesAReferenceToAnythingElse) {
    for (int32_t i32Ref : {int32_t(REF_NODE), int32_t(REF_DATA)}) {
        SCOPED_TRACE(i32Ref);
        ClearLastRecordError();
        CKSrvFxParticlesAccessor accessor;
        // Set before the load so that a refused record can be seen to leave the old component in
        // place, instead of clearing it.
        accessor.m_pParticlesCpnt = &m_Cpnts[0];
        EXPECT_FALSE(scenetest::LoadRecord(&accessor, testdata::RecordData(testdata::FxParticlesAccessorRecord(i32Ref)),
                                           &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find("K_Err: CKSrvFxParticlesAccessor record"), std::string::npos)
            << LastRecordError();
        EXPECT_EQ(accessor.GetParticlesCpnt(), &m_Cpnts[0]);
    }
    ClearLastRecordError();
    CKSrvFxParticlesAccessor accessor;
    // Two bytes are too few for the reference, so the load fails before anything is resolved.
    EXPECT_FALSE(scenetest::LoadRecord(&accessor, {0x01, 0x00}, &m_Resolver)) << "cut short";
    // A reference that names nothing is valid here and gives a null component, unlike a reference
    // to an object of the wrong type.
    EXPECT_TRUE(scenetest::LoadRecord(&accessor, testdata::RecordData(testdata::FxParticlesAccessorRecord(testdata::kNoRef)),
                                      &m_Resolver));
    EXPECT_EQ(accessor.GetParticlesCpnt(), nullptr);
}

}  // namespace srvfxparticlestest
