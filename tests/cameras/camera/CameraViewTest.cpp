// The camera's view helpers: the half extents of its view and turning a frame toward a
// point; and the free camera's move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "cameras/camera/CKCamera.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/math/CMatrix.h"

namespace cameratest {
namespace {

constexpr float kTolerance = 1e-5f;

void ExpectVector(const CVector3& a_Actual, const CVector3& a_Expected, const char* a_szWhat) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, kTolerance) << a_szWhat;
    EXPECT_NEAR(a_Actual.y, a_Expected.y, kTolerance) << a_szWhat;
    EXPECT_NEAR(a_Actual.z, a_Expected.z, kTolerance) << a_szWhat;
}

// ---------------------------------------------------------------- half extents

TEST(CameraViewTest, HalfExtentsFollowTheFieldOfViewAsTheServicesFrustumDoes) {
    struct Case {
        float fieldOfView, distance, halfWidth, halfHeight;
    };
    const float t30 = std::tan(30.0f * 0.01745329f);
    const Case cases[] = {{90.0f, 1.0f, 1.0f, 0.75f},
                          {90.0f, 7.0f, 7.0f, 5.25f},
                          {60.0f, 2.0f, 2.0f * t30, 1.5f * t30},
                          {60.0f, 0.0f, 0.0f, 0.0f}};
    CKCamera camera;
    // Without a service, then with one whose aspect factor widens the view as its planes do.
    for (bool bService : {false, true}) {
        std::unique_ptr<CKSrvCamera> pService(bService ? new CKSrvCamera : nullptr);
        const float fAspect = pService ? pService->GetAspectFactor() : 1.0f;
        for (const Case& c : cases) {
            camera.m_fFieldOfView = c.fieldOfView;
            float fHalfWidth = -1.0f, fHalfHeight = -1.0f;
            camera.GetViewHalfExtents(c.distance, &fHalfWidth, &fHalfHeight);
            EXPECT_NEAR(fHalfWidth, c.halfWidth * fAspect, kTolerance) << c.fieldOfView << " at " << c.distance;
            EXPECT_NEAR(fHalfHeight, c.halfHeight, kTolerance) << c.fieldOfView << " at " << c.distance;
        }
    }
}

// ---------------------------------------------------------------- LookAt

CMatrix FrameAt(const CVector3& a_Position, const CVector3& a_Right) {
    CMatrix frame;
    frame.SetIdentity();
    frame.m_Pos = a_Position;
    frame.m_Right = a_Right;
    frame.m_ui32Flags = CMatrix::kTypeOrthonormal;
    return frame;
}

TEST(CameraViewTest, LookAtTurnsTheFrameWithTheVerticalPartOfTheHint) {
    struct Case {
        const char* name;
        CVector3 aim, hint, previousRight;
        CVector3 right, up, at;
    };
    const float r = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"level, up hint", {0, 0, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"only the hint's sign counts", {0, 0, 5}, {5, 0.2f, -3}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"a down hint turns the frame over", {0, 0, 5}, {0, -3, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {"looking down at 45 degrees", {4, -4, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {r, r, 0}, {r, -r, 0}},
        {"a hint without height keeps the right row",
         {0, 0, 5},
         {1, 0, 0},
         {0, 1, 0},
         {0, 1, 0},
         {-1, 0, 0},
         {0, 0, 1}},
        {"straight up keeps the right row", {0, 5, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        CMatrix frame = FrameAt({0, 0, 0}, c.previousRight);
        CKCameraBase::LookAt(c.aim, c.hint, &frame);
        ExpectVector(frame.m_Right, c.right, c.name);
        ExpectVector(frame.m_Up, c.up, c.name);
        ExpectVector(frame.m_At, c.at, c.name);
        EXPECT_EQ(frame.m_ui32Flags & CMatrix::kTypeMask, 0u) << c.name;
    }
}

TEST(CameraViewTest, LookAtWithinOneDegreeOfVerticalBuildsFromThePreviousRight) {
    // 0.6 degrees from straight up: the up hint would give a right row along -z.
    CMatrix frame = FrameAt({0, 0, 0}, {1, 0, 0});
    CKCameraBase::LookAt({0.05f, 5.0f, 0.0f}, {0, 1, 0}, &frame);
    EXPECT_NEAR(frame.m_Right.x, 1.0f, 1e-3f);
    EXPECT_NEAR(frame.m_Right.z, 0.0f, kTolerance);
    EXPECT_NEAR(frame.m_Up.z, -1.0f, 1e-3f);
    // 1.2 degrees from it the hint decides.
    frame = FrameAt({0, 0, 0}, {1, 0, 0});
    CKCameraBase::LookAt({0.1f, 4.7f, 0.0f}, {0, 1, 0}, &frame);
    EXPECT_NEAR(frame.m_Right.z, -1.0f, 1e-3f);
    EXPECT_NEAR(frame.m_Right.x, 0.0f, kTolerance);
}

TEST(CameraViewTest, LookAtThePositionItselfChangesNothing) {
    CMatrix frame = FrameAt({1, 2, 3}, {0, 0, 1});
    frame.m_Up = {0.5f, 0.5f, 0.0f};
    const CMatrix before = frame;
    CKCameraBase::LookAt({1, 2, 3}, {0, 1, 0}, &frame);
    EXPECT_EQ(std::memcmp(&frame, &before, sizeof(CMatrix)), 0);
}

// ---------------------------------------------------------------- the free camera's move

struct MoveCase {
    const char* name;
    CVector3 target;  // from the camera at the origin
    float duration, sideways, upward, forward;
    float dt;
    CVector3 moved;  // by how much position and target moved
};

TEST(CameraMoveTest, TheMoveFollowsTheViewFrame) {
    const float r = 1.0f / std::sqrt(2.0f);
    const MoveCase cases[] = {
        {"no duration, no move", {0, 0, 10}, 0.0f, 1.0f, 2.0f, 3.0f, 1.0f, {0, 0, 0}},
        {"forward, half way", {0, 0, 10}, 2.0f, 0.0f, 0.0f, 4.0f, 1.0f, {0, 0, 2}},
        {"upward", {0, 0, 10}, 1.0f, 0.0f, 2.0f, 0.0f, 1.0f, {0, 2, 0}},
        {"sideways, half way", {0, 0, 10}, 1.0f, 3.0f, 0.0f, 0.0f, 0.5f, {1.5f, 0, 0}},
        {"a frame longer than the move applies all of it", {0, 0, 10}, 0.5f, 0.0f, 0.0f, 4.0f, 2.0f, {0, 0, 4}},
        {"straight down: no side, no up", {0, -10, 0}, 1.0f, 3.0f, 2.0f, 1.0f, 1.0f, {0, -1, 0}},
        {"looking down at 45 degrees: side and up are not unit",
         {0, -5, 5},
         1.0f,
         1.0f,
         1.0f,
         0.0f,
         1.0f,
         {r, 0.5f, 0.5f}},
    };
    for (const MoveCase& c : cases) {
        CKCamera camera;
        camera.m_Position = {0, 0, 0};
        camera.m_Target = c.target;
        camera.m_fMoveDuration = c.duration;
        camera.m_fMoveSideways = c.sideways;
        camera.m_fMoveUpward = c.upward;
        camera.m_fMoveForward = c.forward;
        camera.Activate(nullptr);
        camera.Update(c.dt);
        ExpectVector(camera.m_Position, c.moved, c.name);
        CVector3 targetMove;
        Vector3Subtract(&targetMove, &camera.m_Target, &c.target);
        ExpectVector(targetMove, c.moved, c.name);
    }
}

TEST(CameraMoveTest, TheMoveStopsAtItsEndAndEveryActivationReplaysIt) {
    CKCamera camera;
    camera.m_Position = {1, 2, 3};
    camera.m_Target = {1, 2, 13};
    camera.m_fMoveDuration = 1.0f;
    camera.m_fMoveForward = 2.0f;
    for (int iRun = 0; iRun < 2; ++iRun) {
        camera.Activate(&camera.m_Target);  // the start offered is not taken
        ExpectVector(camera.m_Position, {1, 2, 3}, "activated");
        camera.Update(0.25f);
        ExpectVector(camera.m_Position, {1, 2, 3.5f}, "a quarter");
        camera.Update(0.75f);
        ExpectVector(camera.m_Position, {1, 2, 5}, "at its end");
        camera.Update(0.5f);
        ExpectVector(camera.m_Position, {1, 2, 5}, "stays at its end");
        ExpectVector(camera.m_Target, {1, 2, 15}, "the target moved with it");
        camera.Deactivate();
        ExpectVector(camera.m_Position, {1, 2, 3}, "back to the loaded view");
        ExpectVector(camera.m_Target, {1, 2, 13}, "back to the loaded view");
    }
    camera.SetPosition({0, 0, 0});
    camera.Deactivate();
    ExpectVector(camera.m_Position, {0, 0, 0}, "a new position is also where it goes back to");
}

}  // namespace
}  // namespace cameratest
