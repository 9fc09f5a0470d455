#pragma once
// The stops of a flagged path: ascending distances along the path where a walker halts
// until it is released. Characters and world devices count the stops they pass.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKPathStepCpnt : public CKComponent {
    K_DECLARE_CLASS(CKPathStepCpnt, CKComponent)
public:
    ~CKPathStepCpnt() override;
    void Release() override;
    // Kind 0: i32 count, then count f32 distances, ascending; other kinds read nothing.
    // A negative count, one the stream cannot hold, a distance that is not finite or out
    // of order is refused and leaves the stops as they were.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The number of stops v with a_fFrom <= v < a_fTo; 0 without stops.
    int32_t CountStepsInRange(float a_fFrom, float a_fTo) const;

    float* m_pfDistances = nullptr;  // owned
    int32_t m_i32Count = 0;
};
