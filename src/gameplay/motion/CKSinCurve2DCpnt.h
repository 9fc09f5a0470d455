#pragma once
// A shaped oscillation: a sine whose frequency and amplitude are modulated by two key
// curves over a fixed duration. Its running state lives with its user (a quake updater
// keeps one per channel), so one curve can drive many shakes at once.
#include <cstdint>

#include "core/math/CFloatKeyCurve.h"
#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

// The running state of one use of a sine curve.
struct SSinCurveState {
    uint32_t m_ui32Running;
    float m_fElapsed;  // seconds
    float m_fPhase;    // radians
    float m_fValue;    // the last value answered
};
static_assert(sizeof(SSinCurveState) == 16, "a curve state is four words");

class CKSinCurve2DCpnt : public CKComponent {
    K_DECLARE_CLASS(CKSinCurve2DCpnt, CKComponent)
public:
    // Kind 0: duration, frequency, amplitude, then the frequency and amplitude curves in
    // block form (a curve with no keys in the record keeps the keys it had).
    int Load(CKStream* a_pStream, int a_iKind) override;

    static void StartState(SSinCurveState* a_pState);
    static void ClearState(SSinCurveState* a_pState);
    // Advances the state by a_fDelta and answers the value; 0 once the duration is over,
    // the last value while the state is not running.
    float Evaluate(float a_fDelta, SSinCurveState* a_pState) const;

    float m_fDuration = 0.0f;   // seconds
    float m_fFrequency = 0.0f;  // cycles per second
    float m_fAmplitude = 0.0f;
    CFloatKeyCurve m_FrequencyCurve;  // over the normalised time 0..1
    CFloatKeyCurve m_AmplitudeCurve;
};
