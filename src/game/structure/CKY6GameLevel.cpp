/*
 * Adds bird zones and three pick-up lists to the engine's level and passes the level's calls on to
 * them. Each list holds the game file's entries and the level file's together, with a separate
 * count for each source. That split lets DropLevelEntries remove the level's share while the
 * lasting entries remain. Most overrides pair the engine's own step with the same step on these
 * lists, so a new list has to be added to each of them.
 */
#include "game/structure/CKY6GameLevel.h"

#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/CKY6GamePickUpItem.h"
#include "game/structure/Y6StructureLists.h"

K_REGISTER_CLASS(CKY6GameLevel);

CKY6GameLevel::~CKY6GameLevel() = default;

int CKY6GameLevel::Notify(int a_iCode) {
    // The base result is not used: the call returns 1 whatever the engine's level answers.
    CKGameLevel::Notify(a_iCode);
    for (CKY6GameBirdZone* p : m_BirdZones) p->Notify(a_iCode);
    for (auto* pList : {&m_ItemList1, &m_ItemList2, &m_ItemList3})
        for (CKY6GamePickUpItem* p : *pList) p->Notify(a_iCode);
    return 1;
}

int CKY6GameLevel::Load(CKStream* a_pStream, int a_iKind) {
    CKGameLevel::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError() || (a_iKind != 7 && a_iKind != 0)) return 1;
    const bool bGame = a_iKind == 7;
    // Both kinds read into the same array, and only the count that is set tells them apart. The
    // zones come before the items in the record, so this order must hold.
    const uint32_t ui32Zones = y6lists::ReadRefList(a_pStream, m_BirdZones, "game level", "bird zone");
    (bGame ? m_ui32GameZoneCount : m_ui32LevelZoneCount) = ui32Zones;
    if (a_pStream->HasReadError()) return 1;
    if (bGame)
        CKY6GamePickUpItem::ReadLists(a_pStream, {&m_ItemList1, &m_ItemList2, &m_ItemList3},
                                      {&m_ui32GameItem1Count, &m_ui32GameItem2Count, &m_ui32GameItem3Count}, "game level");
    else
        CKY6GamePickUpItem::ReadLists(a_pStream, {&m_ItemList1, &m_ItemList2, &m_ItemList3},
                                      {&m_ui32LevelItem1Count, &m_ui32LevelItem2Count, &m_ui32LevelItem3Count}, "game level");
    return 1;
}

void CKY6GameLevel::ResetGlobalPart() {
    CKGameLevel::ResetGlobalPart();
    gamelists::Empty(m_ItemList1);
    gamelists::Empty(m_ItemList2);
    gamelists::Empty(m_ItemList3);
    gamelists::Empty(m_BirdZones);
    // Only the game counts are zeroed here; the level counts belong to ResetLevelPart.
    m_ui32GameItem1Count = m_ui32GameItem2Count = m_ui32GameItem3Count = m_ui32GameZoneCount = 0;
}

void CKY6GameLevel::ResetLevelPart() {
    CKGameLevel::ResetLevelPart();
    // Zeroes the counts but leaves the entries in the lists; taking those out is the work of
    // DropLevelEntries, which needs the counts and so has to run earlier.
    m_ui32LevelItem1Count = m_ui32LevelItem2Count = m_ui32LevelItem3Count = m_ui32LevelZoneCount = 0;
}

void CKY6GameLevel::DropLevelEntries() {
    // Each list must go with its own level count; another list's count would remove the wrong
    // number of entries.
    gamelists::DropLevelEntries(m_BirdZones, m_ui32LevelZoneCount, false);
    gamelists::DropLevelEntries(m_ItemList1, m_ui32LevelItem1Count, false);
    gamelists::DropLevelEntries(m_ItemList2, m_ui32LevelItem2Count, false);
    gamelists::DropLevelEntries(m_ItemList3, m_ui32LevelItem3Count, false);
    CKGameLevel::DropLevelEntries();
}

void CKY6GameLevel::Clear() {
    FreePtrArray(m_ItemList1);
    FreePtrArray(m_ItemList2);
    FreePtrArray(m_ItemList3);
    FreePtrArray(m_BirdZones);
    // The arrays are released above, so both sets of counts go to 0 with them; a leftover count
    // would describe entries that are gone.
    m_ui32GameItem1Count = m_ui32GameItem2Count = m_ui32GameItem3Count = m_ui32GameZoneCount = 0;
    m_ui32LevelItem1Count = m_ui32LevelItem2Count = m_ui32LevelItem3Count = m_ui32LevelZoneCount = 0;
    CKGameLevel::Clear();
}

void CKY6GameLevel::ApplyProgress() {
    CKGameLevel::ApplyProgress();
    for (CKY6GameBirdZone* p : m_BirdZones) p->ApplyProgress();
    for (auto* pList : {&m_ItemList1, &m_ItemList2, &m_ItemList3})
        for (CKY6GamePickUpItem* p : *pList) p->ApplyProgress();
}

void CKY6GameLevel::CompleteAll() {
    CKGameLevel::CompleteAll();
    // Only the zones' bird counts change; the pick-up items are not touched here.
    for (CKY6GameBirdZone* p : m_BirdZones) p->CompleteAll();
}

CKY6GamePickUpItem* CKY6GameLevel::FindItem1(const CKBeaconHandle& a_Beacon) const {
    return CKY6GamePickUpItem::FindOnBeacon(m_ItemList1, a_Beacon);
}
CKY6GamePickUpItem* CKY6GameLevel::FindItem2(const CKBeaconHandle& a_Beacon) const {
    return CKY6GamePickUpItem::FindOnBeacon(m_ItemList2, a_Beacon);
}
CKY6GamePickUpItem* CKY6GameLevel::FindItem3(const CKBeaconHandle& a_Beacon) const {
    return CKY6GamePickUpItem::FindOnBeacon(m_ItemList3, a_Beacon);
}

void CKY6GameLevel::TakeItem1(const CKBeaconHandle& a_Beacon) {
    // A beacon without an item in this list is simply ignored, so callers need not look it up
    // first.
    if (CKY6GamePickUpItem* pItem = FindItem1(a_Beacon)) pItem->Take();
}
void CKY6GameLevel::TakeItem2(const CKBeaconHandle& a_Beacon) {
    if (CKY6GamePickUpItem* pItem = FindItem2(a_Beacon)) pItem->Take();
}
void CKY6GameLevel::TakeItem3(const CKBeaconHandle& a_Beacon) {
    if (CKY6GamePickUpItem* pItem = FindItem3(a_Beacon)) pItem->Take();
}

CKY6GameBirdZone* CKY6GameLevel::FindEntry(const CUniqueId& a_Id) const {
    // Runs from the end, so with two zones of the same identifier the one added later wins. With 3
    // zones it visits 2, 1 and 0; with none the test fails at once and the result is null.
    for (uint32_t i = m_BirdZones.Count(); i-- > 0;)
        if (m_BirdZones[i]->m_Id.IsEqual(a_Id)) return m_BirdZones[i];
    return nullptr;
}
