// How a hero that the player does not steer moves: the still follower that keeps its place,
// the steering toward a waypoint and its speeds in and out of view, the crowding of two
// heroes bound for one point, the side-step from a hero it touches, the straight move and
// the catch-up placement that never moves a hero the camera sees.
#include <cmath>

#include "HeroFixture.h"
#include "collision/service/WallWorld.h"
#include "HeroNavArea.h"
#include "HeroLookingCamera.h"

namespace herotest::follow {

using H = CKHkY6Hero;

// Gives all heroes the same round speeds and distances, so that each expected number in the tables
// below can be worked out from SetUp alone. The distances are nested: arrival 0.5, stop and final
// approach 1, crowd 2, near 3, speed-up 8. A change to one of them moves the limits that several
// tables sit just inside or just outside of.
class HeroFollowTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        StartLevel();
        m_Group.m_ui8LeaderIndex = 0;
        for (CKHkY6Hero& hero : m_aHeroes) {
            // Class 1 walks (2, top 3), class 2 runs (4, top 6); the others are off.
            for (uint8_t i = 0; i < m_Group.GetSpeedClassCount(hero.GetHeroIndex()); ++i) {
                // Class i gets the speeds 2i and 3i, so class 0 stands still at 0. Classes from 3
                // on get still higher numbers but have the enabled copy cleared. The choice of the
                // fastest class must pass over them, or the speeds of 4 and 6 expected below would
                // come out higher.
                CKHeroSpeedClass& c = hero.m_pSpeedClasses[i];
                c.m_ui8EnabledCopy = i < 3;
                c.m_ui8Disabled = 0;
                c.m_afSlopeSpeeds[0] = 2.0f * i;
                c.m_fMaxSpeed = 3.0f * i;
            }
            Tune(hero, H::FOLLOW_NEAR_DISTANCE, 3.0f);
            Tune(hero, H::FOLLOW_CROWD_DISTANCE, 2.0f);
            Tune(hero, H::FOLLOW_STOP_DISTANCE, 1.0f);
            Tune(hero, H::ARRIVAL_DISTANCE, 0.5f);
            Tune(hero, H::FINAL_APPROACH_DISTANCE, 1.0f);
            Tune(hero, H::APPROACH_SLOW_DOWN, 0.5f);
            // The lowest speed a braking hero is given. It is the 0.25 expected both when a hero
            // has passed its aim point and on the last stretch to it.
            Tune(hero, H::MIN_APPROACH_SPEED, 0.25f);
            Tune(hero, H::SPEED_UP_DISTANCE, 8.0f);
            Tune(hero, CKHeroTuning::CATCH_UP_SPEED, 2.0f);
            SetDrawn(hero, true);
        }
        m_Group.m_ui16FormationAngle = 60;
        // Two calls are needed because the frame's length comes from the step between the two
        // times. With 0.1 s, a speed of 5 covers 0.5 in a frame, and the catch-up speed of 2
        // covers 0.2.
        m_Frame.At(1.0f);
        m_Frame.At(1.1f);  // a frame of 0.1 s
    }
    // Writes straight into the hero's tuning values. The value's number is not an array index, so
    // it has to go through FloatIndex first.
    static void Tune(CKHkY6Hero& a_Hero, int a_iValue, float a_fValue) {
        a_Hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(a_iValue)] = a_fValue;
    }
    // A hero counts as in view while its node carries the stamp of the current frame. With no
    // renderer that frame stays 1, so a stamp of 0 is enough to put the hero out of view.
    void SetDrawn(const CKHkY6Hero& a_Hero, bool a_bDrawn) {
        m_aNodes[a_Hero.GetHeroIndex()].m_ui16FrameStamp = a_bDrawn ? 1 : 0;  // 1: the frame without a renderer
    }
    // The follower standing still at the position, facing +z, its leader at the origin facing +z.
    CKHkY6Hero& StillFollower(const CVector3& a_Position) {
        // The leader is put back as well, because the positions in the tables are meant relative
        // to it: +z is in front of it, -z behind it and x beside it.
        Leader().m_Position = {0.0f, 0.0f, 0.0f};
        Leader().m_Facing = {0.0f, 0.0f, 1.0f};
        CKHkY6Hero& hero = Follower();
        // The tables run all their rows on one hero, so flags that a row has set must not reach
        // the next. Push-outs, displacement, wanted speed and follow target are not reset here; a
        // test that depends on them sets them itself.
        for (uint32_t& ui32Word : hero.m_aui32Flags) ui32Word = 0;
        hero.m_Position = a_Position;
        hero.m_Facing = {0.0f, 0.0f, 1.0f};
        hero.m_fSpeed = 0.0f;
        hero.m_ui32FollowState = 0;
        return hero;
    }
};

TEST_F(HeroFollowTest, AStillFollowerNearItsLeaderStaysUnlessItStandsCloseInFrontOfIt) {
    struct Case {
        const char* name;
        CVector3 position;
        float speed;
        std::vector<std::pair<H::EFlagWord, uint32_t>> flags;
        bool stays;
    };
    // The distances alone do not decide. At 1.5 the follower stays beside or behind the leader but
    // not in front of it, while at 2.5 in front it is past the crowd distance of 2 and still
    // within the near distance of 3, so it stays. The point (0.5, 1.5) is about 1.58 away and 18
    // degrees off the leader's facing, which still counts as in front.
    const Case cases[] = {
        {"beside, within the crowd distance", {1.5f, 0, 0}, 0.0f, {}, true},
        {"behind", {0, 0, -1.5f}, 0.0f, {}, true},
        {"close in front", {0, 0, 1.5f}, 0.0f, {}, false},
        {"in front, a little aside", {0.5f, 0, 1.5f}, 0.0f, {}, false},
        {"in front, past the crowd distance", {0, 0, 2.5f}, 0.0f, {}, true},
        {"beyond the near distance", {3.5f, 0, 0}, 0.0f, {}, false},
        {"moving", {1.5f, 0, 0}, 1.0f, {}, false},
        {"touching a hero", {1.5f, 0, 0}, 0.0f, {{H::MOTION, 21}}, false},
        {"extra bit 5", {1.5f, 0, 0}, 0.0f, {{H::EXTRA, 5}}, false},
        {"kept off the grid", {1.5f, 0, 0}, 0.0f, {{H::HOLD, 17}}, false},
        {"kept off the grid but free", {1.5f, 0, 0}, 0.0f, {{H::HOLD, 17}, {H::HOLD, 16}}, true},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = StillFollower(c.position);
        hero.m_fSpeed = c.speed;
        for (const auto& [eWord, ui32Bit] : c.flags) hero.SetFlag(eWord, ui32Bit, true);
        // A place no row uses. If FollowStep left the target alone, the checks for a staying hero
        // would find 9 instead of the hero's own position.
        hero.m_FollowTarget = {9.0f, 9.0f, 9.0f};
        // The follow state was cleared by StillFollower, so a state other than 0 afterwards shows
        // that the step went on to the path finding. The return value cannot show this, since
        // staying in place gives false.
        const bool bSettled = hero.FollowStep(&m_Frame);
        // Moving on, the follower asks its path finder (which has no navigation data here).
        EXPECT_EQ(hero.m_ui32FollowState == 0, c.stays) << c.name;
        if (c.stays) {
            // A hero that stays makes its own position the follow target and +z, the way it faces,
            // the follow direction. So later steps find no distance left to cover.
            EXPECT_FALSE(bSettled) << c.name;
            EXPECT_FLOAT_EQ(hero.m_FollowTarget.x, c.position.x) << c.name;
            EXPECT_FLOAT_EQ(hero.m_FollowTarget.z, c.position.z) << c.name;
            EXPECT_FLOAT_EQ(hero.m_FollowDirection.z, 1.0f) << c.name;
        }
    }
}

TEST_F(HeroFollowTest, TheFollowSteeringStopsBrakesOrSpeedsUpByTheDistanceToTheAimPoint) {
    struct Case {
        const char* name;
        CVector3 aim;  // also the waypoint
        float speed;   // the hero's own
        float given;
        bool classSpeed;
        bool drawn;
        float wanted;
        CVector3 direction;
    };
    // Stop distance 1; the fastest class runs at 4, 6 at its top.
    const Case cases[] = {
        {"near and still: stops, turns to the facing", {0.5f, 0, 0}, 0.0f, 0.0f, false, true, 0.0f, {-1, 0, 0}},
        {"near and given no speed: stops", {0.6f, 0, 0}, 2.0f, 0.0f, false, true, 0.0f, {0, 0, 1}},
        {"near, moving on: the given speed", {0, 0, 0.8f}, 2.0f, 3.0f, false, true, 3.0f, {0, 0, 1}},
        {"very near: slows down", {0, 0, 0.4f}, 2.0f, 3.0f, false, true, 2.5f, {0, 0, 1}},
        {"passed: brakes along the heading", {0, 0, -0.8f}, 2.0f, 3.0f, false, true, 0.25f, {0, 0, 1}},
        {"far: speeds up toward the class speed", {0, 0, 2.0f}, 2.0f, 1.0f, false, true, 2.5f, {0, 0, 1}},
        {"far with the class speed, in view", {0, 0, 5.0f}, 2.0f, 0.0f, true, true, 4.0f, {0, 0, 1}},
        {"far with the class speed, out of view", {0, 0, 5.0f}, 2.0f, 0.0f, true, false, 6.0f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = StillFollower({0, 0, 0});
        hero.m_fSpeed = c.speed;
        SetDrawn(hero, c.drawn);
        // The facing is -x, which none of the aim points lies toward. A wanted direction of -x can
        // therefore come only from the turn to the facing, not from steering to the point.
        const CVector3 facing{-1.0f, 0.0f, 0.0f};
        // The aim point is passed as the waypoint too, so this table covers the distance rules for
        // a hero with no corner left before its goal.
        hero.FollowSteer(&m_Frame, c.aim, c.aim, facing, c.given, c.classSpeed);
        EXPECT_FLOAT_EQ(hero.m_fWantedSpeed, c.wanted) << c.name;
        EXPECT_NEAR(hero.m_WantedDirection.x, c.direction.x, 1e-5f) << c.name;
        EXPECT_NEAR(hero.m_WantedDirection.z, c.direction.z, 1e-5f) << c.name;
    }
}

TEST_F(HeroFollowTest, AStoppedFollowerReportsArrivalOnlyOnceItFacesTheFacing) {
    CKHkY6Hero& hero = StillFollower({0, 0, 0});
    const CVector3 facing{1.0f, 0.0f, 0.0f};
    // The point is 0.5 away, inside the stop distance of 1, so the hero already stops. It still
    // faces +z, a quarter turn from the asked +x, and so the arrival is held back while the wanted
    // direction is set to +x.
    EXPECT_FALSE(hero.FollowSteer(&m_Frame, {0.5f, 0, 0}, {0.5f, 0, 0}, facing, 0.0f, false));
    EXPECT_FLOAT_EQ(hero.m_WantedDirection.x, 1.0f);
    // The test turns the hero by hand, since the steering gives a wanted direction and the turn
    // itself takes place elsewhere. Against (1, 0, 0) the components differ by 0.01 and 0.015, so
    // a facing that is nearly right is enough.
    hero.m_Facing = {0.99f, 0.0f, 0.015f};  // within 0.02 on every component
    EXPECT_TRUE(hero.FollowSteer(&m_Frame, {0.5f, 0, 0}, {0.5f, 0, 0}, facing, 0.0f, false));
    // In the air it does not stop.
    hero.SetFlag(H::MOTION, 0, true);
    // The same call that has just reported arrival. With the air bit set, the distance and the
    // facing no longer count and the hero keeps a forward speed.
    EXPECT_FALSE(hero.FollowSteer(&m_Frame, {0.5f, 0, 0}, {0.5f, 0, 0}, facing, 0.0f, false));
    EXPECT_GT(hero.m_fWantedSpeed, 0.0f);
}

TEST_F(HeroFollowTest, TheSteeringTowardAWaypointHurriesOutOfViewAndGlidesOntoItsAimPoint) {
    struct Case {
        const char* name;
        CVector3 waypoint, aim;
        bool notArrived, normalSpeed, option, drawn;
        uint32_t followState;
        float wanted;
    };
    // In view a far hero runs at 4. Being out of view, the option or following a path raises this
    // to 6, the same class's top speed. The request for the normal speed overrides both the option
    // and being out of view, and bit 0 of the follow state takes the rise away on a path. In the
    // last row both points are within the final approach distance of 1, but the waypoint is not
    // the aim point, so the hero does not slow down there.
    const Case cases[] = {
        {"arrived near the aim point", {0.3f, 0, 0}, {0.3f, 0, 0}, false, false, false, true, 0, 0.0f},
        {"the last stretch", {0, 0, 0.8f}, {0, 0, 0.8f}, true, false, false, true, 0, 0.25f},
        {"far, in view", {0, 0, 5}, {0, 0, 5}, true, false, false, true, 0, 4.0f},
        {"far, out of view", {0, 0, 5}, {0, 0, 5}, true, false, false, false, 0, 6.0f},
        {"far, with the option", {0, 0, 5}, {0, 0, 5}, true, false, true, true, 0, 6.0f},
        {"far, the normal speed asked", {0, 0, 5}, {0, 0, 5}, true, true, true, false, 0, 4.0f},
        {"along a path", {0, 0, 5}, {0, 0, 5}, true, false, false, true, H::FOLLOW_ON_PATH, 6.0f},
        {"along a path, bit 0", {0, 0, 5}, {0, 0, 5}, true, false, false, true, H::FOLLOW_ON_PATH | 1u, 4.0f},
        {"a waypoint short of the aim point", {0, 0, 0.5f}, {0, 0, 0.9f}, true, false, false, true, 0, 4.0f},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = StillFollower({0, 0, 0});
        hero.m_ui32FollowState = c.followState;
        SetDrawn(hero, c.drawn);
        // Steering an arrived hero writes a side-step into push-out 1, and StillFollower does not
        // clear it. Without this line the first row's side-step would still be there for the next
        // rows.
        hero.m_aPushOuts[1] = {0, 0, 0};
        hero.SteerToward(&m_Frame, c.waypoint, c.aim, {0, 0, 1}, c.notArrived, c.normalSpeed, c.option);
        EXPECT_FLOAT_EQ(hero.m_fWantedSpeed, c.wanted) << c.name;
    }
    // Arrived: the side-step glides onto the aim point, and arrival is reported at it.
    CKHkY6Hero& hero = StillFollower({0, 0, 0});
    // The point is about 0.32 away, within the arrival distance. The whole offset goes into the
    // push-out at once, while the wanted direction is the asked facing and not the way to the
    // point. So the hero can slide sideways onto its place without turning toward it.
    EXPECT_FALSE(hero.SteerToward(&m_Frame, {0.3f, 0, 0.1f}, {0.3f, 0, 0.1f}, {0, 0, 1}, false, false, false));
    EXPECT_FLOAT_EQ(hero.m_aPushOuts[1].x, 0.3f);
    EXPECT_FLOAT_EQ(hero.m_aPushOuts[1].z, 0.1f);
    EXPECT_FLOAT_EQ(hero.m_WantedDirection.z, 1.0f);
    // Arrival needs both conditions: 0.005 from the aim point is near enough, and the hero faces
    // +z as asked. The next call keeps the distance and asks for +x, which is enough to make it
    // false.
    EXPECT_TRUE(hero.SteerToward(&m_Frame, {0.005f, 0, 0}, {0.005f, 0, 0}, {0, 0, 1}, false, false, false));
    EXPECT_FALSE(hero.SteerToward(&m_Frame, {0.005f, 0, 0}, {0.005f, 0, 0}, {1, 0, 0}, false, false, false))
        << "not facing the facing yet";
}

TEST_F(HeroFollowTest, ThePathStageAimsAtItsGoalOrAtTheGroundWhereThePathFinderMovedIt) {
    struct Case {
        const char* name;
        CVector3 goal;
        bool moved;  // the goal stands in a wall: the path finder moves it onto a walkable cell
    };
    const Case cases[] = {
        {"a walkable goal", {0.5f, 0.0f, 3.5f}, false},
        {"a goal in a wall", {0.5f, 0.0f, 5.5f}, true},
    };
    // Rows run along z and columns along x in cells of 1, starting at -10. Row 15 therefore begins
    // at z = -10 + 15 = 5 and column 10 at x = 0, which puts the second goal (0.5, 5.5) in the
    // middle of the wall cell.
    std::vector<std::string> rows(20, std::string(20, '1'));
    rows[15][10] = '#';  // the cell from (0, 5) to (1, 6)
    NavArea nav;
    nav.Build(rows, {-10.0f, -1.0f, -10.0f});
    walltest::GroundLevel world;
    world.Open();
    // The ground lies at 0.5, while both goals have a height of 0 and the grid starts at -1. The
    // height of the aim point thus tells which of the three it was taken from.
    EXPECT_NE(world.AddGround(walltest::Rectangle(-10.0f, -10.0f, 10.0f, 10.0f, 0.5f)), nullptr);
    for (const Case& c : cases) {
        CKHkY6Hero& hero = StillFollower({0.5f, 0.5f, 0.5f});
        // The path follower has to be running before MoveToward can plan with it. It is stopped at
        // the end of each row, so that the next one starts without the old target and none is left
        // running when the area and the ground go away.
        hero.m_PathFollower.StartAt(&hero.m_Position);
        hero.MoveToward(&m_Frame, c.goal, {0.0f, 0.0f, 1.0f}, false, false, false);
        EXPECT_TRUE(hero.m_ui32FollowState & H::FOLLOW_WAYPOINT) << c.name;
        const CVector3 target = hero.m_PathFollower.m_Target.m_Point;
        // The two goals share x = 0.5 and the path finder moves the blocked one along z, so
        // comparing z is enough to see whether it was moved.
        EXPECT_EQ(target.z != c.goal.z, c.moved) << c.name;
        EXPECT_FLOAT_EQ(hero.m_AimPoint.x, target.x) << c.name;
        EXPECT_FLOAT_EQ(hero.m_AimPoint.z, target.z) << c.name;
        // A moved goal is aimed at just under the ground (0.5) there, not at the goal's height.
        if (c.moved)
            EXPECT_NEAR(hero.m_AimPoint.y, 0.5f - 0.01f, 2e-3f) << c.name;
        else
            EXPECT_EQ(hero.m_AimPoint.y, c.goal.y) << c.name;
        hero.m_PathFollower.Stop();
    }
    world.Close();
}

TEST_F(HeroFollowTest, TwoHeroesBoundForOnePointDoNotCrowdIt) {
    NavArea nav;
    nav.BuildOpen(20);
    m_Group.RebuildHeroLists();
    // The test takes hero 2 as the second follower, which holds only if the rebuilt lists count
    // two followers. If they do not, the rest would prove nothing, so the test ends here.
    ASSERT_EQ(m_Group.GetFollowerCount(), 2);
    // Far from the goal, so that the leader's own body does not crowd it while the table checks
    // the first follower's aim point.
    Leader().m_Position = {-8.0f, 0.0f, -8.0f};
    CKHkY6Hero& first = Follower();
    CKHkY6Hero& second = m_aHeroes[2];
    const CVector3 goal{3.0f, 0.0f, 5.0f};
    struct Case {
        const char* name;
        CVector3 firstAim;
        float pathRadius;
        bool crowded;
    };
    // In the second row the aim point is off by 0.04 on x and on z, about 0.057 in a straight
    // line, and still counts as crowding at a radius of 0.05. A plain distance check against this
    // radius alone would fail that row. A negative radius switches this check off, even for two
    // identical points.
    const Case cases[] = {
        {"the first one's aim point is the goal", goal, 0.05f, true},
        {"just within the path radius", {3.04f, 0.0f, 4.96f}, 0.05f, true},
        {"outside it", {3.2f, 0.0f, 5.0f}, 0.05f, false},
        {"a negative path radius", goal, -1.0f, false},
    };
    for (const Case& c : cases) {
        // What counts is where the first hero is bound for, not where it stands. Its aim point is
        // set by hand here, as if it had already planned its own step.
        first.m_AimPoint = c.firstAim;
        Tune(second, CKHeroTuning::PATH_RADIUS, c.pathRadius);
        second.m_Position = {4.0f, 0.0f, 0.0f};
        second.m_PathFollower.StartAt(&second.m_Position);
        CVector3 waypoint, aim;
        // The result is true whether the point is crowded or free, so a caller cannot learn it
        // from there. A crowded hero is given its own position as waypoint and aim point, which
        // makes it wait where it is.
        EXPECT_TRUE(second.PlanPathStep(&m_Frame, goal, &waypoint, &aim)) << c.name;
        const CVector3 expected = c.crowded ? second.m_Position : goal;
        EXPECT_FLOAT_EQ(waypoint.x, expected.x) << c.name;
        EXPECT_FLOAT_EQ(waypoint.z, expected.z) << c.name;
        EXPECT_FLOAT_EQ(aim.x, expected.x) << c.name;
        second.m_PathFollower.Stop();
    }
    // A leader's body crowds the point too.
    first.m_AimPoint = {0, 0, 0};
    Leader().m_Position = {3.3f, 0.0f, 5.0f};  // within the two wall radii
    second.m_PathFollower.StartAt(&second.m_Position);
    CVector3 waypoint, aim;
    second.PlanPathStep(&m_Frame, goal, &waypoint, &aim);
    EXPECT_FLOAT_EQ(waypoint.x, second.m_Position.x);
    second.m_PathFollower.Stop();
}

TEST_F(HeroFollowTest, NoPathIsPlannedThroughAJumpTheHeroCanNoLongerMake) {
    CKHkY6Hero& hero = StillFollower({0, 0, 0});
    // The three bits end up as 16, 32 and 64, together 112. They lie clear of bit 0, which the
    // test uses to show that the other flags survive when the jumps are removed.
    constexpr uint32_t kJumps = (2u | 4u | 8u) << 3;
    hero.m_PathClient.m_ui32Flags = 1u | kJumps;
    hero.m_PathClient.m_fSize = 0.3f;
    // The mover starts without the jump bits and without the size, so finding them there
    // afterwards shows that PlanPathStep copies them from the hero's path client on each call.
    // There is no navigation area in this test, and the planned points are not looked at.
    hero.m_PathFollower.m_Mover.m_ui32Flags = 1u;
    CVector3 waypoint, aim;
    hero.PlanPathStep(&m_Frame, {0, 0, 4}, &waypoint, &aim);
    EXPECT_EQ(hero.m_PathFollower.m_Mover.m_ui32Flags & kJumps, kJumps) << "on the ground: the hero's own";
    EXPECT_FLOAT_EQ(hero.m_PathFollower.m_Mover.m_fSize, 0.3f);
    hero.SetFlag(H::MOTION, 0, true);
    hero.m_ui8JumpIndex = H::kNone;  // falling without a jump
    // The client still has its jump bits, so it is the copy in the mover that loses them. Once the
    // hero is back on the ground, the next plan can take them from the client again.
    hero.PlanPathStep(&m_Frame, {0, 0, 4}, &waypoint, &aim);
    EXPECT_EQ(hero.m_PathFollower.m_Mover.m_ui32Flags & kJumps, 0u);
    EXPECT_EQ(hero.m_PathFollower.m_Mover.m_ui32Flags & 1u, 1u);
}

TEST_F(HeroFollowTest, ATouchedHeroStepsAsideAwayFromTheOtherOne) {
    struct Case {
        const char* name;
        CVector3 position;
        CVector3 otherDisplacement;
        CVector3 ownDisplacement;
        CVector3 sideStep;
    };
    // Frame 0.1 s at a catch-up speed of 2: at most 0.2.
    const Case cases[] = {
        {"pushed along z, standing at +x", {1, 0, 0}, {0, 0, 0.1f}, {0, 0, 0}, {0.1f, 0, 0}},
        {"pushed along z, standing at -x", {-1, 0, 0}, {0, 0, 0.1f}, {0, 0, 0}, {-0.1f, 0, 0}},
        {"a long push is limited", {1, 0, 0}, {0, 0, 0.5f}, {0, 0, 0}, {0.2f, 0, 0}},
        {"the other still: along the heading, as far as itself moved", {1, 0, 0}, {0, 0, 0}, {0, 0, 0.05f},
         {0.05f, 0, 0}},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = StillFollower(c.position);
        Leader().m_Displacement = c.otherDisplacement;
        hero.m_Displacement = c.ownDisplacement;
        // The leader stands at the origin, so the hero's position is also its offset from the hero
        // it touches. The contact owner names the other one and motion bit 21 says that the touch
        // is current; both are set, as for a real touch.
        hero.m_pContactOwner = &Leader();
        hero.SetFlag(H::MOTION, 21, true);
        hero.m_aPushOuts[1] = {0, 0, 0};
        hero.SideStepFromHero(&m_Frame);
        EXPECT_NEAR(hero.m_aPushOuts[1].x, c.sideStep.x, 1e-5f) << c.name;
        EXPECT_NEAR(hero.m_aPushOuts[1].z, c.sideStep.z, 1e-5f) << c.name;
    }
    // Touching something that is no hero: no side-step.
    KindObject crate;
    // The displacements are still those of the table's last row: the leader still, this hero moved
    // 0.05. If the crate were taken for a hero, a side-step of 0.05 would show here.
    CKHkY6Hero& hero = StillFollower({1, 0, 0});
    hero.m_pContactOwner = &crate;
    hero.SetFlag(H::MOTION, 21, true);
    hero.m_aPushOuts[1] = {0, 0, 0};
    hero.SideStepFromHero(&m_Frame);
    EXPECT_FLOAT_EQ(hero.m_aPushOuts[1].x, 0.0f);
}

TEST_F(HeroFollowTest, TheStraightMoveFacesItsPointAndStopsAtItsTarget) {
    CKHkY6Hero& hero = StillFollower({0, 0, 0});
    hero.m_FollowTarget = {0, 0, 10};
    // The target is 10 away, so the result comes from the speed alone. A move that could not make
    // progress is reported as done instead of keeping its caller waiting.
    EXPECT_TRUE(hero.MoveStraightTo(&m_Frame, {0, 2, 10}, 0.0f)) << "no speed: there already";
    EXPECT_FLOAT_EQ(hero.m_Position.z, 0.0f);
    EXPECT_FLOAT_EQ(hero.m_fSpeed, 0.0f);

    hero.m_Facing = {0, 0, -1};
    // The offset (6, 8) is 10 long, which gives the direction (0.6, 0.8). The hero had faced -z,
    // so the facing is set at once and not turned over several frames. The point's height of 2
    // plays no part in a flat move.
    EXPECT_FALSE(hero.MoveStraightTo(&m_Frame, {6, 2, 8}, 5.0f));
    EXPECT_FLOAT_EQ(hero.m_Facing.x, 0.6f);
    EXPECT_FLOAT_EQ(hero.m_WantedDirection.z, 0.8f);
    EXPECT_FLOAT_EQ(hero.m_fSpeed, 5.0f);
    EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, 0.0f) << "a flat move";
    hero.SetFlag(H::OPTION, 7, true);  // three-dimensional
    EXPECT_FALSE(hero.MoveStraightTo(&m_Frame, {6, 0, 8}, 5.0f));
    EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, 0.0f);
    // The offset (0, 3, 4) is 5 long, so at speed 5 the upward part is 3. That works out because
    // the earlier calls set speeds and directions but left the hero at the origin.
    EXPECT_FALSE(hero.MoveStraightTo(&m_Frame, {0, 3, 4}, 5.0f));
    EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, 3.0f);

    // The end is judged by the follow target, not by the point passed in, so both are moved here.
    // A frame's step of 0.5 reaches past the remaining 0.4, so the move ends now and cannot
    // overshoot.
    hero.m_FollowTarget = {0, 0, 0.4f};  // within one frame's step
    EXPECT_TRUE(hero.MoveStraightTo(&m_Frame, {0, 0, 0.4f}, 5.0f));
    EXPECT_FLOAT_EQ(hero.m_fWantedSpeed, 0.0f);
}

TEST_F(HeroFollowTest, TheCatchUpPlacementNeverMovesAHeroTheCameraSees) {
    LookingCamera camera;
    camera.m_Position = {-20.0f, 3.0f, 0.0f};
    camera.m_Forward = {1.0f, 0.0f, 0.0f};
    // The camera is local to this test, so the service that was there before has to be put back
    // before the test returns.
    CKService* pSaved = CKYellowPages::GetSrvCamera();
    CKYellowPages::SetSrvCamera(&camera);
    CKHkY6Hero& hero = StillFollower({5, 0, 5});
    hero.SetFlag(H::OPTION, 17, true);
    SetDrawn(hero, true);
    // Both arguments and the order are in favour of the placement, and the hero's being in view
    // still stops it. The order bit stays set, so a later call can carry it out once the hero is
    // out of view.
    EXPECT_FALSE(hero.CatchUpPlacement(true, true));
    EXPECT_FLOAT_EQ(hero.m_Position.x, 5.0f);
    EXPECT_TRUE(hero.TestFlag(H::OPTION, 17)) << "the order waits";
    // Out of view, a placement behind the camera that fails (no ground there) keeps the order.
    SetDrawn(hero, false);
    EXPECT_FALSE(hero.CatchUpPlacement(true, true));
    EXPECT_TRUE(hero.TestFlag(H::OPTION, 17));
    {
        // With walkable ground there, the hero is put on it one step behind the camera.
        NavArea nav;
        // Ten by ten cells from (-25, -5) reach to (-15, 5), around the place one step behind the
        // camera at x = -20 - 1 = -21. The ground at 2.5 is lower than the camera's 3, so the two
        // heights can be told apart.
        nav.Build(std::vector<std::string>(10, std::string(10, '1')), {-25.0f, 2.0f, -5.0f});
        walltest::GroundLevel world;
        world.Open();
        EXPECT_NE(world.AddGround(walltest::Rectangle(-25.0f, -5.0f, -15.0f, 5.0f, 2.5f)), nullptr);
        EXPECT_TRUE(hero.CatchUpPlacement(true, true));
        EXPECT_FALSE(hero.TestFlag(H::OPTION, 17)) << "the order is done";
        EXPECT_FLOAT_EQ(hero.m_Position.x, -21.0f);
        EXPECT_NEAR(hero.m_Position.y, 2.5f - 0.01f, 2e-3f) << "just under the ground, not at the camera's height";
        EXPECT_FLOAT_EQ(hero.m_Position.z, 0.0f);
        // The path and the ground contacts belong to the area and the ground built in this block.
        // They are dropped while both still exist, so the hero does not keep hold of something
        // that is gone.
        hero.m_PathFollower.Stop();
        hero.ResetGroundContacts();
        world.Close();
    }
    CKYellowPages::SetSrvCamera(pSaved);

    // A lagging follower of the follow behaviour takes the order by itself.
    hero.SetFlag(H::OPTION, 17, false);
    // Option bit 18 marks the hero as lagging. In the go-to mode this does not raise the order,
    // option bit 17; in the follow mode the same call raises it. The results are ignored, since
    // the order bit alone is checked here.
    hero.SetFlag(H::OPTION, 18, true);
    hero.m_ui8AutonomousMode = H::AUTO_GO_TO;
    hero.CatchUpPlacement(true, true);
    EXPECT_FALSE(hero.TestFlag(H::OPTION, 17));
    hero.m_ui8AutonomousMode = H::AUTO_FOLLOW;
    hero.CatchUpPlacement(true, true);
    EXPECT_TRUE(hero.TestFlag(H::OPTION, 17));
}

}  // namespace herotest::follow
