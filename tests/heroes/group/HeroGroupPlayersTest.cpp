// The hero group's players: one or two leaders in the story, the contest's chosen heroes;
// the row of twister icons; the bar near the leader and the bonus spawns.
#include <gtest/gtest.h>

#include <deque>

#include "gameplay/CKGrpY6Meca.h"
#include "gameplay/CKHook.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/HeroGroupFixture.h"

namespace herogrouptest {

using testdata::HeroGroupSpec;

// A mechanism hook under the bar's identity, compared by identifier as the group does.
class StandInBar : public CKHook {
    K_DECLARE_CLASS_WITH(StandInBar, CKHook, CKClassIdentity::Concrete(2, 29, "StandInBar"))
};

// The tests build their own groups, because story and contest differ in slot count and in who may
// become a player.
class HeroGroupPlayersTest : public HeroGroupFixture {
protected:
    // Gives -1 when nobody leads, so a missing leader fails a comparison instead of crashing the
    // test.
    int MainLeader() { return m_Group.GetLeader() ? m_Group.GetLeader()->GetHeroIndex() : -1; }
};

// The group compares its leaders with the game's second-player flag during a frame. Joining makes
// hero 1 a leader with hero 2 behind it; leaving returns both to hero 0.
TEST_F(HeroGroupPlayersTest, SecondPlayerTakesHeroOneAndLeavesAgain) {
    BuildStory(0);
    Frame(0.0f);
    ASSERT_EQ(m_Group.GetLeaderCount(), 1);
    // Setting the flag changes nothing by itself; the next frame acts on it.
    m_Game.m_bSecondPlayer = true;
    Frame(0.1f);
    EXPECT_EQ(m_Group.GetLeaderCount(), 2);
    EXPECT_EQ(m_Group.GetPlayerCount(), 2);
    EXPECT_TRUE(Hero(0)->IsSelfLed());
    EXPECT_TRUE(Hero(1)->IsSelfLed());
    EXPECT_EQ(Hero(2)->m_ui8FollowedHero, 1) << "hero 2 follows the second player";
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(Hero(i)->m_ui8Controller, i);
    EXPECT_EQ(MainLeader(), 0);
    EXPECT_EQ(m_Group.GetLeaders()[1], Hero(1));
    // Claims name a player by its leader's place in the leaders list.
    EXPECT_EQ(m_Group.GetPlayerLeader(1), Hero(1));
    EXPECT_EQ(m_Group.GetPlayerIndexOf(Hero(1)), 1);
    EXPECT_EQ(m_Group.GetPlayerIndexOf(Hero(2)), -1) << "a follower is no player";
    EXPECT_EQ(m_Group.GetPlayerLeader(2), nullptr);
    // By now one camera switch has been recorded, and it goes to hero 0's camera, so the second
    // player does not take the view.
    ASSERT_EQ(m_Camera.m_Switches.size(), 1u);
    EXPECT_EQ(m_Camera.m_Switches[0].target, &m_aCameras[0]);

    m_Game.m_bSecondPlayer = false;
    Frame(0.2f);
    EXPECT_EQ(m_Group.GetLeaderCount(), 1);
    EXPECT_EQ(m_Group.GetPlayerLeader(1), nullptr) << "player 2 left";
    // Hero 2 had followed hero 1, so it must be moved as well, or it would follow a hero that no
    // longer leads.
    EXPECT_EQ(Hero(1)->m_ui8FollowedHero, 0);
    EXPECT_EQ(Hero(2)->m_ui8FollowedHero, 0);
    EXPECT_EQ(MainLeader(), 0);
}

// Two leaders already match two players, so the roles from the record stay. Hero 1 remains a
// follower here, although it is the one promoted when a leader is missing.
TEST_F(HeroGroupPlayersTest, SecondPlayerWithTwoLeadersAlreadyChangesNothing) {
    m_Game.m_bSecondPlayer = true;
    // Hero 0 leads pad 0, hero 2 leads pad 1, hero 1 follows hero 2.
    Build(Spec(), {{0, 0}, {2, 0}, {2, 1}});
    Frame(0.0f);
    EXPECT_EQ(Hero(1)->m_ui8FollowedHero, 2);
    EXPECT_TRUE(Hero(2)->IsSelfLed());
    EXPECT_EQ(Hero(2)->m_ui8Controller, 1);
    EXPECT_TRUE(m_Camera.m_Switches.empty());
}

// The same flag that adds a leader in the story has no such effect in contest mode, where
// AssignPlayers names the players.
TEST_F(HeroGroupPlayersTest, ContestLeavesThePlayerCountAlone) {
    m_Game.m_bSecondPlayer = true;
    Build(Spec(1), {{0, 0}});
    Frame(0.0f);
    EXPECT_EQ(m_Group.GetLeaderCount(), 1);
}

// Of the twelve contest heroes, 2 and 7 play on pads 0 and 1. The other ten are frozen, hidden,
// set to wait and made to follow hero 2.
TEST_F(HeroGroupPlayersTest, AssignPlayersLetsTwoHeroesLeadAndFreezesTheRest) {
    Build(Spec(1), {});
    std::deque<CNode> nodes(12);
    // Each hero gets a real node, so that hiding can be read back from the node's own frozen
    // state.
    for (int i = 0; i < 12; ++i) Hero(i)->m_pNode = &nodes[i];
    m_Group.AssignPlayers(2, 7, true);
    EXPECT_TRUE(Hero(2)->IsSelfLed());
    EXPECT_TRUE(Hero(7)->IsSelfLed());
    EXPECT_EQ(Hero(2)->m_ui8Controller, 0);
    EXPECT_EQ(Hero(7)->m_ui8Controller, 1);
    EXPECT_EQ(MainLeader(), 2);
    EXPECT_EQ(m_Group.m_aui8PlayerHeroes[0], 2);
    EXPECT_EQ(m_Group.m_aui8PlayerHeroes[1], 7);
    for (int i = 0; i < 12; ++i) {
        const bool bPlays = i == 2 || i == 7;
        EXPECT_EQ(Hero(i)->TestFlag(CKHkY6Hero::STATUS, CKGrpY6HeroBase::kStatusFrozen), !bPlays) << i;
        EXPECT_EQ(nodes[i].IsFrozen(), !bPlays) << i << ": hidden";
        EXPECT_EQ(Hero(i)->TestFlag(CKHkY6Hero::OPTION, CKGrpY6HeroBase::kOptionWaits), !bPlays) << i;
        if (!bPlays) {
            EXPECT_EQ(Hero(i)->m_ui8FollowedHero, 2) << i;
        }
        // The nodes are local to this test and are destroyed before the fixture's TearDown, so no
        // hero may keep a pointer to one.
        Hero(i)->m_pNode = nullptr;
    }
}

// Naming hero 4 twice must not freeze it as a leftover or leave two leaders. It ends with pad 1,
// since the second assignment overwrites the first.
TEST_F(HeroGroupPlayersTest, AssignPlayersOneHeroForBothLeavesItOnPadOne) {
    Build(Spec(1), {});
    m_Group.AssignPlayers(4, 4, true);
    EXPECT_TRUE(Hero(4)->IsSelfLed());
    EXPECT_EQ(Hero(4)->m_ui8Controller, 1) << "the second player's rule comes last";
    EXPECT_FALSE(Hero(4)->TestFlag(CKHkY6Hero::STATUS, CKGrpY6HeroBase::kStatusFrozen));
    EXPECT_EQ(MainLeader(), 4);
    // The game's active controller matches the pad the main leader ended with, not pad 0.
    EXPECT_EQ(m_Game.m_iActiveController, 1);
}

TEST_F(HeroGroupPlayersTest, AssignPlayersWithoutSecondPlayerAndOutsideTheContest) {
    Build(Spec(1), {});
    m_Group.AssignPlayers(3, 8, false);
    EXPECT_TRUE(Hero(3)->IsSelfLed());
    EXPECT_FALSE(Hero(8)->IsSelfLed()) << "b does not play: it follows a";
    EXPECT_FALSE(Hero(8)->TestFlag(CKHkY6Hero::STATUS, CKGrpY6HeroBase::kStatusFrozen)) << "but is not frozen";
    // Rebuilds the fixture in the middle of the test to go from contest to story. The calls stay
    // paired, since the framework runs TearDown once more at the end.
    TearDown();
    SetUp();
    BuildStory(0);
    m_Group.AssignPlayers(1, 2, true);
    EXPECT_FALSE(Hero(1)->IsSelfLed()) << "the story has no athletes to assign";
}

// Icons stand one spacing apart, with the middle of the row on its x. Four icons span 3 * 40 =
// 120, so the first is at 100 - 60 = 40 and the last at 160.
TEST_F(HeroGroupPlayersTest, IconsAreCentredOnTheRow) {
    HeroGroupSpec spec = Spec();
    spec.iconRowX = 100.0f;
    spec.iconSpacing = 40.0f;
    Build(spec, {});
    struct Case {
        uint8_t steps;
        std::vector<float> x;
    };
    const Case cases[] = {{1, {100.0f}},
                          {2, {80.0f, 120.0f}},
                          {3, {60.0f, 100.0f, 140.0f}},
                          {4, {40.0f, 80.0f, 120.0f, 160.0f}}};
    for (const Case& c : cases) {
        // Sized for the longest row, while the layout is checked only for the icons asked for.
        float afX[CKGrpY6Hero::kIconSteps] = {};
        m_Group.LayOutIcons(c.steps, afX);
        for (uint8_t i = 0; i < c.steps; ++i)
            EXPECT_FLOAT_EQ(afX[i], c.x[i]) << int(c.steps) << " steps, icon " << int(i);
    }
}

// The leader stands at x 1, z 1, and only x and z count. The far bar is 8 away, the edge bar
// exactly 5, and the near one about 4.99, from 3 and 3.99.
TEST_F(HeroGroupPlayersTest, BarNearTheLeaderStrictlyWithinFiveUnits) {
    CKGrpY6Meca meca;
    meca.AfterLoad(0);
    Enemies enemies;
    m_Game.m_pMeca = &meca;
    BuildStory(0);
    Frame(0.0f);
    Hero(0)->m_Position = CVector3{1.0f, 0.0f, 1.0f};
    std::deque<CNode> nodes(3);
    StandInBar far, edge, near;
    Noted notABar;
    far.m_pNode = &nodes[0];
    edge.m_pNode = &nodes[1];
    near.m_pNode = &nodes[2];
    nodes[0].GetWorldMatrix()->m_Pos = CVector3{9.0f, 0.0f, 1.0f};
    nodes[1].GetWorldMatrix()->m_Pos = CVector3{4.0f, 30.0f, 5.0f};  // 3, 4 apart: exactly 5, height aside
    nodes[2].GetWorldMatrix()->m_Pos = CVector3{4.0f, -9.0f, 4.99f};
    meca.RegisterActive(&far);
    meca.RegisterActive(&edge);
    EXPECT_EQ(m_Group.FindBarNearLeader(), nullptr) << "no enemy group";
    m_Game.m_pEnemies = &enemies;
    EXPECT_EQ(m_Group.FindBarNearLeader(), nullptr) << "exactly 5.0 away is not near";
    meca.RegisterActive(&near);
    EXPECT_EQ(m_Group.FindBarNearLeader(), &near);
    // Being held comes before distance: the edge bar was too far a moment ago and now wins over
    // the near one.
    Hero(0)->m_pHolder = &edge;
    EXPECT_EQ(m_Group.FindBarNearLeader(), &edge) << "the bar holding the leader";
    // A holder that is not a bar is ignored, and the search by distance decides again.
    Hero(0)->m_pHolder = &notABar;
    EXPECT_EQ(m_Group.FindBarNearLeader(), &near);
    // The holders are local objects, so the hero must let go of them before they are destroyed.
    Hero(0)->m_pHolder = nullptr;
    meca.Release();
}

// While the twister cannot start, a frame must neither claim a prompt nor create icon nodes.
TEST_F(HeroGroupPlayersTest, TwisterPromptsWaitForTheHeroesCombat) {
    BuildStory(0);
    Frame(0.0f);
    EXPECT_FALSE(m_Group.CanHeroesStartTwister());
    EXPECT_TRUE(m_Game.m_Claims.empty()) << "no claim while the twister cannot start";
    for (CKFxNodeInterface* pNode : m_Group.m_apIconNodes) EXPECT_EQ(pNode, nullptr);
}

}  // namespace herogrouptest
