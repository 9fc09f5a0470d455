// The push obstacle's modes and what it shows: a dormant obstacle appearing, a settled one
// answering its queries, the prompt offered to a leader near a handle, and the dust of a
// slide and of a strain.
#include <string>

#include "ObstacleFixture.h"
#include "core/objects/CKQueryBinding.h"
#include "platform/kit/particles/KitParticle.h"

namespace obstacletest {
namespace {

using State = CKHkPushObstacle::EState;

// Adds two helpers that put a query to the obstacle. They hide the base's Ask, which the using
// line brings back. The tests still write ObstacleWorld::Ask(0) for a hero's request, since a bare
// 0 could be meant for either overload.
class PushObstacleLifeTest : public ObstacleWorld {
protected:
    // Binds a fresh binding on each call, so no answer leans on an earlier query. BindQuery must
    // return 0 before the binding is evaluated against the obstacle.
    bool Ask(uint32_t a_ui32Query) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(m_Obstacle.BindQuery(&binding, 0), 0);
        return binding.Evaluate(&m_Obstacle, 0);
    }
    // The same path as Ask for queries that answer with a number. The result is signed because a
    // cell index can be negative, as the -1 asked for below.
    int32_t AskInt(uint32_t a_ui32Query) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(m_Obstacle.BindQuery(&binding, 0), 0);
        return binding.GetInt(&m_Obstacle, 0);
    }
    using ObstacleWorld::Ask;
};

// Puts the same request twice, from one leader at one spot with the button held: refused while the
// obstacle is dormant and accepted once it stands. Only the mode differs between the two.
TEST_F(PushObstacleLifeTest, ADormantObstacleWaitsForItsAppearanceAndIgnoresHeroesUntilThen) {
    testdata::ObstacleSpec spec = Spec(1, false);
    spec.offConfig = 0x3D;  // dormant, every side enabled
    BuildObstacle(spec);
    EXPECT_EQ(m_Obstacle.m_ui8Mode, CKHkPushObstacle::MODE_DORMANT);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_NONE);
    Place(0, 0.5f, -0.5f);
    Pad(0, true, 0);
    // A request answers 1 when it is refused and 0 when the hero is taken, as the last line of
    // this test shows.
    EXPECT_EQ(ObstacleWorld::Ask(0), 1);
    Frame();
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_NONE);

    // The message only starts the appearance. The mode and the ready state are checked after the
    // next frame, which ends it.
    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_APPEAR, nullptr), 0);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_APPEAR);
    // Without an appearance animation it ends in its first frame, having said so once.
    Frame();
    // Compares the whole list of events, so a second announcement in the same frame would fail as
    // well.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{CKHkPushObstacle::EVENT_APPEARED}));
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_READY);
    EXPECT_EQ(m_Obstacle.m_ui8Mode, CKHkPushObstacle::MODE_ACTIVE);
    // Appearing again while it stands changes nothing.
    m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_APPEAR, nullptr);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_READY);
    EXPECT_EQ(ObstacleWorld::Ask(0), 0);
}

// The switched-on setup in the record stays unused until MSG_RESET_ON, so the queries are asked on
// both sides of that message and must swap their answers.
TEST_F(PushObstacleLifeTest, ASettledObstacleAnswersItsQueriesAndTheCameraQuery) {
    testdata::ObstacleSpec spec = Spec(1, true);
    spec.onConfig = 0x3E;  // settled when switched on, at cell (2, -1)
    spec.onCellX = 2;
    spec.onCellZ = -1;
    spec.cameraSet = REF_CAMERA_SET;
    // Registered before BuildObstacle, because the record names the camera set by this reference
    // word and loading has to resolve it.
    m_Resolver.m_Objects[REF_CAMERA_SET] = &m_CameraSet;
    BuildObstacle(spec);
    EXPECT_TRUE(Ask(CKHkPushObstacle::QUERY_READY));
    EXPECT_FALSE(Ask(CKHkPushObstacle::QUERY_AT_REST));

    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_RESET_ON, nullptr), 0);
    EXPECT_EQ(m_Obstacle.m_ui8Mode, CKHkPushObstacle::MODE_SETTLED);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_NONE);
    EXPECT_TRUE(Ask(CKHkPushObstacle::QUERY_AT_REST));
    EXPECT_FALSE(Ask(CKHkPushObstacle::QUERY_READY));
    EXPECT_FALSE(Ask(CKHkPushObstacle::QUERY_HELD));
    EXPECT_EQ(AskInt(CKHkPushObstacle::QUERY_CELL_X), 2);
    EXPECT_EQ(AskInt(CKHkPushObstacle::QUERY_CELL_Z), -1);
    EXPECT_FALSE(m_SettledNode.IsFrozen());
    // Row 6, column 5 is the square around (0.5, 1.5), where the settled model stands. The cell
    // reported by the queries, (2, -1), does not decide this square.
    EXPECT_EQ(Blocked()[6][5], '#');  // the settled footprint, a cell along +Z from the start

    uint32_t ui32Camera = 0;
    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_CAMERA_QUERY, &ui32Camera), 0);
    EXPECT_EQ(ui32Camera, 10u);
    // Without values the set falls back to its default. The variable still holds 10 from the first
    // query, so reading 99 proves that the second message wrote to it.
    m_CameraSet.m_bHasValues = false;
    m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_CAMERA_QUERY, &ui32Camera);
    EXPECT_EQ(ui32Camera, 99u);
}

// Takes one step through three interruptions: frozen halfway, thawed, then left without a crew.
// The step has to keep its progress through the first and finish by itself after the last.
TEST_F(PushObstacleLifeTest, AFrozenObstacleStopsWhereItIsAndALetGoReleasesEveryPusher) {
    testdata::ObstacleSpec spec = Spec(1, false);
    spec.mainNode = REF_SETTLED_NODE;  // a node of its own to hide
    BuildObstacle(spec);
    Place(0, 0.5f, -0.5f);
    Man({0});
    Pad(0, true, 200);
    for (int i = 0; i < 10; ++i) Frame();
    // Must hold before the snapshots are taken: with no step under way, an unchanged progress
    // after the freeze would prove nothing.
    ASSERT_EQ(m_Obstacle.GetState(), State::STATE_MOVE);
    const float fProgress = m_Obstacle.m_fStepProgress;
    const std::vector<std::string> blocked = Blocked();

    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_FREEZE, nullptr), 0);
    EXPECT_TRUE(m_SettledNode.IsFrozen());
    for (int i = 0; i < 10; ++i) Frame();
    // Compared exactly, not within a tolerance, since ten frozen frames may not add even a small
    // amount.
    EXPECT_EQ(m_Obstacle.m_fStepProgress, fProgress);
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_MOVE);
    EXPECT_EQ(Blocked(), blocked);

    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_THAW, nullptr), 0);
    EXPECT_FALSE(m_SettledNode.IsFrozen());
    Frame();
    EXPECT_GT(m_Obstacle.m_fStepProgress, fProgress);

    // A let-go releases the crew even while the leader holds the button.
    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_USE_END, nullptr), 0);
    // Both ends of the hold are checked: the obstacle's list of pushers is empty and the hero no
    // longer names a holder.
    EXPECT_EQ(m_Obstacle.m_pPushers, nullptr);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
    // The step goes on without pushers. The limit of 600 frames turns a step that never ends into
    // a failed check instead of a hang.
    for (int i = 0; i < 600 && m_Obstacle.GetState() == State::STATE_MOVE; ++i) Frame();
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_READY);
    EXPECT_EQ(m_Obstacle.m_i8Side, CKHkPushObstacle::kNoSide);
    // One whole cell from the start: 0.5 + 1 = 1.5, with no remainder left over from the last
    // frame.
    EXPECT_EQ(ObstaclePosition().z, 1.5f);
}

// One position of the leader, with or without an enemy near, and whether the obstacle should then
// offer itself.
struct OfferCase {
    const char* name;
    float x, z;       // where the leader stands
    bool enemyNear;
    bool offered;
};

class PushObstacleOfferTest : public ObstacleWorld, public testing::WithParamInterface<OfferCase> {};

// Checks the offer on both of its sides, the claim made to the game manager and the icon on the
// obstacle. They have to come together or not at all.
TEST_P(PushObstacleOfferTest, ALeaderNearAHandleIsOfferedTheObstacleWithAPrompt) {
    const OfferCase& c = GetParam();
    testdata::ObstacleSpec spec = Spec(1, false);
    spec.enemyRange = 2.0f;
    BuildObstacle(spec);
    // The enemies' answer is set directly, so the enemy case differs from the first one in this
    // flag alone.
    m_Enemies.m_bNear = c.enemyNear;
    Place(0, c.x, c.z);
    // Drops what was claimed during the setup, so the count below covers the single frame that
    // follows.
    m_Game.m_Claims.clear();
    Frame();
    if (!c.offered) {
        EXPECT_TRUE(m_Game.m_Claims.empty());
        EXPECT_EQ(m_Obstacle.m_pIcon, nullptr);
        return;
    }
    ASSERT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(m_Game.m_Claims[0].m_pObject, &m_Obstacle);
    EXPECT_EQ(m_Game.m_Claims[0].m_iPlayer, 0);
    ASSERT_NE(m_Obstacle.m_pIcon, nullptr);
    EXPECT_EQ(m_Obstacle.m_pIcon->m_i32PlayerOverride, 0);
    // Taking hold hides it again.
    Pad(0, true, 0);
    // The icon has to go with the accepted request itself; no frame runs between the two checks.
    EXPECT_EQ(ObstacleWorld::Ask(0), 0);
    EXPECT_EQ(m_Obstacle.m_pIcon, nullptr);
}

// The first two cases differ only in z: -0.5 is at the handle, -2.5 is two units further back and
// out of reach.
INSTANTIATE_TEST_SUITE_P(Cases, PushObstacleOfferTest,
                         testing::Values(OfferCase{"AtTheHandle", 0.5f, -0.5f, false, true},
                                         OfferCase{"OutOfGrabRange", 0.5f, -2.5f, false, false},
                                         OfferCase{"EnemyBehindTheHandle", 0.5f, -0.5f, true, false}),
                         [](const testing::TestParamInfo<OfferCase>& a_Info) { return std::string(a_Info.param.name); });

// Gives both dust effects a point list that the test can read, so the points the obstacle writes
// can be compared with the faces of its footprint.
class PushObstacleDustTest : public ObstacleWorld {
protected:
    void SetUp() override {
        ObstacleWorld::SetUp();
        m_SlideDust.m_pPointList = &m_SlidePoints;
        m_StrainDust.m_pPointList = &m_StrainPoints;
    }
    // The lists are members of this class and are destroyed before the base's dust nodes, so the
    // nodes must let go of them first, while both still exist.
    void TearDown() override {
        m_SlideDust.m_pPointList = m_StrainDust.m_pPointList = nullptr;
        ObstacleWorld::TearDown();
    }
    // Compares through VectorsDiffer and prints the three raw coordinates on failure, as the check
    // alone would only report a false.
    static void ExpectPoint(const ParticlePointList& a_List, int a_i, const CVector3& a_Expected) {
        const CVector3 point = Point(a_List, a_i);
        EXPECT_FALSE(VectorsDiffer(&a_Expected, &point))
            << a_List.m_aafPositions[a_i][0] << ", " << a_List.m_aafPositions[a_i][1] << ", "
            << a_List.m_aafPositions[a_i][2];
    }
    static CVector3 Point(const ParticlePointList& a_List, int a_i) {
        return CVector3{a_List.m_aafPositions[a_i][0], a_List.m_aafPositions[a_i][1], a_List.m_aafPositions[a_i][2]};
    }
    // A one-cell obstacle without a settled model. The dust height of 0.8 makes the points
    // expected below lie at 0.8 / 2 = 0.4.
    testdata::ObstacleSpec DustySpec() {
        testdata::ObstacleSpec spec = Spec(1, false);
        spec.slideDust = REF_SLIDE_DUST;
        spec.strainDust = REF_STRAIN_DUST;
        spec.dustHeight = 0.8f;
        return spec;
    }
    ParticlePointList m_SlidePoints{};
    ParticlePointList m_StrainPoints{};
};

TEST_F(PushObstacleDustTest, ASlideRaisesDustAlongTheFaceItMovesToward) {
    BuildObstacle(DustySpec());
    Place(0, 0.5f, -0.5f);
    Man({0});
    Pad(0, true, 200);
    Frame();
    ASSERT_EQ(m_Obstacle.GetState(), State::STATE_MOVE);
    EXPECT_TRUE(m_SlideDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
    // A fatal check, because the lines below read points 0 to 2 of the list.
    ASSERT_EQ(m_SlideDust.m_ui8PointCount, 3);
    EXPECT_TRUE(m_SlideDust.m_ui32Flags & CParticlesNodeFx::kPointsChanged);
    // Along the +Z face, at half the dust height, the middle point somewhere between.
    ExpectPoint(m_SlidePoints, 0, {-0.5f, 0.4f, 0.5f});
    // Positions are relative to the obstacle: a one-cell front reaches from -0.5 to 0.5 in x, and
    // the face ahead lies at z = 0.5.
    ExpectPoint(m_SlidePoints, 2, {0.5f, 0.4f, 0.5f});
    const CVector3 middle = Point(m_SlidePoints, 1);
    EXPECT_GE(middle.x, -0.5f);
    EXPECT_LE(middle.x, 0.5f);
    EXPECT_EQ(middle.z, 0.5f);
    EXPECT_FALSE(m_StrainDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
    // The button stays down but the stick is centred, so no further step is chained and the loop
    // ends with this one.
    Pad(0, true, 0);
    for (int i = 0; i < 600 && m_Obstacle.GetState() == State::STATE_MOVE; ++i) Frame();
    EXPECT_FALSE(m_SlideDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
}

// The counterpart of the slide: the points lie on the -Z face, where the crew pushes, and the
// middle one sits exactly at x = 0 instead of somewhere between the ends.
TEST_F(PushObstacleDustTest, AStrainRaisesDustAtThePushedFaceUntilTheCrewGivesUp) {
    BuildObstacle(DustySpec());
    Place(0, 0.5f, -0.5f);
    Place(1, 0.5f, 1.5f);  // in the row: the move is refused
    Man({0});
    Pad(0, true, 200);
    Frame();
    ASSERT_EQ(m_Obstacle.GetState(), State::STATE_STRAIN);
    EXPECT_TRUE(m_StrainDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
    ASSERT_EQ(m_StrainDust.m_ui8PointCount, 3);
    ExpectPoint(m_StrainPoints, 0, {-0.5f, 0.4f, -0.5f});
    ExpectPoint(m_StrainPoints, 1, {0.0f, 0.4f, -0.5f});
    ExpectPoint(m_StrainPoints, 2, {0.5f, 0.4f, -0.5f});
    EXPECT_FALSE(m_SlideDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
    // A pusher without a push animation has strained its whole length at once.
    Frame();
    EXPECT_EQ(m_Obstacle.GetState(), State::STATE_READY);
    EXPECT_FALSE(m_StrainDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
    // A strain leaves the cell as it was, so the refused move must not have been counted.
    EXPECT_EQ(m_Obstacle.m_i8CellZ, 0);
}

}  // namespace
}  // namespace obstacletest
