#pragma once
// A list of two-dimensional keys (x, y) with an interpolation kind, evaluated through the
// core's curve evaluator by the dynamic objects that reference it.
#include <cstdint>

#include "core/math/CInterpKeyCurve.h"
#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKCurve2DCpnt : public CKComponent {
    K_DECLARE_CLASS(CKCurve2DCpnt, CKComponent)
public:
    // Kind 0: the interpolation kind, the key count, then the keys in one block.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Frees the keys; the curve then evaluates to 0.
    void Release() override;

    float Evaluate(float a_fX) const { return m_Curve.Evaluate(a_fX); }
    uint32_t GetKind() const { return m_Curve.m_ui32Mode; }
    uint32_t GetKeyCount() const { return m_Curve.m_Curve.Count(); }

    // The kind (CInterpKeyCurve::kLinear or kCatmullRom) and the keys as (x, y).
    CInterpKeyCurve m_Curve;
};
