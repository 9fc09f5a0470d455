#pragma once
// What the follow tracks' tests share: a camera service on the stack, a game manager whose
// camera stick, camera target and leader the test sets, resampled splines made from
// polylines, and the camera block's loader check.
#include <gtest/gtest.h>

#include <vector>

#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "collision/paths/CKSpline4L.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "writers/cameras/FollowTrackRecords.h"
#include "writers/collision/PathRecords.h"
#include "support/core/FakeManagers.h"

namespace followtracktest {

// The game manager's camera axes (0 up, 1 down, 2 left, 3 right), inversions, camera
// target and the leader's facing, as the test sets them.
class StickGame : public testdata::FakeGameManager {
public:
    uint8_t GetCameraAxisValue(int a_iAxis) override { return a_iAxis >= 0 && a_iAxis < 4 ? m_aui8Axes[a_iAxis] : 0; }
    bool IsCameraHorizontalInverted() override { return m_bHorizontalInverted; }
    bool IsCameraVerticalInverted() override { return m_bVerticalInverted; }
    CKObject* GetCameraTarget() override { return m_pCameraTarget; }
    bool GetLeaderWantedDirection(CVector3* a_pOut) override {
        if (!m_bLeader) return false;
        *a_pOut = m_LeaderFacing;
        return true;
    }
    void ClearStick() { m_aui8Axes[0] = m_aui8Axes[1] = m_aui8Axes[2] = m_aui8Axes[3] = 0; }

    uint8_t m_aui8Axes[4] = {0, 0, 0, 0};
    bool m_bHorizontalInverted = false;
    bool m_bVerticalInverted = false;
    CKObject* m_pCameraTarget = nullptr;
    bool m_bLeader = false;
    CVector3 m_LeaderFacing{0.0f, 0.0f, 1.0f};
};

// The service and the game manager in the directory for the test's length.
class FollowTrackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_pSavedGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        m_Service.m_ui32Flags = CKSrvCamera::kCameraControl;
    }
    void TearDown() override { CKYellowPages::SetGameManager(m_pSavedGame); }

    void SetFollowed(const CVector3& a_Point) { m_Service.m_FollowedPoint = m_Service.m_RawFollowedPoint = a_Point; }

    CKSrvCamera m_Service;
    StickGame m_Game;
    CKGameManagerInterface* m_pSavedGame = nullptr;
};

// A resampled spline through the points, one sample per unit of length or so.
inline bool LoadSpline(CKSpline4L* a_pSpline, const std::vector<testdata::PathPoint>& a_Points, uint32_t a_ui32Samples) {
    testdata::TableResolver resolver;
    return scenetest::LoadRecord(a_pSpline,
                                 testdata::RecordData(testdata::Spline4LRecord(testdata::Spline4LAlong(a_Points, a_ui32Samples))),
                                 &resolver);
}

}  // namespace followtracktest
