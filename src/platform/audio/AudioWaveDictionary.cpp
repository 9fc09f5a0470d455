/*
 * Keeps two kinds of doubly linked list: the waves inside each dictionary, and a global list of
 * the dictionaries themselves. Adding a wave makes the dictionary its owner, and destroying the
 * dictionary destroys the waves still linked to it. The mutex guards just the global list and its
 * count; the wave links change without it, so callers must not alter one dictionary from two
 * threads at once.
 */
#include "platform/audio/AudioWaveDictionary.h"

#include <mutex>
#include <new>

#include "platform/audio/AudioGuid.h"
#include "platform/audio/AudioWave.h"

namespace {

// The main thread and the streaming thread both load dictionaries.
std::mutex g_LoadedLock;
AudioWaveDictionary* g_pLoaded = nullptr;
uint32_t g_ui32LoadedCount = 0;

}  // namespace

AudioWaveDictionary* AudioWaveDictionaryCreate() {
    AudioWaveDictionary* pDictionary = new (std::nothrow) AudioWaveDictionary;
    if (!pDictionary) return nullptr;
    std::lock_guard<std::mutex> lock(g_LoadedLock);
    pDictionary->m_pNextLoaded = g_pLoaded;
    if (g_pLoaded) g_pLoaded->m_pPreviousLoaded = pDictionary;
    g_pLoaded = pDictionary;
    ++g_ui32LoadedCount;
    return pDictionary;
}

// AudioWaveDestroy unlinks each wave through AudioWaveDictionaryRemove, which moves m_pFirst on
// and so ends the loop. The waves go before the lock is taken, so it is held just for the
// unlinking.
void AudioWaveDictionaryDestroy(AudioWaveDictionary* a_pDictionary) {
    if (!a_pDictionary) return;
    while (a_pDictionary->m_pFirst) AudioWaveDestroy(a_pDictionary->m_pFirst);
    {
        std::lock_guard<std::mutex> lock(g_LoadedLock);
        if (a_pDictionary->m_pPreviousLoaded)
            a_pDictionary->m_pPreviousLoaded->m_pNextLoaded = a_pDictionary->m_pNextLoaded;
        else
            g_pLoaded = a_pDictionary->m_pNextLoaded;
        if (a_pDictionary->m_pNextLoaded) a_pDictionary->m_pNextLoaded->m_pPreviousLoaded = a_pDictionary->m_pPreviousLoaded;
        --g_ui32LoadedCount;
    }
    delete a_pDictionary->m_pId;
    delete[] a_pDictionary->m_szName;
    delete a_pDictionary;
}

void AudioWaveDictionaryAdd(AudioWaveDictionary* a_pDictionary, AudioWave* a_pWave) {
    // A wave has one pair of links, so it must leave its old dictionary before joining another.
    // Adding it again to the same one moves it to the end.
    if (a_pWave->m_pDictionary) AudioWaveDictionaryRemove(a_pWave->m_pDictionary, a_pWave);
    a_pWave->m_pDictionary = a_pDictionary;
    a_pWave->m_pPrevious = a_pDictionary->m_pLast;
    a_pWave->m_pNext = nullptr;
    if (a_pDictionary->m_pLast)
        a_pDictionary->m_pLast->m_pNext = a_pWave;
    else
        a_pDictionary->m_pFirst = a_pWave;
    a_pDictionary->m_pLast = a_pWave;
    ++a_pDictionary->m_ui32Count;
}

void AudioWaveDictionaryRemove(AudioWaveDictionary* a_pDictionary, AudioWave* a_pWave) {
    // Without this check, a wave from another dictionary would corrupt both lists and the count.
    if (a_pWave->m_pDictionary != a_pDictionary) return;
    if (a_pWave->m_pPrevious)
        a_pWave->m_pPrevious->m_pNext = a_pWave->m_pNext;
    else
        a_pDictionary->m_pFirst = a_pWave->m_pNext;
    if (a_pWave->m_pNext)
        a_pWave->m_pNext->m_pPrevious = a_pWave->m_pPrevious;
    else
        a_pDictionary->m_pLast = a_pWave->m_pPrevious;
    a_pWave->m_pNext = a_pWave->m_pPrevious = nullptr;
    a_pWave->m_pDictionary = nullptr;
    --a_pDictionary->m_ui32Count;
}

// Walks from the first wave, so the cost grows with the index. With three waves, index 2 gives the
// last and index 3 gives null.
AudioWave* AudioWaveDictionaryWaveAt(const AudioWaveDictionary* a_pDictionary, uint32_t a_ui32Index) {
    AudioWave* pWave = a_pDictionary->m_pFirst;
    for (uint32_t i = 0; pWave && i < a_ui32Index; ++i) pWave = pWave->m_pNext;
    return pWave;
}

uint32_t AudioWaveDictionaryLoadedCount() {
    std::lock_guard<std::mutex> lock(g_LoadedLock);
    return g_ui32LoadedCount;
}
