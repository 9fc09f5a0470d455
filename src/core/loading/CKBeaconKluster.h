#pragma once
#include "core/loading/CKBeaconSet.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"

// A beacon container of a sector: a bounding sphere around its beacons, its beacon sets
// and the kind map that names the set of each kind-map index. The sets, the map and the
// beacon records come from the beacon service's arenas of the sector (or, with no service,
// from the container's own blocks).
class CKBeaconKluster : public CKObject {
    K_DECLARE_CLASS(CKBeaconKluster, CKObject)
public:
    static constexpr uint8_t kNoSet = 0xFF;
    static constexpr uint16_t kReadRecords = 0x1001;

    ~CKBeaconKluster() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    // The set that the kind map names for a kind-map index; null for none.
    CKBeaconSet* GetSet(uint32_t a_ui32KindMapIndex) const;

    CKBeaconKluster* m_pNext = nullptr;
    CVector3 m_vCentre{0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    uint32_t m_ui32Value = 0;
    // Size of the kind map, and of the set array (one record per map entry).
    uint16_t m_ui16SetCount = 0;
    uint16_t m_ui16Value = 0;
    CKBeaconSet* m_pSets = nullptr;
    uint8_t* m_pKindMap = nullptr;

private:
    // Reads the sets; false when the record was refused.
    bool LoadSets(CKStream* a_pStream);
    bool Refuse(CKStream* a_pStream, const char* a_szWhat, uint32_t a_ui32Value);

    uint8_t m_bOwnsStorage = 0;
};
