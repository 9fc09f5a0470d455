#include "core/loading/CKLevel.h"

#include <cstdio>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKSectorRendererInterface.h"
#include "core/interfaces/CKTriggerSynchroInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"

K_REGISTER_CLASS(CKLevel);

static_assert(CKLevel::kFailureSize == CKLoadingManager::kErrorSize, "a failure crosses over whole");

namespace {
constexpr int32_t kSectorStillStreaming = 203;

// The 203 of an unload: done once the aborted load has released the sector-done semaphore.
// The abort has then taken effect: its worker is joined and its record applied, so that
// the request that follows the unload can start its load at once.
bool AbortDone(void* a_pLevel, int32_t, uint32_t) {
    CKLoadingManager* pLoading = GetLoadingManager();
    if (pLoading) {
        if (!SyncWaitTimeout(pLoading->GetSectorDoneSemaphore(), 0)) return false;
        pLoading->JoinStreamingThread();
    }
    static_cast<CKLevel*>(a_pLevel)->ApplySectorCompletion();
    return true;
}

// The 203 of a wait: done when the sector is current, or when nothing loads it any more
// (a failed load would otherwise keep the player in the message for ever).
bool SectorArrived(void* a_pLevel, int32_t, uint32_t a_ui32Index) {
    CKLevel* pLevel = static_cast<CKLevel*>(a_pLevel);
    // Modal frames run no Update: the wait takes a finished load in itself.
    pLevel->ApplySectorCompletion();
    int32_t i32Index = static_cast<int32_t>(a_ui32Index);
    return pLevel->GetCurrentSector() == i32Index || pLevel->GetLoadingSector() != i32Index;
}

CKTriggerSynchroInterface* Synchro(CKObject* a_pObject) { return dynamic_cast<CKTriggerSynchroInterface*>(a_pObject); }

// Switches the synchronisation's entry for the sector, when it has one.
void SetSectorEntry(CKObject* a_pSynchro, int32_t a_i32Sector, uint8_t a_ui8State) {
    CKTriggerSynchroInterface* pSynchro = Synchro(a_pSynchro);
    if (!pSynchro) return;
    if (CKTriggerSynchroEntryInterface* pEntry = pSynchro->FindEntry(a_i32Sector)) pEntry->SetActive(a_ui8State);
}

// A digest of a failure's text (FNV-1a), never 0, which stands for none said.
uint32_t FailureDigest(const char* a_szText) {
    uint32_t ui32Hash = 2166136261u;
    for (const char* p = a_szText; *p; ++p) ui32Hash = (ui32Hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    return ui32Hash ? ui32Hash : 1u;
}
}  // namespace

CKLevel::CKLevel()
    : m_ppSectors(nullptr),
      m_ui32SectorArrayCapacity(0),
      m_ui32SectorArrayCount(0),
      m_i32SectorCount(0),
      m_i32CurrentSector(0),
      m_i32StartSector(0),
      m_i32LoadingSector(0),
      m_i32UnloadingSector(kNone),
      m_i32RequestedSector(kNone),
      m_ui8FirstSectorFile(0),
      m_bLoadCompleted(0),
      m_bCommonActivation(0),
      m_ui8ChangeBits(0),
      m_ui32Value(0),
      m_pTriggerSynchro(nullptr),
      m_Completion{kNone, 0, 0, {}},
      m_i32HeldSector(kNone),
      m_fRetryWait(0.0f),
      m_fRetryLength(0.0f),
      m_aui32FailureSaid{} {
    m_ppSectors = static_cast<CKSector**>(MemCalloc(1, sizeof(CKSector*)));
    m_ui32SectorArrayCapacity = m_ppSectors ? 1 : 0;
    MutexCreate(&m_AsyncFlags, "Async Flags");
    m_LevelId.Clear();
}

CKLevel::~CKLevel() {
    // A load in flight would complete into a level that is gone.
    if (CKLoadingManager* pLoading = GetLoadingManager()) pLoading->StopStreaming();
    MemFree(m_ppSectors);
    SyncClose(&m_AsyncFlags);
}

int CKLevel::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    StreamReadObjectRef(a_pStream, &m_pTriggerSynchro);
    uint32_t ui32Count = a_pStream->ReadU32();
    if (!a_pStream->CheckCount(ui32Count, 4)) return 1;
    if (ui32Count > m_ui32SectorArrayCapacity) {
        void* p = MemRealloc(m_ppSectors, ui32Count * sizeof(CKSector*));
        if (!p) {
            a_pStream->SetReadError();
            return 1;
        }
        m_ppSectors = static_cast<CKSector**>(p);
        m_ui32SectorArrayCapacity = ui32Count;
    }
    m_ui32SectorArrayCount = 0;
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CKSector* pSector = nullptr;
        StreamReadRef(a_pStream, &pSector);
        m_ppSectors[m_ui32SectorArrayCount++] = pSector;
    }
    m_i32SectorCount = static_cast<int32_t>(ui32Count);
    m_i32StartSector = a_pStream->ReadI32();
    m_ui8FirstSectorFile = a_pStream->ReadU8();
    m_ui32Value = a_pStream->ReadU32();
    m_LevelId.Read(a_pStream);
    // Streamed sectors must have sector file numbers the loading manager can hold, and the
    // start sector must exist.
    if (ui32Count > 1 && m_ui8FirstSectorFile + ui32Count - 2 >= static_cast<uint32_t>(CKLoadingManager::kSectorCount))
        a_pStream->SetReadError();
    if (m_i32StartSector < 0 || (m_i32StartSector != 0 && m_i32StartSector >= m_i32SectorCount))
        a_pStream->SetReadError();
    m_i32CurrentSector = 0;
    m_i32LoadingSector = 0;
    // A load of the previous level's sectors has nothing to say about this one.
    SyncWait(&m_AsyncFlags);
    m_Completion.m_bPending = 0;
    MutexUnlock(&m_AsyncFlags);
    ForgetSectorFailures();
    CKSector* pCommon = GetSector(0);
    CKYellowPages::SetCommonSectorScene(pCommon ? pCommon->m_pSceneRoot : nullptr);
    return 1;
}

void CKLevel::Release() {
    SyncWait(&m_AsyncFlags);
    m_Completion.m_bPending = 0;
    MutexUnlock(&m_AsyncFlags);
    ForgetSectorFailures();
    CKYellowPages::SetCommonSectorScene(nullptr);
    m_ui32SectorArrayCount = 0;
    m_i32SectorCount = 0;
    m_pTriggerSynchro = nullptr;
    // No level is here now: none of the game's levels is the current one, also when this
    // record came from a level that was refused after it.
    m_LevelId.Clear();
}

CKSector* CKLevel::GetSector(int32_t a_i32Index) const {
    return a_i32Index >= 0 && static_cast<uint32_t>(a_i32Index) < m_ui32SectorArrayCount ? m_ppSectors[a_i32Index]
                                                                                         : nullptr;
}

int CKLevel::GetLevelNumber() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    return pGame ? pGame->GetCurrentLevelNumber() : 0;
}

namespace {
// Activating a sector clears its reset bit when set, else its placed bit.
void ClearActivationBit(CKSector* a_pSector) {
    if (a_pSector->m_ui16Flags & CKSector::kResetBit)
        a_pSector->m_ui16Flags &= ~CKSector::kResetBit;
    else
        a_pSector->m_ui16Flags &= ~CKSector::kPlacedBit;
}
}  // namespace

void CKLevel::ActivateSector(CKSector* a_pSector) {
    a_pSector->SetActive(true);
    CKSectorRendererInterface* pRenderer = CKYellowPages::GetSectorRenderer();
    if (pRenderer && a_pSector->m_pSceneRoot && !pRenderer->IsSectorSceneAttached(a_pSector->m_pSceneRoot))
        pRenderer->AttachSectorScene(a_pSector->m_pSceneRoot);
    m_ui8ChangeBits |= kChangeBits;
}

void CKLevel::DeactivateStreamedSector(CKSector* a_pSector) {
    NotifySectorDeactivated(m_i32CurrentSector);
    CKSectorRendererInterface* pRenderer = CKYellowPages::GetSectorRenderer();
    if (pRenderer && a_pSector->m_pSceneRoot) pRenderer->DetachSectorScene(a_pSector->m_pSceneRoot);
}

void CKLevel::Update(CKTimer* a_pFrame) {
    SyncWait(&m_AsyncFlags);
    ApplySectorCompletion();
    CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic();
    if (m_bLoadCompleted) {
        m_bLoadCompleted = 0;
        CKSector* pCurrent = m_i32CurrentSector > 0 ? GetSector(m_i32CurrentSector) : nullptr;
        if (pCurrent) {
            // The completion has released the semaphore already; never wait here.
            if (CKLoadingManager* pLoading = GetLoadingManager())
                SyncWaitTimeout(pLoading->GetSectorDoneSemaphore(), 0);
            ActivateSector(pCurrent);
        }
        if (pGraphic) pGraphic->UpdateSceneTransforms();
        if (m_bCommonActivation) {
            if (CKSector* pCommon = GetSector(0)) {
                pCommon->SetActive(true);
                NotifySectorActivated(0);
                ClearActivationBit(pCommon);
            }
            m_bCommonActivation = 0;
        }
        if (pCurrent) {
            NotifySectorActivated(m_i32CurrentSector);
            ClearActivationBit(pCurrent);
        }
        if (pGraphic) pGraphic->UpdateSceneTransforms();
        if (pCurrent) pCurrent->SignalActivated();
    }
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    const CVector3* pPosition = pGame ? pGame->GetCameraTargetPosition() : nullptr;
    MutexUnlock(&m_AsyncFlags);
    if (a_pFrame && m_fRetryWait > 0.0f) m_fRetryWait -= a_pFrame->GetDelta(2);  // real time
    if (pPosition) CheckSectorTransitions(pPosition);
    for (CKSector* pSector = GetNextActiveSector(nullptr); pSector; pSector = GetNextActiveSector(pSector))
        pSector->UpdateObjects(a_pFrame);
    m_ui8ChangeBits = 0;
}

// A sector whose file failed stays requested, but transitions ask for it again only after
// a wait that doubles with each further failure (1 s up to 32 s of real time). The file
// does not mend itself between two frames, and asking every frame reads and refuses it
// sixty times a second; a wait, rather than waiting for the camera target to leave and
// come back, still brings the sector in by itself once its file can be read again (a
// slow or remounted disk) while the player stands where it is needed.
void CKLevel::CheckSectorTransitions(const CVector3* a_pPosition) {
    int32_t i32Target = kNone;
    if (CKSector* pCurrent = GetSector(m_i32CurrentSector)) i32Target = pCurrent->FindTransition(a_pPosition);
    if (i32Target == kNone)
        if (CKSector* pLoading = GetSector(m_i32LoadingSector)) i32Target = pLoading->FindTransition(a_pPosition);
    // A zone that names no sector of this level leads nowhere.
    if (i32Target != kNone && (i32Target < 0 || i32Target >= m_i32SectorCount)) i32Target = kNone;
    if (i32Target != kNone && i32Target != m_i32CurrentSector) {
        if (!IsHeld(i32Target)) RequestSector(i32Target, false);
    } else if (m_i32RequestedSector != kNone && m_i32LoadingSector == kNone && m_i32UnloadingSector == kNone &&
               !IsHeld(m_i32RequestedSector)) {
        RequestSector(m_i32RequestedSector, false);
    }
}

void CKLevel::RequestSector(int32_t a_i32Index, bool a_bForce) {
    ApplySectorCompletion();
    if (a_i32Index != m_i32CurrentSector && a_i32Index != m_i32LoadingSector) {
        m_i32RequestedSector = a_i32Index;
        UnloadCurrentSector();
        if (a_i32Index != 0) StartSectorLoad(a_i32Index, a_bForce);
    } else if (a_i32Index == m_i32LoadingSector && a_bForce) {
        WaitForSector(a_i32Index);
    }
}

void CKLevel::StartSectorLoad(int32_t a_i32Index, bool a_bSynchronous) {
    ApplySectorCompletion();
    if (m_i32UnloadingSector != kNone) return;
    if (!a_bSynchronous) SyncWait(&m_AsyncFlags);
    m_i32LoadingSector = a_i32Index;
    CKLoadingManager* pLoading = GetLoadingManager();
    CKSector* pSector = GetSector(a_i32Index);
    bool bAccepted = pLoading && pSector && a_i32Index > 0 &&
                     pLoading->LoadKSector(SectorFileOf(a_i32Index), a_bSynchronous, this, &CKLevel::OnSectorFileLoaded);
    if (bAccepted) {
        pSector->SignalLoaded();
    } else if (m_i32LoadingSector == a_i32Index) {
        // Nothing will complete this load: do not wait for it.
        m_i32LoadingSector = kNone;
    }
    m_ui8ChangeBits |= kChangeBits;
    if (!a_bSynchronous) MutexUnlock(&m_AsyncFlags);
    // A synchronous load has completed on this thread.
    if (a_bSynchronous) ApplySectorCompletion();
}

void CKLevel::OnSectorFileLoaded(void* a_pLevel, int a_iSectorFile, int a_iSuccess, const char* a_szFailure) {
    SectorCompletion& completion = static_cast<CKLevel*>(a_pLevel)->m_Completion;
    completion.m_i32SectorFile = a_iSectorFile;
    completion.m_bSuccess = a_iSuccess ? 1 : 0;
    completion.m_bPending = 1;
    StrCopyBounded(completion.m_szFailure, a_szFailure ? a_szFailure : "", sizeof(completion.m_szFailure));
}

void CKLevel::ApplySectorCompletion() {
    SyncWait(&m_AsyncFlags);
    int32_t i32Failed = kNone;
    int iFailedFile = -1;
    char szFailure[kFailureSize];
    szFailure[0] = 0;
    if (m_Completion.m_bPending) {
        m_Completion.m_bPending = 0;
        int32_t i32Index = m_Completion.m_i32SectorFile - m_ui8FirstSectorFile + 1;
        if (m_Completion.m_bSuccess) {
            m_i32CurrentSector = i32Index;
            m_bLoadCompleted = 1;
            m_i32RequestedSector = kNone;
            if (m_i32HeldSector == i32Index) m_i32HeldSector = kNone;
            // Its file reads again: a later failure is news.
            if (m_Completion.m_i32SectorFile >= 0 && m_Completion.m_i32SectorFile < kFailureFiles)
                m_aui32FailureSaid[m_Completion.m_i32SectorFile] = 0;
        } else if (m_Completion.m_szFailure[0]) {
            i32Failed = i32Index;
            iFailedFile = m_Completion.m_i32SectorFile;
            StrCopyBounded(szFailure, m_Completion.m_szFailure, sizeof(szFailure));
        }
        m_i32LoadingSector = kNone;
        m_i32UnloadingSector = kNone;
    }
    MutexUnlock(&m_AsyncFlags);
    if (i32Failed != kNone) OnSectorFailed(i32Failed, iFailedFile, szFailure);
}

void CKLevel::OnSectorFailed(int32_t a_i32Index, int a_iSectorFile, const char* a_szFailure) {
    m_fRetryLength = a_i32Index == m_i32HeldSector && m_fRetryLength > 0.0f
                         ? (m_fRetryLength * 2.0f < kLongestRetryWait ? m_fRetryLength * 2.0f : kLongestRetryWait)
                         : kFirstRetryWait;
    m_fRetryWait = m_fRetryLength;
    m_i32HeldSector = a_i32Index;
    // Said once per failure of a file: the retries of a file that stays as it is add
    // nothing, but a file that fails otherwise (put back damaged, say) is news.
    if (a_iSectorFile < 0 || a_iSectorFile >= kFailureFiles) return;
    const uint32_t ui32Digest = FailureDigest(a_szFailure);
    if (m_aui32FailureSaid[a_iSectorFile] == ui32Digest) return;
    m_aui32FailureSaid[a_iSectorFile] = ui32Digest;
    if (CKLoadingManager* pLoading = GetLoadingManager())
        pLoading->ReportError(a_szFailure);
    else
        std::fprintf(stderr, "K_Err: %s\n", a_szFailure);
}

void CKLevel::ForgetSectorFailures() {
    m_i32HeldSector = kNone;
    m_fRetryWait = 0.0f;
    m_fRetryLength = 0.0f;
    for (uint32_t& ui32Said : m_aui32FailureSaid) ui32Said = 0;
}

void CKLevel::UnloadCurrentSector() {
    SyncWait(&m_AsyncFlags);
    ApplySectorCompletion();
    CKLoadingManager* pLoading = GetLoadingManager();
    if (m_i32CurrentSector > 0) {
        CKSector* pSector = GetSector(m_i32CurrentSector);
        if (pSector && pSector->IsActive()) DeactivateStreamedSector(pSector);
        m_i32UnloadingSector = m_i32CurrentSector;
        if (pSector) pSector->SetActive(false);
        if (pLoading) pLoading->UnloadKSector(SectorFileOf(m_i32CurrentSector));
        m_i32CurrentSector = 0;
        m_i32UnloadingSector = kNone;
    } else if (m_i32LoadingSector > 0 && pLoading &&
               pLoading->GetSectorState(SectorFileOf(m_i32LoadingSector)) == CKLoadingManager::SECTOR_LOADING) {
        m_i32UnloadingSector = m_i32LoadingSector;
        pLoading->AbortStreaming();
        m_ui8ChangeBits |= kChangeBits;
        MutexUnlock(&m_AsyncFlags);
        if (CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue()) pQueue->Post(kSectorStillStreaming, 2, this, &AbortDone, 0);
        return;
    }
    m_ui8ChangeBits |= kChangeBits;
    MutexUnlock(&m_AsyncFlags);
}

void CKLevel::WaitForSector(int32_t a_i32Index) {
    ApplySectorCompletion();
    if (a_i32Index == m_i32CurrentSector) return;
    if (a_i32Index != m_i32LoadingSector) RequestSector(a_i32Index, false);
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    if (!pQueue) return;
    static const int32_t s_ai32StatusMessages[5] = {204, 200, 201, 202, 202};
    uint32_t ui32Status = GetFileDeviceStatus();
    if (ui32Status >= 3 && ui32Status <= 7)
        pQueue->Post(s_ai32StatusMessages[ui32Status - 3], 2, nullptr, &SaveDeviceMessageCallback, 0);
    else
        pQueue->Post(kSectorStillStreaming, 2, this, &SectorArrived, static_cast<uint32_t>(a_i32Index));
}

void CKLevel::LoadStartSector(int32_t a_i32Index) {
    if (a_i32Index == kNone) a_i32Index = m_i32StartSector;
    if (a_i32Index != 0) StartSectorLoad(a_i32Index, true);
}

CKSector* CKLevel::GetNextActiveSector(CKSector* a_pPrevious) {
    CKSector* pCommon = GetSector(0);
    CKSector* pCurrent = m_i32CurrentSector > 0 ? GetSector(m_i32CurrentSector) : nullptr;
    if (!a_pPrevious) return (pCurrent && pCurrent->IsActive()) ? pCurrent : pCommon;
    if (a_pPrevious == pCommon) return nullptr;
    return pCommon;
}

void CKLevel::NotifySectorActivated(int32_t a_i32Index) {
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) {
        pLoop->OnSectorLoaded(a_i32Index);
        pLoop->ActivateIf(a_i32Index);
    }
}

void CKLevel::NotifySectorDeactivated(int32_t a_i32Index) {
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) {
        pLoop->DeactivateIf(a_i32Index);
        pLoop->OnSectorUnloading(a_i32Index);
    }
}

// ---------------------------------------------------------------- phases

void CKLevel::ResetToInitial() {
    for (uint32_t i = m_ui32SectorArrayCount; i-- > 0;) {
        if (CKSector* pSector = m_ppSectors[i]) {
            pSector->m_ui16Flags |= CKSector::kResetBit;
            pSector->m_ui16Flags &= ~CKSector::kPlacedBit;
        }
    }
    m_bLoadCompleted = 1;
    m_bCommonActivation = 1;
    m_ui8ChangeBits |= kChangeBits;
}

void CKLevel::PlaceFromState() {
    ApplySectorCompletion();
    for (uint32_t i = m_ui32SectorArrayCount; i-- > 0;) {
        CKSector* pSector = m_ppSectors[i];
        if (pSector && !(pSector->m_ui16Flags & CKSector::kResetBit)) pSector->m_ui16Flags |= CKSector::kPlacedBit;
    }
    if (Synchro(m_pTriggerSynchro))
        for (int32_t i = 0; i < static_cast<int32_t>(m_ui32SectorArrayCount); ++i)
            SetSectorEntry(m_pTriggerSynchro, i, (i == 0 || i == m_i32CurrentSector) ? 1 : 0);
}

void CKLevel::StopRunning() {
    CKLoadingManager* pLoading = GetLoadingManager();
    ApplySectorCompletion();
    if (m_i32CurrentSector > 0) {
        CKSector* pSector = GetSector(m_i32CurrentSector);
        if (pSector && pSector->IsActive()) {
            DeactivateStreamedSector(pSector);
        } else if (pLoading) {
            // Activation is still pending: its semaphore release is taken here instead.
            SyncWaitTimeout(pLoading->GetSectorDoneSemaphore(), 0);
        }
    }
    NotifySectorDeactivated(0);
    if (!pLoading) return;
    if (m_i32LoadingSector > 0 &&
        pLoading->GetSectorState(SectorFileOf(m_i32LoadingSector)) == CKLoadingManager::SECTOR_LOADING)
        SyncWait(pLoading->GetSectorDoneSemaphore());
    // The load has ended (or none runs): its worker is done with this level.
    pLoading->JoinStreamingThread();
    ApplySectorCompletion();
}

void CKLevel::OnSectorLoaded(int a_iSector) {
    for (uint32_t i = 0; i < m_ui32SectorArrayCount; ++i)
        if (m_ppSectors[i]) m_ppSectors[i]->OnSectorLoadedOp(a_iSector);
}

void CKLevel::ActivateIf(int a_iSector) {
    for (uint32_t i = 0; i < m_ui32SectorArrayCount; ++i)
        if (m_ppSectors[i]) m_ppSectors[i]->SectorOp2(a_iSector);
    SetSectorEntry(m_pTriggerSynchro, a_iSector, 1);
}

void CKLevel::DeactivateIf(int a_iSector) {
    SetSectorEntry(m_pTriggerSynchro, a_iSector, 0);
    for (uint32_t i = 0; i < m_ui32SectorArrayCount; ++i)
        if (m_ppSectors[i]) m_ppSectors[i]->SectorOp3(a_iSector);
}

void CKLevel::OnSectorUnloading(int a_iSector) {
    for (uint32_t i = 0; i < m_ui32SectorArrayCount; ++i)
        if (m_ppSectors[i]) m_ppSectors[i]->OnSectorUnloadingOp(a_iSector);
}
