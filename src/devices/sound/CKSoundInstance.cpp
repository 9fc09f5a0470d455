/*
 * Drives one playing copy of a sound through its states, with or without a kit voice. Run passes
 * an update to the current state's handler; if the state it returns differs, ChangeState sends
 * exit to the old handler and enter to the new one. The handlers place the sound, step its volume
 * ramp and call VoiceStep, which takes or gives back a voice as the AUDIBLE flag asks.
 * m_fRemaining carries the play position while no voice is held, and counts the wait in the delay
 * state.
 */
#include "devices/sound/CKSoundInstance.h"

#include <cmath>

#include "core/math/CMatrix.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundVoice.h"
#include "devices/sound/CKWave.h"
#include "formats/KitError.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitError.h"

namespace {

float Duration(const CKSoundInstance* a_p) { return a_p->m_pSound->m_pWave ? a_p->m_pSound->m_pWave->m_fDuration : 0.0f; }
float Rate(const CKSoundInstance* a_p) {
    return a_p->m_pSound->m_pWave ? static_cast<float>(a_p->m_pSound->m_pWave->m_ui16SampleRate) : 0.0f;
}
// The kit may repeat the wave by itself when there is no pause between rounds. With a delay the
// voice has to run out, so that Play can see the end and go to DELAY.
bool KitLoops(const CKSound* a_pSound) { return a_pSound->Loops() && a_pSound->m_fDelay == 0.0f; }

uint32_t SecondsToFrames(const CKSoundInstance* a_p, float a_fSeconds) {
    const float fFrames = Rate(a_p) * a_fSeconds;
    // A negative float cast to unsigned is undefined, so times below zero become frame 0. At 22050
    // Hz, 2 seconds give frame 44100.
    return fFrames > 0.0f ? static_cast<uint32_t>(fFrames) : 0;
}

// Ramp toward a target at the speed that takes the given time (at once for no time).
void RampTo(CLinearApproach* a_pRamp, float a_fTarget, float a_fTime) {
    a_pRamp->m_fTarget = a_fTarget;
    // The speed comes from the distance still to go: from 0 to 0.8 in 2 seconds is 0.4 per second.
    a_pRamp->m_fSpeed = a_fTime != 0.0f ? std::fabs(a_pRamp->m_fValue - a_fTarget) / a_fTime : 0.0f;
    if (a_fTime == 0.0f) a_pRamp->m_fValue = a_fTarget;
}

void StepRamp(CKSoundInstance* a_p, float a_fDt) {
    // A speed of zero would leave the value short of its target, so it jumps there instead.
    if (a_p->m_Volume.m_fSpeed > 0.0f) a_p->m_Volume.Update(a_fDt);
    else a_p->m_Volume.m_fValue = a_p->m_Volume.m_fTarget;
}

void SetVolumeAtOnce(CKSoundInstance* a_p, float a_fVolume) {
    a_p->m_Volume.m_fValue = a_p->m_Volume.m_fTarget = a_fVolume;
}

uint8_t FadeIn(CKSoundInstance* a_p, float a_fDt, int a_iPhase, uint8_t) {
    if (a_iPhase == CKSoundInstance::PHASE_ENTER) {
        // Coming from Start, the old position is still the origin, and a velocity taken from this
        // first move would be a false jump.
        a_p->UpdatePosition(a_fDt, false);
        RampTo(&a_p->m_Volume, a_p->m_pSound->m_fVolume, a_p->m_pSound->m_fFadeInTime);
        return CKSoundInstance::FADE_IN;
    }
    if (a_iPhase != CKSoundInstance::PHASE_UPDATE) return CKSoundInstance::FADE_IN;
    a_p->UpdatePosition(a_fDt, true);
    StepRamp(a_p, a_fDt);
    a_p->VoiceStep(a_fDt);
    return a_p->m_Volume.m_fValue == a_p->m_Volume.m_fTarget ? CKSoundInstance::PLAY : CKSoundInstance::FADE_IN;
}

uint8_t Play(CKSoundInstance* a_p, float a_fDt, int a_iPhase, uint8_t) {
    CKSound* pSound = a_p->m_pSound;
    if (a_iPhase == CKSoundInstance::PHASE_ENTER) {
        a_p->UpdatePosition(a_fDt, false);
        SetVolumeAtOnce(a_p, pSound->m_fVolume);
        return CKSoundInstance::PLAY;
    }
    if (a_iPhase != CKSoundInstance::PHASE_UPDATE) return CKSoundInstance::PLAY;
    a_p->UpdatePosition(a_fDt, true);
    SetVolumeAtOnce(a_p, pSound->m_fVolume);
    StepRamp(a_p, a_fDt);
    a_p->VoiceStep(a_fDt);
    // With a voice, the kit tells when the wave has ended, because TakeVoice zeroes m_fRemaining.
    // Without one, the countdown in VoiceStep decides.
    const bool bFinished = a_p->m_pVoice ? !AudioVoiceIsPlaying(a_p->m_pVoice->m_pKitVoice) : a_p->m_fRemaining <= 0.0f;
    const bool bLoops = pSound->Loops();
    if (bFinished && !bLoops) return CKSoundInstance::FINISHED;
    if (bFinished) {
        // The voice goes back before DELAY is entered: GiveBackVoice writes m_fRemaining, and the
        // enter phase then replaces it with the delay. The other order would lose the delay.
        a_p->GiveBackVoice();
        return CKSoundInstance::DELAY;
    }
    if (bLoops) return CKSoundInstance::PLAY;
    // A 10 second wave with a 2 second fade starts to fade once more than 8 seconds have played.
    if (pSound->m_fFadeOutTime != 0.0f && a_p->GetPlayedTime() > Duration(a_p) - pSound->m_fFadeOutTime)
        return CKSoundInstance::FADE_OUT;
    return CKSoundInstance::PLAY;
}

uint8_t FadeOut(CKSoundInstance* a_p, float a_fDt, int a_iPhase, uint8_t a_ui8Other) {
    CKSound* pSound = a_p->m_pSound;
    if (a_iPhase == CKSoundInstance::PHASE_ENTER) {
        // A second stop during a fade enters FADE_OUT from itself; keeping the ramp lets the fade
        // end on time instead of starting over at a slower speed.
        if (a_ui8Other != CKSoundInstance::FADE_OUT) RampTo(&a_p->m_Volume, 0.0f, pSound->m_fFadeOutTime);
        return CKSoundInstance::FADE_OUT;
    }
    if (a_iPhase != CKSoundInstance::PHASE_UPDATE) return CKSoundInstance::FADE_OUT;
    a_p->UpdatePosition(a_fDt, true);
    StepRamp(a_p, a_fDt);
    a_p->VoiceStep(a_fDt);
    if (a_p->m_Volume.m_fValue > 0.0f) return CKSoundInstance::FADE_OUT;
    if (!pSound->Loops() || (a_p->m_ui32Flags & CKSoundInstance::STOPPING)) return CKSoundInstance::FINISHED;
    if (pSound->m_fDelay == 0.0f) return pSound->m_fFadeInTime == 0.0f ? CKSoundInstance::PLAY : CKSoundInstance::FADE_IN;
    a_p->GiveBackVoice();
    return CKSoundInstance::DELAY;
}

uint8_t Delay(CKSoundInstance* a_p, float a_fDt, int a_iPhase, uint8_t) {
    CKSound* pSound = a_p->m_pSound;
    if (a_iPhase == CKSoundInstance::PHASE_ENTER) {
        a_p->m_fRemaining = pSound->m_fDelay;
        return CKSoundInstance::DELAY;
    }
    if (a_iPhase != CKSoundInstance::PHASE_UPDATE) return CKSoundInstance::DELAY;
    a_p->m_fRemaining -= a_fDt;
    if (a_p->m_fRemaining > 0.0f) return CKSoundInstance::DELAY;
    // From here m_fRemaining means wave time again, and the zero volume below lets a fade-in rise
    // from silence.
    a_p->m_fRemaining = Duration(a_p);
    SetVolumeAtOnce(a_p, 0.0f);
    a_p->m_fFrequency = pSound->GetFrequency();
    return pSound->m_fFadeInTime == 0.0f ? CKSoundInstance::PLAY : CKSoundInstance::FADE_IN;
}

uint8_t Finished(CKSoundInstance* a_p, float, int a_iPhase, uint8_t) {
    if (a_iPhase == CKSoundInstance::PHASE_ENTER) a_p->GiveBackVoice();
    return CKSoundInstance::FINISHED;
}

// Indexed by EState, so the order must follow its values 0 to 4. NONE is 255 and falls outside the
// table.
const CKSoundInstance::Handler kHandlers[CKSoundInstance::kStateCount] = {&FadeIn, &Play, &FadeOut, &Delay, &Finished};

}  // namespace

CKSoundInstance::CKSoundInstance(CKSoundInstanceManager* a_pManager)
    : m_pNext(nullptr),
      m_ui32Priority(kUnranked),
      m_pSound(nullptr),
      m_Position{0.0f, 0.0f, 0.0f},
      m_Velocity{0.0f, 0.0f, 0.0f},
      m_pVoice(nullptr),
      m_Volume{0.0f, 0.0f, 0.0f},
      m_fRemaining(0.0f),
      m_pHandlers(kHandlers),
      m_ui8State(NONE),
      m_ui8StateCount(kStateCount),
      m_ui32Flags(0),
      m_fFrequency(0.0f),
      m_pManager(a_pManager) {}

void CKSoundInstance::Start(CKSound* a_pSound, float a_fOffset) {
    m_pNext = nullptr;
    m_ui32Priority = kUnranked;
    m_Position = m_Velocity = CVector3{0.0f, 0.0f, 0.0f};
    // The old pointer is dropped without stopping anything, so the instance must come here with
    // its voice already given back, as Recycle does.
    m_pVoice = nullptr;
    m_ui32Flags = 0;
    m_Volume = CLinearApproach{0.0f, 0.0f, 0.0f};
    m_pSound = a_pSound;
    a_pSound->m_Instances.PushFront(this);
    m_ui8State = NONE;
    // With a 10 second wave and an offset of 3, 7 seconds remain and TakeVoice begins at second 3.
    // Entering DELAY overwrites this, so a delayed start plays the wave from its beginning.
    m_fRemaining = Duration(this) - a_fOffset;
    uint8_t ui8First = PLAY;
    if ((a_pSound->m_ui32Flags & CKSound::START_DELAYED) && a_pSound->m_fDelay != 0.0f) ui8First = DELAY;
    else if (a_pSound->m_fFadeInTime != 0.0f) ui8First = FADE_IN;
    ChangeState(ui8First, 0.0f);
    m_fFrequency = a_pSound->GetFrequency();
}

void CKSoundInstance::ChangeState(uint8_t a_ui8State, float a_fDt) {
    const uint8_t ui8Old = m_ui8State;
    if (ui8Old < m_ui8StateCount) m_pHandlers[ui8Old](this, a_fDt, PHASE_EXIT, a_ui8State);
    m_ui8State = a_ui8State;
    // The new state is used as an index unchecked, so it must be below kStateCount. What the
    // handlers return for exit and enter is ignored.
    m_pHandlers[a_ui8State](this, a_fDt, PHASE_ENTER, ui8Old);
}

void CKSoundInstance::Run(float a_fDt) {
    if (m_ui8State >= m_ui8StateCount) return;
    const uint8_t ui8Next = m_pHandlers[m_ui8State](this, a_fDt, PHASE_UPDATE, m_ui8State);
    if (ui8Next != m_ui8State) ChangeState(ui8Next, a_fDt);
}

void CKSoundInstance::UpdatePosition(float a_fDt, bool a_bVelocity) {
    const CKSound* pSound = m_pSound;
    CKSoundListener* pListener = m_pManager->GetListener();
    // The sound's own position stands as it is unless a matrix applies: the attached object's
    // world matrix, or the listener's for a 2D sound that is not attached.
    CVector3 position = pSound->m_Position;
    if (pSound->m_ui32Flags & CKSound::ATTACHED) {
        CKObject* pObject = pSound->m_pAttachedObject;
        if (pObject && pObject->IsKindOf(CSGMovable::kClassId))
            if (const CMatrix* pWorld = static_cast<CSGMovable*>(pObject)->GetWorldMatrix())
                pWorld->TransformPoints(&position, &pSound->m_Position, 1);
    } else if ((pSound->m_ui32Flags & CKSound::TWO_D) && pListener && pListener->m_pMatrix) {
        pListener->m_pMatrix->TransformPoints(&position, &pSound->m_Position, 1);
    }
    if (a_bVelocity) {
        if ((pSound->m_ui32Flags & CKSound::TWO_D) && pListener) {
            m_Velocity = pListener->m_Velocity;
        } else {
            // Zero time would divide by zero, so a 60th of a second stands in. A move of 0.5 in
            // 0.1 seconds gives 5 per second before the factor.
            const float fDt = a_fDt != 0.0f ? a_fDt : 0.016666668f;
            const float fFactor = m_pManager->m_fVelocityFactor;
            m_Velocity = {(position.x - m_Position.x) / fDt * fFactor, (position.y - m_Position.y) / fDt * fFactor,
                          (position.z - m_Position.z) / fDt * fFactor};
        }
    }
    m_Position = position;
}

void CKSoundInstance::VoiceStep(float a_fDt) {
    // The manager sets AUDIBLE after the states have run, so a voice is taken on a later update.
    // While it plays, the kit keeps the time and m_fRemaining is not counted down.
    if (m_ui32Flags & AUDIBLE) {
        if (!m_pVoice) TakeVoice();
        return;
    }
    GiveBackVoice();
    m_fRemaining -= a_fDt;
    if (m_fRemaining < 0.0f) m_fRemaining = 0.0f;
    if (m_fRemaining == 0.0f && m_pSound->Loops()) m_fRemaining = Duration(this);
}

void CKSoundInstance::TakeVoice() {
    // A wave whose dictionary went has nothing to play.
    if (!m_pSound->m_pWave || !m_pSound->m_pWave->m_pKitWave) return;
    // With no voice free, nothing changes and VoiceStep tries again on a later update.
    CKSoundVoice* pVoice = m_pManager->FindFreeVoice();
    if (!pVoice) return;
    AudioVoice* pKit = pVoice->m_pKitVoice;
    if (!AudioVoiceSetWave(pKit, m_pSound->m_pWave->m_pKitWave)) {
        // The kit keeps the reason; the audio module's record carries it to the caller.
        KitErrorSet(KIT_MODULE_AUDIO, KIT_ERR_BAD_DATA, 0, 0, "%s", AudioKitLastError());
        return;
    }
    pVoice->m_pInstance = this;
    m_pVoice = pVoice;
    AudioVoiceSetPosition(pKit, SecondsToFrames(this, Duration(this) - m_fRemaining));
    // Zero tells PushToVoice that there is no position left to seek to.
    m_fRemaining = 0.0f;
    AudioVoiceSetLoop(pKit, KitLoops(m_pSound));
    static const float s_afZero[3] = {0.0f, 0.0f, 0.0f};
    AudioVoiceSetVelocity(pKit, s_afZero);
    AudioVoicePlay(pKit);
}

void CKSoundInstance::GiveBackVoice() {
    if (!m_pVoice) return;
    AudioVoice* pKit = m_pVoice->m_pKitVoice;
    AudioVoiceStop(pKit);
    // The position is read while the wave is still on the voice, and m_pSound must still be set.
    // Frame 44100 at 22050 Hz is 2 seconds, so a 10 second wave keeps 8.
    const float fRate = Rate(this);
    m_fRemaining = Duration(this) - (fRate > 0.0f ? static_cast<float>(AudioVoiceGetPosition(pKit)) / fRate : 0.0f);
    AudioVoiceSetWave(pKit, nullptr);
    m_pVoice->m_pInstance = nullptr;
    m_pVoice = nullptr;
}

float CKSoundInstance::GetPlayedTime() const {
    if (m_pVoice) {
        const float fRate = Rate(this);
        return fRate > 0.0f ? static_cast<float>(AudioVoiceGetPosition(m_pVoice->m_pKitVoice)) / fRate : 0.0f;
    }
    return Duration(this) - m_fRemaining;
}

void CKSoundInstance::PushToVoice(float a_fMix) {
    AudioVoice* pKit = m_pVoice->m_pKitVoice;
    const CKSound* pSound = m_pSound;
    // PauseAll leaves a time here for an instance that keeps its voice; the voice is moved there
    // once, on the first push after the pause.
    if (m_fRemaining != 0.0f) {
        AudioVoiceSetPosition(pKit, SecondsToFrames(this, Duration(this) - m_fRemaining));
        m_fRemaining = 0.0f;
    }
    float fVolume = a_fMix * m_Volume.m_fValue;
    if (fVolume > 1.0f) fVolume = 1.0f;
    AudioVoiceSetVolume(pKit, fVolume);
    // Place and velocity are both mirrored in x, so that a motion still points the way the place
    // moves.
    const float afPosition[3] = {-m_Position.x, m_Position.y, m_Position.z};
    const float afVelocity[3] = {-m_Velocity.x, m_Velocity.y, m_Velocity.z};
    AudioVoiceSetPosition3d(pKit, afPosition);
    AudioVoiceSetVelocity(pKit, afVelocity);
    if (AudioVoiceGetLoop(pKit) != KitLoops(pSound)) AudioVoiceSetLoop(pKit, KitLoops(pSound));
    if (AudioVoiceGetFrequency(pKit) != m_fFrequency) AudioVoiceSetFrequency(pKit, m_fFrequency);
    const float fNear = pSound->m_fNearDistance > 0.0f ? pSound->m_fNearDistance : 0.00001f;
    AudioVoiceSetDistances(pKit, fNear, 0.9999f * pSound->m_fFarDistance, pSound->m_fFarDistance);
}
