/*
 * Keeps a zone's birds as a starting set and a current set. Load reads the starting set from the
 * game record and the beacons from the level record; ResetBirds then copies the starting set over
 * the current one. Counts read from a record are checked against its size before any memory is
 * reserved.
 */
#include "game/structure/CKY6GameBirdZone.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/structure/GameStructureLists.h"

K_REGISTER_CLASS(CKY6GameBirdZone);

namespace {
// Room for the count, in steps of 8 above it; false when the heap refuses.
template <class T>
bool SizeTo(CKArray<T, 8>& a_Array, uint32_t a_ui32Count) {
    // Rounds up past the count: 5 reserves 8, and 8 reserves 16. An array without storage gets
    // room for 8 even when the count is 0.
    if (a_ui32Count > a_Array.Capacity() || !a_Array.Data()) {
        if (!a_Array.Reserve((a_ui32Count & ~7u) + 8)) return false;
    }
    // The entries are not written here; the caller has to fill them.
    a_Array.m_ui32Count = a_ui32Count;
    return true;
}
}  // namespace

int CKY6GameBirdZone::Load(CKStream* a_pStream, int a_iKind) {
    CKGameLevelItem::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        const int32_t i32Initial = a_pStream->ReadI32();
        const uint32_t ui32Birds = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Birds, 1))
            return RefuseRecord(a_pStream, "bird zone", "a bird count of %u runs past the record", ui32Birds), 1;
        // Both arrays are sized together, but the record fills only the starting states; the
        // current ones get their bytes from ResetBirds.
        if (!SizeTo(m_BirdStatesInitial, ui32Birds) || !SizeTo(m_BirdStates, ui32Birds)) {
            gamelists::Empty(m_BirdStatesInitial);
            gamelists::Empty(m_BirdStates);
            return RefuseRecord(a_pStream, "bird zone", "no memory for %u birds", ui32Birds), 1;
        }
        if (ui32Birds) a_pStream->ReadBytes(m_BirdStatesInitial.Data(), ui32Birds);
        m_i32BirdsInitial = i32Initial;
    } else if (a_iKind == 0) {
        const uint32_t ui32Beacons = a_pStream->ReadU32();
        // Emptied before the count is checked, so a refused record leaves no beacons of the
        // previous level.
        gamelists::Empty(m_BirdBeacons);
        // Each beacon takes four 16-bit words, 8 bytes, so 3 beacons need 24 bytes in the record.
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Beacons, 8))
            return RefuseRecord(a_pStream, "bird zone", "a beacon count of %u runs past the record", ui32Beacons), 1;
        if (!SizeTo(m_BirdBeacons, ui32Beacons)) {
            gamelists::Empty(m_BirdBeacons);
            return RefuseRecord(a_pStream, "bird zone", "no memory for %u beacons", ui32Beacons), 1;
        }
        for (CKBeaconHandle& beacon : m_BirdBeacons) {
            uint16_t aui16Words[4];
            a_pStream->ReadU16s(aui16Words, 4);
            beacon = CKBeaconHandle::FromWords(aui16Words);
        }
    }
    return 1;
}

int CKY6GameBirdZone::AfterLoad(int a_iKind) {
    // A zone defined by the game file is not reset by a level load, which keeps the birds already
    // freed there.
    if (a_iKind == 1 || (a_iKind == 0 && !IsDefinedByGame())) ResetBirds();
    return 1;
}

void CKY6GameBirdZone::ResetBirds() {
    m_i32BirdsLeft = m_i32BirdsInitial;
    const uint32_t ui32Birds = m_BirdStatesInitial.Count();
    if (!SizeTo(m_BirdStates, ui32Birds)) {
        m_BirdStates.m_ui32Count = 0;
        return;
    }
    if (ui32Birds) std::memcpy(m_BirdStates.Data(), m_BirdStatesInitial.Data(), ui32Birds);
}

void CKY6GameBirdZone::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    // One bird rather than none, as a count of 0 would make the zone look finished.
    m_i32BirdsLeft = 1;
    m_i32BirdsInitial = 1;
}

void CKY6GameBirdZone::Clear() {
    // The two bird counts keep their values here; ResetGlobalPart is what sets them back to 1.
    CKIdentifiedObject::Clear();
    gamelists::Empty(m_BirdBeacons);
    gamelists::Empty(m_BirdStates);
    gamelists::Empty(m_BirdStatesInitial);
}
