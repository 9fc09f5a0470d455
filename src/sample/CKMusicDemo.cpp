/*
 * Runs a two-state cycle of waiting and speaking, driven by Update. Bind must come first: it looks
 * up the objects, and Update does nothing while m_pList is null. A single clock serves both
 * states, as the wait between lines and as the limit on a line's start. Speak ducks the music and
 * EndSpeech brings it back, so each path out of the speaking state goes through EndSpeech.
 */
#include "sample/CKMusicDemo.h"

#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"

namespace {

constexpr uint32_t kSpeechInstance = 1;

}  // namespace

void CKMusicDemo::Bind() {
    *this = CKMusicDemo();
    auto* pSound = dynamic_cast<CKSoundManager*>(CKYellowPages::GetSoundManager());
    CKSrvMusic* pService = CKSrvMusic::GetCurrent();
    if (!pSound || !pSound->m_pStreams || !pService) return;
    CKStreamGroup* pMusics = pSound->m_pStreams->FindGroup("Musics");
    CKStreamGroup* pSpeechGroup = pSound->m_pStreams->FindGroup("Speech");
    CKMusicPlayList* pList = pService->GetPlayList(0);
    if (!pMusics || !pSpeechGroup || !pList) return;
    // Set only after the tests above, so a non-null m_pList also means both groups were found.
    // Speak and EndSpeech use the groups untested on that ground.
    m_pList = pList;
    m_pMusics = pMusics;
    m_pSpeechGroup = pSpeechGroup;
    if (CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager()) {
        CKObject* pObject = pLoading->GetObject(CKStreamObject::kIdentity.m_ui16Category,
                                                CKStreamObject::kIdentity.m_ui16ClassIndex, kSpeechInstance);
        if (pObject && pObject->IsKindOf(CKStreamObject::kClassId)) m_pSpeech = static_cast<CKStreamObject*>(pObject);
    }
    // Starts the clock part of the way: 4 - 2 = 2, so the first line is due after 2 more seconds
    // instead of 4.
    m_fSpeechClock = kSpeechSeconds - kFirstLineSeconds;
}

CKStreamObject* CKMusicDemo::GetTrack() const {
    if (!m_pList || m_pList->m_ui8CurrentTrack == CKMusicPlayList::kNone || m_pList->m_ui8CurrentTrack >= m_pList->m_ui8Count)
        return nullptr;
    return m_pList->m_pTracks[m_pList->m_ui8CurrentTrack].m_pObject;
}

void CKMusicDemo::Speak() {
    // Reset before the test for a speech object, so without one the next try comes a full
    // kSpeechSeconds later and not on the following update.
    m_fSpeechClock = 0.0f;
    if (!m_pSpeech) return;
    // Counts round the lines: 0, 1, 2, then 3 % 3 = 0 again.
    m_pSpeech->SetNextSegment(static_cast<int32_t>(m_ui32Lines % kLines), 0.0f);
    m_pSpeech->Play(m_pSpeechGroup, false);
    m_pMusics->Duck(false);
    ++m_ui32Lines;
    m_bSpeaking = true;
    m_bHeard = false;
}

void CKMusicDemo::EndSpeech() {
    m_bSpeaking = false;
    m_fSpeechClock = 0.0f;
    m_pMusics->Unduck();
}

void CKMusicDemo::Update(float a_fDelta) {
    // Written as a negated comparison so that a NaN delta is turned away along with zero and
    // negative ones; it would otherwise stay in the clock.
    if (!m_pList || !(a_fDelta > 0.0f)) return;
    m_fSpeechClock += a_fDelta;
    if (m_bSpeaking) {
        // Before a player takes the line its object also reads as stopped.
        if (m_pSpeech->m_pPlayer) m_bHeard = true;
        if (m_bHeard && m_pSpeech->IsStopped()) {
            EndSpeech();
        } else if (!m_bHeard && m_fSpeechClock >= kSpeechStartLimit) {
            m_pSpeech->Stop(false);
            EndSpeech();
        }
    } else if (m_fSpeechClock >= kSpeechSeconds) {
        Speak();
    }
}
