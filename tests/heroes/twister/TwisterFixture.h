#pragma once
// A twister loaded from its record with real scene nodes, and recording stand-ins for
// what it asks of the game: the enemy group and its enemies, hero 0 that holds what it
// catches, the level manager's weather centre and a quake launcher.
#include <gtest/gtest.h>

#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKEntity.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/level/CKGrpLevelManager.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "heroes/twister/CKY6HeroTwisterCpnt.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/gameplay/RecordingWeather.h"
#include "support/graphics/RecordingQuake.h"
#include "support/heroes/AimEnemies.h"
#include "writers/heroes/TwisterRecords.h"

namespace twistertest {

// Hero 0's hook, the holder of the caught enemies.
class HeroHook : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2049; }
};

class TwisterGame : public testdata::HeroGameManager {
public:
    CKObject* GetEnemyGroup() override { return m_pEnemies; }
    CKObject* GetLevelManagerGroup() override { return m_pManagers; }
    CKObject* m_pEnemies = nullptr;
    CKObject* m_pManagers = nullptr;
};

// Reference words of the records: the table resolver's indices.
enum : int32_t {
    REF_NODE_A = 0,
    REF_NODE_B = 1,
    REF_DECORATION = 2,  // 3 nodes
    REF_TRAIL = 5,
    REF_RING = 6,
    REF_QUAKE = 7,
    REF_NOT_A_NODE = 8,
    REF_COUNT = 9,
};

class TwisterFixture : public ::testing::Test {
public:
    void SetUp() override {
        ClearLastRecordError();
        m_pSavedGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        m_Game.m_pHeroes = &m_Heroes;
        m_Game.m_pEnemies = &m_Enemies;
        m_Game.m_pManagers = &m_Managers;
        m_Managers.AddMember(&m_Weather);
        m_Hero.m_pHook = &m_HeroHook;
        m_Heroes.Add(&m_Hero);
        m_Resolver.m_Objects = {&m_NodeA,         &m_NodeB, &m_aDecorations[0], &m_aDecorations[1],
                                &m_aDecorations[2], &m_Trail, &m_Ring,           &m_Quake,
                                &m_Weather};
        ASSERT_EQ(m_Resolver.m_Objects.size(), size_t(REF_COUNT));
        m_Timer.Set(0.0f, 0.0f);
    }
    void TearDown() override {
        m_Twister.Release();
        CKYellowPages::SetGameManager(m_pSavedGame);
    }

    // Every reference the fixture has named.
    static testdata::TwisterSpec Spec() {
        testdata::TwisterSpec spec;
        spec.nodeA = REF_NODE_A;
        spec.nodeB = REF_NODE_B;
        spec.decorations = {REF_DECORATION, REF_DECORATION + 1, REF_DECORATION + 2};
        spec.trail = REF_TRAIL;
        spec.ring = REF_RING;
        spec.quakeLauncher = REF_QUAKE;
        return spec;
    }
    bool Load(const testdata::TwisterSpec& a_Spec) {
        return scenetest::LoadRecord(&m_Twister, testdata::RecordData(testdata::TwisterRecord(a_Spec)), &m_Resolver);
    }
    // Loads the record and starts the move at the origin, going +z.
    void Begin(const testdata::TwisterSpec& a_Spec) {
        ASSERT_TRUE(Load(a_Spec)) << LastRecordError();
        const CVector3 origin{0.0f, 0.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
        m_Twister.Start();
        m_Twister.Init(&origin, &ahead);
    }
    // One frame of the level's presses.
    void Press(bool a_bPressed, float a_fDelta) {
        m_Timer.Set(0.0f, a_fDelta);
        m_Twister.UpdateLevel(&m_Timer, a_bPressed);
    }
    // One frame of the move at the position, with the stick.
    CVector3 Frame(float a_fDelta, CVector3 a_Position = {0.0f, 0.0f, 0.0f}, CVector3 a_Stick = {0.0f, 0.0f, 0.0f}) {
        m_Timer.Set(0.0f, a_fDelta);
        return m_Twister.Update(&m_Timer, &a_Stick, &a_Position);
    }
    void AddEnemy(testdata::FakeEnemy* a_pEnemy) { m_Enemies.m_Awake.push_back(a_pEnemy); }

    CKY6HeroTwisterCpnt m_Twister;
    CNode m_NodeA, m_NodeB, m_aDecorations[3], m_Trail, m_Ring;
    testdata::RecordingQuake m_Quake;
    testdata::RecordingWeather m_Weather;
    CKGrpLevelManager m_Managers;
    HeroHook m_HeroHook;
    testdata::FakeHero m_Hero;
    testdata::FakeHeroGroup m_Heroes;
    testdata::RecordingEnemyGroup m_Enemies;
    TwisterGame m_Game;
    testdata::TableResolver m_Resolver;
    scenetest::TestTimer m_Timer;

private:
    CKGameManagerInterface* m_pSavedGame = nullptr;
};

}  // namespace twistertest
