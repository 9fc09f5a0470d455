/*
 * Arbitrates between music lists. Requests reach PlayPlayList, StopPlayList or StopPriority, which
 * start and stop lists and keep at most one waiting list per priority in m_ppStored, while Update
 * steps the current list and polls the detectors. AfterLoad must follow Load, because until
 * m_bReady is set a requested list is at most stored, not started. The service points to lists and
 * detectors without deleting them.
 */
#include "devices/sound/streams/CKSrvMusic.h"

#include <new>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/interfaces/CKDetectorMusicInterface.h"
#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/KitError.h"

K_REGISTER_CLASS(CKSrvMusic);

CKSrvMusic::CKSrvMusic()
    : m_ppPlayLists(nullptr),
      m_ui32PlayListCount(0),
      m_pCurrent(nullptr),
      m_pPending(nullptr),
      m_ppStored(nullptr),
      m_ppDetectors(nullptr),
      m_ui32DetectorCount(0),
      m_ui8PriorityLevels(0),
      m_bDetectorActed(0),
      m_bReady(0),
      m_bGameFlag(0) {
    CKYellowPages::SetSrvMusic(this);
}

CKSrvMusic::~CKSrvMusic() {
    FreeArrays();
    // The directory is cleared only if it still names this service, so that another one registered
    // since stays in place.
    if (CKYellowPages::GetSrvMusic() == this) CKYellowPages::SetSrvMusic(nullptr);
}

CKSrvMusic* CKSrvMusic::GetCurrent() {
    CKService* pService = CKYellowPages::GetSrvMusic();
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvMusic*>(pService) : nullptr;
}

void CKSrvMusic::FreeArrays() {
    delete[] m_ppPlayLists;
    delete[] m_ppStored;
    delete[] m_ppDetectors;
    m_ppPlayLists = m_ppStored = nullptr;
    m_ppDetectors = nullptr;
    m_ui32PlayListCount = m_ui32DetectorCount = 0;
    m_ui8PriorityLevels = 0;
    m_pCurrent = m_pPending = nullptr;
}

void CKSrvMusic::Release() {
    FreeArrays();
    CKService::Release();
}

int CKSrvMusic::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message != kClearStoredMessage) return 1;
    ClearStored();
    return 0;
}

int CKSrvMusic::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        const uint8_t ui8Flag = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return RefuseSoundRecord(a_pStream, "music service", "game flag cut short");
        m_bGameFlag = ui8Flag;
        return 1;
    }
    if (a_iKind != 0) return 1;
    const uint32_t ui32Lists = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Lists, 4))
        return RefuseSoundRecord(a_pStream, "music service", "play list count exceeds the stream");
    // The references go into vectors first, which free themselves on each early return, while the
    // member tables stay untouched until the whole record has been accepted.
    std::vector<CKMusicPlayList*> lists(ui32Lists, nullptr);
    for (uint32_t i = 0; i < ui32Lists; ++i) StreamReadRef(a_pStream, &lists[i]);
    const uint8_t ui8Levels = a_pStream->ReadU8();
    const uint32_t ui32Detectors = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Detectors, 4))
        return RefuseSoundRecord(a_pStream, "music service", "bad play list reference, or detector count exceeds the stream");
    std::vector<CKObject*> detectors(ui32Detectors, nullptr);
    for (uint32_t i = 0; i < ui32Detectors; ++i) {
        StreamReadObjectRef(a_pStream, &detectors[i]);
        // An object of the wrong class marks the stream as failed, and the check after the loop
        // then refuses the record. A null reference is let through, and Update skips it.
        if (detectors[i] && !dynamic_cast<CKDetectorMusicInterface*>(detectors[i])) a_pStream->SetReadError();
    }
    if (a_pStream->HasReadError()) return RefuseSoundRecord(a_pStream, "music service", "bad detector reference or record cut short");
    CKMusicPlayList** ppLists = ui32Lists ? new (std::nothrow) CKMusicPlayList*[ui32Lists] : nullptr;
    // The parentheses set the slots to null, which means that no list waits there.
    CKMusicPlayList** ppStored = ui8Levels ? new (std::nothrow) CKMusicPlayList*[ui8Levels]() : nullptr;
    CKObject** ppDetectors = ui32Detectors ? new (std::nothrow) CKObject*[ui32Detectors] : nullptr;
    if ((ui32Lists && !ppLists) || (ui8Levels && !ppStored) || (ui32Detectors && !ppDetectors)) {
        delete[] ppLists;
        delete[] ppStored;
        delete[] ppDetectors;
        return RefuseSoundRecord(a_pStream, "music service", "no memory for the lists");
    }
    FreeArrays();
    for (uint32_t i = 0; i < ui32Lists; ++i) ppLists[i] = lists[i];
    for (uint32_t i = 0; i < ui32Detectors; ++i) ppDetectors[i] = detectors[i];
    m_ppPlayLists = ppLists;
    m_ui32PlayListCount = ui32Lists;
    m_ppStored = ppStored;
    m_ui8PriorityLevels = ui8Levels;
    m_ppDetectors = ppDetectors;
    m_ui32DetectorCount = ui32Detectors;
    return 1;
}

int CKSrvMusic::AfterLoad(int a_iKind) {
    const int iResult = CKService::AfterLoad(a_iKind);
    if (a_iKind == 1) {
        // Two players let one track fade out while the next fades in.
        CKStreamManager* pStreams = CKStreamManager::GetCurrent();
        if (CKStreamGroup* pMusic = pStreams ? pStreams->FindGroup(CKStreamManager::kMusicGroup) : nullptr)
            pMusic->SetPlayerCount(2);
    }
    m_bReady = 1;
    return iResult;
}

void CKSrvMusic::ClearStored() {
    for (uint32_t i = 0; i < m_ui8PriorityLevels; ++i) m_ppStored[i] = nullptr;
}

void CKSrvMusic::ResetToInitial() {
    m_pCurrent = m_pPending = nullptr;
    ClearStored();
}

void CKSrvMusic::PlaceFromState() {
    if (m_pCurrent) m_pCurrent->Stop(false);
    ResetToInitial();
}

void CKSrvMusic::StopRunning() {
    if (m_pCurrent) m_pCurrent->Stop(false);
}

void CKSrvMusic::Unsuspend() {
    if (m_pCurrent) m_pCurrent->Restamp();
}

bool CKSrvMusic::IsMusicHeld() const {
    const CKStreamManager* pStreams = CKStreamManager::GetCurrent();
    return pStreams && pStreams->m_bHold;
}

CKMusicPlayList* CKSrvMusic::GetPlayList(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui32PlayListCount ? m_ppPlayLists[a_ui32Index] : nullptr;
}

// A priority past the table has no place to wait.
void CKSrvMusic::SetStored(uint8_t a_ui8Priority, CKMusicPlayList* a_pList) {
    if (a_ui8Priority < m_ui8PriorityLevels) m_ppStored[a_ui8Priority] = a_pList;
}

void CKSrvMusic::StartStoredBelow(uint8_t a_ui8Priority) {
    // Searches downwards without the given priority itself: from 3 it looks at slots 2, 1 and 0.
    // The index is signed so that the loop can end below 0. When nothing waits, m_pCurrent stays
    // as it is, so callers clear it first.
    for (int i = static_cast<int>(a_ui8Priority) - 1; i >= 0; --i) {
        if (i >= m_ui8PriorityLevels || !m_ppStored[i]) continue;
        m_pCurrent = m_ppStored[i];
        m_ppStored[i] = nullptr;
        m_pCurrent->Start();
        return;
    }
}

void CKSrvMusic::PlayPlayList(CKMusicPlayList* a_pList, bool a_bClearLower) {
    if (!a_pList) return;
    if (IsMusicHeld()) {
        // While the music is held one request is remembered, and a later one replaces it if its
        // priority is equal or higher: after requests of 1, 3 and 2 the list of 3 is pending.
        const uint8_t ui8Pending = m_pPending ? m_pPending->m_ui8Priority : 0;
        if (a_pList->m_ui8Priority >= ui8Pending) m_pPending = a_pList;
        return;
    }
    if (a_pList == m_pCurrent) return;
    if (!m_bReady) {
        if (a_pList->m_bResumable) SetStored(a_pList->m_ui8Priority, a_pList);
        return;
    }
    const uint8_t ui8Current = m_pCurrent ? m_pCurrent->m_ui8Priority : 0;
    const uint8_t ui8New = a_pList->m_ui8Priority;
    if (ui8New < ui8Current) {
        if (a_pList->m_bResumable) SetStored(ui8New, a_pList);
        return;
    }
    CKMusicPlayList* pOld = m_pCurrent;
    if (pOld) pOld->Stop(true);
    // If a list of priority 1 plays and one of 3 arrives, the old list goes to slot 1 when it is
    // resumable; otherwise the slot is cleared. Once the list of 3 stops, StartStoredBelow finds
    // the old one there and Start plays it from position 0 again. With equal priorities the old
    // list is not kept.
    if (ui8Current < ui8New) SetStored(ui8Current, pOld && pOld->m_bResumable ? pOld : nullptr);
    m_pCurrent = a_pList;
    a_pList->Start();
    // Comes last so that the list just stored is dropped as well. The wide index matters when
    // ui8New is 255, where an 8-bit one would wrap to 0 and the loop would not end.
    if (a_bClearLower)
        for (uint32_t i = 0; i <= ui8New; ++i) SetStored(static_cast<uint8_t>(i), nullptr);
}

void CKSrvMusic::StopPlayList(CKMusicPlayList* a_pList) {
    if (IsMusicHeld() || !a_pList) return;
    if (m_bReady && a_pList == m_pCurrent) {
        a_pList->Stop(true);
        m_pCurrent = nullptr;
        StartStoredBelow(a_pList->m_ui8Priority);
        return;
    }
    const uint8_t ui8Priority = a_pList->m_ui8Priority;
    // A list that is not playing loses its waiting place, but only if the slot holds this very
    // list and not another of equal priority.
    if (ui8Priority < m_ui8PriorityLevels && m_ppStored[ui8Priority] == a_pList) m_ppStored[ui8Priority] = nullptr;
}

void CKSrvMusic::StopPriority(uint8_t a_ui8Level, bool a_bClearLower) {
    if (IsMusicHeld()) return;
    if (m_bReady && m_pCurrent) {
        const uint8_t ui8Current = m_pCurrent->m_ui8Priority;
        // The current list stops if it has the given level, or a lower one when the lower ones are
        // to go too. With level 2, a current list of 1 plays on unless a_bClearLower is set.
        if (ui8Current == a_ui8Level || (ui8Current < a_ui8Level && a_bClearLower)) {
            m_pCurrent->Stop(true);
            m_pCurrent = nullptr;
        }
        // Only on this path does a waiting list take over, and the return leaves the slot of the
        // level itself as it was. With a_bClearLower the slots up to the level are emptied
        // instead.
        if (ui8Current == a_ui8Level && ui8Current > 0 && !a_bClearLower) {
            StartStoredBelow(ui8Current);
            return;
        }
    }
    SetStored(a_ui8Level, nullptr);
    if (a_bClearLower)
        for (uint32_t i = 0; i < a_ui8Level; ++i) SetStored(static_cast<uint8_t>(i), nullptr);
}

void CKSrvMusic::Update(CKTimer* a_pFrame) {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    if (!pTimer || pTimer->GetState() != CKTimer::RUNNING) return;
    m_bDetectorActed = 0;
    if (m_pPending && !IsMusicHeld()) {
        CKMusicPlayList* pPending = m_pPending;
        // Taken out before the call, or the same request would be made again at the next update.
        m_pPending = nullptr;
        PlayPlayList(pPending, false);
    }
    if (m_bReady && m_pCurrent) m_pCurrent->Step(a_pFrame);
    CKLevel* pLevel = CKYellowPages::GetLevel();
    // The walk ends once a check has set m_bDetectorActed. A detector of sector 0 is checked
    // wherever the level is, another only while its sector is the current one.
    for (uint32_t i = 0; i < m_ui32DetectorCount && !m_bDetectorActed; ++i) {
        auto* pDetector = dynamic_cast<CKDetectorMusicInterface*>(m_ppDetectors[i]);
        if (!pDetector) continue;
        const int32_t i32Sector = pDetector->GetMusicSector();
        if (i32Sector == 0 || (pLevel && i32Sector == pLevel->GetCurrentSector())) pDetector->CheckMusic();
    }
}
