#pragma once
// The audio kit's playing side: the output device, voices that play waves in 3D and the
// listener, built on the platform's audio output (platform/Audio.h). The stream players
// that play audio stream files from disk stand with the stream reader
// (formats/audio/AudioStreamPlayer.h). All calls are made on the main thread.
#include <cstdint>

#include "platform/audio/AudioOutputDevice.h"

struct AudioWave;

// ---- Output device (AudioOutputDevice.h holds the struct) ----

// Opens the platform output; null when no device opens. loopback: see AudioOutputConfig.
AudioOutputDevice* AudioOutputOpen(bool a_bLoopback = false);
// Destroys what the device still holds (players, voices, listener, wave buffers) first.
void AudioOutputClose(AudioOutputDevice* a_pDevice);
// 0..1, applied at once.
void AudioOutputSetMasterVolume(AudioOutputDevice* a_pDevice, float a_fVolume);
// Speaker layouts 1 stereo, 2 mono, 3 headphones, 4 surround, 5 5.1, 6 7.1.
void AudioOutputSetSpeakerLayout(AudioOutputDevice* a_pDevice, uint32_t a_ui32Layout);
uint32_t AudioOutputGetSpeakerLayout(const AudioOutputDevice* a_pDevice);
// The twelve environment parameters (48 bytes); marked changed, applied at the next update.
void AudioOutputSetEnvironment(AudioOutputDevice* a_pDevice, const void* a_pParameters48);
// The update bracket: voice and listener changes between them reach the mix together;
// EndUpdate applies a changed environment. Nesting is not allowed; a second Begin is ignored.
void AudioOutputBeginUpdate(AudioOutputDevice* a_pDevice);
void AudioOutputEndUpdate(AudioOutputDevice* a_pDevice);
bool AudioOutputInUpdate(const AudioOutputDevice* a_pDevice);

// ---- Waves at play time ----

// Seconds the wave plays at its own rate; 0 for a wave that does not decode.
float AudioWaveGetDuration(const AudioWave* a_pWave);
// The playback format's sample rate.
uint32_t AudioWaveGetSampleRate(const AudioWave* a_pWave);

// ---- Voices ----

struct AudioVoice;
// Null when the device has no voice left.
AudioVoice* AudioVoiceCreate(AudioOutputDevice* a_pDevice);
void AudioVoiceDestroy(AudioVoice* a_pVoice);
// Binds a wave (decoded once into a device buffer kept with the wave); null detaches.
// False, with the audio error recorded (AudioKitError.h), when the stored format of the
// wave has no decoder; the voice then holds no wave.
bool AudioVoiceSetWave(AudioVoice* a_pVoice, AudioWave* a_pWave);
void AudioVoicePlay(AudioVoice* a_pVoice);
void AudioVoiceStop(AudioVoice* a_pVoice);  // keeps the position
bool AudioVoiceIsPlaying(AudioVoice* a_pVoice);
// Sample frames from the start of the wave.
void AudioVoiceSetPosition(AudioVoice* a_pVoice, uint32_t a_ui32Frames);
uint32_t AudioVoiceGetPosition(AudioVoice* a_pVoice);
void AudioVoiceSetLoop(AudioVoice* a_pVoice, bool a_bLoop);
bool AudioVoiceGetLoop(const AudioVoice* a_pVoice);
void AudioVoiceSetVolume(AudioVoice* a_pVoice, float a_fVolume);
// Playback frequency in Hz (the wave's rate plays it unchanged).
void AudioVoiceSetFrequency(AudioVoice* a_pVoice, float a_fHz);
float AudioVoiceGetFrequency(const AudioVoice* a_pVoice);
// Kit axes: x runs opposite to the world's (callers negate it).
void AudioVoiceSetPosition3d(AudioVoice* a_pVoice, const float a_afXyz[3]);
void AudioVoiceSetVelocity(AudioVoice* a_pVoice, const float a_afXyz[3]);
void AudioVoiceSetDistances(AudioVoice* a_pVoice, float a_fNear, float a_fAttenuationEnd, float a_fMaximum);

// ---- Listener ----

struct AudioListener;
// One per device. Positions, velocities and orientation are given in world axes.
AudioListener* AudioListenerCreate(AudioOutputDevice* a_pDevice);
void AudioListenerDestroy(AudioListener* a_pListener);
void AudioListenerSetOrientation(AudioListener* a_pListener, const float a_afRight[3], const float a_afUp[3],
                                 const float a_afAt[3]);
void AudioListenerSetPosition(AudioListener* a_pListener, const float a_afXyz[3]);
void AudioListenerSetVelocity(AudioListener* a_pListener, const float a_afXyz[3]);
void AudioListenerSetDopplerFactor(AudioListener* a_pListener, float a_fFactor);
// World units per metre of the mix: velocities (listener and voices) are divided by it
// before they reach the mix, so it scales the Doppler shift; distances stay in world units.
void AudioListenerSetDistanceFactor(AudioListener* a_pListener, float a_fFactor);
