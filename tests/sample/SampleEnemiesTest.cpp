// The sample level's enemies with the game manager, frame by frame: the six wake with the
// common sector and walk from their starts to their posts; the leader stepping into the
// fight zone starts the fight, and they come at the heroes and take turns to wind up and
// strike, each blow that touches a hero costing the player a life; blows they take hurt
// them, stun them and beat them, each beaten one a kill for the game manager; the shielded
// ones guard while they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/math/CKRandom15.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "game/structure/CKY6Player.h"
#include "graphics/anim/CAnimationManager.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "graphics/scene/CAnimatedNode.h"
#include "sample/DemonstrationFixture.h"
#include "support/graphics/SampleLevel.h"
#include "support/sample/SampleBonuses.h"
#include "support/sample/SampleEnemies.h"

using namespace testdata;

namespace {

class SampleEnemies : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;
    static constexpr uint8_t kLives = 12;

    void SetUp() override {
        DemonstrationTest::SetUp();
        CKRandom15::Seed(11);
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleNavigation(a_Level);
            // The bursts a beaten enemy throws.
            AddSampleBonuses(a_Level);
            Scripted()(a_Level);
            // The game manager's level record names the group.
            GameManagerLevelSpec manager;
            manager.enemyGroup = AddSampleEnemies(a_Level);
            a_Level.Class(class_ids::CKY6GameManager.m_ui16Category, class_ids::CKY6GameManager.m_ui16ClassIndex)
                .Existing(1)
                .records = {GameManagerLevelRecord(manager)};
        }));
        // The player whose lives and kills the game manager keeps.
        m_Player.m_ui8Lives = m_Player.m_ui8StartLives = kLives;
        m_Player.m_i32EnemiesBeaten = 0;
        m_pGame->m_pCurrentPlayer = &m_Player;
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
        FrameWithSectors(kDt);
        ASSERT_NE(Group(), nullptr) << "the game manager's enemy group";
    }
    void TearDown() override {
        if (m_pGame) m_pGame->m_pCurrentPlayer = nullptr;
        DemonstrationTest::TearDown();
    }
    static CKGrpY6Enemy* Group() { return CKGrpY6Enemy::GetEnemyGroup(); }
    static CKHkY6Enemy* Enemy(uint32_t a_ui32Index) {
        CKGrpY6Enemy* pGroup = Group();
        if (!pGroup || a_ui32Index >= pGroup->m_MemberHooks.Count()) return nullptr;
        return dynamic_cast<CKHkY6Enemy*>(pGroup->m_MemberHooks[a_ui32Index]);
    }
    static float FlatDistance(const CVector3& a_A, float a_fX, float a_fZ) { return std::hypot(a_A.x - a_fX, a_A.z - a_fZ); }
    // Frames with the leader held at a_Where (a blow pushes it back).
    void Hold(const CVector3& a_Where, float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            PlaceLeader(a_Where);
            FrameWithSectors(kDt);
        }
    }
    static CVector3 FightSpot() { return {kSampleFightSpot[0], 0.0f, kSampleFightSpot[1]}; }
    // A blow as a hero's strike gives it: one point, stun a_fStun, pushed nowhere.
    void Strike(CKHkY6Enemy* a_pEnemy, float a_fStun) {
        a_pEnemy->m_HitRecord = CKEnemyHitRecord{};
        a_pEnemy->m_HitRecord.m_pTarget = a_pEnemy;
        a_pEnemy->m_HitRecord.m_pAttacker = CKLevelDemos::GetLeader();
        a_pEnemy->m_HitRecord.m_fStunAdded = a_fStun;
        a_pEnemy->m_HitRecord.m_i32HitKind = 1;
        a_pEnemy->m_HitRecord.m_ui16Damage = 1;
        a_pEnemy->m_ui8HitTaken = 1;
        a_pEnemy->ChooseReaction(&m_Timer);
    }
    const KitAnimation* Animation(uint32_t a_ui32Which) const {
        auto* pAnimations = dynamic_cast<CAnimationManager*>(CKYellowPages::GetAnimationManager());
        return pAnimations ? pAnimations->Resolve(CAnimationManager::MakeHandle(0, a_ui32Which)) : nullptr;
    }

    CKY6Player m_Player;
};

TEST_F(SampleEnemies, TheSixWakeWithTheirSectorAndWalkToTheirPosts) {
    ASSERT_EQ(Group()->m_MemberHooks.Count(), kSampleEnemyCount);
    EXPECT_EQ(Group()->GetAwakeCount(), kSampleEnemyCount);
    EXPECT_EQ(Group()->GetZoneCpnt(), nullptr) << "no fight while the leader is away";
    const KitAnimation* pWalk = Animation(kSampleWalkAnimation);
    const KitAnimation* pStand = Animation(kSampleStandAnimation);
    ASSERT_TRUE(pWalk && pStand);
    std::vector<CAnimatedNode*> figures;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        SCOPED_TRACE(i);
        CKHkY6Enemy* pEnemy = Enemy(i);
        ASSERT_NE(pEnemy, nullptr);
        EXPECT_EQ(pEnemy->GetBehaviourKind(), kSampleEnemyShielded[i] ? 1u : 0u);
        EXPECT_EQ((pEnemy->m_ui32Flags & CKHkY6Enemy::ENEMY_SHIELD) != 0, kSampleEnemyShielded[i]);
        EXPECT_EQ(pEnemy->m_ui32HitPoints, uint32_t(kSampleEnemyHitPoints));
        EXPECT_LT(FlatDistance(pEnemy->GetPosition(), kSampleEnemyPosts[i][0], kSampleEnemyPosts[i][1] - kSampleEnemyWalk),
                  0.5f)
            << "starting south of its post";
        // Its figure hangs on its node, a figure of its own.
        auto* pFigure = dynamic_cast<CAnimatedNode*>(pEnemy->GetPart0());
        ASSERT_NE(pFigure, nullptr);
        EXPECT_EQ(pFigure->m_pParent, pEnemy->m_pNode);
        for (CAnimatedNode* pOther : figures) EXPECT_NE(pFigure, pOther);
        figures.push_back(pFigure);
    }
    // They walk, the figure playing the walk, and come to stand at their posts.
    std::vector<bool> walked(kSampleEnemyCount, false);
    for (int f = 0; f < int(6.0f / kDt); ++f) {
        FrameWithSectors(kDt);
        for (uint32_t i = 0; i < kSampleEnemyCount; ++i)
            if (figures[i]->GetAnimation() == pWalk) walked[i] = true;
    }
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        SCOPED_TRACE(i);
        CKHkY6Enemy* pEnemy = Enemy(i);
        EXPECT_EQ(pEnemy->GetState(), CKHkY6Enemy::STATE_WALK);
        EXPECT_LT(FlatDistance(pEnemy->GetPosition(), kSampleEnemyPosts[i][0], kSampleEnemyPosts[i][1]), 0.8f)
            << "at its post";
        EXPECT_TRUE(walked[i]);
        EXPECT_EQ(figures[i]->GetAnimation(), pStand) << "standing at its post";
        const CVector3& at = figures[i]->GetWorldMatrix()->m_Pos;
        EXPECT_LT(FlatDistance(at, pEnemy->GetPosition().x, pEnemy->GetPosition().z), 0.05f) << "the figure with it";
    }
    EXPECT_EQ(m_Player.m_ui8Lives, kLives);
}

TEST_F(SampleEnemies, TheLeaderInTheZoneStartsAFightInWhichTheyTakeTurnsToStrikeAndCostLives) {
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 5.0f);
    CKGrpFightZone* pZone = Level<CKGrpFightZone>();
    ASSERT_NE(pZone, nullptr);
    EXPECT_FALSE(pZone->IsRunning());
    // Winding up (12) and striking (13) an enemy holds one of the fight's tokens.
    std::set<uint32_t> windUps, strikes;
    std::vector<float> windUpTimes;
    uint8_t aui8Last[kSampleEnemyCount] = {};
    uint32_t ui32MostAtOnce = 0;
    float fTime = 0.0f;
    // The fewest lives left at any time: a player out of lives is defeated and starts again.
    uint8_t ui8FewestLives = m_Player.m_ui8Lives;
    for (int f = 0; f < int(15.0f / kDt); ++f) {
        Hold(FightSpot(), kDt);
        ui8FewestLives = std::min(ui8FewestLives, m_Player.m_ui8Lives);
        fTime += kDt;
        uint32_t ui32Attacking = 0;
        for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
            const uint8_t ui8State = Enemy(i)->GetState();
            if (ui8State == CKHkY6Enemy::STATE_WIND_UP) {
                windUps.insert(i);
                if (aui8Last[i] != ui8State) windUpTimes.push_back(fTime);
            }
            if (ui8State == CKHkY6Enemy::STATE_STRIKE) strikes.insert(i);
            if (ui8State == CKHkY6Enemy::STATE_WIND_UP || ui8State == CKHkY6Enemy::STATE_STRIKE) ++ui32Attacking;
            aui8Last[i] = ui8State;
        }
        ui32MostAtOnce = std::max(ui32MostAtOnce, ui32Attacking);
    }
    EXPECT_TRUE(pZone->IsRunning());
    EXPECT_EQ(Group()->GetFightZone(), pZone) << "the zone claimed the group";
    EXPECT_NE(Group()->GetZoneCpnt(), nullptr);
    EXPECT_GE(windUps.size(), 2u) << "more than one enemy took its turn";
    EXPECT_GE(strikes.size(), 2u);
    EXPECT_LE(ui32MostAtOnce, kSampleMaxAttackers);
    // A new attacker at most once an attack interval.
    for (size_t k = 1; k < windUpTimes.size(); ++k)
        EXPECT_GE(windUpTimes[k] - windUpTimes[k - 1], kSampleAttackInterval - kDt - 1e-3f);
    EXPECT_LT(ui8FewestLives, kLives) << "blows reached the heroes";
    // The leader walks out: the fight stops and no one else winds up.
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 3.0f);
    EXPECT_FALSE(pZone->IsRunning());
    EXPECT_EQ(Group()->GetZoneCpnt(), nullptr);
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) EXPECT_NE(Enemy(i)->GetState(), CKHkY6Enemy::STATE_WIND_UP);
}

TEST_F(SampleEnemies, BlowsHurtStunAndBeatAnEnemyForAKillAndAShieldGuards) {
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 5.0f);
    // The shielded one at its post guards: its shield takes the blow.
    CKHkY6Enemy* pShielded = Enemy(2);
    ASSERT_TRUE(kSampleEnemyShielded[2]);
    Strike(pShielded, 1.0f);
    EXPECT_EQ(pShielded->GetState(), CKHkY6Enemy::STATE_BLOCK);
    EXPECT_EQ(pShielded->m_ui32HitPoints, uint32_t(kSampleEnemyHitPoints));
    EXPECT_EQ(pShielded->m_ui32ShieldPoints, uint32_t(kSampleEnemyShieldPoints - 1));

    // A bare-handed one is hurt, then (stunned past its threshold) dizzy, then beaten.
    CKHkY6Enemy* pEnemy = Enemy(0);
    ASSERT_FALSE(kSampleEnemyShielded[0]);
    Strike(pEnemy, kSampleEnemyStunThreshold / 2.0f);
    EXPECT_EQ(pEnemy->GetState(), CKHkY6Enemy::STATE_HURT);
    EXPECT_EQ(pEnemy->m_ui32HitPoints, uint32_t(kSampleEnemyHitPoints - 1));
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 0.3f);
    Strike(pEnemy, kSampleEnemyStunThreshold / 2.0f);
    bool bDizzy = false;
    for (int f = 0; f < int(3.0f / kDt) && !bDizzy; ++f) {
        Hold(CVector3{0.0f, 0.0f, 0.0f}, kDt);
        bDizzy = pEnemy->GetState() == CKHkY6Enemy::STATE_DIZZY;
    }
    EXPECT_TRUE(bDizzy);
    EXPECT_EQ(m_Player.m_i32EnemiesBeaten, 0);
    auto* pBonuses = dynamic_cast<CKGrpBonus*>(m_pGame->GetBonusGroup());
    CKGrpBonusPool* pPool = pBonuses ? pBonuses->NextPool(nullptr) : nullptr;
    ASSERT_NE(pPool, nullptr) << "the level's bonus pool";
    const CVector3 fell = pEnemy->GetPosition();
    // Bonuses in flight or lying within the burst's reach of where the enemy fell.
    auto near = [&] {
        uint32_t ui32Near = 0;
        for (CKHkBonusBase* p = pPool->m_pActive; p; p = p->m_pPoolLink) {
            CVector3 at;
            static_cast<CKHkBasicBonus*>(p)->GetWorldPosition(&at);
            if (FlatDistance(at, fell.x, fell.z) < kSampleBurstFar + 1.0f) ++ui32Near;
        }
        return ui32Near;
    };
    EXPECT_EQ(near(), 0u);
    Strike(pEnemy, 1.0f);
    EXPECT_EQ(pEnemy->GetState(), CKHkY6Enemy::STATE_BEATEN);
    EXPECT_EQ(m_Player.m_i32EnemiesBeaten, 1) << "the kill counted by the game manager";
    // The burst comes out one bonus at a time.
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 0.8f);
    EXPECT_EQ(near(), uint32_t(kSampleStarBonuses)) << "the star burst thrown where it fell";
    EXPECT_EQ(m_pGame->AddKills(0), 1);
    // Flung off, it leaves play; the others stay.
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 2.0f);
    EXPECT_EQ(pEnemy->GetState(), CKHkY6Enemy::STATE_NONE);
    EXPECT_EQ(Group()->GetAwakeCount(), kSampleEnemyCount - 1);
    EXPECT_NE(pEnemy->GetPart0()->m_pParent, pEnemy->m_pNode) << "its figure parked";
    EXPECT_EQ(m_Player.m_i32EnemiesBeaten, 1);
}

}  // namespace
