// The concrete hero's own sounds, besides the cues every hero plays: bumps, the carry and
// its throws, the spins, the power strikes, the special mode's touches and the dive.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace hero_sounds {

// Entries of the hero's sound list.
enum ESound : uint32_t {
    SOUND_STRIKE_44 = 8,
    SOUND_SPIN_FIRST = 12,  // four spin sounds, one of them chosen at random each time
    SOUND_BUMP = 16,
    SOUND_CARRIED_ENEMY = 23,
    SOUND_ANIMATION_61 = 24,
    SOUND_CARRY = 25,
    SOUND_ANIMATION_41 = 26,
    SOUND_CHARGE = 27,
    SOUND_ANIMATIONS_45_48 = 28,
    SOUND_ANIMATIONS_47_50 = 29,
    SOUND_ANIMATION_66 = 30,
    SOUND_SPECIAL_TOUCH = 31,
    SOUND_DIVE_TARGET_FOUND = 32,
    SOUND_DIVE_SEARCH_FAILED = 33,
    SOUND_DIVE_RIDER = 34,
    SOUND_DIVE_FAILED = 35,
};
constexpr uint8_t kStateCarry = 10;
constexpr int16_t kSpinAnimation = 60;

// Whether the animation played by the special mode's touches makes the touch sound.
bool IsTouchAnimation(int16_t a_i16Animation) {
    if (a_i16Animation < 34 || a_i16Animation > 69) return false;
    for (int16_t i16Quiet : {38, 42, 46, 49, 52, 54, 55, 56, 61, 64, 67})
        if (a_i16Animation == i16Quiet) return false;
    return true;
}

}  // namespace hero_sounds

void CKHkY6Hero::UpdateSpecificStep4(CKTimer*) {
    using namespace ::hero_sounds;
    const int16_t a = m_i16Animation;
    const bool bNewAnimation = TestFlag(MOTION, 13);
    const bool bLoopEnds = TestFlag(MOTION, 15);

    if (TestCombatFlag(12)) PlaySoundEntry(SOUND_BUMP);

    if (bNewAnimation) {
        if (a == 56 && TestCombatFlag(15)) PlaySoundEntry(SOUND_CARRIED_ENEMY);
        if (a == 61) PlaySoundEntry(SOUND_ANIMATION_61);
        if (a == 66) PlaySoundEntry(SOUND_ANIMATION_66);
        if (a == 41) PlaySoundEntry(SOUND_ANIMATION_41);
        if (a == 45 || a == 48) PlaySoundEntry(SOUND_ANIMATIONS_45_48);
        if (a == 47 || a == 50) PlaySoundEntry(SOUND_ANIMATIONS_47_50);
        if (a == 44) PlaySoundEntry(SOUND_STRIKE_44);
    }

    // The carry: as it begins, and at the end of each loop of its animations.
    if (TestFlag(EXTRA, 28) && m_ui8ActionState == kStateCarry) PlaySoundEntry(SOUND_CARRY);
    if ((a == 62 || a == 63 || a == 65) && bLoopEnds) PlaySoundEntry(SOUND_CARRY);

    if (TestCombatFlag(29)) PlaySoundEntry(SOUND_CHARGE);

    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (TestFlag(MOTION, 25) && !IsGroupInEventMode() && m_ui8HeroIndex == 0 && pGame && pGame->IsSpecialModeActive() &&
        IsTouchAnimation(a))
        PlaySoundEntry(SOUND_SPECIAL_TOUCH);

    if (a == kSpinAnimation) {
        // Once as the spin starts or ends its loop, once as it passes the loop's middle.
        bool bMiddle = false;
        if (const CKAnmKeyFrameController* pController = GetChannelController(0)) {
            const float fTime = GetTimeInLoop(pController), fMiddle = 0.5f * pController->GetDuration();
            bMiddle = fTime - m_fLastAdvance <= fMiddle && fMiddle < fTime;
        }
        if (bNewAnimation || bLoopEnds || bMiddle) PlaySoundEntry(SOUND_SPIN_FIRST + (CKRandom15::Next() >> 13));
    }

    if (m_ui32CombatFlags2 & (1u << 5)) PlaySoundEntry(SOUND_DIVE_TARGET_FOUND);
    if (m_ui32CombatFlags2 & (1u << 6)) PlaySoundEntry(SOUND_DIVE_SEARCH_FAILED);
    if (m_ui32CombatFlags2 & (1u << 7)) PlaySoundEntry(SOUND_DIVE_RIDER);
    // The failed dive's sound starts as it is, wherever it was placed.
    if (m_ui32CombatFlags2 & (1u << 8))
        if (CKSound* pSound = GetSoundEntry(SOUND_DIVE_FAILED)) pSound->Play(0.0f);
}
