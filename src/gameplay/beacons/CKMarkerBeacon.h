#pragma once
// A plain data object of the level file: two blocks of marker data that only the level
// data reads.
#include "core/objects/CKObject.h"
#include "gameplay/GameplayClassIds.h"

class CKMarkerBeacon : public CKObject {
    K_DECLARE_CLASS(CKMarkerBeacon, CKObject)
public:
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // The 28 bytes of the two blocks, whatever the kind.
    int Load(CKStream* a_pStream, int a_iKind) override;

    float m_afFirst[3] = {0.0f, 0.0f, 0.0f};
    float m_afSecond[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
