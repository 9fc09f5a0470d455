// The steering seen from outside, one frame at a time, with no navigation data (the
// follower off any path, the enemy seeking its target straight): the target speed, move
// state and turn by move type, the arrival radius, a steering of nothing, the strafe
// states, the leap's states and curve, and divisors of 0 in the level data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/PFStatus.h"
#include "core/math/MathConstants.h"
#include "enemies/components/CKHkMoveCpnt.h"
#include "writers/enemies/EnemyCpntRecords.h"

namespace steertest {

using namespace testdata;
using Move = CKHkMoveCpnt;

// The shared writer's sample values with thresholds that add up exactly (0.25 to move,
// 0.75 for full speed) and only the seek pushing.
CKHkMoveCpnt MakeMove(std::vector<std::pair<int, float>> a_Changes = {}) {
    MoveCpntSpec spec;
    spec.values[kMvMoveThreshold] = 0.25f;
    spec.values[kMvFullSpeedThreshold] = 0.75f;
    spec.values[kMvWallWeight] = 0.0f;
    spec.values[kMvSeparationWeight] = 0.0f;
    for (auto [i, f] : a_Changes) spec.values[i] = f;
    CKHkMoveCpnt move;
    move.SetRecordValues(spec.values.data());
    return move;
}

struct Frame {
    CVector3 position{0, 0, 0};
    float heading = 0.0f;
    CVector3 velocity{0, 0, 0};
};

// One Steer call toward a_Target with the facing direction a_Facing.
void SteerOnce(CKHkMoveCpnt& a_Move, Frame& a_Frame, const CVector3& a_Target, uint32_t a_ui32Type, float a_fDt,
               CVector3 a_Facing = {0, 0, 1}, CKEnemyLeap* a_pLeap = nullptr) {
    CKPathFindingCpnt follower;
    const CKPFWallTest query{0.0f, 1.0f};
    const CVector3 separation{0, 0, 0};
    a_Move.Steer(&a_Frame.position, &a_Frame.heading, &a_Frame.velocity, &a_Target, &a_Facing, a_fDt, &query,
                 &separation, &follower, a_ui32Type, a_pLeap, 0);
}

struct SpeedCase {
    const char* name;
    uint32_t type;
    float strength;  // the seek weight, with the target farther than the arrival radius
    float heading;
    CVector3 velocity;
    float targetZ;
    float speed;     // after one second
    uint32_t state;
    float headingAfter;
    float animFactor;
};

// Speeds: slow 1, normal 2.5, fast 5; accelerations: slow 3, normal 5, fast 8; turn
// rates: slow 2.5, normal 4, fast 6; run distance 4; reference speeds: walk 1.5, run 4,
// strafe 1.2. One second lets every speed reach its target within the frame.
const SpeedCase kSpeedCases[] = {
    // Type 0: the slow speed above the move threshold; strafing once it moves.
    {"slow, at the move threshold", 0, 0.25f, 0, {0, 0, 0}, 10, 0.0f, Move::MOVE_STEER, 0, 1.0f},
    {"slow, above the move threshold", 0, 0.5f, 0, {0, 0, 0}, 10, 1.0f, Move::MOVE_STEER, 0, 1.0f},
    {"slow, moving", 0, 0.5f, 0, {0, 0, 2}, 10, 1.0f, Move::MOVE_STRAFE_AHEAD, 0, 1.0f / 1.2f},
    // Type 1: normal above the full-speed threshold, slow between the two.
    {"normal, at the move threshold", 1, 0.25f, 0, {0, 0, 2}, 10, 0.0f, Move::MOVE_WALK, 0, 0.0f},
    {"normal, between thresholds", 1, 0.5f, 0, {0, 0, 2}, 10, 1.0f, Move::MOVE_WALK, 0, 1.0f / 1.5f},
    {"normal, at the full-speed threshold", 1, 0.75f, 0, {0, 0, 2}, 10, 1.0f, Move::MOVE_WALK, 0, 1.0f / 1.5f},
    {"normal, full", 1, 1.0f, 0, {0, 0, 2}, 10, 2.5f, Move::MOVE_WALK, 0, 2.5f / 1.5f},
    {"normal, from standing", 1, 1.0f, 0, {0, 0, 0}, 10, 2.5f, Move::MOVE_STEER, 0, 1.0f},
    {"normal, strafing", 1, 1.0f, 0, {0, 0, 1}, 10, 2.5f, Move::MOVE_STRAFE_AHEAD, 0, 2.5f / 1.2f},
    // Strafing back past the strafe turn limit slows down; the slow turn rate turns.
    {"normal, strafing backwards", 1, 1.0f, kPi, {0, 0, 1}, 10, 1.0f, Move::MOVE_STRAFE_BACK, kPi - 2.5f, 1.0f / 1.2f},
    // Walking past the forward turn limit slows down along the old heading, then turns.
    {"normal, turning sharply", 1, 1.0f, kPi / 2, {2, 0, 0}, 10, 1.0f, Move::MOVE_WALK, 0, 1.0f / 1.5f},
    // Type 2: fast beyond the run distance, normal within it.
    {"fast, from standing", 2, 1.0f, 0, {0, 0, 0}, 10, 5.0f, Move::MOVE_STEER, 0, 1.0f},
    {"fast, walking", 2, 1.0f, 0, {0, 0, 2}, 10, 5.0f, Move::MOVE_WALK, 0, 5.0f / 1.5f},
    {"fast, running", 2, 1.0f, 0, {0, 0, 4}, 10, 5.0f, Move::MOVE_RUN, 0, 5.0f / 4.0f},
    {"fast, within the run distance", 2, 1.0f, 0, {0, 0, 4}, 3, 2.5f, Move::MOVE_RUN, 0, 2.5f / 4.0f},
    {"fast, at the move threshold", 2, 0.25f, 0, {0, 0, 4}, 10, 0.0f, Move::MOVE_RUN, 0, 0.0f},
    {"fast, strafing slowly", 2, 0.5f, 0, {0, 0, 1}, 10, 1.0f, Move::MOVE_STRAFE_AHEAD, 0, 1.0f / 1.2f},
    {"fast, strafing backwards", 2, 1.0f, kPi, {0, 0, 1}, 10, 1.0f, Move::MOVE_STRAFE_BACK, 0, 1.0f / 1.2f},
};

TEST(Steer, TheTargetSpeedMoveStateAndTurnFollowTheMoveTypeAndStrength) {
    for (const SpeedCase& c : kSpeedCases) {
        CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, c.strength}});
        Frame frame{{0, 0, 0}, c.heading, c.velocity};
        SteerOnce(move, frame, {0, 0, c.targetZ}, c.type, 1.0f);
        EXPECT_NEAR(Vector3Length(&frame.velocity), c.speed, 1e-5f) << c.name;
        EXPECT_EQ(move.m_ui32MoveState, c.state) << c.name;
        EXPECT_NEAR(frame.heading, c.headingAfter, 1e-5f) << c.name;
        EXPECT_NEAR(move.m_fAnimFactor, c.animFactor, 1e-5f) << c.name;
        EXPECT_NEAR(move.m_SpeedCtrl.m_fValue, c.speed, 1e-5f) << c.name;
        // The enemy moved by its new velocity over the frame.
        EXPECT_NEAR(frame.position.x, frame.velocity.x, 1e-5f) << c.name;
        EXPECT_NEAR(frame.position.z, frame.velocity.z, 1e-5f) << c.name;
        EXPECT_EQ(frame.position.y, 0.0f) << c.name;
    }
}

TEST(Steer, TheTurningCaseKeepsWalkingAlongTheOldHeading) {
    CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 1.0f}});
    Frame frame{{0, 0, 0}, kPi / 2, {2, 0, 0}};
    SteerOnce(move, frame, {0, 0, 10}, Move::MOVE_TYPE_NORMAL, 1.0f);
    EXPECT_NEAR(frame.velocity.x, 1.0f, 1e-5f) << "along +x, the heading the frame began with";
    EXPECT_NEAR(frame.velocity.z, 0.0f, 1e-5f);
    EXPECT_EQ(frame.heading, 0.0f) << "then turned onto the target in one step";
}

TEST(Steer, InsideTheArrivalRadiusTheSeekShrinksAndTheEnemyTurnsToItsFacing) {
    struct Case {
        const char* name;
        float distance;
        CVector3 facing;
        float speed;
        uint32_t state;
        float heading;
    };
    // Arrival radius 1: at 2 the seek is whole (full speed 2.5), at 0.5 half (slow 1), at
    // 0.2 below the move threshold: no move, and the state becomes 0 once facing.
    const Case cases[] = {
        {"outside", 2.0f, {0, 0, 1}, 2.5f, Move::MOVE_STEER, 0.0f},
        {"halfway in", 0.5f, {0, 0, 1}, 1.0f, Move::MOVE_STEER, 0.0f},
        {"nearly there", 0.2f, {0, 0, 1}, 0.0f, Move::MOVE_IDLE, 0.0f},
        {"nearly there, facing aside", 0.2f, {3, 0, 0}, 0.0f, Move::MOVE_IDLE, kPi / 2},
        {"halfway in, facing aside", 0.5f, {3, 0, 0}, 1.0f, Move::MOVE_STEER, kPi / 2},
    };
    for (const Case& c : cases) {
        CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 1.0f}});
        Frame frame;
        SteerOnce(move, frame, {0, 0, c.distance}, Move::MOVE_TYPE_NORMAL, 1.0f, c.facing);
        EXPECT_NEAR(Vector3Length(&frame.velocity), c.speed, 1e-5f) << c.name;
        EXPECT_EQ(move.m_ui32MoveState, c.state) << c.name;
        EXPECT_NEAR(frame.heading, c.heading, 1e-5f) << c.name;
        EXPECT_NEAR(frame.position.z, c.speed, 1e-5f) << c.name << ": moved toward the target";
    }
}

TEST(Steer, WithEveryWeightZeroTheEnemyKeepsItsHeadingAndStops) {
    for (uint32_t ui32Type : {0u, 1u, 2u}) {
        for (float fSpeed : {0.0f, 2.0f, 4.0f}) {
            for (float fHeading : {0.0f, 1.0f}) {
                CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 0.0f}});
                Frame frame{{1, 0, 1}, fHeading, {std::sin(fHeading) * fSpeed, 0, std::cos(fHeading) * fSpeed}};
                SteerOnce(move, frame, {0, 0, 10}, ui32Type, 0.5f, {std::sin(fHeading), 0, std::cos(fHeading)});
                const std::string name = "type " + std::to_string(ui32Type) + ", speed " + std::to_string(fSpeed) +
                                         ", heading " + std::to_string(fHeading);
                EXPECT_NEAR(frame.heading, fHeading, 1e-5f) << name;
                EXPECT_EQ(move.m_ui32MoveState, uint32_t(Move::MOVE_IDLE)) << name;
                EXPECT_EQ(Vector3Length(&frame.velocity), 0.0f) << name;
                EXPECT_EQ(frame.position.x, 1.0f) << name;
                EXPECT_EQ(frame.position.z, 1.0f) << name;
                EXPECT_EQ(move.m_fAnimFactor, 1.0f) << name;
            }
        }
    }
}

TEST(Steer, AHeadingEqualToTheDesiredOneStaysAndIdlesOnlyBelowTheThreshold) {
    // Seek along +z while facing +z: no turn at all. At the threshold the state stays.
    CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 0.25f}});
    Frame frame;
    SteerOnce(move, frame, {0, 0, 10}, Move::MOVE_TYPE_SLOW, 0.1f);
    EXPECT_EQ(frame.heading, 0.0f);
    EXPECT_EQ(move.m_ui32MoveState, uint32_t(Move::MOVE_STEER));
    move = MakeMove({{kMvSeekWeight, 0.125f}});
    SteerOnce(move, frame, {0, 0, 10}, Move::MOVE_TYPE_SLOW, 0.1f);
    EXPECT_EQ(frame.heading, 0.0f);
    EXPECT_EQ(move.m_ui32MoveState, uint32_t(Move::MOVE_IDLE));
}

TEST(Steer, TurnsTheShorterWayRoundAndWrapsTheHeading) {
    struct Case {
        float heading;
        float targetX, targetZ;
        float after;
    };
    // Fast turn rate 6 over 0.1 s: steps of 0.6 radians.
    const Case cases[] = {
        {0.2f, -10.0f, 0.0f, 0.2f - 0.6f + kTwoPi},  // toward 3 pi / 2 the short way: down through 0
        {kTwoPi - 0.2f, 10.0f, 0.0f, 0.4f},          // toward pi / 2: up through 2 pi
        {1.0f, 10.0f, 0.0f, kPi / 2},                // within one step: onto the heading
    };
    for (const Case& c : cases) {
        CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 1.0f}});
        Frame frame{{0, 0, 0}, c.heading, {0, 0, 0}};
        SteerOnce(move, frame, {c.targetX, 0, c.targetZ}, Move::MOVE_TYPE_FAST, 0.1f, {c.targetX, 0, c.targetZ});
        EXPECT_NEAR(frame.heading, c.after, 1e-5f) << c.heading;
        EXPECT_GE(frame.heading, 0.0f);
        EXPECT_LT(frame.heading, kTwoPi);
    }
}

TEST(StrafeState, TheAngleBetweenTheMoveAndTheHeadingPicksItsBand) {
    struct Case {
        float desired, heading;
        uint32_t state;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1},       {0.7853982f, 0.0f, 6}, {1.0f, 0.0f, 6},  {2.3561945f, 0.0f, 2}, {2.5f, 0.0f, 2},
        {3.926991f, 0.0f, 7},  {4.0f, 0.0f, 7},       {5.6f, 0.0f, 1},  {0.0f, 0.5f, 1},       {0.0f, 1.0f, 7},
        {0.0f, 2.5f, 2},       {0.0f, 4.0f, 6},       {0.0f, 5.6f, 1},  {3.0f, 3.0f, 1},       {6.0f, 1.0f, 7},
        {1.0f, 6.0f, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Move::GetStrafeState(c.desired, c.heading), c.state) << c.desired << " from " << c.heading;
}

// One frame with a follower whose last status and way classification the test sets.
void SteerWithFollower(CKHkMoveCpnt& a_Move, Frame& a_Frame, uint32_t a_ui32Status, uint32_t a_ui32Way,
                       const CVector3& a_Next, CKEnemyLeap* a_pLeap) {
    CKPathFindingCpnt follower;
    follower.m_ui32Status = a_ui32Status;
    follower.m_ui32WayClass = a_ui32Way;
    follower.m_SteeringPoint = a_Next;
    const CKPFWallTest query{0.0f, 1.0f};
    const CVector3 target{0, 0, 10};
    const CVector3 facing{0, 0, 1};
    a_Move.Steer(&a_Frame.position, &a_Frame.heading, &a_Frame.velocity, &target, &facing, 1.0f, &query, nullptr,
                 &follower, Move::MOVE_TYPE_NORMAL, a_pLeap, 0);
}

TEST(Steer, OnAPathTheEnemySeeksTheFollowersNextPointElseTheTarget) {
    struct Case {
        const char* name;
        uint32_t status;
        bool onPath;
    };
    const Case cases[] = {
        {"walking", PF_OK, true},
        {"walking a route", PF_OK | PF_LEG_END, true},
        {"arrived", PF_OK | PF_ARRIVED, false},
        {"arrived with a search pending", PF_OK | PF_ARRIVED | PF_BUSY, true},
        {"failed", PF_OK | PF_FAILED, false},
        {"nothing to walk to", 0, false},
    };
    for (const Case& c : cases) {
        CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 1.0f}});
        Frame frame;
        // The next point lies along +x, the target along +z.
        SteerWithFollower(move, frame, c.status, CKPathFindingCpnt::kWayDoor, {10, 0, 0}, nullptr);
        ASSERT_GT(Vector3Length(&frame.velocity), 0.0f) << c.name;
        EXPECT_EQ(frame.velocity.x > 0.0f, c.onPath) << c.name;
        EXPECT_EQ(frame.velocity.z > 0.0f, !c.onPath) << c.name;
    }
}

TEST(Steer, AWayThatIsNoDoorOnARouteStartsALeap) {
    struct Case {
        uint32_t status;
        uint32_t way;
        bool leaps;
    };
    const Case cases[] = {
        {PF_OK | PF_LEG_END, CKPathFindingCpnt::kWayStepUp, true},
        {PF_OK | PF_LEG_END, CKPathFindingCpnt::kWayStepDown, true},
        {PF_OK | PF_LEG_END, CKPathFindingCpnt::kWayDoor, false},
        {PF_OK | PF_LEG_END, CKPathFindingCpnt::kWayUnknown, false},
        {PF_OK, CKPathFindingCpnt::kWayStepUp, false},  // not on a route
    };
    for (const Case& c : cases) {
        CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 1.0f}});
        Frame frame{{0, 0, 0}, 0.0f, {0, 0, 2}};
        CKEnemyLeap leap;
        leap.m_End = {0, 2, 3};
        SteerWithFollower(move, frame, c.status, c.way, {0, 2, 3}, &leap);
        EXPECT_EQ(leap.m_ui8State != CKEnemyLeap::LEAP_START, c.leaps) << c.status << " " << c.way;
        EXPECT_EQ(move.m_ui32MoveState == Move::MOVE_TAKE_OFF, c.leaps) << c.status << " " << c.way;
        EXPECT_EQ(Vector3Length(&frame.velocity) == 0.0f, c.leaps) << "a leap stops the steering velocity";
    }
    // Without a leap record the enemy walks on.
    CKHkMoveCpnt move = MakeMove({{kMvSeekWeight, 1.0f}});
    Frame frame{{0, 0, 0}, 0.0f, {0, 0, 2}};
    SteerWithFollower(move, frame, PF_OK | PF_LEG_END, CKPathFindingCpnt::kWayStepUp, {0, 2, 3}, nullptr);
    EXPECT_GT(Vector3Length(&frame.velocity), 0.0f);
}

// ---- the leap ------------------------------------------------------------------------

class LeapTest : public testing::Test {
protected:
    // A leap from the origin to (3, 1, 4): the ground search finds nothing without a
    // collision service, so the end point keeps the value the hook left in the record.
    void SetUp() override { m_Leap.m_End = {3, 1, 4}; }

    uint32_t Step(CKHkMoveCpnt& a_Move, float a_fDt) {
        SteerOnce(a_Move, m_Frame, {3, 1, 4}, Move::MOVE_TYPE_NORMAL, a_fDt, {0, 0, 1}, &m_Leap);
        EXPECT_EQ(Vector3Length(&m_Frame.velocity), 0.0f) << "a leaping enemy has no steering velocity";
        EXPECT_TRUE(std::isfinite(a_Move.m_fAnimFactor));
        return a_Move.m_ui32MoveState;
    }
    void Start(CKHkMoveCpnt& a_Move, float a_fDt) {
        CKPathFindingCpnt follower;
        const CVector3 target{3, 1, 4};
        a_Move.Leap(&m_Frame.position, &m_Frame.heading, &target, a_fDt, &follower, &m_Leap);
    }

    Frame m_Frame{{0, 0, 0}, 0.0f, {1, 0, 0}};
    CKEnemyLeap m_Leap;
};

TEST_F(LeapTest, WithoutTakeOffOrRecoveryItGoesFromStartToFlightToIdle) {
    // Length 5 + 1 + 2 x 1 = 8, flight 0.1 s a unit: 0.8 s, a quarter of the curve each 0.2 s.
    CKHkMoveCpnt move = MakeMove({{kMvTakeOffTime, 0.0f}, {kMvRecoveryTime, 0.0f}});
    Start(move, 0.2f);
    EXPECT_EQ(m_Leap.m_ui8State, CKEnemyLeap::LEAP_FLIGHT);
    EXPECT_EQ(move.m_ui32MoveState, uint32_t(Move::MOVE_FLIGHT));
    EXPECT_FLOAT_EQ(m_Leap.m_fLength, 8.0f);
    EXPECT_EQ(m_Leap.m_fTimer, 0.0f);
    EXPECT_EQ(m_Leap.m_Start.x, 0.0f);
    EXPECT_EQ(m_Leap.m_End.y, 1.0f);
    EXPECT_NEAR(move.m_fAnimFactor, 1.0f / (0.8f * 0.1f * 8.0f), 1e-4f);
    EXPECT_NEAR(m_Frame.heading, 0.5f, 1e-6f) << "turning toward the leap at the slow rate";

    EXPECT_EQ(Step(move, 0.2f), uint32_t(Move::MOVE_FLIGHT));
    // The curve at a quarter: control points at the apex height 2 above both ends.
    EXPECT_NEAR(m_Frame.position.x, 0.46875f, 1e-5f);
    EXPECT_NEAR(m_Frame.position.y, 1.140625f, 1e-5f);
    EXPECT_NEAR(m_Frame.position.z, 0.625f, 1e-5f);
    EXPECT_NEAR(m_Frame.heading, std::acos(0.8f), 1e-5f) << "facing along the leap";
    EXPECT_EQ(Step(move, 0.2f), uint32_t(Move::MOVE_FLIGHT));
    EXPECT_NEAR(m_Frame.position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(m_Frame.position.y, 1.625f, 1e-5f);
    EXPECT_NEAR(m_Frame.position.z, 2.0f, 1e-5f);
    EXPECT_EQ(Step(move, 0.2f), uint32_t(Move::MOVE_FLIGHT));
    EXPECT_EQ(Step(move, 0.2f), uint32_t(Move::MOVE_IDLE)) << "landed with no recovery";
    EXPECT_EQ(m_Leap.m_ui8State, CKEnemyLeap::LEAP_START);
    EXPECT_EQ(m_Leap.m_fTimer, 0.0f);
    EXPECT_NEAR(m_Frame.position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(m_Frame.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m_Frame.position.z, 4.0f, 1e-5f);
    EXPECT_EQ(move.m_fAnimFactor, 1.0f);

    // Off any path the next frame steers again instead of leaping once more.
    m_Frame.velocity = {0, 0, 0};
    SteerOnce(move, m_Frame, {3, 1, 10}, Move::MOVE_TYPE_NORMAL, 0.2f, {0, 0, 1}, &m_Leap);
    EXPECT_EQ(m_Leap.m_ui8State, CKEnemyLeap::LEAP_START);
    EXPECT_EQ(move.m_ui32MoveState, uint32_t(Move::MOVE_STEER));
    EXPECT_GT(m_Frame.position.z, 4.0f);
}

TEST_F(LeapTest, TakeOffFlightLandingAndRecoveryFollowEachOther) {
    CKHkMoveCpnt move = MakeMove({{kMvTakeOffTime, 0.5f}, {kMvRecoveryTime, 0.25f}});
    Start(move, 0.24f);
    EXPECT_EQ(move.m_ui32MoveState, uint32_t(Move::MOVE_TAKE_OFF));
    EXPECT_NEAR(move.m_fAnimFactor, 2.0f, 1e-6f);
    const CVector3 start = m_Frame.position;
    // 0.24 s frames: take-off until 0.5 s, then steps of 0.3 along the 0.8 s flight;
    // landing from 0.8 of the way; recovery until 0.25 s.
    const uint32_t aui32States[] = {8, 8, 9, 9, 9, 10, 11, 11, 0};
    const float afFactors[] = {2.0f, 2.0f, 1.5625f, 1.5625f, 1.5625f, 1.0f, 4.0f, 4.0f, 1.0f};
    for (size_t i = 0; i < std::size(aui32States); ++i) {
        EXPECT_EQ(Step(move, 0.24f), aui32States[i]) << "frame " << i;
        EXPECT_NEAR(move.m_fAnimFactor, afFactors[i], 1e-4f) << "frame " << i;
        if (i < 3) {
            EXPECT_EQ(m_Frame.position.x, start.x) << "no flight before the take-off ends, frame " << i;
        }
    }
    EXPECT_NEAR(m_Frame.position.z, 4.0f, 1e-5f);
}

TEST_F(LeapTest, ALeapOfNoDurationLandsAtOnceWithAFiniteFactor) {
    for (auto changes : std::vector<std::vector<std::pair<int, float>>>{
             {{kMvFlightTimeScale, 0.0f}, {kMvTakeOffTime, 0.0f}, {kMvRecoveryTime, 0.0f}},
             {{kMvLandingFraction, 0.0f}, {kMvTakeOffTime, 0.0f}, {kMvRecoveryTime, 0.0f}},
             {{kMvFlightTimeScale, -1.0f}, {kMvTakeOffTime, 0.0f}, {kMvRecoveryTime, 0.0f}}}) {
        CKHkMoveCpnt move = MakeMove(changes);
        m_Frame = Frame{};
        m_Leap = CKEnemyLeap{};
        m_Leap.m_End = {3, 1, 4};
        Start(move, 0.1f);
        EXPECT_TRUE(std::isfinite(move.m_fAnimFactor));
        Step(move, 0.1f);
        if (changes[0].first == kMvFlightTimeScale) {
            EXPECT_EQ(m_Leap.m_ui8State, CKEnemyLeap::LEAP_START) << "landed in one frame";
            EXPECT_NEAR(m_Frame.position.x, 3.0f, 1e-5f);
        }
        EXPECT_TRUE(std::isfinite(m_Frame.position.y));
    }
}

TEST(Steer, ReferenceSpeedsOfZeroKeepTheAnimationFactorFinite) {
    CKHkMoveCpnt move =
        MakeMove({{kMvSeekWeight, 1.0f}, {kMvWalkRefSpeed, 0.0f}, {kMvRunRefSpeed, 0.0f}, {kMvStrafeRefSpeed, 0.0f}});
    for (const CVector3& velocity : {CVector3{0, 0, 2}, CVector3{0, 0, 4}, CVector3{0, 0, 1}}) {
        Frame frame{{0, 0, 0}, 0.0f, velocity};
        SteerOnce(move, frame, {0, 0, 10}, Move::MOVE_TYPE_FAST, 0.1f);
        EXPECT_NE(move.m_ui32MoveState, uint32_t(Move::MOVE_STEER));
        EXPECT_EQ(move.m_fAnimFactor, 1.0f) << "the animation plays at its own rate";
    }
}

}  // namespace steertest
