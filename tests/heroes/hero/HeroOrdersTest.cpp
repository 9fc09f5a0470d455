// The move orders a holder gives a hero it steers, their time-outs, and the small queries
// and setters the rest of the game reads and steers a hero with.
#include "HeroFixture.h"
#include "HeroNavArea.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHeroMessages.h"

namespace herotest::orders {

using Hero = CKHkY6HeroBase;

// Puts a follower hero under a holder's steering, gives it move or trajectory orders, and checks
// the flag bits and fields those orders leave behind. An order is carried on by repeated updates:
// the first stamps the start time, and a later one places the hero on the target once the time-out
// has passed. The first kind of order also needs a path and can report the hero stuck, for which
// small navigation grids are built. The later tests need no holder and check refused messages, pad
// and state queries, and the focus object.
class HeroOrdersTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        StartLevel();
        RunFrame(0.1f);
    }
    // Held by m_Holder, steered and not placed: orders are taken.
    void Steer(CKHkY6Hero& a_Hero) {
        // ASSERT_TRUE leaves just this helper when the hold is refused, so the steering below is
        // skipped while the calling test runs on. A hero that is held but not steered takes no
        // orders.
        ASSERT_TRUE(a_Hero.BeginHold(&m_Holder, CKHeroInterface::HOLD_CONTEST));
        a_Hero.SetSteeredByHolder(true);
    }
    CKTimer* At(float a_fSeconds) { return &m_Frame.At(a_fSeconds); }

    enum World { NO_NAVIGATION, ONE_AREA, AREAS_APART, AREAS_WITH_DOOR };
    // The navigation data around (2, 0, 0), where the tests put the hero, and a target on
    // it: in the same area, or in a second area east of the first.
    static CVector3 Navigation(NavArea& a_Nav, World a_World) {
        const std::vector<std::string> area(20, std::string(20, '1')), farArea(10, std::string(10, '1'));
        if (a_World == ONE_AREA) a_Nav.Build(area, {-10.0f, -1.0f, -10.0f});
        if (a_World == NO_NAVIGATION || a_World == ONE_AREA) return {8.0f, 0.0f, -2.0f};
        a_Nav.BuildTwo(area, {-10.0f, -1.0f, -10.0f}, farArea, {10.0f, -1.0f, -5.0f}, a_World == AREAS_WITH_DOOR);
        return {15.0f, 0.0f, 0.0f};
    }
    KindObject m_Holder;
};

TEST_F(HeroOrdersTest, OrdersAreTakenOnlyWhileSteeredAndNotPlaced) {
    struct Case {
        const char* name;
        bool held, placed, steered, accepted;
    };
    const Case cases[] = {
        {"free", false, false, false, false},
        {"held", true, false, false, false},
        {"held and placed", true, true, false, false},
        {"steered and placed", true, true, true, false},
        {"steered", true, false, true, true},
    };
    const CVector3 target{4.0f, 0.0f, 6.0f}, facing{0.0f, 0.0f, -2.0f};
    for (const Case& c : cases) {
        CKHkY6Hero& hero = Follower();
        hero.EndHold();
        hero.ResetRuntime(false);
        // A progress of 0.5 is planted so that GetOrderValue has something to show: it answers 0.5
        // after an accepted move order and 0 for a hero that takes none.
        hero.m_Trajectory.m_fProgress = 0.5f;
        hero.m_fOrderTimeOut = 0.0f;
        if (c.held) ASSERT_TRUE(hero.BeginHold(&m_Holder, CKHeroInterface::HOLD_CONTEST)) << c.name;
        hero.SetPlacedByHolder(c.placed, nullptr, nullptr);
        hero.SetSteeredByHolder(c.steered);

        hero.OrderMoveTo(target, facing, 2.0f, true, true);
        EXPECT_EQ(hero.m_FollowTarget.x == 4.0f, c.accepted) << c.name;
        // HOLD bit 29 marks an order of the first kind, and bit 4 carries the order's fourth
        // argument, true here.
        EXPECT_EQ(hero.TestFlag(Hero::HOLD, 29), c.accepted) << c.name;
        EXPECT_EQ(hero.TestFlag(Hero::HOLD, 4), c.accepted) << c.name;
        EXPECT_EQ(hero.m_fOrderTimeOut, c.accepted ? 2.0f : 0.0f) << c.name;
        EXPECT_EQ(hero.GetOrderValue(), c.accepted ? 0.5f : 0.0f) << c.name;
        hero.OrderTrajectory(target, target, target, target, 1.0f, -1.0f, facing, 1, 1);
        EXPECT_EQ(hero.TestFlag(Hero::HOLD, 18), c.accepted) << c.name;
        hero.SetSpeed(3.0f);
        hero.SetMoveSpeed(2.0f);
        EXPECT_EQ(hero.m_fSpeed, c.steered ? 3.0f : 0.0f) << c.name << ": steering alone suffices";
        EXPECT_EQ(hero.m_fWantedSpeed, c.steered ? 2.0f : 0.0f) << c.name;
        if (!c.accepted) {
            hero.m_fOrderTimeOut = 1.0f;
            EXPECT_FALSE(hero.UpdateMoveOrderAlt(At(100.0f))) << c.name;
            EXPECT_NE(hero.m_Position.x, 4.0f) << c.name << ": no time-out placement either";
        }
        // The move target is not guarded.
        hero.SetMoveTarget({-1.0f, 0.0f, -1.0f}, 7.0f, true);
        EXPECT_EQ(hero.m_FollowTarget.x, -1.0f) << c.name;
        EXPECT_EQ(hero.m_fWantedSpeed, 7.0f) << c.name;
        EXPECT_TRUE(hero.TestFlag(Hero::OPTION, 7) && hero.TestFlag(Hero::OPTION, 15)) << c.name;
        // In the accepted case OrderMoveTo had set this bit, so a plain move target also ends an
        // order of the first kind.
        EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 29)) << c.name;
    }
}

TEST_F(HeroOrdersTest, TheTwoKindsOfOrderAndTheirFacing) {
    CKHkY6Hero& hero = Follower();
    Steer(hero);
    // The facing is flattened before it is normalized: (3, 9, 4) becomes (3, 0, 4) with length 5,
    // which gives 0.6 and 0.8. The fourth argument, false, lands in HOLD bit 4 and the fifth,
    // true, in STATUS bit 31.
    hero.OrderMoveTo({1.0f, 2.0f, 3.0f}, {3.0f, 9.0f, 4.0f}, 0.0f, false, true);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 29));
    EXPECT_FALSE(hero.TestFlag(Hero::OPTION, 15));
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 4));
    EXPECT_TRUE(hero.TestFlag(Hero::STATUS, 31));
    EXPECT_FLOAT_EQ(hero.m_FollowDirection.x, 0.6f);
    EXPECT_EQ(hero.m_FollowDirection.y, 0.0f);
    EXPECT_FLOAT_EQ(hero.m_FollowDirection.z, 0.8f);
    EXPECT_EQ(hero.m_fOrderStartTime, Hero::kUnsetTime);

    // The second kind replaces the first: HOLD bit 29 goes and OPTION bit 15 comes. Its facing has
    // a height part only, so nothing is left after flattening and the direction is zero rather
    // than the result of dividing by a zero length.
    hero.OrderMoveToAlt({1.0f, 2.0f, 3.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, true, false);
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 29));
    EXPECT_TRUE(hero.TestFlag(Hero::OPTION, 15));
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 4));
    EXPECT_FALSE(hero.TestFlag(Hero::STATUS, 31));
    EXPECT_EQ(hero.m_FollowDirection.x, 0.0f) << "a facing without length gives none";
    EXPECT_EQ(hero.m_FollowDirection.z, 0.0f);

    hero.SetFacingDirection({0.0f, 0.0f, -5.0f});
    EXPECT_EQ(hero.m_WantedDirection.z, -1.0f);
    hero.m_Trajectory.m_fProgress = 0.25f;
    hero.OrderTrajectory({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 1.5f, 0.8f, {1, 0, 0}, 1, 0);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 18));
    EXPECT_EQ(hero.m_Trajectory.m_aPoints[3].x, 3.0f);
    EXPECT_EQ(hero.m_Trajectory.m_fDuration, 1.5f);
    EXPECT_EQ(hero.m_Trajectory.m_fTurnStart, 0.8f);
    EXPECT_EQ(hero.m_Trajectory.m_ui8JumpAtStart, 1);
    EXPECT_EQ(hero.m_Trajectory.m_ui8PlaceAtEnd, 0);
    EXPECT_EQ(hero.GetOrderValue(), 0.0f) << "a new trajectory starts at its beginning";
}

TEST_F(HeroOrdersTest, ATimeOutPlacesTheHeroOnlyOnceStrictlyPassed) {
    struct Case {
        float timeOut;
        float update;  // the second update's time; the first is at 1.0
        bool placed;
    };
    // Counted from the stamp at 1.0, 3.0 is exactly 2.0 later and not yet past the time-out, while
    // 3.0625 is 2.0625 later and is. These values are exact in binary, so no rounding blurs the
    // limit. A time-out of 0 means none, even at 100 seconds.
    const Case cases[] = {{2.0f, 3.0f, false}, {2.0f, 3.0625f, true}, {0.0f, 100.0f, false}};
    const CVector3 target{8.0f, 0.0f, -2.0f};
    for (const Case& c : cases) {
        CKHkY6Hero& hero = Follower();
        hero.EndHold();
        hero.ResetRuntime(false);
        Steer(hero);
        hero.OrderMoveToAlt(target, {-1.0f, 0.0f, 0.0f}, c.timeOut, true, false);
        hero.m_ui32FollowState = 0xFFu;
        EXPECT_FALSE(hero.UpdateMoveOrderAlt(At(1.0f))) << c.update;
        EXPECT_EQ(hero.m_ui32FollowState, 0u) << "steering starts afresh";
        // Without a time-out there is nothing to measure, so the start time stays unset.
        EXPECT_EQ(hero.m_fOrderStartTime, c.timeOut != 0.0f ? 1.0f : Hero::kUnsetTime);
        EXPECT_EQ(hero.UpdateMoveOrderAlt(At(c.update)), c.placed) << c.update;
        EXPECT_EQ(hero.m_Position.x == 8.0f && hero.m_Position.z == -2.0f, c.placed) << c.update;
        if (c.placed) EXPECT_EQ(hero.m_Facing.x, -1.0f);
    }
}

// Unlike the second kind, this order asks for a path before it places the hero, so an expired
// time-out alone is not enough.
TEST_F(HeroOrdersTest, TheFirstKindIsPlacedAfterItsTimeOutOnlyWhereAPathLeads) {
    struct Case {
        const char* name;
        World world;
        bool placed;
    };
    const Case cases[] = {
        {"without navigation data no path is found", NO_NAVIGATION, false},
        {"within one area", ONE_AREA, true},
        {"into another area, no door between", AREAS_APART, false},
        {"into another area through a door", AREAS_WITH_DOOR, true},
    };
    CKHkY6Hero& hero = Follower();
    Steer(hero);
    for (const Case& c : cases) {
        NavArea nav;
        const CVector3 target = Navigation(nav, c.world);
        hero.m_Position = {2.0f, 0.0f, 0.0f};
        hero.m_PathFollower.StartAt(&hero.m_Position);
        // Cleared so that the 1.0 expected below is stamped by this case and not left over from
        // the one before.
        hero.m_fOrderStartTime = Hero::kUnsetTime;
        hero.OrderMoveTo(target, {1.0f, 0.0f, 0.0f}, 2.0f, true, false);
        EXPECT_FALSE(hero.UpdateMoveOrder(At(1.0f), nullptr)) << c.name;
        EXPECT_EQ(hero.m_fOrderStartTime, 1.0f) << c.name;
        // Nine seconds after the start the time-out of 2 has passed in all the cases, so the path
        // alone decides.
        EXPECT_EQ(hero.UpdateMoveOrder(At(10.0f), nullptr), c.placed) << c.name;
        EXPECT_EQ(hero.m_Position.x == target.x && hero.m_Position.z == target.z, c.placed) << c.name;
        // The navigation data goes away at the end of this pass, so the path following ends while
        // it still exists.
        hero.m_PathFollower.Stop();
    }
}

TEST_F(HeroOrdersTest, AHeroThatCannotMoveOnIsReportedStuck) {
    // The report reads the path stage's step: a failed step (bit 0) of a hero that has come
    // to a stop, or a route asked for (bit 9) that the navigation data does not have.
    constexpr uint32_t kFailed = 1u << 0, kAsksRoute = 1u << 9;
    struct Case {
        const char* name;
        World world;
        bool glides;  // the steering glides onto a point it has reached, and stops there
        uint32_t followBits;
        bool stuck;
    };
    // The second case has a failed step but keeps its speed, so it is not stuck; the third has a
    // speed of 0 but a waypoint, so standing still alone is not stuck either.
    const Case cases[] = {
        {"the path failed and the hero stopped", NO_NAVIGATION, true, kFailed, true},
        {"the path failed, the hero still moving", NO_NAVIGATION, false, kFailed, false},
        {"a waypoint given, not moving yet", ONE_AREA, true, 0u, false},
        {"a route asked for, no door between the areas", AREAS_APART, true, kAsksRoute, true},
        {"a route asked for through a door", AREAS_WITH_DOOR, true, kAsksRoute, false},
    };
    CKHkY6Hero& hero = Follower();
    Steer(hero);
    // A reference into the hero's tuning: the loop writes through it, so fGlide keeps the value to
    // put back.
    float& fArrivalDistance = hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(CKHkY6Hero::ARRIVAL_DISTANCE)];
    const float fGlide = fArrivalDistance;
    ASSERT_GT(fGlide, 0.0f);
    for (const Case& c : cases) {
        NavArea nav;
        const CVector3 target = Navigation(nav, c.world);
        // A distance of 0 keeps the steering from gliding to a stop, so the hero holds its speed
        // of 0.5 and is still moving when the step fails.
        fArrivalDistance = c.glides ? fGlide : 0.0f;
        hero.m_Position = {2.0f, 0.0f, 0.0f};
        hero.m_PathFollower.StartAt(&hero.m_Position);
        hero.OrderMoveTo(target, {1.0f, 0.0f, 0.0f}, 0.0f, true, false);
        hero.m_fSpeed = c.world == ONE_AREA ? 0.0f : 0.5f;
        hero.m_fVerticalSpeed = 0.0f;
        hero.SetFlag(Hero::OPTION, 6, true);
        // Starts as the wrong answer, so an update that leaves the flag unwritten fails the case.
        bool bStuck = !c.stuck;
        EXPECT_FALSE(hero.UpdateMoveOrder(At(1.0f), &bStuck)) << c.name;
        EXPECT_EQ(hero.m_ui32FollowState & (kFailed | kAsksRoute), c.followBits) << c.name;
        EXPECT_EQ(bStuck, c.stuck) << c.name;
        EXPECT_FALSE(hero.TestFlag(Hero::OPTION, 6)) << c.name << ": a hero that has not arrived does not wait";
        hero.m_PathFollower.Stop();
    }
    fArrivalDistance = fGlide;
}

TEST_F(HeroOrdersTest, GoToOrdersWithoutAPlacementAreRefused) {
    CKHkY6Hero& hero = Follower();
    const CVector3 before = hero.m_FollowTarget;
    int64_t i64Plain = 7;
    KindObject notAPlace;
    CKObjectParam wrongObject(&notAPlace);
    for (uint16_t ui16Message : {uint16_t(hero_msg::GO_TO), uint16_t(hero_msg::FOLLOW_TARGET_ORDER),
                                 uint16_t(hero_msg::TARGET_ORDER), uint16_t(hero_msg::FOLLOW_TARGET)})
        for (void* pParam : {static_cast<void*>(nullptr), static_cast<void*>(&i64Plain),
                             static_cast<void*>(&wrongObject)}) {
            EXPECT_EQ(hero.HandleMessage(ui16Message, pParam), 2) << ui16Message;
            // No order may be half taken: the target stays and none of the order bits is set,
            // whichever message came before, as the hero is not reset between the passes.
            EXPECT_EQ(hero.m_FollowTarget.x, before.x);
            EXPECT_FALSE(hero.TestFlag(Hero::OPTION, 5) || hero.TestFlag(Hero::OPTION, 29) ||
                         hero.TestFlag(Hero::STATUS, 30));
        }
}

TEST_F(HeroOrdersTest, AFollowersPadQueriesAnswerNeutralValues) {
    for (CKHkY6Hero* pHero : {&Leader(), &Follower()}) {
        pHero->m_StickDirection = {0.0f, 0.0f, 1.0f};
        pHero->m_afAnalogValues[1] = 0.75f;
        pHero->m_i16StickX = -300;
        pHero->m_i16StickY = 200;
        pHero->m_ui8StickMagnitude = 180;
        pHero->m_ui8PadSpeedClass = 2;
        pHero->SetFlag(Hero::HOLD, 20, true);
        pHero->SetFlag(Hero::HOLD, 21, true);
    }
    CKHkY6Hero& leader = Leader();
    EXPECT_EQ(leader.GetStickDirection(), &leader.m_StickDirection);
    EXPECT_EQ(leader.GetAnalogValue(), 0.75f);
    EXPECT_EQ(leader.GetStickX(), -300);
    EXPECT_EQ(leader.GetStickY(), 200);
    EXPECT_EQ(leader.GetStickMagnitude(), 180);
    EXPECT_EQ(leader.GetSpeedClass(), 2);
    EXPECT_TRUE(leader.GetPadBit20() && leader.GetPadBit21());
    CKHkY6Hero& follower = Follower();
    // A follower still answers with a vector that can be read, not with null: all zero, although
    // its own stick field holds z = 1.
    const CVector3* pStick = follower.GetStickDirection();
    EXPECT_TRUE(pStick->x == 0.0f && pStick->y == 0.0f && pStick->z == 0.0f);
    EXPECT_EQ(follower.GetAnalogValue(), 0.0f);
    EXPECT_EQ(follower.GetStickX(), 0);
    EXPECT_EQ(follower.GetStickY(), 0);
    EXPECT_EQ(follower.GetStickMagnitude(), 0);
    EXPECT_EQ(follower.GetSpeedClass(), 0);
    EXPECT_FALSE(follower.GetPadBit20() || follower.GetPadBit21());
}

TEST_F(HeroOrdersTest, FollowerStatesAndTheirOptions) {
    CKHkY6Hero& follower = Follower();
    follower.m_ui32FollowState = 0;
    EXPECT_TRUE(follower.IsFreeFollower());
    EXPECT_FALSE(Leader().IsFreeFollower());
    EXPECT_FALSE(Leader().IsFollowerAbleToLead());
    EXPECT_TRUE(follower.IsFollowerAbleToLead());
    follower.SetFlag(Hero::OPTION, 29, true);
    EXPECT_FALSE(follower.IsFreeFollower()) << "a go-to order";
    // Telling a follower to wait sets OPTION bit 6 and drops the go-to order held in bit 29, so
    // the two do not stand together.
    follower.SetFollowerOption(true);
    EXPECT_FALSE(follower.TestFlag(Hero::OPTION, 29));
    EXPECT_TRUE(follower.IsWaitingFollower());
    EXPECT_FALSE(follower.IsFreeFollower());
    // Waiting needs bit 6 of the follow state clear as well, so a follower on its way is not
    // waiting yet.
    follower.m_ui32FollowState = 1u << 6;
    EXPECT_FALSE(follower.IsWaitingFollower()) << "still on its path";
    follower.SetFollowerOption(false);
    follower.SetFrozen(true);
    EXPECT_TRUE(follower.GetStatusBit12());
    EXPECT_FALSE(follower.IsFreeFollower());
    EXPECT_FALSE(follower.IsFollowerAbleToLead());
    Leader().SetFollowerOption(true);
    EXPECT_FALSE(Leader().TestFlag(Hero::OPTION, 6)) << "a self-led hero has nobody to wait for";
}

TEST_F(HeroOrdersTest, PositionGroundAndAttachQueries) {
    CKHkY6Hero& hero = Leader();
    hero.m_Position = {1.0f, 2.0f, 3.0f};
    hero.m_PreviousPosition = {0.5f, 2.0f, 3.0f};
    m_aNodes[0].GetWorldMatrix()->m_Pos = {7.0f, 8.0f, 9.0f};
    EXPECT_EQ(hero.GetPosition(), &hero.m_Position);
    EXPECT_EQ(hero.GetPreviousPosition(), &hero.m_PreviousPosition);
    // Despite its name, this bit when set makes the hero count as switched off: both position
    // queries then answer from the node's world matrix at (7, 8, 9) instead of the hero's own
    // fields.
    hero.m_ui32Flags |= CKEntity::kEnabledBit;
    EXPECT_EQ(hero.GetPosition()->x, 7.0f) << "a switched-off hero stands where its node is";
    EXPECT_EQ(hero.GetPreviousPosition()->z, 9.0f);
    hero.m_ui32Flags &= ~CKEntity::kEnabledBit;

    // At least one attach node is needed, since count - 1 is used as an index. The last slot
    // answers its node and the index one past it gives null.
    const uint8_t ui8Count = m_Group.GetAttachNodeCount(0);
    CSGHotSpot hand;
    hero.m_ppHotSpots[ui8Count - 1] = &hand;
    EXPECT_EQ(hero.GetAttachNode(ui8Count - 1), &hand);
    EXPECT_EQ(hero.GetAttachNode(ui8Count), nullptr);
    // The hot spot is a local, so the hero must not keep its address once the test ends.
    hero.m_ppHotSpots[ui8Count - 1] = nullptr;

    EXPECT_EQ(hero.GetLocomotionClassCount(), m_Group.GetLocomotionClassCount(0));
    hero.m_pSpeedClasses[1].m_afReferenceSpeeds[0] = 4.5f;
    EXPECT_EQ(hero.GetClassReferenceSpeed(1), 4.5f);
    EXPECT_EQ(hero.GetClassReferenceSpeed(hero.GetLocomotionClassCount()), 0.0f);

    hero.SetFlag(Hero::OPTION, 8, true);
    EXPECT_EQ(hero.GetGroundInfoIfStanding(), nullptr);
    hero.SetFlag(Hero::OPTION, 22, false);
    EXPECT_EQ(hero.GetLedgeObject(), nullptr);
    const CVector3 heading = *hero.GetHeadingVector();
    EXPECT_FLOAT_EQ(heading.x * heading.x + heading.y * heading.y + heading.z * heading.z, 1.0f);
}

TEST_F(HeroOrdersTest, AFocusObjectNeedsAnObject) {
    CKHkY6Hero& hero = Leader();
    KindObject lamp;
    const CVector3 point{1.0f, 2.0f, 3.0f};
    // Without an object the point alone changes nothing: no object is stored and OPTION bit 4
    // stays clear.
    hero.SetFocusObject(nullptr, &point);
    EXPECT_EQ(hero.m_pContactObjectA, nullptr);
    EXPECT_FALSE(hero.TestFlag(Hero::OPTION, 4));
    hero.SetFocusObject(&lamp, nullptr);
    EXPECT_EQ(hero.m_pContactObjectA, &lamp);
    EXPECT_EQ(hero.m_ContactPointA.x, 0.0f);
    EXPECT_TRUE(hero.TestFlag(Hero::OPTION, 4));
    hero.SetFocusObject(&lamp, &point);
    EXPECT_EQ(hero.m_ContactPointA.z, 3.0f);
}

}  // namespace herotest::orders
