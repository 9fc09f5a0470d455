#pragma once
// A detector that fires one event list per presence bit: entered, inside (every frame a
// movable is inside) and left; for a gate, crossed forward and crossed backward.
#include "core/objects/CKEventList.h"
#include "scripting/detectors/CKDetectorBase.h"

class CKDetectorEvent : public CKDetectorBase {
    K_DECLARE_CLASS(CKDetectorEvent, CKDetectorBase)
public:
    static constexpr uint32_t kInsideQuery = 100;

    bool Detect() override;
    // Kind 0: the detector's fields, then the left, inside and entered lists.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Id 100: inside; the others as the base answers them.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    CKEventList m_EnteredEvents;
    CKEventList m_InsideEvents;
    CKEventList m_LeftEvents;
};
