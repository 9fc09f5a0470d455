/*
 * Runs a single enemy through its states by hand, with time moved only by the tests. Enter forces
 * a state, Step advances the clock, the state machine and the animation by one frame, and
 * StepUntilChange repeats that until the state differs. SetUp links the enemy to tables that the
 * fixture itself owns, and TearDown has to unlink them before the members are destroyed. The game
 * manager is a global, so the previous one is kept and put back. Tests about drops must call
 * LoadBonus first.
 */
#pragma once
// One enemy ready to run its states outside a level: its parameter component, a visual set
// whose part plays a table of animations of known lengths (slot s lasts 1 + s / 100 s),
// channel (0, 0), a game manager that counts kills and a bonus service that records drops.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/hook/CKEnemyAnimChannel.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "gameplay/bonus/CKBonusConfigTypeStar.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "platform/kit/anim/KitAnimation.h"
#include "support/core/FakeManagers.h"
#include "writers/gameplay/BonusServiceRecords.h"
#include "support/gameplay/RecordingBonusService.h"

namespace enemytest {

class KillCountingGame : public testdata::FakeGameManager {
public:
    // Answers the running total after adding, not the number just added.
    int32_t AddKills(int32_t a_i32Count) override { return m_i32Kills += a_i32Count; }
    int32_t m_i32Kills = 0;
};

class EnemyStateFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kSlots = 130;

    void SetUp() override {
        m_pPreviousGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        for (uint32_t s = 0; s < kSlots; ++s) {
            m_aAnimations[s].m_fDuration = 1.0f + static_cast<float>(s) / 100.0f;
            m_apAnimations[s] = &m_aAnimations[s];
            // Each handle equals its slot, so the animation number a test reads back is directly
            // the index into the table: slot 117 lasts 1 + 117 / 100 = 2.17 seconds.
            m_aui32Handles[s] = s;
        }
        m_Anims.m_ui32Rows = 1;
        m_Anims.m_ui32Columns = kSlots;
        m_Anims.m_pui32Handles = m_aui32Handles;
        m_Anims.m_ppAnimations = m_apAnimations;
        m_apPartAnimSets[0] = &m_Anims;
        m_Visual.m_aui8Counts[CKEnemySectorCpnt::LIST_PARTS] = 1;
        m_Visual.m_aui8Counts[CKEnemySectorCpnt::LIST_ANIM_SETS] = 1;
        m_Visual.m_appLists[CKEnemySectorCpnt::LIST_PARTS] = m_apParts;
        m_Visual.m_appLists[CKEnemySectorCpnt::LIST_ANIM_SETS] = m_apPartAnimSets;
        m_apVisualSets[0] = &m_Visual;
        m_Enemy.m_ppVisualSets = m_apVisualSets;
        m_Enemy.m_ui8VisualSetCount = 1;
        m_Cpnt.m_fStunThreshold = 1.0f;
        m_Cpnt.m_fStunDuration = 4.0f;
        m_Enemy.m_pCpnt = &m_Cpnt;
        // One part row with one channel, as the group's tables give every type.
        m_Enemy.m_ppChannels = static_cast<CKEnemyAnimChannel**>(MemAlloc(sizeof(CKEnemyAnimChannel*)));
        // The channel rows come from MemAlloc, unlike the other tables, because the enemy itself
        // gives them back through FreeAnimationChannels. The channel needs placement new, since
        // MemAlloc only supplies raw memory.
        m_Enemy.m_pui8ChannelCounts = static_cast<uint8_t*>(MemAlloc(1));
        m_Enemy.m_ppChannels[0] = new (MemAlloc(sizeof(CKEnemyAnimChannel))) CKEnemyAnimChannel();
        m_Enemy.m_pui8ChannelCounts[0] = 1;
        m_Enemy.m_ui8ChannelRows = 1;
        m_Enemy.ResetToInitial();
        m_Enemy.ResetDefaults();
        // The flags are cleared after the resets so that tests start from none. The animation
        // bases come last, when the channel and the visual set are in place.
        m_Enemy.m_ui32Flags = 0;
        m_Enemy.InitAnimationBases();
        Frame(0.1f);
    }
    void TearDown() override {
        // These pointers lead to arrays inside the fixture. They are nulled and their counts
        // zeroed so that no destructor tries to free or walk them.
        m_Anims.m_pui32Handles = nullptr;
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_ui32Rows = 0;
        m_Visual.m_appLists[CKEnemySectorCpnt::LIST_PARTS] = nullptr;
        m_Visual.m_appLists[CKEnemySectorCpnt::LIST_ANIM_SETS] = nullptr;
        m_Visual.m_aui8Counts[CKEnemySectorCpnt::LIST_PARTS] = 0;
        m_Visual.m_aui8Counts[CKEnemySectorCpnt::LIST_ANIM_SETS] = 0;
        m_Enemy.m_ppVisualSets = nullptr;
        m_Enemy.m_ui8VisualSetCount = 0;
        m_Enemy.FreeAnimationChannels();
        CKYellowPages::SetGameManager(m_pPreviousGame);
    }
    // Three bonuses for the enemy's bonus reference.
    void LoadBonus() {
        // The star is loaded first because the service's record refers to it as object 0 through
        // the resolver. A failed ASSERT here leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Star, RecordData(testdata::BonusStarRecord(4.0f, 1.0f, 2.0f, 3, 0.0f)),
                                          nullptr));
        scenetest::TableResolver resolver;
        resolver.m_Objects = {&m_Star};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Bonus, RecordData(testdata::BonusServiceRecord({0})), &resolver));
        ASSERT_TRUE(scenetest::LoadRecord(&m_BonusData, RecordData(testdata::BonusDataRecord({{{5, 3, 3, 0}}})),
                                          nullptr));
        m_Cpnt.m_pBonusDistributor = &m_BonusData;
    }
    void Frame(float a_fDt) {
        // Time adds up over calls, so the timer's absolute time and its frame length stay
        // consistent with each other.
        m_fTime += a_fDt;
        m_Timer.Set(m_fTime, a_fDt);
    }
    void Enter(uint8_t a_ui8State) { m_Enemy.ChangeState(&m_Timer, a_ui8State); }
    // One frame of the machine and the animation, as the enemy's update runs them.
    void Step(float a_fDt = 0.1f) {
        Frame(a_fDt);
        // The machine goes first, so a state entered in this frame has its animation advanced in
        // the same frame.
        m_Enemy.m_StateMachine.Update(&m_Enemy, &m_Timer);
        m_Enemy.UpdateAnimation(&m_Timer);
    }
    // Steps until the state changes; answers the new state (the old one after the limit).
    uint8_t StepUntilChange(int a_iLimit = 100) {
        const uint8_t ui8Start = m_Enemy.GetState();
        // The default limit is 100 steps of 0.1, or 10 seconds, well beyond the longest animation
        // at 1 + 129 / 100 = 2.29 seconds. A state that ends with its animation therefore changes
        // before the limit.
        for (int i = 0; i < a_iLimit && m_Enemy.GetState() == ui8Start; ++i) Step();
        return m_Enemy.GetState();
    }
    CKEnemyAnimChannel* Channel() { return m_Enemy.GetChannel(0, 0); }

    KillCountingGame m_Game;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    testdata::RecordingBonusService m_Bonus;
    CKBonusConfigTypeStar m_Star;
    CKBonusData m_BonusData;
    KitAnimation m_aAnimations[kSlots];
    const KitAnimation* m_apAnimations[kSlots] = {};
    uint32_t m_aui32Handles[kSlots] = {};
    CAnimationDictionary m_Anims;
    CKObject* m_apPartAnimSets[1] = {};
    CKObject* m_apParts[1] = {};
    CKEnemySectorCpnt m_Visual;
    CKObject* m_apVisualSets[1] = {};
    CKY6EnemyCpnt m_Cpnt;
    CKHkY6Enemy m_Enemy;
    scenetest::TestTimer m_Timer;
    float m_fTime = 0.0f;
};

}  // namespace enemytest
