#pragma once
#include <cstdint>

#include "core/CKService.h"

// The storage of beacon sets, owned by the beacon service.
class CKSrvBeaconInterface : public CKService {
public:
    // Storage of a kluster's sets: the set array and one index byte per set.
    virtual void* AllocSetRecords(uint32_t a_ui32SetCount, uint32_t a_ui32SetSize, uint8_t** a_ppIndexBytes) = 0;
    virtual void* AllocBeaconData(uint32_t a_ui32Bytes) = 0;
    virtual void FreeSectorData(void* a_pSets, uint8_t* a_pIndexBytes) = 0;
    virtual void FreeBeaconData(void* a_pData) = 0;
};
