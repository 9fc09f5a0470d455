#pragma once
// An enemy hook loaded from its record, with a parameter component, a visual set (a part
// and twenty anchors), the real enemy group with a fight zone's component, a game manager
// that records kills and hero hits, and heroes that stand where the test puts them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "support/core/FakeManagers.h"
#include "support/core/MapResolver.h"
#include "writers/enemies/EnemyHookRecords.h"
#include "support/gameplay/FakeHeroes.h"

namespace enemytest {

// A hero hook that stands where the test puts it: its own hero hook.
class TestHero : public CKHookRoot, public testdata::FakeHero {
    K_DECLARE_CLASS_WITH(TestHero, CKHookRoot, CKClassIdentity::Concrete(2, 2201, "EnemyTestHero"))
public:
    TestHero() { m_pHook = this; }
};

// The heroes the test puts in the slots; the hero in slot 0 leads.
class TestHeroGroup : public testdata::FakeHeroGroup {
public:
    CKHeroInterface* GetLeader() override { return m_apHeroes[0]; }
};

// The squad an enemy belongs to: it places the enemy and takes it back.
class TestSquad : public CKGroup {
    K_DECLARE_CLASS_WITH(TestSquad, CKGroup, CKClassIdentity::Concrete(4, 2203, "EnemyTestSquad"))
};

class TestGame : public testdata::FakeGameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    int32_t AddKills(int32_t a_i32Count) override { return m_i32Kills += a_i32Count; }
    void OnEnemyHit(uint8_t a_ui8Hero, float, float, float) override { m_HeroHits.push_back(a_ui8Hero); }
    CKObject* m_pHeroes = nullptr;
    CKObject* m_pEnemies = nullptr;
    int32_t m_i32Kills = 0;
    std::vector<uint8_t> m_HeroHits;
};

// Reads a texture reference's name as the loading manager does, and maps no texture.
class HookResolver : public testdata::MapResolver {
public:
    int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) override {
        char szName[32];
        *a_ppTexture = nullptr;
        return a_pStream->ReadString(szName, sizeof(szName));
    }
};

enum : int32_t { REF_NODE = 1, REF_SET = 2, REF_CPNT = 3, REF_PART = 4, REF_SQUAD = 5, REF_ANCHOR = 100 };
constexpr uint32_t kAnchorCount = 20;

class EnemyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLastRecordError();
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_Game.m_pHeroes = &m_Heroes;
        m_Game.m_pEnemies = &m_Group;
        CKYellowPages::SetGameManager(&m_Game);
        m_Resolver.m_Objects[REF_NODE] = &m_Node;
        m_Resolver.m_Objects[REF_SET] = &m_Set;
        m_Resolver.m_Objects[REF_CPNT] = &m_Cpnt;
        m_Resolver.m_Objects[REF_PART] = &m_Part;
        m_Resolver.m_Objects[REF_SQUAD] = &m_Squad;
        for (uint32_t i = 0; i < kAnchorCount; ++i) m_Resolver.m_Objects[REF_ANCHOR + int32_t(i)] = &m_aAnchors[i];
        // The visual set: one part and the anchors.
        SetList(CKEnemySectorCpnt::LIST_PARTS, {&m_Part});
        std::vector<CKObject*> anchors;
        for (CSGHotSpot& anchor : m_aAnchors) anchors.push_back(&anchor);
        SetList(CKEnemySectorCpnt::LIST_ANCHOR_NODES, anchors);
        m_Cpnt.m_fThinkPeriod = 0.5f;
        m_Cpnt.m_fLowPitch = 0.8f;
        m_Cpnt.m_fHighPitch = 1.2f;
        m_Cpnt.m_i32HitPoints = 10;
        m_Cpnt.m_i32ShieldPoints = 5;
        m_Cpnt.m_fStunDuration = 2.0f;
        m_Cpnt.m_fStunThreshold = 3.0f;
        m_Cpnt.m_fKnockBackFactor = 1.0f;
        for (uint32_t i = 0; i < 3; ++i) {
            m_Cpnt.m_afApproachRanges[i] = 2.0f * float(i + 1);
            m_Cpnt.m_afStrikeDistances[i] = float(i + 1);
        }
        m_Cpnt.m_afDroppedKnockBack[0] = 1.0f;
        m_Cpnt.m_afDroppedKnockBack[1] = 2.0f;
        m_Cpnt.m_afDroppedKnockBack[2] = 3.0f;
    }
    void TearDown() override {
        DropEnemy();
        m_Group.Release();
        m_Set.Release();
        CKYellowPages::SetGameManager(m_pSavedGame);
    }

    void SetList(uint32_t a_ui32List, const std::vector<CKObject*>& a_Objects) {
        MemFree(m_Set.m_appLists[a_ui32List]);
        auto** pp = static_cast<CKObject**>(MemAlloc(sizeof(CKObject*) * a_Objects.size()));
        for (size_t i = 0; i < a_Objects.size(); ++i) pp[i] = a_Objects[i];
        m_Set.m_appLists[a_ui32List] = pp;
        m_Set.m_aui8Counts[a_ui32List] = static_cast<uint8_t>(a_Objects.size());
    }

    // A record naming the node, the visual set, the component and the squad.
    static testdata::EnemyHookSpec Spec(uint8_t a_ui8Type = 0) {
        testdata::EnemyHookSpec spec;
        spec.node = REF_NODE;
        spec.visualSets = {REF_SET};
        spec.type = a_ui8Type;
        spec.cpnt = REF_CPNT;
        spec.squad = REF_SQUAD;
        return spec;
    }
    // Loads a fresh enemy from the record; answers whether the stream held together.
    bool Load(const testdata::EnemyHookSpec& a_Spec) {
        DropEnemy();
        m_pEnemy.reset(new CKHkY6Enemy());
        return scenetest::LoadRecord(m_pEnemy.get(), testdata::RecordData(testdata::EnemyHookRecord(a_Spec)),
                                     &m_Resolver);
    }
    // Loaded, reset and awake, as a level brings it in.
    CKHkY6Enemy& Awake(uint8_t a_ui8Type = 0, uint32_t a_ui32Behaviour = 0) {
        return Awake(Spec(a_ui8Type), a_ui32Behaviour);
    }
    CKHkY6Enemy& Awake(const testdata::EnemyHookSpec& a_Spec, uint32_t a_ui32Behaviour = 0) {
        m_Cpnt.m_ui32EnemyType = a_Spec.type;
        m_Cpnt.m_ui32BehaviourKind = a_ui32Behaviour;
        EXPECT_TRUE(Load(a_Spec));
        m_pEnemy->AfterLoad(0);
        m_pEnemy->ResetToInitial();
        m_pEnemy->Wake();
        return *m_pEnemy;
    }
    // The enemy goes, out of the group's awake list first.
    void DropEnemy() {
        if (m_pEnemy) m_Group.RemoveAwakeMember(m_pEnemy.get());
        m_pEnemy.reset();
    }
    // The state machine put in a state without its handlers (they belong to the states).
    static void PutInState(CKHkY6Enemy& a_Enemy, uint8_t a_ui8State) { a_Enemy.m_StateMachine.m_ui8Current = a_ui8State; }
    void AddHero(TestHero* a_pHero) {
        for (CKHeroInterface*& p : m_Heroes.m_apHeroes)
            if (!p) {
                p = a_pHero;
                return;
            }
    }
    // The zone component in the group: the fight is on.
    void UseZone(uint32_t a_ui32Mode) {
        m_Zone.m_ui32Mode = a_ui32Mode;
        m_Zone.m_ui32MaxAttackers = 4;
        for (uint32_t& n : m_Zone.m_aui32MaxPerLevel) n = 4;
        m_Group.m_pZoneCpnt = &m_Zone;
    }
    void AddAttack(uint8_t a_ui8Level, int32_t a_i32Member = -1) {
        CKEnemyAttackEntry entry{};
        entry.m_ui8Level = a_ui8Level;
        entry.m_fCoolDown = 1.0f;
        entry.m_i32MemberRecord = a_i32Member;
        entry.m_ui32AnimSlot = 20;
        m_Cpnt.m_Attacks.Append(entry);
    }

    TestGame m_Game;
    TestHeroGroup m_Heroes;
    CKGrpY6Enemy m_Group;
    CKY6FightZoneCpnt m_Zone;
    CKY6EnemyCpnt m_Cpnt;
    CKEnemySectorCpnt m_Set;
    CNode m_Node;
    CNode m_Part;
    TestSquad m_Squad;
    CSGHotSpot m_aAnchors[kAnchorCount];
    HookResolver m_Resolver;
    std::unique_ptr<CKHkY6Enemy> m_pEnemy;
    CKGameManagerInterface* m_pSavedGame = nullptr;
};

}  // namespace enemytest
