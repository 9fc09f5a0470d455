/*
 * Loads a sine whose frequency and amplitude follow two key curves, and steps it through a state
 * that the caller holds. StartState arms that state, then each Evaluate call adds to its elapsed
 * time and phase until the duration ends it.
 */
#include "gameplay/motion/CKSinCurve2DCpnt.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSinCurve2DCpnt);

int CKSinCurve2DCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds answer 1 with nothing read from the stream.
    if (a_iKind != 0) return 1;
    const float fDuration = a_pStream->ReadF32();
    const float fFrequency = a_pStream->ReadF32();
    const float fAmplitude = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "sine curve", "short read");
    // Both curves are read aside so that a bad second one leaves the first unchanged.
    CFloatKeyCurve frequency, amplitude;
    if (!frequency.ReadRaw(a_pStream))
        return RefuseRecord(a_pStream, "sine curve", "frequency keys do not fit the record");
    if (!amplitude.ReadRaw(a_pStream))
        return RefuseRecord(a_pStream, "sine curve", "amplitude keys do not fit the record");
    m_fDuration = fDuration;
    m_fFrequency = fFrequency;
    m_fAmplitude = fAmplitude;
    if (frequency.Count()) MoveArrayStorage(m_FrequencyCurve.m_Keys, frequency.m_Keys);
    if (amplitude.Count()) MoveArrayStorage(m_AmplitudeCurve.m_Keys, amplitude.m_Keys);
    return 1;
}

void CKSinCurve2DCpnt::StartState(SSinCurveState* a_pState) { *a_pState = {1, 0.0f, 0.0f, 0.0f}; }

void CKSinCurve2DCpnt::ClearState(SSinCurveState* a_pState) { *a_pState = {0, 0.0f, 0.0f, 0.0f}; }

float CKSinCurve2DCpnt::Evaluate(float a_fDelta, SSinCurveState* a_pState) const {
    if (!a_pState->m_ui32Running) return a_pState->m_fValue;
    a_pState->m_fElapsed += a_fDelta;
    // Written as a negation so that a NaN time ends the run too. With a duration of 0 the first
    // forward step ends it before the division below.
    if (!(a_pState->m_fElapsed < m_fDuration)) {
        ClearState(a_pState);
        return 0.0f;
    }
    const float u = a_pState->m_fElapsed / m_fDuration;
    // The phase is summed step by step, so a changing frequency bends the wave without a jump.
    // With a curve value of 1, 2 cycles per second and a step of 0.25 s, it grows by half a turn.
    a_pState->m_fPhase += m_FrequencyCurve.Evaluate(u) * m_fFrequency * a_fDelta * kTwoPi;
    a_pState->m_fValue = m_AmplitudeCurve.Evaluate(u) * std::sin(a_pState->m_fPhase) * m_fAmplitude;
    return a_pState->m_fValue;
}
