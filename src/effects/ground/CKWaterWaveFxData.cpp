/*
 * Turns a speed into the time between two rings, using a maximum interval and a speed limit read
 * from the record. The slope between them is derived, not saved, so it must be recomputed whenever
 * either value changes.
 */
#include "effects/ground/CKWaterWaveFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKWaterWaveFxData);

namespace {
constexpr const char* kWaterWaveDataRecord = "water wave data";
}  // namespace

int CKWaterWaveFxData::AfterLoad(int a_iKind) {
    // LoadFields refused every limit this could divide by 0.
    if (a_iKind == 0 && m_f32SpeedLimit > 0.0f) m_f32IntervalSlope = -(m_f32MaxInterval / m_f32SpeedLimit);
    return CKFxData::AfterLoad(a_iKind);
}

float CKWaterWaveFxData::GetInterval(float a_fSpeed) const {
    // With a maximum of 0.5 and a limit of 5 the slope is -0.1, so speed 2 gives 0.5 - 0.2 = 0.3.
    // Above the limit the line would go negative, hence the fixed 0.
    if (a_fSpeed < kRestSpeed) return m_f32MaxInterval;
    if (a_fSpeed > m_f32SpeedLimit) return 0.0f;
    return m_f32MaxInterval + m_f32IntervalSlope * a_fSpeed;
}

bool CKWaterWaveFxData::LoadFields(CKStream* a_pStream) {
    const float fMaxInterval = a_pStream->ReadF32();
    const float fSpeedLimit = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kWaterWaveDataRecord, "the record ends inside its interval and speed limit");
        return false;
    }
    // The limit is a divisor for the slope, so 0, negative values, infinities and NaN are all
    // refused before any member is written.
    if (!(std::isfinite(fSpeedLimit) && fSpeedLimit > 0.0f)) {
        RefuseRecord(a_pStream, kWaterWaveDataRecord, "the speed limit %g is not above 0", double(fSpeedLimit));
        return false;
    }
    if (!std::isfinite(fMaxInterval)) {
        RefuseRecord(a_pStream, kWaterWaveDataRecord, "the interval at rest is not a number");
        return false;
    }
    m_f32MaxInterval = fMaxInterval;
    m_f32SpeedLimit = fSpeedLimit;
    m_f32IntervalSlope = -(fMaxInterval / fSpeedLimit);
    return true;
}

void CKWaterWaveFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_f32MaxInterval);
    a_pStream->WriteF32(m_f32SpeedLimit);
}
