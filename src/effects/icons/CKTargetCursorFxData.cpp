/*
 * Reads and writes the settings of a target cursor and answers what size factor applies at a
 * camera distance. One field list drives both directions, so the stored order is defined in a
 * single place. Loading goes through a temporary set of values and touches the object once the
 * whole record has been read.
 */
#include "effects/icons/CKTargetCursorFxData.h"

#include <type_traits>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKTargetCursorFxData);

namespace {

// The fields in file order, so that reading and writing walk the same list.
template <class Data, class Visit>
void CursorDataFields(Data& a_Data, Visit&& a_fVisit) {
    // The order of these calls is the record layout, so moving a line changes the format. The 19
    // floats and 5 single bytes make 76 + 5 = 81 bytes, which kFieldBytes must match.
    a_fVisit(a_Data.m_f32AppearTime);
    a_fVisit(a_Data.m_f32DismissTime);
    a_fVisit(a_Data.m_ui8AppearAlphaStart);
    a_fVisit(a_Data.m_ui8AppearAlphaEnd);
    a_fVisit(a_Data.m_ui8DismissAlphaEnd);
    a_fVisit(a_Data.m_f32AppearScaleStart);
    a_fVisit(a_Data.m_f32AppearScaleEnd);
    a_fVisit(a_Data.m_f32DismissScaleEnd);
    a_fVisit(a_Data.m_f32AppearSpin);
    a_fVisit(a_Data.m_f32DismissSpin);
    a_fVisit(a_Data.m_f32PulseScaleMin);
    a_fVisit(a_Data.m_f32PulseScaleMax);
    a_fVisit(a_Data.m_f32PulseScaleSpeed);
    a_fVisit(a_Data.m_ui8PulseAlphaMin);
    a_fVisit(a_Data.m_ui8PulseAlphaMax);
    a_fVisit(a_Data.m_f32PulseAlphaSpeed);
    a_fVisit(a_Data.m_f32IdleSpin);
    a_fVisit(a_Data.m_vOffset.x);
    a_fVisit(a_Data.m_vOffset.y);
    a_fVisit(a_Data.m_vOffset.z);
    a_fVisit(a_Data.m_f32NearDistance);
    a_fVisit(a_Data.m_f32NearFactor);
    a_fVisit(a_Data.m_f32FarDistance);
    a_fVisit(a_Data.m_f32FarFactor);
}

// The fields alone, copied in one piece once all of them were read.
struct CursorDataValues {
    // Member names must equal those of the class, because the field list is a template applied to
    // both types.
    float m_f32AppearTime, m_f32DismissTime;
    uint8_t m_ui8AppearAlphaStart, m_ui8AppearAlphaEnd, m_ui8DismissAlphaEnd;
    float m_f32AppearScaleStart, m_f32AppearScaleEnd, m_f32DismissScaleEnd;
    float m_f32AppearSpin, m_f32DismissSpin;
    float m_f32PulseScaleMin, m_f32PulseScaleMax, m_f32PulseScaleSpeed;
    uint8_t m_ui8PulseAlphaMin, m_ui8PulseAlphaMax;
    float m_f32PulseAlphaSpeed, m_f32IdleSpin;
    CVector3 m_vOffset;
    float m_f32NearDistance, m_f32NearFactor, m_f32FarDistance, m_f32FarFactor;
};

}  // namespace

int CKTargetCursorFxData::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    (void)a_pParam;
    // Returns 0 for the two messages it accepts and 1 for every other.
    return a_ui16Message == kMsgPlay || a_ui16Message == kMsgCursorSecond ? 0 : 1;
}

float CKTargetCursorFxData::FactorAtDistance(float a_fDistance) const {
    // Both limits are handled before the division, so the distance there lies strictly between
    // them and the divisor is above zero, even if the data holds equal or reversed distances. With
    // factor 1 at distance 10 and factor 2 at 30, a distance of 15 gives a share of 0.25 and a
    // factor of 1.25.
    if (m_f32NearFactor == m_f32FarFactor || a_fDistance <= m_f32NearDistance) return m_f32NearFactor;
    if (a_fDistance >= m_f32FarDistance) return m_f32FarFactor;
    const float fT = (a_fDistance - m_f32NearDistance) / (m_f32FarDistance - m_f32NearDistance);
    return m_f32NearFactor + (m_f32FarFactor - m_f32NearFactor) * fT;
}

bool CKTargetCursorFxData::LoadFields(CKStream* a_pStream) {
    CursorDataValues values{};
    CursorDataFields(values, [a_pStream](auto& a_rField) {
        using Field = std::remove_reference_t<decltype(a_rField)>;
        // The field's size picks the read call: one byte is read as an integer, anything else as a
        // float. A wider integer field would need a case of its own, here and in SaveFields.
        if constexpr (sizeof(Field) == 1)
            a_rField = a_pStream->ReadU8();
        else
            a_rField = a_pStream->ReadF32();
    });
    // The error is tested once after all the reads. A record that ends early is refused with the
    // object's earlier values intact.
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "target cursor data", "the record ends inside its %u bytes of fields", kFieldBytes);
        return false;
    }
    // A new field has to be added here as well as to the list and to CursorDataValues, or it would
    // be read and then dropped.
    m_f32AppearTime = values.m_f32AppearTime;
    m_f32DismissTime = values.m_f32DismissTime;
    m_ui8AppearAlphaStart = values.m_ui8AppearAlphaStart;
    m_ui8AppearAlphaEnd = values.m_ui8AppearAlphaEnd;
    m_ui8DismissAlphaEnd = values.m_ui8DismissAlphaEnd;
    m_f32AppearScaleStart = values.m_f32AppearScaleStart;
    m_f32AppearScaleEnd = values.m_f32AppearScaleEnd;
    m_f32DismissScaleEnd = values.m_f32DismissScaleEnd;
    m_f32AppearSpin = values.m_f32AppearSpin;
    m_f32DismissSpin = values.m_f32DismissSpin;
    m_f32PulseScaleMin = values.m_f32PulseScaleMin;
    m_f32PulseScaleMax = values.m_f32PulseScaleMax;
    m_f32PulseScaleSpeed = values.m_f32PulseScaleSpeed;
    m_ui8PulseAlphaMin = values.m_ui8PulseAlphaMin;
    m_ui8PulseAlphaMax = values.m_ui8PulseAlphaMax;
    m_f32PulseAlphaSpeed = values.m_f32PulseAlphaSpeed;
    m_f32IdleSpin = values.m_f32IdleSpin;
    m_vOffset = values.m_vOffset;
    m_f32NearDistance = values.m_f32NearDistance;
    m_f32NearFactor = values.m_f32NearFactor;
    m_f32FarDistance = values.m_f32FarDistance;
    m_f32FarFactor = values.m_f32FarFactor;
    return true;
}

void CKTargetCursorFxData::SaveFields(CKStream* a_pStream) {
    // The visitor takes const references, so the const has to be stripped along with the reference
    // to get the plain field type.
    CursorDataFields(*this, [a_pStream](const auto& a_rField) {
        using Field = std::remove_cvref_t<decltype(a_rField)>;
        if constexpr (sizeof(Field) == 1)
            a_pStream->WriteU8(a_rField);
        else
            a_pStream->WriteF32(a_rField);
    });
}
