/*
 * Keeps the game's bird clusters, pick-up items and flagged spawn points, and passes notifications
 * and level progress on to the clusters and items. Load fills the lists from the game record (kind
 * 1) and appends a level's entries (kind 0), counting the two apart so that Release can drop the
 * level's share; PreUnload empties all of them. Reaching a spawn point in story mode runs from
 * SetCurrentSpawnPoint through FindSpawnFlag to one byte in the current profile. ApplyProfile
 * works the other way and brings a profile's state into the game.
 */
#include "game/structure/CKY6GameStructure.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameBirdCluster.h"
#include "game/structure/CKY6GamePickUpItem.h"
#include "game/structure/CKY6GameSpawnPoint.h"
#include "game/structure/CKY6GameState.h"
#include "game/structure/CKY6Player.h"
#include "game/structure/Y6StructureLists.h"

K_REGISTER_CLASS(CKY6GameStructure);

namespace {
// The current profile keeps one byte per flagged spawn point.
void SetProfileSpawnFlag(CKY6GameManager* a_pGame, uint32_t a_ui32Flag, uint8_t a_ui8Value) {
    // Does nothing without a game manager or while no profile is current.
    if (a_pGame && a_pGame->m_pCurrentPlayer) a_pGame->m_pCurrentPlayer->SetSpawnFlag(a_ui32Flag, a_ui8Value);
}

// A null pointer and a manager of another class both give null, so callers have one test to make
// before using the result.
CKY6GameManager* GameOf(CKObject* a_pGameManager) {
    return a_pGameManager && a_pGameManager->IsKindOf(CKY6GameManager::kClassId)
               ? static_cast<CKY6GameManager*>(a_pGameManager)
               : nullptr;
}
}  // namespace

CKY6GameStructure::~CKY6GameStructure() = default;

void CKY6GameStructure::PreUnload() {
    CKGameStructure::PreUnload();
    FreePtrArray(m_ItemList1);
    FreePtrArray(m_ItemList2);
    FreePtrArray(m_ItemList3);
    FreePtrArray(m_FlaggedSpawnPoints);
    FreePtrArray(m_BirdClusters);
    // The counts describe the lists just freed, so they must go to zero together with them.
    m_ui32GameItem1Count = m_ui32GameItem2Count = m_ui32GameItem3Count = m_ui32GameClusterCount = 0;
    m_ui32LevelItem1Count = m_ui32LevelItem2Count = m_ui32LevelItem3Count = m_ui32LevelClusterCount = 0;
}

void CKY6GameStructure::Release() {
    CKGameStructure::Release();
    // Level entries were appended behind the game's, so each level count tells how much to drop.
    // The flagged spawn points have no such count because only the game record fills that list.
    gamelists::DropLevelEntries(m_BirdClusters, m_ui32LevelClusterCount, false);
    gamelists::DropLevelEntries(m_ItemList1, m_ui32LevelItem1Count, false);
    gamelists::DropLevelEntries(m_ItemList2, m_ui32LevelItem2Count, false);
    gamelists::DropLevelEntries(m_ItemList3, m_ui32LevelItem3Count, false);
}

int CKY6GameStructure::Notify(int a_iCode) {
    CKGameStructure::Notify(a_iCode);
    for (CKY6GameBirdCluster* p : m_BirdClusters) p->Notify(a_iCode);
    for (auto* pList : {&m_ItemList1, &m_ItemList2, &m_ItemList3})
        for (CKY6GamePickUpItem* p : *pList) p->Notify(a_iCode);
    return 1;
}

int CKY6GameStructure::Load(CKStream* a_pStream, int a_iKind) {
    CKGameStructure::Load(a_pStream, a_iKind);
    // Other kinds end after the base's part. Errors are tested between the parts because each one
    // starts where the one before stopped reading.
    if (a_pStream->HasReadError() || (a_iKind != 1 && a_iKind != 0)) return 1;
    const bool bGame = a_iKind == 1;
    const uint32_t ui32Clusters = y6lists::ReadRefList(a_pStream, m_BirdClusters, "game structure", "bird cluster");
    (bGame ? m_ui32GameClusterCount : m_ui32LevelClusterCount) = ui32Clusters;
    if (a_pStream->HasReadError()) return 1;
    if (bGame)
        CKY6GamePickUpItem::ReadLists(a_pStream, {&m_ItemList1, &m_ItemList2, &m_ItemList3},
                                      {&m_ui32GameItem1Count, &m_ui32GameItem2Count, &m_ui32GameItem3Count},
                                      "game structure");
    else
        CKY6GamePickUpItem::ReadLists(a_pStream, {&m_ItemList1, &m_ItemList2, &m_ItemList3},
                                      {&m_ui32LevelItem1Count, &m_ui32LevelItem2Count, &m_ui32LevelItem3Count},
                                      "game structure");
    if (a_pStream->HasReadError()) return 1;
    // The order of this list decides which profile byte belongs to which spawn point, so
    // reordering it changes the meaning of stored flags.
    if (bGame) y6lists::ReadRefList(a_pStream, m_FlaggedSpawnPoints, "game structure", "flagged spawn point");
    return 1;
}

void CKY6GameStructure::ApplyCurrentLevelProgress() {
    CKGameStructure::ApplyCurrentLevelProgress();
    for (CKY6GameBirdCluster* p : m_BirdClusters) p->ApplyProgress();
    for (auto* pList : {&m_ItemList1, &m_ItemList2, &m_ItemList3})
        for (CKY6GamePickUpItem* p : *pList) p->ApplyProgress();
}

void CKY6GameStructure::SetCurrentSpawnPoint(CKGameSpawnPoint* a_pSpawnPoint) {
    CKGameStructure::SetCurrentSpawnPoint(a_pSpawnPoint);
    CKY6GameManager* pGame = GameOf(m_pGameManager);
    // The spawn point becomes current in every mode, but only story mode records it in the
    // profile.
    if (pGame && (pGame->m_ui32Flags2 & CKY6GameManager::FLAG2_STORY_MODE)) MarkSpawnPointReached(a_pSpawnPoint);
}

// The index is the plain position in the list, not the number of the profile byte. It may be null
// when only membership matters, and is left unwritten on failure.
bool CKY6GameStructure::FindFlaggedSpawnPoint(const CKGameSpawnPoint* a_pSpawnPoint, uint32_t* a_pui32Index) const {
    for (uint32_t i = 0; i < m_FlaggedSpawnPoints.Count(); ++i)
        if (m_FlaggedSpawnPoints[i] == a_pSpawnPoint) {
            if (a_pui32Index) *a_pui32Index = i;
            return true;
        }
    return false;
}

bool CKY6GameStructure::FindSpawnFlag(const CKGameSpawnPoint* a_pSpawnPoint, uint32_t* a_pui32Flag) const {
    if (!a_pSpawnPoint || !a_pSpawnPoint->IsKindOf(CKY6GameSpawnPoint::kClassId) ||
        !static_cast<const CKY6GameSpawnPoint*>(a_pSpawnPoint)->HasSpawnFlag())
        return false;
    // Only entries with a spawn flag are numbered. In a list of flagged, unflagged, flagged, the
    // third entry gets flag 1, while FindFlaggedSpawnPoint gives it index 2.
    uint32_t ui32Flag = 0;
    for (const CKY6GameSpawnPoint* pEntry : m_FlaggedSpawnPoints) {
        if (!pEntry->HasSpawnFlag()) continue;
        if (pEntry == a_pSpawnPoint) {
            *a_pui32Flag = ui32Flag;
            return true;
        }
        ++ui32Flag;
    }
    return false;
}

void CKY6GameStructure::MarkSpawnPointReached(CKGameSpawnPoint* a_pSpawnPoint) {
    uint32_t ui32Flag = 0;
    // An unflagged or unlisted spawn point leaves the profile as it is.
    if (FindSpawnFlag(a_pSpawnPoint, &ui32Flag)) SetProfileSpawnFlag(GameOf(m_pGameManager), ui32Flag, 1);
}

uint32_t CKY6GameStructure::CountEntries(const uint8_t* a_pFilter) const {
    return gamelists::CountFiltered(m_BirdClusters, a_pFilter);
}

CKY6GameBirdCluster* CKY6GameStructure::FindClusterOfZone(const CKY6GameBirdZone* a_pZone) const {
    // The test comes before the decrement, so an empty list ends at once instead of wrapping the
    // unsigned index.
    for (uint32_t i = m_BirdClusters.Count(); i-- > 0;)
        if (m_BirdClusters[i]->ListsZone(a_pZone)) return m_BirdClusters[i];
    return nullptr;
}

int32_t CKY6GameStructure::FindClusterIndex(const CKY6GameBirdCluster* a_pCluster) const {
    for (uint32_t i = m_BirdClusters.Count(); i-- > 0;)
        if (m_BirdClusters[i] == a_pCluster) return static_cast<int32_t>(i);
    return -1;
}

void CKY6GameStructure::ResetCurrent() {
    m_pCurrentSpawnPoint = nullptr;
    // The same -1 that FindClusterIndex returns for an absent cluster.
    m_i32ClusterIndex = -1;
}

void CKY6GameStructure::ApplyProfile(CKY6Player* a_pProfile) {
    if (!a_pProfile) return;
    // A profile without a game state still hands over its cluster index.
    if (a_pProfile->m_pGameState) a_pProfile->m_pGameState->Apply();
    m_i32ClusterIndex = a_pProfile->m_i32ClusterIndex;
}
