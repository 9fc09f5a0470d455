#pragma once
// The sample level's sounds, played by the level's demonstrations: at the level's start the
// room's reverb (the sound manager's first output effect) is applied and the common
// sector's automatic sounds start (the common sector comes with the level and never streams
// in), so the lantern's hum loops wherever the character carries it; the listener is where
// the game puts it (on the leading hero, turned as the view is). The chimes ring every kChimeSeconds; a held-button gesture that
// succeeds sounds the tone and a shake of the pad the noise burst, both in front of the
// listener. The level's sounds are, in order: the hum, the chime, the tone and the noise.
#include <cstdint>

class CKSound;
class CKSoundManager;

class CKSoundDemo {
public:
    enum ESound : uint32_t { SOUND_HUM, SOUND_CHIME, SOUND_TONE, SOUND_NOISE, SOUND_COUNT };
    static constexpr float kChimeSeconds = 3.0f;

    // Takes the sound manager and the level's sounds; nothing without the manager.
    void Bind();
    // The counts of gesture successes and pad shakes so far: a rise plays the matching sound.
    void Update(float a_fDelta, uint32_t a_ui32Successes, uint32_t a_ui32Shakes);

    bool IsBound() const { return m_pManager != nullptr; }
    CKSound* GetSound(uint32_t a_ui32Sound) const { return a_ui32Sound < SOUND_COUNT ? m_apSounds[a_ui32Sound] : nullptr; }
    uint32_t GetChimesRung() const { return m_ui32Chimes; }

private:
    void PlaySound(uint32_t a_ui32Sound);

    CKSoundManager* m_pManager = nullptr;
    CKSound* m_apSounds[SOUND_COUNT] = {};
    float m_fChimeClock = 0.0f;
    uint32_t m_ui32Chimes = 0;
    uint32_t m_ui32Successes = 0;
    uint32_t m_ui32Shakes = 0;
};
