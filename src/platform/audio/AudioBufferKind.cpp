/*
 * Keeps a mutex-guarded table of pointers to registered buffer kinds and looks them up by
 * identifier. It stores only the pointers, so a kind must stay alive until it is unregistered; the
 * memory kind sits outside the table, takes no slot and is found without the lock.
 */
#include "platform/audio/AudioBufferKind.h"

#include <mutex>

const AudioBufferKind g_AudioMemoryBufferKind = {
    {0x5EA1B0F1, 0x6D3E, 0x4A57, {0x9C, 0x21, 0x0B, 0x7E, 0x44, 0xD2, 0x18, 0x63}}, 0, "system memory"};

namespace {

std::mutex g_KindsLock;
const AudioBufferKind* g_apKinds[kMaxAudioBufferKinds] = {};

}  // namespace

bool AudioBufferKindRegister(const AudioBufferKind* a_pKind) {
    std::lock_guard<std::mutex> lock(g_KindsLock);
    const AudioBufferKind** ppFree = nullptr;
    for (const AudioBufferKind*& pKind : g_apKinds) {
        // The scan runs on past a free slot, since unregistering leaves gaps and the same pointer
        // may sit further along.
        if (pKind == a_pKind) return false;
        if (!pKind && !ppFree) ppFree = &pKind;
    }
    if (!ppFree) return false;
    *ppFree = a_pKind;
    return true;
}

void AudioBufferKindUnregister(const AudioBufferKind* a_pKind) {
    std::lock_guard<std::mutex> lock(g_KindsLock);
    for (const AudioBufferKind*& pKind : g_apKinds) {
        if (pKind == a_pKind) pKind = nullptr;
    }
}

const AudioBufferKind* AudioBufferKindFind(const AudioGuid& a_Id) {
    if (a_Id == g_AudioMemoryBufferKind.m_Id) return &g_AudioMemoryBufferKind;
    std::lock_guard<std::mutex> lock(g_KindsLock);
    for (const AudioBufferKind* pKind : g_apKinds) {
        if (pKind && pKind->m_Id == a_Id) return pKind;
    }
    return nullptr;
}
