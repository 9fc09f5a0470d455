/*
 * Holds the kit's output device and two growable object lists that the sound manager fills and
 * reads directly. Open and Close can alternate: Close forgets the device and empties the lists,
 * but the arrays stay allocated until the destructor. The listed objects are not owned.
 */
#include "devices/sound/CKSoundOutput.h"

#include <cstring>
#include <new>

#include "platform/audio/AudioKit.h"

CKSoundOutput::CKSoundOutput()
    : m_pKitOutput(nullptr),
      m_pKitDevice(nullptr),
      m_ui16VoiceCapacity(0),
      m_fMasterVolume(1.0f),
      m_ppEffects(new (std::nothrow) CKObject*[1]()),
      m_ui32EffectCapacity(m_ppEffects ? 1 : 0),
      m_ui32EffectCount(0),
      m_ppLevelObjects(new (std::nothrow) CKObject*[1]()),
      m_ui32LevelObjectCapacity(m_ppLevelObjects ? 1 : 0),
      m_ui32LevelObjectCount(0),
      m_pCurrentEffect(nullptr) {}

CKSoundOutput::~CKSoundOutput() {
    Close();
    delete[] m_ppEffects;
    delete[] m_ppLevelObjects;
}

bool CKSoundOutput::Open() {
    if (m_pKitOutput) return true;
    m_pKitOutput = AudioOutputOpen(false);
    m_pKitDevice = m_pKitOutput;
    m_ui16VoiceCapacity = m_pKitOutput ? m_pKitOutput->m_ui16VoiceCapacity : 0;
    // Passes on a volume that was set before the device was open.
    if (m_pKitOutput) AudioOutputSetMasterVolume(m_pKitOutput, m_fMasterVolume);
    return m_pKitOutput != nullptr;
}

void CKSoundOutput::Close() {
    if (m_pKitOutput) AudioOutputClose(m_pKitOutput);
    m_pKitOutput = m_pKitDevice = nullptr;
    m_ui32EffectCount = m_ui32LevelObjectCount = 0;
    m_pCurrentEffect = nullptr;
}

bool CKSoundOutput::Reserve(CKObject*** a_pppData, uint32_t* a_pui32Capacity, uint32_t a_ui32Count) {
    if (a_ui32Count <= *a_pui32Capacity) return true;
    // Old entries are dropped, not copied, so the caller must refill the list. With capacity 1 and
    // a count of 3 the new array has 4 null slots.
    const uint32_t ui32Capacity = a_ui32Count + 1;
    CKObject** ppData = new (std::nothrow) CKObject*[ui32Capacity]();
    if (!ppData) return false;
    delete[] *a_pppData;
    *a_pppData = ppData;
    *a_pui32Capacity = ui32Capacity;
    return true;
}
