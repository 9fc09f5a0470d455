/*
 * Holds the game's levels, states and module links together with the current spawn point, which
 * states and spawn points set and query through it. Load with kind 1 reads the game file's
 * entries, after which AfterLoad picks a starting state and applies it. Kind 0 adds the entries of
 * a level, counted apart so that Release can drop them when the level goes. Questions about
 * modules and videos are passed to the game levels and their answers combined here.
 */
#include "core/structure/CKGameStructure.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKTriggerSynchroInterface.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameModule.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "core/structure/GameStructureLists.h"

namespace {
// The module a module link names, or null.
CKGameModule* LinkedModule(CKObject* a_pLink) {
    // A null link, a link without the interface and a linked object that is no module all give
    // null.
    auto* pSynchro = dynamic_cast<CKTriggerSynchroInterface*>(a_pLink);
    CKObject* pModule = pSynchro ? pSynchro->GetLinkedModule() : nullptr;
    return pModule && pModule->IsKindOf(CKGameModule::kClassId) ? static_cast<CKGameModule*>(pModule) : nullptr;
}
}  // namespace

CKGameStructure::CKGameStructure()
    : m_pGameManager(nullptr),
      m_pCurrentSpawnPoint(nullptr),
      m_ui32GameLevelCount(0),
      m_ui32LevelLevelCount(0),
      m_ui32GameStateCount(0),
      m_ui32LevelStateCount(0),
      m_pStartingState(nullptr),
      m_bSpawnPointDefinedByGame(0) {}

CKGameStructure::~CKGameStructure() = default;

void CKGameStructure::PreUnload() {
    FreePtrArray(m_GameLevels);
    FreePtrArray(m_GameStates);
    // Release hands the level counts to DropLevelEntries, so they must not outlive the arrays they
    // describe.
    m_ui32GameLevelCount = m_ui32LevelLevelCount = m_ui32GameStateCount = m_ui32LevelStateCount = 0;
}

void CKGameStructure::Release() {
    gamelists::DropLevelEntries(m_GameLevels, m_ui32LevelLevelCount, false);
    gamelists::DropLevelEntries(m_GameStates, m_ui32LevelStateCount, false);
    // The links go with the level; their modules stay.
    for (CKObject* pLink : m_ModuleLinks) {
        CKGameModule* pModule = LinkedModule(pLink);
        // A module may hold another link by now, and only the link being dropped is cleared. This
        // has to run before the link array is freed.
        if (pModule && pModule->m_pLink == pLink) pModule->SetLink(nullptr);
    }
    FreePtrArray(m_ModuleLinks);
    // The copied byte decides, so the spawn point itself need not be read while its level is being
    // released.
    if (!m_bSpawnPointDefinedByGame) m_pCurrentSpawnPoint = nullptr;
}

int CKGameStructure::Notify(int a_iCode) {
    if (a_iCode == 0 || a_iCode == 1) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    }
    // Levels and states receive every code, and this is how a state gets the code 5 on which it
    // registers its spawn point. Links hear only code 0.
    for (CKGameLevel* pLevel : m_GameLevels) pLevel->Notify(a_iCode);
    for (CKGameState* pState : m_GameStates) pState->Notify(a_iCode);
    if (a_iCode == 0)
        for (CKObject* pLink : m_ModuleLinks) pLink->Notify(a_iCode);
    return 1;
}

int CKGameStructure::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        StreamReadRef(a_pStream, &m_pGameManager);
        StreamReadRef(a_pStream, &m_pStartingState);
        m_ui32GameLevelCount += gamelists::ReadRefList(a_pStream, m_GameLevels);
        if (!a_pStream->HasReadError()) m_ui32GameStateCount += gamelists::ReadRefList(a_pStream, m_GameStates);
    } else if (a_iKind == 0) {
        m_ui32LevelLevelCount += gamelists::ReadRefList(a_pStream, m_GameLevels);
        if (!a_pStream->HasReadError()) m_ui32LevelStateCount += gamelists::ReadRefList(a_pStream, m_GameStates);
        // The old links are dropped even when reading the lists above failed, so links of an
        // earlier level do not remain.
        m_ModuleLinks.m_ui32Count = 0;
        if (!a_pStream->HasReadError()) gamelists::ReadRefList(a_pStream, m_ModuleLinks);
    }
    return 1;
}

int CKGameStructure::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        // When two links name the same module, the later one in the list stays, since SetLink
        // replaces the earlier.
        for (CKObject* pLink : m_ModuleLinks)
            if (CKGameModule* pModule = LinkedModule(pLink)) pModule->SetLink(pLink);
    } else if (a_iKind == 1) {
        ChooseStartingState();
    }
    return 1;
}

void CKGameStructure::ChooseStartingState() {
    if (CApplicationRecord* pRecord = CKYellowPages::GetApplicationRecord()) {
        // An identifier in the record takes precedence over its index. An index outside the list,
        // such as -1 or 3 with three states, or an identifier that no state has, leaves the
        // starting state read from the game file.
        if (pRecord->m_GameStateId.IsNull()) {
            int32_t i32Index = pRecord->m_i32GameStateIndex;
            if (i32Index >= 0 && static_cast<uint32_t>(i32Index) < m_GameStates.Count())
                m_pStartingState = m_GameStates[static_cast<uint32_t>(i32Index)];
        } else {
            for (CKGameState* pState : m_GameStates)
                if (pState->GetIdentifier()->IsEqual(pRecord->m_GameStateId)) {
                    m_pStartingState = pState;
                    break;
                }
        }
    }
    if (!m_pStartingState) {
        SetCurrentSpawnPoint(nullptr);
        return;
    }
    // Apply hands the state's spawn point to the state's game structure, so it must run before
    // m_pCurrentSpawnPoint is tested below.
    m_pStartingState->Apply();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (m_pCurrentSpawnPoint && pGame) {
        CKGameLevel* pLevel = m_pCurrentSpawnPoint->m_pGameLevel;
        // A spawn point without a game level gives -1 as the level number.
        pGame->SetStartPoint(pLevel ? pLevel->m_i32LevelNumber : -1, m_pCurrentSpawnPoint->m_i32Sector);
    }
}

void CKGameStructure::CompleteAll() {
    for (uint32_t i = m_GameLevels.Count(); i-- > 0;) m_GameLevels[i]->CompleteAll();
}

void CKGameStructure::ApplyCurrentLevelProgress() {
    // The level is taken from the spawn point, not from GetCurrentGameLevel, so the two need not
    // name the same level.
    if (m_pCurrentSpawnPoint && m_pCurrentSpawnPoint->m_pGameLevel) m_pCurrentSpawnPoint->m_pGameLevel->ApplyProgress();
}

uint32_t CKGameStructure::CountGameStates(const uint8_t* a_pFilter) const {
    return gamelists::CountFiltered(m_GameStates, a_pFilter);
}

void CKGameStructure::SetCurrentSpawnPoint(CKGameSpawnPoint* a_pSpawnPoint) {
    m_pCurrentSpawnPoint = a_pSpawnPoint;
    // For null the byte keeps its old value. Only Release reads it here, and the pointer it would
    // clear is null already.
    if (a_pSpawnPoint) m_bSpawnPointDefinedByGame = a_pSpawnPoint->IsDefinedByGame() ? 1 : 0;
}

uint32_t CKGameStructure::CountGameLevels(const uint8_t* a_pFilter) const {
    return gamelists::CountFiltered(m_GameLevels, a_pFilter);
}

CKGameLevel* CKGameStructure::GetCurrentGameLevel() const {
    // The search runs from the end, so if several levels call themselves current, the one listed
    // last is returned.
    for (uint32_t i = m_GameLevels.Count(); i-- > 0;)
        if (m_GameLevels[i]->IsCurrent()) return m_GameLevels[i];
    return nullptr;
}

void CKGameStructure::RefreshModuleMarkers() {
    // Modules of all listed levels are refreshed, not just those of the current one.
    for (CKGameLevel* pLevel : m_GameLevels)
        for (CKGameModule* pModule : pLevel->m_Modules) pModule->RefreshMarkers();
}

uint32_t CKGameStructure::CountScoredModules() const {
    uint32_t ui32Count = 0;
    for (CKGameLevel* pLevel : m_GameLevels) ui32Count += pLevel->CountScoredModules();
    return ui32Count;
}

uint32_t CKGameStructure::CountCompletedModules() const {
    uint32_t ui32Count = 0;
    for (CKGameLevel* pLevel : m_GameLevels) ui32Count += pLevel->CountCompletedModules();
    return ui32Count;
}

void CKGameStructure::MarkVideoSeen(CKObject* a_pVideo) {
    // All levels are told, while MarkSequencePlayed tells only the current one.
    for (uint32_t i = m_GameLevels.Count(); i-- > 0;) m_GameLevels[i]->MarkVideoSeen(a_pVideo);
}

bool CKGameStructure::IsVideoAvailable(CKObject* a_pVideo) const {
    bool bListed = false;
    for (CKGameLevel* pLevel : m_GameLevels) {
        // A video listed unseen by one level and seen by a later one sets bListed first and then
        // returns true. Listed but seen nowhere it gives false, and listed nowhere it gives true.
        if (!pLevel->ListsVideo(a_pVideo)) continue;
        if (pLevel->IsVideoSeen(a_pVideo)) return true;
        bListed = true;
    }
    return !bListed;
}

bool CKGameStructure::ListsVideo(CKObject* a_pVideo) const {
    for (CKGameLevel* pLevel : m_GameLevels)
        if (pLevel->ListsVideo(a_pVideo)) return true;
    return false;
}

void CKGameStructure::MarkSequencePlayed(CKObject* a_pSequence) {
    // Without a current game level nothing is recorded.
    if (CKGameLevel* pLevel = GetCurrentGameLevel()) pLevel->MarkSequencePlayed(a_pSequence);
}
