/*
 * Drives the game from outside the level: callers leave a level number or a flag behind, and
 * ProcessRequests carries them out, running saves and loads before any level change. A level
 * change passes through ImportNextLevel, which leaves the old level, imports the new one behind a
 * loading video and hands over to BeginLevel. Saving and loading go through RunSaveSession,
 * wrapped by SaveFlow and LoadFlow, which add the slot selector, the questions and the retries.
 * The current slot number ties these flows to the save callbacks, which copy between the current
 * player and that slot. Settings live in two blocks, one applied and one being edited, and the
 * last part of the code steps, applies and commits them.
 */
#include "game/manager/CKGameManagerBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKSoundInterface.h"
#include "core/interfaces/CKSrvSekensorInterface.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/loc/CKText.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "core/structure/CKGameStructure.h"
#include "core/structure/CKPlayerBase.h"
#include "devices/input/bindings/CKActionMap.h"
#include "ui/pages/CFlashMessageBox2d.h"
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
#include "core/runtime/CKServiceManager.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputPad.h"
#include "devices/video/CVideoManager.h"
#include "devices/video/WIN32_CKVideo.h"
#include "game/structure/CKY6GameStructure.h"
#include "game/structure/CKY6Player.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKDisplayInterface.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "platform/Files.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"

CKGameManagerBase::CKGameManagerBase() {
    // The level images exist from the start, so the save flow always has a slot area.
    if (m_LevelImages.Create(CKSaveFlow::kSlotAreaSize, 0)) m_LevelImages.SetSize(CKSaveFlow::kSlotAreaSize);
    // A null id means that no file is remembered; SaveFlow tests for it before it trusts the slot
    // number beside it.
    m_LastSave.m_Id.Clear();
    m_PendingSave.m_Id.Clear();
}

// The startup video is released here and not in BaseShutdown, so it outlives a shutdown followed
// by another BaseStartUp.
CKGameManagerBase::~CKGameManagerBase() {
    BaseShutdown();
    if (m_pStartupVideo) DestroyObject(m_pStartupVideo);
}

// Gives null when the registered manager is of another type or when none is registered, so callers
// have to test the result.
CKGameManagerBase* CKGameManagerBase::Get() {
    return dynamic_cast<CKGameManagerBase*>(CKYellowPages::GetGameManager());
}


namespace {
// Gives null for an object that is not a player, which is how Load tells a wrong reference from an
// empty one.
CKY6Player* AsPlayerField(CKObject* a_pObject) {
    return dynamic_cast<CKY6Player*>(a_pObject);
}
}  // namespace

// The profiles lie in one array of a class chosen at run time, so ordinary pointer arithmetic on
// the base class would use the wrong stride. The step is the size the class registry reported:
// with 400 bytes per player, index 2 lies 800 bytes in. A missing array or an index out of range
// gives null.
CKPlayerBase* CKGameManagerBase::ProfileAt(int32_t a_i32Index) const {
    if (!m_pPlayers || a_i32Index < 0 || a_i32Index >= kProfileCount) return nullptr;
    return reinterpret_cast<CKPlayerBase*>(reinterpret_cast<uint8_t*>(m_pPlayers) + a_i32Index * m_i32PlayerSize);
}

// A slot number out of range and a slot without a player both count as free.
bool CKGameManagerBase::IsSlotInUse(int a_iSlot) {
    if (a_iSlot < 0 || a_iSlot >= kSlotCount) return false;
    CKPlayerBase* pSlot = m_pSlotPlayers[a_iSlot];
    return pSlot && pSlot->m_bSlotInUse != 0;
}

// Can run again on a live manager: the players and the game structure are created only when
// absent, while the level links, slot pointers, level images and save targets are always reset.
void CKGameManagerBase::BaseStartUp() {
    m_ui32Flags &= ~FLAG_SAVE_DEVICE_BUSY;
    m_i32NextSector = kNoSector;
    m_i32CurrentLevel = -1;
    m_i32NumNextLevel = -1;
    m_pEnemyGroup = m_pHeroGroup = m_pMecaGroup = m_pBonusPool = m_pLevelManager = nullptr;
    m_pLevel = CKYellowPages::GetLevel();
    m_i32CurrentSlot = -1;
    if (!m_pPlayers) {
        const uint32_t ui32Id = GetPlayerClassId();
        CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
        uint16_t ui16Size = 0;
        // All profiles are made in one call, because ProfileAt needs them side by side; the
        // registry also reports the size of one element.
        CKBaseObject* pFirst =
            pRegistry ? pRegistry->CreateObjects(ClassIdCategory(ui32Id), ClassIdIndex(ui32Id), kProfileCount, &ui16Size)
                      : nullptr;
        m_pPlayers = dynamic_cast<CKPlayerBase*>(pFirst);
        // Objects of a class that is no player are destroyed as an array at once, since no member
        // would hold them afterwards. The size then stays 0 along with the null array.
        if (pFirst && !m_pPlayers) DestroyObjectArray(pFirst);
        m_i32PlayerSize = m_pPlayers ? ui16Size : 0;
    }
    // These pointers own nothing. Load with kind 1 fills them from references in the stream.
    m_pCurrentPlayer = m_pSparePlayer = nullptr;
    for (CKY6Player*& rSlot : m_pSlotPlayers) rSlot = nullptr;
    if (m_LevelImages.GetData()) std::memset(m_LevelImages.GetData(), 0, m_LevelImages.GetSize());
    if (!m_pGameStructure) {
        m_pGameStructure = dynamic_cast<CKGameStructure*>(CreateObjectById(GetGameStructureClassId()));
        // The structure needs the way back to its manager before anything else uses it.
        if (m_pGameStructure) m_pGameStructure->SetGameManager(this);
    }
    m_pDefaultLoadingVideo = nullptr;
    m_LastSave = SSaveTarget{};
    m_LastSave.m_Id.Clear();
    m_PendingSave = SSaveTarget{};
    m_PendingSave.m_Id.Clear();
    m_ui8ManagerByte = 0;
}

// The current, spare and slot pointers are cleared together with the array, because the players
// they name may lie in it. Each owner is nulled after its destruction, so a second call, such as
// the one from the destructor, finds nothing to free.
void CKGameManagerBase::BaseShutdown() {
    if (m_pPlayers) DestroyObjectArray(m_pPlayers);
    m_pPlayers = nullptr;
    m_i32PlayerSize = 0;
    m_pCurrentPlayer = m_pSparePlayer = nullptr;
    for (CKY6Player*& rSlot : m_pSlotPlayers) rSlot = nullptr;
    if (m_pGameStructure) DestroyObject(m_pGameStructure);
    m_pGameStructure = nullptr;
}

void CKGameManagerBase::SetStartPoint(int32_t a_i32Level, int32_t a_i32Sector) {
    m_i32StartLevel = a_i32Level;
    m_i32StartSector = a_i32Sector;
}

// Resolves references to objects this manager owns instead of the level: the player profiles and
// the game structure, both in class category 12. For players a_ui32Instance is a count, and
// a_ppOut must have room for that many pointers.
bool CKGameManagerBase::FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                                   CKObject** a_ppOut) {
    if (a_ui32Category != 12 || !a_ppOut) return false;
    const uint32_t ui32Player = GetPlayerClassId();
    if (m_pPlayers && ClassIdCategory(ui32Player) == 12 && ClassIdIndex(ui32Player) == a_ui32ClassIndex) {
        // The caller asks for as many as its file lists; there are never more than seven.
        const uint32_t ui32Count = std::min<uint32_t>(a_ui32Instance, kProfileCount);
        // Every entry asked for is written, the surplus with null. A request for nine players
        // gives seven pointers and two nulls, and the answer is then false.
        for (uint32_t i = 0; i < a_ui32Instance; ++i)
            a_ppOut[i] = i < ui32Count ? ProfileAt(static_cast<int32_t>(i)) : nullptr;
        return a_ui32Instance <= kProfileCount;
    }
    const uint32_t ui32Structure = GetGameStructureClassId();
    if (m_pGameStructure && ClassIdCategory(ui32Structure) == 12 && ClassIdIndex(ui32Structure) == a_ui32ClassIndex) {
        // There is a single structure, so the count is not looked at and only the first entry is
        // written.
        a_ppOut[0] = m_pGameStructure;
        return true;
    }
    return false;
}

// Prepares the players for an export; only codes 4 to 6 do anything, and the answer is 1 in every
// case. For code 5 the order matters: the current player is refreshed first, then copied to the
// spare and to the chosen slot, so both copies carry the refreshed state.
int CKGameManagerBase::Notify(int a_iCode) {
    if (a_iCode < 4 || a_iCode > 6) return 1;
    // Only a manager the game file made can be named in an image (and found again).
    CKSavingManager* pSaving = CKYellowPages::GetSavingManager();
    CKLoadingManager* pLoading = GetLoadingManager();
    // Registration is skipped when the loading manager has no reference for this object, as the
    // image could not name it.
    if (pSaving && pLoading && pLoading->GetObjectRef(this) != kNullRef) pSaving->RegisterObject(this);
    CKPlayerBase* pCurrent = m_pCurrentPlayer;
    CKPlayerBase* pSpare = m_pSparePlayer;
    if (a_iCode == 5) {
        if (pCurrent) pCurrent->Refresh();
        if (pSpare && pCurrent) pSpare->CopyFrom(pCurrent);
        for (int32_t i = 0; i < kSlotCount; ++i) {
            CKPlayerBase* pSlot = m_pSlotPlayers[i];
            if (!pSlot) continue;
            // Outside a save or load flow the current slot is -1, which matches no index: the
            // slots are then notified but not overwritten.
            if (i == m_i32CurrentSlot && pCurrent) {
                pSlot->CopyFrom(pCurrent);
                pSlot->m_bSlotInUse = 1;
            }
            pSlot->Notify(5);
        }
    } else if (a_iCode == 4) {
        if (pCurrent) {
            // The spare takes its copy before the current player reacts to the code, so it holds
            // the state from before that reaction.
            if (pSpare) pSpare->CopyFrom(pCurrent);
            pCurrent->Notify(4);
        }
    } else if (pCurrent) {
        pCurrent->Notify(6);
    }
    return 1;
}

// Writes something for kind 6 only: the language as four bytes, then the settings block. Load
// reads them back in the same order, so the two must change together.
int CKGameManagerBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 6) return 1;
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    // The language in force wins over the one in the block; the block's value serves only when
    // there is no localisation manager.
    a_pStream->WriteI32(pLoc ? pLoc->GetCurrentLanguage() : m_AppliedSettings.m_i32Language);
    m_AppliedSettings.Write(a_pStream);
    return 1;
}

// Each kind fills a different part: 6 the saved settings, 1 the first level, default video and
// player pointers, 0 the links into the loaded level. Other kinds read nothing.
int CKGameManagerBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 6) {
        // Language and block are taken only whole and sane: a damaged part keeps what the
        // manager holds, and the start-up check puts the defaults in force.
        if (!a_pStream->CheckCount(1, 4 + SSettingsBlock::kSize)) return 1;
        const int32_t i32Language = a_pStream->ReadI32();
        SSettingsBlock block;
        // The block is read into a local copy first, so a refused one leaves m_AppliedSettings as
        // it was. The saved language set to -1 is the sign for LoadSettingsAtStart and LoadFlow
        // that there is nothing to apply.
        if (!block.Read(a_pStream) || !block.IsSane() || i32Language < 0) {
            std::fprintf(stderr, "K_Err: the saved settings are damaged; the defaults are used\n");
            m_i32SavedLanguage = -1;
            return 1;
        }
        m_i32SavedLanguage = i32Language;
        m_AppliedSettings = block;
        return 1;
    }
    if (a_iKind == 1) {
        m_i32SavedLanguage = -1;
        // Nine values of four bytes are needed, 36 in all: the level number, the video reference
        // and seven player references.
        if (!a_pStream->CheckCount(1, 4 * (2 + kProfileCount))) {
            a_pStream->SetReadError();
            return 1;
        }
        m_i32NumNextLevel = a_pStream->ReadI32();
        m_i32NextSector = kNoSector;
        StreamReadRef(a_pStream, &m_pDefaultLoadingVideo);
        // The order of this table is the order in the stream: current player, five slots, spare.
        // Rearranging it would give players the wrong roles.
        CKY6Player** apFields[kProfileCount] = {&m_pCurrentPlayer,  &m_pSlotPlayers[0], &m_pSlotPlayers[1],
                                                &m_pSlotPlayers[2], &m_pSlotPlayers[3], &m_pSlotPlayers[4],
                                                &m_pSparePlayer};
        for (CKY6Player** ppField : apFields) {
            CKObject* pObject = nullptr;
            StreamReadRef(a_pStream, &pObject);
            *ppField = AsPlayerField(pObject);
            // An empty reference is accepted and leaves the field null; an object of another class
            // marks the stream as bad.
            if (pObject && !*ppField) a_pStream->SetReadError();
        }
    } else if (a_iKind == 0) {
        StreamReadRef(a_pStream, &m_pEnemyGroup);
        StreamReadRef(a_pStream, &m_pHeroGroup);
        StreamReadRef(a_pStream, &m_pMecaGroup);
        StreamReadRef(a_pStream, &m_pBonusPool);
        StreamReadRef(a_pStream, &m_pLevelManager);
        // The event lists are read only while the stream is still good, so a broken reference
        // before them is not followed by reading lists from a wrong position.
        if (!a_pStream->HasReadError()) m_LevelLoadedEvents.Load(a_pStream, 0);
        if (!a_pStream->HasReadError()) m_LevelStartedEvents.Load(a_pStream, 0);
        StreamReadRef(a_pStream, &m_pTexts);
    }
    return 1;
}

// Leaves a mark that AfterLevelLoad uses up: it makes the next signal the level-started one
// instead of the level-loaded one.
void CKGameManagerBase::ResetToInitial() {
    m_bLevelReset = 1;
    if (m_pGameStructure) m_pGameStructure->RefreshModuleMarkers();
}

void CKGameManagerBase::PlaceFromState() {
    if (m_pGameStructure) m_pGameStructure->ApplyCurrentLevelProgress();
}

// Starts the intro of the current game level, then signals exactly one of the two event lists. The
// mark is cleared before the signal, so a handler that sets it again is not overruled.
void CKGameManagerBase::AfterLevelLoad() {
    if (CKGameLevel* pLevel = m_pGameStructure ? m_pGameStructure->GetCurrentGameLevel() : nullptr)
        pLevel->StartIntroCinematic();
    if (m_bLevelReset) {
        m_bLevelReset = 0;
        m_LevelStartedEvents.Signal(this);
    } else {
        m_LevelLoadedEvents.Signal(this);
    }
}

// The structure's current game level decides; the number of the imported level is only the
// fallback when there is none.
int CKGameManagerBase::GetCurrentLevelNumber() {
    if (CKGameLevel* pLevel = m_pGameStructure ? m_pGameStructure->GetCurrentGameLevel() : nullptr)
        return pLevel->m_i32LevelNumber;
    return m_i32CurrentLevel;
}

// Only decides whether the coming save is quiet, which takes both an automatic save and the
// player's setting for it. The request flag itself is raised by RequestSaveNow.
void CKGameManagerBase::RequestSave(int, int a_iAutomatic) {
    m_bQuietSave = a_iAutomatic && m_AppliedSettings.m_bQuietAutosave ? 1 : 0;
}

// A level request without a sector gets the default video. Once a sector is set, the game level
// with that number supplies its own, or null when none matches.
CKVideo* CKGameManagerBase::GetLoadingVideo(int32_t a_i32Level) {
    if (m_i32NextSector == kNoSector) return m_pDefaultLoadingVideo;
    if (!m_pGameStructure) return nullptr;
    // The last game level of that number decides, as the current level is found.
    const CKArray<CKGameLevel*, 8>& levels = m_pGameStructure->GetGameLevels();
    // The test comes before the decrement, so the unsigned index runs from the last element to 0,
    // and an empty list is never entered.
    for (uint32_t i = levels.Count(); i-- > 0;)
        if (levels[i] && levels[i]->m_i32LevelNumber == a_i32Level)
            return dynamic_cast<CKVideo*>(levels[i]->GetLoadingVideo());
    return nullptr;
}

// A pending settings save does not count as busy. ProcessRequests uses this to hold back a level
// change.
bool CKGameManagerBase::IsBusy() {
    return (m_ui32Flags & (FLAG_SAVE_REQUEST | FLAG_LOAD_REQUEST | FLAG_RESERVED_REQUEST)) != 0;
}

// The save does not happen here: the flag waits for the next ProcessRequests, after RequestSave
// has settled whether it is quiet.
void CKGameManagerBase::RequestSaveNow(int a_iValue, int a_iAutomatic) {
    RequestSave(a_iValue, a_iAutomatic);
    m_ui32Flags |= FLAG_SAVE_REQUEST;
}

// The default name is one space. The capacity counts characters including the terminator: with
// room for one the result is an empty string, and with 0 nothing is written.
void CKGameManagerBase::GetDefaultProfileName(char16_t* a_pOut, uint32_t a_ui32Capacity) {
    if (a_ui32Capacity >= 2) {
        a_pOut[0] = u' ';
        a_pOut[1] = 0;
    } else if (a_ui32Capacity == 1) {
        a_pOut[0] = 0;
    }
}

// True means nothing was left to do, either because the camera is already on the target or because
// there is no target or camera service. False means that a switch was made in this call.
bool CKGameManagerBase::ApplyCameraTarget() {
    CKObject* pTarget = GetCameraTarget();
    CKSrvCameraInterface* pCameras = GetSrvCameraInterface();
    if (!pTarget || !pCameras || pCameras->GetCameraTarget() == pTarget) return true;
    pCameras->ActivateCamera(pTarget, 1.0f, false);
    return false;
}

uint32_t CKGameManagerBase::GetSpawnPointClassId() { return 12684; }
uint32_t CKGameManagerBase::GetGameLevelClassId() { return 22604; }
uint32_t CKGameManagerBase::GetModuleClassId() { return 13132; }
uint32_t CKGameManagerBase::GetVideoClassId() { return 7116; }
uint32_t CKGameManagerBase::GetSequenceClassId() { return 20556; }
uint32_t CKGameManagerBase::GetStateClassId() { return 13004; }

// Only a state of exactly 255 counts as active, on either of the two commands. Without input or
// without the action map the answer is false.
bool CKGameManagerBase::IsFlashMenuInputActive() {
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap("Flash Manager") : -1;
    CKActionMap* pMap = i32Map >= 0 ? pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0) : nullptr;
    return pMap && (pMap->GetCommandState(14) == 255 || pMap->GetCommandState(5) == 255);
}

// Suspends from RUNNING only, and ResumeGameLoop resumes from SUSPENDED only, so neither touches a
// loop that is stopped or paused.
void CKGameManagerBase::SuspendGameLoop() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    CKClock* pClock = CKYellowPages::GetClock();
    if (pLoop && pClock && pClock->GetTimer() && pClock->GetTimer()->GetState() == CKTimer::RUNNING) pLoop->Suspend();
}

void CKGameManagerBase::ResumeGameLoop() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    CKClock* pClock = CKYellowPages::GetClock();
    if (pLoop && pClock && pClock->GetTimer() && pClock->GetTimer()->GetState() == CKTimer::SUSPENDED)
        pLoop->Unsuspend();
}

CKObject* CKGameManagerBase::GetCurrentSpawnPoint() {
    return m_pGameStructure ? m_pGameStructure->GetCurrentSpawnPoint() : nullptr;
}

// Forgetting the last save makes the next SaveFlow open the selector, unless a pending target is
// set, which stays as it is. The level images are wiped along with the profiles they belong to.
void CKGameManagerBase::ResetProfiles() {
    m_LastSave = SSaveTarget{};
    m_LastSave.m_Id.Clear();
    for (CKY6Player* pSlot : m_pSlotPlayers)
        if (CKPlayerBase* pProfile = pSlot) pProfile->Reset();
    if (CKPlayerBase* pCurrent = m_pCurrentPlayer) pCurrent->Reset();
    if (CKPlayerBase* pSpare = m_pSparePlayer) pSpare->Reset();
    if (m_LevelImages.GetData()) std::memset(m_LevelImages.GetData(), 0, m_LevelImages.GetSize());
}

namespace {
CKTimer* Timer() {
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock ? pClock->GetTimer() : nullptr;
}
// A missing clock or timer reads as STOPPED, so callers need no null test of their own.
uint32_t TimerState() {
    CKTimer* pTimer = Timer();
    return pTimer ? pTimer->GetState() : CKTimer::STOPPED;
}
}  // namespace

// The texts come first, then the level, then the default settings, and the level begins last, so
// it starts with its language and settings in force. The defaults are applied even when the import
// failed.
void CKGameManagerBase::StartGame() {
    CKLoadingManager* pLoading = GetLoadingManager();
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    if (pLoading && pLoc) {
        // Language 0 is loaded before the choice is made. If the choice is another one, its data
        // is released before the chosen language is imported; if it is 0, what is loaded stays.
        pLoading->ImportKLoc(0, 3, -1);
        int iLanguage = pLoc->ChooseLanguage();
        if (iLanguage != 0) {
            if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->ReleaseLocalisedData();
            pLoading->ImportKLoc(iLanguage, 3, -1);
            pLoc->SetCurrentLanguage(iLanguage);
        }
    }
    const bool bImported = ImportNextLevel();
    RestoreDefaultSettings(true);
    if (bImported) BeginLevel();
}

// Picks the video for a loading screen and starts it. A given video that is not yet playing is
// taken. Otherwise the startup video is made, but only before the first level, when no loading
// video is set and it was not made before.
void CKGameManagerBase::PlayLevelLoadingVideo(CKVideo* a_pVideo) {
    CVideoManager* pVideos = CVideoManager::Get();
    if (!pVideos) return;
    if (a_pVideo && !(a_pVideo->m_ui32Flags & CKVideo::kPlaying)) {
        pVideos->SetLoadingVideo(a_pVideo);
    } else if (!pVideos->GetLoadingVideo() && m_i32CurrentLevel == -1 && !m_pStartupVideo) {
        const CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
        char szPath[CKFileSystem::kPathSize + 16];
        std::snprintf(szPath, sizeof(szPath), "%s%s", pFiles ? pFiles->GetDataPath() : "", kStartupVideo);
        platform::Files* pDisk = platform::Get().files;
        if (pDisk && pDisk->Exists(szPath)) {
            m_pStartupVideo = static_cast<CKVideo*>(CreateObjectById(WIN32_CKVideo::kClassId));
            if (m_pStartupVideo) {
                // The object gets the bare file name; the full path built above serves only to
                // test that the file exists.
                std::snprintf(m_pStartupVideo->m_szFileName, CKVideo::kNameSize, "%s", kStartupVideo);
                m_pStartupVideo->m_ui32Flags = CKVideo::kKeepAspect;
                m_pStartupVideo->m_fAspect = 0.5625f;
                pVideos->SetLoadingVideo(m_pStartupVideo);
            }
        }
    }
    // Reached on every path, so a loading video set earlier is played even when nothing new was
    // chosen.
    pVideos->PlayLoadingVideo();
}

// The change happens in ProcessRequests. The failure count restarts only for a different number,
// so asking again for the same failing level cannot prolong its attempts for ever.
void CKGameManagerBase::RequestLevel(int32_t a_iLevel) {
    if (a_iLevel != m_i32NumNextLevel) m_i32ImportFailures = 0;
    m_i32NumNextLevel = a_iLevel;
    m_i32NextSector = kNoSector;
}

// True only when a new level is in place, and the caller then has to call BeginLevel. A failed
// import keeps the request for another attempt until the limit is reached.
bool CKGameManagerBase::ImportNextLevel() {
    if (m_i32NumNextLevel == -1) return false;
    // The old level goes first, because the new one takes over the same links and the same level
    // number.
    if (m_i32CurrentLevel != -1) LeaveLevel();
    CKLoadingManager* pLoading = GetLoadingManager();
    // The "Loading" thread keeps the screen alive while the main thread imports.
    CDisplay* pDisplay = CDisplay::Get();
    if (pDisplay) {
        // The video has to be chosen before the loading thread starts, since that thread shows the
        // screen from then on.
        PlayLevelLoadingVideo(GetLoadingVideo(m_i32NumNextLevel));
        pDisplay->StartLoadingThread(0);
    }
    // Without a loading manager the result is 0 and takes the same failure path as a refused file.
    int iResult = pLoading ? pLoading->ImportKLevel(m_i32NumNextLevel) : 0;
    if (pDisplay) pDisplay->StopLoadingThread();
    ReportKErr(iResult, "K_Err: CKYellowPages::GetLoadingManager()->ImportKLevel(m_i32NumNextLevel)");
    if (iResult != 1) {
        // The refused level's objects are gone: nothing of its record may be used.
        DropLevelLinks();
        // The request stays, so the next frame tries again; a level that keeps failing
        // is given up rather than asked for every frame for ever.
        if (++m_i32ImportFailures >= kLevelImportAttempts) {
            m_i32ImportFailures = 0;
            LevelFailed(m_i32NumNextLevel, pLoading ? pLoading->GetLastError() : "");
            m_i32NumNextLevel = -1;
        }
        return false;
    }
    m_i32ImportFailures = 0;
    // From here the level counts as current. The text import below depends on it, because it names
    // the level by this number.
    m_i32CurrentLevel = m_i32NumNextLevel;
    m_i32NumNextLevel = -1;
    // The requested sector is used once and then cleared, so it cannot carry over to the next
    // level.
    if (m_pLevel) m_pLevel->LoadStartSector(m_i32NextSector);
    m_i32NextSector = kNoSector;
    // The loading manager needs no test here: the result can only be 1 when it exists.
    if (CLocManager* pLoc = CKYellowPages::GetLocManager())
        pLoading->ImportKLoc(pLoc->GetCurrentLanguage(), 2, m_i32CurrentLevel);
    // Comes after the import of the level's texts, so that they are there when the localised data
    // is loaded.
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->LoadLocalisedData(Timer());
    return true;
}

// Without its level there is nothing to play: the player is told which file failed and
// why (the loading manager has said it on standard error too), and the game ends in
// order, as a quit does, with a failure exit code, instead of running on an empty level.
void CKGameManagerBase::LevelFailed(int32_t a_iLevel, const char* a_szWhy) {
    // Room for the longest reason the loading manager keeps, plus the fixed words and the level
    // number around it.
    char szText[CKLoadingManager::kErrorSize + 64];
    FormatBounded(szText, sizeof(szText), "Level %d cannot be played: %s", a_iLevel,
                  a_szWhy && *a_szWhy ? a_szWhy : "its file cannot be read");
    const char* szCaption = GetApplicationRecord()->m_szTitle;
    platform::Get().messageBoxes->Show(szText, *szCaption ? szCaption : "Error", platform::MB_ICON_ERROR);
    // The exit code is set before the quit is requested, so the loop already has it when it ends.
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->SetExitCode(kLevelFailedExitCode);
    RequestQuit();
}

// Stops the loop, unloads the whole level, then drops what still points into it. The level number
// becomes -1 last, which marks that no level is loaded.
void CKGameManagerBase::LeaveLevel() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    // StopGameLoop acts on a running timer only, so a suspended loop has to be woken first or it
    // would not be stopped.
    if (pLoop && TimerState() == CKTimer::SUSPENDED) pLoop->Unsuspend();
    StopGameLoop();
    if (CKLoadingManager* pLoading = GetLoadingManager()) pLoading->UnloadKSector(CKLoadingManager::kWholeLevel);
    DropLevelLinks();
    m_i32CurrentLevel = -1;
}

// Used after an unload and after a refused import alike: in both cases the level's objects are
// gone and no stored link may be followed.
void CKGameManagerBase::DropLevelLinks() {
    // A level left before its first frame must not have its after-load step run on what the
    // unload freed.
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->CancelAfterLevelLoad();
    if (CKServiceManager* pServices = CKYellowPages::GetServiceManager()) pServices->ForgetListed();
    ForgetLevelObjects();
}

namespace {
// 0x1E is binary 11110, so clearing with it leaves bit 0 and all bits from 5 up untouched.
constexpr uint32_t kRequestBits = 0x1Eu;  // flag bits 1 to 4
}

// Starts the imported level, from a stopped timer only; on a loop in any other state it does
// nothing. The loop is restarted before the level image is read back, and the reset to the initial
// state follows the image.
void CKGameManagerBase::BeginLevel() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (!pLoop || TimerState() != CKTimer::STOPPED) return;
    pLoop->Restart(0);
    // The result is not needed: a level without a stored image simply starts as it was imported.
    RestoreLevelImage();
    pLoop->ResetToInitial();
    m_ui32Flags &= ~kRequestBits;
}

// Restarts inside the loaded level without an import. With kNoSector no sector is requested. The
// request flags are cleared even when there is no loop.
void CKGameManagerBase::RestartAtSector(int32_t a_i32Sector) {
    if (a_i32Sector != kNoSector && m_pLevel) m_pLevel->RequestSector(a_i32Sector, true);
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) {
        pLoop->Restart(1);
        pLoop->PlaceFromState();
    }
    m_ui32Flags &= ~kRequestBits;
}

// One step of the manager per frame, in a fixed order: pads, save, load, settings save, level
// change, level update. Since saves and loads come first, a level asked for during one of them can
// be imported in the same call.
void CKGameManagerBase::ProcessRequests(CKTimer* a_pFrame) {
    WatchPads();
    if (m_ui32Flags & FLAG_SAVE_REQUEST) {
        RunSaveRequest();
        // Each flag is cleared after its work, so the request still counts as pending while its
        // dialogs run, and raising it again meanwhile has no effect.
        m_ui32Flags &= ~FLAG_SAVE_REQUEST;
    }
    if (m_ui32Flags & FLAG_LOAD_REQUEST) {
        RunLoadRequest();
        m_ui32Flags &= ~FLAG_LOAD_REQUEST;
    }
    if (m_ui32Flags & FLAG_SETTINGS_SAVE_REQUEST) {
        RunSettingsSaveRequest();
        m_ui32Flags &= ~FLAG_SETTINGS_SAVE_REQUEST;
    }
    // A level change waits while a request is pending or the timer is paused; the number stays set
    // and is looked at again in the next call.
    if (m_i32NumNextLevel != -1 && !IsBusy() && TimerState() != CKTimer::PAUSED) {
        if (ImportNextLevel()) BeginLevel();
    }
    // The state is read afresh, because BeginLevel may just have started the loop.
    if (TimerState() == CKTimer::RUNNING && m_pLevel) m_pLevel->Update(a_pFrame);
}

void CKGameManagerBase::StopGameLoop() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (pLoop && TimerState() == CKTimer::RUNNING) pLoop->StopRunning();
}

void CKGameManagerBase::RequestQuit() {
    if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->RequestQuit();
}

// Blanks the screen and brings the loop to a stop. Unlike StopGameLoop it also stops a paused
// loop. The answer is always true.
bool CKGameManagerBase::QuitStep() {
    if (CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay()) {
        pDisplay->ClearScreen(0, 0, 0, 255);
        pDisplay->ClearScreen(0, 0, 0, 255);
    }
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    if (pLoop) {
        // Waking comes before stopping, the same order as in LeaveLevel; the state is then read
        // again, because waking changes it.
        if (TimerState() == CKTimer::SUSPENDED) pLoop->Unsuspend();
        if (TimerState() != CKTimer::STOPPED) pLoop->StopRunning();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Players' controllers

int CKGameManagerBase::AfterLoad(int a_iKind) {
    m_bLevelReset = 0;
    // The counterpart of Notify with code 5: there the current player was copied into the chosen
    // slot, here that slot is copied back. With no slot chosen, as in a check of the file, the
    // current player stays untouched.
    if (a_iKind == 5 && m_i32CurrentSlot >= 0 && m_i32CurrentSlot < kSlotCount) {
        CKPlayerBase* pCurrent = m_pCurrentPlayer;
        CKPlayerBase* pSlot = m_pSlotPlayers[m_i32CurrentSlot];
        if (pCurrent && pSlot) pCurrent->CopyFrom(pSlot);
        // The structure takes over the profile's progress.
        if (auto* pStructure = dynamic_cast<CKY6GameStructure*>(m_pGameStructure))
            pStructure->ApplyProfile(m_pCurrentPlayer);
        else if (CKGameState* pState = pCurrent ? pCurrent->m_pGameState : nullptr)
            pState->Apply();
        // The spare follows last, so it starts out equal to the current player once the loaded
        // progress is in force.
        if (CKPlayerBase* pSpare = m_pSparePlayer; pSpare && pCurrent) pSpare->CopyFrom(pCurrent);
    }
    if (a_iKind != 1) return 1;
    for (PlayerPad& rPlayer : m_aPlayerPads) rPlayer = PlayerPad{};
    // After a load of kind 1 only the first player starts with a controller, the one on pad 0.
    // WatchPads fills the others.
    if (CKInput* pInput = CKInput::Get())
        std::memcpy(m_aPlayerPads[0].m_aui8Guid, pInput->GetPadGuid(0), sizeof(m_aPlayerPads[0].m_aui8Guid));
    return 1;
}

// Null for a player number out of range, which IsPadAssigned takes as no controller.
const uint8_t* CKGameManagerBase::GetPlayerPadGuid(int a_iPlayer) const {
    return a_iPlayer >= 0 && a_iPlayer < kMaxPads ? m_aPlayerPads[a_iPlayer].m_aui8Guid : nullptr;
}

bool CKGameManagerBase::IsPadAssigned(int a_iPlayer) {
    const uint8_t* pGuid = GetPlayerPadGuid(a_iPlayer);
    return pGuid && !CKInputPad::IsNullGuid(pGuid);
}

// A pad without a controller is ignored: its null id would match every player who has none.
void CKGameManagerBase::OnPadDisconnected(CKInputPadBase* a_pPad) {
    const CKInputPad* pPad = dynamic_cast<const CKInputPad*>(a_pPad);
    if (!pPad || CKInputPad::IsNullGuid(pPad->GetControllerGuid())) return;
    OnPadRemoved(pPad);
}

void CKGameManagerBase::OnPadRemoved(const CKInputPad* a_pPad) {
    CKInput* pInput = CKInput::Get();
    if (!pInput || !a_pPad) return;
    // Kept aside: closing the pad clears its own, and a player without controller would
    // then match it.
    uint8_t aui8Guid[sizeof(PlayerPad::m_aui8Guid)];
    std::memcpy(aui8Guid, a_pPad->GetControllerGuid(), sizeof(aui8Guid));
    if (CKInputPad::IsNullGuid(aui8Guid)) return;
    // The search does not stop at the first match, so every player who held this controller is
    // released.
    for (int iPlayer = 0; iPlayer < kMaxPads; ++iPlayer) {
        PlayerPad& rPlayer = m_aPlayerPads[iPlayer];
        if (!CKInputPad::GuidEquals(rPlayer.m_aui8Guid, aui8Guid)) continue;
        // Choice 0 is no controller; real ones start at 1, as the search in WatchPads shows.
        pInput->AssignPad(static_cast<uint32_t>(iPlayer), 0);
        std::memset(rPlayer.m_aui8Guid, 0, sizeof(rPlayer.m_aui8Guid));
        // Allows WatchPads to go looking for a replacement. Without this mark it only takes a
        // controller that the pad already has.
        rPlayer.m_bReclaim = 1;
    }
}

// Gives players without a controller the one on the pad of the same number, player 0 on pad 0 and
// so on. Players who have one are left alone.
void CKGameManagerBase::WatchPads() {
    CKInput* pInput = CKInput::Get();
    if (!pInput) return;
    // The count is brought into the range of the table, so an odd answer cannot index past
    // m_aPlayerPads.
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
        // Read again after the search, since the loop may have given the pad a controller. If none
        // was free, the reclaim mark stays and the next call tries again.
        const uint8_t* pGuid = pInput->GetPadGuid(ui32Pad);
        if (CKInputPad::IsNullGuid(pGuid)) continue;
        std::memcpy(rPlayer.m_aui8Guid, pGuid, sizeof(rPlayer.m_aui8Guid));
        rPlayer.m_bReclaim = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Level images

bool CKGameManagerBase::StoreLevelImage() {
    // Keeps the state of the level being played, so RestoreLevelImage can bring it back when the
    // level is entered again. The image replaces the old one only when it was written whole.
    const int32_t n = m_i32CurrentLevel;
    // The buffer holds one image per level of the save layout: later levels keep none.
    CKPlayerBase* pCurrent = m_pCurrentPlayer;
    if (n < 0 || n >= kLevelCount || !m_LevelImages.GetData()) return false;
    CKSavingManager* pSaving = CKYellowPages::GetSavingManager();
    if (!pSaving) return false;
    // One bit per level in a 32-bit mask, so kLevelCount must not grow beyond 32. Level 3 uses bit
    // value 8.
    const uint32_t ui32Bit = 1u << n;
    const uint32_t ui32Before = pCurrent ? pCurrent->m_ui32LevelImageMask : 0;
    // Set before the export, so whatever the export reads from the current player already shows
    // the image as present. A failure takes it back below.
    if (pCurrent) pCurrent->m_ui32LevelImageMask |= ui32Bit;
    // Written aside first: an image longer than its place would run into the next
    // level's, so it is refused whole.
    CKMemoryBuffer buffer;
    CKMemoryStream stream;
    bool bStored = false;
    if (buffer.Create(kLevelImageSize, 4096)) {
        stream.SetAccess(CKStream::ACCESS_WRITE);
        if (stream.Open(&buffer, 1, 0)) {
            // Success needs all three: the export reports 1, the stream position lies within one
            // image, and the buffer has not grown past it. The last one also keeps the copy below
            // inside its place.
            bStored = pSaving->ExportObjects(&stream, 4, kLevelImageSize) == 1 && stream.Tell() <= kLevelImageSize &&
                      buffer.GetSize() <= static_cast<uint32_t>(kLevelImageSize);
            stream.Close();
        }
    }
    if (bStored) {
        uint8_t* pImage = m_LevelImages.GetData() + n * kLevelImageSize;
        // The place is zeroed first, so a shorter image leaves no tail of the older one behind it.
        std::memset(pImage, 0, kLevelImageSize);
        std::memcpy(pImage, buffer.GetData(), buffer.GetSize());
    } else if (pCurrent) {
        // Only this level's bit returns to its former value. With a mask of 5 and level 1, the
        // mask became 7 and goes back to 5; if the bit was set before, it stays, because the older
        // image is still in its place.
        pCurrent->m_ui32LevelImageMask = (pCurrent->m_ui32LevelImageMask & ~ui32Bit) | (ui32Before & ui32Bit);
    }
    return bStored;
}

// False is the ordinary answer for a level the current player has no image of, as well as for a
// failed read.
bool CKGameManagerBase::RestoreLevelImage() {
    const int32_t n = m_i32CurrentLevel;
    CKPlayerBase* pCurrent = m_pCurrentPlayer;
    if (n < 0 || n >= kLevelCount || !pCurrent || !(pCurrent->m_ui32LevelImageMask & (1u << n))) return false;
    CKLoadingManager* pLoading = GetLoadingManager();
    if (!pLoading || !m_LevelImages.GetData()) return false;
    // A window on this level's image only: a damaged image cannot read its neighbour's.
    CKMemoryBuffer window;
    window.Attach(m_LevelImages.GetData() + n * kLevelImageSize, kLevelImageSize);
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&window, 0, 0)) return false;
    const bool bRead = pLoading->ImportObjects(&stream, 4, true, "level image") == 1;
    stream.Close();
    return bRead;
}

// ---------------------------------------------------------------------------------------
// Save-device flows

int CKGameManagerBase::RunSaveSession(int32_t a_i32Kind, bool a_bErase, bool a_bSettings, bool a_bProfiles,
                                      bool a_bSlotImages, bool a_bStartup, bool a_bQuiet, bool a_bOfferRetry,
                                      int32_t a_i32Slot, CUniqueId* a_pId, bool a_bOptionalData) {
    // Every session uses a new flow object, so nothing carries over between attempts. The profiles
    // are its first block, the settings its second, and the slot images its slot area; the result
    // code is passed on unchanged.
    CKSaveFlow flow;
    flow.m_i32Kind = a_i32Kind;
    flow.m_bAlternateTexts = a_bErase ? 1 : 0;
    flow.m_bSecondBlock = a_bSettings ? 1 : 0;
    flow.m_bFirstBlock = a_bProfiles ? 1 : 0;
    flow.m_bSlotArea = a_bSlotImages ? 1 : 0;
    flow.m_bStartupCheck = a_bStartup ? 1 : 0;
    flow.m_bSilent = a_bQuiet ? 1 : 0;
    flow.m_bFinalQuestion = a_bOfferRetry ? 1 : 0;
    flow.m_bFileErrorsAsFault = 0;
    flow.m_bOptionalData = a_bOptionalData ? 1 : 0;
    flow.m_i32Slot = a_i32Slot;
    flow.m_SpareId.Clear();
    flow.m_FileId.Clear();
    flow.Run();
    // The id is handed over whatever the result was; it stays null when the flow set none.
    if (a_pId) a_pId->Copy(flow.m_FileId);
    return flow.m_i32Result;
}

// Without a save device the answer is false, so the flows do not report a removed medium where
// there is none.
bool CKGameManagerBase::IsMediumGone() {
    const CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    CKSaveDevice* pDevice = pFiles ? pFiles->GetSaveDevice() : nullptr;
    return pDevice ? !pDevice->IsPresent() : false;
}

namespace {
// The message box takes a plain function without context, so the manager is looked up again on
// each call.
bool IsMediumGoneCallback() {
    CKGameManagerBase* pGame = CKGameManagerBase::Get();
    return pGame && pGame->IsMediumGone();
}
// The save device's first state test never answers true on this platform.
bool DeviceNotFaultyCallback() {
    // Without a device the answer is true, the same as for a device that works.
    const CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    CKSaveDevice* pDevice = pFiles ? pFiles->GetSaveDevice() : nullptr;
    return !(pDevice && pDevice->IsFaulty());
}

// Holds back system messages while a flow runs, and lets them through again after it
// when they were allowed before.
class CSystemMessagesHeld {
public:
    // Remembers whether messages were allowed before holding them back. An inner instance finds
    // them already held and leaves them so, which makes nesting work: only the outermost one
    // allows them again.
    CSystemMessagesHeld() : m_pQueue(CKYellowPages::GetTrcQueue()) {
        m_bWasAllowed = m_pQueue && m_pQueue->m_bEnabled && m_pQueue->m_bSystemMessagesAllowed;
        if (m_pQueue) m_pQueue->m_bSystemMessagesAllowed = 0;
    }
    ~CSystemMessagesHeld() {
        if (m_pQueue && m_bWasAllowed) m_pQueue->m_bSystemMessagesAllowed = 1;
    }

private:
    CKTrcQueue* m_pQueue;
    bool m_bWasAllowed;
};

// Keeps the game drawing while a dialog waits. False means that waiting must end, either because
// there is no loop or because the loop says so.
bool RunModalFrame() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    return pLoop && pLoop->RunModalFrame();
}
}  // namespace

// Blocks until the box is answered and returns the answer. An id without a text passes null to the
// box.
int CKGameManagerBase::ShowGlobalText(uint32_t a_ui32Text, int a_iKind, int a_iDefault, bool (*a_pfnCallback)(),
                                      float a_fTimeOut) {
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    CKObject* pText = pLoc ? pLoc->FindText(a_ui32Text) : nullptr;
    return CFlashMessageBox2d::Get()->ShowModalText(pText, a_iKind, a_iDefault, a_pfnCallback, 1.0f, a_fTimeOut);
}

int CKGameManagerBase::ShowOwnText(uint32_t a_ui32Index, int a_iKind, int a_iDefault) {
    CKObject* pText = nullptr;
    // The texts come as a table or as one single text. With a table, an index past its end gives
    // null; with a single text, every index gives that one.
    if (m_pTexts) {
        if (m_pTexts->m_ppTexts && a_ui32Index < m_pTexts->m_ui32Count)
            pText = m_pTexts->m_ppTexts[a_ui32Index];
        else if (!m_pTexts->m_ppTexts)
            pText = m_pTexts->m_pSingleText;
    }
    return CFlashMessageBox2d::Get()->ShowModalText(pText, a_iKind, a_iDefault, nullptr, 1.0f, -1.0f);
}

// Answer 5 gives up, while the preset answer 6 and anything else mean another try. The sense of 5
// belongs to the question: in RunSaveRequest it is the answer that lets the save begin.
bool CKGameManagerBase::GivesUp(uint32_t a_ui32Text) { return ShowGlobalText(a_ui32Text, 3, 6) == 5; }

// Clears the caller's flag after closing, so each way out of a flow may call this without closing
// the selector twice.
void CKGameManagerBase::CloseSelectorIfOpen(bool* a_pbOpen, int a_iMode) {
    if (!*a_pbOpen) return;
    CloseSaveSelector(a_iMode);
    *a_pbOpen = false;
}

bool CKGameManagerBase::RunSelector(int a_iMode, SSaveChoice* a_pChoice) {
    *a_pChoice = SSaveChoice{};
    // Polls the selector and runs one frame between polls. False means the loop ended before a
    // choice was made; the choice then holds whatever the selector wrote so far.
    while (PollSaveSelector(a_iMode, a_pChoice))
        if (!RunModalFrame()) return false;
    return true;
}

// Reads the saved settings at start-up and makes sure some valid settings are in force afterwards.
// A good read leaves m_i32SavedLanguage set, through Load with kind 6; every failure puts it to -1
// and restores the defaults.
void CKGameManagerBase::LoadSettingsAtStart() {
    // Marks the save device as busy for the whole check. Every way out of the loop leads to the
    // line that clears it.
    m_ui32Flags |= FLAG_SAVE_DEVICE_BUSY;
    bool bDone = false;
    for (int iAttempt = 0; iAttempt < kSessionAttempts && !bDone; ++iAttempt) {
        int iResult = RunSaveSession(CKSaveFlow::KIND_LOAD, false, true, false, false, true, false, false, -1, nullptr);
        // Keeps the session's own answer; iResult may be changed below.
        m_i32LastSessionResult = iResult;
        if (iResult == CKSaveFlow::RESULT_DONE) {
            // A good result counts only while the medium is still there; otherwise it is handled
            // as a fault.
            if (!IsMediumGone()) break;
            iResult = CKSaveFlow::RESULT_FAULTY;
        } else if (iResult == 1 || iResult == 2 || iResult == 7) {
            if (!IsMediumGone()) {
                m_i32SavedLanguage = -1;
                RestoreDefaultSettings(true);
                break;
            }
            iResult = CKSaveFlow::RESULT_FAULTY;
        }
        // The four results have a text each, found by subtracting 3: result 5 gives entry 2, the
        // one for lack of space.
        if (iResult >= 3 && iResult <= 6) {
            static const uint32_t kTexts[4] = {TEXT_STARTUP_DEVICE, TEXT_STARTUP_FAULT, TEXT_STARTUP_NO_SPACE,
                                               TEXT_STARTUP_FILE_ERROR};
            const int iAnswer = ShowGlobalText(kTexts[iResult - 3], 1, 0,
                                               iResult == 3 ? DeviceNotFaultyCallback : IsMediumGoneCallback, 30.0f);
            m_i32SavedLanguage = -1;
            RestoreDefaultSettings(true);
            // Only the second answer leads to another attempt; any other goes on with the defaults
            // restored just before.
            bDone = iAnswer != CKSaveFlow::RESULT_SECOND_CHOICE;
        } else if (iResult != CKSaveFlow::RESULT_SECOND_CHOICE) {
            // Nothing the check knows: the game goes on with the defaults.
            m_i32SavedLanguage = -1;
            RestoreDefaultSettings(true);
            bDone = true;
        }
        // The last attempt was also used up by a wish to retry, so the defaults close the matter.
        if (!bDone && iAttempt + 1 == kSessionAttempts) {
            m_i32SavedLanguage = -1;
            RestoreDefaultSettings(true);
        }
    }
    // Anything but -1 says that Load accepted the block, so it can be applied with its language.
    if (m_i32SavedLanguage != -1) {
        m_AppliedSettings.m_i32Language = m_i32SavedLanguage;
        ApplySettings(&m_AppliedSettings, true);
    } else if (m_i32LastSessionResult == CKSaveFlow::RESULT_DONE) {
        // The file had no settings the game can use.
        RestoreDefaultSettings(true);
    }
    m_ui32Flags &= ~FLAG_SAVE_DEVICE_BUSY;
}

// Saves, with or without the slot selector, and returns a CKSaveFlow result. The target is a
// pending one if there is one, otherwise the last save. When its file is still the one on the
// device, its slot is used without asking.
int CKGameManagerBase::SaveFlow(bool a_bWithSettings, bool a_bWithSelector, bool a_bQuiet, bool a_bOfferRetry) {
    CSystemMessagesHeld held;
    SSaveTarget target;
    target.m_Id.Clear();
    bool bFromPending = false;
    // A pending target serves one save only, so it is cleared as soon as it is taken.
    if (!m_PendingSave.m_Id.IsNull()) {
        target.m_Id.Copy(m_PendingSave.m_Id);
        target.m_i32Slot = m_PendingSave.m_i32Slot;
        bFromPending = true;
        m_PendingSave.m_Id.Clear();
        m_PendingSave.m_i32Slot = -1;
    } else {
        target.m_Id.Copy(m_LastSave.m_Id);
        target.m_i32Slot = m_LastSave.m_i32Slot;
    }
    int iResult = CKSaveFlow::RESULT_DECLINED;
    // Without the selector only the settings are written, repeated while the player wants another
    // try. With neither asked for, the result stays RESULT_DECLINED.
    if (!a_bWithSelector) {
        if (a_bWithSettings)
            for (int i = 0; i < kSessionAttempts; ++i) {
                iResult = RunSaveSession(CKSaveFlow::KIND_SAVE, false, true, false, false, false, a_bQuiet,
                                         a_bOfferRetry, -1, nullptr);
                if (iResult != CKSaveFlow::RESULT_SECOND_CHOICE) break;
            }
        m_i32CurrentSlot = -1;
        return iResult;
    }
    bool bOpen = false;
    // One round is a check of the file, a choice and an action. Only RESULT_SECOND_CHOICE leads to
    // another round; when the rounds run out, that is also what the caller gets.
    for (int iRound = 0; iRound < kSessionAttempts; ++iRound) {
        CUniqueId fileId;
        fileId.Clear();
        // The check before a save: a file without saved games is what a first save meets, not
        // something to tell the player.
        iResult = RunSaveSession(CKSaveFlow::KIND_LOAD, false, false, true, false, false, true, false, -1, &fileId,
                                 true);
        // These results end the flow as a fault without asking; result 4 below leaves the decision
        // to the player.
        if (iResult == 1 || iResult == 3 || iResult == 6) {
            CloseSelectorIfOpen(&bOpen, 0);
            iResult = CKSaveFlow::RESULT_FAULTY;
            break;
        }
        if (iResult == 4) {
            if (GivesUp(TEXT_RETRY_SAVE)) {
                CloseSelectorIfOpen(&bOpen, 0);
                iResult = CKSaveFlow::RESULT_DECLINED;
                break;
            }
            iResult = CKSaveFlow::RESULT_SECOND_CHOICE;
            continue;
        }
        // With no saved games in the file, all slots are marked free before the selector shows
        // them.
        if (iResult == CKSaveFlow::RESULT_NO_DATA)
            for (CKY6Player* pSlot : m_pSlotPlayers)
                if (CKPlayerBase* pProfile = pSlot) pProfile->m_bSlotInUse = 0;
        SSaveChoice choice;
        bool bUseSelector = true;
        if (!target.m_Id.IsNull()) {
            // Another file than the remembered one is on the device. The player is told, and the
            // old slot number is dropped, as it would point into the wrong file.
            if (!target.m_Id.IsEqual(fileId)) {
                ShowGlobalText(TEXT_OTHER_FILE, 1, 0);
                target.m_Id.Clear();
                target.m_i32Slot = -1;
            } else if (target.m_i32Slot >= 0) {
                // For example, after a save to slot 2 of this same file, the choice becomes slot 2
                // with action 0, and the selector stays closed.
                choice.m_i32Slot = target.m_i32Slot;
                choice.m_i32Action = 0;
                bUseSelector = false;
            }
        }
        if (bUseSelector) {
            RunModalFrame();
            OpenSaveSelector(0);
            bOpen = true;
            RunSelector(0, &choice);
        }
        // Has to be set before the session below, because Notify copies the current player into
        // the slot with this number.
        m_i32CurrentSlot = choice.m_i32Slot;
        // Applies to a choice from the selector only: the medium was removed or no slot was
        // picked. The player may give up or start a new round.
        if (bUseSelector && (IsMediumGone() || choice.m_i32Slot < 0)) {
            if (IsMediumGone()) ShowGlobalText(TEXT_MEDIUM_GONE, 1, 0);
            if (GivesUp(TEXT_RETRY_SAVE)) {
                CloseSelectorIfOpen(&bOpen, 0);
                iResult = CKSaveFlow::RESULT_DECLINED;
                break;
            }
            CloseSelectorIfOpen(&bOpen, 0);
            m_i32CurrentSlot = -1;
            iResult = CKSaveFlow::RESULT_SECOND_CHOICE;
            continue;
        }
        // Action 1 marks the slot free, writes the profiles with the alternate texts, and starts
        // another round so that a slot can be chosen again.
        if (choice.m_i32Action == 1) {
            if (m_i32CurrentSlot >= 0 && m_i32CurrentSlot < kSlotCount)
                if (CKPlayerBase* pProfile = m_pSlotPlayers[m_i32CurrentSlot]) pProfile->m_bSlotInUse = 0;
            RunSaveSession(CKSaveFlow::KIND_SAVE, true, false, true, false, false, a_bQuiet, a_bOfferRetry, -1,
                           nullptr);
            iResult = CKSaveFlow::RESULT_SECOND_CHOICE;
        } else if (choice.m_i32Action == 2) {
            // Action 2 writes nothing now: file and slot are kept for the next SaveFlow, which
            // then needs no selector.
            m_PendingSave.m_Id.Copy(fileId);
            m_PendingSave.m_i32Slot = m_i32CurrentSlot;
        } else {
            CUniqueId written;
            written.Clear();
            iResult = RunSaveSession(CKSaveFlow::KIND_SAVE, false, a_bWithSettings, true, true, false, a_bQuiet,
                                     a_bOfferRetry, m_i32CurrentSlot, &written);
            // Only a finished save becomes the last save. If the player declines a save to a
            // pending target, the last save is forgotten too, so the next one asks for a slot.
            if (iResult == CKSaveFlow::RESULT_DONE) {
                m_LastSave.m_Id.Copy(written);
                m_LastSave.m_i32Slot = m_i32CurrentSlot;
            } else if (iResult == CKSaveFlow::RESULT_DECLINED && bFromPending) {
                m_LastSave.m_Id.Clear();
                m_LastSave.m_i32Slot = -1;
            }
        }
        CloseSelectorIfOpen(&bOpen, 0);
        if (iResult != CKSaveFlow::RESULT_SECOND_CHOICE) break;
    }
    CloseSelectorIfOpen(&bOpen, 0);
    // Back to no slot, so a later export or load outside this flow cannot overwrite a slot or the
    // current player.
    m_i32CurrentSlot = -1;
    return iResult;
}

// Loads, with or without the slot selector. With it, a quiet session first reads the profiles so
// the selector can show them, and a second session then reads the chosen slot.
int CKGameManagerBase::LoadFlow(bool a_bWithSettings, bool a_bWithSelector, bool a_bOfferRetry) {
    CSystemMessagesHeld held;
    // A load replaces any target still waiting, so a save after it cannot go to the older choice.
    m_PendingSave.m_Id.Clear();
    m_PendingSave.m_i32Slot = -1;
    int iResult = CKSaveFlow::RESULT_DECLINED;
    if (!a_bWithSelector) {
        if (a_bWithSettings) {
            iResult = RunSaveSession(CKSaveFlow::KIND_LOAD, false, true, false, false, false, false, a_bOfferRetry, -1,
                                     nullptr);
            // A finished session may still have refused the settings; only a saved language other
            // than -1 shows that the block was taken.
            if (iResult == CKSaveFlow::RESULT_DONE && m_i32SavedLanguage != -1) {
                m_AppliedSettings.m_i32Language = m_i32SavedLanguage;
                ApplySettings(&m_AppliedSettings, true);
            }
        }
        m_i32CurrentSlot = -1;
        return iResult;
    }
    CUniqueId fileId;
    fileId.Clear();
    iResult = RunSaveSession(CKSaveFlow::KIND_LOAD, false, false, true, false, false, true, false, -1, &fileId);
    // Without readable profiles there is nothing to choose from. The last save is forgotten too,
    // since its file could not be confirmed.
    if (iResult != CKSaveFlow::RESULT_DONE) {
        m_LastSave.m_Id.Clear();
        m_LastSave.m_i32Slot = -1;
        m_i32CurrentSlot = -1;
        return iResult;
    }
    bool bOpen = false;
    for (int iRound = 0; iRound < kSessionAttempts; ++iRound) {
        OpenSaveSelector(1);
        bOpen = true;
        SSaveChoice choice;
        // The loop ended while the selector was open, so the flow stops without loading anything.
        if (!RunSelector(1, &choice)) {
            iResult = CKSaveFlow::RESULT_DONE;
            break;
        }
        // Set before the session, because AfterLoad copies the slot with this number into the
        // current player.
        m_i32CurrentSlot = choice.m_i32Slot;
        if (IsMediumGone()) {
            ShowGlobalText(TEXT_MEDIUM_GONE, 1, 0);
            CloseSelectorIfOpen(&bOpen, 1);
            iResult = CKSaveFlow::RESULT_FAULTY;
            break;
        }
        if (choice.m_i32Slot < 0) {
            // Leaving the selector without a slot ends the flow at once when no retry is offered;
            // otherwise the player is asked first.
            if (!a_bOfferRetry || GivesUp(TEXT_RETRY_LOAD)) {
                iResult = CKSaveFlow::RESULT_DECLINED;
                break;
            }
            CloseSelectorIfOpen(&bOpen, 1);
            iResult = CKSaveFlow::RESULT_SECOND_CHOICE;
            continue;
        }
        if (choice.m_i32Action == 1) {
            if (CKPlayerBase* pProfile = choice.m_i32Slot < kSlotCount ? m_pSlotPlayers[choice.m_i32Slot]
                                                                          : nullptr)
                pProfile->m_bSlotInUse = 0;
            RunSaveSession(CKSaveFlow::KIND_SAVE, true, false, true, false, false, false, a_bOfferRetry, -1, nullptr);
            CloseSelectorIfOpen(&bOpen, 1);
            iResult = CKSaveFlow::RESULT_SECOND_CHOICE;
            continue;
        }
        // Nothing is loaded for action 2. The slot is kept as pending, so the next SaveFlow writes
        // there without asking.
        if (choice.m_i32Action == 2) {
            m_PendingSave.m_Id.Copy(fileId);
            m_PendingSave.m_i32Slot = choice.m_i32Slot;
            iResult = CKSaveFlow::RESULT_DONE;
            break;
        }
        CUniqueId readId;
        readId.Clear();
        iResult = RunSaveSession(CKSaveFlow::KIND_LOAD, false, a_bWithSettings, true, true, false, false,
                                 a_bOfferRetry, m_i32CurrentSlot, &readId);
        // The slot just loaded becomes the last save, so a following save goes back to it as long
        // as the same file is present.
        if (iResult == CKSaveFlow::RESULT_DONE) {
            m_LastSave.m_Id.Copy(readId);
            m_LastSave.m_i32Slot = m_i32CurrentSlot;
            if (a_bWithSettings && m_i32SavedLanguage != -1) {
                m_AppliedSettings.m_i32Language = m_i32SavedLanguage;
                ApplySettings(&m_AppliedSettings, true);
            }
        }
        break;
    }
    CloseSelectorIfOpen(&bOpen, 1);
    m_i32CurrentSlot = -1;
    return iResult;
}

// Carries out a requested save between the BeforeSave and AfterSave hooks. AfterSave runs on every
// path; if the first question is refused, it gets RESULT_DECLINED.
bool CKGameManagerBase::RunSaveRequest() {
    BeforeSave();
    int iResult = CKSaveFlow::RESULT_DECLINED;
    if (ShowOwnText(0, 3, 5) == 5) {
        for (int i = 0; i < kSessionAttempts; ++i) {
            iResult = SaveFlow(true, true, m_bQuietSave != 0, true);
            // Done and declined are final. Any other result asks whether to go on, and each
            // attempt runs a whole SaveFlow with its own rounds.
            if (iResult == CKSaveFlow::RESULT_DONE || iResult == CKSaveFlow::RESULT_DECLINED) break;
            if (GivesUp(TEXT_RETRY_SAVE)) break;
        }
    }
    AfterSave(iResult);
    return iResult == CKSaveFlow::RESULT_DONE;
}

int CKGameManagerBase::RunLoadRequest() {
    BeforeLoad();
    int iResult = CKSaveFlow::RESULT_DECLINED;
    for (int i = 0; i < kSessionAttempts; ++i) {
        iResult = LoadFlow(true, true, true);
        // Results up to RESULT_NO_DATA end the request without a question; only the higher ones
        // offer another try.
        if (iResult <= CKSaveFlow::RESULT_NO_DATA || GivesUp(TEXT_RETRY_LOAD)) break;
    }
    AfterLoad2(iResult);
    return iResult;
}

// Writes the settings alone: no selector, not quiet, and with the retry question.
void CKGameManagerBase::RunSettingsSaveRequest() {
    BeforeSettingsSave();
    AfterSettingsSave(SaveFlow(true, false, false, true));
}

// ---------------------------------------------------------------------------------------
// Settings

const int32_t CKGameManagerBase::kSpeakerTable[SSettingsBlock::kSpeakerCount] = {0, 1, 3, 2, 4, 5};
// Width over height for 4:3, 16:9 and 16:10. The last entry stands for every other ratio, and its
// 0 is what the display is given for it.
const float CKGameManagerBase::kAspectTable[SSettingsBlock::kAspectCount] = {1.3333334f, 1.7777778f, 1.6f, 0.0f};

namespace {
CKSoundInterface* Sound() { return CKYellowPages::GetSoundManager(); }
// The settings index of a speaker mode, searched from the last; a_i32Otherwise when none.
int32_t SpeakerIndexOf(int a_iMode, int32_t a_i32Otherwise) {
    // For example, mode 3 is found at index 2 and mode 2 at index 3, because the table swaps those
    // two.
    for (int32_t i = SSettingsBlock::kSpeakerCount - 1; i >= 0; --i)
        if (CKGameManagerBase::kSpeakerTable[i] == a_iMode) return i;
    return a_i32Otherwise;
}
// Steps an index around the range 0 to a_i32Last and brings stray values back into it. With a last
// index of 5, forward gives 3 after 2 and 0 after 5 or -1; backward gives 5 after 0 and also after
// 6 or 7.
int32_t Wrap(int32_t a_i32Value, bool a_bBackward, int32_t a_i32Last) {
    if (a_bBackward) return a_i32Value <= 0 || a_i32Value > a_i32Last + 1 ? a_i32Last : a_i32Value - 1;
    return a_i32Value >= a_i32Last || a_i32Value < 0 ? 0 : a_i32Value + 1;
}
}  // namespace

// Puts a block in force and writes back what the devices made of it, so the block may differ
// afterwards. Indices out of range are skipped, which leaves the device as it was.
void CKGameManagerBase::ApplySettings(SSettingsBlock* a_pBlock, bool a_bWithInput) {
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        if (pLoc && a_pBlock->m_i32Language >= 0 && a_pBlock->m_i32Language < pLoc->GetLanguageCount())
            pCore->ChangeLanguage(a_pBlock->m_i32Language, Timer());
    if (CKSrvSekensorInterface* pSequences = CKYellowPages::GetSrvSekensor())
        pSequences->SetSubtitlesEnabled(a_pBlock->m_bSequenceTexts);
    CKSoundInterface* pSound = Sound();
    if (pSound)
        pSound->SetVolumes(1.0f, a_pBlock->m_fMusicVolume, a_pBlock->m_fSpeechVolume, a_pBlock->m_fEffectsVolume);
    if (a_bWithInput)
        if (CKInputInterface* pInput = CKYellowPages::GetInput()) {
            pInput->SetVibrationEnabled(a_pBlock->m_bVibration != 0);
            // Read back, so the block shows whether vibration is really on.
            a_pBlock->m_bVibration = pInput->IsVibrationEnabled() ? 1 : 0;
        }
    if (pSound && a_pBlock->m_i32SpeakerIndex >= 0 && a_pBlock->m_i32SpeakerIndex < SSettingsBlock::kSpeakerCount) {
        pSound->SetSpeakerMode(kSpeakerTable[a_pBlock->m_i32SpeakerIndex]);
        // The sound system may keep another mode than the one asked for. If index 2 asks for mode
        // 3 but mode 1 stays in force, the block ends up with index 1.
        a_pBlock->m_i32SpeakerIndex = SpeakerIndexOf(pSound->GetSpeakerMode(), a_pBlock->m_i32SpeakerIndex);
    }
    // The screen offsets have no effect here: the graphics system keeps what it is given.
    ApplySettingsBlock(a_pBlock, a_bWithInput);
    if (CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay())
        if (a_pBlock->m_i32AspectIndex >= 0 && a_pBlock->m_i32AspectIndex < SSettingsBlock::kAspectCount)
            pDisplay->SetAspectRatio(kAspectTable[a_pBlock->m_i32AspectIndex]);
}

// Goes through the edited block, so changes being made on a settings page are lost.
void CKGameManagerBase::RestoreDefaultSettings(bool a_bWithLanguage) {
    ResetEditedSettings(a_bWithLanguage);
    m_AppliedSettings = m_EditedSettings;
    ApplyCurrentSettings();
}

// Fills the edited block only. The language changes on request, and the width and height are kept,
// since the aspect index is worked out from them.
void CKGameManagerBase::ResetEditedSettings(bool a_bWithLanguage) {
    SSettingsBlock& rBlock = m_EditedSettings;
    if (a_bWithLanguage)
        if (CLocManager* pLoc = CKYellowPages::GetLocManager()) rBlock.m_i32Language = pLoc->GetCurrentLanguage();
    rBlock.m_bSequenceTexts = 1;
    CKSoundInterface* pSound = Sound();
    // The default is the mode the sound system is in now. Without sound, mode 1 is assumed; a mode
    // missing from the table gives index 0.
    rBlock.m_i32SpeakerIndex = SpeakerIndexOf(pSound ? pSound->GetSpeakerMode() : 1, 0);
    rBlock.m_i32AspectIndex = GetAspectIndex(rBlock.m_i32Width, rBlock.m_i32Height);
    rBlock.m_fEffectsVolume = 0.5f;
    rBlock.m_fSpeechVolume = 0.8f;
    rBlock.m_fMusicVolume = 0.5f;
    rBlock.m_bVibration = rBlock.m_bFlag29 = rBlock.m_bFlag30 = 0;
    rBlock.m_i32ScreenOffsetX = rBlock.m_i32ScreenOffsetY = 0;
    rBlock.m_bQuietAutosave = 1;
}

// Keeps the chosen language. The applied block is not written here; that is left to
// CommitSettings.
void CKGameManagerBase::ResetSettingsToDefault() {
    ResetEditedSettings(false);
    ApplyEditedSettings();
}

// Starts from what is applied and keeps the offsets, speaker and aspect indices and the volumes
// aside in m_EditBackup. The language and the switches are not part of that copy.
void CKGameManagerBase::BeginSettingsEdit() {
    m_EditedSettings = m_AppliedSettings;
    const SSettingsBlock& rBlock = m_EditedSettings;
    m_EditBackup[0] = rBlock.m_i32ScreenOffsetX;
    m_EditBackup[1] = rBlock.m_i32ScreenOffsetY;
    m_EditBackup[2] = rBlock.m_i32SpeakerIndex;
    m_EditBackup[3] = rBlock.m_i32AspectIndex;
    // The volumes are copied byte for byte, so no conversion can change them on the way into the
    // backup.
    std::memcpy(&m_EditBackup[4], &rBlock.m_fEffectsVolume, 4);
    std::memcpy(&m_EditBackup[5], &rBlock.m_fSpeechVolume, 4);
    std::memcpy(&m_EditBackup[6], &rBlock.m_fMusicVolume, 4);
    // So that the vibration test can be felt.
    if (CKInputInterface* pInput = CKYellowPages::GetInput()) pInput->SetVibrationEnabled(true);
}

void CKGameManagerBase::CommitSettings() {
    m_AppliedSettings = m_EditedSettings;
    ApplyCurrentSettings();
}

// Steps within the languages the localisation manager offers: with six of them, forward from 5
// gives 0. Without any, the language stays.
void CKGameManagerBase::StepLanguage(bool a_bBackward) {
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    const int32_t i32Count = pLoc ? pLoc->GetLanguageCount() : 0;
    if (i32Count > 0) m_EditedSettings.m_i32Language = Wrap(m_EditedSettings.m_i32Language, a_bBackward, i32Count - 1);
    if (m_EditedSettings.m_i32Language >= i32Count && i32Count > 0) m_EditedSettings.m_i32Language = 0;
    ApplyEditedSettings();
}

void CKGameManagerBase::ToggleSequenceTexts() {
    m_EditedSettings.m_bSequenceTexts = !m_EditedSettings.m_bSequenceTexts;
    ApplyEditedSettings();
}

// Steps through the table, not through the mode numbers: going from index 1 to 2 changes the mode
// from 1 to 3.
void CKGameManagerBase::StepSpeakerMode(bool a_bBackward) {
    m_EditedSettings.m_i32SpeakerIndex =
        Wrap(m_EditedSettings.m_i32SpeakerIndex, a_bBackward, SSettingsBlock::kSpeakerCount - 1);
    ApplyEditedSettings();
}

void CKGameManagerBase::RefreshEditedSettings(int) { ApplyEditedSettings(); }

// The setting is applied before the pads are driven, so the short test pulse runs with vibration
// already switched on. Switching off also ends a pulse still running.
void CKGameManagerBase::ToggleVibration() {
    m_EditedSettings.m_bVibration = !m_EditedSettings.m_bVibration;
    ApplyEditedSettings();
    CKInput* pInput = CKInput::Get();
    if (!pInput) return;
    if (m_EditedSettings.m_bVibration)
        pInput->StartTimedVibration(this, 0, 0, 1, 255, 0.25f);
    else
        pInput->StopVibration(this, 0);
}

void CKGameManagerBase::ToggleSettingsFlag29() {
    m_EditedSettings.m_bFlag29 = !m_EditedSettings.m_bFlag29;
    ApplyEditedSettings();
}

void CKGameManagerBase::ToggleSettingsFlag30() {
    m_EditedSettings.m_bFlag30 = !m_EditedSettings.m_bFlag30;
    ApplyEditedSettings();
}

// Moves to the next aspect that has a video mode and skips those without. From index 1 the order
// is 2, 3, 0, 1, so it can come back to where it began and still answer true. The edited block is
// changed but not applied here.
bool CKGameManagerBase::StepAspect(bool a_bBackward) {
    // Each aspect is tried once: with no mode for any of them the index stays.
    int32_t i32Index = m_EditedSettings.m_i32AspectIndex;
    for (int32_t i = 0; i < SSettingsBlock::kAspectCount; ++i) {
        i32Index = Wrap(i32Index, a_bBackward, SSettingsBlock::kAspectCount - 1);
        if (FindVideoModeByAspect(false, 0, i32Index, nullptr)) {
            m_EditedSettings.m_i32AspectIndex = i32Index;
            return true;
        }
    }
    return false;
}

// Moves one player's controller to the next choice and passes over the other player's. Both
// buffers must hold kGuidSize bytes, and both are written.
void CKGameManagerBase::CyclePad(uint8_t* a_pPadGuid, uint8_t* a_pOtherPadGuid, bool a_bBackward) {
    CKInput* pInput = CKInput::Get();
    if (!pInput) return;
    pInput->EnumeratePads();
    // The choice count includes the entry for no controller, so one is taken off. In c and d that
    // entry is 0 and the controllers run from 1 to i32Pads.
    const int32_t i32Pads = pInput->GetPadChoiceCount() - 1;
    int32_t c = pInput->FindPadChoice(a_pPadGuid) + 1;
    const int32_t d = pInput->FindPadChoice(a_pOtherPadGuid) + 1;
    // At most one step past every choice: the other player's pad is skipped, never taken.
    for (int32_t i = 0; i <= i32Pads + 1; ++i) {
        c = a_bBackward ? (c <= 0 ? i32Pads : c - 1) : (c >= i32Pads ? 0 : c + 1);
        // No controller may be shared by both players, so 0 is accepted even when d is 0 too. With
        // two controllers, c at 1 and d at 2, a forward step skips 2 and ends at 0.
        if (c != d || c == 0) break;
    }
    std::memcpy(a_pPadGuid, pInput->GetPadChoiceGuid(c - 1), SSettingsBlock::kGuidSize);
    std::memcpy(a_pOtherPadGuid, pInput->GetPadChoiceGuid(d - 1), SSettingsBlock::kGuidSize);
}

// Walks the video modes from a_i32Start in the given direction and stops at the first one with the
// wanted aspect. a_pMode may be null when only the existence matters, and it is written only on
// success.
bool CKGameManagerBase::FindVideoModeByAspect(bool a_bBackward, int32_t a_i32Start, int32_t a_i32AspectIndex,
                                              int32_t* a_pMode) {
    CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic();
    if (!pGraphic || a_i32AspectIndex < 0 || a_i32AspectIndex >= SSettingsBlock::kAspectCount) return false;
    const int32_t i32Count = pGraphic->GetLastVideoModeIndex();
    // Ratios are compared in whole thousandths, so small differences of division do not matter.
    // 1920 by 1080 gives 1778, the same as the 16:9 entry, while 1366 by 768 gives 1779 and does
    // not match it.
    auto Rounded = [](double a_dRatio) { return static_cast<int64_t>(std::lround(a_dRatio * 1000.0)); };
    for (int32_t i = a_i32Start; i >= 0 && i < i32Count; i += a_bBackward ? -1 : 1) {
        int32_t i32Width = 0, i32Height = 0, i32Depth = 0;
        if (!pGraphic->GetVideoModeInfo(i, &i32Width, &i32Height, &i32Depth)) continue;
        // A 32-bit desktop's modes may be reported as 24 bits: the same modes.
        if ((i32Depth != 32 && i32Depth != 24) || i32Width <= 600 || i32Height <= 0) continue;
        const int64_t i64Ratio = Rounded(static_cast<double>(i32Width) / i32Height);
        bool bMatch;
        // The last aspect takes whatever no entry of the table matches, such as 1366 by 768.
        if (a_i32AspectIndex == SSettingsBlock::kAspectCount - 1) {
            bMatch = true;
            for (float fAspect : kAspectTable) bMatch = bMatch && i64Ratio != Rounded(fAspect);
        } else {
            bMatch = i64Ratio == Rounded(kAspectTable[a_i32AspectIndex]);
        }
        if (bMatch) {
            if (a_pMode) *a_pMode = i;
            return true;
        }
    }
    return false;
}

// Compares exactly, which works because the table holds the same float values that the division
// gives: 1280 by 720 finds index 1 and 1280 by 800 index 2. Any other size, and a height of 0,
// gives the last index.
int32_t CKGameManagerBase::GetAspectIndex(int32_t a_i32Width, int32_t a_i32Height) {
    const float fRatio = a_i32Height != 0 ? static_cast<float>(a_i32Width) / static_cast<float>(a_i32Height) : 0.0f;
    for (int32_t i = 0; i < SSettingsBlock::kAspectCount; ++i)
        if (kAspectTable[i] == fRatio) return i;
    return SSettingsBlock::kAspectCount - 1;
}

// The offsets move two units per call on either axis; the values from before the edit are in the
// first two entries of m_EditBackup.
void CKGameManagerBase::DecreaseScreenOffsetX() {
    m_EditedSettings.m_i32ScreenOffsetX -= 2;
    ApplyEditedSettings();
}
void CKGameManagerBase::IncreaseScreenOffsetX() {
    m_EditedSettings.m_i32ScreenOffsetX += 2;
    ApplyEditedSettings();
}
void CKGameManagerBase::DecreaseScreenOffsetY() {
    m_EditedSettings.m_i32ScreenOffsetY -= 2;
    ApplyEditedSettings();
}
void CKGameManagerBase::IncreaseScreenOffsetY() {
    m_EditedSettings.m_i32ScreenOffsetY += 2;
    ApplyEditedSettings();
}
