#pragma once
// What the tests of the tracks that follow the followed node share: a camera service on
// the stack with a followed scene node, a game manager whose camera actions the test
// sets, tracks that record the avoidance they ask for, and records written and read back
// with references as indexes into a table (the fog data is entry 0).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGLeaf.h"
#include "writers/cameras/TrackRecords.h"
#include "support/core/FakeManagers.h"

namespace tracktest {

// The camera actions 0 to 6 and the vertical inversion, as the test sets them.
class ActionGameManager : public testdata::FakeGameManager {
public:
    uint8_t GetCameraAxisValue(int a_iAxis) override { return a_iAxis >= 0 && a_iAxis < 7 ? m_aui8Actions[a_iAxis] : 0; }
    bool IsCameraVerticalInverted() override { return m_bVerticalInverted; }
    uint8_t m_aui8Actions[7] = {};
    bool m_bVerticalInverted = false;
};

// A track that records, in order, the avoidance its update asks for and the position
// each call was given.
template <class Track>
class Avoiding : public Track {
public:
    void AvoidWalls(float, const CVector3& a_Followed, CVector3& a_Position) override {
        m_Calls.push_back("walls");
        m_WallFollowed = a_Followed;
        m_Avoided = a_Position;
    }
    void AvoidGround(CVector3, CVector3& a_Position) override {
        m_Calls.push_back("ground");
        m_Avoided = a_Position;
    }
    std::vector<std::string> m_Calls;
    CVector3 m_WallFollowed{0.0f, 0.0f, 0.0f};
    CVector3 m_Avoided{0.0f, 0.0f, 0.0f};
};

// Only the camera block: what the base writes, ahead of each track's fields.
class BareCamera : public CKCameraBase {
public:
    uint32_t GetCategory() const override { return 7; }
    uint32_t GetClassIndex() const override { return 2047; }
    void Activate(const CVector3*) override {}
    void Deactivate() override {}
    void Update(float) override {}
};

inline void ExpectNear(const CVector3& a_Actual, const CVector3& a_Expected, float a_fTolerance = 1e-4f) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, a_fTolerance);
    EXPECT_NEAR(a_Actual.y, a_Expected.y, a_fTolerance);
    EXPECT_NEAR(a_Actual.z, a_Expected.z, a_fTolerance);
}

class FollowedTrackRig : public testing::Test {
protected:
    static constexpr int32_t kFogRef = 0;

    void SetUp() override {
        m_pPreviousGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        ClearLastRecordError();
        m_Service.m_ui32Flags = CKSrvCamera::kCameraControl;
        m_Table.push_back(&m_Fog);
        m_Resolver.m_Objects = m_Table;
    }
    void TearDown() override {
        CKYellowPages::SetGameManager(m_pPreviousGame);
        ClearLastRecordError();
    }

    // The followed node at a position, its at row along a_At; the service reads it.
    void Follow(const CVector3& a_Position, const CVector3& a_At = CVector3::ZAxis) {
        CMatrix frame;
        frame.SetIdentity();
        frame.m_At = a_At;
        Vector3Normalize(&frame.m_At);
        frame.m_Right = {frame.m_At.z, 0.0f, -frame.m_At.x};
        if (Vector3Normalize(&frame.m_Right) == 0.0f) frame.m_Right = CVector3::XAxis;
        Vector3Cross(&frame.m_Up, &frame.m_At, &frame.m_Right);
        frame.m_Pos = a_Position;
        frame.m_ui32Flags = CMatrix::kTypeOrthonormal;
        m_Node.SetMatrix(&frame);
        m_Node.UpdateWorldMatrix();
        m_Service.m_pFollowed = &m_Node;
        m_Service.m_FollowedPoint = m_Service.m_RawFollowedPoint = a_Position;
    }
    // The current view of the service, as the last frame wrote it.
    void View(const CVector3& a_Position, const CVector3& a_Target) {
        m_Service.m_Output.m_Position = a_Position;
        m_Service.m_Output.m_Target = a_Target;
    }
    void Press(int a_iAction, uint8_t a_ui8Value = 255) { m_Game.m_aui8Actions[a_iAction] = a_ui8Value; }
    void ReleaseAll() {
        for (uint8_t& ui8 : m_Game.m_aui8Actions) ui8 = 0;
    }

    // References: the table's indexes, with the fog data first; a test appends its own.
    int32_t Add(CKObject* a_pObject) {
        m_Table.push_back(a_pObject);
        m_Resolver.m_Objects = m_Table;
        return static_cast<int32_t>(m_Table.size() - 1);
    }
    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        scenetest::TableWriter writer(m_Table);
        return scenetest::SavedRecord(a_pObject, &writer);
    }
    bool Load(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes) {
        return scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver);
    }
    // A record of the camera block that the base saves, then the track's own fields.
    template <class Spec>
    std::vector<uint8_t> Record(const Spec& a_Spec, void (*a_pfnFields)(testdata::ByteWriter&, const Spec&)) {
        BareCamera bare;
        bare.m_pFogDatas = &m_Fog;
        testdata::ByteWriter out;
        out.Raw(Saved(&bare));
        a_pfnFields(out, a_Spec);
        return out.bytes;
    }
    // Saves a_From and loads the bytes into a_To; both records must be the same bytes.
    template <class Track>
    void RoundTrip(Track& a_From, Track& a_To) {
        a_From.m_pFogDatas = &m_Fog;
        const std::vector<uint8_t> bytes = Saved(&a_From);
        ASSERT_TRUE(Load(&a_To, bytes)) << LastRecordError();
        EXPECT_EQ(Saved(&a_To), bytes);
    }

    CKSrvCamera m_Service;
    CSGLeaf m_Node;
    ActionGameManager m_Game;
    CKCameraFogDatas m_Fog;
    std::vector<CKObject*> m_Table;
    scenetest::TableResolver m_Resolver;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
};

}  // namespace tracktest
