#pragma once
#include <cstdint>

#include "core/objects/CKService.h"

// The storage of beacon sets, owned by the beacon service.
class CKSrvBeaconInterface : public CKService {
public:
    // Storage of a kluster's sets: the set array and one index byte per set.
    virtual void* AllocSetRecords(uint32_t a_ui32SetCount, uint32_t a_ui32SetSize, uint8_t** a_ppIndexBytes) = 0;
    virtual void* AllocBeaconData(uint32_t a_ui32Bytes) = 0;
    virtual void FreeSectorData(void* a_pSets, uint8_t* a_pIndexBytes) = 0;
    virtual void FreeBeaconData(void* a_pData) = 0;
    // The three 16-bit coordinates (tenths of a unit) of the beacon a four-word handle
    // names; null when it names none.
    virtual const int16_t* FindBeaconCoordinates(const uint16_t*) { return nullptr; }
};
