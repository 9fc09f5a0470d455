/*
 * Plays sounds on a timer and on rises in two counters handed in by the caller. Bind fetches the
 * manager and fills the sound table, and Update does nothing without the manager. A sound that was
 * not found stays null and is passed over when its turn comes.
 */
#include "sample/CKSoundDemo.h"

#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundManager.h"

void CKSoundDemo::Bind() {
    *this = CKSoundDemo();
    m_pManager = dynamic_cast<CKSoundManager*>(CKYellowPages::GetSoundManager());
    if (!m_pManager) return;
    if (CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager()) {
        for (uint32_t i = 0; i < SOUND_COUNT; ++i) {
            CKObject* pObject = pLoading->GetObject(CKSound::kIdentity.m_ui16Category, CKSound::kIdentity.m_ui16ClassIndex, i);
            m_apSounds[i] = pObject && pObject->IsKindOf(CKSound::kClassId) ? static_cast<CKSound*>(pObject) : nullptr;
        }
    }
    m_pManager->SelectOutputEffect(0);
    m_pManager->OnSectorLoaded(0);
}

void CKSoundDemo::PlaySound(uint32_t a_ui32Sound) {
    if (CKSound* pSound = GetSound(a_ui32Sound)) pSound->Play(0.0f);
}

void CKSoundDemo::Update(float a_fDelta, uint32_t a_ui32Successes, uint32_t a_ui32Shakes) {
    if (!m_pManager) return;
    m_fChimeClock += a_fDelta;
    if (m_fChimeClock >= kChimeSeconds) {
        // Subtracting keeps the overshoot: 3.02 leaves 0.02, so the chimes do not drift. One
        // update rings at most once, even after a long frame.
        m_fChimeClock -= kChimeSeconds;
        ++m_ui32Chimes;
        PlaySound(SOUND_CHIME);
    }
    if (a_ui32Successes > m_ui32Successes) PlaySound(SOUND_TONE);
    if (a_ui32Shakes > m_ui32Shakes) PlaySound(SOUND_NOISE);
    // Stored even when a count has fallen, so the next rise is measured from the lower value. A
    // rise of several at once plays one sound.
    m_ui32Successes = a_ui32Successes;
    m_ui32Shakes = a_ui32Shakes;
}
