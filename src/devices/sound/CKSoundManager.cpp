#include "devices/sound/CKSoundManager.h"

#include "core/io/CKFileSystem.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSoundManager);

CKSoundManager::CKSoundManager() : m_fMasterVolume(1.0f) {}

int CKSoundManager::Init(CApplicationRecord*) { return InitFileDevices() == 1 ? 1 : 0; }

void CKSoundManager::SetMasterVolume(float a_fVolume) {
    if (!(a_fVolume >= 0.0f)) a_fVolume = 0.0f;  // NaN too
    if (a_fVolume > 1.0f) a_fVolume = 1.0f;
    m_fMasterVolume = a_fVolume;
}
