// The enemy's sounds on the silent audio twin: the dizzy loop plays until the enemy leaves
// its dizzy state, also when a broken hold takes it away.
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/SoundRig.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/hook/CKHkY6Enemy.h"

namespace {

using Enemy = CKHkY6Enemy;

// The enemy gets just enough to make sounds: one visual set whose sound list has every slot filled
// from the same half-second wave. Run advances the rig's time.
class EnemySound : public soundtest::SoundRig {
protected:
    void SetUp() override {
        SoundRig::SetUp();
        CKWave* pWave = MakeWave(0.5f, 8000);
        m_Sounds.m_ppSounds = new CKSound*[kSounds];
        for (uint32_t i = 0; i < kSounds; ++i) m_Sounds.m_ppSounds[i] = MakeSound(pWave);
        m_Sounds.m_ui32Count = kSounds;
        m_Set.m_pSoundList = &m_Sounds;
        m_apSets[0] = &m_Set;
        m_Enemy.m_ppVisualSets = m_apSets;
        m_Enemy.m_ui8VisualSetCount = 1;
        m_Enemy.m_pCpnt = &m_Cpnt;
        m_Enemy.ResetToInitial();
        m_Enemy.ResetDefaults();
        // Cleared after both resets, so the test starts with no flag set.
        m_Enemy.m_ui32Flags = 0;
    }
    void TearDown() override {
        // The set array and the set are members of this fixture, so the enemy and the set only
        // borrow them and are detached first. The sounds are released while the rig still exists.
        m_Enemy.m_ppVisualSets = nullptr;
        m_Enemy.m_ui8VisualSetCount = 0;
        m_Set.m_pSoundList = nullptr;
        m_Sounds.Release();
        SoundRig::TearDown();
    }
    // Slot 8 is the one the dizzy state plays, so kSounds must stay above 8.
    CKSound* Dizzy() { return m_Sounds.m_ppSounds[8]; }

    static constexpr uint32_t kSounds = 13;
    CKSoundDictionaryID m_Sounds;
    CKEnemySectorCpnt m_Set;
    CKObject* m_apSets[1] = {};
    CKY6EnemyCpnt m_Cpnt;
    Enemy m_Enemy;
};

}  // namespace

TEST_F(EnemySound, TheDizzyLoopStopsWhenABrokenHoldTakesTheEnemyAway) {
    m_Enemy.ChangeState(nullptr, Enemy::STATE_DIZZY);
    // Running for 1 second over a wave of 0.5 means that a sound played once would already have
    // ended.
    Run(1.0f);
    ASSERT_TRUE(Dizzy()->IsPlaying()) << "a loop twice the wave's length";
    EXPECT_TRUE(Dizzy()->Loops());
    m_Enemy.BreakHold();
    EXPECT_EQ(m_Enemy.GetState(), Enemy::STATE_GONE);
    Run(0.5f);
    EXPECT_FALSE(Dizzy()->IsPlaying());
}
