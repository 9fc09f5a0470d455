// The sample level's enemies with the game manager, frame by frame: the six wait asleep in
// the fight zone's pools until the leader steps into the zone; then the front squad stands
// on its places, and they come at the heroes and take turns to wind up and strike, each
// blow that touches a hero costing the player a life; blows they take hurt them, stun them
// and beat them, each beaten one a kill for the game manager; the shielded ones guard while
// they stand. The first one lost brings the second wave: a transfer and the back squad
// from the spawn points; the last one beaten ends the zone, which raises the gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/math/CKRandom15.h"
#include "core/loading/CKLoadingManager.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "game/structure/CKY6Player.h"
#include "graphics/anim/CAnimationManager.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "graphics/scene/CAnimatedNode.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEnemies.h"
#include "sample/content/level/SampleFightZone.h"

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
    static bool Asleep(const CKEntity* a_pEntity) { return (a_pEntity->m_ui32Flags & CKEntity::kAsleepBit) != 0; }
    static CKGrpSquad* SquadOf(const CKHkY6Enemy* a_pEnemy) {
        CKObject* pSquad = a_pEnemy->m_pSquad;
        return pSquad && pSquad->IsKindOf(CKGrpSquad::kClassId) ? static_cast<CKGrpSquad*>(pSquad) : nullptr;
    }
    static CKHkDynamicObject* Gate() {
        CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
        for (uint32_t i = 0; pLoading; ++i) {
            auto* p = dynamic_cast<CKHkDynamicObject*>(
                pLoading->GetObject(CKHkDynamicObject::kCategory, CKHkDynamicObject::kClassIndex, i));
            if (!p) return nullptr;
            if (p->m_pNode && std::fabs(p->m_pNode->GetModellingMatrix()->m_Pos.x - kSampleFightGate[0]) < 0.01f &&
                std::fabs(p->m_pNode->GetModellingMatrix()->m_Pos.z - kSampleFightGate[1]) < 0.01f)
                return p;
        }
        return nullptr;
    }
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
        auto* pAnimations = CAnimationManager::Get();
        return pAnimations ? pAnimations->Resolve(CAnimationManager::MakeHandle(0, a_ui32Which)) : nullptr;
    }

    CKY6Player m_Player;
};

TEST_F(SampleEnemies, TheSixWaitInTheirPoolsUntilTheLeaderStepsInThenTheFrontSquadStands) {
    ASSERT_EQ(Group()->m_MemberHooks.Count(), kSampleEnemyCount);
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 3.0f);
    EXPECT_EQ(Group()->GetAwakeCount(), 0u) << "asleep in their pools";
    EXPECT_EQ(Group()->GetZoneCpnt(), nullptr) << "no fight while the leader is away";
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        EXPECT_TRUE(Asleep(Enemy(i))) << i;
        EXPECT_EQ(Enemy(i)->m_pSquad, nullptr) << i;
    }
    Hold(FightSpot(), 0.5f);
    CKGrpFightZone* pZone = Level<CKGrpFightZone>();
    ASSERT_NE(pZone, nullptr);
    EXPECT_TRUE(pZone->IsRunning());
    ASSERT_EQ(pZone->GetSquadCount(), kSampleSquadCount);
    // The front squad took two bare-handed ones and a shielded one, the first of each pool.
    CKGrpSquad* pFront = pZone->GetSquad(0);
    std::vector<CAnimatedNode*> figures;
    for (uint32_t i : {0u, 1u, 2u}) {
        SCOPED_TRACE(i);
        CKHkY6Enemy* pEnemy = Enemy(i);
        EXPECT_FALSE(Asleep(pEnemy));
        EXPECT_EQ(SquadOf(pEnemy), pFront);
        EXPECT_EQ(pEnemy->GetBehaviourKind(), kSampleEnemyShielded[i] ? 1u : 0u);
        EXPECT_EQ((pEnemy->m_ui32Flags & CKHkY6Enemy::ENEMY_SHIELD) != 0, kSampleEnemyShielded[i]);
        EXPECT_EQ(pEnemy->m_ui32HitPoints, uint32_t(kSampleEnemyHitPoints));
        // Its figure hangs on its node, a figure of its own, shown.
        auto* pFigure = dynamic_cast<CAnimatedNode*>(pEnemy->GetPart0());
        ASSERT_NE(pFigure, nullptr);
        EXPECT_EQ(pFigure->m_pParent, pEnemy->m_pNode);
        EXPECT_FALSE(pFigure->m_ui32Flags & (1u << 2));
        for (CAnimatedNode* pOther : figures) EXPECT_NE(pFigure, pOther);
        figures.push_back(pFigure);
    }
    for (uint32_t i : {3u, 4u, 5u}) EXPECT_TRUE(Asleep(Enemy(i))) << "the back squad waits for the second wave";
    EXPECT_EQ(pZone->GetSquad(1)->CountMembers(), 0u);
    // Each came to its place of the front row, the shielded one in the middle.
    for (uint32_t i : {0u, 1u, 2u}) {
        const CKHkY6Enemy* pEnemy = Enemy(i);
        const int32_t i32Slot = pEnemy->m_SquadSlot.m_i32SlotIndex;
        ASSERT_GE(i32Slot, 0) << i;
        EXPECT_EQ(i32Slot == 1, kSampleEnemyShielded[i]) << i;
        EXPECT_LT(FlatDistance(pEnemy->GetPosition(), kSampleSquadFrames[0][0] + kSampleSquadOffsets[i32Slot],
                               kSampleSquadFrames[0][1]),
                  0.8f)
            << i;
    }
    // Their figures play the fight's animations.
    Hold(FightSpot(), 2.0f);
    for (uint32_t i : {0u, 1u, 2u}) EXPECT_NE(figures[i]->GetAnimation(), nullptr) << i;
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
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        EXPECT_NE(Enemy(i)->GetState(), CKHkY6Enemy::STATE_WIND_UP);
        EXPECT_TRUE(Asleep(Enemy(i))) << i << " back in its pool";
        EXPECT_EQ(Enemy(i)->m_pSquad, nullptr) << i;
    }
}

TEST_F(SampleEnemies, BlowsHurtStunAndBeatAnEnemyForAKillAndTheLossBringsTheSecondWave) {
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 3.0f);
    Hold(FightSpot(), 0.2f);
    CKGrpFightZone* pZone = Level<CKGrpFightZone>();
    ASSERT_TRUE(pZone && pZone->IsRunning());
    EXPECT_EQ(pZone->GetCurrentWave(), 0u);
    // The shielded one standing guards: its shield takes the blow.
    CKHkY6Enemy* pShielded = Enemy(2);
    ASSERT_TRUE(kSampleEnemyShielded[2]);
    ASSERT_EQ(pShielded->GetState(), CKHkY6Enemy::STATE_WALK);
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
    Hold(FightSpot(), 0.3f);
    Strike(pEnemy, kSampleEnemyStunThreshold / 2.0f);
    bool bDizzy = false;
    for (int f = 0; f < int(3.0f / kDt) && !bDizzy; ++f) {
        Hold(FightSpot(), kDt);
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
    Hold(FightSpot(), 0.8f);
    EXPECT_EQ(near(), uint32_t(kSampleStarBonuses)) << "the star burst thrown where it fell";
    EXPECT_EQ(m_pGame->AddKills(0), 1);
    // Flung off, it goes back to its pool, its figure parked (the pool may give it again).
    bool bBack = false;
    for (int f = 0; f < int(3.0f / kDt) && !bBack; ++f) {
        Hold(FightSpot(), kDt);
        bBack = Asleep(pEnemy) && !pEnemy->m_pSquad;
        if (bBack) EXPECT_NE(pEnemy->GetPart0()->m_pParent, pEnemy->m_pNode) << "its figure parked";
    }
    EXPECT_TRUE(bBack);
    // The loss moved the zone to its second wave: the transfer brought the other shielded
    // one to the back squad at the transfer's point, and the back squad filled its two
    // bare-handed places from the pool.
    Hold(FightSpot(), 2.0f);
    EXPECT_EQ(pZone->GetCurrentWave(), 1u);
    CKGrpSquad* pBack = pZone->GetSquad(1);
    EXPECT_EQ(SquadOf(Enemy(5)), pBack);
    EXPECT_EQ(pBack->CountMembers(), 3u);
    EXPECT_EQ(pBack->GetTotal(0), 2u);
    EXPECT_EQ(pBack->GetTotal(1), 1u);
    // Each stands where the spawn or the transfer put it, inside the zone, not lost.
    for (CKEntity* p = pBack->m_pMembers; p; p = p->m_pNextInGroup) {
        auto* pMember = dynamic_cast<CKHkY6Enemy*>(p);
        ASSERT_NE(pMember, nullptr);
        EXPECT_TRUE(pZone->GetQueryBox().ContainsPoint(&pMember->GetPosition()));
        EXPECT_EQ(pMember->m_ui32Flags & CKHkY6Enemy::ENEMY_UNTOUCHABLE, 0u);
    }
    EXPECT_EQ(pZone->m_Pools[0].m_ui16Spawned, 4u);
    EXPECT_EQ(pZone->m_Pools[1].m_ui16Spawned, 2u);
}

// The real heroes at the zone with the leader's fists: every enemy in reach struck until
// the six are beaten; the zone then ends by itself and the gate rises.
TEST_F(SampleEnemies, TheZoneEndsWhenTheSixAreBeatenAndTheGateRises) {
    Hold(CVector3{0.0f, 0.0f, 0.0f}, 3.0f);
    CKGrpFightZone* pZone = Level<CKGrpFightZone>();
    CKHkDynamicObject* pGate = Gate();
    ASSERT_TRUE(pZone && pGate);
    const float fGateLow = pGate->m_pNode->GetModellingMatrix()->m_Pos.y;
    bool bEnded = false;
    for (int f = 0; f < int(90.0f / kDt) && !bEnded; ++f) {
        Hold(FightSpot(), kDt);
        if (f % 10 == 0)
            for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
                CKHkY6Enemy* pEnemy = Enemy(i);
                if (!Asleep(pEnemy) && pEnemy->CanBeHit()) Strike(pEnemy, 1.0f);
            }
        bEnded = Asleep(pZone) && pZone->IsFinished();
    }
    ASSERT_TRUE(bEnded) << "the zone ended";
    EXPECT_EQ(m_Player.m_i32EnemiesBeaten, int32_t(kSampleEnemyCount));
    EXPECT_FALSE(pZone->IsRunning());
    EXPECT_EQ(Group()->GetZoneCpnt(), nullptr) << "the group let go";
    Hold(FightSpot(), 2.5f);
    EXPECT_NEAR(pGate->m_pNode->GetModellingMatrix()->m_Pos.y, fGateLow + kSampleFightGateRise, 0.05f) << "the gate rose";
}

}  // namespace
