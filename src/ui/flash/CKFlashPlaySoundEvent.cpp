/*
 * Plays one entry of the sound list of the movie that owns the message. Fire goes from the event
 * to its message, the movie and the movie's dictionary, and stops silently at the first missing
 * link.
 */
#include "ui/flash/CKFlashPlaySoundEvent.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "ui/flash/CKFlashMessageIn.h"
#include "ui/flash/CKFlashUI.h"

K_REGISTER_CLASS(CKFlashPlaySoundEvent);

namespace {
// Set on every sound an interface event starts.
constexpr uint32_t kPlayedByInterface = 0x40;
}  // namespace

int CKFlashPlaySoundEvent::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKFlashMessageIn* pOwner = nullptr;
    // The answer can be ignored, as the error check after the index covers both reads.
    ReadOwner(a_pStream, &pOwner);
    const int32_t i32Sound = a_pStream->ReadI32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "movie sound event", "short read or an owner that is not a movie message");
    m_pOwner = pOwner;
    m_i32Sound = i32Sound;
    return 1;
}

void CKFlashPlaySoundEvent::Fire() {
    // Negative values leave before the index is cast to unsigned for the range test.
    if (m_i32Sound == kNoSound || m_i32Sound < 0) return;
    CKFlashUI* pMovie = m_pOwner ? m_pOwner->m_pMovie : nullptr;
    CKSoundDictionaryID* pSounds = pMovie ? pMovie->GetSoundDictionary() : nullptr;
    // An index past the movie's list plays nothing.
    if (!pSounds || !pSounds->m_ppSounds || uint32_t(m_i32Sound) >= pSounds->m_ui32Count) return;
    CKSound* pSound = pSounds->m_ppSounds[m_i32Sound];
    if (!pSound) return;
    // Flag and 2D mode are set before Play, so the sound starts with them.
    pSound->m_ui32Flags |= kPlayedByInterface;
    pSound->Set2D(true);
    pSound->Play(0.0f);
}
