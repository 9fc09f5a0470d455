// The enemy on the ground: each result of the ground query, a step down of the step
// height, a moving ground that carries it, the fight zone's query box refusing a move or
// losing the enemy, and the parts each type and behaviour kind hides.
#include <set>
#include <string>
#include <vector>

#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/hook/EnemyFixture.h"
#include "enemies/hook/EnemyGroundService.h"

using namespace enemytest;
using Enemy = CKHkY6Enemy;

namespace {

class EnemyGround : public EnemyFixture {
protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        CKYellowPages::SetSrvCollision(&m_Ground);
        m_Cpnt.m_fMaxFallHeight = 10.0f;
    }
    void TearDown() override {
        m_Squad.m_pParent = nullptr;
        CKYellowPages::SetSrvCollision(nullptr);
        EnemyFixture::TearDown();
    }
    // The move of one frame from a_From to a_To.
    static void Move(CKHkY6Enemy& a_Enemy, const CVector3& a_From, const CVector3& a_To) {
        a_Enemy.m_vPrevPosition = a_From;
        a_Enemy.m_vPosition = a_To;
    }

    GroundService m_Ground;
};

void ExpectAt(const CVector3& a_At, float a_fX, float a_fY, float a_fZ, const char* a_szName) {
    EXPECT_NEAR(a_At.x, a_fX, 1e-5f) << a_szName;
    EXPECT_NEAR(a_At.y, a_fY, 1e-5f) << a_szName;
    EXPECT_NEAR(a_At.z, a_fZ, 1e-5f) << a_szName;
}

}  // namespace

TEST_F(EnemyGround, EachGroundResultPlacesTheEnemyOrRefusesTheMove) {
    struct Case {
        const char* name;
        int32_t result;
        float groundHeight;
        bool previous;  // the frame started somewhere
        bool stands;
        CVector3 at;
        bool bigDrop;
    };
    const Case cases[] = {
        {"found, a small step down", 0, 0.6f, true, true, {0.5f, 0.6f, 0.0f}, false},
        {"found, just under the step height", 0, 0.51f, true, true, {0.5f, 0.51f, 0.0f}, false},
        {"found, a step down of the step height", 0, 0.5f, true, true, {0.5f, 0.5f, 0.0f}, true},
        {"snapped up onto it", 1, 1.1f, true, true, {0.5f, 1.1f, 0.0f}, false},
        {"a wall of ground, nothing in the way", 2, 1.5f, true, true, {0.5f, 1.5f, 0.0f}, false},
        {"no ground: back where it was", 3, 0.0f, true, false, {0.0f, 1.0f, 0.0f}, false},
        {"no ground and nowhere to go back to", 3, 0.0f, false, true, {0.5f, 1.0f, 0.0f}, false},
    };
    CKHkY6Enemy& e = Awake();
    for (const Case& c : cases) {
        m_Ground.m_i32State = c.result;
        m_Ground.m_fHeight = c.groundHeight;
        Move(e, c.previous ? CVector3{0.0f, 1.0f, 0.0f} : CVector3{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f});
        e.m_ui32Flags |= Enemy::ENEMY_BIG_DROP;
        EXPECT_EQ(e.UpdateGround(), c.stands) << c.name;
        ExpectAt(e.m_vPosition, c.at.x, c.at.y, c.at.z, c.name);
        EXPECT_EQ((e.m_ui32Flags & Enemy::ENEMY_BIG_DROP) != 0, c.bigDrop) << c.name;
    }
    // A position that did not change stands without a query.
    m_Ground.m_Queries.clear();
    Move(e, {0.5f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f});
    EXPECT_TRUE(e.UpdateGround());
    EXPECT_TRUE(m_Ground.m_Queries.empty());
}

// Only walking steps off a high edge; in another state the move is taken back.
TEST_F(EnemyGround, ADropOfTheMaximumFallHeightIsRefusedOutsideWalking) {
    CKHkY6Enemy& e = Awake();
    m_Cpnt.m_fMaxFallHeight = 3.0f;
    m_Ground.m_fHeight = -3.0f;
    for (uint8_t ui8State : {Enemy::STATE_WALK, Enemy::STATE_DROPPED}) {
        PutInState(e, ui8State);
        Move(e, {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f});
        e.m_GroundContact.Reset();
        e.UpdateGround();
        const float fX = ui8State == Enemy::STATE_WALK ? 0.5f : 0.0f;
        EXPECT_NEAR(e.m_vPosition.x, fX, 1e-6f) << int(ui8State);
    }
    PutInState(e, Enemy::STATE_NONE);
}

TEST_F(EnemyGround, AMovingGroundCarriesTheEnemyAndLiftsItBeforeTheQuery) {
    CKHkY6Enemy& e = Awake();
    m_Ground.SetMoving(true);
    Move(e, {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f});
    ASSERT_TRUE(e.UpdateGround());
    EXPECT_EQ(e.m_ui8OnMovingGround, 1);
    ExpectAt(e.m_vPosition, 0.5f, 0.0f, 0.0f, "on the ground");

    // The ground moves 2 along x; the enemy does not move itself.
    m_Ground.MoveTo(2.0f);
    m_Ground.m_Queries.clear();
    Move(e, e.m_vPosition, e.m_vPosition);
    ASSERT_TRUE(e.UpdateGround());
    ASSERT_EQ(m_Ground.Points().size(), 1u);
    ExpectAt(m_Ground.Points()[0], 2.5f, 0.1f, 0.0f, "carried and lifted");
    ExpectAt(e.m_vPosition, 2.5f, 0.0f, 0.0f, "snapped back onto it");

    // Standing on a fixed ground again, it is no longer carried.
    m_Ground.SetMoving(false);
    Move(e, e.m_vPosition, {2.0f, 0.0f, 0.0f});
    e.UpdateGround();
    EXPECT_EQ(e.m_ui8OnMovingGround, 0);
    m_Ground.MoveTo(5.0f);
    Move(e, e.m_vPosition, e.m_vPosition);
    e.UpdateGround();
    ExpectAt(e.m_vPosition, 2.0f, 0.0f, 0.0f, "left behind");
}

// The squad's fight zone holds the enemy: a move out of its query box is taken back, and
// an enemy already outside is lost.
TEST_F(EnemyGround, TheZonesQueryBoxRefusesAMoveOnceAndLosesTheEnemyTwice) {
    CKGrpFightZone zone;
    zone.m_QueryBox = CAxisAlignedBox{{5.0f, 5.0f, 5.0f}, {-5.0f, -5.0f, -5.0f}};
    m_Squad.m_pParent = &zone;
    CKHkY6Enemy& e = Awake();
    ASSERT_EQ(e.GetFightZone(), &zone);

    Move(e, {4.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    EXPECT_TRUE(e.UpdateGround()) << "the bounds are inside";
    Move(e, {4.0f, 0.0f, 0.0f}, {5.5f, 0.0f, 0.0f});
    EXPECT_FALSE(e.UpdateGround());
    ExpectAt(e.m_vPosition, 4.0f, 0.0f, 0.0f, "taken back");
    EXPECT_EQ(e.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE, 0u);

    Move(e, {5.5f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f});
    EXPECT_FALSE(e.UpdateGround());
    EXPECT_NE(e.m_ui32Flags & Enemy::ENEMY_UNTOUCHABLE, 0u);
    EXPECT_NE(e.m_ui32Flags & Enemy::ENEMY_IN_VOID, 0u) << "so that its reaction removes it";
    DropEnemy();
}

TEST_F(EnemyGround, EachTypeAndBehaviourKindHidesItsOwnParts) {
    CNode extras[7];
    std::vector<CKObject*> list;
    for (CNode& node : extras) list.push_back(&node);
    SetList(CKEnemySectorCpnt::LIST_EXTRA_NODES, list);
    auto hidden = [&] {
        std::set<int> out;
        for (int i = 0; i < 7; ++i)
            if (extras[i].IsFrozen()) out.insert(i);
        return out;
    };
    auto showAll = [&] {
        for (CNode& node : extras) node.SetFrozen(false);
    };
    struct Case {
        uint8_t type;
        uint32_t kind;
        bool shield;            // carried when the parts are hidden (a shield is given at wake)
        std::set<int> variant;  // SetVariantPartsHidden (true)
        std::set<int> look;     // after waking
        std::set<int> broken;   // SetShieldBroken (true)
    };
    const Case cases[] = {
        {1, 0, true, {1, 2}, {3, 4}, {2}},
        {1, 0, false, {1, 3}, {3, 4}, {2}},
        {3, 1, false, {4}, {1, 2, 3}, {}},
        {2, 0, false, {1}, {2}, {}},
        {2, 1, false, {}, {1, 2}, {}},
        {0, 0, false, {1}, {2, 3, 4, 5, 6}, {}},
        {4, 1, true, {2, 3}, {1, 4, 5, 6}, {3}},
        {0, 1, false, {2, 4}, {1, 4, 5, 6}, {3}},
        {0, 2, false, {5, 6}, {1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        showAll();
        CKHkY6Enemy& e = Awake(c.type, c.kind);
        const std::string name = std::to_string(c.type) + "/" + std::to_string(c.kind);
        EXPECT_EQ(hidden(), c.look) << name << ": the look of the type";
        showAll();
        e.m_ui32Flags = c.shield ? e.m_ui32Flags | Enemy::ENEMY_SHIELD : e.m_ui32Flags & ~Enemy::ENEMY_SHIELD;
        e.SetVariantPartsHidden(true);
        EXPECT_EQ(hidden(), c.variant) << name;
        showAll();
        e.SetShieldBroken(true);
        // The intact shield goes, the broken one shows (it was shown already).
        EXPECT_EQ(hidden(), c.broken) << name;
    }
    // The centurion's second part alone is hidden and shown by its call.
    showAll();
    Awake(2).SetCenturionPartHidden(false);
    EXPECT_EQ(hidden(), std::set<int>{}) << "shown again";
    m_pEnemy->SetCenturionPartHidden(true);
    EXPECT_EQ(hidden(), std::set<int>{2});
    showAll();
    Awake(0).SetCenturionPartHidden(true);
    EXPECT_EQ(hidden(), (std::set<int>{2, 3, 4, 5, 6})) << "only type 2 has it";
}
