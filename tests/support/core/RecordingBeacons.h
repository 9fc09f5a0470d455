#pragma once
// A beacon service with one set of beacons, eight bytes each (x, y, z in tenths of a unit,
// the heading in 256ths of a turn), under sector 0, container 0 and kind-map index 0. Its
// arenas hold nothing; it keeps every handle asked for.
#include <cstdint>
#include <vector>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/loading/CKBeaconSet.h"
#include "writers/core/BeaconWords.h"

namespace testdata {

class RecordingBeacons : public CKSrvBeaconInterface {
    K_DECLARE_CLASS_WITH(RecordingBeacons, CKSrvBeaconInterface, CKClassIdentity::Concrete(1, 2051, "RecordingBeacons"))
public:
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    bool AllocSetRecords(CKBeaconSet**, uint32_t, uint8_t**, uint32_t) override { return false; }
    uint8_t* AllocBeaconData(uint32_t) override { return nullptr; }
    void FreeSectorData(uint32_t, uint32_t) override {}
    // As the service: sector 0 alone has containers; other containers and kinds hold no set.
    bool GetBeacon(const CKBeaconHandle* a_pHandle, CKBeaconSectorRecord** a_ppSector, CKBeaconSet** a_ppSet) override {
        m_Asked.push_back(*a_pHandle);
        *a_ppSector = nullptr;
        *a_ppSet = nullptr;
        if (a_pHandle->m_ui16Sector != 0) return false;
        if (a_pHandle->m_ui16Container == 0 && a_pHandle->m_ui16KindMapIndex == 0) *a_ppSet = &m_Set;
        return true;
    }

    // Beacon a_ui16Index at (x, y, z) facing a_ui8Heading; answers its handle.
    BeaconWords Put(uint16_t a_ui16Index, int16_t a_i16X, int16_t a_i16Y, int16_t a_i16Z, uint8_t a_ui8Heading) {
        if (m_Records.size() < (a_ui16Index + 1u) * 8u) m_Records.resize((a_ui16Index + 1u) * 8u, 0);
        uint8_t* p = &m_Records[a_ui16Index * 8u];
        for (int16_t i16 : {a_i16X, a_i16Y, a_i16Z}) {
            *p++ = static_cast<uint8_t>(i16 & 0xFF);
            *p++ = static_cast<uint8_t>((i16 >> 8) & 0xFF);
        }
        *p = a_ui8Heading;
        m_Set.m_pData = m_Records.data();
        m_Set.m_ui32Count = static_cast<uint32_t>(m_Records.size() / 8);
        m_Set.m_ui8RecordSize = 8;
        return {0, 0, 0, a_ui16Index};
    }
    // The next beacon, facing heading 0.
    CKBeaconHandle Add(int16_t a_i16X, int16_t a_i16Y, int16_t a_i16Z) {
        const uint16_t ui16Index = static_cast<uint16_t>(m_Records.size() / 8);
        Put(ui16Index, a_i16X, a_i16Y, a_i16Z, 0);
        return CKBeaconHandle{0, 0, 0, ui16Index};
    }

    std::vector<uint8_t> m_Records;
    CKBeaconSet m_Set;
    std::vector<CKBeaconHandle> m_Asked;
};

}  // namespace testdata
