// The push obstacle as an object: its record and what it refuses, the side switches, a
// request from a hero let go this frame, and the crush of a hero caught by a step.
#include <cmath>
#include <limits>
#include <string>

#include "ObstacleFixture.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/volumes/CKBoundingSphere.h"

namespace obstacletest {
namespace {

class PushObstacleTest : public ObstacleWorld {};

struct BadRecord {
    const char* name;
    void (*change)(testdata::ObstacleSpec*);
    const char* expected;
};

TEST_F(PushObstacleTest, ARecordTheObstacleCannotUseIsRefusedAndLeavesItAsItWas) {
    const BadRecord cases[] = {
        // Three hero slots: a fourth handle per side would have no hero to index.
        {"more handles than hero slots",
         [](testdata::ObstacleSpec* s) { s->heroAnimSets.push_back(testdata::kNoRef); },
         "more than the 3 hero slots"},
        {"no handles", [](testdata::ObstacleSpec* s) { s->handleCount = 0; }, "no handles"},
        {"a grab range that is not a number",
         [](testdata::ObstacleSpec* s) { s->grabRange = std::numeric_limits<float>::quiet_NaN(); },
         "grab range that is not a finite number"},
        {"an infinite strain time",
         [](testdata::ObstacleSpec* s) { s->strainTime = std::numeric_limits<float>::infinity(); },
         "strain time that is not a finite number"},
        {"cut short", [](testdata::ObstacleSpec* s) { s->missingBytes = 3; }, "cut short"},
    };
    BuildWorld(0.0f);
    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        testdata::ObstacleSpec spec = Spec(1, true);
        c.change(&spec);
        EXPECT_FALSE(LoadObstacle(spec));
        EXPECT_NE(std::string(LastRecordError()).find(c.expected), std::string::npos) << LastRecordError();
        EXPECT_EQ(m_Obstacle.m_ui8HandleCount, 0);
        EXPECT_EQ(m_Obstacle.m_ppHeroAnimSets, nullptr);
        EXPECT_EQ(m_Obstacle.GetNode(), nullptr);
    }
    // The same record whole is taken.
    ClearLastRecordError();
    EXPECT_TRUE(LoadObstacle(Spec(1, true))) << LastRecordError();
    EXPECT_EQ(m_Obstacle.m_ui8HandleCount, 3);
    EXPECT_EQ(m_Obstacle.m_appHandles[kSide][0], &m_aHandles[0]);
    EXPECT_EQ(m_Obstacle.m_appHandles[kSide][1], nullptr);
    EXPECT_EQ(m_Obstacle.m_appHandles[0][0], nullptr);
}

TEST_F(PushObstacleTest, EachSideMessageSwitchesItsOwnSide) {
    // The second and third switch messages name sides 2 and 1, not 1 and 2.
    const struct {
        uint16_t message;
        uint8_t bit;
    } cases[] = {{CKHkPushObstacle::MSG_SIDE_0, 0x1},
                 {CKHkPushObstacle::MSG_SIDE_2, 0x4},
                 {CKHkPushObstacle::MSG_SIDE_1, 0x2},
                 {CKHkPushObstacle::MSG_SIDE_3, 0x8}};
    BuildObstacle(Spec(1, false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        uint8_t ui8On = 1, ui8Off = 0;
        m_Obstacle.m_ui8SideMask = 0;
        EXPECT_EQ(m_Obstacle.HandleMessage(c.message, &ui8On), 1);
        EXPECT_EQ(m_Obstacle.m_ui8SideMask, c.bit);
        m_Obstacle.m_ui8SideMask = 0xF;
        EXPECT_EQ(m_Obstacle.HandleMessage(c.message, &ui8Off), 1);
        EXPECT_EQ(m_Obstacle.m_ui8SideMask, 0xF & ~c.bit);
    }
}

TEST_F(PushObstacleTest, ALeaderLetGoThisFrameIsNotTakenBackUntilTheNextFrame) {
    BuildObstacle(Spec(1, false));
    Place(0, 0.5f, -0.5f);
    Pad(0, true, 0);
    ASSERT_EQ(Ask(0), 0);
    for (int i = 0; i < 60 && !(m_Obstacle.m_pPushers && m_Obstacle.m_pPushers->m_bArrived); ++i) Frame();
    ASSERT_TRUE(m_Obstacle.m_pPushers && m_Obstacle.m_pPushers->m_bArrived);
    ASSERT_TRUE(m_Obstacle.HasFlag(CKHkPushObstacle::FLAG_SETTLING));

    // The button goes up while the crew settles: the count of pushing leaders lets go.
    Pad(0, false, 0);
    Frame();
    EXPECT_EQ(m_Obstacle.m_pPushers, nullptr);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
    Pad(0, true, 0);
    EXPECT_EQ(Ask(0), 1);
    EXPECT_EQ(m_Obstacle.m_pPushers, nullptr);

    Frame();
    EXPECT_EQ(Ask(0), 0);
    ASSERT_NE(m_Obstacle.m_pPushers, nullptr);
    EXPECT_EQ(m_Obstacle.m_pPushers->m_pHero, &m_aHeroes[0]);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), &m_Obstacle);
}

TEST_F(PushObstacleTest, AHeroThatCannotBeTakenToItsHandleSaysSoUnlessAnotherHeroSpeaks) {
    const struct {
        const char* name;
        int32_t playing;  // a comment already playing, -1 none
        bool comments;
    } cases[] = {{"silence", -1, true}, {"another hero speaking", 1, false}};
    testdata::ObstacleSpec spec = Spec(3, false);
    spec.sequences = REF_VOICES;
    m_Resolver.m_Objects[REF_VOICES] = &m_Voices;
    BuildObstacle(spec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Voices.m_Launched.clear();
        m_Voices.m_Playing.clear();
        if (c.playing >= 0) m_Voices.m_Playing.insert(c.playing);
        m_Game.m_Blocked.clear();
        Place(0, -0.5f, -0.5f);
        Place(1, 1.5f, -0.5f);
        Place(2, 0.5f, -0.5f);  // the third hero of the sample's group is never held
        ASSERT_FALSE(m_aHeroes[2].CanBeHeldBy(&m_Obstacle, CKHeroInterface::HOLD_SAVE_POINT));
        Pad(0, true, 0);
        ASSERT_EQ(Ask(0), 0);
        EXPECT_EQ(m_Obstacle.CountPushers(), 2u);
        EXPECT_EQ(m_aHeroes[1].GetHolder(), &m_Obstacle);
        EXPECT_FALSE(m_Obstacle.AllHandlesManned());
        // Sequences 0 to 2 are the heroes' "cannot come"; a crew complete may comment on
        // taking hold with the others.
        std::vector<int32_t> cannotCome;
        for (int32_t i : m_Voices.m_Launched)
            if (i < 3) cannotCome.push_back(i);
        if (c.comments) {
            EXPECT_EQ(cannotCome, (std::vector<int32_t>{2}));
            ASSERT_EQ(m_Game.m_Blocked.size(), 1u);
            EXPECT_EQ(m_Game.m_Blocked[0], (std::pair<uint8_t, float>{2, 10.0f}));
        } else {
            EXPECT_TRUE(cannotCome.empty());
            EXPECT_TRUE(m_Game.m_Blocked.empty());
        }
        m_Obstacle.ReleasePushers(true);
    }
}

// A contact report between two volumes.
class Contact : public CCollisionQuery {
public:
    Contact(CKBoundingVolume* a_pA, CKBoundingVolume* a_pB) : m_pA(a_pA), m_pB(a_pB) {}
    CKBoundingVolume* GetVolume() const override { return m_pA; }
    CKBoundingVolume* GetOtherVolume() const override { return m_pB; }
    bool HasContact() const override { return true; }
    bool HasAllContactFlags(uint32_t) const override { return false; }
    bool HasContactFlags(uint32_t) const override { return false; }
    float GetTime() const override { return 0.0f; }
    float GetDepth() const override { return 0.0f; }
    const CVector3* GetNormal() const override { return &CVector3::Zero; }
    const CVector3* GetPoint() const override { return &CVector3::Zero; }
    bool IsGroupQuery() const override { return false; }
    CKBoundingVolume* m_pA;
    CKBoundingVolume* m_pB;
};

struct CrushCase {
    const char* name;
    float x, z;    // where hero 1 stands when the contact comes
    bool moving;   // the obstacle is in its step
    bool crushed;
};

class PushObstacleCrushTest : public ObstacleWorld, public testing::WithParamInterface<CrushCase> {};

TEST_P(PushObstacleCrushTest, AStepCrushesOnlyAHeroCaughtInTheRowWithNoWayOn) {
    const CrushCase& c = GetParam();
    BuildObstacle(Spec(1, false));
    Place(0, 0.5f, -0.5f);
    Man({0});
    if (c.moving) {
        Pad(0, true, 200);
        Frame();
        ASSERT_EQ(m_Obstacle.GetState(), CKHkPushObstacle::STATE_MOVE);
    }
    Place(1, c.x, c.z);
    CKBoundingSphere own, hero, pusher;
    own.m_pOwner = &m_Obstacle;
    hero.m_pOwner = &m_aHeroes[1];
    pusher.m_pOwner = &m_aHeroes[0];
    // The hero's report, then one from the pusher, which never counts.
    Contact report(&own, &hero), held(&pusher, &own);
    report.m_pNext = &held;
    EXPECT_EQ(m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_CONTACTS, &report), 0);
    if (c.crushed) {
        ASSERT_EQ(m_Game.m_EventPlayers.size(), 1u);
        EXPECT_EQ(m_Game.m_EventPlayers[0], std::make_pair(0, 0));
    } else {
        EXPECT_TRUE(m_Game.m_EventPlayers.empty());
    }
    m_Obstacle.HandleMessage(CKHkPushObstacle::MSG_USE_END, nullptr);
}

// The cell beyond (0.5, 2.5) is closed: nowhere to be pushed to.
INSTANTIATE_TEST_SUITE_P(Cases, PushObstacleCrushTest,
                         testing::Values(CrushCase{"CaughtInTheRow", 0.5f, 1.5f, true, true},
                                         CrushCase{"BesideTheRow", 1.5f, 1.5f, true, false},
                                         CrushCase{"InTheRowWhileItStands", 0.5f, 1.5f, false, false}),
                         [](const testing::TestParamInfo<CrushCase>& a_Info) { return std::string(a_Info.param.name); });

}  // namespace
}  // namespace obstacletest
