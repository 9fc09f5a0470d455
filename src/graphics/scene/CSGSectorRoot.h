#pragma once
// The scene root of one streamed sector: every node below it answers its sector number.
#include "graphics/scene/CNode.h"

class CSGSectorRoot : public CNode {
    K_DECLARE_CLASS(CSGSectorRoot, CNode)
public:
    static constexpr int32_t kNoSector = -2;

    CSGSectorRoot();
    // The node's record; kind 0: the sector number, then a reference kept as it is.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int GetSectorIndex() override { return m_i32SectorNumber; }

    CKObject* m_pReference;  // read with the record, not used by the scene
    int32_t m_i32SectorNumber;
};
