// Where the followers stand: the ring of spots the group builds around a leader as the
// camera sees it, the forward cone it never offers, the spots it hands out best first, the
// followers that keep their spot, and the free cells it falls back on, the navigation grid
// given back unchanged within the frame. Grounds lie under the navigation data: a spot
// counts only over ground near the leader's height, and stands on it.
#include <cmath>

#include "collision/service/WallWorld.h"
#include "heroes/hero/HeroFixture.h"
#include "heroes/hero/HeroNavArea.h"
#include "heroes/hero/HeroLookingCamera.h"

namespace herotest::formation {

using H = CKHkY6Hero;

class HeroFormationTest : public HeroFixture {
protected:
    static constexpr float kDiagonal = 0.70710678f;

    void SetUp() override {
        HeroFixture::SetUp();
        if (HasFatalFailure()) return;
        m_World.Open();
        if (HasFatalFailure()) return;
        ASSERT_NE(m_World.AddGround(walltest::Rectangle(-10.0f, -10.0f, 10.0f, 10.0f, 0.0f)), nullptr);
        StartLevel();
        m_pSavedCamera = CKYellowPages::GetSrvCamera();
        CKYellowPages::SetSrvCamera(&m_Camera);
        // Looking along (-1, 0, -1): the ring of four has a spot straight ahead of a leader
        // facing +z, and one on each side and behind it.
        m_Camera.m_Forward = {-kDiagonal, 0.0f, -kDiagonal};
        m_Group.m_ui8SpotsPerLeader = 4;
        m_Group.m_ui16FormationAngle = 90;
        m_Group.m_fArcRadius = 2.0f;
        m_Group.m_fSpotKeepMargin = 0.25f;
        m_Group.m_fSpotHeightLimit = 1.5f;
        m_Group.m_fSpotReachDistance = 6.0f;
        m_Group.RebuildHeroLists();
        Leader().m_Position = {0.0f, 0.0f, 0.0f};
        Leader().m_Facing = {0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        CKYellowPages::SetSrvCamera(m_pSavedCamera);
        m_World.Close();
        HeroFixture::TearDown();
    }
    // The navigation data, with the leader's path follower standing on it.
    void Walkable(NavArea& a_Nav, std::vector<std::string> a_Rows = {}) {
        if (a_Rows.empty())
            a_Nav.BuildOpen(20);
        else
            a_Nav.Build(std::move(a_Rows), {-10.0f, -1.0f, -10.0f});
        Leader().m_PathFollower.StartAt(&Leader().m_Position);
    }
    // The world's grounds replaced by these.
    void Lay(const std::vector<testdata::GroundSpec>& a_Grounds) {
        m_World.Close();
        m_World.Open();
        for (const testdata::GroundSpec& ground : a_Grounds) ASSERT_NE(m_World.AddGround(ground), nullptr);
    }
    CKFormationSpot* Spots() { return m_Group.GetFormationSpots(0); }
    const CKFormationSpot* SpotOfIndex(uint8_t a_ui8Index) {
        for (uint8_t k = 0; k < 4; ++k)
            if (Spots()[k].m_ui8Index == a_ui8Index) return &Spots()[k];
        return nullptr;
    }

    walltest::GroundLevel m_World;
    LookingCamera m_Camera;
    CKService* m_pSavedCamera = nullptr;
};

TEST_F(HeroFormationTest, TheSpotStraightAheadOfTheLeaderIsNeverOffered) {
    NavArea nav;
    Walkable(nav);
    m_Group.UpdateFormation();
    // Spot k stands k quarter turns on from straight ahead; across the leader's way is best,
    // toward the camera worst.
    struct Expected {
        uint8_t index;
        CVector3 position;
        float score;
        bool unavailable;
    };
    const Expected expected[] = {
        {1, {-2, 0, 0}, 0.0f, false},
        {2, {0, 0, -2}, 0.33f, false},
        {3, {2, 0, 0}, 2 * kDiagonal * 0.33f, false},
        {0, {0, 0, 2}, 1.0f, true},
    };
    for (uint8_t k = 0; k < 4; ++k) {
        const CKFormationSpot& spot = Spots()[k];
        EXPECT_EQ(spot.m_ui8Index, expected[k].index) << int(k);
        EXPECT_NEAR(spot.m_Position.x, expected[k].position.x, 1e-4f) << int(k);
        EXPECT_NEAR(spot.m_Position.z, expected[k].position.z, 1e-4f) << int(k);
        EXPECT_NEAR(spot.m_fScore, expected[k].score, 1e-4f) << int(k);
        EXPECT_EQ(spot.m_ui8Unavailable != 0, expected[k].unavailable) << int(k);
    }
    // Handed out best first, each once; the spot ahead is never among them.
    const CKFormationSpot* pFirst = m_Group.AssignFormationSpot(&Follower());
    const CKFormationSpot* pSecond = m_Group.AssignFormationSpot(&m_aHeroes[2]);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pFirst->m_ui8Index, 1);
    EXPECT_EQ(pSecond->m_ui8Index, 2);
    EXPECT_EQ(m_Group.m_pui8AssignedSpots[1], 1);
    EXPECT_EQ(m_Group.m_pui8AssignedSpots[2], 2);
    const CKFormationSpot* pThird = m_Group.AssignFormationSpot(&Follower());
    ASSERT_NE(pThird, nullptr);
    EXPECT_EQ(pThird->m_ui8Index, 3);
    EXPECT_EQ(m_Group.AssignFormationSpot(&m_aHeroes[2]), nullptr);
    EXPECT_EQ(m_Group.m_pui8AssignedSpots[2], CKGrpY6Hero::kNone);
}

TEST_F(HeroFormationTest, ALeaderWithoutEligibleFollowersGetsCopiesOfItsPosition) {
    struct Flag {
        H::EFlagWord word;
        uint32_t bit;
    };
    struct Case {
        const char* name;
        Flag flag;
        uint32_t followState;
        bool eligible;
    };
    const Case cases[] = {
        {"waiting", {H::OPTION, 6}, 0, false},
        {"waiting, a path followed", {H::OPTION, 6}, H::FOLLOW_ON_PATH, true},
        {"ordered to go", {H::OPTION, 5}, 0, false},
        {"ordered to face the leader", {H::OPTION, 29}, 0, false},
        {"frozen", {H::STATUS, 12}, 0, false},
        {"ordered to face its way", {H::STATUS, 30}, 0, false},
        {"extra bit 9", {H::EXTRA, 9}, 0, false},
        {"placed by its holder", {H::HOLD, 2}, 0, false},
        {"steered by its holder", {H::HOLD, 3}, 0, false},
        {"another bit", {H::OPTION, 7}, 0, true},
    };
    NavArea nav;
    Walkable(nav);
    Leader().m_Position = {1.0f, 0.0f, 3.0f};
    for (const Case& c : cases) {
        for (int i = 1; i < 3; ++i) {
            for (uint32_t& ui32Word : m_aHeroes[i].m_aui32Flags) ui32Word = 0;
            m_aHeroes[i].SetFlag(c.flag.word, c.flag.bit, true);
            m_aHeroes[i].m_ui32FollowState = c.followState;
            m_Group.m_pui8AssignedSpots[i] = 1;
        }
        m_Group.UpdateFormation();
        int iCopies = 0;
        for (uint8_t k = 0; k < 4; ++k) {
            const CKFormationSpot& spot = Spots()[k];
            iCopies += spot.m_ui8Unavailable && spot.m_fScore == 1.0f && spot.m_Position.x == 1.0f &&
                       spot.m_Position.z == 3.0f;
        }
        EXPECT_EQ(iCopies, c.eligible ? 0 : 4) << c.name;
        const CKFormationSpot* pSpot = m_Group.AssignFormationSpot(&Follower());
        EXPECT_EQ(pSpot != nullptr, c.eligible) << c.name;
        if (!c.eligible) EXPECT_EQ(m_Group.m_pui8AssignedSpots[1], CKGrpY6Hero::kNone) << c.name;
    }
}

TEST_F(HeroFormationTest, ACameraTurningLessThanTheToleranceLeavesTheRingWhereItWas) {
    NavArea nav;
    Walkable(nav);
    m_Group.UpdateFormation();
    const CVector3 first = SpotOfIndex(1)->m_Position;
    const CVector3 kept = m_Group.m_CameraDirection;
    struct Step {
        const char* name;
        CVector3 turn;
        bool moves;
    };
    const Step steps[] = {
        {"a small turn", {0.015f, 0.0f, -0.019f}, false},
        {"a small lift", {0.0f, 0.02f, 0.0f}, false},
        {"past the tolerance", {0.03f, 0.0f, -0.03f}, true},
    };
    for (const Step& s : steps) {
        m_Camera.m_Forward = {-kDiagonal + s.turn.x, s.turn.y, -kDiagonal + s.turn.z};
        m_Group.UpdateFormation();
        const CVector3 now = SpotOfIndex(1)->m_Position;
        EXPECT_EQ(now.x != first.x || now.z != first.z, s.moves) << s.name;
        EXPECT_EQ(m_Group.m_CameraDirection.x == kept.x && m_Group.m_CameraDirection.z == kept.z, !s.moves) << s.name;
    }
}

TEST_F(HeroFormationTest, AFollowerKeepsItsSpotUnlessAnotherIsBetterByTheKeepMargin) {
    NavArea nav;
    Walkable(nav);
    struct Case {
        const char* name;
        uint8_t previous;
        float margin;
        uint8_t taken;
    };
    // Spot 1 scores 0, spot 2 scores 0.33, spot 3 scores 0.47.
    const Case cases[] = {
        {"a new follower takes the best", CKGrpY6Hero::kNone, 0.25f, 1},
        {"better by more than the margin", 2, 0.25f, 1},
        {"not better by the margin", 2, 0.5f, 2},
        {"its own is the best", 1, 0.0f, 1},
        {"the spot ahead is not its own any more", 0, 5.0f, 1},
    };
    for (const Case& c : cases) {
        m_Group.m_fSpotKeepMargin = c.margin;
        m_Group.m_pui8AssignedSpots[1] = c.previous;
        m_Group.m_pui8AssignedSpots[2] = CKGrpY6Hero::kNone;
        m_Group.UpdateFormation();
        const CKFormationSpot* pSpot = m_Group.AssignFormationSpot(&Follower());
        ASSERT_NE(pSpot, nullptr) << c.name;
        EXPECT_EQ(pSpot->m_ui8Index, c.taken) << c.name;
        EXPECT_TRUE(pSpot->m_ui8Unavailable) << c.name << ": taken for this frame";
    }
    // A spot another follower of the leader holds is not the best one for this follower.
    m_Group.m_fSpotKeepMargin = 0.25f;
    m_Group.m_pui8AssignedSpots[1] = CKGrpY6Hero::kNone;
    m_Group.m_pui8AssignedSpots[2] = 1;
    m_Group.UpdateFormation();
    const CKFormationSpot* pSpot = m_Group.AssignFormationSpot(&Follower());
    ASSERT_NE(pSpot, nullptr);
    EXPECT_EQ(pSpot->m_ui8Index, 2);
}

TEST_F(HeroFormationTest, ASpotIsOfferedOnlyOverGroundWithinTheHeightLimitAndStandsOnIt) {
    struct Case {
        const char* name;
        bool ground;
        float height;
        bool offered;
    };
    // The leader stands 0.4 above its ground; the height limit is 1.5.
    const Case cases[] = {
        {"no ground under it", false, 0.0f, false},
        {"the leader's ground", true, 0.5f, true},
        {"lower than the leader within the limit", true, -0.5f, true},
        {"lower than the leader by more than the limit", true, -0.8f, false},
    };
    Leader().m_Position = {0.0f, 0.9f, 0.0f};
    NavArea nav;
    Walkable(nav);
    for (const Case& c : cases) {
        // The ground of spot 1 at (-2, 0) is a square of its own.
        std::vector<testdata::GroundSpec> grounds = {walltest::Rectangle(-10.0f, -10.0f, -3.0f, 10.0f, 0.5f),
                                                     walltest::Rectangle(-1.0f, -10.0f, 10.0f, 10.0f, 0.5f),
                                                     walltest::Rectangle(-3.0f, -10.0f, -1.0f, -1.0f, 0.5f),
                                                     walltest::Rectangle(-3.0f, 1.0f, -1.0f, 10.0f, 0.5f)};
        if (c.ground) grounds.push_back(walltest::Rectangle(-3.0f, -1.0f, -1.0f, 1.0f, c.height));
        Lay(grounds);
        m_Group.UpdateFormation();
        const CKFormationSpot* pSpot = SpotOfIndex(1);
        ASSERT_NE(pSpot, nullptr) << c.name;
        EXPECT_EQ(pSpot->m_ui8Unavailable == 0, c.offered) << c.name;
        EXPECT_EQ(Spots()[0].m_ui8Index, c.offered ? 1 : 2) << c.name << ": the best spot left leads";
        // A spot offered stands just under its ground, not at the leader's height.
        if (c.offered) EXPECT_NEAR(pSpot->m_Position.y, c.height - 0.01f, 2e-3f) << c.name;
        EXPECT_NEAR(SpotOfIndex(2)->m_Position.y, 0.5f - 0.01f, 2e-3f) << c.name;
    }
}

TEST_F(HeroFormationTest, WithTheRingWalledOffTheFreeCellsNearestTheLeaderServeAndEveryCellIsGivenBack) {
    // Walls on the three spots beside and behind the leader (cells of size 1 from -10).
    std::vector<std::string> rows(20, std::string(20, '1'));
    rows[10][8] = '#';   // (-2, 0)
    rows[8][10] = '#';   // (0, -2)
    rows[10][12] = '#';  // (2, 0)
    NavArea nav;
    Walkable(nav, rows);
    CKPFCellMap& map = nav.m_Node.m_Grid.m_CellMap;
    map.m_ui8Mask = CKPFCellMap::kMaskAll;
    map.SetCellBlocked({9, 10}, true);  // a device stands west of the leader
    const std::vector<std::string> before = nav.BlockedCells();

    m_Group.UpdateFormation();
    EXPECT_EQ(nav.BlockedCells(), before) << "every cell the search blocked is given back";

    // Two followers, no spot on the ring: two spare spots lead the block.
    CKPFCell aCells[2];
    for (int i = 0; i < 2; ++i) {
        const CKFormationSpot& spare = Spots()[i];
        EXPECT_EQ(spare.m_ui8Index, CKGrpY6Hero::kNone) << i;
        EXPECT_FALSE(spare.m_ui8Unavailable) << i;
        EXPECT_FLOAT_EQ(spare.m_fScore, 0.0f) << i;
        EXPECT_LT(DistanceSquared(spare.m_Position, Leader().m_Position), 36.0f) << i;
        nav.m_Node.m_Grid.WorldToCell(&spare.m_Position, &aCells[i]);
        EXPECT_FALSE(aCells[i] == (CKPFCell{10, 10})) << i << ": not the leader's own cell";
        EXPECT_FALSE(aCells[i] == (CKPFCell{9, 10})) << i << ": not the device's";
    }
    EXPECT_FALSE(aCells[0] == aCells[1]) << "each spare found with the one before blocked";
    for (int k = 2; k < 4; ++k) EXPECT_TRUE(Spots()[k].m_ui8Unavailable) << k;
    const CKFormationSpot* pSpot = m_Group.AssignFormationSpot(&Follower());
    ASSERT_NE(pSpot, nullptr);
    EXPECT_EQ(pSpot, &Spots()[0]);
    EXPECT_EQ(m_Group.m_pui8AssignedSpots[1], CKGrpY6Hero::kNone) << "a spare spot has no number to keep";

    // The next frame searches again and again leaves the grid as it found it.
    m_Group.UpdateFormation();
    EXPECT_EQ(nav.BlockedCells(), before);
    EXPECT_EQ(Spots()[0].m_ui8Index, CKGrpY6Hero::kNone);
}

}  // namespace herotest::formation
