// The camera service's focus on camera beacons: when a beacon gets it, which of several
// does, the turn back when it is lost, the focus query, and the room of the active list.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/service/BeaconsFixture.h"
#include "core/objects/CKQueryBinding.h"

namespace cameratest {

class BeaconsFocusTest : public BeaconsFixture {
protected:
    // The angle of the desired view's direction from +Z, in radians.
    float DesiredAngle() const {
        // The angle comes from the sideways length against the forward part, so the direction
        // needs no normalizing. It has no sign: a view turned left and one turned right by the
        // same amount give the same result.
        const CKCameraView& v = m_Service.m_Desired;
        CVector3 d{v.m_Target.x - v.m_Position.x, v.m_Target.y - v.m_Position.y, v.m_Target.z - v.m_Position.z};
        return std::atan2(std::sqrt(d.x * d.x + d.y * d.y), d.z);
    }
};

TEST_F(BeaconsFocusTest, ABeaconGainsTheFocusOnlyOnceTheFollowedObjectStayedInItsZoneForItsDelay) {
    // With a delay of 0.5 s and frames of 0.2 s, the time in the zone is 0.2, 0.4 and then 0.6, so
    // the third frame is the first to pass it.
    CKCameraBeacon& beacon = AddBeacon({0, 0, 20}, 0, 0.5f);
    Frame(0.2f);
    EXPECT_FALSE(beacon.IsFocused()) << "0.2 s in the zone";
    Frame(0.2f);
    EXPECT_FALSE(beacon.IsFocused()) << "0.4 s in the zone";
    Frame(0.2f);
    EXPECT_TRUE(beacon.IsFocused()) << "0.6 s in the zone";
    EXPECT_EQ(Gained(beacon), 1);

    // The zone spans z from 4 to 6, so 8 is outside and 5, used below, is inside again.
    SetFollowed({0, 0, 8});
    Frame(0.2f);
    EXPECT_FALSE(beacon.IsFocused()) << "out of the zone";
    EXPECT_EQ(Lost(beacon), 1);
    SetFollowed({0, 0, 5});
    // Only 0.2 s count after the return. Had the earlier 0.6 s been kept, the beacon would gain
    // the focus at once.
    Frame(0.2f);
    EXPECT_FALSE(beacon.IsFocused()) << "back in: the delay counts again from the entry";
    EXPECT_EQ(Gained(beacon), 1);
}

TEST_F(BeaconsFocusTest, OfVisibleBeaconsTheHigherPriorityWinsAndAmongEqualsTheNearer) {
    struct Case {
        uint8_t nearPriority, farPriority;
        bool nearWins;
    };
    // The nearer beacon is 20 from the origin and the farther about 40. Priority is compared
    // first, so 0 against 1 goes to the farther one; distance decides only the two equal pairs.
    for (const Case& c : {Case{0, 0, true}, Case{3, 3, true}, Case{0, 1, false}, Case{2, 1, true}}) {
        for (bool bNearFirst : {true, false}) {
            // Clearing the deque destroys the beacons the service may still point to, so its focus
            // pointer and flag are reset before the next frame runs.
            m_Beacons.clear();
            m_Service.m_pFocusedBeacon = nullptr;
            m_Service.m_ui8FocusOn = 0;
            CKCameraBeacon& nearer = AddBeacon({0, 0, 20}, c.nearPriority);
            CKCameraBeacon& farther = AddBeacon({2, 0, 40}, c.farPriority);
            // The beacons enter the active list in the order they are updated, so both orders are
            // run to show that the winner does not depend on it.
            if (bNearFirst)
                Frame(0.1f, {&nearer, &farther});
            else
                Frame(0.1f, {&farther, &nearer});
            const char* szOrder = bNearFirst ? "nearer updated first" : "farther updated first";
            EXPECT_EQ(nearer.IsFocused(), c.nearWins)
                << int(c.nearPriority) << " against " << int(c.farPriority) << ", " << szOrder;
            EXPECT_EQ(farther.IsFocused(), !c.nearWins)
                << int(c.nearPriority) << " against " << int(c.farPriority) << ", " << szOrder;
        }
    }
}

TEST_F(BeaconsFocusTest, LosingTheFocusTurnsTheViewBackOverTheAngleAtThirtyDegreesASecond) {
    // From the origin the beacon lies 10 to the side and 20 ahead, an angle of atan(0.5), about
    // 0.464 radians or 26.6 degrees. The factor 1.9098595 is 180 / pi / 30, which turns radians
    // into seconds at 30 degrees a second: about 0.885 s here.
    CKCameraBeacon& beacon = AddBeacon({10, 0, 20}, 0);
    const float fBeaconAngle = std::atan(0.5f);
    Frame(0.1f);
    ASSERT_TRUE(beacon.IsFocused());
    EXPECT_NEAR(m_Service.m_fTurnTime, fBeaconAngle * 1.9098595f, 1e-4f) << "the turn toward the beacon";
    // Ten more frames make 1.1 s in all, past the 0.885 s the turn needs.
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    ASSERT_FALSE(m_Service.m_ui8Turning);
    EXPECT_NEAR(DesiredAngle(), fBeaconAngle, 1e-4f) << "the view looks at the beacon";

    beacon.SetActive(false);
    Frame(0.1f);
    EXPECT_FALSE(beacon.IsFocused());
    EXPECT_EQ(Lost(beacon), 1);
    const float fTurnTime = fBeaconAngle * 1.9098595f;
    EXPECT_NEAR(m_Service.m_fTurnTime, fTurnTime, 1e-4f);
    // The angle falls linearly: after 0.1 s about 0.887 of it is left, 0.411 radians, and after
    // 0.6 s about 0.322, 0.149 radians.
    EXPECT_NEAR(DesiredAngle(), fBeaconAngle * (1.0f - 0.1f / fTurnTime), 1e-3f) << "one frame into the turn back";
    Frame(0.5f);
    EXPECT_NEAR(DesiredAngle(), fBeaconAngle * (1.0f - 0.6f / fTurnTime), 1e-3f);
    EXPECT_TRUE(m_Service.m_ui8Turning);
    // This frame takes the turn to 1.1 s, past its end, so the angle must stop at 0 and not swing
    // to the other side.
    Frame(0.5f);
    EXPECT_NEAR(DesiredAngle(), 0.0f, 1e-3f) << "back to the camera's own view";
    EXPECT_FALSE(m_Service.m_ui8Turning);
    // The lost event was fired when the focus went, and the end of the turn back must not fire it
    // again.
    EXPECT_EQ(Lost(beacon), 1);
}

TEST_F(BeaconsFocusTest, ASectorDeactivationDropsTheFocusAndSkipsTheNextChoice) {
    CKCameraBeacon& beacon = AddBeacon({0, 0, 20}, 0);
    Frame(0.1f);
    ASSERT_TRUE(beacon.IsFocused());
    // Frame empties the active list at its end, so the beacon is put back by hand to give
    // DropBeaconFocus something to clear.
    m_Service.m_ActiveBeacons.push_back(&beacon);
    m_Service.DropBeaconFocus();
    EXPECT_FALSE(beacon.IsFocused());
    EXPECT_TRUE(m_Service.m_ActiveBeacons.empty());
    // The beacon is active with the followed point in its zone, so only the skipped choice keeps
    // the focus from it. The skip lasts one frame, and the next one gives the second gain.
    Frame(0.1f);
    EXPECT_FALSE(beacon.IsFocused()) << "the first choice after it is skipped";
    Frame(0.1f);
    EXPECT_TRUE(beacon.IsFocused());
    EXPECT_EQ(Gained(beacon), 2);
}

TEST_F(BeaconsFocusTest, NoBeaconAnswersTheFocusQueryWhileTheFocusIsOff) {
    CKCameraBeacon& first = AddBeacon({0, 0, 20}, 0);
    CKCameraBeacon& second = AddBeacon({2, 0, 40}, 0);
    SetFollowed({0, 0, 50});  // in neither zone
    Frame(0.1f);
    CKQueryBinding binding;
    binding.m_ui32QueryId = CKCameraBeacon::kIsFocusedQuery;
    // BindQuery returns 0 when it takes the query and 1 when it does not. The one binding is then
    // evaluated against both beacons, so the answer depends on the object passed in.
    ASSERT_EQ(first.BindQuery(&binding, 0), 0);
    EXPECT_FALSE(binding.Evaluate(&first, 0));
    EXPECT_FALSE(binding.Evaluate(&second, 0));

    // The pointer and the flag are set by hand to part them: the query needs both, and the pointer
    // alone must not count.
    m_Service.m_pFocusedBeacon = &first;
    EXPECT_FALSE(binding.Evaluate(&first, 0)) << "a focused beacon is no answer while the focus is off";
    m_Service.m_ui8FocusOn = 1;
    EXPECT_TRUE(binding.Evaluate(&first, 0));
    EXPECT_FALSE(binding.Evaluate(&second, 0));
    CKQueryBinding other;
    other.m_ui32QueryId = 2;
    EXPECT_EQ(first.BindQuery(&other, 0), 1) << "only query 1 is answered";
}

// Every frame the beacons put themselves in the list again, so a list that had to grow
// would ask for memory in the first frames of every level.
TEST_F(BeaconsFocusTest, TheActiveListHasRoomForAFramesBeaconsFromTheLoadOn) {
    std::vector<CKCameraBeacon*> beacons;
    // The loop runs up to and including the room, which makes one beacon more than fits.
    // Priorities cycle through 0, 1 and 2, so many beacons have to be inserted before others and
    // not just appended.
    for (uint32_t i = 0; i <= CKSrvCamera::kActiveBeaconRoom; ++i)
        beacons.push_back(&AddBeacon({0, 0, 20.0f + float(i)}, uint8_t(i % 3)));
    m_Service.AfterLoad(0);
    m_Frame.Set(0.1f, 0.1f);
    const std::vector<CKCameraBeacon*>& list = m_Service.m_ActiveBeacons;
    // The address is taken after AfterLoad has made the room. A vector keeps its address until it
    // has to reallocate, so an unchanged one proves that it did not grow.
    CKCameraBeacon* const* pRoom = list.data();
    // The beacons are updated directly because Frame would clear the list before it could be
    // examined.
    for (uint32_t i = 0; i < CKSrvCamera::kActiveBeaconRoom; ++i) beacons[i]->OnAnchorUpdate(&m_Frame);
    EXPECT_EQ(list.size(), CKSrvCamera::kActiveBeaconRoom);
    EXPECT_EQ(list.data(), pRoom) << "the list did not move: it had the room";

    beacons.back()->OnAnchorUpdate(&m_Frame);  // one more than the room
    ASSERT_EQ(list.size(), CKSrvCamera::kActiveBeaconRoom + 1);
    // The extra beacon may have moved the list, so its address is read again before the level
    // start.
    pRoom = list.data();
    m_Service.AfterLevelLoad();
    EXPECT_TRUE(list.empty());
    for (CKCameraBeacon* pBeacon : beacons) pBeacon->OnAnchorUpdate(&m_Frame);
    EXPECT_EQ(list.size(), CKSrvCamera::kActiveBeaconRoom + 1);
    EXPECT_EQ(list.data(), pRoom) << "a level start keeps the room the list grew to";
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1]->GetPriority(), list[i]->GetPriority()) << "still in descending priority";
}

}  // namespace cameratest
