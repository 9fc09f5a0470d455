// Voices: one platform source each, playing a wave's decoded buffer in 3D.
#include <new>

#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitParts.h"
#include "platform/audio/AudioWave.h"

namespace {

platform::Audio* Out() { return platform::Get().audio; }

}  // namespace

// The source is made first and destroyed again when the voice allocation fails, so a null return
// leaves nothing behind. The new voice goes to the front of the device's list, where
// AudioWaveFreePlayBuffer looks for voices that still use a wave.
AudioVoice* AudioVoiceCreate(AudioOutputDevice* a_pDevice) {
    if (!a_pDevice) return nullptr;
    const uint32_t ui32Source = Out()->CreateSource();
    if (!ui32Source) return nullptr;
    AudioVoice* pVoice = new (std::nothrow) AudioVoice;
    if (!pVoice) {
        Out()->DestroySource(ui32Source);
        return nullptr;
    }
    pVoice->m_pDevice = a_pDevice;
    pVoice->m_ui32Source = ui32Source;
    AudioListPushFront(a_pDevice->m_pFirstVoice, pVoice, &AudioVoice::m_pNext, &AudioVoice::m_pPrevious);
    return pVoice;
}

// Unlinks through m_pDevice, so the device must outlive its voices. The wave is not freed, and it
// keeps its decoded buffer for other voices.
void AudioVoiceDestroy(AudioVoice* a_pVoice) {
    if (!a_pVoice) return;
    Out()->DestroySource(a_pVoice->m_ui32Source);
    AudioListUnlink(a_pVoice->m_pDevice->m_pFirstVoice, a_pVoice, &AudioVoice::m_pNext, &AudioVoice::m_pPrevious);
    delete a_pVoice;
}

// Empties the voice before binding: when the bind fails, the result is false and the voice holds
// no wave, so AudioVoicePlay ignores it. A null wave just empties the voice and counts as success.
bool AudioVoiceSetWave(AudioVoice* a_pVoice, AudioWave* a_pWave) {
    if (!a_pVoice) return false;
    Out()->SourceStop(a_pVoice->m_ui32Source);
    // AudioWaveFreePlayBuffer relies on this detach, since it destroys the buffer soon after.
    Out()->SourceSetBuffer(a_pVoice->m_ui32Source, 0);
    a_pVoice->m_pWave = nullptr;
    a_pVoice->m_bSeekPending = false;
    if (!a_pWave) return true;
    const uint32_t ui32Buffer = AudioWaveBindBuffer(a_pVoice->m_pDevice, a_pWave);
    if (!ui32Buffer) return false;
    Out()->SourceSetBuffer(a_pVoice->m_ui32Source, ui32Buffer);
    // The new wave starts at its own rate; a pitch set for the previous one would otherwise carry
    // over.
    Out()->SourceSetPitch(a_pVoice->m_ui32Source, 1.0f);
    a_pVoice->m_pWave = a_pWave;
    a_pVoice->m_fFrequency = static_cast<float>(AudioWaveGetSampleRate(a_pWave));
    return true;
}

void AudioVoicePlay(AudioVoice* a_pVoice) {
    if (!a_pVoice || !a_pVoice->m_pWave) return;
    Out()->SourcePlay(a_pVoice->m_ui32Source);
    // Repeats a seek that was made while the source was neither playing nor paused. For example, a
    // seek to frame 4410 on a stopped voice sets the flag, and this line sends 4410 again after
    // SourcePlay.
    if (a_pVoice->m_bSeekPending) Out()->SourceSetOffset(a_pVoice->m_ui32Source, a_pVoice->m_ui32SeekFrames);
    a_pVoice->m_bSeekPending = false;
}

void AudioVoiceStop(AudioVoice* a_pVoice) {
    // A paused source keeps its offset; a stopped one would rewind.
    if (a_pVoice && AudioVoiceIsPlaying(a_pVoice)) Out()->SourcePause(a_pVoice->m_ui32Source);
}

bool AudioVoiceIsPlaying(AudioVoice* a_pVoice) {
    return a_pVoice && Out()->SourceGetState(a_pVoice->m_ui32Source) == platform::AudioSourceState::Playing;
}

void AudioVoiceSetPosition(AudioVoice* a_pVoice, uint32_t a_ui32Frames) {
    if (!a_pVoice) return;
    Out()->SourceSetOffset(a_pVoice->m_ui32Source, a_ui32Frames);
    const platform::AudioSourceState state = Out()->SourceGetState(a_pVoice->m_ui32Source);
    // A playing or paused source needs no repeat, and storing false here also drops an older
    // pending seek.
    a_pVoice->m_bSeekPending = state != platform::AudioSourceState::Playing && state != platform::AudioSourceState::Paused;
    a_pVoice->m_ui32SeekFrames = a_ui32Frames;
}

uint32_t AudioVoiceGetPosition(AudioVoice* a_pVoice) {
    return a_pVoice ? Out()->SourceGetOffset(a_pVoice->m_ui32Source) : 0;
}

void AudioVoiceSetLoop(AudioVoice* a_pVoice, bool a_bLoop) {
    if (!a_pVoice) return;
    a_pVoice->m_bLoop = a_bLoop;
    Out()->SourceSetLooping(a_pVoice->m_ui32Source, a_bLoop);
}

bool AudioVoiceGetLoop(const AudioVoice* a_pVoice) { return a_pVoice && a_pVoice->m_bLoop; }

void AudioVoiceSetVolume(AudioVoice* a_pVoice, float a_fVolume) {
    if (a_pVoice) Out()->SourceSetGain(a_pVoice->m_ui32Source, a_fVolume);
}

// Pitch is the wanted rate over the wave's own: 22050 Hz on a 44100 Hz wave gives 0.5. Without a
// wave only the field changes, and the next successful AudioVoiceSetWave overwrites it.
void AudioVoiceSetFrequency(AudioVoice* a_pVoice, float a_fHz) {
    if (!a_pVoice) return;
    a_pVoice->m_fFrequency = a_fHz;
    const uint32_t ui32Rate = a_pVoice->m_pWave ? AudioWaveGetSampleRate(a_pVoice->m_pWave) : 0;
    if (ui32Rate) Out()->SourceSetPitch(a_pVoice->m_ui32Source, a_fHz / static_cast<float>(ui32Rate));
}

float AudioVoiceGetFrequency(const AudioVoice* a_pVoice) { return a_pVoice ? a_pVoice->m_fFrequency : 0.0f; }

void AudioVoiceSetPosition3d(AudioVoice* a_pVoice, const float a_afXyz[3]) {
    if (a_pVoice) Out()->SourceSetPosition(a_pVoice->m_ui32Source, a_afXyz);
}

void AudioVoiceSetVelocity(AudioVoice* a_pVoice, const float a_afXyz[3]) {
    if (!a_pVoice) return;
    // Velocities reach the mix in metres: the Doppler shift depends on nothing else.
    const float fScale = a_pVoice->m_pDevice->m_fDistanceFactor > 0.0f ? 1.0f / a_pVoice->m_pDevice->m_fDistanceFactor : 1.0f;
    // With 2 units per metre, a velocity of 10 units becomes 5. A factor of 0 or below leaves the
    // velocity unscaled.
    const float afVelocity[3] = {a_afXyz[0] * fScale, a_afXyz[1] * fScale, a_afXyz[2] * fScale};
    Out()->SourceSetVelocity(a_pVoice->m_ui32Source, afVelocity);
}

void AudioVoiceSetDistances(AudioVoice* a_pVoice, float a_fNear, float a_fAttenuationEnd, float a_fMaximum) {
    if (a_pVoice) Out()->SourceSetDistances(a_pVoice->m_ui32Source, a_fNear, a_fAttenuationEnd, a_fMaximum);
}
