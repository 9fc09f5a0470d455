#pragma once
// What the core asks of the beacon service: the beacon containers take their sets, kind
// maps and beacon records from the service's arenas of the sector being loaded and give
// them back when it unloads; the spawn points look their beacon up. The service itself
// lives in the gameplay framework.
#include <cstdint>

#include "core/objects/CKService.h"

struct CKBeaconHandle;
struct CKBeaconSet;
struct CKBeaconSectorRecord;

class CKSrvBeaconInterface : public CKService {
public:
    // The service that the containers reach (null when none): set by the service's
    // constructor, cleared by its destructor.
    static CKSrvBeaconInterface* GetInstance() { return s_pInstance; }

    // Hands out a_ui32Count set records and a_ui32MapBytes bytes of kind map from the
    // arenas of the loading sector. False (outputs null) when the arenas cannot hold them.
    virtual bool AllocSetRecords(CKBeaconSet** a_ppSets, uint32_t a_ui32Count, uint8_t** a_ppMap,
                                 uint32_t a_ui32MapBytes) = 0;
    // The next a_ui32Bytes of the loading sector's data pool; null when it cannot hold them.
    virtual uint8_t* AllocBeaconData(uint32_t a_ui32Bytes) = 0;
    // Takes back, for the sector being unloaded, what AllocSetRecords handed out.
    virtual void FreeSectorData(uint32_t a_ui32Count, uint32_t a_ui32MapBytes) = 0;
    // The sector record and the set that a handle names; false (both null) when the
    // handle's sector has no containers.
    virtual bool GetBeacon(const CKBeaconHandle* a_pHandle, CKBeaconSectorRecord** a_ppSector,
                           CKBeaconSet** a_ppSet) = 0;

protected:
    static inline CKSrvBeaconInterface* s_pInstance = nullptr;
};
