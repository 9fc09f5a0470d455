#pragma once
// A node shown only while the main camera is inside one of its zones (boxes or spheres).
// With flag bit 12 it also hides its whole sector: the sector's background scene root
// follows its visibility.
#include "core/memory/CKArray.h"
#include "graphics/scene/CNode.h"

class CMultiGeometryBasic;
struct CVector3;

class CZoneNode : public CNode {
    K_DECLARE_CLASS(CZoneNode, CNode)
public:
    static constexpr uint32_t kFlagHidesSector = 0x1000;
    static constexpr uint32_t kHidesSectorShift = 12;

    CZoneNode();
    ~CZoneNode() override;

    // Also frees the zone array.
    void Release() override;
    // Code 0 also goes to every zone.
    int Notify(int a_iCode) override;
    // Kind 0: the zone count and the zone references.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The node's record; kind 0: the sector-hiding byte, the zone count and the zones. A
    // count below 0 or past the data, or a zone that is no shape, refuses the record and
    // leaves the zones as they were.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Shown (not frozen) while the main camera is in a zone, then collected as a node.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    // Whether the point lies in at least one zone; an empty list holds nothing.
    bool IsInside(const CVector3& a_Point) const;
    uint32_t GetZoneCount() const { return m_Zones.Count(); }
    CMultiGeometryBasic* GetZone(uint32_t a_ui32Index) const { return m_Zones[a_ui32Index]; }

    CKArray<CMultiGeometryBasic*, 2> m_Zones;
};
