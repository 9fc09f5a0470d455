#include "game/manager/CKGameManagerBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/interfaces/CKDisplayInterface.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CKMemoryManager.h"
#include "core/io/CKFileSystem.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKInputPad.h"
#include "devices/video/CVideoManager.h"
#include "devices/video/WIN32_CKVideo.h"
#include "graphics/CDisplay.h"
#include "platform/Files.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"

CKGameManagerBase::CKGameManagerBase() {
    // The level images exist from the start, so the save flow always has a slot area.
    if (m_LevelImages.Create(CKSaveFlow::kSlotAreaSize, CKSaveFlow::kSlotAreaSize))
        m_LevelImages.SetSize(CKSaveFlow::kSlotAreaSize);
    if (m_LevelImages.GetData()) std::memset(m_LevelImages.GetData(), 0, CKSaveFlow::kSlotAreaSize);
}

CKGameManagerBase::~CKGameManagerBase() {
    if (m_pStartupVideo) DestroyObject(m_pStartupVideo);
}

bool CKGameManagerBase::IsSlotInUse(int a_iSlot) {
    (void)a_iSlot;
    return false;  // filled in with the profiles
}

void CKGameManagerBase::BaseStartUp() {
    m_ui32Flags &= ~FLAG_SAVE_DEVICE_BUSY;
    m_i32NextSector = kNoSector;
    m_i32CurrentLevel = -1;
    m_i32NumNextLevel = -1;
    m_pLevel = CKYellowPages::GetLevel();
    m_i32CurrentSlot = -1;
}

void CKGameManagerBase::BaseShutdown() {}

void CKGameManagerBase::SetStartPoint(int32_t a_i32Level, int32_t a_i32Sector) {
    m_i32StartLevel = a_i32Level;
    m_i32StartSector = a_i32Sector;
}

// --- filled in with the base layer
bool CKGameManagerBase::FindObject(uint32_t, uint32_t, uint32_t, CKObject**) { return false; }
int CKGameManagerBase::Notify(int) { return 1; }
int CKGameManagerBase::Save(CKStream*, int) { return 1; }
int CKGameManagerBase::Load(CKStream*, int) { return 1; }
void CKGameManagerBase::ResetToInitial() { m_bLevelReset = 1; }
void CKGameManagerBase::PlaceFromState() {}
void CKGameManagerBase::AfterLevelLoad() {}
int CKGameManagerBase::GetCurrentLevelNumber() { return m_i32CurrentLevel; }
void CKGameManagerBase::RequestSave(int, int a_iAutomatic) { m_bQuietSave = a_iAutomatic ? 1 : 0; }
CKVideo* CKGameManagerBase::GetLoadingVideo(int32_t) { return nullptr; }
bool CKGameManagerBase::IsBusy() {
    return (m_ui32Flags & (FLAG_SAVE_REQUEST | FLAG_LOAD_REQUEST | FLAG_RESERVED_REQUEST)) != 0;
}
void CKGameManagerBase::RequestSaveNow(int a_iValue, int a_iAutomatic) {
    RequestSave(a_iValue, a_iAutomatic);
    m_ui32Flags |= FLAG_SAVE_REQUEST;
}
void CKGameManagerBase::GetDefaultProfileName(char16_t* a_pOut, uint32_t a_ui32Capacity) {
    if (a_ui32Capacity >= 2) {
        a_pOut[0] = u' ';
        a_pOut[1] = 0;
    } else if (a_ui32Capacity == 1) {
        a_pOut[0] = 0;
    }
}
bool CKGameManagerBase::ApplyCameraTarget() { return true; }
uint32_t CKGameManagerBase::GetSpawnPointClassId() { return 12684; }
uint32_t CKGameManagerBase::GetGameLevelClassId() { return 22604; }
uint32_t CKGameManagerBase::GetModuleClassId() { return 13132; }
uint32_t CKGameManagerBase::GetVideoClassId() { return 7116; }
uint32_t CKGameManagerBase::GetSequenceClassId() { return 20556; }
uint32_t CKGameManagerBase::GetStateClassId() { return 13004; }
void CKGameManagerBase::RestoreDefaultSettings(bool) {}
void CKGameManagerBase::ResetEditedSettings(bool) {}
void CKGameManagerBase::ResetSettingsToDefault() {}
bool CKGameManagerBase::IsFlashMenuInputActive() { return false; }
void CKGameManagerBase::SuspendGameLoop() {}
void CKGameManagerBase::ResumeGameLoop() {}
int CKGameManagerBase::RunSaveSession(int32_t, bool, bool, bool, bool, bool, bool, bool, int32_t, CUniqueId*) {
    return CKSaveFlow::RESULT_FILE_ERROR;
}

namespace {
CKTimer* Timer() {
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock ? pClock->GetTimer() : nullptr;
}
uint32_t TimerState() {
    CKTimer* pTimer = Timer();
    return pTimer ? pTimer->GetState() : CKTimer::STOPPED;
}
}  // namespace

void CKGameManagerBase::StartGame() {
    CKLoadingManager* pLoading = GetLoadingManager();
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    if (pLoading && pLoc) {
        pLoading->ImportKLoc(0, 3, -1);
        int iLanguage = pLoc->ChooseLanguage();
        if (iLanguage != 0) {
            if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->ReleaseLocalisedData();
            pLoading->ImportKLoc(iLanguage, 3, -1);
            pLoc->SetCurrentLanguage(iLanguage);
        }
    }
    if (ImportNextLevel()) BeginLevel();
}

void CKGameManagerBase::PlayLevelLoadingVideo(CKVideo*) {
    CVideoManager* pVideos = CVideoManager::Get();
    if (!pVideos) return;
    if (!pVideos->GetLoadingVideo() && m_i32CurrentLevel == -1 && !m_pStartupVideo) {
        const CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
        char szPath[CKFileSystem::kPathSize + 16];
        std::snprintf(szPath, sizeof(szPath), "%s%s", pFiles ? pFiles->GetDataPath() : "", kStartupVideo);
        platform::Files* pDisk = platform::Get().files;
        if (pDisk && pDisk->Exists(szPath)) {
            m_pStartupVideo = static_cast<CKVideo*>(CreateObjectById(WIN32_CKVideo::kClassId));
            if (m_pStartupVideo) {
                std::snprintf(m_pStartupVideo->m_szFileName, CKVideo::kNameSize, "%s", kStartupVideo);
                m_pStartupVideo->m_ui32Flags = CKVideo::kKeepAspect;
                m_pStartupVideo->m_fAspect = 0.5625f;
                pVideos->SetLoadingVideo(m_pStartupVideo);
            }
        }
    }
    pVideos->PlayLoadingVideo();
}

void CKGameManagerBase::RequestLevel(int32_t a_iLevel) {
    m_i32NumNextLevel = a_iLevel;
    m_i32NextSector = -2;
}

bool CKGameManagerBase::ImportNextLevel() {
    if (m_i32NumNextLevel == -1) return false;
    if (m_i32CurrentLevel != -1) LeaveLevel();
    CKLoadingManager* pLoading = GetLoadingManager();
    // The "Loading" thread keeps the screen alive while the main thread imports.
    CDisplay* pDisplay = dynamic_cast<CDisplay*>(CKYellowPages::GetDisplay());
    if (pDisplay) {
        PlayLevelLoadingVideo(GetLoadingVideo(m_i32NumNextLevel));
        pDisplay->StartLoadingThread(0);
    }
    int iResult = pLoading ? pLoading->ImportKLevel(m_i32NumNextLevel) : 0;
    if (pDisplay) pDisplay->StopLoadingThread();
    ReportKErr(iResult, "K_Err: CKYellowPages::GetLoadingManager()->ImportKLevel(m_i32NumNextLevel)");
    if (iResult != 1) {
        LevelFailed(m_i32NumNextLevel, pLoading ? pLoading->GetLastError() : "");
        // Asking again every frame would only repeat the same failure.
        m_i32NumNextLevel = -1;
        return false;
    }
    m_i32CurrentLevel = m_i32NumNextLevel;
    m_i32NumNextLevel = -1;
    if (m_pLevel) m_pLevel->LoadStartSector(m_i32NextSector);
    m_i32NextSector = -2;
    if (CLocManager* pLoc = CKYellowPages::GetLocManager())
        pLoading->ImportKLoc(pLoc->GetCurrentLanguage(), 2, m_i32CurrentLevel);
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->LoadLocalisedData(Timer());
    return true;
}

// Without its level there is nothing to play: the player is told which file failed and
// why (the loading manager has said it on standard error too), and the game ends in
// order, as a quit does, with a failure exit code, instead of running on an empty level.
void CKGameManagerBase::LevelFailed(int32_t a_iLevel, const char* a_szWhy) {
    char szText[CKLoadingManager::kErrorSize + 64];
    FormatBounded(szText, sizeof(szText), "Level %d cannot be played: %s", a_iLevel,
                  a_szWhy && *a_szWhy ? a_szWhy : "its file cannot be read");
    const char* szCaption = GetApplicationRecord()->m_szTitle;
    platform::Get().messageBoxes->Show(szText, *szCaption ? szCaption : "Error", platform::MB_ICON_ERROR);
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->SetExitCode(kLevelFailedExitCode);
    RequestQuit();
}

void CKGameManagerBase::LeaveLevel() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (pLoop && TimerState() == CKTimer::SUSPENDED) pLoop->Unsuspend();
    StopGameLoop();
    if (CKLoadingManager* pLoading = GetLoadingManager()) pLoading->UnloadKSector(CKLoadingManager::kWholeLevel);
    m_i32CurrentLevel = -1;
}

void CKGameManagerBase::BeginLevel() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (!pLoop || TimerState() != CKTimer::STOPPED) return;
    pLoop->Restart(0);
    pLoop->ResetToInitial();
    m_ui32Flags &= ~0x1Eu;
}

void CKGameManagerBase::ProcessRequests(CKTimer* a_pFrame) {
    WatchPads();
    if (m_i32NumNextLevel != -1 && TimerState() != CKTimer::PAUSED) {
        if (ImportNextLevel()) BeginLevel();
    }
    if (TimerState() == CKTimer::RUNNING && m_pLevel) m_pLevel->Update(a_pFrame);
}

void CKGameManagerBase::StopGameLoop() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (pLoop && TimerState() == CKTimer::RUNNING) pLoop->StopRunning();
}

void CKGameManagerBase::RequestQuit() {
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->RequestQuit();
}

bool CKGameManagerBase::QuitStep() {
    if (CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay()) {
        pDisplay->ClearScreen(0, 0, 0, 255);
        pDisplay->ClearScreen(0, 0, 0, 255);
    }
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (pLoop) {
        if (TimerState() == CKTimer::SUSPENDED) pLoop->Unsuspend();
        if (TimerState() != CKTimer::STOPPED) pLoop->StopRunning();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Players' controllers

namespace {
CKInput* Input() { return dynamic_cast<CKInput*>(CKYellowPages::GetInput()); }
}  // namespace

int CKGameManagerBase::AfterLoad(int a_iKind) {
    if (a_iKind != 1) return 1;
    for (PlayerPad& rPlayer : m_aPlayerPads) rPlayer = PlayerPad{};
    if (CKInput* pInput = Input())
        std::memcpy(m_aPlayerPads[0].m_aui8Guid, pInput->GetPadGuid(0), sizeof(m_aPlayerPads[0].m_aui8Guid));
    return 1;
}

const uint8_t* CKGameManagerBase::GetPlayerPadGuid(int a_iPlayer) const {
    return a_iPlayer >= 0 && a_iPlayer < kMaxPads ? m_aPlayerPads[a_iPlayer].m_aui8Guid : nullptr;
}

bool CKGameManagerBase::IsPadAssigned(int a_iPlayer) {
    const uint8_t* pGuid = GetPlayerPadGuid(a_iPlayer);
    return pGuid && !CKInputPad::IsNullGuid(pGuid);
}

void CKGameManagerBase::OnPadDisconnected(CKInputPadBase* a_pPad) {
    CKInput* pInput = Input();
    const CKInputPad* pPad = dynamic_cast<const CKInputPad*>(a_pPad);
    if (!pInput || !pPad || CKInputPad::IsNullGuid(pPad->GetControllerGuid())) return;
    for (int iPlayer = 0; iPlayer < kMaxPads; ++iPlayer) {
        PlayerPad& rPlayer = m_aPlayerPads[iPlayer];
        if (!CKInputPad::GuidEquals(rPlayer.m_aui8Guid, pPad->GetControllerGuid())) continue;
        pInput->AssignPad(static_cast<uint32_t>(iPlayer), 0);
        std::memset(rPlayer.m_aui8Guid, 0, sizeof(rPlayer.m_aui8Guid));
        rPlayer.m_bReclaim = 1;
        // The menus will be told here, to ask the player for a controller; until they are
        // in, WatchPads gives the pad the next controller that arrives.
    }
}

void CKGameManagerBase::WatchPads() {
    CKInput* pInput = Input();
    if (!pInput) return;
    const int iPlayers = std::clamp(GetPlayerCount(), 0, kMaxPads);
    for (int iPlayer = 0; iPlayer < iPlayers; ++iPlayer) {
        PlayerPad& rPlayer = m_aPlayerPads[iPlayer];
        if (!CKInputPad::IsNullGuid(rPlayer.m_aui8Guid)) continue;
        const uint32_t ui32Pad = static_cast<uint32_t>(iPlayer);
        if (ui32Pad >= pInput->GetPadCount()) continue;
        // A closed pad does not look for controllers by itself: offer it each attached one
        // until one is free (another pad's controller is refused).
        if (CKInputPad::IsNullGuid(pInput->GetPadGuid(ui32Pad)) && rPlayer.m_bReclaim) {
            pInput->EnumeratePads();
            for (int32_t i32Choice = 1; i32Choice < pInput->GetPadChoiceCount(); ++i32Choice) {
                pInput->AssignPad(ui32Pad, i32Choice);
                if (!CKInputPad::IsNullGuid(pInput->GetPadGuid(ui32Pad))) break;
            }
        }
        const uint8_t* pGuid = pInput->GetPadGuid(ui32Pad);
        if (CKInputPad::IsNullGuid(pGuid)) continue;
        std::memcpy(rPlayer.m_aui8Guid, pGuid, sizeof(rPlayer.m_aui8Guid));
        rPlayer.m_bReclaim = 0;
    }
}
