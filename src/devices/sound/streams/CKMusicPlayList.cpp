/*
 * Plays tracks by walking a table of track numbers, so the order can be shuffled while the tracks
 * stay where the record put them. Load builds both tables, Start enters position 0, and Step,
 * which the music service calls for its current list, compares the time of the playing track with
 * its duration and moves on. Positions index m_pPlayOrder, while m_ui8CurrentTrack and the
 * argument of StartTrack index m_pTracks. A list that reaches its end stops through the service,
 * which can then bring back a waiting one.
 */
#include "devices/sound/streams/CKMusicPlayList.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/KitError.h"

K_REGISTER_CLASS(CKMusicPlayList);

namespace {

constexpr uint16_t kPlayMessage = 0x100;
constexpr uint16_t kStopMessage = 0x101;

float UnscaledGameTime() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->GetAccumulated(1) : 0.0f;
}

bool MusicHeld() {
    const CKStreamManager* pStreams = CKStreamManager::GetCurrent();
    return pStreams && pStreams->m_bHold;
}

}  // namespace

CKMusicPlayList::CKMusicPlayList()
    : m_pTracks(nullptr),
      m_pPlayOrder(nullptr),
      m_fValueA(0.0f),
      m_fStopFade(0.0f),
      m_ui8Count(0),
      m_ui8Position(kNone),
      m_ui8CurrentTrack(kNone),
      m_ui8Priority(0),
      m_ui8LoopBack(0),
      m_ui8Flags(0),
      m_fStartTime(0.0f),
      m_bResumable(0),
      m_pPrefetched(nullptr) {}

CKMusicPlayList::~CKMusicPlayList() { Free(); }

void CKMusicPlayList::Free() {
    // Frees the two tables only; the stream objects the tracks point to are not deleted here. A
    // second call does no harm, which lets the destructor run after Release.
    delete[] m_pTracks;
    delete[] m_pPlayOrder;
    m_pTracks = nullptr;
    m_pPlayOrder = nullptr;
    m_ui8Count = 0;
}

void CKMusicPlayList::Release() {
    Free();
    CKObject::Release();
}

int CKMusicPlayList::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8Count = a_pStream->ReadU8();
    // One track takes 8 bytes, a reference and a 32-bit value, so the count is checked against the
    // stream before memory is taken for it.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Count, 8))
        return RefuseSoundRecord(a_pStream, "music play list", "track count exceeds the stream");
    Track* pTracks = ui8Count ? new (std::nothrow) Track[ui8Count]() : nullptr;
    uint8_t* pOrder = ui8Count ? new (std::nothrow) uint8_t[ui8Count]() : nullptr;
    if (ui8Count && (!pTracks || !pOrder)) {
        delete[] pTracks;
        delete[] pOrder;
        return RefuseSoundRecord(a_pStream, "music play list", "no memory for the tracks");
    }
    for (uint8_t i = 0; i < ui8Count; ++i) {
        StreamReadRef(a_pStream, &pTracks[i].m_pObject);
        pTracks[i].m_ui32Value = a_pStream->ReadU32();
    }
    const float fValueA = a_pStream->ReadF32();
    const float fStopFade = a_pStream->ReadF32();
    const uint8_t ui8Priority = a_pStream->ReadU8();
    const uint8_t ui8LoopBack = a_pStream->ReadU8();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const uint8_t ui8Resumable = a_pStream->ReadU8();
    const char* szBad = nullptr;
    // The loop-back position later indexes m_pPlayOrder without a test, so it must lie below the
    // count: with 3 tracks, 2 is accepted and 3 refused. An empty list may hold any value, since
    // it does not play.
    if (a_pStream->HasReadError()) szBad = "record cut short or a track is no stream object";
    else if (ui8Count && ui8LoopBack >= ui8Count) szBad = "loop-back position past the tracks";
    if (szBad) {
        delete[] pTracks;
        delete[] pOrder;
        return RefuseSoundRecord(a_pStream, "music play list", szBad);
    }
    // Nothing in the object changes before this point, so a refused record leaves the former list
    // whole.
    Free();
    m_pTracks = pTracks;
    m_pPlayOrder = pOrder;
    m_ui8Count = ui8Count;
    m_fValueA = fValueA;
    m_fStopFade = fStopFade;
    m_ui8Priority = ui8Priority;
    m_ui8LoopBack = ui8LoopBack;
    m_ui8Flags = ui8Flags;
    m_bResumable = ui8Resumable;
    m_ui8Position = m_ui8CurrentTrack = kNone;
    m_pPrefetched = nullptr;
    BuildPlayOrder();
    return 1;
}

void CKMusicPlayList::BuildPlayOrder() {
    if (!m_ui8Count) return;
    if (!(m_ui8Flags & SHUFFLE)) {
        for (uint8_t i = 0; i < m_ui8Count; ++i) m_pPlayOrder[i] = i;
        return;
    }
    // Draws tracks from a pool without putting them back, so each appears once. The shift by 15
    // scales a RandInt below 32768 to an index below the remaining count: with 5 left and a draw
    // of 16384, 81920 >> 15 gives 2, track 2 is taken and the pool closes up to 0, 1, 3, 4.
    uint8_t aui8Pool[256];
    for (uint32_t i = 0; i < m_ui8Count; ++i) aui8Pool[i] = static_cast<uint8_t>(i);
    uint32_t ui32Remaining = m_ui8Count;
    for (uint32_t ui32Position = 0; ui32Position + 1 < m_ui8Count; ++ui32Position) {
        const uint32_t k = (ui32Remaining * static_cast<uint32_t>(RandInt())) >> 15;
        m_pPlayOrder[ui32Position] = aui8Pool[k];
        for (uint32_t j = k; j + 1 < ui32Remaining; ++j) aui8Pool[j] = aui8Pool[j + 1];
        --ui32Remaining;
    }
    m_pPlayOrder[m_ui8Count - 1] = aui8Pool[0];
}

int CKMusicPlayList::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message != kPlayMessage && a_ui16Message != kStopMessage) return 1;
    if (CKSrvMusic* pService = CKSrvMusic::GetCurrent()) {
        if (a_ui16Message == kPlayMessage) pService->PlayPlayList(this, false);
        else pService->StopPlayList(this);
    }
    return 0;
}

void CKMusicPlayList::Start() {
    if (!m_ui8Count) return;
    m_ui8Position = 0;
    // With no current track, SwitchTo starts the first one even if it was also the last to play.
    m_ui8CurrentTrack = kNone;
    m_pPrefetched = nullptr;
    SwitchTo(0, false);
}

void CKMusicPlayList::SwitchTo(uint8_t a_ui8Position, bool a_bResume) {
    // The prefetched object is forgotten, not stopped, because in a gapless change it is the one
    // about to be resumed.
    m_pPrefetched = nullptr;
    if (a_ui8Position >= m_ui8Count) return;
    const uint8_t ui8Track = m_pPlayOrder[a_ui8Position];
    if (ui8Track == m_ui8CurrentTrack) return;
    if (m_ui8CurrentTrack != kNone && m_pTracks[m_ui8CurrentTrack].m_pObject)
        m_pTracks[m_ui8CurrentTrack].m_pObject->Stop(true);
    m_ui8CurrentTrack = ui8Track;
    StartTrack(ui8Track, false, a_bResume);
}

void CKMusicPlayList::StartTrack(uint8_t a_ui8Track, bool a_bPause, bool a_bResume) {
    if (a_ui8Track >= m_ui8Count) return;
    CKStreamObject* pObject = m_pTracks[a_ui8Track].m_pObject;
    if (!pObject) return;
    // The last track loops in its player when the list returns to it alone.
    const uint8_t ui8Last = static_cast<uint8_t>(m_ui8Count - 1);
    // With REPEAT, 3 tracks and loop-back 2, the track at position 2 loops; with loop-back 0 none
    // does, since Step has to go back to position 0.
    const bool bLoops = (m_ui8Flags & REPEAT) && m_pPlayOrder[ui8Last] == a_ui8Track && ui8Last == m_ui8LoopBack;
    // A track to resume was already opened and paused by Step, with its loop flag set, so it is
    // not played anew.
    if (!a_bResume) {
        pObject->m_bLoop = bLoops ? 1 : 0;
        CKStreamManager* pStreams = CKStreamManager::GetCurrent();
        pObject->Play(pStreams ? pStreams->FindGroup(CKStreamManager::kMusicGroup) : nullptr, true);
    }
    if (a_bPause) pObject->Pause();
    else if (a_bResume) pObject->Resume();
    m_fStartTime = UnscaledGameTime();
}

void CKMusicPlayList::Stop(bool a_bFade) {
    if (m_ui8CurrentTrack == kNone) return;
    if (CKStreamObject* pObject = m_pTracks[m_ui8CurrentTrack].m_pObject) {
        pObject->m_fStopFade = a_bFade ? m_fStopFade : 0.0f;
        pObject->Stop(a_bFade);
    }
    if (m_pPrefetched) m_pPrefetched->Stop(false);
    m_pPrefetched = nullptr;
    m_ui8CurrentTrack = kNone;
}

void CKMusicPlayList::Restamp() {
    if (m_ui8CurrentTrack != kNone) m_fStartTime = UnscaledGameTime();
}

float CKMusicPlayList::GetTrackTime(uint8_t a_ui8Track) const {
    if (a_ui8Track >= m_ui8Count || !m_pTracks[a_ui8Track].m_pObject) return 0.0f;
    int32_t i32Segment = 0;
    float fTime = 0.0f;
    m_pTracks[a_ui8Track].m_pObject->GetPosition(&i32Segment, &fTime);
    return fTime;
}

void CKMusicPlayList::Step(CKTimer*) {
    if (!m_ui8Count || m_ui8CurrentTrack == kNone) return;
    CKStreamObject* pObject = m_pTracks[m_ui8CurrentTrack].m_pObject;
    if (!pObject) return;
    const float fFadeOut = pObject->m_fFadeOutTime;
    const float fDuration = pObject->GetDuration();
    int32_t i32Segment = 0;
    float fTime = 0.0f;
    pObject->GetPosition(&i32Segment, &fTime);
    if (MusicHeld()) {
        m_fStartTime = UnscaledGameTime();
        return;
    }
    // Only a track without fade-out has its successor opened early. A track of 60 seconds opens
    // the next one paused once it is past 57 and hands over at 60; with a fade-out of 2 seconds
    // nothing is prefetched and the change comes at 58.
    if (fFadeOut == 0.0f && fDuration - fTime < kPrefetchTime && !m_pPrefetched) {
        uint8_t ui8Next = kNone;
        if (m_ui8Position + 1 < m_ui8Count) ui8Next = static_cast<uint8_t>(m_ui8Position + 1);
        else if ((m_ui8Flags & REPEAT) && m_pPlayOrder[m_ui8LoopBack] != m_ui8CurrentTrack) ui8Next = m_ui8LoopBack;
        if (ui8Next != kNone) {
            const uint8_t ui8Track = m_pPlayOrder[ui8Next];
            StartTrack(ui8Track, true, false);
            m_pPrefetched = m_pTracks[ui8Track].m_pObject;
        }
    }
    if (fTime < fDuration - fFadeOut) return;
    CKSrvMusic* pService = CKSrvMusic::GetCurrent();
    // Going through the service clears its current list and lets a stored list of lower priority
    // start; Stop alone would leave the service pointing at this list.
    auto stopList = [&] {
        if (pService) pService->StopPlayList(this);
        else Stop(true);
    };
    if (m_ui8Count == 1 && !(m_ui8Flags & REPEAT)) {
        stopList();
        return;
    }
    // This matches the prefetch above: without a fade-out the next track waits paused and is
    // resumed, with one it is opened now, while the old track fades.
    const bool bResume = fFadeOut == 0.0f;
    ++m_ui8Position;
    if (m_ui8Position < m_ui8Count) {
        SwitchTo(m_ui8Position, bResume);
    } else if (m_ui8Flags & REPEAT) {
        m_ui8Position = m_ui8LoopBack;
        if (m_pPlayOrder[m_ui8LoopBack] != m_ui8CurrentTrack) SwitchTo(m_ui8LoopBack, bResume);
    } else {
        stopList();
    }
}
