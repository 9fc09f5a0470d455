#pragma once
#include "core/math/CAxisAlignedBox.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"

class CKMeshKluster;
class CKSas;
class CKTimer;

// One sector of a level: its transition zones, scene root and mesh clusters.
class CKSector : public CKObject {
    K_DECLARE_CLASS(CKSector, CKObject)
public:
    static constexpr uint16_t kActiveBit = 0x1;
    static constexpr uint16_t kResetBit = 0x2;
    static constexpr uint16_t kPlacedBit = 0x4;

    CKSector();
    ~CKSector() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    virtual void OnSectorLoadedOp(int a_iIndex);
    virtual void SectorOp2(int) {}
    virtual void SectorOp3(int) {}
    virtual void OnSectorUnloadingOp(int a_iIndex);

    // The target sector of the zone the position is in, walking the zones from the last;
    // kNone (-2) when none.
    int32_t FindTransition(const CVector3* a_pPosition) const;
    void SetActive(bool a_bActive);
    bool IsActive() const { return (m_ui16Flags & kActiveBit) != 0; }
    void UpdateObjects(CKTimer* a_pFrame);
    void SignalLoaded();
    void SignalActivated();

    int16_t m_i16Index;
    uint16_t m_ui16Flags;
    CKObject* m_pSceneRoot;
    CKObject* m_pRef1;  // the sector's detectors (a scripting sector detector), when it has any
    CKSas** m_ppZones;
    uint32_t m_ui32ZoneCount;
    CAxisAlignedBox m_Box;
    CKMeshKluster* m_pFirstKluster;
    CKObject* m_pRef2;
    CKObject* m_pRef3;
    CKEventList m_LoadedEvents;
    CKEventList m_ActivatedEvents;
};
