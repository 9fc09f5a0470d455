/*
 * Reads and writes the shock wave's emitter values as one fixed record: for each emitter its start
 * set and then its end set, followed by the full distance and three trailing words. LoadFields and
 * SaveFields must keep the same order, because nothing in the record marks where a value belongs.
 */
#include "effects/ground/CKTrailShockWaveFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKTrailShockWaveFxData);

namespace {
constexpr const char* kShockWaveDataRecord = "trail shock wave data";
}  // namespace

bool CKTrailShockWaveFxData::LoadFields(CKStream* a_pStream) {
    CKShockWaveSizeSet aStart[kEmitters], aEnd[kEmitters];
    for (uint32_t i = 0; i < kEmitters; ++i) {
        a_pStream->ReadF32s(aStart[i].m_af32Values, CKShockWaveSizeSet::kValues);
        a_pStream->ReadF32s(aEnd[i].m_af32Values, CKShockWaveSizeSet::kValues);
    }
    const float fFullDistance = a_pStream->ReadF32();
    uint32_t aui32Trailing[3];
    a_pStream->ReadU32s(aui32Trailing, 3);
    // One check after all the reads covers the whole record of (2 * 3 * 10 + 1 + 3) * 4 = 256
    // bytes. Everything is still in locals, so a refusal changes no member.
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kShockWaveDataRecord, "the record ends inside its %u bytes of fields", kFieldBytes);
        return false;
    }
    if (!(std::isfinite(fFullDistance) && fFullDistance > 0.0f)) {
        RefuseRecord(a_pStream, kShockWaveDataRecord, "the full distance %g is not above 0", double(fFullDistance));
        return false;
    }
    for (uint32_t i = 0; i < kEmitters; ++i) {
        m_aStart[i] = aStart[i];
        m_aEnd[i] = aEnd[i];
    }
    m_f32FullDistance = fFullDistance;
    for (int i = 0; i < 3; ++i) m_aui32Trailing[i] = aui32Trailing[i];
    return true;
}

void CKTrailShockWaveFxData::SaveFields(CKStream* a_pStream) {
    for (uint32_t i = 0; i < kEmitters; ++i) {
        for (float f : m_aStart[i].m_af32Values) a_pStream->WriteF32(f);
        for (float f : m_aEnd[i].m_af32Values) a_pStream->WriteF32(f);
    }
    a_pStream->WriteF32(m_f32FullDistance);
    // Written back just as they were read, so loading and saving keeps them.
    for (uint32_t ui32Word : m_aui32Trailing) a_pStream->WriteU32(ui32Word);
}
