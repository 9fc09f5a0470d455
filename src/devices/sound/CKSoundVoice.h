#pragma once
// One voice of the output as the instance manager holds it: the kit voice and the
// instance that plays on it.
struct AudioVoice;
class CKSoundInstance;

struct CKSoundVoice {
    AudioVoice* m_pKitVoice = nullptr;
    CKSoundInstance* m_pInstance = nullptr;
};
