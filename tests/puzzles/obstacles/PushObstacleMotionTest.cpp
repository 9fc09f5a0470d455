// How a push obstacle moves: one cell along its speed curve, how many leaders must push,
// the row it enters, and sinking into a pit.
#include <algorithm>
#include <cmath>
#include <string>

#include "ObstacleFixture.h"
#include "collision/volumes/CKBoundingSphere.h"

namespace obstacletest {
namespace {

using State = CKHkPushObstacle::EState;

class PushObstacleMotionTest : public ObstacleWorld {
protected:
    // The step's pace: one cell per length of the first pusher's animation, or one cell
    // per second when it has none.
    float Pace() {
        const float fDuration = m_aHeroes[0].GetAnimationDuration();
        return fDuration > 0.0f ? 1.0f / fDuration : 1.0f;
    }
};

TEST_F(PushObstacleMotionTest, ALeaderAloneOnAOneHandleSidePushesOneCellAlongTheSpeedCurve) {
    BuildObstacle(Spec(1, false));
    MakeLeader(1);  // a second player does not make a one-handle side need two
    Place(0, 0.5f, -0.5f);
    Place(1, -4.5f, -4.5f);
    Man({0});
    ASSERT_EQ(m_Obstacle.CountPushers(), 1u);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_READY);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{CKHkPushObstacle::EVENT_PUSH_READY}));

    const float dt = 1.0f / 30.0f;
    const float k = Pace();
    Pad(0, true, 200);
    Frame(dt);  // the decision: the step starts
    ASSERT_EQ(m_Obstacle.GetState(), State::STATE_MOVE);
    EXPECT_EQ(m_Obstacle.m_i8CellZ, 1);
    EXPECT_EQ(m_Obstacle.m_i8PrevCellZ, 0);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{CKHkPushObstacle::EVENT_MOVED_PLUS_Z}));

    // From rest the pace is held to a tenth until the progress itself carries it.
    Frame(dt);
    EXPECT_NEAR(m_Obstacle.m_fStepProgress, k * 0.1f * dt, 1e-6f);
    float fLast = m_Obstacle.m_fStepProgress;
    int iFrames = 0;
    while (m_Obstacle.m_fStepProgress < 0.4f && iFrames++ < 600) {
        const float fExpected = std::fmax(dt * fLast * 2.5f, 0.1f * dt);
        Frame(dt);
        ASSERT_NEAR(m_Obstacle.m_fStepProgress - fLast, k * fExpected, 1e-5f);
        fLast = m_Obstacle.m_fStepProgress;
    }
    // Full pace in the middle; the node follows the progress from the cell it left.
    Frame(dt);
    EXPECT_NEAR(m_Obstacle.m_fStepProgress - fLast, k * dt, 1e-5f);
    EXPECT_NEAR(ObstaclePosition().z, 0.5f + m_Obstacle.m_fStepProgress, 1e-5f);
    EXPECT_EQ(ObstaclePosition().x, 0.5f);
    while (m_Obstacle.m_fStepProgress <= 0.8f) Frame(dt);

    // The stick let go: no further step, so the last 0.2 eases.
    Pad(0, true, 0);
    fLast = m_Obstacle.m_fStepProgress;
    Frame(dt);
    EXPECT_NEAR(m_Obstacle.m_fStepProgress - fLast, k * std::fmax(dt * 5.0f * (1.0f - fLast), 0.1f * dt), 1e-5f);
    for (int i = 0; i < 600 && m_Obstacle.GetState() == State::STATE_MOVE; ++i) Frame(dt);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_READY);
    EXPECT_EQ(m_Obstacle.m_i8CellZ, 1);
    EXPECT_EQ(m_Obstacle.m_i8PrevCellZ, 1);
    EXPECT_EQ(ObstaclePosition().z, 1.5f);
    // The grid: the cell it stands in is blocked, and the pusher's moved up with it.
    EXPECT_EQ(Blocked()[6][5], '#');
    EXPECT_EQ(Blocked()[5][5], '#');
    EXPECT_EQ(Blocked()[4][5], '.');
}

TEST_F(PushObstacleMotionTest, AStepThatFollowsAnotherKeepsThePaceAndTheDistanceBeyondTheCell) {
    m_bCloseTwoAhead = false;
    BuildObstacle(Spec(1, false));
    Place(0, 0.5f, -0.5f);
    Man({0});
    const float dt = 1.0f / 30.0f;
    const float k = Pace();
    Pad(0, true, 200);
    Frame(dt);
    ASSERT_EQ(m_Obstacle.GetState(), State::STATE_MOVE);
    // Up to the frame that reaches the next cell.
    float fLast = 0.0f;
    for (int i = 0; i < 600 && m_Obstacle.m_i8CellZ == 1; ++i) {
        fLast = m_Obstacle.m_fStepProgress;
        Frame(dt);
    }
    ASSERT_EQ(m_Obstacle.m_i8CellZ, 2);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_MOVE);
    EXPECT_EQ(m_Obstacle.m_i8PrevCellZ, 1);
    EXPECT_TRUE(m_Obstacle.HasFlag(CKHkPushObstacle::FLAG_CONTINUING));
    // At full pace over the last 0.2 as another step follows; the excess starts the next.
    EXPECT_NEAR(m_Obstacle.m_fStepProgress, fLast + k * dt - 1.0f, 1e-5f);
    EXPECT_GT(m_Obstacle.m_fStepProgress, 0.0f);
    EXPECT_NEAR(ObstaclePosition().z, 1.5f + m_Obstacle.m_fStepProgress, 1e-5f);
    // No slow start: the chained step goes on at full pace.
    fLast = m_Obstacle.m_fStepProgress;
    Frame(dt);
    EXPECT_NEAR(m_Obstacle.m_fStepProgress - fLast, k * dt, 1e-5f);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{CKHkPushObstacle::EVENT_PUSH_READY, CKHkPushObstacle::EVENT_MOVED_PLUS_Z,
                                              CKHkPushObstacle::EVENT_MOVED_PLUS_Z}));
}

struct CrewCase {
    const char* name;
    bool secondLeads;   // hero 1 is a second player's leader, else a follower
    bool secondPushes;  // as a leader, it pushes too
    State expected;
};

class PushObstacleCrewTest : public ObstacleWorld, public testing::WithParamInterface<CrewCase> {
protected:
    CKBoundingSphere m_Blocker;
};

// A side of two handles (at the ends of a three-cell front): with two players both must
// push; a follower only mans the other handle.
TEST_P(PushObstacleCrewTest, ASideOfTwoHandlesNeedsEveryLeaderOnItToPush) {
    const CrewCase& c = GetParam();
    testdata::ObstacleSpec spec = Spec(3, false);
    spec.handles[kSide][1] = testdata::kNoRef;
    spec.blockerVolume = REF_BLOCKER;
    spec.blockerHeight = 1.2f;
    m_Resolver.m_Objects[REF_BLOCKER] = &m_Blocker;
    BuildObstacle(spec);
    if (c.secondLeads) MakeLeader(1);
    Place(0, -0.5f, -0.5f);
    Place(1, 1.5f, -0.5f);
    if (c.secondLeads)
        Man({0, 1});
    else
        Man({0});
    ASSERT_EQ(m_Obstacle.CountPushers(), 2u);
    ASSERT_TRUE(m_Obstacle.AllHandlesManned());
    EXPECT_EQ(m_aHeroes[1].GetHolder(), &m_Obstacle);
    // Two pushers at the ends of the front: the blocker stands in the middle of a face.
    EXPECT_TRUE(m_Blocker.m_ui8Flags & CKBoundingVolume::kFlagInWorld);
    const CVector3 blocker = m_Blocker.GetModellingMatrix()->m_Pos;
    EXPECT_EQ(blocker.x, 0.0f);
    EXPECT_EQ(blocker.y, 0.6f);
    EXPECT_EQ(blocker.z, 0.5f);
    Pad(0, true, 200);
    Pad(1, true, c.secondPushes ? 200 : 0);
    Frame();
    EXPECT_EQ(m_Obstacle.GetState(), c.expected);
    EXPECT_EQ(m_Obstacle.m_i8CellZ, c.expected == State::STATE_MOVE ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PushObstacleCrewTest,
                         testing::Values(CrewCase{"LeaderAndFollower", false, false, State::STATE_MOVE},
                                         CrewCase{"OneOfTwoLeadersPushes", true, false, State::STATE_READY},
                                         CrewCase{"BothLeadersPush", true, true, State::STATE_MOVE}),
                         [](const testing::TestParamInfo<CrewCase>& a_Info) { return std::string(a_Info.param.name); });

struct RowCase {
    const char* name;
    float x, z;  // where hero 1 stands
    State expected;
};

class PushObstacleRowTest : public ObstacleWorld, public testing::WithParamInterface<RowCase> {};

TEST_P(PushObstacleRowTest, AHeroInTheRowEnteredMakesTheCrewStrain) {
    BuildObstacle(Spec(1, false));
    Place(0, 0.5f, -0.5f);
    Place(1, GetParam().x, GetParam().z);
    Man({0});
    Pad(0, true, 200);
    Frame();
    EXPECT_EQ(m_Obstacle.GetState(), GetParam().expected);
    if (GetParam().expected == State::STATE_STRAIN) {
        EXPECT_EQ(m_Obstacle.m_i8CellZ, 0);
        EXPECT_EQ(Fired(), (std::vector<uint32_t>{CKHkPushObstacle::EVENT_PUSH_READY, CKHkPushObstacle::EVENT_STRAIN}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PushObstacleRowTest,
                         testing::Values(RowCase{"InTheRow", 0.5f, 1.5f, State::STATE_STRAIN},
                                         RowCase{"InTheRowOffCentre", 0.8f, 1.3f, State::STATE_STRAIN},
                                         RowCase{"BesideTheRow", 1.5f, 1.5f, State::STATE_MOVE},
                                         RowCase{"TwoRowsAhead", 0.5f, 3.5f, State::STATE_MOVE}),
                         [](const testing::TestParamInfo<RowCase>& a_Info) { return std::string(a_Info.param.name); });

struct PitCase {
    const char* name;
    bool settled;       // the obstacle has a settled model
    bool heroInside;    // a hero stands where the settled model goes
    float height;       // of the platform the obstacle stands on: 0 is level ground
    uint8_t options;
    State expected;
};

class PushObstaclePitTest : public ObstacleWorld, public testing::WithParamInterface<PitCase> {};

TEST_P(PushObstaclePitTest, APitAheadSwallowsAnObstacleWithASettledModel) {
    const PitCase& c = GetParam();
    testdata::ObstacleSpec spec = Spec(1, c.settled);
    spec.options = c.options;
    BuildObstacle(spec, c.height);
    Place(0, 0.5f, -0.5f);
    Place(1, c.heroInside ? 0.5f : -4.5f, 1.5f);
    if (c.heroInside) m_aHeroes[1].m_Position.y = 0.0f;
    if (c.options & CKHkPushObstacle::OPT_SINK_ON_HOLD) {
        // A full crew sinks as soon as it is in place, with no button and no stick.
        Pad(0, false, 0);
        ASSERT_EQ(ObstacleWorld::Ask(0), 0);
        for (int i = 0; i < 60 && m_Obstacle.GetState() == State::STATE_READY; ++i) Frame();
    } else {
        Man({0});
        Pad(0, true, 200);
        Frame();
    }
    EXPECT_EQ(m_Obstacle.GetState(), c.expected);
    if (c.expected != State::STATE_SINK) {
        EXPECT_EQ(m_Obstacle.m_ui8Mode, CKHkPushObstacle::MODE_ACTIVE);
        return;
    }
    const std::vector<uint32_t> started = Fired();
    EXPECT_NE(std::find(started.begin(), started.end(), CKHkPushObstacle::EVENT_SINK_STARTED), started.end());
    // Without a sink animation the obstacle lands at once and is settled for good.
    Frame();
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_NONE);
    EXPECT_EQ(m_Obstacle.m_ui8Mode, CKHkPushObstacle::MODE_SETTLED);
    const std::vector<uint32_t> events = Fired();
    EXPECT_NE(std::find(events.begin(), events.end(), CKHkPushObstacle::EVENT_SUNK), events.end());
    EXPECT_EQ(m_Obstacle.m_pPushers, nullptr);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
    EXPECT_FALSE(m_SettledNode.IsFrozen());
    // The settled footprint (0.5, 1.5) is blocked; the handle's cell behind is open.
    EXPECT_EQ(Blocked()[6][5], '#');
    EXPECT_EQ(Blocked()[4][5], '.');
    // Settled: no more requests, pushes or states.
    Pad(0, true, 200);
    EXPECT_EQ(Ask(0), 1);
    Frame();
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_NONE);
}

INSTANTIATE_TEST_SUITE_P(Cases, PushObstaclePitTest,
                         testing::Values(PitCase{"Settled", true, false, 1.0f, 0, State::STATE_SINK},
                                         PitCase{"HeroWhereItWouldSettle", true, true, 1.0f, 0, State::STATE_STRAIN},
                                         PitCase{"NoSettledModel", false, false, 1.0f, 0, State::STATE_STRAIN},
                                         PitCase{"OnHoldWithoutAPit", true, false, 0.0f,
                                                 CKHkPushObstacle::OPT_SINK_ON_HOLD, State::STATE_SINK}),
                         [](const testing::TestParamInfo<PitCase>& a_Info) { return std::string(a_Info.param.name); });

}  // namespace
}  // namespace obstacletest
