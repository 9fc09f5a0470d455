#pragma once
// The three story heroes with a fight of fake enemies, whose held rules a test runs one
// frame at a time with the state bits it sets, and clears afterwards what a hero's update
// clears at its end.
#include <algorithm>
#include <string>
#include <vector>

#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFixture.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/heroes/FakeEnemies.h"

namespace herotest {

class CombatFixture : public HeroFixture {
protected:
    using H = CKHkY6Hero;

    void SetUp() override {
        HeroFixture::SetUp();
        BeforeStart();
        StartLevel();
        m_Game.m_pEnemyGroup = &m_Enemies;
        for (FakeEnemy& enemy : m_aEnemies) m_Enemies.m_Awake.push_back(&enemy);
        // Enemy 0 stands ahead of the leader, the others far away until a test moves them.
        m_aEnemies[0].At(0.0f, 2.0f);
        m_aEnemies[1].At(50.0f, 50.0f);
        m_aEnemies[2].At(-50.0f, 50.0f);
        for (H& h : m_aHeroes) {
            h.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(CKHeroTuning::CHAIN_WINDOW)] = 0.5f;
            h.m_afTuning[4 - 1] = 3.0f;  // grab search radius
            h.m_afTuning[5 - 1] = 5.0f;  // air-attack search radius
            h.m_afTuning[6 - 1] = 3.0f;  // spin search radius
        }
    }

    // Changes to the heroes' records before they are loaded.
    virtual void BeforeStart() {}
    // One run of the hero's held rules at the time, with the bits as the test left them.
    void Step(H& a_Hero, float a_fSeconds) {
        m_Frame.At(a_fSeconds);
        a_Hero.UpdateHeldRules(&m_Frame);
    }
    // What the end of the hero's update clears among the bits the held rules read.
    static void EndFrame(H& a_Hero) {
        for (uint32_t ui32Bit : {5u, 6u, 8u, 13u, 18u, 19u, 22u, 25u, 27u, 28u, 29u})
            a_Hero.SetFlag(H::EXTRA, ui32Bit, false);
        for (uint32_t ui32Bit : {5u, 6u, 14u, 15u, 16u}) a_Hero.SetFlag(H::HOLD, ui32Bit, false);
        for (uint32_t ui32Bit : {2u, 12u, 15u, 25u}) a_Hero.SetFlag(H::MOTION, ui32Bit, false);
        a_Hero.SetFlag(H::OPTION, 14, false);
        a_Hero.SetFlag(H::OPTION, 16, false);
        a_Hero.m_ui32CombatFlags &= ~H::kOneFrameCombatFlags;
        a_Hero.m_ui32CombatFlags2 &= ~H::kOneFrameCombatFlags2;
    }
    void Frame(H& a_Hero, float a_fSeconds) {
        Step(a_Hero, a_fSeconds);
        EndFrame(a_Hero);
    }
    static void SetCombat(H& a_Hero, uint32_t a_ui32Bit, bool a_bOn = true) { a_Hero.SetCombatFlag(a_ui32Bit, a_bOn); }
    static bool Called(const FakeEnemy& a_Enemy, const std::string& a_Call) {
        return std::count(a_Enemy.m_Calls.begin(), a_Enemy.m_Calls.end(), a_Call) > 0;
    }

    testdata::RecordingEnemyGroup m_Enemies;
    FakeEnemy m_aEnemies[3];
};

}  // namespace herotest
