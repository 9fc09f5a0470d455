#pragma once
// One playing copy of a sound: its place, volume ramp, play time and the five-state
// machine (fade in, play, fade out, delay, finished). It holds a voice only while the
// instance manager ranks it among the best; otherwise its time runs on virtually.
#include <cstdint>

#include "core/math/CLinearApproach.h"
#include "core/math/CVector3.h"

class CKSound;
class CKSoundInstanceManager;
class CKTimer;
struct CKSoundVoice;

class CKSoundInstance {
public:
    enum EState : uint8_t { FADE_IN = 0, PLAY = 1, FADE_OUT = 2, DELAY = 3, FINISHED = 4, NONE = 255 };
    enum EPhase : int { PHASE_UPDATE = 0, PHASE_ENTER = 1, PHASE_EXIT = 2 };
    enum EFlags : uint32_t { AUDIBLE = 0x01, PAUSED = 0x02, FINISH_AT_NEXT_PAUSE = 0x04, STOPPING = 0x08 };
    using Handler = uint8_t (*)(CKSoundInstance* a_pInstance, float a_fDt, int a_iPhase, uint8_t a_ui8Other);
    static constexpr uint8_t kStateCount = 5;
    static constexpr uint32_t kUnranked = 0x7FFFFFFF;

    explicit CKSoundInstance(CKSoundInstanceManager* a_pManager);

    // Resets the instance for the sound and enters its first state.
    void Start(CKSound* a_pSound, float a_fOffset);
    // Exit of the current state, then enter of the new one.
    void ChangeState(uint8_t a_ui8State, float a_fDt);
    // One update of the current state with the unscaled frame time.
    void Run(float a_fDt);

    // Audible and without a voice: the first free voice.
    void TakeVoice();
    // Stops the kit voice and keeps the play position as the remaining time.
    void GiveBackVoice();
    // Sends volume, place, loop, frequency and distances to the kit voice.
    void PushToVoice(float a_fMix);
    // Seconds into the wave: from the voice when it has one.
    float GetPlayedTime() const;

    // The states' shared steps.
    void UpdatePosition(float a_fDt, bool a_bVelocity);
    void VoiceStep(float a_fDt);

    CKSoundInstance* m_pNext;  // render list
    uint32_t m_ui32Priority;
    CKSound* m_pSound;
    CVector3 m_Position;
    CVector3 m_Velocity;
    CKSoundVoice* m_pVoice;
    CLinearApproach m_Volume;
    float m_fRemaining;
    const Handler* m_pHandlers;
    uint8_t m_ui8State;
    uint8_t m_ui8StateCount;
    uint32_t m_ui32Flags;
    float m_fFrequency;
    CKSoundInstanceManager* m_pManager;
};
