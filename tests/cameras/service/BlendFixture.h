#pragma once
// A camera service on the stack with two cameras the test places, a clock whose game time
// the test sets, and a game manager that answers the leader the test sets: enough for the
// service's transitions and filters, called one by one as its update calls them.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/math/CMatrix.h"
#include "core/math/CQuaternion.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "support/core/FakeManagers.h"

namespace blendtest {

// A camera that stays where the test puts it.
class TestCamera : public CKCameraBase {
public:
    uint32_t GetCategory() const override { return 7; }
    uint32_t GetClassIndex() const override { return 2047; }
    void Activate(const CVector3*) override {}
    void Deactivate() override {}
    void Update(float) override {}
    void GetHeightSpring(float* a_pfStiffness, float* a_pfDamping) override {
        *a_pfStiffness = m_fStiffness;
        *a_pfDamping = m_fDamping;
    }
    float GetClearance() override { return m_fClearance; }
    bool AllowsViewCorrection() override { return m_bAllowsCorrection; }

    float m_fStiffness = 0.0f;
    float m_fDamping = 0.0f;
    float m_fClearance = 0.0f;
    bool m_bAllowsCorrection = true;
};

// The frame record: the game's (scaled) channel and the unscaled one step apart.
class StepTimer : public CKTimer {
public:
    void Step(float a_fGame, float a_fUnscaled) {
        m_afDelta[0] = a_fGame;
        m_afDelta[1] = m_afDelta[2] = a_fUnscaled;
    }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

class LeaderGameManager : public testdata::FakeGameManager {
public:
    CKObject* GetCameraTarget() override { return m_pCameraTarget; }
    const CVector3* GetLeaderPosition() override { return m_bLeader ? &m_LeaderPosition : nullptr; }
    bool GetLeaderWantedDirection(CVector3* a_pOut) override {
        if (!m_bLeader) return false;
        *a_pOut = m_LeaderDirection;
        return true;
    }
    CKObject* m_pCameraTarget = nullptr;
    bool m_bLeader = true;
    CVector3 m_LeaderPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_LeaderDirection{0.0f, 0.0f, 1.0f};
};

// The view from the position toward the target, with the service's basis: right level,
// up from at x right.
inline void SetView(CKCameraView* a_pView, const CVector3& a_Position, const CVector3& a_Target) {
    a_pView->m_Position = a_Position;
    a_pView->m_Target = a_Target;
    CVector3 at;
    Vector3Subtract(&at, &a_Target, &a_Position);
    Vector3Normalize(&at);
    CVector3 right = std::fabs(at.y) < 0.9998477f ? CVector3{at.z, 0.0f, -at.x} : CVector3{at.y, -at.x, 0.0f};
    Vector3Normalize(&right);
    a_pView->m_At = at;
    a_pView->m_Right = right;
    Vector3Cross(&a_pView->m_Up, &at, &right);
}

inline CQuaternion OrientationOf(const CKCameraView& a_View) {
    const CMatrix frame = CKSrvCamera::FrameOfView(a_View);
    CQuaternion orientation;
    orientation.SetFromMatrixNormalized(&frame);
    return orientation;
}

inline testing::AssertionResult Near(const CVector3& a_Actual, const CVector3& a_Expected, float a_fTolerance = 1e-4f) {
    if (Distance(a_Actual, a_Expected) <= a_fTolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a_Actual.x << ", " << a_Actual.y << ", " << a_Actual.z << ") is not ("
                                       << a_Expected.x << ", " << a_Expected.y << ", " << a_Expected.z << ")";
}

class BlendFixture : public testing::Test {
protected:
    void SetUp() override {
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSavedClock = CKYellowPages::GetClock();
        CKYellowPages::SetGameManager(&m_Game);
        m_Clock.m_pTimer = &m_Timer;
        CKYellowPages::SetClock(&m_Clock);
    }
    void TearDown() override {
        m_Clock.m_pTimer = nullptr;
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetGameManager(m_pSavedGame);
    }

    CKSrvCamera& Service() { return m_Service; }

    // The output view at one place and the desired view at another, as a camera change
    // leaves them: the blend starts from the output.
    void StartBlend(const CVector3& a_From, const CVector3& a_FromTarget, const CVector3& a_To,
                    const CVector3& a_ToTarget, float a_fDuration, uint8_t a_ui8Curve) {
        CKSrvCamera& s = Service();
        SetView(&s.m_Output, a_From, a_FromTarget);
        SetView(&s.m_Desired, a_To, a_ToTarget);
        s.m_BlendStartPosition = a_From;
        s.m_BlendStartTarget = a_FromTarget;
        s.m_BlendStartOrientation = OrientationOf(s.m_Output);
        s.m_fBlendStartFieldOfView = s.m_Output.m_fFieldOfView;
        s.m_fBlendStartFarDistance = s.m_Output.m_fFarDistance;
        s.m_fBlendStartRoll = 0.0f;
        s.m_fBlendDuration = a_fDuration;
        s.m_fBlendElapsed = 0.0f;
        s.m_ui8BlendCurve = a_ui8Curve;
        s.m_pPreviousCamera = &m_Previous;
        s.m_pCurrentCamera = &m_Current;
        s.m_ui32Flags |= CKSrvCamera::kBlending;
        s.StartBlendSpeeds(false);
    }

    LeaderGameManager m_Game;
    CKGameManagerInterface* m_pSavedGame = nullptr;
    CKClock m_Clock;
    CKClock* m_pSavedClock = nullptr;
    StepTimer m_Timer;
    TestCamera m_Previous;
    TestCamera m_Current;
    CKSrvCamera m_Service;  // in the directory of managers while it lives
};

}  // namespace blendtest
