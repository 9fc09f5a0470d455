/*
 * Arbitrates between sequences that want to speak and drives the one that may. Play starts a
 * sequence, queues it behind a current one that cannot stop yet, or keeps it as the background.
 * Update advances the current sequence, or the background when there is none, and acts on its
 * answer, while Stop ends a sequence and lets a queued one follow. The silence counted by Update
 * feeds the delay test in Play. The sequence list must be loaded before the localisation parts,
 * which are read through it.
 */
#include "scripting/sequences/CKSrvSekensor.h"

#include <cstdio>
#include <cstring>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSekensItem.h"

K_REGISTER_CLASS(CKSrvSekensor);

namespace {

constexpr const char* kSekensorRecord = "sequence service";
constexpr int32_t kSekensorOrder = 180;
constexpr uint32_t kSekensorGrowth = 8;
// More than any level holds; a larger count is a damaged record.
constexpr uint32_t kSekensorMaxSequences = 65536;
constexpr uint32_t kSekensorMaxDelays = 65536;
constexpr uint8_t kSekensorSkipState = 255;

CKTimer* SekensorClockTimer() {
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock ? pClock->GetTimer() : nullptr;
}

float SekensorClockTime() {
    CKTimer* pTimer = SekensorClockTimer();
    return pTimer ? pTimer->GetAccumulated(0) : 0.0f;
}

bool SekensorClockRuns() {
    CKTimer* pTimer = SekensorClockTimer();
    // Without a timer the clock counts as running, so subtitles are not hidden for lack of one.
    return !pTimer || pTimer->GetState() == CKTimer::RUNNING;
}

}  // namespace

CKSrvSekensor::CKSrvSekensor() {
    m_i32Order = kSekensorOrder;
    CKYellowPages::SetSrvSekensor(this);
}

CKSrvSekensor::~CKSrvSekensor() {
    // Release frees only the list and leaves the delay table and the bank, so these are freed
    // here.
    Release();
    delete[] m_pfDelays;
    m_pfDelays = nullptr;
    delete m_pSpeechBank;
    m_pSpeechBank = nullptr;
    if (CKYellowPages::GetSrvSekensor() == this) CKYellowPages::SetSrvSekensor(nullptr);
}

CKSrvSekensor* CKSrvSekensor::GetService() {
    CKSrvSekensorInterface* pService = CKYellowPages::GetSrvSekensor();
    // The directory hands out the interface type, so the class is tested before the cast.
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvSekensor*>(pService) : nullptr;
}

int CKSrvSekensor::Init() {
    CKYellowPages::SetSrvSekensor(this);
    m_ui32Flags |= kFlagSubtitlesOn;
    if (!m_pSpeechBank) m_pSpeechBank = new CKStreamWave();
    return 1;
}

int CKSrvSekensor::Shutdown() {
    if (CKYellowPages::GetSrvSekensor() == this) CKYellowPages::SetSrvSekensor(nullptr);
    delete[] m_pfDelays;
    m_pfDelays = nullptr;
    m_ui32DelayCount = 0;
    delete m_pSpeechBank;
    m_pSpeechBank = nullptr;
    return 1;
}

void CKSrvSekensor::Release() {
    // The array belongs to the service but the sequences do not, so they are forgotten without
    // being deleted or stopped.
    delete[] m_ppSekens;
    m_ppSekens = nullptr;
    m_ui32SekensCount = m_ui32SekensCapacity = 0;
    // The level's sequences go with it.
    m_i32CurrentIndex = -1;
    m_pCurrent = m_pQueued = m_pBackground = nullptr;
    m_bBackgroundStarted = 0;
}

int CKSrvSekensor::Notify(int a_iCode) {
    for (uint32_t i = 0; i < m_ui32SekensCount; ++i)
        if (m_ppSekens[i]) m_ppSekens[i]->Notify(a_iCode);
    return 1;
}

void CKSrvSekensor::Restart(int a_iArgument) {
    for (uint32_t i = 0; i < m_ui32SekensCount; ++i)
        if (m_ppSekens[i]) m_ppSekens[i]->Restart(a_iArgument);
}

// ---- loading

int CKSrvSekensor::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        const uint32_t ui32Count = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensorRecord, "the record is cut short");
        if (ui32Count > kSekensorMaxSequences || !a_pStream->CheckCount(ui32Count, 4))
            return RefuseRecord(a_pStream, kSekensorRecord, "%u sequences do not fit in what is left of the stream",
                                ui32Count);
        // At least eight slots: 3 sequences give 8 and 20 give 20, in which case the first
        // AddSekens grows the array to 28.
        const uint32_t ui32Capacity = ui32Count < kSekensorGrowth ? kSekensorGrowth : ui32Count;
        auto** ppSekens = new CKSekens*[ui32Capacity]();
        for (uint32_t i = 0; i < ui32Count; ++i) {
            CKObject* pObject = nullptr;
            StreamReadObjectRef(a_pStream, &pObject);
            // Unlike the launcher's list, this one refuses null entries: the kind 2 passes of Load
            // and Save call through each entry without a test.
            if (a_pStream->HasReadError() || !pObject || !pObject->IsKindOf(CKSekens::kClassId)) {
                delete[] ppSekens;
                if (a_pStream->HasReadError())
                    return RefuseRecord(a_pStream, kSekensorRecord, "the record ends in its sequences");
                if (!pObject) return RefuseRecord(a_pStream, kSekensorRecord, "sequence %u names no object", i);
                return RefuseRecord(a_pStream, kSekensorRecord, "sequence %u names an object of category %u, class %u",
                                    i, pObject->GetCategory(), pObject->GetClassIndex());
            }
            ppSekens[i] = static_cast<CKSekens*>(pObject);
        }
        // Reached only with a complete list, so a refused record leaves the old sequences and the
        // current one in place.
        Release();
        m_ppSekens = ppSekens;
        m_ui32SekensCount = ui32Count;
        m_ui32SekensCapacity = ui32Capacity;
        return 1;
    }
    if (a_iKind == 1) {
        const uint32_t ui32Count = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensorRecord, "the record is cut short");
        if (ui32Count > kSekensorMaxDelays || !a_pStream->CheckCount(ui32Count, 4))
            return RefuseRecord(a_pStream, kSekensorRecord, "%u delays do not fit in what is left of the stream",
                                ui32Count);
        auto* pfDelays = ui32Count ? new float[ui32Count] : nullptr;
        // Save writes the same order: the delays, then the time-out for interruptible sequences,
        // then the one for the others.
        if (ui32Count) a_pStream->ReadF32s(pfDelays, ui32Count);
        const float fTimeoutInterruptible = a_pStream->ReadF32();
        const float fTimeoutOther = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) {
            delete[] pfDelays;
            return RefuseRecord(a_pStream, kSekensorRecord, "the record ends in its delays");
        }
        delete[] m_pfDelays;
        m_pfDelays = pfDelays;
        m_ui32DelayCount = ui32Count;
        m_fQueueTimeoutInterruptible = fTimeoutInterruptible;
        m_fQueueTimeoutOther = fTimeoutOther;
        CKStreamManager* pStreams = CKStreamManager::GetCurrent();
        if (CKStreamGroup* pSpeech = pStreams ? pStreams->FindGroup(CKStreamManager::kSpeechGroup) : nullptr)
            pSpeech->SetPlayerCount(1);
        return 1;
    }
    if (a_iKind == 2) {
        // The service writes no count or index for these parts, so the list must hold the same
        // sequences in the same order as when it was saved.
        for (uint32_t i = 0; i < m_ui32SekensCount; ++i) {
            const int iResult = m_ppSekens[i]->Load(a_pStream, 2);
            if (iResult != 1) return iResult;
        }
        return 1;
    }
    return 1;
}

int CKSrvSekensor::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        a_pStream->WriteU32(m_ui32SekensCount);
        for (uint32_t i = 0; i < m_ui32SekensCount; ++i) StreamWriteObjectRef(a_pStream, m_ppSekens[i]);
    } else if (a_iKind == 1) {
        a_pStream->WriteU32(m_ui32DelayCount);
        for (uint32_t i = 0; i < m_ui32DelayCount; ++i) a_pStream->WriteF32(m_pfDelays[i]);
        a_pStream->WriteF32(m_fQueueTimeoutInterruptible);
        a_pStream->WriteF32(m_fQueueTimeoutOther);
    } else if (a_iKind == 2) {
        for (uint32_t i = 0; i < m_ui32SekensCount; ++i) m_ppSekens[i]->Save(a_pStream, 2);
    }
    return 1;
}

void CKSrvSekensor::AddSekens(CKSekens* a_pSekens) {
    if (m_ui32SekensCount == m_ui32SekensCapacity) {
        const uint32_t ui32Capacity = m_ui32SekensCapacity + kSekensorGrowth;
        auto** ppSekens = new CKSekens*[ui32Capacity]();
        for (uint32_t i = 0; i < m_ui32SekensCount; ++i) ppSekens[i] = m_ppSekens[i];
        delete[] m_ppSekens;
        m_ppSekens = ppSekens;
        m_ui32SekensCapacity = ui32Capacity;
    }
    m_ppSekens[m_ui32SekensCount++] = a_pSekens;
}

CKSekens* CKSrvSekensor::GetSekens(int32_t a_i32Index) const {
    if (a_i32Index < 0 || static_cast<uint32_t>(a_i32Index) >= m_ui32SekensCount) return nullptr;
    return m_ppSekens[a_i32Index];
}

float CKSrvSekensor::GetDelay(uint32_t a_ui32Index) const {
    // An index past the table means no delay, so Play does not hold such a sequence back for
    // silence.
    return a_ui32Index < m_ui32DelayCount ? m_pfDelays[a_ui32Index] : 0.0f;
}

// ---- the speech bank

void CKSrvSekensor::FormatSpeechBankName(char* a_szOut, uint32_t a_ui32Size, int32_t a_i32Level,
                                         int32_t a_i32Language) {
    if (!a_szOut || !a_ui32Size) return;
    // Level 12 and language 1 give LVL012/SPEECH/1_WIN0.rws; a name too long for the buffer is cut
    // to fit.
    std::snprintf(a_szOut, a_ui32Size, "LVL%03d/SPEECH/%d_%s0.rws", a_i32Level, a_i32Language, "WIN");
}

void CKSrvSekensor::LoadLocalisedData(CKTimer*, int) {
    if (!m_pSpeechBank) return;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    const int32_t i32Level = pGame ? pGame->GetCurrentLevelNumber() : 0;
    const int32_t i32Language = pLoc ? pLoc->GetMediaLanguage() : 0;
    char szName[CKStreamWave::kNameSize];
    FormatSpeechBankName(szName, sizeof szName, i32Level, i32Language);
    m_pSpeechBank->SetFileName(szName);
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    // With no file system to ask, the bank counts as present and does not hold spoken sequences
    // back.
    m_bSpeechBankMissing = pFiles && !pFiles->Exists(szName, CKFileSystem::KIND_FILE, CKFileSystem::ROOT_DATA);
    if (m_bSpeechBankMissing && std::strcmp(m_szReportedBank, szName) != 0) {
        // Said once per bank: the level's spoken sequences are skipped without it.
        std::snprintf(m_szReportedBank, sizeof m_szReportedBank, "%s", szName);
        ReportRecordFault(kSekensorRecord, "the speech bank %s cannot be found; spoken sequences are skipped", szName);
    }
}

// ---- playing

bool CKSrvSekensor::Play(CKSekens* a_pSekens) {
    if (!a_pSekens || a_pSekens == m_pCurrent) return false;
    if (a_pSekens->HasSpeech()) {
        CKStreamManager* pStreams = CKStreamManager::GetCurrent();
        if ((pStreams && pStreams->m_bHold) || m_bSpeechBankMissing) return false;
    }
    const uint32_t ui32Once = CKSekens::kFlagPlayOnce | CKSekens::kFlagPlayed;
    // Both bits must be set: a play-once sequence passes until it is marked as played.
    if ((a_pSekens->m_ui32Flags & ui32Once) == ui32Once) return false;
    const float fNow = SekensorClockTime();
    // The sequence's interval picks a delay that the silence must have reached: with a delay of
    // 2.5, a silence of 1.0 refuses and one of 2.5 passes. The replay time is compared with the
    // clock instead.
    if (GetDelay(a_pSekens->m_ui32IdleInterval) > m_fSilence || fNow < a_pSekens->m_fEarliestReplay) return false;

    if (a_pSekens->IsBackground()) {
        // A background sequence is only noted here; Update starts it when there is no current one.
        // Its predecessor is stopped only if it had been started.
        if (m_pBackground && m_bBackgroundStarted) m_pBackground->Stop();
        m_pBackground = a_pSekens;
        m_bBackgroundStarted = 0;
        return true;
    }

    if (m_pCurrent && !m_pCurrent->CanStopNow()) {
        // The queue has one place and the newest request takes it, except that an interruptible
        // sequence cannot push out one that is not.
        if (m_pQueued && m_pQueued != a_pSekens && !m_pQueued->IsInterruptible() && a_pSekens->IsInterruptible())
            return false;
        m_ui32Flags &= ~kFlagStopRequested;
        m_pQueued = a_pSekens;
        m_fQueuedAt = fNow;
        return true;
    }

    // From here the sequence takes over. The background is stopped but keeps its place, so Update
    // can start it anew once there is no current sequence.
    if (m_pCurrent) m_pCurrent->Stop();
    StopBackground();
    if (m_pQueued == a_pSekens) m_pQueued = nullptr;
    m_i32CurrentIndex = -1;
    // Searched from the end, so a sequence listed twice gives its last index; one that is not in
    // the list plays with index -1.
    for (uint32_t i = m_ui32SekensCount; i-- > 0;)
        if (m_ppSekens[i] == a_pSekens) {
            m_i32CurrentIndex = static_cast<int32_t>(i);
            break;
        }
    m_ui32Flags &= ~kFlagStopRequested;
    m_pCurrent = a_pSekens;
    // A failed start leaves no current sequence, as the earlier one has already been stopped
    // above.
    if (!a_pSekens->Start()) {
        m_i32CurrentIndex = -1;
        m_pCurrent = nullptr;
        return false;
    }
    return true;
}

void CKSrvSekensor::StopBackground() {
    if (m_pBackground && m_bBackgroundStarted) m_pBackground->Stop();
    m_bBackgroundStarted = 0;
}

void CKSrvSekensor::DropCurrent() {
    if (m_pCurrent) m_pCurrent->Stop();
    m_pCurrent = nullptr;
    m_i32CurrentIndex = -1;
    m_ui32Flags &= ~kFlagStopRequested;
}

bool CKSrvSekensor::Stop(CKSekens* a_pSekens) {
    if (!a_pSekens) return false;
    if (a_pSekens == m_pCurrent) {
        // Dropped before Play is called, which would otherwise see a current sequence and might
        // queue the next one again instead of starting it. The queue place is emptied too, so a
        // queued sequence that Play refuses is not kept.
        DropCurrent();
        if (CKSekens* pQueued = m_pQueued) {
            m_pQueued = nullptr;
            Play(pQueued);
        }
        return true;
    }
    if (a_pSekens == m_pQueued) {
        m_pQueued = nullptr;
        return true;
    }
    if (a_pSekens == m_pBackground) {
        StopBackground();
        m_pBackground = nullptr;
        return true;
    }
    return false;
}

bool CKSrvSekensor::RequestStop(CKSekens* a_pSekens) {
    if (!a_pSekens) return false;
    if (a_pSekens == m_pQueued) {
        m_pQueued = nullptr;
        return true;
    }
    if (a_pSekens != m_pCurrent) return false;
    // Stop also starts the queued sequence. When the current one cannot stop yet, the flag waits
    // until Update sees the end of an item.
    if (m_pCurrent->CanStopNow()) return Stop(a_pSekens);
    m_ui32Flags |= kFlagStopRequested;
    return true;
}

int CKSrvSekensor::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message != kMsgStopNow && a_ui16Message != kMsgStopWhenAllowed)
        return CKSrvSekensorInterface::HandleMessage(a_ui16Message, a_pParam);
    if (m_pCurrent) {
        // The queue is emptied and DropCurrent is used in place of Stop, so that no queued
        // sequence follows.
        m_pQueued = nullptr;
        if (a_ui16Message == kMsgStopNow || m_pCurrent->CanStopNow()) DropCurrent();
        else m_ui32Flags |= kFlagStopRequested;
    }
    // The background sequence stays and speaks again once all is silent.
    StopBackground();
    return 0;
}

bool CKSrvSekensor::IsCinematicSpeaking() const {
    return m_pCurrent && !m_pCurrent->IsIdle() && (m_pCurrent->m_ui32Flags & CKSekens::kFlagByCinematic);
}

CKObject* CKSrvSekensor::GetCurrentSpeaker() {
    CKSekensItem* pItem = m_pCurrent ? m_pCurrent->GetCurrentBlock() : nullptr;
    return pItem ? pItem->m_pLinkedObject : nullptr;
}

// ---- subtitles

void CKSrvSekensor::RefreshSubtitles(bool a_bWithVideo) {
    const bool bRuns = SekensorClockRuns();
    CKSekens* apSekens[2] = {m_pCurrent, m_bBackgroundStarted ? m_pBackground : nullptr};
    for (CKSekens* pSekens : apSekens) {
        if (!pSekens) continue;
        // Update passes false and leaves video-driven sequences alone; switching subtitles or
        // resuming passes true and sets them as well.
        if (pSekens->m_ui32Flags & CKSekens::kFlagVideoDriven) {
            if (a_bWithVideo)
                pSekens->ShowSubtitle(bRuns && AreSubtitlesEnabled() && pSekens->GetCurrentBlock() != nullptr);
            continue;
        }
        pSekens->ShowSubtitle(bRuns && pSekens->AreSubtitlesVisible(AreSubtitlesEnabled()));
    }
}

void CKSrvSekensor::SetSubtitlesEnabled(bool a_bOn) {
    if (a_bOn) m_ui32Flags |= kFlagSubtitlesOn;
    else m_ui32Flags &= ~kFlagSubtitlesOn;
    RefreshSubtitles(true);
}

// ---- phases

void CKSrvSekensor::ResetToInitial() {
    m_pCurrent = m_pQueued = m_pBackground = nullptr;
    m_i32CurrentIndex = -1;
    m_bBackgroundStarted = 0;
    m_ui32Flags &= ~kFlagStopRequested;
    // Counts as a long silence, so that after a reset delays of up to 9999.99 hold no sequence
    // back.
    m_fSilence = kSilenceAfterReset;
}

void CKSrvSekensor::PlaceFromState() {
    // DropCurrent does not start the queued sequence, so clearing the queue afterwards is enough
    // to leave nothing waiting.
    DropCurrent();
    StopBackground();
    m_pQueued = nullptr;
}

void CKSrvSekensor::StopRunning() { PlaceFromState(); }

void CKSrvSekensor::Suspend() {
    // Only the subtitles are hidden; the sequences keep their places so that Unsuspend can bring
    // the text back.
    if (m_pCurrent) m_pCurrent->ShowSubtitle(false);
    if (m_pBackground) m_pBackground->ShowSubtitle(false);
}

void CKSrvSekensor::Unsuspend() { RefreshSubtitles(true); }

void CKSrvSekensor::Update(CKTimer* a_pFrame) {
    // While the frame timer is not running nothing moves: no silence is counted and no queued
    // sequence times out.
    if (a_pFrame && a_pFrame->GetState() != CKTimer::RUNNING) return;
    const float fNow = a_pFrame ? a_pFrame->GetAccumulated(0) : SekensorClockTime();
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    if (m_pQueued) {
        const float fTimeout =
            m_pQueued->IsInterruptible() ? m_fQueueTimeoutInterruptible : m_fQueueTimeoutOther;
        // Queued at 12.0 with a time-out of 3.0, a sequence is dropped on the first update past
        // 15.0. The time-out is chosen by the queued sequence, not by the current one.
        if (fNow - m_fQueuedAt > fTimeout) m_pQueued = nullptr;
    }
    CKSekens* pDriven = m_pCurrent;
    if (!pDriven && m_pBackground) {
        if (!m_bBackgroundStarted) {
            // A background that cannot start is forgotten, and the frame counts as silence.
            if (!m_pBackground->Start()) {
                m_pBackground = nullptr;
                m_fSilence += fDt;
                return;
            }
            m_bBackgroundStarted = 1;
        }
        pDriven = m_pBackground;
    }
    if (!pDriven) {
        m_fSilence += fDt;
        return;
    }
    // A driven sequence, the background included, resets the silence that Play compares with the
    // delays.
    m_fSilence = 0.0f;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    const bool bSkip = pGame && pGame->GetPlayerCommandState(0) == kSekensorSkipState;

    const int iAnswer = pDriven->Update(a_pFrame, bSkip);
    if (iAnswer == CKSekens::UPDATE_DONE) {
        // For the current sequence this also plays the queued one; a finished background gives up
        // its place.
        Stop(pDriven);
    } else if (iAnswer == CKSekens::UPDATE_ITEM_DONE) {
        // The end of an item is where a stop request or a waiting sequence takes effect. Without a
        // stop request, a sequence that is not interruptible ignores the queue and goes on to its
        // next item.
        const bool bStopAsked = pDriven == m_pCurrent && (m_ui32Flags & kFlagStopRequested);
        if (bStopAsked || (m_pQueued && pDriven->IsInterruptible())) Stop(pDriven);
        else pDriven->NextItem();
    }
    RefreshSubtitles(false);
}
