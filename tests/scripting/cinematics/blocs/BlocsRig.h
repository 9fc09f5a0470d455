#pragma once
// What the bloc tests share: a playing scene laid out by hand (GraphRig) with an overlay
// scene, a trigger service whose pool event lists take slices of, particle emitters and
// effect nodes that record what they are told, an effect service and a beacon service
// over them, and lightning data that a test puts under its identity (OverrideClass).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cameras/camera/CKCameraBase.h"
#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loading/CKBeaconSet.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/scene/CNode.h"
#include "scripting/cinematics/nodes/GraphRig.h"
#include "scripting/cinematics/scenes/CinematicFixture.h"
#include "support/core/EngineFixture.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "support/core/RecordingBeacons.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/RecordingEmitter.h"
#include "support/gameplay/RecordingFxData.h"
#include "support/gameplay/RecordingFxNode.h"
#include "support/gameplay/RecordingFxService.h"

namespace cinematictest {

// A particle node as the particle bloc reaches it: its flag word and its emitter record's.
class FakeEmitter : public testdata::RecordingEmitterOn<CNode> {
public:
    FakeEmitter() { m_bPointList = false; }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Notified;
};

// A pooled effect node that keeps the owner-key protocol: a node's own end leaves it idle
// and still reserved, as a scene-graph effect node does.
using FakeFxNode = testdata::RecordingFxNode;

// Lightning data as the bloc sees it; its record: node class (32 bits), variant (byte),
// flag byte. A node class of -1 refuses the record.
class TestLightningData : public testdata::RecordingFxData, public CKLightningFxDataInterface {
    K_DECLARE_CLASS_WITH(TestLightningData, RecordingFxData,
                         CKClassIdentity::Concrete(ClassIdCategory(CKLightningFxDataInterface::kClassId),
                                                   ClassIdIndex(CKLightningFxDataInterface::kClassId), "TestLightningData"))
public:
    void SetStartPoint(const CVector3& a_Point) override { m_Start = a_Point; }
    void SetEndPoint(const CVector3& a_Point) override { m_End = a_Point; }
    uint8_t GetLightningFlags() const override { return m_ui8Flags; }
    void SetLightningFlags(uint8_t a_ui8Flags) override { m_ui8Flags = a_ui8Flags; }
    int Load(CKStream* a_pStream, int a_iKind) override {
        if (a_iKind != 0) return 1;
        const int32_t i32Class = a_pStream->ReadI32();
        const uint8_t ui8Variant = a_pStream->ReadU8();
        const uint8_t ui8Flags = a_pStream->ReadU8();
        if (a_pStream->HasReadError() || i32Class == -1) return RefuseRecord(a_pStream, "test lightning data", "bad");
        m_i32NodeClass = i32Class, m_ui8Variant = ui8Variant, m_ui8Flags = ui8Flags;
        return 1;
    }
    int Save(CKStream* a_pStream, int a_iKind) override {
        if (a_iKind != 0) return 1;
        a_pStream->WriteI32(m_i32NodeClass);
        a_pStream->WriteU8(m_ui8Variant);
        a_pStream->WriteU8(m_ui8Flags);
        return 1;
    }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return 1;
    }
    int AfterLoad(int a_iKind) override {
        m_AfterLoads.push_back(a_iKind);
        return 1;
    }
    uint8_t m_ui8Flags = 0;
    CVector3 m_Start{0, 0, 0}, m_End{0, 0, 0};
    std::vector<int> m_Notified, m_AfterLoads;
};

// A camera that counts its rewinds and says when it has finished.
class TestCamera : public CKCameraBase {
    K_DECLARE_CLASS_WITH(TestCamera, CKCameraBase, CKClassIdentity::Concrete(7, 2463, "BlocTestCamera"))
public:
    void Activate(const CVector3*) override {}
    void Deactivate() override {}
    void Update(float) override {}
    bool IsFinished() override { return m_bFinished; }
    void Rewind() override { ++m_iRewinds; }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return 1;
    }
    bool m_bFinished = false;
    int m_iRewinds = 0;
    std::vector<int> m_Notified;
};

class BlocsRig : public GraphRig {
protected:
    void SetUp() override {
        GraphRig::SetUp();
        m_pSaved2d = CKYellowPages::GetManager2d();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        m_pSavedFx = CKYellowPages::GetSrvFx();
        m_pSavedBeacons = CKYellowPages::GetSrvBeacon();
        CKYellowPages::SetManager2d(&m_2d);
        CKYellowPages::SetSrvTrigger(&m_Events);
        CKYellowPages::SetSrvFx(&m_Fx);
        CKYellowPages::SetSrvBeacon(&m_Beacons);
        m_Resolver.m_Objects[1] = &m_Scene;
    }
    void TearDown() override {
        GraphRig::TearDown();
        // The blocs go before the services they may hold and the classes they made.
        m_Nodes.clear();
        CKYellowPages::SetManager2d(m_pSaved2d);
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetSrvFx(m_pSavedFx);
        CKYellowPages::SetSrvBeacon(m_pSavedBeacons);
    }

    // One frame of a_fDt seconds through the scene, the unscaled time alike.
    void Run(float a_fDt) {
        Advance(a_fDt);
        m_Scene.Run(&m_Timer);
    }
    // One frame of the bloc alone.
    void Tick(CKCinematicNode* a_pNode, float a_fDt) {
        Advance(a_fDt);
        a_pNode->Update(&m_Timer);
    }
    void Advance(float a_fDt) {
        m_fNow += a_fDt;
        m_Timer.Set(m_fNow, a_fDt);
        m_Timer.m_afDelta[1] = a_fDt;
    }
    // A head whose scene is reference 1.
    static testdata::CinematicBlocHeadSpec Head(uint32_t a_ui32Flags = testdata::kNodeUpdated |
                                                                       testdata::kNodePropagates) {
        testdata::CinematicBlocHeadSpec head;
        head.scene = 1;
        head.flags = a_ui32Flags;
        return head;
    }

    Manager2d m_2d;
    testdata::RecordingTriggers m_Events{16};
    testdata::RecordingFxService m_Fx;
    testdata::RecordingBeacons m_Beacons;
    testdata::MapResolver m_Resolver;
    scenetest::TestTimer m_Timer;
    float m_fNow = 0.0f;

private:
    CKManager2dInterface* m_pSaved2d = nullptr;
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKService* m_pSavedFx = nullptr;
    CKSrvBeaconInterface* m_pSavedBeacons = nullptr;
};

}  // namespace cinematictest
