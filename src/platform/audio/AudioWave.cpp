/*
 * Allocates a wave with its zeroed sample buffer, copies file bytes into that buffer piece by
 * piece, and on destruction detaches the wave from its dictionary and output device before freeing
 * what it owns.
 */
#include "platform/audio/AudioWave.h"

#include <cstring>
#include <new>

#include "platform/audio/AudioWaveDictionary.h"

AudioWave* AudioWaveCreate(const AudioBufferKind* a_pKind, uint32_t a_ui32DataSize) {
    AudioWave* pWave = new (std::nothrow) AudioWave;
    if (!pWave) return nullptr;
    pWave->m_pBufferKind = a_pKind;
    if (a_ui32DataSize > 0) {
        pWave->m_pData = new (std::nothrow) uint8_t[a_ui32DataSize]();
        if (!pWave->m_pData) {
            delete pWave;
            return nullptr;
        }
        pWave->m_ui32DataSize = a_ui32DataSize;
    }
    return pWave;
}

void AudioWaveDestroy(AudioWave* a_pWave) {
    if (!a_pWave) return;
    if (a_pWave->m_pDictionary) AudioWaveDictionaryRemove(a_pWave->m_pDictionary, a_pWave);
    AudioWaveFreePlayBuffer(a_pWave);
    AudioFormatClear(&a_pWave->m_StoredFormat);
    AudioFormatClear(&a_pWave->m_Format);
    delete a_pWave->m_pId;
    delete[] a_pWave->m_szName;
    delete a_pWave->m_pDeviceKindId;
    delete[] a_pWave->m_pData;
    delete a_pWave;
}

bool AudioWaveFill(AudioWave* a_pWave, uint32_t a_ui32Offset, const uint8_t* a_pBytes, uint32_t a_ui32Count) {
    // Subtracting instead of adding keeps huge values from wrapping. With 100 bytes and offset 90,
    // a count of 10 fits and 11 fails.
    if (a_ui32Offset > a_pWave->m_ui32DataSize || a_ui32Count > a_pWave->m_ui32DataSize - a_ui32Offset) return false;
    if (a_ui32Count > 0) std::memcpy(a_pWave->m_pData + a_ui32Offset, a_pBytes, a_ui32Count);
    // Keeps the highest end reached, not a sum: filling 50-60 and then 0-10 leaves 60.
    if (a_ui32Offset + a_ui32Count > a_pWave->m_ui32Filled) a_pWave->m_ui32Filled = a_ui32Offset + a_ui32Count;
    return true;
}
