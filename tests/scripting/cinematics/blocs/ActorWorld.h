#pragma once
// What the actor and path bloc tests share: a playing scene with its cinematic service,
// an actor record whose hook the blocs move, a flat ground the collision service answers
// with, beacons the beacon service answers with, a trigger service that notes the event
// lists signalled, and the records of the blocs loaded through one table of references.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/CKBeaconSet.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "scripting/cinematics/CKCinematicBloc.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "writers/scripting/ActorBlocRecords.h"
#include "support/core/RecordingBeacons.h"
#include "support/core/RecordingTriggers.h"
#include "support/graphics/RecordingCollision.h"

namespace actorbloctest {

// The hook a scene's actor record names.
class Actor : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2047; }
};

// References 0 the scene, 1 the actor record; AddRef appends more. A bloc's head names
// both unless the test says otherwise.
class ActorWorld {
protected:
    ActorWorld() { m_Ground.SetGround(true); }
    static constexpr int32_t kSceneRef = 0;
    static constexpr int32_t kRecordRef = 1;

    void InstallWorld() {
        m_Scene.m_ui16State = CKCinematicScene::kStatePlaying;
        m_Record.m_pActor = &m_Actor;
        m_Actor.m_ui32Flags = CKEntity::kEnabledBit;
        m_Refs.m_Objects = {&m_Scene, &m_Record};
        m_pPreviousCollision = CKYellowPages::GetSrvCollision();
        m_pPreviousBeacons = CKYellowPages::GetSrvBeacon();
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvCollision(&m_Ground);
        CKYellowPages::SetSrvBeacon(&m_Beacons);
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        ClearLastRecordError();
    }
    void RemoveWorld() {
        CKYellowPages::SetSrvCollision(m_pPreviousCollision);
        CKYellowPages::SetSrvBeacon(m_pPreviousBeacons);
        CKYellowPages::SetSrvTrigger(m_pPreviousTriggers);
        m_Scene.m_pActiveList = nullptr;
        m_Actor.m_pNode = nullptr;
        ClearLastRecordError();
    }

    int32_t AddRef(CKObject* a_pObject) {
        m_Refs.m_Objects.push_back(a_pObject);
        return static_cast<int32_t>(m_Refs.m_Objects.size() - 1);
    }
    static testdata::CinematicBlocHeadSpec Head(uint32_t a_ui32Flags = testdata::kNodeUpdated |
                                                                      testdata::kNodePropagates) {
        testdata::CinematicBlocHeadSpec head;
        head.actor = kRecordRef;
        head.scene = kSceneRef;
        head.flags = a_ui32Flags;
        return head;
    }
    bool LoadInto(CKObject* a_pObject, const testdata::Record& a_Record) {
        return scenetest::LoadRecord(a_pObject, testdata::RecordData(a_Record), &m_Refs);
    }
    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        scenetest::TableWriter writer(m_Refs.m_Objects);
        return scenetest::SavedRecord(a_pObject, &writer);
    }
    // A refused load: false, with a text naming the record and the fault.
    void ExpectRefused(CKObject* a_pObject, std::vector<uint8_t> a_Bytes, const char* a_szRecord,
                       const char* a_szFault) {
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(a_pObject, a_Bytes, &m_Refs));
        const std::string text = LastRecordError();
        EXPECT_NE(text.find(a_szRecord), std::string::npos) << text;
        EXPECT_NE(text.find(a_szFault), std::string::npos) << text;
    }

    // One frame of the bloc, a_fDelta after the last.
    void Step(CKCinematicBloc* a_pBloc, float a_fDelta) {
        m_fNow += a_fDelta;
        m_Frame.Set(m_fNow, a_fDelta);
        a_pBloc->Update(&m_Frame);
    }
    static bool Finished(const CKCinematicNode* a_pNode) {
        return !a_pNode->IsActive() && (a_pNode->m_ui32Flags & CKCinematicNode::kFlagFinished);
    }
    CVector3 ActorPosition() const { return m_Actor.m_pNode->GetModellingMatrix()->m_Pos; }
    CVector3 ActorAt() const { return m_Actor.m_pNode->GetModellingMatrix()->m_At; }

    CKSrvCinematic m_Service;
    CKCinematicScene m_Scene;
    CKCinematicSceneData m_Record;
    Actor m_Actor;
    testdata::RecordingCollision m_Ground;
    testdata::RecordingBeacons m_Beacons;
    testdata::RecordingTriggers m_Triggers{32};
    testdata::TableResolver m_Refs;
    scenetest::TestTimer m_Frame;
    float m_fNow = 10.0f;

private:
    CKService* m_pPreviousCollision = nullptr;
    CKSrvBeaconInterface* m_pPreviousBeacons = nullptr;
    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
};

inline void ExpectNear(const CVector3& a_Actual, const CVector3& a_Expected, const char* a_szWhat,
                       float a_fTolerance = 1e-4f) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, a_fTolerance) << a_szWhat;
    EXPECT_NEAR(a_Actual.y, a_Expected.y, a_fTolerance) << a_szWhat;
    EXPECT_NEAR(a_Actual.z, a_Expected.z, a_fTolerance) << a_szWhat;
}

}  // namespace actorbloctest
