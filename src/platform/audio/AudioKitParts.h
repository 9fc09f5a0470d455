#pragma once
// The kit's playing objects as the kit's own sources see them; callers hold them by
// pointer only (AudioKit.h).
#include <cstdint>

struct AudioOutputDevice;
struct AudioWave;

struct AudioVoice {
    AudioOutputDevice* m_pDevice = nullptr;
    uint32_t m_ui32Source = 0;
    AudioWave* m_pWave = nullptr;
    bool m_bLoop = false;
    float m_fFrequency = 0.0f;  // Hz; the wave's rate after a bind
    // A place set while the voice did not play: a source that starts from stopped may
    // begin at its start, so the voice seeks again once it plays.
    bool m_bSeekPending = false;
    uint32_t m_ui32SeekFrames = 0;
    AudioVoice* m_pNext = nullptr;
    AudioVoice* m_pPrevious = nullptr;
};

struct AudioListener {
    AudioOutputDevice* m_pDevice = nullptr;
    // World axes, as the callers give them.
    float m_afPosition[3] = {};
    float m_afVelocity[3] = {};
    float m_afAt[3] = {0.0f, 0.0f, 1.0f};
    float m_afUp[3] = {0.0f, 1.0f, 0.0f};
    float m_fDoppler = 1.0f;
};

// The kit's intrusive lists of voices and of waves with a buffer: at the head, and out.
template <class T>
void AudioListPushFront(T*& a_pHead, T* a_pItem, T* T::*a_pNext, T* T::*a_pPrevious) {
    a_pItem->*a_pPrevious = nullptr;
    a_pItem->*a_pNext = a_pHead;
    if (a_pHead) a_pHead->*a_pPrevious = a_pItem;
    a_pHead = a_pItem;
}
template <class T>
void AudioListUnlink(T*& a_pHead, T* a_pItem, T* T::*a_pNext, T* T::*a_pPrevious) {
    if (a_pItem->*a_pPrevious) (a_pItem->*a_pPrevious)->*a_pNext = a_pItem->*a_pNext;
    else a_pHead = a_pItem->*a_pNext;
    if (a_pItem->*a_pNext) (a_pItem->*a_pNext)->*a_pPrevious = a_pItem->*a_pPrevious;
    a_pItem->*a_pNext = a_pItem->*a_pPrevious = nullptr;
}

// The wave's decoded buffer on the device, made at the first call; 0 (with the audio
// error recorded) when its format has no decoder or the device refuses the buffer.
uint32_t AudioWaveBindBuffer(AudioOutputDevice* a_pDevice, AudioWave* a_pWave);
// Frees the decoded buffers of every wave still bound to the device.
void AudioWaveFreeDeviceBuffers(AudioOutputDevice* a_pDevice);
// Sends the listener's state to the platform (kit axes: x negated).
void AudioListenerApply(AudioListener* a_pListener);
