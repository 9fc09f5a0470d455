// How the camera service's update chooses the current camera: the sector that holds the
// followed object, enter and leave events, one-shot and timed sectors, the cut when the
// view would turn too far or cross a ground, an immediate switch of the followed object,
// and the objects that hold the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cameras/service/CameraServiceRig.h"
#include "collision/service/CollisionWorld.h"
#include "graphics/postfx/CLensFlareFx.h"

namespace camerachoicetest {

using cameratest::CameraServiceRig;
using cameratest::TestCamera;

// Exact in binary, so the equality checks on times hold, and long enough to show a running timer:
// one such frame would take a sector time of 0.75 down to 0.25.
constexpr float kFrame = 0.5f;
// A direction, not a point: Camera() adds it to the position to get the point looked at.
const CVector3 kAlongZ{0, 0, 1};

// Google Test builds a new fixture for each test, so sectors, sets and event counts start afresh
// in the rig. The order in which a test adds sectors matters, because the search meets overlapping
// ones in that order.
class CameraChoice : public testing::Test {
protected:
    CKSrvCamera& Service() { return m_Rig.m_Service; }
    // A camera at the point, looking along the direction.
    TestCamera* Camera(const CVector3& a_Position, const CVector3& a_Direction) {
        // The target lies one direction vector away, so the direction need not have unit length.
        CVector3 target;
        Vector3Add(&target, &a_Position, &a_Direction);
        return m_Rig.AddCamera(a_Position, target);
    }
    // A sector 10 wide in x starting at a_fX, tall and deep.
    CKCameraSector* Sector(float a_fX, std::vector<CKCameraBase*> a_Cameras, size_t a_uSet = 0) {
        // Sector(0) spans x 0 to 10 and Sector(20) spans 20 to 30, which leaves 10 to 20 outside
        // both. Two calls with the same a_fX and set give the same box, and then the order of
        // adding decides which is asked first.
        return m_Rig.AddSector({a_fX, -50, -50}, {a_fX + 10, 50, 50}, std::move(a_Cameras), a_uSet);
    }

    CameraServiceRig m_Rig;
};

TEST_F(CameraChoice, TheSectorThatHoldsTheTargetGivesTheCamera) {
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    TestCamera* pB = Camera({25, 2, -5}, kAlongZ);
    CKCameraSector* pSectorA = Sector(0, {pA});
    CKCameraSector* pSectorB = Sector(20, {pB});
    // Three different curves are used so that the checks can tell which sector's setting, entry or
    // exit, the service took.
    pSectorA->m_ui32EntryCurve = CKSrvCamera::kCurveCosine;
    pSectorB->m_ui32EntryCurve = CKSrvCamera::kCurveQuadratic;
    pSectorA->m_ui8TransitionFlags = CKCameraSector::kTransitionExitCurve;
    pSectorA->m_ui32ExitCurve = CKSrvCamera::kCurveSquareRoot;
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentSector, pSectorA);
    EXPECT_EQ(Service().m_pCurrentCamera, pA);
    // The pending camera is used up by the change within the same update.
    EXPECT_EQ(Service().m_pPendingCamera, nullptr);
    EXPECT_EQ(Service().m_ui8BlendCurve, CKSrvCamera::kCurveCosine);
    EXPECT_EQ(Service().m_fBlendDuration, 1.0f);
    EXPECT_EQ(m_Rig.Entered(pSectorA), 1);
    EXPECT_EQ(pA->m_Steps.size(), 1u) << "updated in the frame it became current";

    Service().UpdateView(kFrame);
    EXPECT_EQ(m_Rig.Entered(pSectorA), 1) << "entered once while it stays current";

    // At x 25 the target is outside A and inside B. A's exit curve wins over B's quadratic entry
    // curve because A carries the exit-curve flag.
    m_Rig.Follow({25, 0, 0});
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentSector, pSectorB);
    EXPECT_EQ(Service().m_pCurrentCamera, pB);
    EXPECT_EQ(Service().m_pPreviousCamera, pA);
    EXPECT_EQ(pA->m_iDeactivations, 1);
    EXPECT_EQ(Service().m_ui8BlendCurve, CKSrvCamera::kCurveSquareRoot) << "the sector left names the curve";
    EXPECT_EQ(m_Rig.Entered(pSectorB), 1);
    EXPECT_EQ(m_Rig.Left(pSectorA), 0) << "neither one-shot nor timed";
}

// The first sector that holds the target gives no camera; with no sector current the
// search goes on to the sectors with cameras, or leaves the view as it is.
TEST_F(CameraChoice, ComingFromNoSectorTheNextSectorThatGivesACameraIsTaken) {
    TestCamera* pNever = Camera({5, 2, -5}, kAlongZ);
    TestCamera* pGiven = Camera({6, 2, -5}, kAlongZ);
    // The three sectors share one box, so the target is in all of them and they are asked in this
    // order: one with no cameras, one that refuses its camera, one that gives.
    CKCameraSector* pEmpty = Sector(0, {});
    CKCameraSector* pRefusing = Sector(0, {pNever});
    pRefusing->m_ui8AngleClass = 11;  // no camera passes
    CKCameraSector* pGiving = Sector(0, {pGiven});
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentSector, pGiving);
    EXPECT_EQ(Service().m_pCurrentCamera, pGiven);
    EXPECT_EQ(m_Rig.Entered(pGiving), 1);
    EXPECT_EQ(m_Rig.Entered(pEmpty) + m_Rig.Entered(pRefusing), 0);

    // Only sectors that give none hold the target, and the current camera is none of
    // theirs (one an object asked for): frame after frame, they are asked and nothing changes.
    CameraServiceRig rig;
    // This camera belongs to no sector. Putting it straight into m_pCurrentCamera below skips the
    // change of camera, so no blend and no enter event come from it.
    TestCamera* pOwn = rig.AddCamera({0, 9, 0}, {0, 9, 1});
    TestCamera* pAsked = rig.AddCamera({5, 2, -5}, {5, 2, -4});
    CKCameraSector* pAlone = rig.AddSector({0, -50, -50}, {10, 50, 50}, {});
    CKCameraSector* pStillRefusing = rig.AddSector({0, -50, -50}, {10, 50, 50}, {pAsked});
    pStillRefusing->m_ui8AngleClass = 11;
    rig.Follow({5, 0, 0});
    rig.m_Service.m_pCurrentCamera = pOwn;
    for (int i = 0; i < 3; ++i) rig.m_Service.UpdateView(kFrame);
    EXPECT_EQ(rig.m_Service.m_pCurrentSector, nullptr);
    EXPECT_EQ(rig.m_Service.m_pCurrentCamera, pOwn);
    EXPECT_EQ(rig.m_Service.m_pPendingCamera, nullptr);
    EXPECT_EQ(rig.Entered(pAlone) + rig.Entered(pStillRefusing), 0);
    // A refused camera is still activated when its sector is asked, so three frames give three
    // activations although it does not become current.
    EXPECT_EQ(pAsked->m_iActivations, 3) << "asked once a frame";
}

TEST_F(CameraChoice, ASectorWhoseCameraIsCurrentOnlyBecomesTheCurrentSector) {
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    CKCameraSector* pSector = Sector(0, {pA});
    // Set directly, without a change, so the activation count is still 0 and an activation by the
    // sector search would show up below.
    Service().m_pCurrentCamera = pA;
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentSector, pSector);
    EXPECT_EQ(Service().m_pCurrentCamera, pA);
    EXPECT_FALSE(Service().GetFlags() & CKSrvCamera::kBlending) << "no blend starts";
    EXPECT_EQ(pA->m_iActivations, 0) << "the current camera is not activated again";
    EXPECT_EQ(pA->m_iDeactivations, 0);
}

TEST_F(CameraChoice, WhileAnObjectHoldsTheCameraNoSectorIsEnteredAndNoTimerRuns) {
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    TestCamera* pHeld = Camera({0, 9, 0}, kAlongZ);
    CKCameraSector* pSector = Sector(0, {pA});
    // Longer than one frame of 0.5 and shorter than the three frames run under the holder, so a
    // timer that kept running would expire there.
    pSector->m_fActiveTime = 0.75f;
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    ASSERT_EQ(Service().m_pCurrentSector, pSector);
    // The frame that enters the sector loads the timer but takes nothing off it yet.
    ASSERT_EQ(Service().m_fSectorTimer, 0.75f);

    CSGMovable holder;
    ASSERT_TRUE(Service().AddHolder(&holder));
    // Zero blend time and no angle test: the request alone decides the camera while the holder is
    // registered.
    Service().RequestCamera(pHeld, 0.0f, CKSrvCamera::kCurveLinear, false);
    // Three frames make 1.5 s, twice the sector's 0.75 s.
    for (int i = 0; i < 3; ++i) Service().UpdateView(kFrame);
    // Holding clears the current sector without a leave event and without switching the sector
    // off.
    EXPECT_EQ(Service().m_pCurrentSector, nullptr);
    EXPECT_EQ(Service().m_pCurrentCamera, pHeld);
    EXPECT_EQ(Service().m_fSectorTimer, 0.75f) << "the timer does not run";
    EXPECT_EQ(m_Rig.Entered(pSector), 1);
    EXPECT_EQ(m_Rig.Left(pSector), 0);
    EXPECT_TRUE(pSector->IsActive());

    ASSERT_TRUE(Service().RemoveHolder(&holder));
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentSector, pSector) << "back under the sectors' choice";
    EXPECT_EQ(Service().m_pCurrentCamera, pA);
    // The hold had cleared the current sector, so coming back to the same one counts as a second
    // entry.
    EXPECT_EQ(m_Rig.Entered(pSector), 2);
}

TEST_F(CameraChoice, AOneShotSectorSwitchesItselfOffWhenLeft) {
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    TestCamera* pB = Camera({25, 2, -5}, kAlongZ);
    CKCameraSector* pOneShot = Sector(0, {pA});
    CKCameraSector* pOther = Sector(20, {pB});
    pOneShot->m_ui8Flags |= CKCameraSector::kFlagOneShot;
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    ASSERT_EQ(Service().m_pCurrentCamera, pA);

    // Moving from the first box into the second is what leaves the one-shot sector: it gets its
    // leave event and goes inactive in the same update that enters the other.
    m_Rig.Follow({25, 0, 0});
    Service().UpdateView(kFrame);
    EXPECT_EQ(m_Rig.Left(pOneShot), 1);
    EXPECT_FALSE(pOneShot->IsActive());
    EXPECT_EQ(Service().m_pCurrentSector, pOther);

    // The target is back in the spent sector's box, but an inactive sector is passed over. With no
    // sector found, the last camera stays.
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentCamera, pB) << "not found again";
    CKCameraSector* pFound = nullptr;
    // Asks the search directly, to show that the sector is not found at all rather than found and
    // then refused.
    EXPECT_FALSE(Service().FindCameraSector(&pFound, false, nullptr));

    Service().Restart(0);
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_pCurrentSector, pOneShot) << "a restart switches it on";
    EXPECT_EQ(Service().m_pCurrentCamera, pA);
    EXPECT_EQ(m_Rig.Left(pOther), 0);
}

TEST_F(CameraChoice, ATimedSectorSwitchesItselfOffItsTimeAfterItBecameCurrent) {
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    CKCameraSector* pTimed = Sector(0, {pA});
    pTimed->m_fActiveTime = 3.0f;
    m_Rig.Follow({5, 0, 0});
    // 3.0 s is seven and a half steps of 0.4 s, so the timer runs out in the middle of a frame and
    // rounding in the repeated subtraction cannot move the expiry to a neighbouring frame. The
    // first update loads 3.0 and takes nothing off.
    constexpr float kStep = 0.4f;
    Service().UpdateView(kStep);
    ASSERT_EQ(Service().m_pCurrentSector, pTimed);
    // Seven frames of 0.4 s leave 0.2 s; the eighth runs it out.
    for (int i = 0; i < 7; ++i) Service().UpdateView(kStep);
    EXPECT_TRUE(pTimed->IsActive());
    EXPECT_EQ(m_Rig.Left(pTimed), 0);
    Service().UpdateView(kStep);
    EXPECT_FALSE(pTimed->IsActive()) << "off while the target stays inside";
    EXPECT_EQ(m_Rig.Left(pTimed), 1);
    // Minus one marks that no sector timer is running, which keeps the next frame from sending the
    // leave event again.
    EXPECT_EQ(Service().m_fSectorTimer, -1.0f);
    Service().UpdateView(kFrame);
    EXPECT_EQ(m_Rig.Left(pTimed), 1) << "once";
    EXPECT_EQ(m_Rig.Entered(pTimed), 1);
}

// One turn from the output view, which looks along +z, to a camera looking along the direction,
// with the outcome expected from a limit of 0.5 rad.
struct AngleCutCase {
    const char* name;
    bool sectorTests;  // the sector has the angle-cut flag
    CVector3 direction;
    bool cut;
};

class CameraAngleCut : public CameraChoice, public testing::WithParamInterface<AngleCutCase> {};

// The view looks along +z; the maximum blend angle is 0.5 rad (about 29 degrees).
TEST_P(CameraAngleCut, ATurnWiderThanTheMaximumBlendAngleIsACut) {
    const AngleCutCase& c = GetParam();
    Service().m_fMaxBlendAngle = 0.5f;
    // The turn is measured from this output view, so it has to be set before the update. The
    // camera stands further along the same line, and only its direction differs between cases.
    m_Rig.SetOutput({5, 2, -10}, kAlongZ);
    TestCamera* pA = Camera({5, 2, -5}, c.direction);
    CKCameraSector* pSector = Sector(0, {pA});
    // A curve other than the cut, so that a replaced curve can be told from a kept one.
    pSector->m_ui32EntryCurve = CKSrvCamera::kCurveCosine;
    if (c.sectorTests) pSector->m_ui8TransitionFlags = CKCameraSector::kTransitionAngleCut;
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    ASSERT_EQ(Service().m_pCurrentCamera, pA);
    // A cut shows in two places: the curve becomes kCurveCut and the duration drops from 1 to 0.
    EXPECT_EQ(Service().m_ui8BlendCurve, c.cut ? CKSrvCamera::kCurveCut : CKSrvCamera::kCurveCosine);
    EXPECT_EQ(Service().m_fBlendDuration, c.cut ? 0.0f : 1.0f);
}

// Sideways is a turn of 1.57 rad, well over 0.5. The twenty-degree case also looks down: its level
// turn is atan(0.342 / 0.94), about 0.35 rad, while the full angle to +z is about 0.57 rad. It
// must blend, so only the level turn counts against the limit. The last case makes the sideways
// turn without the sector's flag and blends too.
INSTANTIATE_TEST_SUITE_P(
    Turns, CameraAngleCut,
    testing::Values(AngleCutCase{"sideways", true, {1, 0, 0}, true}, AngleCutCase{"behind", true, {0, 0, -1}, true},
                    AngleCutCase{"twenty_degrees", true, {0.342f, -0.5f, 0.94f}, false},
                    AngleCutCase{"sideways_without_the_flag", false, {1, 0, 0}, false}),
    [](const testing::TestParamInfo<AngleCutCase>& info) { return std::string(info.param.name); });

// No sector is added, so the request is the sole source of the camera, and its last argument takes
// the place of the sector's angle-cut flag.
TEST_F(CameraChoice, ARequestOutsideAnySectorTestsTheAngleWhenItAsksTo) {
    Service().m_fMaxBlendAngle = 0.5f;
    for (bool bTest : {true, false}) {
        // The first pass has moved the output view to the side camera, so it is turned back to +z;
        // otherwise the second pass would have no wide turn to judge.
        m_Rig.SetOutput({0, 2, -10}, kAlongZ);
        TestCamera* pSide = Camera({0, 2, -5}, {1, 0, 0});
        Service().RequestCamera(pSide, 2.0f, CKSrvCamera::kCurveQuadratic, bTest);
        Service().UpdateView(kFrame);
        ASSERT_EQ(Service().m_pCurrentCamera, pSide);
        // The same turn of 1.57 rad gives a cut when tested and keeps the requested 2 seconds when
        // not.
        EXPECT_EQ(Service().m_fBlendDuration, bTest ? 0.0f : 2.0f) << bTest;
        // The test flag holds for one change. Left set, it would turn a later request that asked
        // for no test into a cut.
        EXPECT_FALSE(Service().GetFlags() & CKSrvCamera::kTestBlendAngle) << "used up by the change";
    }
}

TEST_F(CameraChoice, AnImmediateSwitchTakesTheSectorCameraAtOnce) {
    TestCamera* pOld = Camera({0, 9, 0}, kAlongZ);
    TestCamera* pA = Camera({25, 2, -5}, kAlongZ);
    CKCameraSector* pSector = Sector(20, {pA});
    Service().m_pCurrentCamera = pOld;
    CSGMovable other;
    cameratest::PlaceNode(other, {25, 0, 0});

    // The arguments are the node to follow, the blend time and whether to search the sectors at
    // once. The checks below read the state before UpdateView has run.
    Service().SwitchCamera(&other, 0.0f, true);
    EXPECT_EQ(Service().GetCameraTarget(), &other);
    EXPECT_EQ(Service().m_pCurrentCamera, pA) << "no update needed";
    EXPECT_EQ(Service().m_pCurrentSector, pSector);
    // The same camera is both current and pending, so the next update changes from it to itself,
    // which restarts it with the new target.
    EXPECT_EQ(Service().m_pPendingCamera, pA) << "activated again with the new target";
    // The immediate switch replaces the old camera without deactivating it.
    EXPECT_EQ(pOld->m_iDeactivations, 0);
    EXPECT_EQ(m_Rig.Entered(pSector), 1);
    const uint32_t ui32Flags = Service().GetFlags();
    // A blend time of zero asks for a cut, and the flag waits for the next update to carry it out.
    EXPECT_TRUE(ui32Flags & CKSrvCamera::kCutPending);
    EXPECT_TRUE(ui32Flags & CKSrvCamera::kTestBlendAngle);
    EXPECT_EQ(Service().m_ui8TargetChanged, 1);

    // With a blend time the current camera restarts with the new target over that time.
    CSGMovable third;
    // Placed where the last node was, so the sector and camera stay the same and only the followed
    // object and the blend time differ.
    cameratest::PlaceNode(third, {25, 0, 0});
    Service().SwitchCamera(&third, 0.5f, true);
    EXPECT_EQ(Service().m_pCurrentCamera, pA);
    // The time is kept here until the update makes the change; then it becomes m_fBlendDuration.
    EXPECT_EQ(Service().m_fRequestedBlendTime, 0.5f);
    Service().UpdateView(kFrame);
    // The camera is deactivated once because it is replaced by itself, while it remains the
    // current one.
    EXPECT_EQ(pA->m_iDeactivations, 1);
    EXPECT_EQ(Service().m_pCurrentCamera, pA);
    EXPECT_EQ(Service().m_fBlendDuration, 0.5f);
    EXPECT_FALSE(Service().GetFlags() & CKSrvCamera::kCutPending) << "taken by the change";
}

TEST_F(CameraChoice, TheImmediateSearchFallsBackToSetZeroAndAlwaysEnds) {
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    Sector(0, {pA}, 0);
    // Set 1 holds the target twice, with cameras that never pass their angle class.
    TestCamera* pNever = Camera({5, 2, -5}, kAlongZ);
    // Two refusing sectors rather than one: a search that steps from a refused sector to the next
    // must still come to an end instead of going back and forth between them.
    for (int i = 0; i < 2; ++i) Sector(0, {pNever}, 1)->m_ui8AngleClass = 11;
    Service().SelectCameraSet(1);
    ASSERT_EQ(Service().GetCurrentCameraSet(), 1);
    // Makes the previous set equal to the current one, so the set no longer counts as changing and
    // the extra rule for sectors without a camera does not apply.
    Service().m_i32PreviousSet = 1;
    CSGMovable node;
    cameratest::PlaceNode(node, {5, 0, 0});
    Service().SwitchCamera(&node, 0.0f, true);
    // The search itself went back to set 0 after set 1 gave nothing, and the camera comes from
    // there.
    EXPECT_EQ(Service().GetCurrentCameraSet(), 0);
    EXPECT_EQ(Service().m_pCurrentCamera, pA);

    // Nothing anywhere: the search ends with no camera.
    Service().m_pCurrentCamera = nullptr;
    // Both pointers are cleared, so a camera found by the earlier search cannot pass for a result
    // of this one.
    Service().m_pPendingCamera = nullptr;
    // x 100 lies outside the sectors of both sets, so the fallback to set 0 finds nothing either.
    cameratest::PlaceNode(node, {100, 0, 0});
    Service().SwitchCamera(&node, 0.0f, true);
    EXPECT_EQ(Service().m_pCurrentCamera, nullptr);
}

TEST_F(CameraChoice, ActivatingTheFollowedNodeChangesNothing) {
    CSGMovable node, other;
    // Without the immediate flag the switch sets the followed object and leaves the sectors to a
    // later update.
    Service().SwitchCamera(&node, 0.0f, false);
    // Cleared, and the flags saved, so that a repeated activation that did anything would be seen.
    // The 1 second passed below would otherwise start a turn of the view.
    Service().m_ui8TargetChanged = 0;
    const uint32_t ui32Flags = Service().GetFlags();
    Service().ActivateCamera(&node, 1.0f, false);
    EXPECT_EQ(Service().m_ui8TargetChanged, 0);
    EXPECT_EQ(Service().GetFlags(), ui32Flags);
    EXPECT_EQ(Service().GetCameraTarget(), &node);

    // The same call with a different node does take effect: it marks the target as changed and
    // starts the orientation blend.
    Service().ActivateCamera(&other, 1.0f, false);
    EXPECT_EQ(Service().GetCameraTarget(), &other);
    EXPECT_EQ(Service().m_ui8TargetChanged, 1);
    EXPECT_EQ(Service().m_fBlendDuration, 1.0f) << "the view turns to it over the time";
    EXPECT_TRUE(Service().GetFlags() & CKSrvCamera::kOrientationBlend);
}

TEST_F(CameraChoice, ACinematicsReleaseAsksTheSectorsWithoutChangingTheCurrentOne) {
    TestCamera* pNever = Camera({5, 2, -5}, kAlongZ);
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    CKCameraSector* pSilent = Sector(0, {pNever});
    pSilent->m_ui8AngleClass = 11;
    CKCameraSector* pGiving = Sector(0, {pA});
    m_Rig.Follow({5, 0, 0});
    // With false the search goes past the silent sector to the giving one. With true it ends at
    // the silent sector, which is accepted but has no camera to offer, hence null.
    EXPECT_EQ(Service().FindSectorCamera(false), pA) << "the first camera any sector gives";
    EXPECT_EQ(Service().FindSectorCamera(true), nullptr) << "stops at the first accepted sector";
    // Switching off the one giving sector leaves just the silent one, so the longer search comes
    // back empty as well.
    pGiving->SetActive(false);
    EXPECT_EQ(Service().FindSectorCamera(false), nullptr);
    // The searches above only answer; none of them makes a sector current.
    EXPECT_EQ(Service().m_pCurrentSector, nullptr);
    m_Rig.Follow({50, 0, 0});
    // Switched on again, so that the null below can come only from the target at x 50 lying
    // outside the box.
    pGiving->SetActive(true);
    EXPECT_EQ(Service().FindSectorCamera(false), nullptr) << "no sector holds the target";
}

TEST_F(CameraChoice, WhileTheSetChangesASectorWithoutACameraMustBeInTheOldSet) {
    TestCamera* pNever = Camera({5, 2, -5}, kAlongZ);
    CKCameraSector* pShared = Sector(0, {pNever}, 0);
    CKCameraSector* pNew = Sector(0, {pNever}, 1);
    // The same sector object now stands in both sets, which is what makes it a member of the old
    // set once set 1 is selected.
    Service().m_Sets[1].push_back(pShared);
    pShared->m_ui8AngleClass = pNew->m_ui8AngleClass = 11;
    // Neither sector gives a camera, yet the new one is accepted as long as the previous and
    // current sets are equal.
    EXPECT_TRUE(Service().AcceptsSector(pNew)) << "the set did not change";
    Service().SelectCameraSet(1);
    // Set 0 is now the old set and set 1 the current one; the stricter rule holds while the two
    // differ.
    ASSERT_EQ(Service().m_i32PreviousSet, 0);
    EXPECT_FALSE(Service().AcceptsSector(pNew));
    EXPECT_TRUE(Service().AcceptsSector(pShared));
    // With angle class 0 its camera passes, and a sector that gives a camera need not be in the
    // old set.
    pNew->m_ui8AngleClass = 0;
    EXPECT_TRUE(Service().AcceptsSector(pNew)) << "it gives a camera";
}

TEST_F(CameraChoice, ThePoseTakesTheRollAndASectorsLensFlareDistance) {
    CSGMovable node;
    // The service writes the finished pose into this node, and the checks below read the matrix
    // back from it.
    Service().m_pCameraNode = &node;
    TestCamera* pA = Camera({5, 2, -5}, kAlongZ);
    // In degrees: a quarter turn takes the right vector from level to vertical, which is easy to
    // check in the matrix.
    pA->m_fRoll = 90.0f;
    pA->m_fFarDistance = 80.0f;
    CKCameraSector* pSector = Sector(0, {pA});
    // A cut: the pose is the camera's in the same frame, with nothing blended from the last view.
    pSector->m_ui32EntryCurve = CKSrvCamera::kCurveCut;
    CLensFlareFx flare;
    // The service takes the attached flare's m_fSortKey as the far distance, so 300 replaces the
    // camera's own 80 while the flare is attached.
    flare.m_fSortKey = 300.0f;
    pSector->m_pAttached = &flare;
    m_Rig.Follow({5, 0, 0});
    Service().UpdateView(kFrame);
    ASSERT_EQ(Service().m_pCurrentCamera, pA);
    EXPECT_EQ(Service().m_Desired.m_fFarDistance, 300.0f);
    EXPECT_EQ(Service().m_Desired.m_fRoll, 90.0f);
    const CMatrix* pMatrix = node.GetModellingMatrix();
    // The absolute value leaves the direction of the roll open. The view direction is the axis of
    // the roll and so stays at z 1.
    EXPECT_NEAR(std::fabs(pMatrix->m_Right.y), 1.0f, 1e-5f) << "rolled a quarter turn about the view";
    EXPECT_NEAR(pMatrix->m_At.z, 1.0f, 1e-5f);
    EXPECT_EQ(Service().m_FrameRight.y, pMatrix->m_Right.y) << "read back from the node";

    // A swaying camera's roll comes from the sway, not from its own roll.
    pSector->m_pAttached = nullptr;
    // With an amplitude set, the sway replaces the fixed roll of 90. At time 0 it stands at its
    // full 10 degrees, to one side or the other, whatever the frequency.
    pA->m_fSwayAmplitude = 10.0f;
    pA->m_fSwayFrequency = 2.0f;
    Service().UpdateView(kFrame);
    EXPECT_EQ(Service().m_Desired.m_fFarDistance, 80.0f);
    EXPECT_NEAR(std::fabs(Service().m_Desired.m_fRoll), 10.0f, 1e-4f) << "the clock stands at 0";
}

struct BasisCase {
    const char* name;
    CVector3 at;
    CVector3 right;
};

// For most views right is (at.z, 0, -at.x) made unit length: looking along x gives (0, 0, -1).
// Straight down both of those parts are 0, so (at.y, -at.x, 0) serves instead and gives (-1, 0,
// 0).
TEST(CameraBasis, RightLiesLevelUnlessTheViewLooksStraightUpOrDown) {
    for (const BasisCase& c : {BasisCase{"level", {0, 0, 1}, {1, 0, 0}}, BasisCase{"along_x", {1, 0, 0}, {0, 0, -1}},
                               BasisCase{"tilted", {0, 1, 1}, {1, 0, 0}}, BasisCase{"straight_down", {0, -1, 0}, {-1, 0, 0}}}) {
        CKCameraView view;
        view.m_Position = CVector3{1, 2, 3};
        Vector3Add(&view.m_Target, &view.m_Position, &c.at);
        CKSrvCamera::UpdateBasis(&view);
        EXPECT_NEAR(view.m_Right.x, c.right.x, 1e-5f) << c.name;
        EXPECT_NEAR(view.m_Right.y, c.right.y, 1e-5f) << c.name;
        EXPECT_NEAR(view.m_Right.z, c.right.z, 1e-5f) << c.name;
        CVector3 cross;
        Vector3Cross(&cross, &view.m_Right, &view.m_Up);
        // For three unit vectors this product is 1 only when they are perpendicular and in this
        // order; a mirrored basis would give -1.
        EXPECT_NEAR(Vector3Dot(&cross, &view.m_At), 1.0f, 1e-5f) << c.name << ": right x up = at";
        // Picks the level and tilted cases. Looking straight down, up lies flat and its height is
        // 0, so the check would not hold there.
        if (c.at.x == 0 && c.at.z != 0) EXPECT_GT(view.m_Up.y, 0.0f) << c.name;
    }
    CKCameraView still;
    still.m_Target = still.m_Position;
    // Not a unit vector, so it cannot be the result of a computed basis. Position and target
    // coincide, which leaves no direction to normalise.
    still.m_Right = CVector3{0, 0, 7};
    CKSrvCamera::UpdateBasis(&still);
    EXPECT_EQ(still.m_Right.z, 7.0f) << "a view of no length keeps its basis";
}

// A flat ground at height 5 over x and z from 0 to 8, in the level's common sector.
struct SightCase {
    const char* name;
    float cameraHeight;
    uint16_t groundFlags;
    bool sectorSkipsTheTest;
    bool cut;
};

// Built on the collision level rather than on CameraChoice, because the sight test needs a real
// ground between the two views.
class CameraLineOfSight : public collisionworld::CollisionWorld, public testing::WithParamInterface<SightCase> {
protected:
    CameraServiceRig m_Rig;
};

TEST_P(CameraLineOfSight, AChangeAcrossAGroundIsACut) {
    const SightCase& c = GetParam();
    CGround* pGround = AddGround(collisionworld::FlatGround(0, 0, 8, 5, c.groundFlags));
    // The ground, the sector and the cell that lists the ground all have to be in place before
    // BuildLevel.
    CKSector* pCommon = AddSector({{-20, -20, -20}, {20, 20, 20}});
    AddCell(pCommon, {{-20, -20, -20}, {20, 20, 20}}, {pGround});
    BuildLevel();

    m_Rig.SetOutput({4, 8, 4}, {0, -1, 0.01f});
    // The line runs from (4, 8, 4) to this camera. At height 2 it meets height 5 half way, at z
    // 3.5, inside the ground. At height 6 it stays above the ground.
    TestCamera* pCamera = m_Rig.AddCamera({4, c.cameraHeight, 3}, {4, 0, 4});
    CKCameraSector* pSector = m_Rig.AddSector({0, -10, 0}, {8, 10, 8}, {pCamera});
    // No case sets the angle-cut flag, so the steep turn between the views cannot cause the cut
    // and the result depends on the line alone.
    if (c.sectorSkipsTheTest) pSector->m_ui8TransitionFlags = CKCameraSector::kTransitionNoLineOfSight;
    m_Rig.Follow({4, 0, 4});
    m_Rig.m_Service.UpdateView(kFrame);
    ASSERT_EQ(m_Rig.m_Service.m_pCurrentCamera, pCamera);
    EXPECT_EQ(m_Rig.m_Service.m_fBlendDuration, c.cut ? 0.0f : 1.0f);
}

// A ground blocks the line when its flags have 0x1 and not 0x80: 0x1 cuts, 0x81 is filtered out
// and 0x2 lacks the needed bit. The last case repeats the blocking one with the sector's flag that
// skips the test.
INSTANTIATE_TEST_SUITE_P(
    Grounds, CameraLineOfSight,
    testing::Values(SightCase{"below_the_ground", 2, 0x1, false, true},
                    SightCase{"above_the_ground", 6, 0x1, false, false},
                    SightCase{"a_ground_outside_the_filter", 2, 0x81, false, false},
                    SightCase{"a_ground_without_the_included_flag", 2, 0x2, false, false},
                    SightCase{"the_sector_skips_the_test", 2, 0x1, true, false}),
    [](const testing::TestParamInfo<SightCase>& info) { return std::string(info.param.name); });

}  // namespace camerachoicetest
