/*
 * Steps through or indexes the packed records of a beacon set; a walk starts with InitIterator,
 * then calls NextBeacon at most m_ui32Count times, as nothing here checks the end.
 */
#include "core/loading/CKBeaconSet.h"

#include <cstring>

void CKBeaconSet::InitIterator(const CKBeaconSet* a_pSet, CKBeaconIterator* a_pIterator) {
    a_pIterator->m_pData = a_pSet->m_pData;
    a_pIterator->m_ui16Sector = a_pSet->m_ui16Sector;
    a_pIterator->m_ui16Container = a_pSet->m_ui16Container;
    a_pIterator->m_ui16KindMapIndex = a_pSet->m_ui16KindMapIndex;
    // NextBeacon increments before naming the beacon, so the first handle gets index 0.
    a_pIterator->m_i32Position = -1;
}

void CKBeaconSet::NextBeacon(const CKBeaconSet* a_pSet, CKBeaconHandle* a_pHandle, CKBeaconIterator* a_pIterator,
                             uint8_t** a_ppBeacon) {
    *a_ppBeacon = a_pIterator->m_pData;
    // A set without data keeps answering null records, while the position still advances.
    if (a_pIterator->m_pData) a_pIterator->m_pData += a_pSet->m_ui8RecordSize;
    ++a_pIterator->m_i32Position;
    a_pHandle->m_ui16Sector = a_pIterator->m_ui16Sector;
    a_pHandle->m_ui16Container = a_pIterator->m_ui16Container;
    a_pHandle->m_ui16KindMapIndex = a_pIterator->m_ui16KindMapIndex;
    a_pHandle->m_ui16Beacon = static_cast<uint16_t>(a_pIterator->m_i32Position);
}

uint8_t* CKBeaconSet::GetBeacon(const CKBeaconSet* a_pSet, uint32_t a_ui32Index) {
    if (!a_pSet || !a_pSet->m_pData || a_ui32Index >= a_pSet->m_ui32Count) return nullptr;
    // With 10-byte records, beacon 3 starts at byte 30.
    return a_pSet->m_pData + static_cast<size_t>(a_ui32Index) * a_pSet->m_ui8RecordSize;
}

void CKBeaconSet::GetBeaconPosition(const uint8_t* a_pBeacon, float* a_pX, float* a_pY, float* a_pZ) {
    // Copied out because a record may start at an odd address, as with a record size of 7; a
    // stored -125 becomes -12.5.
    int16_t ai16[3];
    std::memcpy(ai16, a_pBeacon, sizeof(ai16));
    *a_pX = ai16[0] * 0.1f;
    *a_pY = ai16[1] * 0.1f;
    *a_pZ = ai16[2] * 0.1f;
}
