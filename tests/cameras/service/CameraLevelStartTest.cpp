// Where the view stands when a level starts: the spawn point's target and start position,
// the first sector camera, and the view written to the camera node and the volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/service/CameraServiceRig.h"
#include "collision/volumes/CKOBB.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "support/core/FakeManagers.h"

namespace cameralevelstarttest {

using cameratest::CameraServiceRig;
using cameratest::TestCamera;

// Spawn point whose answers the test sets. One flag governs both the start position and the
// beacon; the target is separate, so a test can withhold either.
class SpawnPoint : public CKGameSpawnPoint {
public:
    bool GetPosition(CVector3* a_pOut) const override {
        // The output stays unwritten here, so a caller may use it only after a true return.
        if (!m_bHasStart) return false;
        *a_pOut = m_Start;
        return true;
    }
    bool HasBeacon() const override { return m_bHasStart; }
    CKObject* GetCameraTarget() const override { return m_pTarget; }
    bool m_bHasStart = true;
    CVector3 m_Start{1, 2, 3};
    CKObject* m_pTarget = nullptr;
};

class SpawnGame : public testdata::FakeGameManager {
public:
    CKObject* GetCurrentSpawnPoint() override { return m_pSpawn; }
    CKObject* m_pSpawn = nullptr;
};

class CameraLevelStart : public testing::Test {
protected:
    void SetUp() override {
        // The game manager is reached through CKYellowPages, which outlives the fixture. The
        // previous one is kept so that TearDown can put it back before m_Game is destroyed.
        m_pPreviousGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        m_Game.m_pSpawn = &m_Spawn;
        // Two units of half length along z put the body's centre two units ahead of the view. From
        // y = 4 with a direction of y = -0.8, that centre lies at 4 - 1.6 = 2.4.
        m_Body.m_HalfExtents = CVector3{0.5f, 0.5f, 2.0f};
        CKSrvCamera& service = m_Rig.m_Service;
        service.m_pCameraNode = &m_CameraNode;
        service.m_pBodyVolume = &m_Body;
        service.m_pContactVolume = &m_Contact;
        service.m_pDefaultTarget = &m_DefaultTarget;
        // The two targets lie in different sectors: x = 5 falls in the box from 0 to 10, x = 25 in
        // the box from 20 to 30. The camera chosen therefore also shows which target was followed.
        cameratest::PlaceNode(m_SpawnTarget, {5, 0, 0});
        cameratest::PlaceNode(m_DefaultTarget, {25, 0, 0});
        m_pNear = m_Rig.AddCamera({5, 4, -3}, {5, 0, 0});
        m_pFar = m_Rig.AddCamera({25, 3, 4}, {25, 0, 0});
        m_Rig.AddSector({0, -10, -10}, {10, 10, 10}, {m_pNear});
        m_Rig.AddSector({20, -10, -10}, {30, 10, 10}, {m_pFar});
    }
    void TearDown() override { CKYellowPages::SetGameManager(m_pPreviousGame); }

    CameraServiceRig m_Rig;
    SpawnGame m_Game;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    SpawnPoint m_Spawn;
    CSGMovable m_SpawnTarget, m_DefaultTarget, m_CameraNode;
    CKOBB m_Body;
    CKOBB m_Contact;
    TestCamera* m_pNear = nullptr;
    TestCamera* m_pFar = nullptr;
};

TEST_F(CameraLevelStart, TheSpawnPointsTargetAndStartPlaceTheFirstCamera) {
    CKSrvCamera& service = m_Rig.m_Service;
    m_Spawn.m_pTarget = &m_SpawnTarget;
    // Set beforehand, so that finding it clear afterwards shows the level start cleared it.
    service.SetFlags(CKSrvCamera::kTestBlendAngle, true);
    service.AfterLevelLoad();
    EXPECT_EQ(service.GetCameraTarget(), &m_SpawnTarget);
    EXPECT_EQ(service.GetCurrentCamera(), m_pNear);
    EXPECT_TRUE(m_pNear->m_bStartGiven) << "it starts from the spawn point's start position";
    EXPECT_EQ(service.m_StartPosition.z, 3.0f);
    const uint32_t ui32Flags = service.GetFlags();
    EXPECT_FALSE(ui32Flags & CKSrvCamera::kStartPositionValid) << "used by the first camera";
    EXPECT_FALSE(ui32Flags & CKSrvCamera::kTestBlendAngle);
    EXPECT_TRUE(ui32Flags & CKSrvCamera::kCameraControl);
    EXPECT_EQ(service.m_Output.m_Position.y, 4.0f);
    EXPECT_EQ(service.m_ReferencePosition.y, 4.0f);

    // The node stands at the camera and looks at its target.
    CVector3 at{0, -4, 3};
    // From the camera at (5, 4, -3) to the target at (5, 0, 0) is (0, -4, 3), of length 5, so the
    // direction becomes (0, -0.8, 0.6).
    Vector3Normalize(&at);
    const CMatrix* pMatrix = m_CameraNode.GetModellingMatrix();
    EXPECT_EQ(pMatrix->m_Pos.z, -3.0f);
    EXPECT_NEAR(pMatrix->m_At.y, at.y, 1e-5f);
    EXPECT_NEAR(pMatrix->m_At.z, at.z, 1e-5f);
    EXPECT_NEAR(service.m_ControlDirection.z, at.z, 1e-5f);
    // The body lies ahead of the view by half its length, the contact volume at the view.
    EXPECT_NEAR(m_Body.GetModellingMatrix()->m_Pos.y, 4.0f + 2.0f * at.y, 1e-5f);
    EXPECT_EQ(m_Contact.GetModellingMatrix()->m_Pos.z, -3.0f);
}

TEST_F(CameraLevelStart, WithoutASpawnTargetTheDefaultTargetIsFollowed) {
    CKSrvCamera& service = m_Rig.m_Service;
    // The spawn point's target is null as well, so it offers neither a node to follow nor a start
    // position.
    m_Spawn.m_bHasStart = false;
    service.AfterLevelLoad();
    EXPECT_EQ(service.GetCameraTarget(), &m_DefaultTarget);
    // The default target at x = 25 lies only in the second box, which holds just this camera.
    EXPECT_EQ(service.GetCurrentCamera(), m_pFar);
    EXPECT_FALSE(m_pFar->m_bStartGiven);
    EXPECT_EQ(m_Rig.Entered(service.m_pCurrentSector), 0) << "no enter events at level start";
}

}  // namespace cameralevelstarttest
